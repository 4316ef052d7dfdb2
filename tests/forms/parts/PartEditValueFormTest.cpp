/*
 * Drives the part editing form through its whole cycle: open on a selected row, load in timed
 * steps, check the input, write to the database and hide. A test fills groups and parts through
 * the harness, opens the form with a selection, moves the simulated clock on, edits boxes and then
 * compares the stored row, the status text, the field colours and the recorded updates. Loading
 * and saving advance only with that clock, so the amounts passed to it decide which step has been
 * reached. A message box that a save should raise is announced with expectBox before the save.
 * Most tests use resistors, and the last one covers what capacitors do differently.
 */
#include "PartEditHarness.h"

#include "forms/parts/PartEditValues.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace velmora::test {
namespace {

const QString kGroup = QStringLiteral("Углеродистые");
const QString kFewGroup = QStringLiteral("Прецизионные «С2-29»");
// The apostrophe would end a plain SQL string literal, and the other signs lie partly outside
// ASCII, so comparing this text with the stored row shows whether it got through unchanged.
const QString kComment = QStringLiteral("Плата №1 ~ «d'Arc» — ёж");
const QString kCommentError = QStringLiteral("Введите комментарий. Не менее 1 символа ");
const QString kLongComment = QStringLiteral("Допустимая длина комментария-не более 30 символов.\r\nИсправьте ");
const QString kParameterError =
    QStringLiteral("          Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц");

// A resistor page's right-clicked row as the page hands it over: 4.7 кОм,
// 0.25 Вт, the eight free values as the list shows them.
PartEditSelection resistor(const QString& id = QStringLiteral("5"), double nominal = 470,
                           const QString& group = kGroup) {
    PartEditSelection p;
    p.group = group;
    p.comment = kComment;
    p.id = id;
    // The selection gives the nominal as a tenth of the stored number: the default 470 belongs to
    // a stored 4700, which the form shows as 4.7 кОм.
    p.nominal = nominal;
    p.rating = QStringLiteral("0.25");
    const QStringList values{"1.5", "-2", "0", "12.346", "7", "0.001", "100000", "3"};
    // Value box k reads index k - 1, so the eight values fill indexes 2 to 9. The first two
    // indexes stay unset, because nominal and rating travel in their own fields.
    for (int k = 3; k <= 10; ++k) p.values[k - 1] = values[k - 3];
    return p;
}

// Gives each test a fresh harness with one group that uses all ten parameters, one that uses only
// three, and two parts in the first group. Tests that need an empty, broken or untouched database
// build a second harness of their own.
class ResistorForm : public ::testing::Test {
protected:
    ResistorForm() : h(Category::Resistors) {
        // A definition is "symbol;unit", and the form shows the symbol with "=" after it. The
        // first two entries belong to nominal and rating, so the third one labels value box 3.
        h.addGroup(2, kGroup, {"R;Ohm", "P;W", "Uмакс;В", "ТКС;ppm/°C", "Шум;мкВ", "L;мм", "D;мм", "Tmin;°C",
                               "Tmax;°C", "Масса;г"});
        h.addGroup(3, kFewGroup, {"R;Ohm", "P;W", "Класс;%"});
        // Par3 holds more decimals than the list shows.
        h.addPart(5, "-", kGroup, 12, kComment, {"4700", "0.25", "1.5", "-2", "0", "12.3456", "7", "0.001",
                                                  "100000", "3"});
        // A bystander in the same group. Its nominal and rating differ from those of part 5, so it
        // never counts as a duplicate, and a save of part 5 must leave it alone.
        h.addPart(6, "-", kGroup, 3, "-", {"1000", "0.5"});
    }
    const PartEditValues& v() const { return partEditValues(Category::Resistors); }

