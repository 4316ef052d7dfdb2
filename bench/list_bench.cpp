// Listing all parts of one category: from the press of the list button until
// the table is filled. The page's own delays are taken out by the manual
// clock; what remains is the list query (both runs), one definitions lookup
// per group met, the row formatting and the filling of the table.
// rss_added_MB is what the listed table keeps, rss_peak_MB how far the peak
// rose over the list (the process's peak is reset before it).
// BM_ListPartsGathered lists through a connection string without StepAPI=1,
// where the driver gathers the whole result before the first row.
//
// BM_ListFloor is the cheapest read of the same cells through the same ODBC
// driver and connection string: the page's own SELECT through a block cursor
// of 64 rows into bound columns, plus one read of the category's groups and
// their definitions. BM_ListJoinedFloor reads them as one SELECT joining the
// parts with GS, the same way. BM_ListParts runs both floors in turns with
// the list (counters floor_ms, joined_floor_ms and the list's ratios x_floor,
// x_joined_floor), so a busy machine weighs on both sides alike.
// BM_SearchText lists a marking search the same way, against its own floor.
// BM_ListQuery and BM_DefinitionLookups time the page's list query and a
// definitions statement per row through the database component;
// BM_DefinitionLookupsPrepared times the same lookups as one prepared, bound
// statement in one read transaction.

#include "BenchTurns.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "forms/search/SearchForm.h"
#include "model/Category.h"
#include "model/GroupDefinitionsQuery.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

