/*
 * Checks the search form's window for the six categories: its texts and geometry, the ten
 * parameter lines, the switching between the criterion choice and the panels, and the loading of
 * the group list. Tables hold what differs between the categories, and each parameterized test
 * runs once per entry. Resistors and capacitors form the value variant, without marking controls
 * and with two fixed parameter lines; the other four are the named variant. Entering the parameter
 * panel starts a delayed read of the groups, so those tests advance the test clock before looking
 * at the list.
 */
#include "SearchFormHarness.h"

#include "forms/search/SearchModeSwitch.h"

namespace velmora::test {
namespace {

// What differs between the six forms, as the user sees it.
struct CategoryCase {
    Category category;
    QString caption;
    // Kept apart because they differ for chips: the choice hint says "микросхемы", the text hint
    // "микросхему". For the other categories both are the same.
    QString choiceHint, textHint;
    QString groupLabel;
    // The position is compared exactly, the width only as a lower limit.
    QRect groupLabelGeometry;
    QString markingHint;  // empty on the value pages
};

const std::vector<CategoryCase> kCategories = {
    {Category::Resistors, "Поиск резистора", "Найти резистор в БД по выбранному критерию",
     "Найти резистор в БД по выбранному критерию", "Тип резистора (группа)", {70, 10, 164, 17}, {}},
    {Category::Capacitors, "Поиск конденсатора", "Найти конденсатор в БД по выбранному критерию",
     "Найти конденсатор в БД по выбранному критерию", "Тип конденсатора (группа)", {65, 10, 154, 17}, {}},
    {Category::Diodes, "Поиск диода", "Найти диод в БД по выбранному критерию",
     "Найти диод в БД по выбранному критерию", "Тип диода (группа)", {85, 10, 99, 17}, "1N4007,КД921 и т.п"},
    {Category::Transistors, "Поиск транзистора", "Найти транзистор в БД по выбранному критерию",
     "Найти транзистор в БД по выбранному критерию", "Тип транзистора (группа)", {85, 10, 99, 17},
     "КТ3102,BC547,МП42 и т.д"},
    {Category::Chips, "Поиск микросхемы", "Найти микросхемы в БД по выбранному критерию",
     "Найти микросхему в БД по выбранному критерию", "Тип микросхемы (группа)", {85, 10, 99, 17},
     "PIC16F84,КР1533ЛА3,К115ТМ2 и т.д"},
    {Category::Others, "Поиск элемента", "Найти элемент в БД по выбранному критерию",
     "Найти элемент в БД по выбранному критерию", "Тип элемента (группа)", {85, 10, 99, 17},
     "Кварц 32768,ТМ-2,М1-М и пр."},
};

class EveryCategory : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(EveryCategory, BuildsItsWindowHiddenWithItsOwnTexts) {
    const CategoryCase& c = GetParam();
    SearchFormHarness h(c.category);
    SearchForm& f = *h.form;
    // Decides which of the two layouts is expected below: two radio buttons and no marking field,
    // or three with one.
    const bool value = isValueVariant(c.category);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), c.caption);
    EXPECT_FALSE(f.windowIcon().isNull());
    // This is the height before the first open(); opening the form brings it down to 165 for the
    // criterion choice.
    EXPECT_EQ(f.geometry(), QRect(250, 200, 262, 432));

    EXPECT_EQ(h.button("ChoiceFindButton")->geometry(), QRect(90, 100, 75, 25));
    EXPECT_EQ(h.button("ChoiceFindButton")->toolTip(), c.choiceHint);
    EXPECT_EQ(h.button("ParameterFindButton")->toolTip(), c.choiceHint);
    EXPECT_EQ(h.button("ParameterFindButton")->geometry(), QRect(150, 360, 75, 25));
    EXPECT_EQ(h.button("ParameterBackButton")->geometry(), QRect(30, 360, 75, 25));
    EXPECT_EQ(h.button("ParameterBackButton")->toolTip(), QStringLiteral("Вернуться к выбору критерия"));
    EXPECT_EQ(h.button("TextFindButton")->toolTip(), c.textHint);
    EXPECT_EQ(h.button("TextFindButton")->geometry(), QRect(145, 60, 75, 25));
    // Only the back button moves between the variants, by ten pixels; the find button has one
    // place in both.
    EXPECT_EQ(h.button("TextBackButton")->geometry(), value ? QRect(30, 60, 75, 25) : QRect(40, 60, 75, 25));
    for (const char* name : {"ChoiceFindButton", "ParameterFindButton", "ParameterBackButton", "TextFindButton",
                             "TextBackButton"})
        EXPECT_EQ(h.button(name)->font().pointSize(), 11) << name;