    PartEditHarness h;
};

TEST_F(ResistorForm, LoadsThePartStepByStep) {
    PartEditForm& f = *h.form;
    f.open(resistor());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(h.commentBox()->text(), kComment);
    // The comment comes straight from the selection, while the group list has to wait for the
    // first timed step.
    EXPECT_EQ(h.groupList()->count(), 0);

    // The advances add up: the list is filled by 100 ms, the part's group is selected by 400, its
    // definitions are in by 800 and the values by 1200. Other tests rely on these totals when they
    // stop partway or advance 1300 ms to be past the end.
    h.env.clock.advance(100);
    EXPECT_EQ(h.groupList()->count(), 2);
    EXPECT_EQ(h.groupList()->currentIndex(), -1);
    for (int k = 3; k <= 10; ++k) EXPECT_FALSE(h.valueBox(k)->isEnabled()) << k;

    h.env.clock.advance(300);
    EXPECT_EQ(h.groupList()->currentText(), kGroup);
    // The group's name being selected in the list is not enough. The group counts as chosen once
    // its definitions have been loaded.
    EXPECT_FALSE(f.groupChosen());

    h.env.clock.advance(400);
    EXPECT_TRUE(f.groupChosen());
    EXPECT_TRUE(h.valueBox(3)->isEnabled());
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("Uмакс="));
    EXPECT_EQ(h.unitLabel(4)->text(), QStringLiteral("ppm/°C"));
    EXPECT_EQ(h.symbolLabel(10)->text(), QStringLiteral("Масса="));
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("0.000"));
    EXPECT_FALSE(f.isPreset());

    h.env.clock.advance(400);
    EXPECT_TRUE(f.isPreset());
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));
    EXPECT_EQ(h.unitList()->currentText(), QStringLiteral("кОм"));
    EXPECT_EQ(h.ratingBox()->text(), QStringLiteral("0.25"));
    const QStringList shown{"1.5", "-2", "0", "12.346", "7", "0.001", "100000", "3"};
    for (int k = 3; k <= 10; ++k) EXPECT_EQ(h.valueBox(k)->text(), shown[k - 3]) << k;
    EXPECT_EQ(h.status(), QStringLiteral("Строка состояния"));
}

TEST_F(ResistorForm, NominalPresetChoosesTheFittingUnit) {
    struct Case { double n; const char* number; const char* unit; };
    // Each number is ten times n, in the largest unit that keeps it at 1 or more. So 99.99 gives
    // 999.9 Ом, but 100 gives 1000 Ом and moves up to 1 кОм. 99999.99 stays just under a million
    // as 999.9999 кОм. Zero stays in the smallest unit, and beyond МОм there is no larger one,
    // hence 1000 МОм.
    const Case cases[] = {{470, "4.7", "кОм"},       {100000, "1", "МОм"},      {99999.99, "999.9999", "кОм"},
                          {100, "1", "кОм"},         {99.99, "999.9", "Ом"},    {0, "0", "Ом"},
                          {100000000, "1000", "МОм"}};
    for (const Case& c : cases) {
        // The same form is reopened for each case, so the unit left by the case before must be
        // replaced too.
        h.openAndLoad(resistor(QStringLiteral("5"), c.n));
        EXPECT_EQ(h.nominalBox()->text(), QString::fromUtf8(c.number)) << c.n;
        EXPECT_EQ(h.unitList()->currentText(), QString::fromUtf8(c.unit)) << c.n;
    }
}

TEST_F(ResistorForm, UnusedParametersShowTheirValuesGreyed) {
    // The group defines three parameters but the row stores seven, so parameters 4 to 7 hold data
    // that the group has no use for.
    h.addPart(12, "-", kFewGroup, 1, kComment, {"4700", "0.25", "1.5", "-2", "0", "12.3456", "7"});
    h.openAndLoad(resistor(QStringLiteral("12"), 470, kFewGroup));
    EXPECT_TRUE(h.valueBox(3)->isEnabled());
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("Класс="));
    EXPECT_EQ(h.unitLabel(3)->text(), QStringLiteral("%"));
    for (int k = 4; k <= 10; ++k) {
        EXPECT_FALSE(h.valueBox(k)->isEnabled()) << k;
        EXPECT_FALSE(h.symbolLabel(k)->isEnabled()) << k;
        // No group has labelled these rows since the form was made, so they still carry their
        // initial captions.
        EXPECT_EQ(h.symbolLabel(k)->text(), QStringLiteral("Par%1=").arg(k));
        EXPECT_EQ(h.unitLabel(k)->text(), QStringLiteral("inc"));
    }
    EXPECT_EQ(h.valueBox(4)->text(), QStringLiteral("-2"));

    // Saved with nothing changed: nothing is written, and the save ends as
    // any save does, with its success text and the page's refresh.
    const QStringList stored = h.partRow(12);
    h.save();
    EXPECT_EQ(h.partRow(12), stored);
    EXPECT_FALSE(h.form->isVisible());
    EXPECT_EQ(h.status(), v().success);
    EXPECT_EQ(h.updates, QStringList{v().success});
    h.updates.clear();
    // Saved with a new comment, the unused parameters keep what is stored:
    // the user did not touch them.
    h.openAndLoad(resistor(QStringLiteral("12"), 470, kFewGroup));
    h.commentBox()->setText(QStringLiteral("новый «комментарий»"));
    h.save();
    EXPECT_EQ(h.status(), v().success);
    const QStringList row = h.partRow(12);
    EXPECT_EQ(row.value(2), kFewGroup);
    EXPECT_EQ(row.value(4), QStringLiteral("новый «комментарий»"));
    // A stored row holds ID, name, group, count and comment at indexes 0 to 4, so parameter k is
    // at k + 4. Index 7 is parameter 3, and everything from index 8 on belongs to the greyed
    // boxes.
    EXPECT_EQ(row.value(7), QStringLiteral("1.5"));
    EXPECT_EQ(row.mid(8), stored.mid(8));
}

