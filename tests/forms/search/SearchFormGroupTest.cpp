/*
 * Drives the parameter panel of the search form and checks how a chosen group shapes its ten
 * lines: captions, enabled state, comparisons and colours. A fixture stores groups first and
 * enters the panel second, because the group list is filled on entry. Choosing a group then starts
 * a short delay, after which its definitions are read and applied; the tests move the clock by
 * hand, so they can look at the form before, during and after that delay. The later tests cover
 * the fixed lines of the value variant, the typing rules of a value box and the mark on the group
 * list.
 */
#include "SearchFormHarness.h"

#include <QImage>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <string>

namespace velmora::test {
namespace {

// The status line's text while there is nothing to report; a group choice that succeeds leaves it
// as it is.
const QString kDefault = QStringLiteral("Строка состояния");

// Named variant: every parameter line follows the chosen group.
class NamedGroup : public ::testing::Test {
protected:
    // The groups must be stored before the panel is entered, or the list would lack them and
    // chooseGroup would fail to find the name. Definitions not given here are stored as "-", which
    // marks a line as unused.
    void SetUp() override {
        h.addGroup(2, "Биполярные n-p-n", {"Uкэ;В", "Iк;мА", "h21э;раз", "-", "Fгр;МГц;max"});
        h.addGroup(3, "Полевые «MOSFET»", {"Uси;В", "-", "Rси;Ом", "Qg;нКл"});
        h.addGroup(4, "Пустая", {});
        h.addGroup(5, "Без разделителя", {"abc", "<NULL>"});
        h.enterParameters();
    }
    // Googletest builds the fixture anew for each test, so a test may delete groups from its
    // database without touching the others.
    SearchFormHarness h{Category::Transistors};
};

TEST_F(NamedGroup, EnteringThePanelShowsTenGreyedLines) {
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(h.shown(QStringLiteral("ValueBox%1").arg(k)));
        EXPECT_FALSE(h.valueBox(k)->isEnabled());
        EXPECT_FALSE(h.conditionButton(k)->isEnabled());
        EXPECT_EQ(h.symbolLabel(k)->text(), QStringLiteral("Par%1").arg(k));
        // The comparison in force and the button's text are separate: a greyed line counts as "<>"
        // while its button still shows ">=". That is why both are checked.
        EXPECT_EQ(h.form->conditionOf(k), QStringLiteral("<>"));
        EXPECT_EQ(h.conditionButton(k)->text(), QStringLiteral(">="));
    }
    EXPECT_FALSE(h.form->groupChosen());
}

TEST_F(NamedGroup, AChosenGroupSetsUpItsLinesAfterItsDefinitionsArrive) {
    // With the wait switched off the clock stands still, which makes the state between the choice
    // and the arrival of the definitions visible.
    h.chooseGroup("Биполярные n-p-n", false);
    EXPECT_FALSE(h.valueBox(1)->isEnabled()) << "the definitions are read 100 ms later";
    EXPECT_FALSE(h.form->groupChosen());
    h.env.clock.advance(SearchForm::kDefinitionsDelayMs);
    EXPECT_TRUE(h.form->groupChosen());
    const QStringList symbols{"Uкэ", "Iк", "h21э", "Par4", "Fгрmax"};
    const QStringList units{"В", "мА", "раз", "inc", "МГц"};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const bool used = k != 4;
        EXPECT_EQ(h.valueBox(k)->isEnabled(), used);
        EXPECT_EQ(h.conditionButton(k)->isEnabled(), used);
        EXPECT_EQ(h.symbolLabel(k)->text(), symbols[k - 1]);
        EXPECT_EQ(h.unitLabel(k)->text(), units[k - 1]);
        EXPECT_EQ(h.form->conditionOf(k), used ? QStringLiteral(">=") : QStringLiteral("<>"));
    }
    EXPECT_EQ(h.status(), kDefault);

    // Another group: lines it leaves unused keep the old texts, greyed.
    h.valueBox(1)->setText("12.5");
    h.setCondition(1, "=");
    h.setCondition(3, "<=");
    h.chooseGroup("Полевые «MOSFET»");
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Uси"));
    // The 12.5 typed for the previous group does not carry over; a line the new group uses starts
    // again from zero.
    EXPECT_EQ(h.valueBox(1)->text(), QStringLiteral("0.000"));
    EXPECT_EQ(h.conditionButton(1)->text(), QStringLiteral(">=")) << "a group choice resets every comparison";
    EXPECT_EQ(h.form->conditionOf(3), QStringLiteral(">="));
    EXPECT_FALSE(h.valueBox(2)->isEnabled());
    EXPECT_EQ(h.symbolLabel(2)->text(), QStringLiteral("Iк"));
    EXPECT_EQ(h.form->conditionOf(2), QStringLiteral("<>"));
    EXPECT_EQ(h.conditionButton(2)->text(), QStringLiteral(">="));
    EXPECT_FALSE(h.valueBox(5)->isEnabled());
}

