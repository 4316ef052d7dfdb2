/*
 * Runs the part adding form through construction, opening, group choice and number entry, and
 * compares what its controls show with expected texts, places and states. The tests of EveryWindow
 * run once for each row of kWindows; the plain tests below them pick one or two categories and
 * look closer at a single rule. Forms come in a value variant with nominal and rating boxes and a
 * named variant with a marking box, and valueVariant() decides which expectations apply. Work the
 * form puts off runs on the harness clock, so a test sees its result only after advancing that
 * clock.
 */
#include "PartAddHarness.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

namespace velmora::test {
namespace {

// What differs between the six windows, as the user sees it.
struct WindowCase {
    Category category;
    QString caption;
    QString groupCaption;
    QString addCaption;
    QRect addGeometry;
    QString markingTip;  // named variant
    // Status line texts: for a category with no groups, for a chosen group whose row is gone, and
    // for a form opened without a database.
    QString missingGroups, missingDefinitions, error1003;
};

// The empty marking tips belong to the value variant, which has no marking box; the tip is
// compared only in the named branch. Each row supplies a whole run of the parameterized tests, so
// a new category needs all its texts here.
const std::vector<WindowCase> kWindows = {
    {Category::Resistors, "Добавление резистора в БД", "Тип резистора (группа)", "Добавить резистор(ы)",
     {115, 295, 190, 25}, {}, "Не найдено ни одной группы (резисторы)", "Нет параметров у группы (резисторы)",
     "Ошибка 1003 (резисторы)"},
    {Category::Capacitors, "Добавление конденсатора в БД", "Тип конденсатора (группа)", "Добавить конденсатор(ы)",
     {115, 295, 190, 25}, {}, "Не найдено ни одной группы (конденсаторы)",
     "Нет параметров у группы (конденсаторы)", "Ошибка 1003 (конденсаторы)"},
    {Category::Diodes, "Добавление диода в БД", "Тип диода (группа)", "Добавить диод(ы)", {140, 280, 145, 25},
     "1N4007,КД921 и т.п", "Не найдено ни одной группы (диоды)", "Нет параметров у группы (диоды)",
     "Ошибка 1003 (диоды)"},
    {Category::Transistors, "Добавление транзистора в БД", "Тип транзистора (группа)", "Добавить транзистор(ы)",
     {115, 280, 190, 25}, "КТ3102,BC547,МП42 и т.д", "Не найдено ни одной группы (транзисторы)",
     "Нет параметров у группы (транзисторы)", "Ошибка 1003 (транзисторы)"},
    {Category::Chips, "Добавление микросхемы в БД", "Тип микросхемы (группа)", "Добавить микросхему(ы)",
     {115, 280, 175, 25}, "PIC16F84,КР1533ЛА3,К115ТМ2 и т.д", "Не найдено ни одной группы (микросхемы)",
     "Нет параметров у группы (микросхемы)", "Ошибка 1003 (микросхемы)"},
    {Category::Others, "Добавление элемента в БД", "Тип элемента (группа)", "Добавить элемент(ы)",
     {115, 280, 190, 25}, "Кварц 32768,ТМ-2,М1-М и пр.", "Не найдено ни одной группы (элементы)",
     "Нет параметров у группы (элементы)", "Ошибка 1003 (элементы)"},
};

// Carries no state of its own: every test body builds a fresh harness from its parameter, so
// nothing leaks from one category to the next.
class EveryWindow : public ::testing::TestWithParam<WindowCase> {};

// A caption that sizes itself to its text shows it whole.
void expectFits(QWidget* w, const QString& text) {
    // The metrics come from the widget's own font, because labels and the add button use different
    // point sizes.
    const QFontMetrics fm(w->font());
    // The advance is held against the full widget width, so a button's frame is not allowed for
    // here.
    EXPECT_LE(fm.horizontalAdvance(text), w->width()) << text.toStdString();
    // The height may exceed the widget by one pixel; the width gets no such allowance.
    EXPECT_LE(fm.height(), w->height() + 1) << text.toStdString();
}

TEST_P(EveryWindow, HasItsCaptionsPlacesAndStartingTexts) {
    const WindowCase& c = GetParam();
    PartAddHarness h(c.category);
    PartAddForm& f = *h.form;
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), c.caption);
    EXPECT_FALSE(f.windowIcon().isNull());
    // Only the height depends on the variant: the value form is 13 pixels taller, 371 against 358.
    EXPECT_EQ(f.geometry(), QRect(135, 135, 423, h.valueVariant() ? 371 : 358));