TEST_F(ResistorForm, SavesExactlyTheOpenedPart) {
    const QStringList other = h.partRow(6);
    h.openAndLoad(resistor());
    // The "%1" must survive as typed. It would be replaced if the statement were put together with
    // chained QString::arg calls after the comment had gone in.
    h.commentBox()->setText(QStringLiteral("Новый ~ 'комментарий' %1"));
    h.nominalBox()->setText(QStringLiteral("10"));
    // The units run Ом, кОм, МОм, so index 2 makes the typed 10 into the 10000000 expected in the
    // row below.
    h.unitList()->setCurrentIndex(2);
    h.ratingBox()->setText(QStringLiteral("0.2504"));
    h.valueBox(5)->setText(QStringLiteral("-12.3456"));
    // The press itself already rounds the rating to three decimals, 0.2504 to 0.25. The free
    // parameters are rounded during the save, which has reported success by 200 ms. The form stays
    // visible until 300 ms, so the user can see the result.
    h.press();
    EXPECT_EQ(h.ratingBox()->text(), QStringLiteral("0.25"));
    h.env.clock.advance(200);
    EXPECT_EQ(h.valueBox(5)->text(), QStringLiteral("-12.346"));
    EXPECT_EQ(h.status(), v().success);
    EXPECT_EQ(h.updates, QStringList{v().success});
    EXPECT_TRUE(h.form->isVisible());
    h.env.clock.advance(100);
    EXPECT_FALSE(h.form->isVisible());

    const QStringList row = h.partRow(5);
    EXPECT_EQ(row.mid(1, 4), (QStringList{"-", kGroup, "12", QStringLiteral("Новый ~ 'комментарий' %1")}));
    EXPECT_EQ(row.value(5), QStringLiteral("10000000.0"));
    EXPECT_EQ(row.value(6), QStringLiteral("0.25"));
    EXPECT_EQ(row.value(9), QStringLiteral("-12.346"));
    // Values left as preset are stored as they were, not as the list rounds them.
    EXPECT_EQ(row.value(10), QStringLiteral("12.3456"));
    // The update must touch one row only: the neighbour is compared in full, and the row count
    // would grow if the save inserted instead of updating.
    EXPECT_EQ(h.partRow(6), other);
    EXPECT_EQ(h.allParts().size(), 3);
}

TEST_F(ResistorForm, UntouchedNominalKeepsItsStoredValue) {
    // 1234 Ом shows as 1.234 кОм, which the nominal's 0.01 step would make 1.23 кОм.
    h.addPart(7, "-", kGroup, 1, "-", {"1234", "0.125"});
    // 123.4 is a tenth of the stored 1234, as the selection expects. The rating must be changed as
    // well, since the helper presets 0.25.
    PartEditSelection part = resistor(QStringLiteral("7"), 123.4);
    part.rating = QStringLiteral("0.125");
    h.openAndLoad(part);
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("1.234"));
    h.commentBox()->setText(QStringLiteral("только комментарий"));
    h.save();
    EXPECT_EQ(h.status(), v().success);
    const QStringList row = h.partRow(7);
    EXPECT_EQ(row.value(4), QStringLiteral("только комментарий"));
    EXPECT_EQ(row.value(5), QStringLiteral("1234.0"));
    EXPECT_EQ(row.value(6), QStringLiteral("0.125"));
    // The box was not rounded either, which shows that the 0.01 step is applied only to a nominal
    // the user has changed.
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("1.234"));

    // Another unit is a change: the number is read in the new unit.
    h.openAndLoad(part);
    // Only the unit changes, from кОм to Ом, yet the number now counts as new input: 1.234 is
    // rounded to 1.23 and stored as 1.23 Ом.
    h.unitList()->setCurrentIndex(0);
    h.save();
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("1.23"));
    EXPECT_EQ(h.partRow(7).value(5), QStringLiteral("1.23"));
}