// With "-" in each definition no line is used, so the form goes on as if no group were chosen,
// even after the definitions have arrived.
TEST_F(NamedGroup, AGroupWithoutParametersIsNoChoice) {
    h.chooseGroup("Пустая");
    EXPECT_FALSE(h.form->groupChosen());
    h.env.boxes.expect(BoxAnswer::Ok, "Не выбрана группа (тип транзистора)");
    h.pressParameterFind();
    EXPECT_EQ(fieldColour(h.groupList()), kInvalidFieldColour);
    // Far longer than the delay between a press and its count, so an empty record proves that the
    // refused press started no search.
    h.env.clock.advance(1000);
    EXPECT_TRUE(h.handed.isEmpty());
}

TEST_F(NamedGroup, ADefinitionWithoutSeparatorUsesTheLineAndKeepsItsCaptions) {
    // Neither "abc" nor "<NULL>" has a semicolon to split at. Both still differ from "-", which is
    // enough to enable their lines.
    h.chooseGroup("Без разделителя");
    EXPECT_TRUE(h.form->groupChosen());
    for (int k : {1, 2}) {
        EXPECT_TRUE(h.valueBox(k)->isEnabled()) << k;
        EXPECT_EQ(h.symbolLabel(k)->text(), QStringLiteral("Par%1").arg(k));
        EXPECT_EQ(h.unitLabel(k)->text(), QStringLiteral("inc"));
    }
}

TEST_F(NamedGroup, TwoChoicesWithinTheDelayLoadTheSecond) {
    h.chooseGroup("Биполярные n-p-n", false);
    h.env.clock.advance(50);
    h.chooseGroup("Полевые «MOSFET»", false);
    // The first choice was made at 0 ms and the second at 50 ms. At 100 ms the lines already show
    // the second group, so the delay runs from the first choice and reads whichever group is
    // selected when it ends.
    h.env.clock.advance(50);
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Uси"));
    // Lets any timer left from the second choice run out; it must not bring the first group back.
    h.env.clock.advance(1000);
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("Rси"));
}

TEST_F(NamedGroup, AGroupGoneMeanwhileIsReported) {
    h.env.exec("DELETE FROM GS WHERE ID=3");
    h.chooseGroup("Биполярные n-p-n");
    // The list was filled earlier and still offers the name, but its row is gone. The second
    // choice fails because the definitions are read from the database at each choice.
    h.env.exec("DELETE FROM GS WHERE ID=2");
    h.chooseGroup("Биполярные n-p-n");
    EXPECT_EQ(h.status(), QStringLiteral("Нет параметров у группы (транзисторы,поиск)"));
    EXPECT_FALSE(h.form->groupChosen());
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Uкэ")) << "the lines keep the previous group";
}

TEST_F(NamedGroup, ConditionButtonsCycleThroughThreeComparisons) {
    h.chooseGroup("Биполярные n-p-n");
    QStringList seen;
    // Four presses for three comparisons: the fourth shows that the cycle wraps round to "<=".
    for (int i = 0; i < 4; ++i) {
        h.conditionButton(2)->click();
        seen << h.conditionButton(2)->text();
        EXPECT_EQ(h.form->conditionOf(2), seen.back());
    }
    EXPECT_EQ(seen, QStringList({"<=", "=", ">=", "<="}));
}

TEST_F(NamedGroup, BackAndInAgainGreysEveryLineButKeepsItsTexts) {
    h.chooseGroup("Биполярные n-p-n");
    h.valueBox(1)->setText("30");
    h.button("ParameterBackButton")->click();
    // No radio button is clicked here: the criterion picked on the first entry still stands.
    h.button("ChoiceFindButton")->click();
    h.env.clock.advance(SearchForm::kGroupListDelayMs);
    EXPECT_FALSE(h.valueBox(1)->isEnabled());
    EXPECT_EQ(h.valueBox(1)->text(), QStringLiteral("30"));
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Uкэ"));
    EXPECT_EQ(h.form->conditionOf(1), QStringLiteral("<>"));
    EXPECT_FALSE(h.form->groupChosen());
}

