/*
 * Takes a part through the edit form of a category page and back into the database. The usual path
 * is to fill a table through the harness, list it, right-click a row, send the edit command, then
 * change fields in the form and press its save button. The form and the save work on the harness
 * clock, so the tests move the clock before they read a field, the status or a stored column. The
 * checks cover three things together: what the form shows, how the page's list is emptied and
 * filled again, and what the table holds, including the parts that were not edited.
 */
#include "PageHarness.h"
#include "format/PrintQString.h"
#include "support/NamedChildren.h"

#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValues.h"
#include "model/MenuCommand.h"
#include "platform/NumberBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Position of the edit item in the parts menu. The same number is also sent while groups are
// listed, where it must not open the form.
constexpr int kEditCommand = 2;

// Finds a field by object name, starting at the edit form and not at the page, because the add
// form uses names such as MarkingBox and NominalBox too. Callers use the result at once without a
// null check, so the name and the type must both match a field of the form.
template <class T>
T* formChild(CategoryPage& page, const QString& name) {
    return namedChild<T>(page.partEditForm(), name);
}

// Follows one resistor through the form. The part is fixed when the command is sent, so a later
// right click on another row must not redirect the save.
TEST(CategoryPagePartEdit, TheMenuItemOpensTheFormForTheRightClickedResistor) {
    PageHarness h(Category::Resistors);
    h.addGroup(2, QStringLiteral("Углеродистые"), QStringLiteral("Resistors"),
               {"R;Ohm", "P;W", "Uмакс;В", "ТКС;ppm"});
    h.addPart(5, "-", QStringLiteral("Углеродистые"), 12, QStringLiteral("в ящике ~ №3 'верхний'"),
              {"1234", "0.25", "50", "12.3456"});
    h.addPart(6, "-", QStringLiteral("Углеродистые"), 7, QStringLiteral("-"), {"1000", "0.5", "10"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 2);
    // Both parts have the marking "-", so the rows are told apart by their ID, which is cell 13 on
    // this page.
    const int first = h.rowWithCell(13, QStringLiteral("5"));
    const int second = h.rowWithCell(13, QStringLiteral("6"));
    h.openMenuOn(first);
    h.page->pageCommand(kEditCommand);
    PartEditForm* form = h.page->partEditForm();
    EXPECT_TRUE(form->isVisible());
    // The form is visible as soon as the command is sent, but its fields are read only after this
    // step of the clock.
    h.env.clock.advance(1300);
    CategoryPage& page = *h.page;
    EXPECT_EQ(formChild<QLineEdit>(page, "CommentBox")->text(), QStringLiteral("в ящике ~ №3 'верхний'"));
    EXPECT_EQ(formChild<QComboBox>(page, "GroupList")->currentText(), QStringLiteral("Углеродистые"));
    // The nominal is stored in ohms and shown scaled with its unit: 1234 / 1000 gives 1.234 with
    // кОм selected.
    EXPECT_EQ(formChild<NumberBox>(page, "NominalBox")->text(), QStringLiteral("1.234"));
    EXPECT_EQ(formChild<QComboBox>(page, "NominalUnitList")->currentText(), QStringLiteral("кОм"));
    EXPECT_EQ(formChild<NumberBox>(page, "RatingBox")->text(), QStringLiteral("0.25"));
    EXPECT_EQ(formChild<NumberBox>(page, "ValueBox3")->text(), QStringLiteral("50"));
    // Shown rounded to three decimals: the stored 12.3456 appears as 12.346.
    EXPECT_EQ(formChild<NumberBox>(page, "ValueBox4")->text(), QStringLiteral("12.346"));

    // A right click on the other row changes nothing the form does.
    h.openMenuOn(second);
    formChild<QLineEdit>(page, "CommentBox")->setText(QStringLiteral("на полке"));
    formChild<QPushButton>(page, "SaveButton")->click();
    h.env.clock.advance(200);
    EXPECT_TRUE(h.status() == QStringLiteral("Параметры резистора успешно исправлены"));
    EXPECT_EQ(h.rowCount(), 0);  // the list is refreshed
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(h.rowCount(), 2);
    EXPECT_FALSE(form->isVisible());

    // The untouched nominal and parameter are stored as they were.
    EXPECT_EQ(h.partField(5, "Comment"), QStringLiteral("на полке"));
    EXPECT_EQ(h.partField(5, "Par1"), QStringLiteral("1234.0"));
    // A save that wrote back the text of the box would leave 12.346 here. The full 12.3456 shows
    // that an untouched field keeps its stored precision.
    EXPECT_EQ(h.partField(5, "Par4"), QStringLiteral("12.3456"));
    EXPECT_EQ(h.partField(6, "Comment"), QStringLiteral("-"));
    EXPECT_EQ(h.partField(6, "Par1"), QStringLiteral("1000.0"));
}

// The tilde and both kinds of quotes must pass from the table to the form and back unchanged,
// while one parameter is really edited.
TEST(CategoryPagePartEdit, ANamedPartWithATildeKeepsItsCells) {
    PageHarness h(Category::Others);
    h.addGroup(2, QStringLiteral("Кварцы"), QStringLiteral("Others"), {"F;кГц", "-", "C;пФ"});
    h.addPart(5, QStringLiteral("Кварц ~ 32768"), QStringLiteral("Кварцы"), 3, QStringLiteral("о'кей ~ \"да\""),
              {"32.768", "0", "12.5"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    h.openMenuOn(0);
    h.page->pageCommand(kEditCommand);
    h.env.clock.advance(1300);
    CategoryPage& page = *h.page;
    EXPECT_EQ(formChild<QLineEdit>(page, "MarkingBox")->text(), QStringLiteral("Кварц ~ 32768"));
    EXPECT_EQ(formChild<QLineEdit>(page, "CommentBox")->text(), QStringLiteral("о'кей ~ \"да\""));
    EXPECT_EQ(formChild<NumberBox>(page, "ValueBox1")->text(), QStringLiteral("32.768"));
    EXPECT_EQ(formChild<NumberBox>(page, "ValueBox3")->text(), QStringLiteral("12.5"));
    // The group defines its second parameter as "-", and the form disables the box of such a
    // parameter.
    EXPECT_FALSE(formChild<NumberBox>(page, "ValueBox2")->isEnabled());
    formChild<NumberBox>(page, "ValueBox3")->setText(QStringLiteral("15"));
    formChild<QPushButton>(page, "SaveButton")->click();
    h.env.clock.advance(300);
    EXPECT_TRUE(h.status() == QStringLiteral("Параметры элемента успешно исправлены"));
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(h.partField(5, "Nam"), QStringLiteral("Кварц ~ 32768"));
    EXPECT_EQ(h.partField(5, "Par3"), QStringLiteral("15.0"));
    // On a page of named parts the ID is cell 14. The refreshed list must still hold the one part
    // under its old ID.
    EXPECT_EQ(h.column(14), QStringList{QStringLiteral("5")});
}

// What each page hands its form and what the form's save leaves in the table.
struct PageCase {
    // GoogleTest finds this function through the argument's type and prints the table name when a
    // case fails.
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << descriptor(c.category).table.toStdString(); }
    Category category;
    QString marking;    // "-" on the value pages
    QStringList defs;   // of the part's group
    QStringList pars;   // Par1.. of the edited part; Par3 holds more decimals than the list shows
    // Status text expected once the save has ended.
    QString success;
};

// Holds no state: each case builds its own page and database inside the test.
class EveryEditingPage : public ::testing::TestWithParam<PageCase> {};

// Runs the same edit on each category and changes only the comment, so every other checked column
// of the part must come back as it was stored.
TEST_P(EveryEditingPage, TheMenuItemEditsTheRightClickedPartOnly) {
    const PageCase& c = GetParam();
    PageHarness h(c.category);
    const bool value = h.d.isValueVariant();
    // The full name has 16 characters. A value page gets the first 15, which drops the closing
    // apostrophe and leaves a single unpaired quote in the name; on the other pages left(30) keeps
    // it whole.
    const QString group = QStringLiteral("Группа «Б» ~ 'x'").left(value ? 15 : 30);
    const QString comment = QStringLiteral("ящик ~ №3 'верх'");
    h.addGroup(2, group, h.d.table, c.defs);
    h.addPart(5, c.marking, group, 12, comment, c.pars);
    // Another nominal and marking: no duplicate of the edited part.
    QStringList otherPars = c.pars;
    // Doubling the first parameter keeps the two parts distinct: 1234 becomes 2468 for the
    // resistor.
    otherPars[0] = QString::number(c.pars[0].toDouble() * 2);
    h.addPart(6, value ? QStringLiteral("-") : QStringLiteral("другой"), group, 7, QStringLiteral("-"), otherPars);
    h.listParts();
    ASSERT_EQ(h.rowCount(), 2);
    const int idCell = value ? 13 : 14;
    // The whole row of the other part is kept as one string, so a change to any of its columns
    // shows in the comparison at the end.
    const QString sixBefore =
        h.env.rows(QStringLiteral("SELECT * FROM ") + h.d.table + QStringLiteral(" WHERE ID=6")).value(0).join('|');

    h.openMenuOn(h.rowWithCell(idCell, QStringLiteral("5")));
    h.page->pageCommand(kEditCommand);
    h.env.clock.advance(1300);
    CategoryPage& page = *h.page;
    EXPECT_EQ(formChild<QLineEdit>(page, "CommentBox")->text(), comment);
    EXPECT_EQ(formChild<QComboBox>(page, "GroupList")->currentText(), group);
    EXPECT_EQ(formChild<NumberBox>(page, "ValueBox3")->text(), QStringLiteral("12.346"));
    if (!value) EXPECT_EQ(formChild<QLineEdit>(page, "MarkingBox")->text(), c.marking);

    // The other row right-clicked meanwhile; only the comment is changed.
    h.openMenuOn(h.rowWithCell(idCell, QStringLiteral("6")));
    // Apostrophes could end an SQL literal early and %1 could be taken for a placeholder, so the
    // text must arrive in the table exactly as typed.
    formChild<QLineEdit>(page, "CommentBox")->setText(QStringLiteral("новый 'текст' %1"));
    formChild<QPushButton>(page, "SaveButton")->click();
    h.env.clock.advance(200);
    EXPECT_EQ(h.status(), c.success);
    EXPECT_EQ(h.rowCount(), 0);
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(h.rowCount(), 2);
    EXPECT_FALSE(page.partEditForm()->isVisible());

    EXPECT_EQ(h.partField(5, "Comment"), QStringLiteral("новый 'текст' %1"));
    EXPECT_EQ(h.partField(5, "Nam"), c.marking);
    EXPECT_EQ(h.partField(5, "UGR"), group);
    EXPECT_EQ(h.partField(5, "Par3"), QStringLiteral("12.3456"));
    // Compared as numbers because the text differs after storage: "1234" is read back as "1234.0".
    EXPECT_EQ(h.partField(5, "Par1").toDouble(), c.pars.value(0).toDouble());
    EXPECT_EQ(h.env.rows(QStringLiteral("SELECT * FROM ") + h.d.table + QStringLiteral(" WHERE ID=6")).value(0).join('|'),
              sixBefore);
}

// The third parameter is 12.3456 in every case, since the test checks its rounding by name.
// Transistors and Others also have a "-" definition in second place, stored as 0.
INSTANTIATE_TEST_SUITE_P(
    CategoryPagePartEdit, EveryEditingPage,
    ::testing::Values(
        PageCase{Category::Resistors, "-", {"R;Ohm", "P;W", "Длина;мм"}, {"1234", "0.25", "12.3456"},
                 "Параметры резистора успешно исправлены"},
        PageCase{Category::Capacitors, "-", {"C;pF", "U;V", "ESR;Ом"}, {"2200", "16", "12.3456"},
                 "Параметры конденсатора успешно исправлены"},
        PageCase{Category::Diodes, "КД521 ~ А", {"Uобр;В", "Iпр;А", "Cд;пФ"}, {"75", "0.05", "12.3456"},
                 "Параметры диода успешно исправлены"},
        PageCase{Category::Transistors, "КТ3102'Е", {"Uкэ;В", "-", "h21э;"}, {"50", "0", "12.3456"},
                 "Параметры транзистора успешно исправлены"},
        PageCase{Category::Chips, "К155ЛА3", {"U;В", "I;мА", "F;МГц"}, {"5", "22", "12.3456"},
                 "Параметры микросхемы успешно исправлены"},
        PageCase{Category::Others, "Кварц 32768 ~ 🙂", {"F;кГц", "-", "C;пФ"}, {"32.768", "0", "12.3456"},
                 "Параметры элемента успешно исправлены"}));

// The row menu asked for while a save of that part runs, its item chosen
// after the save has ended and the page has listed its parts again: the form
// shows the part as the save left it (a new marking or nominal), and its
// next press finds it.
class MenuChosenAfterTheSave : public ::testing::TestWithParam<Category> {};

// The save changes the very marking or nominal the old row was listed with, so the cells kept from
// the earlier right click no longer match the stored part.
TEST_P(MenuChosenAfterTheSave, TheFormShowsThePartAsTheSaveLeftIt) {
    PageHarness h(GetParam());
    const bool value = h.d.isValueVariant();
    const QString group = QStringLiteral("Группа «Б» 'x'");
    const QString marking = value ? QStringLiteral("-") : QStringLiteral("КТ3102'Е");
    h.addGroup(2, group, h.d.table, {"R;Ohm", "P;W", "Длина;мм"});
    h.addPart(5, marking, group, 12, QStringLiteral("ящик ~ №3"), {"1234", "0.25", "5"});
    h.listParts();
    ASSERT_EQ(h.rowCount(), 1);
    // What the main window takes from a right click: the row as listed.
    RowMenuRequest asked;
    // The page sends other events through the same signal, so only a payload of the row menu's
    // type is kept. Each right click replaces the one before.
    QObject::connect(h.page.get(), &PageBase::pageEvent, [&asked](int, const QVariant& v) {
        if (v.metaType() == QMetaType::fromType<RowMenuRequest>()) asked = v.value<RowMenuRequest>();
    });
    // Sends the choice with the cells and listing mark saved at the right click, which lets a test
    // choose an item long after the menu was asked for.
    const auto choose = [&h](const RowMenuRequest& row) {
        h.page->menuChoice(MenuChoice{PageMenu::Parts, kEditCommand, row.cells, row.listedAt});
        h.env.clock.advance(1300);
    };
    CategoryPage& page = *h.page;
    h.openMenuOn(0);
    choose(asked);
    // The unit list is not touched, so 5.6 is entered in кОм and is stored as 5600 ohms.
    const QString newKey = value ? QStringLiteral("5.6") : QStringLiteral("КТ'3102«Ж»");
    formChild<QLineEdit>(page, value ? "NominalBox" : "MarkingBox")->setText(newKey);
    formChild<QLineEdit>(page, "CommentBox")->setText(QStringLiteral("на «полке» 'в'"));
    formChild<QPushButton>(page, "SaveButton")->click();
    // Only 50 ms have passed since the press, so the right click that follows still falls on the
    // row as listed before the save.
    h.env.clock.advance(50);
    h.openMenuOn(0);
    const RowMenuRequest duringTheSave = asked;
    // Long enough for the save to end and the list to be filled again, which makes the saved
    // request older than the list on the page.
    h.env.clock.advance(200 + CategoryPage::kRefreshDelayMs);
    PartEditForm* form = page.partEditForm();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.partField(5, "Comment"), QStringLiteral("на «полке» 'в'"));
    ASSERT_EQ(h.rowCount(), 1);

    choose(duringTheSave);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(formChild<QLineEdit>(page, value ? "NominalBox" : "MarkingBox")->text(), newKey);
    EXPECT_EQ(formChild<QLineEdit>(page, "CommentBox")->text(), QStringLiteral("на «полке» 'в'"));
    formChild<QLineEdit>(page, "CommentBox")->setText(QStringLiteral("ещё раз 😀"));
    // This second save succeeds only if the form holds the new marking or nominal and not the one
    // in the old cells.
    formChild<QPushButton>(page, "SaveButton")->click();
    h.env.clock.advance(200);
    EXPECT_EQ(h.status(), partEditValues(h.d.category).success);
    EXPECT_EQ(h.partField(5, "Comment"), QStringLiteral("ещё раз 😀"));
    EXPECT_EQ(h.partField(5, value ? "Par1" : "Nam"), value ? QStringLiteral("5600.0") : newKey);
}

// One page of named parts and one value page, so both kinds of changed key are covered.
INSTANTIATE_TEST_SUITE_P(CategoryPagePartEdit, MenuChosenAfterTheSave,
                         ::testing::Values(Category::Transistors, Category::Resistors),
                         [](const auto& info) { return descriptor(info.param).table.toStdString(); });

// No clock step is needed before the check, because with parts listed the form becomes visible at
// once.
TEST(CategoryPagePartEdit, InGroupsModeTheCommandOpensNothing) {
    PageHarness h(Category::Chips);
    h.addGroup(2, QStringLiteral("ТТЛ"), QStringLiteral("Chips"), {"U;В"});
    h.listGroups();
    h.openMenuOn(0);
    h.page->pageCommand(kEditCommand);
    EXPECT_FALSE(h.page->partEditForm()->isVisible());
}

}  // namespace
}  // namespace velmora::test