TEST_F(ResistorForm, EachCheckRefusesWithItsBoxAndHighlight) {
    // One refused input: type spoils a single field of a valid form, box is the message expected,
    // and field finds the widget that must be highlighted. The functions take the harness as an
    // argument because each case runs on its own.
    struct Case {
        const char* what;
        std::function<void(PartEditHarness&)> type;
        QString box;
        std::function<QWidget*(PartEditHarness&)> field;
        QString textAfter;  // of the field, when it is a value box
    };
    const PartEditValues& values = v();
    // Rating and parameters are checked before rounding: 1000.0004 would round to an allowed 1000
    // and 0.0009 to an allowed 0.001, yet both are refused and stay as typed. The nominal below
    // the range is rounded first, so 0.004 Ом becomes 0 in its box. The huge numbers and the lone
    // "-" or "." must end in the same message as a plain range error.
    const std::vector<Case> cases = {
        {"empty comment", [](PartEditHarness& x) { x.commentBox()->clear(); }, kCommentError,
         [](PartEditHarness& x) -> QWidget* { return x.commentBox(); }, {}},
        {"31 characters", [](PartEditHarness& x) { x.commentBox()->setText(QString(31, QChar(u'ж'))); },
         kLongComment, [](PartEditHarness& x) -> QWidget* { return x.commentBox(); }, {}},
        {"nominal below", [](PartEditHarness& x) { x.nominalBox()->setText("0.004"); x.unitList()->setCurrentIndex(0); },
         values.nominalError, [](PartEditHarness& x) -> QWidget* { return x.nominalBox(); }, "0"},
        {"nominal above", [](PartEditHarness& x) { x.nominalBox()->setText("1000.01"); x.unitList()->setCurrentIndex(2); },
         values.nominalError, [](PartEditHarness& x) -> QWidget* { return x.nominalBox(); }, "1000.01"},
        {"nominal huge", [](PartEditHarness& x) { x.nominalBox()->setText("1e300"); },
         values.nominalError, [](PartEditHarness& x) -> QWidget* { return x.nominalBox(); }, "1e300"},
        {"rating above", [](PartEditHarness& x) { x.ratingBox()->setText("1000.0004"); }, values.ratingError,
         [](PartEditHarness& x) -> QWidget* { return x.ratingBox(); }, "1000.0004"},
        {"rating below", [](PartEditHarness& x) { x.ratingBox()->setText("0.0009"); }, values.ratingError,
         [](PartEditHarness& x) -> QWidget* { return x.ratingBox(); }, "0.0009"},
        {"rating no number", [](PartEditHarness& x) { x.ratingBox()->setText("-"); }, values.ratingError,
         [](PartEditHarness& x) -> QWidget* { return x.ratingBox(); }, "-"},
        {"parameter above", [](PartEditHarness& x) { x.valueBox(6)->setText("10000000.0004"); }, kParameterError,
         [](PartEditHarness& x) -> QWidget* { return x.valueBox(6); }, "10000000.0004"},
        {"parameter huge", [](PartEditHarness& x) { x.valueBox(9)->setText("-1e308"); }, kParameterError,
         [](PartEditHarness& x) -> QWidget* { return x.valueBox(9); }, "-1e308"},
        {"parameter no number", [](PartEditHarness& x) { x.valueBox(10)->setText("."); }, kParameterError,
         [](PartEditHarness& x) -> QWidget* { return x.valueBox(10); }, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh harness for each case, because colours outlast a refusal and shown boxes add up,
        // which would spoil the count of one below.
        PartEditHarness x(Category::Resistors);
        // All ten parameters are defined so that boxes 6, 9 and 10, which some cases type into,
        // are enabled and checked.
        x.addGroup(2, kGroup, {"R;Ohm", "P;W", "a;b", "a;b", "a;b", "a;b", "a;b", "a;b", "a;b", "a;b"});
        x.addPart(5, "-", kGroup, 12, kComment, {"4700", "0.25"});
        const QStringList before = x.partRow(5);
        x.openAndLoad(resistor());
        c.type(x);
        x.expectBox(c.box);
        x.save();
        ASSERT_EQ(x.env.boxes.shown().size(), 1u);
        EXPECT_EQ(x.lastBox().caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(x.lastBox().icon, BoxIcon::Warning);
        EXPECT_EQ(fieldColour(c.field(x)), kInvalidFieldColour);
        // An empty textAfter means that the text is not compared, as in the two comment cases.
        if (!c.textAfter.isEmpty()) EXPECT_EQ(static_cast<QLineEdit*>(c.field(x))->text(), c.textAfter);
        EXPECT_EQ(x.partRow(5), before);
        EXPECT_TRUE(x.updates.isEmpty());
        EXPECT_TRUE(x.form->isVisible());
    }
}

TEST_F(ResistorForm, ColoursFollowTheOrderOfTheChecks) {
    h.openAndLoad(resistor());
    // An empty comment is painted before its box, a long one after it.
    h.commentBox()->clear();
    // The callback runs while the box is being shown, the only moment at which the order of
    // painting and asking can be seen. After the save only the final colours are left.
    h.boxes.onShow = [this](const BoxRequest&) { EXPECT_EQ(fieldColour(h.commentBox()), kInvalidFieldColour); };
    h.expectBox(kCommentError);
    h.save();
    h.commentBox()->setText(QString(31, QChar(u'ж')));
    h.boxes.onShow = [this](const BoxRequest&) { EXPECT_EQ(fieldColour(h.commentBox()), kInvalidFieldColour); };
    h.expectBox(kLongComment);
    h.save();
    // A passing comment turns white only after the rating's box.
    h.commentBox()->setText(QString(30, QChar(u'ж')));
    // Zero lies below the smallest rating, so the save gets past comment, group and nominal and
    // stops here.
    h.ratingBox()->setText(QStringLiteral("0"));
    h.boxes.onShow = [this](const BoxRequest&) { EXPECT_EQ(fieldColour(h.commentBox()), kInvalidFieldColour); };
    h.expectBox(v().ratingError);
    h.save();
    h.boxes.onShow = nullptr;
    // The fields that passed turn to the valid colour even though the save as a whole was refused.
    EXPECT_EQ(fieldColour(h.commentBox()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.groupList()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.nominalBox()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.ratingBox()), kInvalidFieldColour);
    // The next opening keeps the colours until a check passes them.
    h.openAndLoad(resistor());
    EXPECT_EQ(fieldColour(h.ratingBox()), kInvalidFieldColour);
}

TEST_F(ResistorForm, APartOutsideTheListedGroupsCannotBeSavedUntilAGroupIsChosen) {
    // No group of this name is added, so the form finds nothing to select and no definitions to
    // load.
    h.addPart(8, "-", QStringLiteral("Архивные"), 1, "-", {"4700", "0.25"});
    h.openAndLoad(resistor(QStringLiteral("8"), 470, QStringLiteral("Архивные")));
    EXPECT_EQ(h.groupList()->currentIndex(), -1);
    EXPECT_EQ(h.status(), v().noDefinitions);
    for (int k = 3; k <= 10; ++k) EXPECT_FALSE(h.valueBox(k)->isEnabled()) << k;
    // The values come from the selection and not from the definitions, so they appear even without
    // a group.
    EXPECT_EQ(h.valueBox(3)->text(), QStringLiteral("1.5"));
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));
    h.expectBox(v().noGroupChosen);
    h.save();
    EXPECT_EQ(fieldColour(h.groupList()), kInvalidFieldColour);
    EXPECT_EQ(h.partRow(8).value(2), QStringLiteral("Архивные"));

    // Choosing a listed group clears the obstacle, and the part moves to that group when it is
    // saved.
    h.chooseGroup(kFewGroup);
    h.save();
    EXPECT_EQ(h.partRow(8).value(2), kFewGroup);
    EXPECT_EQ(fieldColour(h.groupList()), kValidFieldColour);
}

