/*
 * Drives a category page through its row menu commands, its refreshes and its search results, then
 * checks the database, the listed rows and the status text. A typical test fills a harness with
 * groups and parts, lists them, opens the menu on a row to select it and sends a command number.
 * Statements and list queries are scheduled rather than run at once, so their effects appear when
 * the test advances the harness clock. The meaning of a command number depends on whether parts or
 * groups are listed, so the order of listing, opening the menu and sending the command matters.
 */
#include "PageHarness.h"

#include "platform/NumberBox.h"
#include "stock/GroupRemoval.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Tests step the clock by the page's own constants, so a changed delay moves the deadlines with
// it. Only the test names and comments quote milliseconds.
constexpr int kStatement = CategoryPage::kStatementDelayMs;
constexpr int kRefresh = CategoryPage::kRefreshDelayMs;

// Parts whose texts hold a quote, a "~" and a "%" beside a plain one.
void arrangeParts(PageHarness& h) {
    // A literal %1 inside a value would be replaced by a later substitution if texts were filled
    // in one after another, and an unescaped quote would end an SQL string early. Part 3 is the
    // control row with stock 7 and comment "-", which commands on part 2 must leave alone.
    h.addGroup(2, "Г'р~1%", h.d.table, {"U;В"});
    h.addPart(2, "Д'Арк~%1", "Г'р~1%", 12, "к'о~м%", {"4700", "0.25", "5"});
    h.addPart(3, "Простой", "Г'р~1%", 7, "-", {"1000", "1", "6"});
}