namespace {

using namespace velmora;

using bench::kGroups;

// A line of /proc/self/status in MB: "VmRSS:" resident now, "VmHWM:" its peak.
double statusMegabytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double residentMegabytes() { return statusMegabytes("VmRSS:"); }
double peakResidentMegabytes() { return statusMegabytes("VmHWM:"); }

// Lets the peak start again from what is resident now.
void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

struct Listing {
    test::TestEnv env;
    const CategoryDescriptor& d;
    Listing(benchmark::State& state) : d(descriptor(Category(state.range(1)))) {
        env.useDatabase();
        bench::fillParts(env, d, int(state.range(0)));
        state.SetLabel(d.table.toStdString());
    }
};

// The group of every listed row, in list order.
QStringList listedGroups(Listing& l) {
    Database db(l.env.ctx.shared.driverSql);
    db.open();
    QStringList groups;
    for (const DbRow& row : db.query(CategoryPage(l.env.ctx, l.d).partsListQuery()).rows) groups << row.fields.at(1);
    return groups;
}

// A connection straight through ODBC, with the page's connection string.
struct RawConnection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    explicit RawConnection(const QString& driverSql) {
        const QByteArray connection = driverSql.toUtf8();
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        connected = SQL_SUCCEEDED(SQLDriverConnectA(dbc, nullptr, (SQLCHAR*)connection.data(), SQL_NTS, nullptr, 0,
                                                    nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~RawConnection() {
        if (connected) SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// Every row of `sql` straight through ODBC, every field as text, 64 rows a
// fetch into bound columns (wide enough for every field here). Returns the
// rows read.
long blockRead(SQLHDBC dbc, const QByteArray& sql) {
    constexpr SQLULEN kBlock = 64;
    constexpr SQLLEN kWidth = 128;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    long rows = -1;
    if (SQL_SUCCEEDED(SQLExecDirectA(st, (SQLCHAR*)sql.data(), SQL_NTS))) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(st, &columns);
        std::vector<char> data(size_t(columns) * kBlock * kWidth);
        std::vector<SQLLEN> lengths(size_t(columns) * kBlock);
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c)
            SQLBindCol(st, c, SQL_C_CHAR, data.data() + size_t(c - 1) * kBlock * kWidth, kWidth,
                       lengths.data() + size_t(c - 1) * kBlock);
        rows = 0;
        size_t bytes = 0;
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            for (SQLULEN r = 0; r < fetched; ++r)
                for (SQLSMALLINT c = 0; c < columns; ++c) {
                    const SQLLEN length = lengths[size_t(c) * kBlock + r];
                    if (length > 0) bytes += size_t(length);
                }
            rows += long(fetched);
        }
        benchmark::DoNotOptimize(bytes);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rows;
}

// The joined floor's SELECT: the page's parts list joined with its groups' definitions.
QByteArray joinedFloorQuery(const CategoryDescriptor& d) {
    const QString nominal = d.isValueVariant() ? QStringLiteral("(p.Par1/10.0)") : QStringLiteral("p.Par1");
    const QString where = d.isValueVariant() ? QStringLiteral("p.Par1<>0") : QStringLiteral("p.Nam<>'-'");
    const QString order = d.isValueVariant() ? QStringLiteral("p.Par1") : QStringLiteral("p.Nam");
    return fillText(QStringLiteral("SELECT p.Nam,p.UGR,p.Val,p.Comment,%2,p.Par2,p.Par3,p.Par4,p.Par5,p.Par6,p.Par7,"
                                   "p.Par8,p.Par9,p.Par10,p.ID,g.Par1,g.Par2,g.Par3,g.Par4,g.Par5,g.Par6,g.Par7,g.Par8,"
                                   "g.Par9,g.Par10 FROM %1 p LEFT JOIN GS g ON g.Nam=p.UGR AND g.UGR='%1' "
                                   "WHERE %3 AND p.UGR<>'-' ORDER BY p.UGR,%4"),
                    {d.table, nominal, where, order})
        .toUtf8();
}

// The cheapest read of the list's cells: the page's own SELECT and one read
// of the category's groups with their definitions.
struct Floors {
    RawConnection raw;
    QByteArray page, groups, joined;
    Floors(Listing& l)
        : raw(l.env.ctx.shared.driverSql),
          page(CategoryPage(l.env.ctx, l.d).partsListQuery().toUtf8()),
          groups(fillSql(QStringLiteral("SELECT Nam,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 FROM GS "
                                        "WHERE UGR='%1'"),
                         {l.d.table})
                     .toUtf8()),
          joined(joinedFloorQuery(l.d)) {}
    long cheapest() {
        const long rows = blockRead(raw.dbc, page);
        return blockRead(raw.dbc, groups) < 0 ? -1 : rows;
    }
    long joinedRead() { return blockRead(raw.dbc, joined); }
};

void listParts(benchmark::State& state, bool stepping) {
    Listing l(state);
    Floors floors(l);
    if (!floors.raw.connected) state.SkipWithError("no connection");
    if (!stepping) l.env.ctx.shared.driverSql.remove(QStringLiteral("StepAPI=1;"));
    const int parts = int(state.range(0));
    auto page = std::make_unique<CategoryPage>(l.env.ctx, l.d);
    bench::Turns turns(state);
    // Memory freed by earlier benchmarks would otherwise be reused unseen.
    malloc_trim(0);
    const double before = residentMegabytes();
    resetPeakResident();
    for (auto _ : state) {
        turns.caseRun([&] {
            page->partsListButton()->click();
            l.env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
        });
        if (page->table()->rowCount() != parts) state.SkipWithError("table not filled");
        turns.floorRun("floor", [&] { benchmark::DoNotOptimize(floors.cheapest()); });
        turns.floorRun("joined_floor", [&] { benchmark::DoNotOptimize(floors.joinedRead()); });
    }
    turns.report();
    state.counters["rows"] = page->table()->rowCount();
    state.counters["rss_added_MB"] = residentMegabytes() - before;
    state.counters["rss_peak_MB"] = peakResidentMegabytes() - before;
    // Of that, what stays when the heap gives back what it holds free.
    malloc_trim(0);
    state.counters["rss_live_MB"] = residentMegabytes() - before;
}

void BM_ListParts(benchmark::State& state) { listParts(state, true); }

// The same list with a connection string that leaves the driver gathering the
// whole result before the first row (no StepAPI=1), as a Driver_SQL of one's
// own may.
void BM_ListPartsGathered(benchmark::State& state) { listParts(state, false); }

// One of the floors alone.
void floorAlone(benchmark::State& state, long (Floors::*read)()) {
    Listing l(state);
    Floors floors(l);
    if (!floors.raw.connected) state.SkipWithError("no connection");
    long rows = 0;
    for (auto _ : state) rows = (floors.*read)();
    if (rows != state.range(0)) state.SkipWithError("not every row read");
    state.counters["rows"] = double(rows);
}

// The cheapest read alone.
void BM_ListFloor(benchmark::State& state) { floorAlone(state, &Floors::cheapest); }

// The joined read alone.
void BM_ListJoinedFloor(benchmark::State& state) { floorAlone(state, &Floors::joinedRead); }

// A marking search on the page, from the press of "Найти" until the found
// parts fill the table: the form's count and the page's list of the result,
// whose rows are not ordered by group. Its floor, in turns: the count's first
// row, the result's SELECT through a block cursor and one read of the
// category's groups.
void BM_SearchText(benchmark::State& state) {
    Listing l(state);
    Floors floors(l);
    if (!floors.raw.connected) state.SkipWithError("no connection");
    auto page = std::make_unique<CategoryPage>(l.env.ctx, l.d);
    SearchForm* form = page->searchForm();
    const QString typed = QStringLiteral("элемент 1");
    const QByteArray like = "LIKE '%" + typed.toUtf8() + "%'";
    const QByteArray count = "SELECT ID FROM " + l.d.table.toUtf8() + " WHERE Nam " + like + " AND UGR<>'-' LIMIT 1";
    const QByteArray result = "SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM " +
                              l.d.table.toUtf8() + " WHERE Nam " + like + " AND UGR<>'-'";
    bench::Turns turns(state);
    long found = 0;
    for (auto _ : state) {
        page->searchButton()->click();
        form->findChild<QRadioButton*>(QStringLiteral("MarkingRadio"))->click();
        form->findChild<QPushButton*>(QStringLiteral("ChoiceFindButton"))->click();
        form->findChild<QLineEdit*>(QStringLiteral("MarkingBox"))->setText(typed);
        turns.caseRun([&] {
            form->findChild<QPushButton*>(QStringLiteral("TextFindButton"))->click();
            l.env.clock.advance(SearchForm::kTextSearchDelayMs + CategoryPage::kSearchDelayMs);
        });
        turns.floorRun("floor", [&] {
            blockRead(floors.raw.dbc, count);
            found = blockRead(floors.raw.dbc, result);
            blockRead(floors.raw.dbc, floors.groups);
        });
        if (page->table()->rowCount() != found) state.SkipWithError("not every found row listed");
    }
    turns.report();
    state.counters["rows"] = double(found);
}

// The page's list query alone, through the database component.
void BM_ListQuery(benchmark::State& state) {
    Listing l(state);
    CategoryPage page(l.env.ctx, l.d);
    Database db(l.env.ctx.shared.driverSql);
    db.open();
    for (auto _ : state) {
        const QueryResult result = db.query(page.partsListQuery());
        if (result.rows.size() != state.range(0)) state.SkipWithError("not every row read");
    }
}

// One definitions statement per listed row, as the page runs them, alone.
void BM_DefinitionLookups(benchmark::State& state) {
    Listing l(state);
    const QStringList groups = listedGroups(l);
    Database db(l.env.ctx.shared.driverSql);
    db.open();
    for (auto _ : state)
        for (const QString& group : groups)
            benchmark::DoNotOptimize(db.query(GroupDefinitionsQuery::byName(group, l.d.table)).rows.size());
}

// The same lookups as one prepared statement, bound per row, inside one read
// transaction: what the lookup costs once it stops parsing a statement per row.
void BM_DefinitionLookupsPrepared(benchmark::State& state) {
    Listing l(state);
    std::vector<QByteArray> groups;
    for (const QString& group : listedGroups(l)) groups.push_back(group.toUtf8());
    const QByteArray sql = fillSql(QStringLiteral("SELECT Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 FROM GS "
                                                  "WHERE Nam=? AND UGR='%1'"),
                                   {l.d.table})
                               .toUtf8();
    RawConnection raw(l.env.ctx.shared.driverSql);
    if (!raw.connected) state.SkipWithError("no connection");
    const SQLHDBC dbc = raw.dbc;
    for (auto _ : state) {
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLPrepareA(st, (SQLCHAR*)sql.data(), SQL_NTS);
        size_t bytes = 0;
        char field[256];
        for (QByteArray& group : groups) {
            SQLLEN length = group.size();
            SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, SQLULEN(group.size()), 0, group.data(),
                             length, &length);
            SQLExecute(st);
            while (SQL_SUCCEEDED(SQLFetch(st)))
                for (SQLUSMALLINT c = 1; c <= 10; ++c) {
                    SQLLEN got = 0;
                    SQLGetData(st, c, SQL_C_CHAR, field, sizeof field, &got);
                    if (got > 0) bytes += size_t(got);
                }
            SQLFreeStmt(st, SQL_CLOSE);
        }
        benchmark::DoNotOptimize(bytes);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
}

const std::vector<int64_t> kParts = {1000, 10000, 100000};
const std::vector<int64_t> kCategories = {int(Category::Others), int(Category::Resistors)};

// Many turns, more for the shorter lists: the medians of a case and its
// floor hold still when a busy machine slows a few turns.
BENCHMARK(BM_ListParts)->ArgsProduct({{1000}, kCategories})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);
BENCHMARK(BM_ListParts)->ArgsProduct({{10000}, kCategories})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);
BENCHMARK(BM_ListParts)->ArgsProduct({{100000}, kCategories})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_ListPartsGathered)->ArgsProduct({kParts, kCategories})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ListFloor)->ArgsProduct({kParts, kCategories})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ListJoinedFloor)->ArgsProduct({kParts, kCategories})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchText)->Args({100000, int(Category::Others)})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ListQuery)->ArgsProduct({kParts, kCategories})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DefinitionLookups)->ArgsProduct({kParts, kCategories})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DefinitionLookupsPrepared)
    ->ArgsProduct({kParts, kCategories})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