TEST_F(ResistorForm, ChangingTheGroupRelabelsTheRowsAndKeepsTheValues) {
    h.openAndLoad(resistor());
    // Typed but not saved: a change of group must not put the preset value back.
    h.valueBox(7)->setText(QStringLiteral("42"));
    h.chooseGroup(kFewGroup);
    EXPECT_TRUE(h.form->groupChosen());
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("Класс="));
    for (int k = 4; k <= 10; ++k) EXPECT_FALSE(h.valueBox(k)->isEnabled()) << k;
    // Greyed rows keep the captions of the group that used them last.
    EXPECT_EQ(h.symbolLabel(4)->text(), QStringLiteral("ТКС="));
    EXPECT_EQ(h.valueBox(7)->text(), QStringLiteral("42"));
    EXPECT_EQ(h.valueBox(3)->text(), QStringLiteral("1.5"));
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));

    // Within the definitions' 100 ms the group counts as not chosen.
    const int i = h.groupList()->findText(kGroup);
    h.groupList()->setCurrentIndex(i);
    // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so the
    // test sends the signal itself.
    emit h.groupList()->activated(i);
    EXPECT_FALSE(h.form->groupChosen());
    h.expectBox(v().noGroupChosen);
    h.press();
    h.env.clock.advance(100);
    // The last row is enabled again only because the definitions of the ten-parameter group have
    // arrived.
    EXPECT_TRUE(h.valueBox(10)->isEnabled());
}

