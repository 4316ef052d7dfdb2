#include "PageHarness.h"

#include "platform/NumberBox.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/FileLocker.h"
#include "support/LockOnStatement.h"
#include "support/LockWaits.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velmora::test {
namespace {

constexpr int kStatement = CategoryPage::kStatementDelayMs;
constexpr int kRefresh = CategoryPage::kRefreshDelayMs;
constexpr int kTimeoutMs = 300;

// One page change as the user makes it: a menu command, and for take and
// put the quantity confirmed in the dialog.
struct PageChange {
    const char* name;
    Category category;
    int command;       // parts menu: 0 take, 1 put, 3 zero, 4 clear the comment, 5 delete
    QString quantity;  // take and put
    const char* statement;  // how the change's own statement begins
};

void PrintTo(const PageChange& c, std::ostream* os) { *os << c.name; }

const PageChange kChanges[] = {
    {"Take", Category::Others, 0, "3", "UPDATE"},
    {"Put", Category::Resistors, 1, "5", "UPDATE"},
    {"Zero", Category::Chips, 3, {}, "UPDATE"},
    {"ClearComment", Category::Capacitors, 4, {}, "UPDATE"},
    {"Delete", Category::Diodes, 5, {}, "DELETE"},
};

void makeChange(PageHarness& h, const PageChange& c) {
    h.page->pageCommand(c.command);
    if (c.command > 1) return;
    QuantityDialog* dialog = c.command == 0 ? static_cast<QuantityDialog*>(h.page->takeDialog())
                                            : static_cast<QuantityDialog*>(h.page->putDialog());
    ASSERT_TRUE(dialog->isVisible());
    dialog->quantityBox()->setText(c.quantity);
    dialog->confirmButton()->click();
}

QList<QStringList> storedParts(PageHarness& h) {
    return h.env.rows(fillText(QStringLiteral("SELECT * FROM %1 ORDER BY ID"), {h.d.table}));
}

// Whether another program could take the file's write lock right now.
bool fileIsFree(const QString& path) { return FileLocker(path).locked(); }

// Where another program's lock comes: before the transaction begins, before
// its check that the row still shows what was listed, before the change's
// statement, before the COMMIT.
enum class LockPoint { Begin, Check, Statement, Commit };

QString prefixOf(LockPoint point, const PageChange& c) {
    switch (point) {
    case LockPoint::Begin: return QStringLiteral("BEGIN");
    case LockPoint::Check: return QStringLiteral("SELECT");
    case LockPoint::Statement: return QString::fromLatin1(c.statement);
    case LockPoint::Commit: return QStringLiteral("COMMIT");
    }
    return {};
}

using LockCase = std::tuple<Hold, LockPoint, PageChange>;

class PageChangeLockTest : public ::testing::TestWithParam<LockCase> {
protected:
    void TearDown() override { Database::setStatementHook(nullptr); }
};

// A change that meets another program's lock anywhere in its transaction
// reports the error, leaves the file as it was and free, and waits for the
// lock once. Once the change holds its write lock, another program can still
// read but no longer write; a reader keeps the COMMIT from going through,
// and the list must not show a change that was never stored.
TEST_P(PageChangeLockTest, AChangeIsStoredWholeOrReportedAsFailed) {
    const auto& [hold, point, c] = GetParam();
    PageHarness h(c.category, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    h.addGroup(2, "Группа «😀»", h.d.table, {});
    h.addPart(2, h.d.isValueVariant() ? "-" : "КТ315Б \"new\" 😀", "Группа «😀»", 10, "Коммент 'тест'",
              {"4700", "0.25"});
    h.addPart(3, h.d.isValueVariant() ? "-" : "Второй", "Группа «😀»", 4, "-", {"1000", "1"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 2);
    const QList<QStringList> listed = h.tableRows();
    const QList<QStringList> stored = storedParts(h);
    h.openMenuOn(h.rowWithCell(h.d.isValueVariant() ? 13 : 14, "2"));

    LockOnStatement lock(h.env.dbPath(), prefixOf(point, c), hold);
    const LockWaitsSince waited;
    makeChange(h, c);
    h.env.clock.advance(kRefresh);
    lock.unhook();
    // The change and its refresh wait for the lock once at most, wherever it comes.
    EXPECT_LE(waited.count(), 1) << "statements that waited for the lock";

    const bool lockable = hold == Hold::Read || point == LockPoint::Begin;
    ASSERT_EQ(lock.locked(), lockable);
    if (!lockable) {
        // Nobody could take a lock against the change's own: it went through.
        EXPECT_NE(storedParts(h), stored);
        EXPECT_EQ(h.status(), h.page->texts().listReceived);
        EXPECT_TRUE(fileIsFree(h.env.dbPath()));
        return;
    }
    EXPECT_EQ(h.status(), h.page->texts().listStatus(DbCode::ExecuteFailed));
    // The refresh shows the part as the file holds it, if it could read at all.
    if (h.rowCount() > 0) EXPECT_EQ(h.tableRows(), listed);
    lock.release();
    EXPECT_TRUE(fileIsFree(h.env.dbPath()));
    EXPECT_EQ(storedParts(h), stored);
}

std::string lockCaseName(const ::testing::TestParamInfo<LockCase>& info) {
    static const char* const holds[] = {"Exclusive", "Reserved", "Read"};
    static const char* const points[] = {"BeforeBegin", "BeforeCheck", "BeforeStatement", "BeforeCommit"};
    return std::string(holds[int(std::get<0>(info.param))]) + points[int(std::get<1>(info.param))] +
           std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Locks, PageChangeLockTest,
    ::testing::Combine(::testing::Values(Hold::Read, Hold::Reserved, Hold::Exclusive),
                       ::testing::Values(LockPoint::Begin, LockPoint::Check, LockPoint::Statement, LockPoint::Commit),
                       ::testing::ValuesIn(kChanges)),
    lockCaseName);

// ---- stored texts that are not UTF-8

// Bytes that are not UTF-8 (older files, other tools) read as U+FFFD: such a
// part is listed like any other and every page command reaches it, and only
// it, even beside a part whose different bytes show the same.
class NonUtf8PartTest : public ::testing::TestWithParam<PageChange> {};

TEST_P(NonUtf8PartTest, APartStoredInBytesThatAreNotUtf8IsChangedLikeAnyOther) {
    for (const Category category : {Category::Transistors, Category::Capacitors}) {
        PageChange c = GetParam();
        c.category = category;
        PageHarness h(c.category);
        SCOPED_TRACE(h.d.table.toStdString());
        // "КТ" + a lone continuation byte + "315", in a group "Б" + 0xFE.
        const QString marking = QStringLiteral("CAST(X'D09AD0A2'||X'80'||X'333135' AS TEXT)");
        const QString twin = QStringLiteral("CAST(X'D09AD0A2'||X'BF'||X'333135' AS TEXT)");
        const QString group = QStringLiteral("CAST(X'D091FE' AS TEXT)");
        h.addPart(2, "x", "x", 10, "Коммент «😀»", {"4700", "0.25"});
        h.addPart(3, "x", "x", 10, "Коммент «😀»", {"4700", "0.25"});
        for (const auto& [id, nam] : {std::pair{2, marking}, std::pair{3, twin}})
            h.env.exec(fillText(QStringLiteral("UPDATE %1 SET Nam=%2,UGR=%3 WHERE ID=%4"),
                                {h.d.table, h.d.isValueVariant() ? QStringLiteral("'-'") : nam, group,
                                 QString::number(id)}));
        const QString shown = QStringLiteral("КТ") + QChar(0xFFFD) + QStringLiteral("315");
        h.listParts();
        ASSERT_EQ(h.rowCount(), 2);
        const int idCell = h.d.isValueVariant() ? 13 : 14;
        const int row = h.rowWithCell(idCell, "2");
        ASSERT_GE(row, 0);
        EXPECT_EQ(h.table()->rowCells(row).value(h.d.isValueVariant() ? 2 : 1), QStringLiteral("Б") + QChar(0xFFFD));
        if (!h.d.isValueVariant()) EXPECT_EQ(h.table()->rowCells(row).value(0), shown);
        const QList<QStringList> twinBefore = h.env.rows(fillText("SELECT * FROM %1 WHERE ID=3", {h.d.table}));
        const QString bytesBefore = h.partField(2, "hex(Nam)||hex(UGR)");
        h.openMenuOn(row);
        makeChange(h, c);
        h.env.clock.advance(kStatement);
        EXPECT_EQ(h.status(), "Изменения успешно внесены (" + h.d.nounPlural + ")");
        const QString expected[] = {"7", "15", "", "0", "-", ""};
        switch (c.command) {
        case 0:
        case 1:
        case 3: EXPECT_EQ(h.partField(2, "Val"), expected[c.command]); break;
        case 4: EXPECT_EQ(h.partField(2, "Comment"), "-"); break;
        case 5: EXPECT_EQ(h.partField(2, "COUNT(*)"), "0"); break;
        default: break;
        }
        // The stored bytes stay as they were; the twin is untouched.
        if (c.command != 5) EXPECT_EQ(h.partField(2, "hex(Nam)||hex(UGR)"), bytesBefore);
        EXPECT_EQ(h.env.rows(fillText("SELECT * FROM %1 WHERE ID=3", {h.d.table})), twinBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, NonUtf8PartTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::test