    auto* group = h.label("GroupLabel");
    EXPECT_EQ(group->text(), c.groupCaption);
    expectFits(group, c.groupCaption);
    EXPECT_EQ(h.groupList()->toolTip(), QStringLiteral("Выберите группу"));
    EXPECT_FALSE(h.groupList()->isEditable());  // chosen, never typed
    // Building the form does not read the groups; the list stays empty until the form is opened.
    EXPECT_EQ(h.groupList()->count(), 0);
    EXPECT_EQ(h.quantityBox()->text(), QStringLiteral("0"));
    EXPECT_EQ(h.quantityBox()->toolTip(), QStringLiteral("Штуки"));
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("-"));
    EXPECT_EQ(h.commentBox()->toolTip(), QStringLiteral("Текстовый комментарий"));
    EXPECT_EQ(h.addButton()->text(), c.addCaption);
    EXPECT_EQ(h.addButton()->geometry(), c.addGeometry);
    EXPECT_EQ(h.addButton()->font().pointSize(), 11);
    for (const char* name : {"QuantityLabel", "CommentLabel"}) expectFits(h.label(name), h.label(name)->text());
    // Every control writes in the 8-point face, the add button in the 11-point one, and reads whole.
    EXPECT_EQ(f.font(), uiFont(8));
    EXPECT_EQ(h.groupList()->font(), uiFont(8));
    EXPECT_EQ(h.addButton()->font(), uiFont(11));
    expectFits(h.addButton(), c.addCaption);
    // These three labels are looked up only where the variant has them; the named form is checked
    // for its marking label further down.
    if (h.valueVariant())
        for (const char* name : {"NominalLabel", "MultiplierLabel", "RatingLabel"})
            expectFits(h.label(name), h.label(name)->text());

    if (h.valueVariant()) {
        EXPECT_EQ(h.groupList()->geometry(), QRect(115, 30, 185, 21));
        EXPECT_EQ(h.quantityBox()->geometry(), QRect(315, 80, 80, 20));
        EXPECT_EQ(h.commentBox()->geometry(), QRect(15, 130, 380, 20));
        // The two boxes start with different numbers of decimals, so the texts are compared
        // literally and not as numbers.
        EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("0.00"));
        EXPECT_EQ(h.ratingBox()->text(), QStringLiteral("0.000"));
        EXPECT_FALSE(h.unitList()->isEditable());
        EXPECT_EQ(h.label("RatingLabel")->geometry().topLeft(), QPoint(220, 60));
        // alignment() also carries vertical flags, so the right-hand bit is tested by itself and
        // not by equality.
        EXPECT_TRUE(h.label("RatingLabel")->alignment() & Qt::AlignRight);
        // Each branch also proves that the other variant's control was not built; findChild gives
        // null when no child has that name and type.
        EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("MarkingBox")), nullptr);
    } else {
        EXPECT_EQ(h.groupList()->geometry(), QRect(150, 35, 145, 21));
        EXPECT_EQ(h.groupList()->maxVisibleItems(), 20);
        EXPECT_EQ(h.markingBox()->geometry(), QRect(15, 35, 120, 20));
        EXPECT_EQ(h.markingBox()->toolTip(), c.markingTip);
        EXPECT_TRUE(h.markingBox()->text().isEmpty());
        EXPECT_EQ(h.label("MarkingLabel")->text(), QStringLiteral("Маркировка"));
        expectFits(h.label("MarkingLabel"), QStringLiteral("Маркировка"));
        EXPECT_EQ(h.quantityBox()->geometry(), QRect(315, 35, 80, 20));
        EXPECT_EQ(h.commentBox()->geometry(), QRect(15, 85, 380, 20));
        EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("NominalUnitList")), nullptr);
    }

    // Two columns of parameter rows, 30 pixels apart, all greyed.
    const int first = h.firstParameter();
    // The value form shows Par3 to Par10, eight rows in columns of four; the named form shows Par1
    // to Par10 in columns of five.
    const int perColumn = h.valueVariant() ? 4 : 5;
    const int top = h.valueVariant() ? 165 : 120;
    // Runs for the value form only, where first is 3 and boxes 1 and 2 must not exist; with first
    // at 1 the loop has no steps.
    for (int k = 1; k < first; ++k)
        EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("ParameterBox%1").arg(k)), nullptr) << k;
    for (int k = first; k <= 10; ++k) {
        // The integer quotient picks the column and the remainder the row. For k = 7 the value
        // form gives 4 / 4 = 1 and 4 % 4 = 0, so left is 210 and y is 165; the named form gives 6
        // / 5 = 1 and 6 % 5 = 1, so left is 210 and y is 150.
        const int left = 15 + 195 * ((k - first) / perColumn);
        const int y = top + 30 * ((k - first) % perColumn);
        EXPECT_EQ(h.symbolLabel(k)->geometry(), QRect(left, y + 5, 58, 17)) << k;
        EXPECT_EQ(h.parameterBox(k)->geometry(), QRect(left + 60, y, 70, 20)) << k;
        // The unit label ends 191 pixels from the column's left edge (135 + 56), which leaves 4
        // pixels before the next column at 195.
        EXPECT_EQ(h.unitLabel(k)->geometry(), QRect(left + 135, y + 5, 56, 17)) << k;
        EXPECT_EQ(h.symbolLabel(k)->text(), QStringLiteral("Par%1=").arg(k));
        EXPECT_TRUE(h.symbolLabel(k)->alignment() & Qt::AlignRight);
        EXPECT_EQ(h.unitLabel(k)->text(), QStringLiteral("inc"));
        expectFits(h.symbolLabel(k), h.symbolLabel(k)->text());
        expectFits(h.unitLabel(k), QStringLiteral("inc"));
        EXPECT_EQ(h.parameterBox(k)->text(), QStringLiteral("0.000"));
        EXPECT_EQ(h.parameterBox(k)->toolTip(), QStringLiteral("Параметр %1").arg(k));
        // The casts give the braced list one element type; three different pointer types could not
        // be deduced together.
        for (QWidget* w : {static_cast<QWidget*>(h.symbolLabel(k)), static_cast<QWidget*>(h.parameterBox(k)),
                           static_cast<QWidget*>(h.unitLabel(k))})
            EXPECT_FALSE(w->isEnabled()) << k;
    }
}