TEST_F(ResistorForm, ADuplicateIsRefusedOncePerStoredPart) {
    // Parts 9 and 10 share group, nominal and rating with part 5, so two boxes are due; their
    // other comments and counts make no difference. Part 11 has the same values in another group
    // and raises none, and neither does part 5 itself.
    h.addPart(9, "-", kGroup, 4, "двойник", {"4700", "0.25"});
    h.addPart(10, "-", kGroup, 0, "ещё один", {"4700", "0.25"});
    h.addPart(11, "-", kFewGroup, 0, "другая группа", {"4700", "0.25"});
    const QList<QStringList> before = h.allParts();
    h.openAndLoad(resistor());
    // Left as preset, the nominal and rating are compared as stored.
    h.expectBox(v().duplicateFound, BoxAnswer::Cancel);
    h.expectBox(v().duplicateFound);
    h.commentBox()->setText(QStringLiteral("изменён"));
    h.save();
    ASSERT_EQ(h.env.boxes.shown().size(), 2u);
    EXPECT_EQ(h.lastBox().caption, QStringLiteral("Совпадение найдено"));
    EXPECT_EQ(h.lastBox().buttons, BoxButtons::OkCancel);
    EXPECT_EQ(h.lastBox().icon, BoxIcon::Information);
    EXPECT_EQ(h.status(), v().duplicateStatus);
    // Both answers, Cancel to the first box and the default to the second, leave the table as it
    // was.
    EXPECT_EQ(h.allParts(), before);
    EXPECT_TRUE(h.form->isVisible());

    // Typed anew, the same nominal is found too; another one is not.
    h.nominalBox()->setText(QStringLiteral("4.70"));
    h.expectBox(v().duplicateFound);
    h.expectBox(v().duplicateFound);
    h.save();
    EXPECT_EQ(h.allParts(), before);
    // 4.71 кОм is 4710, which no stored part has, so no box is announced and the save goes
    // through.
    h.nominalBox()->setText(QStringLiteral("4.71"));
    h.save();
    EXPECT_EQ(h.status(), v().success);
    EXPECT_EQ(h.partRow(5).value(5), QStringLiteral("4710.0"));
}

TEST_F(ResistorForm, AFreeParameterIsNotCheckedWhenADuplicateIsFound) {
    h.addPart(9, "-", kGroup, 4, "двойник", {"4700", "0.25"});
    h.openAndLoad(resistor());
    // Above the limit of 10 000 000, so this would raise the parameter error if the save got that
    // far. The single box shows that the duplicate test comes first and ends the save.
    h.valueBox(3)->setText(QStringLiteral("20000000"));
    h.expectBox(v().duplicateFound);
    h.save();
    EXPECT_EQ(h.env.boxes.shown().size(), 1u);
}

TEST_F(ResistorForm, APartDeletedMeanwhileIsReportedAndTheFormStaysOpen) {
    h.openAndLoad(resistor());
    // The row disappears behind the form's back. The save must notice that there is nothing to
    // update and must not insert the part again.
    h.env.exec(QStringLiteral("DELETE FROM Resistors WHERE ID=5"));
    h.commentBox()->setText(QStringLiteral("поздно"));
    h.save();
    EXPECT_EQ(h.status(), v().notFound);
    EXPECT_TRUE(h.updates.isEmpty());
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.allParts().size(), 2);
}

TEST_F(ResistorForm, APressBeforeThePresetsOrDuringTheSaveIsIgnored) {
    h.form->open(resistor());
    h.env.clock.advance(900);  // the definitions are in, the values are not
    ASSERT_TRUE(h.form->groupChosen());
    h.press();
    // This brings the total to 1200 ms, so the presets arrive as usual and the early press has
    // left nothing behind.
    h.env.clock.advance(300);
    EXPECT_TRUE(h.env.boxes.shown().empty());
    EXPECT_EQ(h.partRow(5).value(4), kComment);
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));

    h.commentBox()->setText(QStringLiteral("раз"));
    h.press();
    // The save is still under way at 150 ms; it reports success by 200.
    h.env.clock.advance(150);
    EXPECT_TRUE(h.form->isSaving());
    h.commentBox()->setText(QString());
    h.press();  // would show the empty comment's box
    h.env.clock.advance(300);
    EXPECT_EQ(h.updates.size(), 1);
    // The comment box was emptied before the save ended, yet the row has the text that was there
    // at the press.
    EXPECT_EQ(h.partRow(5).value(4), QStringLiteral("раз"));
    EXPECT_FALSE(h.form->isSaving());
}