    auto* label = h.child<QLabel>("GroupLabel");
    EXPECT_EQ(label->text(), c.groupLabel);
    EXPECT_EQ(label->pos(), c.groupLabelGeometry.topLeft());
    // The width depends on the font at hand, so the label may be wider than its nominal geometry,
    // but never narrower than the text needs.
    EXPECT_GE(label->width(), c.groupLabelGeometry.width());
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole caption is readable";
    EXPECT_EQ(h.groupList()->geometry(), value ? QRect(40, 30, 195, 21) : QRect(35, 30, 190, 21));
    EXPECT_EQ(h.groupList()->toolTip(), QStringLiteral("Выберите группу"));
    EXPECT_FALSE(h.groupList()->isEditable());
    // The list is empty at first, because groups are read only when the parameter panel is
    // entered.
    EXPECT_EQ(h.groupList()->count(), 0);

    // The preset "-" is a real search text: pressing find without touching the field looks for
    // comments that contain a hyphen.
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("-"));
    EXPECT_EQ(h.commentBox()->toolTip(), QStringLiteral("Текстовый комментарий"));
    EXPECT_EQ(h.commentBox()->geometry(), value ? QRect(40, 30, 190, 20) : QRect(35, 30, 190, 20));
    EXPECT_EQ(h.child<QLabel>("CommentLabel")->text(), QStringLiteral("Комментарий"));
    EXPECT_EQ(h.child<QLabel>("CommentLabel")->x(), c.category == Category::Capacitors ? 100 : 95);

    // On the value pages these controls do not exist at all, rather than being hidden. That is why
    // the accessors for them are used only in the branch for named pages.
    EXPECT_EQ(f.findChild<QRadioButton*>("MarkingRadio") != nullptr, !value);
    EXPECT_EQ(f.findChild<QLineEdit*>("MarkingBox") != nullptr, !value);
    if (value) {
        EXPECT_EQ(h.radio("ParametersRadio")->geometry(), QRect(55, 30, 145, 20));
        EXPECT_EQ(h.radio("CommentRadio")->geometry(), QRect(55, 65, 145, 20));
    } else {
        EXPECT_EQ(h.radio("MarkingRadio")->geometry(), QRect(55, 10, 145, 20));
        EXPECT_EQ(h.radio("MarkingRadio")->text(), QStringLiteral("Поиск по маркировке"));
        EXPECT_EQ(h.radio("ParametersRadio")->geometry(), QRect(55, 40, 145, 20));
        EXPECT_EQ(h.radio("CommentRadio")->geometry(), QRect(55, 70, 145, 20));
        EXPECT_EQ(h.markingBox()->geometry(), QRect(70, 30, 120, 20));
        EXPECT_EQ(h.markingBox()->toolTip(), c.markingHint);
        EXPECT_TRUE(h.markingBox()->text().isEmpty());
        EXPECT_EQ(h.child<QLabel>("MarkingLabel")->text(), QStringLiteral("Маркировка"));
    }
    EXPECT_EQ(h.radio("ParametersRadio")->text(), QStringLiteral("Поиск по параметрам"));
    EXPECT_EQ(h.radio("CommentRadio")->text(), QStringLiteral("Поиск по комментарию"));
    // With no criterion checked at the start, the find button has nothing to open; the switching
    // test relies on this.
    for (const char* name : {"ParametersRadio", "CommentRadio"}) EXPECT_FALSE(h.radio(name)->isChecked());
}

