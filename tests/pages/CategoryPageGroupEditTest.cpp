/*
 * Opens the group editing form from a category page's row menu, saves through it and checks the
 * form, the database and the refreshed list. The form works on the group it was opened for,
 * whatever row is right-clicked later, and its save runs in timed steps on the harness clock,
 * followed by the page's own refresh. Renaming a group that has parts also raises a question box,
 * whose answer must be registered before the save is started.
 */
#include "PageHarness.h"

#include "forms/groups/GroupEditForm.h"
#include "forms/groups/ParameterDefinitionBox.h"
#include "model/MenuCommand.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The widgets are found by object name. findChild returns null for an unknown name, so renaming
// one in the form breaks these helpers at run time and not at compile time.
QLineEdit* nameBoxOf(GroupEditForm* f) { return f->findChild<QLineEdit*>(QStringLiteral("GroupNameBox")); }
QCheckBox* checkBoxOf(GroupEditForm* f, int k) {
    return f->findChild<QCheckBox*>(QStringLiteral("ParameterCheckBox%1").arg(k));
}
// Gives the part of a definition before the semicolon: for "Uз;В" it is "Uз". Parameters are
// numbered from 1.
QString symbolOf(GroupEditForm* f, int k) {
    return f->findChild<ParameterDefinitionBox*>(QStringLiteral("ParameterDefinitionBox%1").arg(k))->symbol();
}
void press(GroupEditForm* f) { f->findChild<QPushButton*>(QStringLiteral("ApplyButton"))->click(); }

// The group's name sits one column further right on value pages.
int nameCell(const CategoryDescriptor& d) { return d.isValueVariant() ? 2 : 1; }

class GroupEditCommand : public ::testing::TestWithParam<Category> {};

TEST_P(GroupEditCommand, OpensOnTheRightClickedGroupAndItsExitRefreshesTheList) {
    PageHarness h(GetParam());
    // The "-" in fourth place marks an unused parameter, so its box must be unchecked, just like
    // parameter 10, which is not given at all. The gap also shows that the fifth definition is not
    // moved up into the fourth place.
    h.addGroup(2, "Д'Арк", h.d.table, {"A;B", "C;D", "Uз;В", "-", "Iк;мА"});
    h.addGroup(3, "Другая", h.d.table, {});
    h.listGroups();
    const int row = h.rowWithCell(nameCell(h.d), "Д'Арк");
    ASSERT_GE(row, 0);
    h.openMenuOn(row);
    h.page->pageCommand(0);
    GroupEditForm* form = h.page->groupEditForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(nameBoxOf(form)->text(), "Д'Арк");
    EXPECT_TRUE(checkBoxOf(form, 3)->isChecked());
    EXPECT_EQ(symbolOf(form, 3), "Uз");
    EXPECT_FALSE(checkBoxOf(form, 4)->isChecked());
    EXPECT_TRUE(checkBoxOf(form, 5)->isChecked());
    EXPECT_EQ(symbolOf(form, 5), "Iк");
    EXPECT_FALSE(checkBoxOf(form, 10)->isChecked());
    if (!h.d.isValueVariant()) EXPECT_EQ(symbolOf(form, 1), "A");

    nameBoxOf(form)->setText("Д'Арк-2");
    press(form);
    // Advances exactly to the end of the save, so the closed form and the success text are seen
    // before the refresh replaces that status.
    h.env.clock.advance(4 * GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.status(), "Параметры группы (" + h.d.nounPlural + ") успешно изменены");
    EXPECT_EQ(h.rowCount(), 0);  // cleared at once, listed again 1300 ms later
    h.env.clock.advance(CategoryPage::kRefreshDelayMs);
    const int renamed = h.rowWithCell(nameCell(h.d), "Д'Арк-2");
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(h.rowCount(), 2);
    const QStringList cells = h.table()->rowCells(renamed);
    // Cell 5 or 6 shows the third parameter, which the rename must leave as it was.
    EXPECT_EQ(cells.value(h.d.isValueVariant() ? 5 : 6), "Uз;В");
}

// The suffix of each test name is the category's table name.
INSTANTIATE_TEST_SUITE_P(Pages, GroupEditCommand,
                         ::testing::Values(Category::Resistors, Category::Capacitors, Category::Diodes,
                                           Category::Transistors, Category::Chips, Category::Others),
                         [](const auto& info) { return descriptor(info.param).table.toStdString(); });