TEST_F(ResistorForm, TheGroupIsFoundByItsOwnNameAndCategory) {
    // The same name among capacitors, with other definitions, and a name with "*".
    h.addGroup(4, kGroup, QStringLiteral("Capacitors"), {"C;pF", "U;V", "Ёмк;пФ", "-", "-", "-", "-", "-", "-", "-"});
    // The star is part of the name and not a wildcard. A pattern match could confuse this group
    // with the plain one, and the third symbol tells which definitions were loaded.
    h.addGroup(5, QStringLiteral("Углеродистые*"), {"R;Ohm", "P;W", "Звезда;з"});
    h.openAndLoad(resistor(QStringLiteral("5"), 470, QStringLiteral("углеродистые*")));
    EXPECT_EQ(h.groupList()->currentText(), QStringLiteral("Углеродистые*"));
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("Звезда="));

    h.openAndLoad(resistor(QStringLiteral("5"), 470, QStringLiteral("УГЛЕРОДИСТЫЕ")));
    EXPECT_EQ(h.groupList()->currentText(), kGroup);
    // The names match although the letter case differs. Had the capacitor group of the same name
    // been taken, the symbol would be "Ёмк=" and box 10 would be greyed, as "-" marks an unused
    // parameter.
    EXPECT_EQ(h.symbolLabel(3)->text(), QStringLiteral("Uмакс="));
    EXPECT_TRUE(h.valueBox(10)->isEnabled());
}

TEST_F(ResistorForm, ACategoryWithoutGroupsHidesTheFormAgain) {
    // The fixture's own harness already has groups, so an empty one is needed.
    PartEditHarness x(Category::Resistors);
    x.form->open(resistor());
    EXPECT_TRUE(x.form->isVisible());
    x.env.clock.advance(100);
    EXPECT_EQ(x.status(), v().noGroups);
    EXPECT_FALSE(x.form->isVisible());
}

TEST_F(ResistorForm, WithoutADatabaseTheListReportsItsError) {
    PartEditHarness x(Category::Resistors, false);
    x.form->open(resistor());
    EXPECT_EQ(x.status(), QStringLiteral("Ошибка 1003 (резисторы: правка)"));
    // Longer than the whole loading takes, so no later step can still bring in values.
    x.env.clock.advance(1300);
    EXPECT_TRUE(x.form->isVisible());
    EXPECT_FALSE(x.form->isPreset());
    // Without presets the press is ignored, so not even a check's box appears.
    x.press();
    EXPECT_TRUE(x.env.boxes.shown().empty());
}

TEST_F(ResistorForm, DatabaseFailuresReportTheirCodesAndWriteNothing) {
    // Each case removes a table just before a different step needs it. The status texts differ
    // slightly in their brackets, which tells which step reported the failure.
    struct Case {
        const char* what;
        int failAfterMs;  // the table goes away this long after the opening (-1: before it)
        QString table;
        QString status;
        bool preset;    // the part's values reached their boxes
        bool groupBox;  // a save stops at the group check
    };
    // Without GS at the opening nothing loads. Dropped at 100 ms, after the list was filled, it
    // costs only the definitions: the values still arrive, but the save stops at the group check.
    // At 1300 ms the form is fully loaded, so the failure comes from the save's first look at the
    // parts.
    const std::vector<Case> cases = {
        {"group list", -1, "GS", "Ошибка 1005 (резисторы: правка)", false, false},
        {"definitions", 100, "GS", "Ошибка 1005 (резисторы)", true, true},
        {"duplicate test", 1300, "Resistors", "Ошибка 1005 (резисторы:правка)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartEditHarness x(Category::Resistors);
        x.addGroup(2, kGroup, {"R;Ohm", "P;W", "a;b"});
        x.addPart(5, "-", kGroup, 12, kComment, {"4700", "0.25"});
        const auto drop = [&] { x.env.exec(QStringLiteral("DROP TABLE ") + c.table); };
        if (c.failAfterMs < 0) drop();
        x.form->open(resistor());
        // A case with -1 has already dropped its table and advances by 0 here. The full 1300 ms
        // further down then lets the remaining steps run out.
        x.env.clock.advance(std::max(c.failAfterMs, 0));
        if (c.failAfterMs >= 0) drop();
        x.env.clock.advance(1300);
        EXPECT_EQ(x.form->isPreset(), c.preset);
        // The group is chosen only in the last case, where the definitions were loaded before the
        // table went away.
        EXPECT_EQ(x.form->groupChosen(), !c.groupBox && c.preset);
        if (c.groupBox) x.expectBox(v().noGroupChosen);
        x.commentBox()->setText(QStringLiteral("изменён"));
        x.save();
        EXPECT_EQ(x.env.boxes.shown().size(), c.groupBox ? 1u : 0u);
        EXPECT_EQ(x.status(), c.status);
        EXPECT_TRUE(x.form->isVisible());
        EXPECT_TRUE(x.updates.isEmpty());
        EXPECT_FALSE(x.form->isSaving());
    }
}

TEST_F(ResistorForm, CancelHidesAndTheLoadingGoesOn) {
    h.form->open(resistor());
    // At 500 ms the group is selected but definitions and values are still to come. The 800 ms
    // after the cancel carry the hidden form past its last step.
    h.env.clock.advance(500);
    h.child<QPushButton>(QStringLiteral("CancelButton"))->click();
    EXPECT_FALSE(h.form->isVisible());
    h.env.clock.advance(800);
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));
    EXPECT_TRUE(h.partRow(5).value(4) == kComment);

    // The close box only hides the form too; nothing it shows is reset.
    h.openAndLoad(resistor());
    h.commentBox()->setText(QStringLiteral("набранное"));
    h.form->close();
    EXPECT_FALSE(h.form->isVisible());
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("набранное"));
    EXPECT_EQ(h.groupList()->currentText(), kGroup);
    EXPECT_EQ(h.partRow(5).value(4), kComment);
}