TEST_P(EveryCategory, LaysOutTenParameterLines) {
    const CategoryCase& c = GetParam();
    SearchFormHarness h(c.category);
    const bool value = isValueVariant(c.category);
    for (int k = 1; k <= 10; ++k) {
        const int top = 30 * k + 30;
        SCOPED_TRACE(k);
        EXPECT_EQ(h.symbolLabel(k)->geometry(), QRect(10, top + 5, 58, 17));
        EXPECT_TRUE(h.symbolLabel(k)->alignment() & Qt::AlignRight);
        // The first condition button of the named pages sits five pixels lower than its value
        // field, at 65 instead of 60. All other lines have both at the same height.
        EXPECT_EQ(h.conditionButton(k)->geometry(), QRect(75, k == 1 && !value ? 65 : top, 25, 20));
        EXPECT_EQ(h.conditionButton(k)->text(), QStringLiteral(">="));
        EXPECT_EQ(h.conditionButton(k)->toolTip(), QStringLiteral("Условие поиска"));
        EXPECT_EQ(h.valueBox(k)->geometry(), QRect(105, top, 70, 20));
        EXPECT_EQ(h.valueBox(k)->text(), QStringLiteral("0.000"));
        const bool fixed = value && k <= 2;
        EXPECT_EQ(h.valueBox(k)->isEnabled(), fixed);
        EXPECT_EQ(h.conditionButton(k)->isEnabled(), fixed);
        if (fixed) continue;
        EXPECT_EQ(h.symbolLabel(k)->text(), QStringLiteral("Par%1").arg(k));
        EXPECT_EQ(h.valueBox(k)->toolTip(), QStringLiteral("Параметр %1").arg(k));
        EXPECT_EQ(h.unitLabel(k)->text(), QStringLiteral("inc"));
        EXPECT_EQ(h.unitLabel(k)->geometry(), QRect(180, top + 5, 56, 17));
    }
    if (!value) return;
    const bool resistors = c.category == Category::Resistors;
    EXPECT_EQ(h.symbolLabel(1)->text(), resistors ? QStringLiteral("R") : QStringLiteral("С"));
    EXPECT_EQ(h.valueBox(1)->toolTip(), resistors ? QStringLiteral("Сопротивление") : QStringLiteral("Ёмкость"));
    EXPECT_EQ(h.unitList()->geometry(), QRect(180, 60, 55, 21));
    EXPECT_FALSE(h.unitList()->isEditable()) << "a unit is picked, never typed";
    QStringList units;
    for (int i = 0; i < h.unitList()->count(); ++i) units << h.unitList()->itemText(i);
    // The order matters as well as the contents, since a unit is selected by its index: 1 means
    // кОм for resistors and нФ for capacitors.
    EXPECT_EQ(units, resistors ? QStringList({"Ом", "кОм", "МОм"}) : QStringList({"пФ", "нФ", "мкФ"}));
    EXPECT_EQ(h.symbolLabel(2)->text(), resistors ? QStringLiteral("P") : QStringLiteral("U"));
    EXPECT_EQ(h.valueBox(2)->toolTip(),
              resistors ? QStringLiteral("Мощность рассеивания") : QStringLiteral("Рабочее напряжение"));
    EXPECT_EQ(h.unitLabel(2)->text(), resistors ? QStringLiteral("Вт") : QStringLiteral("В"));
}