TEST(GroupEditCommand, ARightClickOnAnotherGroupWhileTheFormIsOpenChangesNothingItSaves) {
    PageHarness h(Category::Capacitors);
    // Each group gets one part, so the checks at the end can tell whether the rename also reached
    // the members of the wrong group.
    h.addGroup(2, "Керамика", "Capacitors", {"C;pF", "U;V", "tg;%"});
    h.addGroup(3, "Электролит", "Capacitors", {});
    h.addPart(10, "-", "Керамика", 5, "-", {"1000", "50"});
    h.addPart(11, "-", "Электролит", 5, "-", {"1000", "50"});
    h.listGroups();
    h.openMenuOn(h.rowWithCell(2, "Керамика"));
    h.page->pageCommand(0);
    GroupEditForm* form = h.page->groupEditForm();
    nameBoxOf(form)->setText("Керамика NP0");
    // The user right-clicks the other group before and during the save.
    h.openMenuOn(h.rowWithCell(2, "Электролит"));
    h.env.boxes.expect(BoxAnswer::Yes, "Изменено имя группы");
    press(form);
    h.env.clock.advance(GroupEditSaving::kStepMs);
    // The save is now one step in. Selecting another row at this point must not redirect its
    // remaining steps, so group 3 and part 11 keep their names.
    h.openMenuOn(h.rowWithCell(2, "Электролит"));
    h.env.clock.runAll();
    EXPECT_EQ(h.env.scalar("SELECT Nam FROM GS WHERE ID=2"), "Керамика NP0");
    EXPECT_EQ(h.env.scalar("SELECT Par3 FROM GS WHERE ID=2"), "tg;%");
    EXPECT_EQ(h.env.scalar("SELECT Nam FROM GS WHERE ID=3"), "Электролит");
    EXPECT_EQ(h.partField(10, "UGR"), "Керамика NP0");
    EXPECT_EQ(h.partField(11, "UGR"), "Электролит");
}

// The row menu asked for while a save of that group runs, its item chosen
// after the save has ended and the page has listed its groups again: the
// form shows the group as the save left it, and its next press finds it.
TEST(GroupEditCommand, AMenuAskedForDuringTheSaveAndChosenAfterItShowsTheGroupAsSaved) {
    PageHarness h(Category::Others);
    const QString listed = QStringLiteral("Кварцы «HC» 'x'");
    const QString saved = QStringLiteral("Кварцы «HC-49» 😀");
    const QString next = QStringLiteral("Кварцы d'Arc");
    h.addGroup(2, listed, "Others", {"F;кГц", "-", "C;пФ"});
    h.addPart(10, "КВ-1", listed, 5, "-", {});
    h.listGroups();
    // What the main window takes from a right click: the row as listed.
    RowMenuRequest asked;
    // Page events carry different payloads, so only row menu requests are kept. Each new request
    // overwrites the last one.
    QObject::connect(h.page.get(), &PageBase::pageEvent, [&asked](int, const QVariant& v) {
        if (v.metaType() == QMetaType::fromType<RowMenuRequest>()) asked = v.value<RowMenuRequest>();
    });
    h.openMenuOn(h.rowWithCell(1, listed));
    h.page->menuChoice(MenuChoice{PageMenu::Group, 0, asked.cells, asked.listedAt});
    GroupEditForm* form = h.page->groupEditForm();
    nameBoxOf(form)->setText(saved);
    h.env.boxes.expect(BoxAnswer::Yes, "Изменено имя группы");
    press(form);
    h.env.clock.advance(GroupEditSaving::kStepMs);
    h.openMenuOn(h.rowWithCell(1, listed));
    // Copied at once, because the row still shows the old name here and a later right click would
    // overwrite the variable.
    const RowMenuRequest duringTheSave = asked;
    // The save ends after its "members moved" second; the page lists again.
    h.env.clock.runAll();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.env.scalar("SELECT Nam FROM GS WHERE ID=2"), saved);
    ASSERT_GE(h.rowWithCell(1, saved), 0);

    // These cells still hold the name from before the save. The form must show the saved name
    // instead; otherwise the next save would look for a group that no longer exists under that
    // name.
    h.page->menuChoice(MenuChoice{PageMenu::Group, 0, duringTheSave.cells, duringTheSave.listedAt});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(nameBoxOf(form)->text(), saved);
    EXPECT_TRUE(checkBoxOf(form, 3)->isChecked());
    EXPECT_EQ(symbolOf(form, 3), "C");
    nameBoxOf(form)->setText(next);
    h.env.boxes.expect(BoxAnswer::Yes, "Изменено имя группы");
    press(form);
    h.env.clock.runAll();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.env.scalar("SELECT Nam FROM GS WHERE ID=2"), next);
    EXPECT_EQ(h.partField(10, "UGR"), next);
    // Zero left over means that both renames really asked their question.
    EXPECT_EQ(h.env.boxes.pendingExpectations(), 0u);
}

// Command 0 means editing on a groups list but taking stock on a parts list, so the form must stay
// hidden here.
TEST(GroupEditCommand, InThePartsListTheCommandTakesAPartInsteadOfOpeningTheForm) {
    PageHarness h(Category::Others);
    h.addGroup(2, "Кварцы", "Others", {});
    h.addPart(10, "КВ-1", "Кварцы", 5, "-", {});
    h.listParts();
    h.openMenuOn(h.rowWithCell(14, "10"));
    h.page->pageCommand(0);
    EXPECT_FALSE(h.page->groupEditForm()->isVisible());
}

}  // namespace
}  // namespace velmora::test