TEST_F(ResistorForm, ValueBoxesTakeOnlyNumbers) {
    h.openAndLoad(resistor());
    NumberBox* box = h.valueBox(3);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    box->setFocus();
    box->selectAll();
    // The text stays as typed until Enter, which then drops the trailing zero.
    QTest::keyClicks(box, QStringLiteral("12.50"));
    EXPECT_EQ(box->text(), QStringLiteral("12.50"));
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(box->text(), QStringLiteral("12.5"));
    // Neither a letter nor a comma is accepted; the decimal sign is the point.
    QTest::keyClicks(box, QStringLiteral("x,"));
    EXPECT_EQ(box->text(), QStringLiteral("12.5"));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Deleting everything leaves a zero, so the box is never empty.
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("-"));
    // A lone minus must be allowed, or no negative number could be typed from the start. It is not
    // a number yet, so real() is empty and Enter leaves the text alone.
    EXPECT_EQ(box->text(), QStringLiteral("-"));
    EXPECT_FALSE(box->real().has_value());
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(box->text(), QStringLiteral("-"));
    // The unit is chosen from the list, never typed.
    EXPECT_FALSE(h.unitList()->isEditable());
    EXPECT_EQ(h.unitList()->count(), 3);
}

// What differs for capacitors.
TEST(CapacitorForm, UsesItsOwnUnitsRangeAndTexts) {
    PartEditHarness h(Category::Capacitors);
    const PartEditValues& v = partEditValues(Category::Capacitors);
    h.addGroup(2, QStringLiteral("Электролит"), {"C;pF", "U;V", "ESR;Ом"});
    h.addPart(5, "-", QStringLiteral("Электролит"), 2, "-", {"4700", "16", "0.05"});
    PartEditSelection p;
    p.group = QStringLiteral("Электролит");
    p.comment = QStringLiteral("-");
    p.id = QStringLiteral("5");
    // A tenth of the stored 4700 again, but in picofarads, so it shows as 4.7 нФ.
    p.nominal = 470;
    p.rating = QStringLiteral("16");
    p.values[2] = QStringLiteral("0.05");
    h.openAndLoad(p);
    EXPECT_EQ(h.unitList()->currentText(), QStringLiteral("нФ"));
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));

    h.nominalBox()->setText(QStringLiteral("10000.01"));
    // Index 2 is мкФ here, and 10000.01 is just above the upper limit. The unit stays selected for
    // the saves that follow, which is why 10000 is later stored as 10000000000 pF.
    h.unitList()->setCurrentIndex(2);
    h.expectBox(v.nominalError);
    h.save();
    EXPECT_EQ(h.lastBox().text,
              QStringLiteral("        Недопустимые данные!\r\nВведите значение от 0.01 пФ до 10 000 мкФ "));
    h.nominalBox()->setText(QStringLiteral("10000"));
    h.ratingBox()->setText(QStringLiteral("100000.0004"));
    h.expectBox(QStringLiteral("      Недопустимые данные!\r\nВведите значение 0.001 до 100 000 В "));
    h.save();
    // 100000.0004 was refused before rounding, though it would round to the limit. 99999.9996 is
    // within the range, passes and is then rounded up to the stored 100000.
    h.ratingBox()->setText(QStringLiteral("99999.9996"));
    h.save();
    EXPECT_EQ(h.status(), QStringLiteral("Параметры конденсатора успешно исправлены"));
    const QStringList row = h.partRow(5);
    EXPECT_EQ(row.value(5), QStringLiteral("10000000000.0"));
    EXPECT_EQ(row.value(6), QStringLiteral("100000.0"));
    EXPECT_EQ(row.value(7), QStringLiteral("0.05"));
}

}  // namespace
}  // namespace velmora::test