TEST_P(EveryCategory, SwitchesBetweenTheChoiceAndThePanels) {
    const CategoryCase& c = GetParam();
    SearchFormHarness h(c.category);
    const bool value = isValueVariant(c.category);
    // The object names of the controls that belong to each view. They must be exclusive, as each
    // switch is checked by one list being shown and the others not.
    const QStringList choice = value ? QStringList{"ChoiceFindButton", "ParametersRadio", "CommentRadio"}
                                     : QStringList{"ChoiceFindButton", "MarkingRadio", "ParametersRadio",
                                                   "CommentRadio"};
    // A sample instead of all thirty line controls: the first and the last line stand for the ones
    // between.
    const QStringList parameters{"GroupLabel", "GroupList", "ParameterBackButton", "ParameterFindButton",
                                 "ValueBox1", "ConditionButton1", "SymbolLabel10", "ValueBox10", "ConditionButton10"};
    const QStringList comment{"CommentLabel", "CommentBox", "TextFindButton", "TextBackButton"};
    const auto expectShown = [&](const QStringList& names, bool shown) {
        for (const QString& n : names) EXPECT_EQ(h.shown(n), shown) << n.toStdString();
    };

    h.open();
    EXPECT_TRUE(h.form->isVisible());
    // The height tells the views apart: 165 for the choice, 123 for a text panel and 425 for the
    // parameters. The width stays at 262.
    EXPECT_EQ(h.form->height(), 165);
    expectShown(choice, true);
    expectShown(parameters, false);
    expectShown(comment, false);

    // "Найти" before a criterion was chosen does nothing.
    h.button("ChoiceFindButton")->click();
    EXPECT_EQ(h.form->height(), 165);
    expectShown(choice, true);

    h.radio("CommentRadio")->click();
    EXPECT_EQ(h.form->height(), 165) << "choosing alone changes no view";
    h.button("ChoiceFindButton")->click();
    EXPECT_EQ(h.form->height(), 123);
    expectShown(choice, false);
    expectShown(comment, true);
    expectShown(parameters, false);
    EXPECT_EQ(h.form->width(), 262);

    // Back returns to the choice without clearing it, so the next find click would open the same
    // panel again.
    h.button("TextBackButton")->click();
    EXPECT_EQ(h.form->height(), 165);
    expectShown(choice, true);
    expectShown(comment, false);
    EXPECT_TRUE(h.radio("CommentRadio")->isChecked()) << "the choice stays";

    h.radio("ParametersRadio")->click();
    h.button("ChoiceFindButton")->click();
    EXPECT_EQ(h.form->height(), 425);
    expectShown(parameters, true);
    expectShown(choice, false);
    expectShown(comment, false);
    // The database has no groups here, so running out the delay takes the empty-list path. The
    // panel itself had to be checked before this, while the form was still visible.
    h.env.clock.advance(SearchForm::kGroupListDelayMs);  // nothing in GS: the form hides
    EXPECT_FALSE(h.form->isVisible());

    // Opening again starts at the choice, which is kept.
    h.open();
    EXPECT_EQ(h.form->height(), 165);
    EXPECT_TRUE(h.radio("ParametersRadio")->isChecked());

    // The marking exists only on the named pages. Its panel shares the two text buttons and the
    // height with the comment panel, so the label and field must be swapped and not just added.
    if (!value) {
        h.radio("MarkingRadio")->click();
        h.button("ChoiceFindButton")->click();
        EXPECT_EQ(h.form->height(), 123);
        expectShown({"MarkingLabel", "MarkingBox", "TextFindButton", "TextBackButton"}, true);
        expectShown({"CommentLabel", "CommentBox"}, false);
        // Mode 0 is the marking; the shared buttons look the same for both texts, so the mode is
        // checked as well.
        EXPECT_EQ(h.form->modeSwitch().textMode(), 0);
    }
}