// The groups are added as 7, 3, 9 and 4, yet the list must run 3, 7, 9: by ID, not by insertion or
// by name. Two groups may share a name and both are listed, while the group of another category is
// left out.
TEST_P(EveryWindow, OpensOnItsGroupsInStoredOrderAndKeepsWhatWasTyped) {
    const WindowCase& c = GetParam();
    PartAddHarness h(c.category);
    // On a value form the first two definitions have no parameter row, so "U;В" must come third to
    // reach row 3; on a named form it comes first and reaches row 1.
    h.addGroup(7, QStringLiteral("Щ-2 «мощные»"),
               h.valueVariant() ? QStringList{"R;Ohm", "P;W", "U;В"} : QStringList{"U;В"});
    h.addGroup(3, QStringLiteral("Ёлочные"), {});
    h.addGroup(9, QStringLiteral("Ёлочные"), {});
    // The foreign category switches to "Chips" when "Others" is itself under test, so this group
    // never belongs to the form being checked.
    h.addGroup(4, QStringLiteral("Чужая"), {}, c.category == Category::Others ? "Chips" : "Others");
    h.commentBox()->setText(QStringLiteral("Коробка №3 😀"));
    h.form->open(1);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.groupList()->count(), 0);  // the names come 100 ms later
    h.env.clock.advance(PartAddForm::kStepMs);
    EXPECT_EQ(h.groupItems(), (QStringList{"Ёлочные", "Щ-2 «мощные»", "Ёлочные"}));
    // Filling the list must not select its first entry, or the form would show a group the user
    // never chose.
    EXPECT_EQ(h.groupList()->currentIndex(), -1);
    EXPECT_FALSE(h.form->groupChosen());
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));

    // Choosing, then opening again: the list is read anew, nothing is chosen, the rows grey again.
    h.choose(QStringLiteral("Щ-2 «мощные»"));
    EXPECT_TRUE(h.form->groupChosen());
    const int used = h.valueVariant() ? 3 : 1;
    EXPECT_TRUE(h.parameterBox(used)->isEnabled());
    h.parameterBox(used)->setText(QStringLiteral("12.5"));
    // Moves the unit off its first entry, so that the return to index 0 after reopening can be
    // seen.
    if (h.valueVariant()) h.unitList()->setCurrentIndex(2);
    h.form->open(1);
    EXPECT_EQ(h.groupList()->count(), 0);
    EXPECT_FALSE(h.form->groupChosen());
    h.env.clock.advance(PartAddForm::kStepMs);
    EXPECT_EQ(h.groupList()->count(), 3);
    // One step is long enough for the greying to finish as well, since that takes ten ticks of 1
    // ms. Greying only disables the row: its number "12.5" and its caption "U=" survive the
    // reopening, as does the comment, while the multiplier goes back to the first entry.
    EXPECT_FALSE(h.parameterBox(used)->isEnabled());
    EXPECT_EQ(h.parameterBox(used)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(h.symbolLabel(used)->text(), QStringLiteral("U="));
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("Коробка №3 😀"));
    if (h.valueVariant()) EXPECT_EQ(h.unitList()->currentIndex(), 0);
    // The argument works as a switch: 1 shows the form and starts the loading, 0 hides it.
    h.form->open(0);
    EXPECT_FALSE(h.form->isVisible());
}

