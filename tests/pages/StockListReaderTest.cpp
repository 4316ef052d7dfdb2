#include "PageHarness.h"

#include "database/StatementMask.h"
#include "format/DefinitionSplitter.h"
#include "format/NominalDisplay.h"
#include "format/ParameterCell.h"
#include "numbers/NumberText.h"
#include "support/FileLocker.h"
#include "support/HostileTexts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>

namespace velmora::test {
namespace {

// A table of many parts in groups of every kind: Cyrillic, quoted and emoji
// names, definitions that frame and definitions that cannot ("Q", "", NULL,
// extra ";" parts), a group with no GS row, a group of the same name in
// another category, and fields that are NULL, texts, quoted, emoji or long.
void fillGenerated(PageHarness& h) {
    const QString table = h.d.table;
    const QStringList groups = {"Стабилитроны", "Кварц 'Q'", "Группа 😀", "Пустая", "Странная ~%1", "Ёлка"};
    const QList<QStringList> definitions = {
        {"U;В", "I;мА", "P;Вт", "T;°C", "F;МГц", "C;пФ", "R;Ом", "h;раз", "L;мкГн", "Q;ед"},
        {"F;МГц", "C;пФ;лишнее", "Q", "NULL", "", "R';Ом'", "-", ";", "x;", "😀;🔥"},
        {"😀;🔥", "Ω;кОм", "«А»;«Б»", "U;В", "NULL", "NULL", "I;мА", "-", "-", "T;°C"},
        {},
        {"Q", "", "NULL", "-", ";;", "a;b;c", "~%1;%2", "'';''", "U;В", "I;мА"},
        {"Ё;ё", "I;мА"},
    };
    for (int g = 0; g < groups.size(); ++g) insertGroup(h.env, g + 2, groups[g], table, definitions[g]);
    // The same name in another category frames nothing here.
    insertGroup(h.env, 20, groups[0], table == "Chips" ? "Others" : "Chips", {"X;Y", "Z;W", "V;S"});

    const QStringList rowGroups = groups + QStringList{"Без записи в GS", "Архивные"};
    const QStringList names = {"КС133А", "Д'Арк ~%1", "ZQ1 😀", "Резистор «1»", "NULL", "", "x",
                               QString(300, QChar(0x0416))};  // longer than one read chunk
    const QStringList comments = {"-", "тест ~ 100%", "NULL", "", "«Д'Артаньян» 🔥"};
    const QStringList values = {"12.3456", "-3.14159", "0.0004", "1e3", "NULL", "'abc'", "'4,7'", "100",
                                "2.5005", "'😀'", "0", "'12 В'", "999999999999.9995"};
    const QString hostile = hostileTexts().at(10).text;  // a lone surrogate
    std::mt19937 random(21);
    const auto pick = [&random](const QStringList& list) { return list.at(int(random() % list.size())); };
    const auto literal = [](const QString& text) { return text == "NULL" ? text : sqlText(text); };
    h.env.exec("BEGIN");
    for (int id = 2; id < 602; ++id) {
        QStringList pars;
        // The nominal of a value part must not be 0, or the list skips it.
        pars << (h.d.isValueVariant() ? QString::number(1 + random() % 500000) : pick(values));
        for (int k = 2; k <= 10; ++k) pars << pick(values);
        const QString name = id == 77 ? hostile : pick(names) + (random() % 2 ? QString::number(id) : QString());
        h.env.exec(fillText("INSERT INTO %1 VALUES (%2, %3, %4, %5, %6, %7)",
                            {table, QString::number(id), literal(name), sqlText(pick(rowGroups)),
                             random() % 5 ? QString::number(random() % 1000) : "NULL", literal(pick(comments)),
                             pars.join(',')}));
    }
    h.env.exec("COMMIT");
}

// The cells of every row of `select` as a lookup of its own group's
// definitions for each row gives them.
QList<QStringList> cellsByRowLookups(PageHarness& h, const QString& select) {
    Database db(h.env.shared.driverSql);
    EXPECT_EQ(db.open(), DbCode::Ok);
    const CategoryDescriptor& d = h.d;
    NominalDisplay nominal(d);
    QList<QStringList> rows;
    for (const DbRow& row : db.query(select).rows) {
        const QStringList& f = row.fields;
        std::array<DefinitionSplitter, 10> splitters;
        const QueryResult definitions = db.query(fillSql(
            "SELECT Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 FROM GS WHERE Nam='%1' AND UGR='%2'",
            {f.at(1), d.table}));
        if (!definitions.rows.isEmpty())
            for (int k = 1; k <= 10; ++k) splitters[k - 1].split(definitions.fields(0).at(k - 1));
        QStringList cells;
        if (d.isValueVariant())
            cells << nominal.format(ParameterCell::shownNumber(f.at(4)))
                  << fillText(d.ratingMask, {textFromNumber(ParameterCell::shownNumber(f.at(5)))}) << f.at(1)
                  << f.at(2) << f.at(3);
        else
            cells << f.mid(0, 4);
        for (int k = d.isValueVariant() ? 3 : 1; k <= 10; ++k)
            cells << ParameterCell::text(splitters[k - 1], f.at(3 + k));
        cells << f.at(14);
        rows << cells;
    }
    return rows;
}

// Definitions are read once for each group a list meets, inside the list's
// one read transaction: the cells are the same as if each row had looked up
// its own, for the parts list, a search result listed in another order
// (groups interleaved) and the refresh after a change; with the rows
// stepped out of the file as read, and through a connection string of one's
// own that leaves the driver gathering them first.
TEST(StockListReaderTest, CellsAreThoseOfALookupPerRow) {
    for (const bool stepped : {true, false})
    for (Category c : {Category::Others, Category::Resistors, Category::Capacitors}) {
        PageHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString() + (stepped ? " stepped" : " gathered"));
        ASSERT_TRUE(h.env.shared.driverSql.contains("StepAPI=1;"));
        if (!stepped) h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), 2000);
        fillGenerated(h);
        int lookups = 0;
        Database::setStatementHook([&lookups](const QString& sql) {
            if (sql.contains("FROM GS WHERE Nam=?")) ++lookups;
        });