// Value variant: the nominal and rating lines are fixed, the others follow the group.
TEST(ValueGroup, TheFixedLinesKeepTheirCaptionsWhateverTheGroupHolds) {
    SearchFormHarness h(Category::Capacitors);
    h.addGroup(2, "Керамика", {"X;Y", "Z;W", "ТКЕ;ppm", "-", "Tраб;°C"});
    h.enterParameters();
    for (int k = 3; k <= 10; ++k) EXPECT_FALSE(h.valueBox(k)->isEnabled()) << k;
    EXPECT_TRUE(h.valueBox(1)->isEnabled());
    EXPECT_TRUE(h.valueBox(2)->isEnabled());
    h.chooseGroup("Керамика");
    EXPECT_TRUE(h.form->groupChosen());
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("С"));
    EXPECT_EQ(h.symbolLabel(2)->text(), QStringLiteral("U"));
    EXPECT_EQ(h.unitLabel(2)->text(), QStringLiteral("В"));
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("ТКЕ"));
    EXPECT_EQ(h.unitLabel(3)->text(), QStringLiteral("ppm"));
    EXPECT_TRUE(h.valueBox(3)->isEnabled());
    EXPECT_FALSE(h.valueBox(4)->isEnabled());
    EXPECT_EQ(h.form->conditionOf(4), QStringLiteral("<>"));
    EXPECT_EQ(h.symbolLabel(5)->text(), QStringLiteral("Tраб"));
    EXPECT_EQ(h.form->conditionOf(1), QStringLiteral(">="));
    EXPECT_EQ(h.form->conditionOf(2), QStringLiteral(">="));

    // The unit goes back to the first at every change of view; the typed nominal stays.
    h.unitList()->setCurrentIndex(2);
    h.valueBox(1)->setText("4.7");
    h.button("ParameterBackButton")->click();
    EXPECT_EQ(h.form->conditionOf(1), QStringLiteral("<>")) << "hidden, the nominal takes no part";
    h.button("ChoiceFindButton")->click();
    EXPECT_EQ(h.unitList()->currentIndex(), 0);
    EXPECT_EQ(h.valueBox(1)->text(), QStringLiteral("4.7"));
}

TEST(ValueBox, TakesOnlyWhatCanBecomeANumber) {
    SearchFormHarness h(Category::Chips);
    NumberBox* box = h.valueBox(1);
    // No group is chosen that would enable the line, and a disabled widget ignores key presses.
    box->setEnabled(true);
    box->setText("12");
    box->setCursorPosition(2);
    QTest::keyClicks(box, ",");
    EXPECT_EQ(box->text(), QStringLiteral("12")) << "a comma is no decimal separator";
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    QTest::keyClicks(box, ".5e");
    EXPECT_EQ(box->text(), QStringLiteral("12.5e")) << "the beginning of a number stays";
    EXPECT_FALSE(box->real().has_value());
    // Completes the exponent: "12.5e1" reads as 125.
    QTest::keyClicks(box, "1");
    EXPECT_EQ(box->real(), 125.0);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("0")) << "an emptied box shows 0";
    // Return rewrites a number in its shortest form, while a text that is no number, such as the
    // "-" below, is left as typed.
    box->setText("0.000");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    box->setText("1.50");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("1.5"));
    box->setText("-");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("-"));
}

// "Найти" with no group chosen marks the group list light blue where the
// user sees it, not only in its palette, and it stays so until a press
// passes the group's check, which makes it white: named and value variant.
TEST(SearchFormGroupList, TheNoGroupMarkShowsOnTheListUntilAPressPasses) {
    const struct {
        Category category;
        const char* box;
        QStringList values;  // what lets the rows' checks pass
    } cases[] = {
        {Category::Transistors, "Не выбрана группа (тип транзистора)", {"20"}},
        {Category::Resistors, "Не выбрана группа", {"4.7", "0.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(descriptor(c.category).table.toStdString());
        SearchFormHarness h{c.category};
        h.addGroup(2, "Реле «Омрон» 'G5V' 😀", {"U;В", "P;Вт", "I;мА"});
        h.enterParameters();
        QComboBox* list = h.groupList();
        ASSERT_TRUE(list->isVisible());
        ASSERT_FALSE(list->isEditable());
        // Rules out that the list has the mark's colour from the start, which would make the
        // checks below meaningless.
        EXPECT_NE(shownColour(list), kInvalidFieldColour.name().toStdString());

        h.env.boxes.expect(BoxAnswer::Ok, QString::fromUtf8(c.box));
        h.pressParameterFind();
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());
        h.chooseGroup("Реле «Омрон» 'G5V' 😀");
        EXPECT_EQ(shownColour(list), kInvalidFieldColour.name().toStdString());

        // Filled in after the group choice, because choosing a group resets the values of the
        // lines it uses.
        for (int k = 1; k <= c.values.size(); ++k) h.valueBox(k)->setText(c.values[k - 1]);
        h.pressParameterFind();
        EXPECT_EQ(shownColour(list), kValidFieldColour.name().toStdString());
        // The clock is not advanced after the second press, so its count never runs and no box
        // about missing matches has to be expected.
        EXPECT_TRUE(h.env.boxes.failures().empty());
    }
}

}  // namespace
}  // namespace velmora::test