// An empty list is not treated like a failed one: with no group to choose the form hides itself,
// while the failures in the next two tests leave it visible.
TEST_P(EveryWindow, WithoutGroupsSaysSoAndHides) {
    const WindowCase& c = GetParam();
    PartAddHarness h(c.category);
    h.open();
    EXPECT_EQ(h.status(), c.missingGroups);
    EXPECT_FALSE(h.form->isVisible());
}

TEST_P(EveryWindow, WithoutADatabaseReportsTheCodesAndStaysOpen) {
    const WindowCase& c = GetParam();
    PartAddHarness h(c.category, false);
    h.open();
    EXPECT_EQ(h.status(), c.error1003);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.groupList()->count(), 0);
}

TEST_P(EveryWindow, AFailingGroupListIsReportedAndTheFormStays) {
    const WindowCase& c = GetParam();
    PartAddHarness h(c.category);
    // The database stays usable and only the group table is gone, so it is the list query that
    // fails and not the connection.
    h.env.exec(QStringLiteral("DROP TABLE GS"));
    h.open();
    // The expected text is the row's own message with the number swapped, for example "Ошибка 1005
    // (диоды)".
    EXPECT_EQ(h.status(), QString(c.error1003).replace(QStringLiteral("1003"), QStringLiteral("1005")));
    EXPECT_TRUE(h.form->isVisible());
}

// The name is still in the list but its row is deleted before the choice. That must end with no
// group chosen, unlike a group that exists without parameters, which does count as chosen.
TEST_P(EveryWindow, AGroupGoneSinceListingLeavesNoGroupChosen) {
    const WindowCase& c = GetParam();
    PartAddHarness h(c.category);
    h.addGroup(2, QStringLiteral("Старые"), {QStringLiteral("h21;x")});
    h.open();
    h.env.exec(QStringLiteral("DELETE FROM GS WHERE ID=2"));
    h.choose(QStringLiteral("Старые"));
    EXPECT_EQ(h.status(), c.missingDefinitions);
    EXPECT_FALSE(h.form->groupChosen());
}