// One command that writes to the selected part, with the stored result expected on either side of
// the statement's deadline.
struct ChangeCase {
    const char* name;
    Category category;
    int command;
    QString check;          // query on part 2, %1 the table
    QString before, after;  // its result before and after the statement
    int namedCell, valueCell;  // cell of the listed row that shows the change; -1: row gone
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// The table name depends on the category, so %1 stays open here and the test body fills it in.
const QString kVal = "SELECT Val FROM %1 WHERE ID=2";
const QString kComment = "SELECT Comment FROM %1 WHERE ID=2";
const QString kCount = "SELECT COUNT(*) FROM %1 WHERE ID=2";

// Only carries the parameter. The plain TEST cases below that reuse this suite name do not derive
// from it and run once, without a parameter.
class ChangeCommandTest : public ::testing::TestWithParam<ChangeCase> {};

// Checks both deadlines from each side. With 100 and 1300 ms, the stored value is still the old
// one at 99 and the new one at 100, and the table is still empty at 1299 and filled at 1300.
TEST_P(ChangeCommandTest, StatementRunsAt100AndTheListReturnsAt1300) {
    const ChangeCase& c = GetParam();
    PageHarness h(c.category);
    arrangeParts(h);
    h.listParts();
    // Value pages show the identifier one column earlier than named pages. The row is then looked
    // up by that cell, so the test does not depend on the sort order.
    const int idCell = h.d.isValueVariant() ? 13 : 14;
    const int row = h.rowWithCell(idCell, "2");
    ASSERT_GE(row, 0);
    h.openMenuOn(row);
    // The stored value is read straight from the database, because the page's table is empty
    // between the command and the refresh.
    const QString check = fillText(c.check, {h.d.table});
    h.page->pageCommand(c.command);
    EXPECT_EQ(h.rowCount(), 0);  // cleared at once
    h.env.clock.advance(kStatement - 1);
    EXPECT_EQ(h.env.scalar(check), c.before);
    h.env.clock.advance(1);
    EXPECT_EQ(h.env.scalar(check), c.after);
    EXPECT_EQ(h.status(), "Изменения успешно внесены (" + h.d.nounPlural + ")");
    // The other part is untouched.
    EXPECT_EQ(h.partField(3, "Val"), "7");
    EXPECT_EQ(h.partField(3, "Comment"), "-");
    // The clock already stands at the statement's deadline, so only the rest of the refresh delay
    // is added, less one millisecond.
    h.env.clock.advance(kRefresh - kStatement - 1);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(1);
    // The text is compared exactly, including the two spaces before its last words.
    EXPECT_EQ(h.status(), "Список групп/" + h.d.nounGenitivePlural + "  успешно получен");
    const int cell = h.d.isValueVariant() ? c.valueCell : c.namedCell;
    const int listed = h.rowWithCell(idCell, "2");
    // After a delete the lookup must find no row and the control part must be the only one left.
    // Otherwise both parts are listed and the cell must show the value just stored.
    if (cell < 0) {
        EXPECT_EQ(listed, -1);
        EXPECT_EQ(h.rowCount(), 1);
    } else {
        EXPECT_EQ(h.rowCount(), 2);
        EXPECT_EQ(h.table()->rowCells(listed).value(cell), c.after);
    }
}

// Command 3 sets the stock to 0, 4 resets the comment to "-" and 5 deletes the part. Both cell
// numbers are filled in for every case, but the page's layout decides which is read: ValueZero
// looks at cell 3, NamedZero at cell 2.
INSTANTIATE_TEST_SUITE_P(
    Commands, ChangeCommandTest,
    ::testing::Values(ChangeCase{"NamedZero", Category::Others, 3, kVal, "12", "0", 2, 3},
                      ChangeCase{"NamedClearComment", Category::Others, 4, kComment, "к'о~м%", "-", 3, 4},
                      ChangeCase{"NamedDelete", Category::Others, 5, kCount, "1", "0", -1, -1},
                      ChangeCase{"ChipsZero", Category::Chips, 3, kVal, "12", "0", 2, 3},
                      ChangeCase{"ValueZero", Category::Resistors, 3, kVal, "12", "0", 2, 3},
                      ChangeCase{"ValueClearComment", Category::Capacitors, 4, kComment, "к'о~м%", "-", 3, 4},
                      ChangeCase{"ValueDelete", Category::Resistors, 5, kCount, "1", "0", -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- take and put

QuantityDialog* confirmQuantity(QuantityDialog* dialog, const QString& quantity) {
    // The click runs its handlers before it returns, so callers can check right afterwards that
    // the dialog is hidden and the table cleared.
    dialog->quantityBox()->setText(quantity);
    dialog->confirmButton()->click();
    return dialog;
}

// The stock is listed as 12 in every case, while storedBefore may differ, which separates a change
// relative to the stored stock from one computed out of the listed number.
struct QuantityCase {
    const char* name;
    Category category;
    int command;            // 0 take, 1 put
    QString quantity;
    int storedBefore;       // Val in the database when the user confirms (listed: 12)
    // Equals storedBefore when the take asks for more than is stored, since the statement must
    // then change nothing.
    QString storedAfter;
    QString status;         // at 100 ms; %1 plural, %2 genitive plural
};

void PrintTo(const QuantityCase& c, std::ostream* os) { *os << c.name; }

class QuantityCommandTest : public ::testing::TestWithParam<QuantityCase> {};

// Shows that the quantity is applied to what the database holds when the statement runs. In
// NamedTakeAfterChange the dialog shows 12, the stored stock drops to 10 and taking 3 must leave
// 7; subtracting from the listed number would give 9.
TEST_P(QuantityCommandTest, QuantityChangesTheStoredStockRelatively) {
    const QuantityCase& c = GetParam();
    PageHarness h(c.category);
    arrangeParts(h);
    h.listParts();
    const int idCell = h.d.isValueVariant() ? 13 : 14;
    h.openMenuOn(h.rowWithCell(idCell, "2"));
    h.page->pageCommand(c.command);
    // The casts give both branches of the conditional the single pointer type it needs.
    QuantityDialog* dialog = c.command == 0 ? static_cast<QuantityDialog*>(h.page->takeDialog())
                                            : static_cast<QuantityDialog*>(h.page->putDialog());
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->currentQuantity(), "12");
    // Stock changed elsewhere while the dialog was open.
    h.env.exec(QStringLiteral("UPDATE %1 SET Val=%2 WHERE ID=2").arg(h.d.table).arg(c.storedBefore));
    confirmQuantity(dialog, c.quantity);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(kStatement);
    EXPECT_EQ(h.partField(2, "Val"), c.storedAfter);
    EXPECT_EQ(h.partField(3, "Val"), "7");
    EXPECT_EQ(h.status(), fillText(c.status, {h.d.nounPlural, h.d.nounGenitivePlural}));
    h.env.clock.advance(kRefresh - kStatement);
    // The refreshed row must agree with the database, so a take that was turned down also brings
    // the changed stock into the list, for example 2 instead of 12.
    EXPECT_EQ(h.table()->rowCells(h.rowWithCell(idCell, "2")).value(h.d.isValueVariant() ? 3 : 2), c.storedAfter);
}

// ValueTakeMoreThanStored takes 12, which the listed stock would allow but the stored 11 does not,
// so the stock stays at 11 and the not-found text appears. Taking 0 counts as a successful change
// although the value stays the same.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, QuantityCommandTest,
    ::testing::Values(
        QuantityCase{"NamedTake", Category::Others, 0, "3", 12, "9", "Изменения успешно внесены (%1)"},
        QuantityCase{"NamedTakeAfterChange", Category::Diodes, 0, "3", 10, "7", "Изменения успешно внесены (%1)"},
        QuantityCase{"NamedTakeMoreThanStored", Category::Others, 0, "3", 2, "2", "Групп или %2 не не найдено"},
        QuantityCase{"NamedTakeZero", Category::Transistors, 0, "0", 12, "12", "Изменения успешно внесены (%1)"},
        QuantityCase{"NamedPutAfterChange", Category::Others, 1, "5", 10, "15", "Изменения успешно внесены (%1)"},
        QuantityCase{"ValueTake", Category::Resistors, 0, "3", 12, "9", "Изменения успешно внесены (%1)"},
        QuantityCase{"ValueTakeMoreThanStored", Category::Capacitors, 0, "12", 11, "11",
                     "Групп или %2 не не найдено"},
        QuantityCase{"ValuePutAfterChange", Category::Capacitors, 1, "8", 1, "9",
                     "Изменения успешно внесены (%1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog keeps the part it was opened for. Adding 4 to part 2 gives 12 + 4 = 16, while part 3,
// right-clicked later, stays at 7.
TEST(QuantityCommandTest, DialogStaysWithTheRowItWasOpenedFor) {
    PageHarness h(Category::Others);
    arrangeParts(h);
    h.listParts();
    h.openMenuOn(h.rowWithCell(14, "2"));
    h.page->pageCommand(1);
    h.openMenuOn(h.rowWithCell(14, "3"));  // another row while the dialog is open
    confirmQuantity(h.page->putDialog(), "4");
    h.env.clock.advance(kStatement);
    EXPECT_EQ(h.partField(2, "Val"), "16");
    EXPECT_EQ(h.partField(3, "Val"), "7");
}

TEST(QuantityCommandTest, CancelledDialogChangesNothing) {
    PageHarness h(Category::Chips);
    arrangeParts(h);
    h.listParts();
    h.openMenuOn(0);
    h.page->pageCommand(0);
    // A valid quantity is typed first, so only the cancel button keeps the take from happening.
    h.page->takeDialog()->quantityBox()->setText("5");
    h.page->takeDialog()->cancelButton()->click();
    // Running everything still pending would expose a statement or refresh scheduled in spite of
    // the cancel. The two rows show that the list was not cleared either.
    h.env.clock.runAll();
    EXPECT_EQ(h.partField(2, "Val"), "12");
    EXPECT_EQ(h.rowCount(), 2);
}

// A value part is found by its group and identifier, not by the nominal
// read back from its rounded display.
TEST(QuantityCommandTest, ValuePartWithAFineNominalIsFound) {
    PageHarness h(Category::Resistors);
    h.addGroup(2, "G", "Resistors", {});
    // 4700.004 is listed as 4.7 кОм and 0.2504 as 0.25 Вт, so numbers rebuilt from those cells
    // would not equal the stored ones. The stock going from 10 to 6 proves that the statement
    // found its row.
    h.addPart(2, "-", "G", 10, "-", {"4700.004", "0.2504"});
    h.listParts();
    EXPECT_EQ(h.tableRows().value(0).mid(0, 2), (QStringList{"4.7 кОм", "0.25 Вт"}));
    h.openMenuOn(0);
    h.page->pageCommand(0);
    confirmQuantity(h.page->takeDialog(), "4");
    h.env.clock.advance(kStatement);
    EXPECT_EQ(h.partField(2, "Val"), "6");
    EXPECT_EQ(h.status(), "Изменения успешно внесены (резисторы)");
}

// ---- statement outcomes

TEST(ChangeCommandTest, ChangeOfAPartRemovedMeanwhileReportsNotFound) {
    PageHarness h(Category::Others);
    arrangeParts(h);
    h.listParts();
    h.openMenuOn(0);
    // Cell 14 of the selected row is the identifier, so the part deleted is the one the menu was
    // opened on, whichever part is listed first.
    h.env.exec("DELETE FROM Others WHERE ID=" + h.page->selectedRowCells().value(14));
    h.page->pageCommand(3);
    h.env.clock.advance(kStatement);
    // A statement that matches no row is not a database error, so the not-found text is expected
    // here and not an error code.
    EXPECT_EQ(h.status(), "Групп или элементов не не найдено");
    h.env.clock.advance(kRefresh - kStatement);
    EXPECT_EQ(h.rowCount(), 1);
}

TEST(ChangeCommandTest, FailingStatementReportsItsCode) {
    PageHarness h(Category::Capacitors);
    arrangeParts(h);
    h.listParts();
    h.openMenuOn(0);
    // With the table renamed, the statement fails and so does the list query of the refresh. That
    // is why the table stays empty and the same error is still shown after the second deadline.
    h.env.exec("ALTER TABLE Capacitors RENAME TO Gone");
    h.page->pageCommand(4);
    h.env.clock.advance(kStatement);
    EXPECT_EQ(h.status(), "Ошибка 1005 (конденсаторы,правка)");
    h.env.clock.advance(kRefresh - kStatement);
    EXPECT_EQ(h.rowCount(), 0);
    EXPECT_EQ(h.status(), "Ошибка 1005 (конденсаторы,правка)");
}

TEST(ChangeCommandTest, DeletingTheOnlyPartLeavesAnEmptyList) {
    PageHarness h(Category::Transistors);
    h.addGroup(2, "G", "Transistors", {});
    h.addPart(2, "КТ315", "G", 1, "-", {});
    h.listParts();
    h.openMenuOn(0);
    h.page->pageCommand(5);
    // Runs through the refresh as well, so the final status comes from the list that found nothing
    // and not from the delete that succeeded.
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 0);
    EXPECT_EQ(h.status(), "Групп или транзисторов не не найдено");
}

// A command that must leave the data alone, with the kind of list it is sent to: groups when the
// flag is true, parts otherwise.
struct IgnoredCase {
    const char* name;
    bool groups;
    int command;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class IgnoredCommandTest : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredCommandTest, ChangesNothing) {
    const IgnoredCase& c = GetParam();
    PageHarness h(Category::Others);
    arrangeParts(h);
    if (c.groups)
        h.listGroups();
    else
        h.listParts();
    h.openMenuOn(0);
    // A copy of all rows, so the later comparison covers order and every cell, and also fails if
    // the table was cleared and not listed again.
    const QList<QStringList> before = h.tableRows();
    h.page->pageCommand(c.command);
    h.env.clock.runAll();
    EXPECT_EQ(h.tableRows(), before);
    // Counts 1 only while part 2 still has both its stock of 12 and its comment, so this one query
    // covers zeroing, clearing and deleting.
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM Others WHERE Val=12 AND Comment<>'-'"), "1");
    // One more than arrangeParts adds, because the table already holds a row before it.
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM GS"), "2");
    EXPECT_FALSE(h.page->takeDialog()->isVisible());
    EXPECT_FALSE(h.page->putDialog()->isVisible());
}

// Numbers 6 and -1 lie outside the menu, and 2 and 5 have a meaning for parts but not for groups.
// The two edit commands are listed because opening an editor must not by itself change data or
// show a quantity dialog.
INSTANTIATE_TEST_SUITE_P(Commands, IgnoredCommandTest,
                         ::testing::Values(IgnoredCase{"PartsSix", false, 6}, IgnoredCase{"PartsNegative", false, -1},
                                           IgnoredCase{"GroupsTwo", true, 2}, IgnoredCase{"GroupsFive", true, 5},
                                           IgnoredCase{"GroupsEdit", true, 0}, IgnoredCase{"PartsEdit", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IgnoredCommandTest, CommandBeforeAnyRightClickChangesNothing) {
    PageHarness h(Category::Others);
    arrangeParts(h);
    h.listParts();
    // Sends each command from take to delete with no row selected. None may fall back on a default
    // row such as the first one.
    for (int command = 0; command <= 5; ++command) h.page->pageCommand(command);
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 2);
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM Others"), "3");
}

// A menu chosen on a parts row, arriving after the table switched to groups,
// must not be read as a group command (nor the other way round).
TEST(IgnoredCommandTest, CommandAfterTheListKindChangedChangesNothing) {
    PageHarness h(Category::Resistors);
    arrangeParts(h);
    h.listGroups();
    h.openMenuOn(0);
    // The selected row belongs to the groups list. Once parts are listed, command 5 would mean
    // deleting a part, so the page has to notice that the selection came from the other kind of
    // list.
    h.listParts();
    h.page->pageCommand(5);
    h.env.clock.runAll();
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM Resistors"), "3");
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM GS"), "2");
}

TEST(ChangeCommandTest, PartEditingExtractsTheValuesOfTheRow) {
    PageHarness h(Category::Diodes);
    arrangeParts(h);
    h.listParts();
    h.openMenuOn(h.rowWithCell(14, "2"));
    h.page->pageCommand(2);
    // The extractor counts parameters from 1: the part was added with 4700, 0.25 and 5, so value 1
    // is 4700 and value 3 is 5.
    EXPECT_EQ(h.page->cellValueExtractor().value(1), QString("4700"));
    EXPECT_EQ(h.page->cellValueExtractor().value(3), QString("5"));
}

// ---- refresh

TEST(RefreshTest, EditingFormsRefreshTheListAt1300) {
    for (bool group : {false, true}) {
        PageHarness h(Category::Others);
        arrangeParts(h);
        h.listParts();
        // Written behind the page's back, so 99 can appear only if the refresh queries the
        // database again instead of showing the old rows.
        h.env.exec("UPDATE Others SET Val=99 WHERE ID=3");
        group ? h.page->groupUpdated() : h.page->partUpdated();
        EXPECT_EQ(h.rowCount(), 0);
        h.env.clock.advance(kRefresh - 1);
        EXPECT_EQ(h.rowCount(), 0);
        h.env.clock.advance(1);
        EXPECT_EQ(h.table()->rowCells(h.rowWithCell(14, "3")).value(2), "99");
    }
}

// The first refresh is due at 1300 ms. The second request at 1000 ms moves it to 2300, so the
// table must still be empty at 2299. The last runAll would reveal a leftover first run that lists
// the rows twice.
TEST(RefreshTest, ASecondRefreshMovesTheRunAndListsOnce) {
    PageHarness h(Category::Chips);
    arrangeParts(h);
    h.listParts();
    h.page->listRefresh();
    h.env.clock.advance(1000);
    h.page->listRefresh();
    h.env.clock.advance(kRefresh - 1);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(1);
    EXPECT_EQ(h.rowCount(), 2);
    h.env.clock.runAll();
    EXPECT_EQ(h.rowCount(), 2);
}

TEST(RefreshTest, GroupRemovalShowsTheGroupsListAgainWithoutTheGroup) {
    PageHarness h(Category::Others);
    arrangeParts(h);
    // The group has no parts, so no answer to a message box is prepared here, unlike in the test
    // that removes a group with parts.
    h.addGroup(3, "Пустая", "Others", {});
    h.listGroups();
    h.openMenuOn(h.rowWithCell(1, "Пустая"));
    h.page->pageCommand(1);
    // The removal has its own two delays before the page's pause and refresh start. When they have
    // passed the group is gone from the database, but the old list with two rows is still shown.
    const int deleted = GroupRemoval::kQueryDelayMs + GroupRemoval::kDeleteDelayMs;
    h.env.clock.advance(deleted);
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM GS WHERE Nam='Пустая'"), "0");
    EXPECT_EQ(h.rowCount(), 2);
    h.env.clock.advance(CategoryPage::kRemovalPauseMs);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(kRefresh - 1);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(1);
    EXPECT_EQ(h.column(1), QStringList{"Г'р~1%"});
}

// A delete that failed or found no group keeps its text through the refresh.
TEST(RefreshTest, AFailedGroupRemovalKeepsItsErrorAfterTheRefresh) {
    // The first case lets the delete match no row, the second makes the statement itself fail
    // through a trigger. Each has its own text.
    const struct {
        const char* name;
        QString arrange;  // what happens to the file once the removal has started
        QString status;
    } cases[] = {
        {"removed meanwhile", "DELETE FROM GS WHERE Nam='Пустая 😀'", "Группа не найдена (элементы,удаление)"},
        {"delete refused",
         "CREATE TRIGGER keep BEFORE DELETE ON GS BEGIN SELECT RAISE(ABORT,'нельзя'); END",
         "Ошибка 1005 (элементы,группа,правка)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHarness h(Category::Others);
        arrangeParts(h);
        h.addGroup(3, "Пустая 😀", "Others", {});
        h.listGroups();
        h.openMenuOn(h.rowWithCell(1, "Пустая 😀"));
        h.page->pageCommand(1);
        // Must run after the command and before the clock moves, so that the removal has started
        // but has not yet queried the database.
        h.env.exec(c.arrange);
        h.env.clock.advance(GroupRemoval::kQueryDelayMs + GroupRemoval::kDeleteDelayMs);
        EXPECT_EQ(h.status(), c.status);
        h.env.clock.advance(CategoryPage::kRemovalPauseMs + kRefresh);
        EXPECT_GE(h.rowCount(), 1);  // the refresh ran
        EXPECT_EQ(h.status(), c.status);
    }
}

TEST(RefreshTest, GroupRemovalOfAValueGroupMovesItsPartsToTheArchive) {
    PageHarness h(Category::Resistors);
    arrangeParts(h);
    h.listGroups();
    h.openMenuOn(0);
    // The answer has to be registered before the command, since the box may come up while the
    // removal runs.
    h.env.boxes.expect(BoxAnswer::Ok, "Внимание!");
    h.page->pageCommand(1);
    h.env.clock.runAll();
    // In GS the UGR column holds the table a group belongs to; in a parts table it holds the name
    // of the part's group. The two queries therefore check that the group is gone and that both
    // its parts were kept under another group.
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM GS WHERE UGR='Resistors'"), "0");
    EXPECT_EQ(h.env.scalar("SELECT COUNT(*) FROM Resistors WHERE UGR='Архивные'"), "2");
    EXPECT_EQ(h.rowCount(), 0);
    EXPECT_EQ(h.status(), "Групп или резисторов не не найдено");
}

// ---- search result

TEST(SearchResultTest, SelectBecomesTheListAndIsRunAgainAfterAChange) {
    PageHarness h(Category::Others);
    arrangeParts(h);
    h.listGroups();
    // The columns follow the order of a named parts list, with the identifier in cell 14, so row
    // commands can work on the result. Only part 2 matches the pattern; the control part's comment
    // is "-".
    const QString select =
        "SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM Others WHERE "
        "Comment LIKE '%о~м%'";
    h.page->showSearchResult(select);
    EXPECT_EQ(h.rowCount(), 0);
    // The mode changes at once, before the query runs, so a menu opened on the result is a parts
    // menu although groups were listed before.
    EXPECT_EQ(h.page->listMode(), CategoryPage::PartsList);
    h.env.clock.advance(CategoryPage::kSearchDelayMs - 1);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(1);
    EXPECT_EQ(h.page->currentListQuery(), select);
    ASSERT_EQ(h.column(0), QStringList{"Д'Арк~%1"});
    h.openMenuOn(0);
    EXPECT_EQ(h.events.back(), (PageHarness::Event{h.d.partsMenuRequest, 0}));
    // Zeroing the stock leaves the comment alone, so the part still matches when the search is
    // repeated. Clearing the comment would drop it from the result.
    h.page->pageCommand(3);
    h.env.clock.advance(kRefresh);
    // The search, not the whole list, comes back.
    EXPECT_EQ(h.column(0), QStringList{"Д'Арк~%1"});
    EXPECT_EQ(h.column(2), QStringList{"0"});
    EXPECT_EQ(h.page->currentListQuery(), select);
}

TEST(SearchResultTest, EmptyAndFailingSearches) {
    struct Case {
        QString select, status;
    } cases[] = {
        {"SELECT '-',UGR,Val,Comment,(Par1/10.0),Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM Resistors "
         "WHERE Comment LIKE '%нет такого%'",
         "Групп или резисторов не не найдено"},
        {"SELECT nonsense FROM", "Ошибка 1005 (резисторы,правка)"},
    };
    for (const Case& c : cases) {
        PageHarness h(Category::Resistors);
        arrangeParts(h);
        // Listing parts first means that an empty table afterwards proves the old rows were
        // removed, even when the search fails.
        h.listParts();
        h.page->showSearchResult(c.select);
        h.env.clock.runAll();
        EXPECT_EQ(h.rowCount(), 0);
        EXPECT_EQ(h.status(), c.status);
    }
}

TEST(SearchResultTest, ValueSearchRowsAreFormattedLikeTheList) {
    PageHarness h(Category::Resistors);
    arrangeParts(h);
    h.listParts();
    const QList<QStringList> listed = h.tableRows();
    // The comparison covers the order of rows as well as their text, hence the ORDER BY, and the
    // filter has to let both arranged parts through.
    h.page->showSearchResult(
        "SELECT '-',UGR,Val,Comment,(Par1/10.0),Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM Resistors WHERE "
        "Par1>=1000 ORDER BY UGR,Par1");
    h.env.clock.advance(CategoryPage::kSearchDelayMs);
    EXPECT_EQ(h.tableRows(), listed);
}

}  // namespace
}  // namespace velmora::test
