#include "PageHarness.h"

#include "forms/search/SearchForm.h"

#include "platform/NumberBox.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/FileLocker.h"
#include "support/HostileTexts.h"
#include "support/LockWaits.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {
namespace {

constexpr int kStatement = CategoryPage::kStatementDelayMs;
constexpr int kRefresh = CategoryPage::kRefreshDelayMs;

QString notFound(const PageHarness& h) { return "Групп или " + h.d.nounGenitivePlural + " не не найдено"; }
QString changeDone(const PageHarness& h) { return "Изменения успешно внесены (" + h.d.nounPlural + ")"; }
int idCell(const PageHarness& h) { return h.d.isValueVariant() ? 13 : 14; }

void confirm(QuantityDialog* dialog, const QString& quantity) {
    dialog->quantityBox()->setText(quantity);
    dialog->confirmButton()->click();
}

// Another instance deleted a part and renumbered the identifiers at its exit:
// the ID listed here now belongs to another part, which must stay untouched.
TEST(RenumberedPartTest, ACommandNeverHitsThePartThatTookTheListedId) {
    for (const Category c : {Category::Resistors, Category::Capacitors, Category::Others, Category::Chips}) {
        PageHarness h(c);
        SCOPED_TRACE(h.d.table.toStdString());
        h.addGroup(2, "Выводные «МЛТ»", h.d.table, {});
        h.addPart(3, "Первый", "Выводные «МЛТ»", 5, "-", {"10000", "0.125"});
        h.addPart(4, "Второй", "Выводные «МЛТ»", 6, "-", {"47000", "0.25"});
        h.addPart(5, "Третий", "Выводные «МЛТ»", 7, "-", {"100000", "0.5"});
        h.listParts();
        const int row = h.rowWithCell(idCell(h), "4");
        ASSERT_GE(row, 0);
        const QStringList shown = h.table()->rowCells(row);

        // The second instance of the program, on the same file.
        CategoryPage other(h.env.ctx, h.d);
        other.partsListButton()->click();
        h.env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
        const int first = [&] {
            for (int r = 0; r < other.table()->rowCount(); ++r)
                if (other.table()->rowCells(r).value(idCell(h)) == "3") return r;
            return -1;
        }();
        ASSERT_GE(first, 0);
        other.clickTableRow(0, first);
        other.clickTableRow(1, first);
        other.pageCommand(5);
        h.env.clock.advance(kStatement);
        ASSERT_EQ(h.partField(3, "COUNT(*)"), "0");
        // Its re-indexing at exit.
        h.env.exec(fillText("UPDATE %1 SET ID=3 WHERE ID=4", {h.d.table}));
        h.env.exec(fillText("UPDATE %1 SET ID=4 WHERE ID=5", {h.d.table}));
        h.env.clock.runAll();

        // This page still shows the old list; the user deletes the part listed with ID 4.
        h.openMenuOn(row);
        ASSERT_EQ(h.page->selectedRowCells(), shown);
        h.page->pageCommand(5);
        h.env.clock.advance(kStatement);
        EXPECT_EQ(h.status(), notFound(h));
        EXPECT_EQ(h.env.scalar(fillText("SELECT COUNT(*) FROM %1", {h.d.table})), "3");  // placeholder + two parts
        EXPECT_EQ(h.partField(4, "Val"), "7");
        // The refresh shows the current list and keeps the not-found text.
        h.env.clock.advance(kRefresh - kStatement);
        EXPECT_EQ(h.rowCount(), 2);
        EXPECT_EQ(h.status(), notFound(h));
        // The part listed afresh is reached under its new ID.
        const int again = h.rowWithCell(idCell(h), "3");
        ASSERT_GE(again, 0);
        EXPECT_EQ(h.table()->rowCells(again).mid(0, 2), shown.mid(0, 2));
        h.openMenuOn(again);
        h.page->pageCommand(3);
        h.env.clock.advance(kStatement);
        EXPECT_EQ(h.status(), changeDone(h));
        EXPECT_EQ(h.partField(3, "Val"), "0");
        EXPECT_EQ(h.partField(4, "Val"), "7");
    }
}

struct StockCase {
    const char* name;
    Category category;
    int command;          // 0 take, 1 put
    QString stored;       // Val in the file when the user confirms ("NULL": never written)
    QString quantity;
    QString storedAfter;  // "Error" for NULL
    bool found;
};

void PrintTo(const StockCase& c, std::ostream* os) { *os << c.name; }

class StockEdgeTest : public ::testing::TestWithParam<StockCase> {};

// A NULL stock counts as 0, and put is bounded in its statement like take.
TEST_P(StockEdgeTest, StoredStockDecides) {
    const StockCase& c = GetParam();
    PageHarness h(c.category);
    h.addGroup(2, "G", h.d.table, {});
    h.addPart(2, "Д'Арк 😀", "G", 12, "-", {"1000", "1"});
    h.listParts();
    h.openMenuOn(h.rowWithCell(idCell(h), "2"));
    h.page->pageCommand(c.command);
    h.env.exec(fillText("UPDATE %1 SET Val=%2 WHERE ID=2", {h.d.table, c.stored}));
    confirm(c.command == 0 ? static_cast<QuantityDialog*>(h.page->takeDialog())
                           : static_cast<QuantityDialog*>(h.page->putDialog()),
            c.quantity);
    h.env.clock.advance(kStatement);
    EXPECT_EQ(h.status(), c.found ? changeDone(h) : notFound(h));
    EXPECT_EQ(h.partField(2, "IFNULL(Val,'')"), c.storedAfter);
    h.env.clock.advance(kRefresh);
    EXPECT_EQ(h.status(), c.found ? "Список групп/" + h.d.nounGenitivePlural + "  успешно получен" : notFound(h));
}

INSTANTIATE_TEST_SUITE_P(
    Stock, StockEdgeTest,
    ::testing::Values(StockCase{"PutOnNull", Category::Others, 1, "NULL", "5", "5", true},
                      StockCase{"PutOnNullValue", Category::Resistors, 1, "NULL", "5", "5", true},
                      StockCase{"TakeZeroFromNull", Category::Diodes, 0, "NULL", "0", "0", true},
                      StockCase{"TakeFromNull", Category::Chips, 0, "NULL", "1", "Error", false},
                      StockCase{"PutPastTheLimitAfterAChange", Category::Others, 1, "9999990", "20", "9999990", false},
                      StockCase{"PutUpToTheLimit", Category::Capacitors, 1, "9999990", "10", "10000000", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A marking that is empty or NULL is listed as "Error" or "<NULL>"; the
// commands still reach that part and no other.
TEST(MarkingEdgeTest, EmptyAndNullMarkingsAreReachable) {
    PageHarness h(Category::Transistors);
    h.addGroup(2, "G", "Transistors", {});
    h.addPart(2, "", "G", 4, "пустая", {});
    h.addPart(3, "Error", "G", 5, "настоящая", {});
    h.addPart(4, "NULL", "G", 6, "без маркировки", {});
    h.env.exec("UPDATE Transistors SET Nam=NULL WHERE ID=4");
    h.page->showSearchResult(
        "SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM Transistors "
        "WHERE ID>1 ORDER BY ID");
    h.env.clock.advance(CategoryPage::kSearchDelayMs);
    ASSERT_EQ(h.column(0), (QStringList{"Error", "Error", "<NULL>"}));
    const struct {
        QString id, comment;
    } steps[] = {{"2", "пустая"}, {"4", "без маркировки"}, {"3", "настоящая"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.comment.toStdString());
        h.openMenuOn(h.rowWithCell(14, step.id));
        h.page->pageCommand(4);
        h.env.clock.advance(kStatement);
        EXPECT_EQ(h.status(), "Изменения успешно внесены (транзисторы)");
        EXPECT_EQ(h.partField(step.id.toInt(), "Comment"), "-");
        h.env.clock.advance(kRefresh);
    }
    h.openMenuOn(h.rowWithCell(14, "2"));
    h.page->pageCommand(5);
    h.env.clock.advance(kStatement);
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM Transistors"), "3");
    EXPECT_EQ(h.partField(3, "Nam"), "Error");
}

// Every hostile text in a marking, group name, comment and definition is
// listed exactly and reached by the page's commands.
TEST(HostileTextTest, PageCommandsReachPartsWithAnyText) {
    for (const auto& [label, text] : hostileTexts()) {
        SCOPED_TRACE(label);
        for (const Category c : {Category::Others, Category::Resistors}) {
            PageHarness h(c);
            h.addGroup(2, text, h.d.table, {"-", "-", "U;" + text});
            h.addPart(2, text, text, 3, text, {"1000", "1", "5"});
            h.listParts();
            ASSERT_EQ(h.rowCount(), 1);
            const QStringList cells = h.table()->rowCells(0);
            const int groupCell = h.d.isValueVariant() ? 2 : 1;
            EXPECT_TRUE(cells.value(groupCell) == text);
            EXPECT_TRUE(cells.value(groupCell + 2) == text);  // the comment
            if (!h.d.isValueVariant()) EXPECT_TRUE(cells.value(0) == text);
            // The group's own definition frames the third parameter.
            EXPECT_TRUE(cells.value(h.d.isValueVariant() ? 5 : 6) == "U=5 " + text + " ");
            EXPECT_EQ(h.status(), "Список групп/" + h.d.nounGenitivePlural + "  успешно получен");
            h.openMenuOn(0);
            h.page->pageCommand(1);
            confirm(h.page->putDialog(), "4");
            h.env.clock.advance(kStatement);
            EXPECT_EQ(h.status(), changeDone(h));
            EXPECT_EQ(h.partField(2, "Val"), "7");
            h.env.clock.advance(kRefresh);
            h.openMenuOn(0);
            h.page->pageCommand(5);
            h.env.clock.advance(kStatement);
            EXPECT_EQ(h.status(), changeDone(h));
            EXPECT_EQ(h.partField(2, "COUNT(*)"), "0");
        }
    }
}

// A group with any Unicode name is listed exactly and removed through the
// page's group menu, its parts moving to the archive.
TEST(HostileTextTest, GroupsWithAnyNameAreRemoved) {
    for (const auto& [label, text] : hostileTexts()) {
        SCOPED_TRACE(label);
        PageHarness h(Category::Diodes);
        h.addGroup(2, text, "Diodes", {"U;" + text});
        h.addGroup(3, text + "2", "Diodes", {});
        h.addPart(2, "Д9Б", text, 1, "-", {});
        h.listGroups();
        const int row = h.rowWithCell(1, text);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(h.table()->rowCells(row).value(4) == "U;" + text);
        h.env.boxes.expect(BoxAnswer::Ok, "Внимание!");
        h.openMenuOn(row);
        h.page->pageCommand(1);
        h.env.clock.runAll();
        EXPECT_EQ(h.env.scalar(fillSql("SELECT COUNT(*) FROM GS WHERE Nam='%1'", {text})), "0");
        EXPECT_EQ(h.env.scalar(fillSql("SELECT COUNT(*) FROM GS WHERE Nam='%1'", {text + "2"})), "1");
        EXPECT_EQ(h.partField(2, "UGR"), "Архивные");
    }
}

// Another program holds a write lock on the file.
class LockTest : public ::testing::Test {
protected:
    static constexpr int kTimeoutMs = 300;
    void SetUp() override { Database::setStatementHook(nullptr); }
    void TearDown() override { Database::setStatementHook(nullptr); }

    // Runs one user action under the lock: it fails after at most one wait,
    // and the page waits again for the next. Returns whether the page's list
    // connection waited at each statement `watched` picks.
    QList<bool> listWaitsOf(PageHarness& h, const std::function<bool(const QString&)>& watched,
                            const std::function<void()>& action) {
        QList<bool> waits;
        Database::setStatementHook([&](const QString& sql) {
            if (watched(sql)) waits << h.page->listReader().connection().lockWaits();
        });
        const LockWaitsSince waited;
        action();
        Database::setStatementHook(nullptr);
        EXPECT_LE(waited.count(), 1) << "statements that waited for the lock";
        EXPECT_TRUE(h.status().startsWith("Ошибка 1005")) << h.status().toStdString();
        EXPECT_TRUE(h.page->listReader().connection().lockWaits());
        return waits;
    }
};

// The lock comes while a parts list reads its rows' definitions: one wait of
// the connection's timeout, not one per row, and the status says so.
TEST_F(LockTest, ALockDuringAListCostsOneTimeoutAndIsReported) {
    PageHarness h(Category::Others, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    for (int i = 2; i < 10; ++i) {
        h.addGroup(i, "Группа " + QString::number(i), "Others", {"U;В"});
        h.addPart(i, "Деталь " + QString::number(i), "Группа " + QString::number(i), i, "-", {"3"});
    }
    std::unique_ptr<FileLocker> locker;
    // The list's first run reads one row's definitions; the lock comes with
    // the first lookup of the run that fills the table.
    int lookups = 0;
    Database::setStatementHook([&](const QString& sql) {
        if (!locker && sql.contains("FROM GS WHERE Nam=?") && ++lookups == 2)
            locker = std::make_unique<FileLocker>(h.env.dbPath());
    });
    const LockWaitsSince waited;
    h.listParts();
    Database::setStatementHook(nullptr);
    ASSERT_TRUE(locker && locker->locked());
    EXPECT_LE(waited.count(), 1) << "rows whose definitions waited for the lock";
    ASSERT_EQ(h.rowCount(), 8);
    EXPECT_EQ(h.column(4).value(0), "3 ");  // bare values
    EXPECT_EQ(h.status(), "Ошибка 1005 (группы,все элементы)");
    // Once the lock is gone the next list is framed again.
    locker.reset();
    h.listParts();
    EXPECT_EQ(h.column(4).value(0), "U=3 В ");
    EXPECT_EQ(h.status(), "Список групп/элементов  успешно получен");
}

// "Все элементы" under another program's lock: the first run of the list
// fails after one wait, and the second run of the same press does not wait
// again. The next press waits as usual and lists the parts once it is gone.
TEST_F(LockTest, APartsListUnderALockWaitsOnce) {
    PageHarness h(Category::Others, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    h.addGroup(2, "Группа «😀»", "Others", {"U;В"});
    h.addPart(2, "Деталь 'А' \"new\"", "Группа «😀»", 1, "-", {"3"});
    auto locker = std::make_unique<FileLocker>(h.env.dbPath());
    ASSERT_TRUE(locker->locked());
    const auto lists = [](const QString& sql) { return sql.startsWith("SELECT") && sql.contains("ORDER BY"); };
    EXPECT_EQ(listWaitsOf(h, lists, [&] { h.listParts(); }), (QList<bool>{true, false}));
    EXPECT_EQ(h.rowCount(), 0);
    locker.reset();
    h.listParts();
    EXPECT_EQ(h.column(0), QStringList{"Деталь 'А' \"new\""});
    EXPECT_EQ(h.status(), h.page->texts().listReceived);
}

// "Найти" under another program's lock: the search form's count fails after
// one wait, and the page's list of the result does not wait again.
TEST_F(LockTest, ASearchUnderALockWaitsOnce) {
    PageHarness h(Category::Transistors, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    h.addGroup(2, "Биполярные «😀»", h.d.table, {"Uкэ;В"});
    h.addPart(2, "КТ315Б 'new'", "Биполярные «😀»", 12, "-", {"20"});
    SearchForm* form = h.page->searchForm();
    const auto search = [&] {
        h.page->searchButton()->click();
        form->findChild<QRadioButton*>("MarkingRadio")->click();
        form->findChild<QPushButton*>("ChoiceFindButton")->click();
        form->findChild<QLineEdit*>("MarkingBox")->setText("КТ315");
        form->findChild<QPushButton*>("TextFindButton")->click();
        h.env.clock.advance(SearchForm::kTextSearchDelayMs + CategoryPage::kSearchDelayMs);
    };
    auto locker = std::make_unique<FileLocker>(h.env.dbPath());
    ASSERT_TRUE(locker->locked());
    const auto pageList = [](const QString& sql) { return sql.startsWith("SELECT Nam,"); };
    EXPECT_EQ(listWaitsOf(h, pageList, search), QList<bool>{false});
    locker.reset();
    search();
    EXPECT_EQ(h.column(0), QStringList{"КТ315Б 'new'"});
}

// A change under a lock waits the connection's timeout once, reports its
// error, and the refresh keeps that error in the status line.
TEST_F(LockTest, AChangeUnderALockFailsOnceAndKeepsItsError) {
    PageHarness h(Category::Resistors, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    h.addGroup(2, "G", "Resistors", {});
    h.addPart(2, "-", "G", 10, "-", {"4700", "0.25"});
    h.listParts();
    h.openMenuOn(0);
    auto locker = std::make_unique<FileLocker>(h.env.dbPath());
    ASSERT_TRUE(locker->locked());
    const LockWaitsSince waited;
    h.page->pageCommand(3);
    h.env.clock.advance(kStatement);
    EXPECT_LE(waited.count(), 1) << "statements of the change that waited for the lock";
    EXPECT_EQ(h.status(), "Ошибка 1005 (резисторы,правка)");
    locker.reset();
    h.env.clock.advance(kRefresh - kStatement);
    EXPECT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.status(), "Ошибка 1005 (резисторы,правка)");
    EXPECT_EQ(h.partField(2, "Val"), "10");
}

// The lock stays through the refresh that follows a failed change: the
// change and its refresh are one action and wait for the lock once. The
// refresh reads without waiting, keeps the change's error, and the next
// list waits again as usual.
struct LockedCommandCase {
    Category category;
    int command;  // parts menu: 3 zero the stock, 4 clear the comment, 5 delete
};

class LockedCommandTest : public LockTest, public ::testing::WithParamInterface<LockedCommandCase> {};

TEST_P(LockedCommandTest, TheRefreshAfterAFailedChangeDoesNotWaitAgain) {
    PageHarness h(GetParam().category, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    h.addGroup(2, "Группа «😀»", h.d.table, {});
    h.addPart(2, h.d.isValueVariant() ? "-" : "КТ315Б \"new\"", "Группа «😀»", 10, "Коммент 'тест'",
              {"4700", "0.25"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    h.openMenuOn(0);
    auto locker = std::make_unique<FileLocker>(h.env.dbPath());
    ASSERT_TRUE(locker->locked());
    QList<bool> refreshWaits;
    Database::setStatementHook([&](const QString& sql) {
        if (sql.startsWith("SELECT") && sql.contains("ORDER BY"))
            refreshWaits << h.page->listReader().connection().lockWaits();
    });
    const LockWaitsSince waited;
    h.page->pageCommand(GetParam().command);
    h.env.clock.advance(kRefresh);
    Database::setStatementHook(nullptr);
    EXPECT_LE(waited.count(), 1) << "statements of the change and its refresh that waited for the lock";
    EXPECT_EQ(refreshWaits, QList<bool>{false});
    EXPECT_TRUE(h.status().startsWith("Ошибка 1005")) << h.status().toStdString();
    // The next action waits for a lock again.
    EXPECT_TRUE(h.page->listReader().connection().lockWaits());
    locker.reset();
    EXPECT_EQ(h.partField(2, "Val"), "10");
    EXPECT_EQ(h.partField(2, "Comment"), "Коммент 'тест'");
    h.listParts();
    EXPECT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.status(), h.page->texts().listReceived);
}

INSTANTIATE_TEST_SUITE_P(Commands, LockedCommandTest,
                         ::testing::Values(LockedCommandCase{Category::Resistors, 3},
                                           LockedCommandCase{Category::Capacitors, 4},
                                           LockedCommandCase{Category::Chips, 3},
                                           LockedCommandCase{Category::Others, 4},
                                           LockedCommandCase{Category::Diodes, 5}));

// A group removal whose delete fails on a lock: its refresh does not wait again.
TEST_F(LockTest, TheRefreshAfterAFailedGroupRemovalDoesNotWaitAgain) {
    PageHarness h(Category::Transistors, false);
    h.env.shared.driverSql = connectionWithTimeout(databaseUri(h.env.dbPath()), kTimeoutMs);
    h.addGroup(2, "Мощные «😀»", "Transistors", {"U;В"});
    h.listGroups();
    ASSERT_EQ(h.rowCount(), 1);
    h.openMenuOn(0);
    std::unique_ptr<FileLocker> locker;
    QList<bool> refreshWaits;
    Database::setStatementHook([&](const QString& sql) {
        if (!locker && sql.startsWith("BEGIN")) locker = std::make_unique<FileLocker>(h.env.dbPath());
        if (sql.startsWith("SELECT") && sql.contains("ORDER BY"))
            refreshWaits << h.page->listReader().connection().lockWaits();
    });
    const LockWaitsSince waited;
    h.page->pageCommand(1);
    h.env.clock.runAll();
    Database::setStatementHook(nullptr);
    ASSERT_TRUE(locker && locker->locked());
    EXPECT_LE(waited.count(), 1) << "statements of the removal and its refresh that waited for the lock";
    EXPECT_EQ(refreshWaits, QList<bool>{false});
    EXPECT_TRUE(h.status().startsWith("Ошибка 1005")) << h.status().toStdString();
    EXPECT_TRUE(h.page->listReader().connection().lockWaits());
    locker.reset();
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM GS WHERE ID=2"), "1");
}

}  // namespace
}  // namespace velmora::test