// The table name becomes the suffix of each test name, so it has to be unique and made of letters,
// digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Categories, EveryWindow, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// How a group's definitions show in the rows; the same for every named form.
TEST(PartAddGroupChoice, DefinitionsEnableAndCaptionTheRows) {
    PartAddHarness h(Category::Transistors);
    h.addGroup(2, QStringLiteral("Полевые N"),
               {QStringLiteral("Uси;В"), QStringLiteral("h21;x;y"), QStringLiteral(";мА"), QStringLiteral("abc"),
                QStringLiteral("-"), QStringLiteral("NULL"), QStringLiteral(" -"), QStringLiteral("Iк;")});
    h.addGroup(3, QStringLiteral("Пустая"), {});
    h.open();
    // Row 5 gets the "-" definition, so this text shows that a greyed row is not reset.
    h.parameterBox(5)->setText(QStringLiteral("7"));
    h.choose(QStringLiteral("Полевые N"));
    EXPECT_TRUE(h.form->groupChosen());
    const QStringList symbols{"Uси=", "h21=", "=", "Par4=", "Par5=", "Par6=", "Par7=", "Iк=", "Par9=", "Par10="};
    const QStringList units{"В", "x", "мА", "inc", "inc", "inc", "inc", "", "inc", "inc"};
    const QList<bool> used{true, true, true, true, false, true, true, true, false, false};
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(h.symbolLabel(k)->text(), symbols[k - 1]) << k;
        EXPECT_EQ(h.unitLabel(k)->text(), units[k - 1]) << k;
        EXPECT_EQ(h.parameterBox(k)->isEnabled(), used[k - 1]) << k;
        EXPECT_EQ(h.form->parameterRow(k)->inUse(), used[k - 1]) << k;
        // A used row starts again at "0.000"; a greyed one keeps its text.
        EXPECT_EQ(h.parameterBox(k)->text(), k == 5 ? QStringLiteral("7") : QStringLiteral("0.000")) << k;
    }
    // A group without parameters greys every row but still counts as chosen.
    h.choose(QStringLiteral("Пустая"));
    EXPECT_TRUE(h.form->groupChosen());
    for (int k = 1; k <= 10; ++k) EXPECT_FALSE(h.parameterBox(k)->isEnabled()) << k;
    // Greying does not restore "Par1=": the caption of the group chosen before stays on the
    // disabled row.
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Uси="));
}

// Definitions keep their position in the group: the third one fills row 3 although it is the first
// row on this form. The first two create no rows, and their units do not replace the form's own
// unit list.
TEST(PartAddGroupChoice, ValueFormLeavesNominalAndRatingToThemselves) {
    PartAddHarness h(Category::Capacitors);
    h.addGroup(2, QStringLiteral("Керамика"),
               {QStringLiteral("C;pF"), QStringLiteral("U;V"), QStringLiteral("ТКЕ;ppm"), QStringLiteral("-")});
    h.open();
    h.choose(QStringLiteral("Керамика"));
    EXPECT_TRUE(h.form->groupChosen());
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("ТКЕ="));
    EXPECT_EQ(h.unitLabel(3)->text(), QStringLiteral("ppm"));
    EXPECT_TRUE(h.parameterBox(3)->isEnabled());
    for (int k = 4; k <= 10; ++k) EXPECT_FALSE(h.parameterBox(k)->isEnabled()) << k;
    EXPECT_EQ(h.form->parameterRow(1), nullptr);
    EXPECT_EQ(h.form->parameterRow(2), nullptr);
    EXPECT_EQ(h.unitList()->count(), 3);
    EXPECT_EQ(h.unitList()->itemText(2), QStringLiteral("мкФ"));
}