// The suffix comes from the table name, so a failure shows at once which category it concerns.
INSTANTIATE_TEST_SUITE_P(SearchForm, EveryCategory, ::testing::ValuesIn(kCategories),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// ---- the group list

struct GroupListCase {
    Category category;
    // Both go to the status line. The first means the database was read but held no group for the
    // category, the second that it could not be opened.
    QString noGroup, error;
};
const std::vector<GroupListCase> kGroupListCases = {
    {Category::Resistors, "Не найдено ни одной группы (резисторы)", "Ошибка 1003 (резисторы)"},
    {Category::Capacitors, "Не найдено ни одной группы (конденсаторы)", "Ошибка 1003 (конденсаторы)"},
    {Category::Diodes, "Не найдено ни одной группы (диоды)", "Ошибка 1003 (диоды)"},
    {Category::Transistors, "Не найдено ни одной группы (транзисторы)", "Ошибка 1003 (транзисторы)"},
    {Category::Chips, "Не найдено ни одной группы (микросхемы)", "Ошибка 1003 (микросхемы)"},
    {Category::Others, "Не найдено ни одной группы (элементы)", "Ошибка 1003 (элементы)"},
};

class GroupList : public ::testing::TestWithParam<GroupListCase> {};

TEST_P(GroupList, ListsTheCategorysGroupsEachTimeThePanelIsEntered) {
    SearchFormHarness h(GetParam().category);
    // The names carry both kinds of quotes, which must come through the statement and into the
    // list unchanged.
    h.addGroup(2, "Импортные «SMD»", {"R;Ом"});
    h.addGroup(3, "Отечественные 'МЛТ'", {"R;Ом"});
    // A group of another table, which must not be listed. It is put under Chips, except on the
    // chips page itself, where it goes under Others.
    h.addGroup(4, "Чужая", {"R;Ом"}, descriptor(GetParam().category).category == Category::Chips ? "Others" : "Chips");
    h.enter("ParametersRadio");
    EXPECT_EQ(h.groupList()->count(), 0) << "read 100 ms after entering";
    // Checked on both sides of the limit: still empty one millisecond before the delay ends,
    // filled at its end.
    h.env.clock.advance(SearchForm::kGroupListDelayMs - 1);
    EXPECT_EQ(h.groupList()->count(), 0);
    h.env.clock.advance(1);
    QStringList items;
    for (int i = 0; i < h.groupList()->count(); ++i) items << h.groupList()->itemText(i);
    // Two of the three groups remain, in the order of their ids; the one belonging to the other
    // table is missing.
    EXPECT_EQ(items, QStringList({"Импортные «SMD»", "Отечественные 'МЛТ'"}));
    EXPECT_EQ(h.groupList()->currentIndex(), -1) << "nothing is chosen for the user";
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния")) << "a listed group writes no status";

    h.chooseGroup("Отечественные 'МЛТ'");
    EXPECT_TRUE(h.form->groupChosen());
    // Back and in again: the list is read afresh and the choice is gone.
    h.button("ParameterBackButton")->click();
    h.button("ChoiceFindButton")->click();
    // The list is emptied on entry and not when the new read arrives, so during the delay no group
    // from the earlier visit is left to choose or search with.
    EXPECT_EQ(h.groupList()->count(), 0);
    EXPECT_FALSE(h.form->groupChosen());
    h.env.clock.advance(SearchForm::kGroupListDelayMs);
    EXPECT_EQ(h.groupList()->count(), 2);
}

// An empty category closes the form, as there is nothing to choose from, and leaves only the
// status line to say why. Contrast the missing database below, where the form stays.
TEST_P(GroupList, ACategoryWithoutGroupsIsReportedAndTheFormHides) {
    SearchFormHarness h(GetParam().category);
    h.enterParameters();
    EXPECT_EQ(h.status(), GetParam().noGroup);
    EXPECT_FALSE(h.form->isVisible());
}

TEST_P(GroupList, AMissingDatabaseIsReportedAndTheFormStays) {
    SearchFormHarness h(GetParam().category, false);
    // The path names a file that does not exist in the test's own folder, so opening fails without
    // touching another database.
    h.env.shared.driverSql = connectionStringFor(h.env.folder() + QStringLiteral("Нет базы.mdb"));
    h.enterParameters();
    EXPECT_EQ(h.status(), GetParam().error);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.groupList()->count(), 0);
    // Once the database is there, the next entry connects.
    h.env.useDatabase();
    // The group can be stored only now that a database is in use; before useDatabase() there was
    // no table to hold it.
    h.addGroup(2, "Выводные", {"R;Ом"});
    // Leaving and entering the panel is the retry: the failed connection is not remembered, and
    // the new entry reads the group.
    h.button("ParameterBackButton")->click();
    h.button("ChoiceFindButton")->click();
    h.env.clock.advance(SearchForm::kGroupListDelayMs);
    EXPECT_EQ(h.groupList()->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(SearchForm, GroupList, ::testing::ValuesIn(kGroupListCases),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

}  // namespace
}  // namespace velmora::test