        h.listParts();
        const QList<QStringList> expected = cellsByRowLookups(h, h.page->partsListQuery());
        ASSERT_GT(expected.size(), 500);
        EXPECT_EQ(h.tableRows(), expected);
        EXPECT_EQ(h.status(), h.page->texts().listReceived);
        // Ordered by group: one lookup per group met (and the first run's one),
        // not one per row.
        EXPECT_LE(lookups, 1 + 8);

        const QString interleaved = h.page->partsListQuery().replace("ORDER BY UGR,", "ORDER BY ID DESC,");
        ASSERT_NE(interleaved, h.page->partsListQuery());
        lookups = 0;
        h.page->showSearchResult(interleaved);
        h.env.clock.advance(CategoryPage::kSearchDelayMs);
        // Groups interleaved: still one lookup per group met, not per row.
        EXPECT_LE(lookups, 8);
        EXPECT_EQ(h.tableRows(), cellsByRowLookups(h, interleaved));

        h.env.exec(fillText("UPDATE %1 SET Val=Val+1, Comment='изменён 😀' WHERE ID%%7=0", {h.d.table}));
        lookups = 0;
        h.page->listRefresh();
        h.env.clock.advance(CategoryPage::kRefreshDelayMs);
        EXPECT_LE(lookups, 8);
        EXPECT_EQ(h.tableRows(), cellsByRowLookups(h, interleaved));
        Database::setStatementHook(nullptr);
    }
}

// With the rows stepped out of the file as the list reads them, another
// program cannot take its write lock in the middle of a list: it waits, and
// the list shows one state of the file with every row framed.
TEST(StockListReaderTest, AWriterWaitsForAListInProgress) {
    PageHarness h(Category::Others);
    for (int i = 2; i < 10; ++i) {
        h.addGroup(i, "Группа «" + QString::number(i) + "»", "Others", {"U;В"});
        h.addPart(i, "Деталь " + QString::number(i), "Группа «" + QString::number(i) + "»", i, "-", {"3"});
    }
    std::unique_ptr<FileLocker> locker;
    // The first run reads one row's definitions; the second lookup comes while
    // the run that fills the table is reading its rows.
    int lookups = 0;
    Database::setStatementHook([&](const QString& sql) {
        if (!locker && sql.contains("FROM GS WHERE Nam=?") && ++lookups == 2)
            locker = std::make_unique<FileLocker>(h.env.dbPath());
    });
    h.listParts();
    Database::setStatementHook(nullptr);
    ASSERT_TRUE(locker);
    EXPECT_FALSE(locker->locked());
    ASSERT_EQ(h.rowCount(), 8);
    EXPECT_EQ(h.column(4), QStringList(8, "U=3 В "));
    EXPECT_EQ(h.status(), h.page->texts().listReceived);
    // Once the list is read, the file is free again.
    locker.reset();
    EXPECT_TRUE(FileLocker(h.env.dbPath()).locked());
}

}  // namespace
}  // namespace velmora::test