// Opening greys one row per 1 ms tick: from the second position on, the first last.
TEST(PartAddGroupChoice, OpeningGreysOneRowPerTick) {
    for (Category c : {Category::Transistors, Category::Resistors}) {
        PartAddHarness h(c);
        // Ten equal definitions enable every row, so each later change in the loop can come only
        // from the reopening.
        h.addGroup(2, QStringLiteral("Все"), QStringList(10, QStringLiteral("s;u")));
        h.open();
        h.choose(QStringLiteral("Все"));
        const int first = h.firstParameter();
        for (int k = first; k <= 10; ++k) ASSERT_TRUE(h.parameterBox(k)->isEnabled()) << k;
        h.form->open(1);
        for (int tick = 1; tick <= 10; ++tick) {
            h.env.clock.advance(1);
            // Tick t reaches the row at position t mod 10, that is parameter t+1 (tick 10: parameter 1).
            for (int k = first; k <= 10; ++k) {
                // After tick 3 rows 2 to 4 are grey; row 10 follows at tick 9 and row 1 at tick
                // 10. The value form has no rows 1 and 2, so its first visible change comes at
                // tick 2.
                const bool greyed = (k >= 2 && k <= tick + 1) || (k == 1 && tick == 10);
                EXPECT_EQ(h.parameterBox(k)->isEnabled(), !greyed) << h.d.table.toStdString() << " tick " << tick
                                                                    << " row " << k;
                EXPECT_EQ(h.form->parameterRow(k)->inUse(), !greyed);
            }
        }
    }
}

// The apostrophes must survive the lookup by name. The untouched status line shows that no error
// was reported on the way.
TEST(PartAddGroupChoice, AGroupNameWithAQuoteIsFound) {
    PartAddHarness h(Category::Others);
    h.addGroup(2, QStringLiteral("Кварцы 'HC-49'"), {QStringLiteral("f;МГц")});
    h.open();
    h.choose(QStringLiteral("Кварцы 'HC-49'"));
    EXPECT_TRUE(h.form->groupChosen());
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("f="));
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
}

TEST(PartAddGroupChoice, ChoicesWithinOneDelayRunOneQueryForTheLastItem) {
    PartAddHarness h(Category::Chips);
    h.addGroup(2, QStringLiteral("ТТЛ"), {QStringLiteral("Uп;В")});
    h.addGroup(3, QStringLiteral("КМОП"), {QStringLiteral("Iп;мА")});
    h.open();
    // Setting the index from code does not emit activated(), which Qt keeps for user choices, so
    // the test emits it by hand.
    h.groupList()->setCurrentIndex(0);
    emit h.groupList()->activated(0);
    h.env.clock.advance(50);
    h.groupList()->setCurrentIndex(1);
    emit h.groupList()->activated(1);
    h.env.clock.advance(50);
    // Only 50 ms have passed since the second choice, yet its definitions must already be shown.
    EXPECT_TRUE(h.form->groupChosen());
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Iп="));
    // Running out the clock proves that no late step puts back "Uп=" from the first choice.
    h.env.clock.runAll();
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Iп="));
}

TEST(PartAddNumberBoxes, EnterTidiesAndTypingKeepsOnlyNumbers) {
    PartAddHarness h(Category::Diodes);
    NumberBox* box = h.parameterBox(4);
    // No group has been chosen, so the row is still greyed, and a disabled widget does not handle
    // key events.
    box->setEnabled(true);
    box->setText(QStringLiteral("12.50"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(box->text(), QStringLiteral("12.5"));
    // The quantity box accepts the 0x prefix and rewrites the number in decimal.
    h.quantityBox()->setText(QStringLiteral("0x10"));
    QApplication::sendEvent(h.quantityBox(), &enter);
    EXPECT_EQ(h.quantityBox()->text(), QStringLiteral("16"));
    // A typed letter is undone; a lone minus stays while typed.
    box->setText(QStringLiteral("3"));
    box->setCursorPosition(1);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(box, &letter);
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    // With "3" selected the minus replaces it; otherwise the text would become "3-" and not the
    // lone sign under test.
    box->selectAll();
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    QApplication::sendEvent(box, &minus);
    EXPECT_EQ(box->text(), QStringLiteral("-"));
    // The lone minus is allowed as an intermediate text but yields no number, so callers of real()
    // must handle the empty result.
    EXPECT_FALSE(box->real().has_value());
}

}  // namespace
}  // namespace velmora::test
