/*
 * Tests the form that edits one stored part in the categories whose parts carry a marking, mostly
 * on transistors. A test fills the tables through the harness, opens the form on a
 * PartEditSelection and lets a hand-driven clock run the staged loading. It then types into the
 * fields, saves, and compares the status text, field colours, message boxes and stored rows.
 * Expected boxes have to be queued before the save that raises them. The last suite repeats the
 * marking checks with each named category's own limits and texts.
 */
#include "PartEditHarness.h"

#include "forms/parts/PartEditValues.h"

namespace velmora::test {
namespace {

// Raw SQL in some tests below spells this name out again, so a change here has to be made in those
// statements too.
const QString kGroup = QStringLiteral("Биполярные");
const QString kEmptyMarking = QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа ");
const QString kFirstParameterError = QStringLiteral(
    "              Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц\r\n"
    "          Значение не может быть равно 0");
const QString kParameterError =
    QStringLiteral("          Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц");

// Builds what the page hands to the form. The defaults mirror row 17 of the fixture; ID and group
// must agree with the stored row, or a save ends as not found.
PartEditSelection transistor(const QString& id = QStringLiteral("17"), const QString& marking = QStringLiteral("КТ3102"),
                             const QString& group = kGroup) {
    PartEditSelection p;
    p.marking = marking;
    p.group = group;
    p.comment = QStringLiteral("-");
    p.id = id;
    const QStringList values{"0.7", "12", "-3.25", "0", "5", "6", "7", "8", "9", "10"};
    // k counts from 1 like the parameter numbers and valueBox(k), while the arrays count from 0,
    // hence k - 1.
    for (int k = 1; k <= 10; ++k) p.values[k - 1] = values[k - 1];
    return p;
}

// GoogleTest builds a new fixture for each test, so rows changed, groups added and boxes shown in
// one test do not reach the next. Part 17 is the one edited; part 18 is mainly the bystander that
// must stay as it was.
class TransistorForm : public ::testing::Test {
protected:
    TransistorForm() : h(Category::Transistors) {
        // Each definition is symbol and unit around a semicolon: "Uкэ;В" gives the label "Uкэ="
        // and the unit "В", while "h21э;" leaves the unit empty. Four definitions mean that value
        // boxes 1 to 4 are enabled and 5 to 10 are not.
        h.addGroup(2, kGroup, {"Uкэ;В", "Iк;мА", "h21э;", "Fгр;МГц"});
        // Uses all ten parameters, so choosing this group makes every value box take part in the
        // checks.
        h.addGroup(3, QStringLiteral("Полевые"), {"Uси;В", "Iс;А", "Rси;Ом", "Ciss;пФ", "Qg;нКл", "Vth;В", "P;Вт",
                                                  "T;°C", "Корпус;", "Масса;г"});
        // The same name among diodes, with other definitions.
        h.addGroup(4, kGroup, QStringLiteral("Diodes"), {"Uобр;В", "Iпр;А", "x;y", "x;y", "x;y"});
        h.addPart(17, QStringLiteral("КТ3102"), kGroup, 25, QStringLiteral("-"),
                  {"0.7", "12", "-3.25", "0", "5", "6", "7", "8", "9", "10"});
        h.addPart(18, QStringLiteral("КТ315Б"), kGroup, 100, QStringLiteral("в коробке \"Б\""), {"20"});
    }
    const PartEditValues& v() const { return partEditValues(Category::Transistors); }

    PartEditHarness h;
};

TEST_F(TransistorForm, LoadsMarkingGroupAndTheTenValues) {
    h.form->open(transistor());
    EXPECT_EQ(h.markingBox()->text(), QStringLiteral("КТ3102"));
    EXPECT_EQ(h.commentBox()->text(), QStringLiteral("-"));
    // Loading comes in stages. By 800 ms the group and its definitions are in place, but the
    // part's values are not.
    h.env.clock.advance(800);
    EXPECT_EQ(h.groupList()->currentText(), kGroup);
    // Looked up among the transistor groups only.
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(h.valueBox(k)->isEnabled()) << k;
    for (int k = 5; k <= 10; ++k) EXPECT_FALSE(h.valueBox(k)->isEnabled()) << k;
    EXPECT_EQ(h.symbolLabel(1)->text(), QStringLiteral("Uкэ="));
    EXPECT_EQ(h.unitLabel(2)->text(), QStringLiteral("мА"));
    EXPECT_EQ(h.unitLabel(3)->text(), QString());
    // Still the placeholder; the part's own 0.7 is expected only after the further 400 ms.
    EXPECT_EQ(h.valueBox(1)->text(), QStringLiteral("0.000"));
    h.env.clock.advance(400);
    const QStringList values{"0.7", "12", "-3.25", "0", "5", "6", "7", "8", "9", "10"};
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(h.valueBox(k)->text(), values[k - 1]) << k;
}

TEST_F(TransistorForm, WritesThePartByItsIdentifier) {
    const QStringList other = h.partRow(18);
    h.openAndLoad(transistor());
    // Typed values are stored as checked; the ones the group does not use
    // keep what is stored, as does every value left as shown.
    h.valueBox(2)->setText(QStringLiteral("12.000"));
    // Values are rounded to three decimals, so 3.14159 is stored as 3.142. The 12.000 above is the
    // same number as before and comes back in the box as 12.
    h.valueBox(3)->setText(QStringLiteral("3.14159"));
    h.save();
    EXPECT_EQ(h.status(), v().success);
    EXPECT_EQ(h.updates, QStringList{v().success});
    EXPECT_FALSE(h.form->isVisible());
    EXPECT_EQ(h.valueBox(2)->text(), QStringLiteral("12"));
    // The row reads ID, marking, group, stock, comment, then Par1 to Par10. The stock of 25 must
    // survive the edit, and Par5 to Par10 keep their values although their boxes were disabled.
    EXPECT_EQ(h.partRow(17), (QStringList{"17", "КТ3102", kGroup, "25", "-", "0.7", "12.0", "3.142", "0.0", "5.0",
                                          "6.0", "7.0", "8.0", "9.0", "10.0"}));
    // A group chosen that does not use a parameter shown in use clears it.
    h.addGroup(5, QStringLiteral("Малые «У»"), {"Uкэ;В"});
    // The selection still says -3.25 for Par3 while the row now holds 3.142. The save goes through
    // all the same, so an outdated parameter value does not count as a changed part here.
    h.openAndLoad(transistor());
    h.chooseGroup(QStringLiteral("Малые «У»"));
    h.save();
    // The old group used Par1 to Par4 and the new one only Par1, so Par2 to Par4 become 0. Par5 to
    // Par10 were in use in neither group and stay.
    EXPECT_EQ(h.partRow(17), (QStringList{"17", "КТ3102", "Малые «У»", "25", "-", "0.7", "0.0", "0.0", "0.0", "5.0",
                                          "6.0", "7.0", "8.0", "9.0", "10.0"}));
    EXPECT_EQ(h.partRow(18), other);
}

TEST_F(TransistorForm, AGroupChosenWhileLoadingClearsWhatThePartsOwnGroupUsed) {
    h.addGroup(5, QStringLiteral("Малые «У»"), {"Uкэ;В"});
    // Chosen before the part's own definitions are read, and after them but
    // before the values are shown: either way the part's group used Par2..Par4.
    for (const int chosenAt : {750, 900}) {
        SCOPED_TRACE(chosenAt);
        // Puts the row back for the second pass. The first pass moved it to another group and
        // cleared Par2 to Par4, so without this the save would not find the part in the group that
        // transistor() names.
        h.env.exec(QStringLiteral("UPDATE Transistors SET UGR='Биполярные', Par2=12, Par3=-3.25, Par4=0 WHERE ID=17"));
        h.form->open(transistor());
        h.env.clock.advance(chosenAt);
        h.chooseGroup(QStringLiteral("Малые «У»"));
        // Brings both passes to 1300 ms in total, past the end of loading, so that only the moment
        // of the choice differs.
        h.env.clock.advance(1300 - chosenAt);
        h.save();
        EXPECT_EQ(h.status(), v().success);
        EXPECT_EQ(h.partRow(17), (QStringList{"17", "КТ3102", "Малые «У»", "25", "-", "0.7", "0.0", "0.0", "0.0",
                                              "5.0", "6.0", "7.0", "8.0", "9.0", "10.0"}));
    }
}

TEST_F(TransistorForm, QuotesAndPlaceholdersAreStoredAsTyped) {
    h.openAndLoad(transistor());
    // The apostrophe would end an SQL literal if it were not escaped, and %2 would be replaced if
    // the statement were filled in by successive substitutions. The comment below tries the same
    // with %4 and both kinds of quotes.
    h.markingBox()->setText(QStringLiteral("К'Т%2"));
    h.commentBox()->setText(QStringLiteral("~ это \"%4\" и 'то' ~"));
    h.save();
    EXPECT_EQ(h.status(), v().success);
    const QStringList row = h.partRow(17);
    EXPECT_EQ(row.value(1), QStringLiteral("К'Т%2"));
    EXPECT_EQ(row.value(4), QStringLiteral("~ это \"%4\" и 'то' ~"));
}

TEST_F(TransistorForm, MarkingAndCommentChecks) {
    struct Case { const char* what; QString marking, comment, box; bool markingFails; };
    // The marking limit is 10 and the comment limit 30. The last comment has 29 letters, an emoji
    // and an exclamation mark: 31 characters, or 32 QString units because the emoji takes two.
    // Both counts are over the limit.
    const std::vector<Case> cases = {
        {"empty marking", "", "-", kEmptyMarking, true},
        {"11 characters", "КТ3102ЕМ-12", "-", v().markingTooLong, true},
        {"empty comment", "КТ3102", "", QStringLiteral("Введите комментарий. Не менее 1 символа "), false},
        {"31 characters with emoji", "КТ3102", QString(29, QChar(u'щ')) + QStringLiteral("🙂!"),
         QStringLiteral("Допустимая длина комментария-не более 30 символов.\r\nИсправьте "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.openAndLoad(transistor());
        h.markingBox()->setText(c.marking);
        h.commentBox()->setText(c.comment);
        h.expectBox(c.box);
        // One harness serves all the cases and its list of boxes keeps growing, so each case
        // counts from where the previous one ended.
        const std::size_t before = h.env.boxes.shown().size();
        h.save();
        EXPECT_EQ(h.env.boxes.shown().size(), before + 1);
        EXPECT_EQ(fieldColour(c.markingFails ? static_cast<QWidget*>(h.markingBox()) : h.commentBox()),
                  kInvalidFieldColour);
        EXPECT_EQ(h.partRow(17).value(1), QStringLiteral("КТ3102"));
        EXPECT_TRUE(h.updates.isEmpty());
    }
    // Ten characters and blanks pass.
    h.openAndLoad(transistor());
    // Blank, eight characters, blank: exactly 10. Blanks count towards the length and are stored,
    // not trimmed.
    h.markingBox()->setText(QStringLiteral(" КТ3102ЕМ "));
    h.commentBox()->setText(QStringLiteral(" "));
    h.save();
    EXPECT_EQ(h.partRow(17).value(1), QStringLiteral(" КТ3102ЕМ "));
    EXPECT_EQ(fieldColour(h.markingBox()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.commentBox()), kValidFieldColour);
}

TEST_F(TransistorForm, AnEmptyMarkingIsPaintedBeforeItsBox) {
    h.openAndLoad(transistor());
    h.markingBox()->clear();
    h.commentBox()->clear();
    // Runs while the box is up, so it sees the colours at that moment. The comment is empty too
    // but keeps its untouched colour, because checking stops at the first field that fails.
    h.boxes.onShow = [this](const BoxRequest&) {
        EXPECT_EQ(fieldColour(h.markingBox()), kInvalidFieldColour);
        EXPECT_EQ(fieldColour(h.commentBox()), h.untouched);
    };
    h.expectBox(kEmptyMarking);
    h.save();
    EXPECT_EQ(h.env.boxes.shown().size(), 1u);
}

TEST_F(TransistorForm, TheFirstParameterMayNotBeZero) {
    struct Case { const char* typed; bool passes; const char* shown; };
    // Zero is tested after rounding: 0.0004 becomes 0.000 and is refused, 0.0006 becomes 0.001 and
    // passes. The range is tested before rounding, since 10000000.0004 would otherwise round to
    // the permitted limit. A refused field keeps the typed text, an accepted one shows the rounded
    // value.
    const Case cases[] = {{"0", false, "0"},          {"-0", false, "-0"},        {"0.0004", false, "0.0004"},
                          {"-0.0004", false, "-0.0004"}, {"0.0006", true, "0.001"}, {"10000000", true, "10000000"},
                          {"10000000.0004", false, "10000000.0004"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.openAndLoad(transistor());
        h.valueBox(1)->setText(QString::fromUtf8(c.typed));
        if (!c.passes) h.expectBox(kFirstParameterError);
        h.save();
        EXPECT_EQ(h.valueBox(1)->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(fieldColour(h.valueBox(1)), c.passes ? kValidFieldColour : kInvalidFieldColour);
    }
}

TEST_F(TransistorForm, OtherParametersAcceptZeroAndFailOutOfRange) {
    h.openAndLoad(transistor());
    h.chooseGroup(QStringLiteral("Полевые"));
    h.valueBox(2)->setText(QStringLiteral("0.0004"));
    h.valueBox(3)->setText(QStringLiteral("12.3456"));
    // Would round to the permitted -10000000, but is refused as typed.
    h.valueBox(4)->setText(QStringLiteral("-10000000.0004"));
    h.valueBox(5)->setText(QStringLiteral("1e"));
    h.expectBox(kParameterError);
    h.save();
    // Fields ahead of the failing one are already rewritten and coloured, even though nothing is
    // saved. Unlike the first parameter, this one may round to 0.
    EXPECT_EQ(h.valueBox(2)->text(), QStringLiteral("0"));
    EXPECT_EQ(h.valueBox(3)->text(), QStringLiteral("12.346"));
    EXPECT_EQ(fieldColour(h.valueBox(3)), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.valueBox(4)), kInvalidFieldColour);
    EXPECT_EQ(h.valueBox(5)->text(), QStringLiteral("1e"));
    // Box 4 ended the checking, so the malformed text in box 5 was never looked at.
    EXPECT_EQ(fieldColour(h.valueBox(5)), h.untouched);
    EXPECT_EQ(h.partRow(17).value(2), kGroup);
}

TEST_F(TransistorForm, AnyOtherPartOfTheSameMarkingAndGroupIsADuplicate) {
    // Whatever the stock reads, -1 and NULL included.
    h.addPart(19, QStringLiteral("КТ3102"), kGroup, -1, QStringLiteral("минус один"), {"1"});
    h.env.exec(QStringLiteral("INSERT INTO Transistors VALUES (20, 'КТ3102', 'Биполярные', NULL, '-', 1,0,0,0,0,0,0,0,0,0)"));
    h.addPart(21, QStringLiteral("КТ3102"), QStringLiteral("Полевые"), 1, QStringLiteral("-"), {"1"});
    const QList<QStringList> before = h.allParts();
    h.openAndLoad(transistor());
    h.commentBox()->setText(QStringLiteral("изменён"));
    // Rows 19 and 20 both match, and two boxes with the same text follow each other; answering
    // Cancel to the first does not hold back the second. The marking itself was not edited, so the
    // duplicate test also runs when only the comment changed.
    h.expectBox(v().duplicateFound, BoxAnswer::Cancel);
    h.expectBox(v().duplicateFound);
    h.save();
    EXPECT_EQ(h.env.boxes.shown().size(), 2u);
    EXPECT_EQ(h.lastBox().caption, QStringLiteral("Совпадение найдено"));
    EXPECT_EQ(h.status(), v().duplicateStatus);
    EXPECT_EQ(h.allParts(), before);
    EXPECT_TRUE(h.form->isVisible());

    // Another group has its own markings.
    h.chooseGroup(QStringLiteral("Полевые"));
    // The marking has to change as well, because row 21 already holds КТ3102 in this group.
    h.markingBox()->setText(QStringLiteral("КТ3102А"));
    h.save();
    EXPECT_EQ(h.status(), v().success);
    EXPECT_EQ(h.partRow(17).value(2), QStringLiteral("Полевые"));
}

TEST_F(TransistorForm, ASaveAddressesThePartItWasStartedFor) {
    h.openAndLoad(transistor());
    h.commentBox()->setText(QStringLiteral("первый"));
    // Only starts the save, so the test can step in between its delayed statements; save() would
    // see it through to the end.
    h.press();
    h.env.clock.advance(150);  // the duplicate test is done, the update pending
    // The form is opened for another part meanwhile.
    h.form->open(transistor(QStringLiteral("18"), QStringLiteral("КТ315Б")));
    // The pending update now runs, 250 ms after the press. It must use the ID and texts taken when
    // the save began, not those of part 18, which the form is now opened for.
    h.env.clock.advance(100);
    EXPECT_EQ(h.partRow(17).value(4), QStringLiteral("первый"));
    EXPECT_EQ(h.partRow(18).value(4), QStringLiteral("в коробке \"Б\""));
    EXPECT_EQ(h.partRow(18).value(1), QStringLiteral("КТ315Б"));
}

// While the save runs the form takes no input ("Отмена" greyed), but the
// window's close box still hides it: the save goes on all the same.
TEST_F(TransistorForm, ClosingTheFormDoesNotStopASaveUnderWay) {
    h.openAndLoad(transistor());
    h.commentBox()->setText(QStringLiteral("после отмены"));
    h.press();
    EXPECT_FALSE(h.child<QPushButton>(QStringLiteral("CancelButton"))->isEnabled());
    h.form->close();
    EXPECT_FALSE(h.form->isVisible());
    h.env.clock.advance(300);
    EXPECT_EQ(h.partRow(17).value(4), QStringLiteral("после отмены"));
    // The update is still announced although the form is hidden, and finishing must not bring the
    // form back.
    EXPECT_EQ(h.updates, QStringList{v().success});
    EXPECT_FALSE(h.form->isVisible());
}

TEST_F(TransistorForm, APartChangedOnThePageMeanwhileIsNotOverwritten) {
    h.openAndLoad(transistor());
    // Moves the part behind the form's back. The ID still exists but the group is no longer the
    // one shown, so the save must write nothing and leave the form open with the typed comment.
    h.env.exec(QStringLiteral("UPDATE Transistors SET UGR='Архивные' WHERE ID=17"));
    h.commentBox()->setText(QStringLiteral("поздно"));
    h.save();
    EXPECT_EQ(h.status(), v().notFound);
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_EQ(h.partRow(17).value(4), QStringLiteral("-"));
}

TEST_F(TransistorForm, ARefusedStatementReportsItsCode) {
    h.openAndLoad(transistor());
    // Only updates are refused, so the duplicate test passes and the failure comes from the write
    // itself.
    h.env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Transistors BEGIN SELECT RAISE(ABORT, 'нет'); END"));
    h.commentBox()->setText(QStringLiteral("отказано"));
    h.save();
    EXPECT_EQ(h.status(), QStringLiteral("Ошибка 1005 (транзисторы:правка)"));
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_TRUE(h.updates.isEmpty());
    // The saving state has to end after a failure too, otherwise the form would go on refusing
    // input.
    EXPECT_FALSE(h.form->isSaving());
}

// What differs between the named categories.
struct NamedCase {
    Category category;
    int longest;
    QString marking;  // a marking of the longest length
    // Written out in the cases rather than read from partEditValues, so a changed text there makes
    // the test fail.
    QString success, duplicate;
};

// Holds no harness of its own, because the harness needs the category and the test body takes that
// from GetParam().
class EveryNamedCategory : public ::testing::TestWithParam<NamedCase> {};

TEST_P(EveryNamedCategory, ChecksItsOwnMarkingLengthAndSaves) {
    const NamedCase& c = GetParam();
    PartEditHarness h(c.category);
    const PartEditValues& v = partEditValues(c.category);
    h.addGroup(2, QStringLiteral("Группа \"А\""), {"a;b"});
    h.addPart(3, QStringLiteral("старый"), QStringLiteral("Группа \"А\""), 1, QStringLiteral("-"), {"1"});
    h.addPart(4, c.marking, QStringLiteral("Группа \"А\""), 1, QStringLiteral("-"), {"1"});
    // transistor() serves every category, since it only fills in a selection. Its parameter values
    // differ from the stored 1, which does not prevent the final save.
    PartEditSelection p = transistor(QStringLiteral("3"), QStringLiteral("старый"), QStringLiteral("Группа \"А\""));
    h.openAndLoad(p);
    // One character over the limit, 11 or 31. The form stays open after this refusal and the next,
    // so all three saves run on a single opening.
    h.markingBox()->setText(c.marking + QStringLiteral("ъ"));
    h.expectBox(fillText(QStringLiteral("Допустимая длина маркировки-%1 символов.Исправьте "),
                         {QString::number(c.longest)}));
    h.save();
    h.markingBox()->setText(c.marking);
    h.expectBox(c.duplicate);
    h.save();
    // expectBox is also used with mere fragments of a text, so the whole text is compared here.
    EXPECT_EQ(h.lastBox().text, c.duplicate);
    // Removes the other holder of the marking, so the same input that was just refused now passes.
    h.env.exec(QStringLiteral("DELETE FROM ") + h.d.table + QStringLiteral(" WHERE ID=4"));
    h.save();
    EXPECT_EQ(h.status(), c.success);
    EXPECT_EQ(h.partRow(3).value(1), c.marking);
    EXPECT_EQ(v.success, c.success);
}

// Resistors and capacitors are left out: they are told apart by nominal value and have no marking
// to check. Each marking below must be exactly as long as the number before it, or the test with
// one added character misses the limit.
INSTANTIATE_TEST_SUITE_P(
    PartEdit, EveryNamedCategory,
    ::testing::Values(
        NamedCase{Category::Diodes, 10, QStringLiteral("1N4007-КД2"), QStringLiteral("Параметры диода успешно исправлены"),
                  QStringLiteral("В БД такой диод в выбранной подгруппе уже существует.\r\nВведите другую маркировку или "
                                 "группу.\r\n ")},
        NamedCase{Category::Transistors, 10, QStringLiteral("КТ3102ЕМ-1"),
                  QStringLiteral("Параметры транзистора успешно исправлены"),
                  QStringLiteral("В БД такой транзистор в выбранной подгруппе уже существует.\r\nВведите другую "
                                 "маркировку или группу.\r\n ")},
        NamedCase{Category::Chips, 10, QStringLiteral("КР1533ЛА3А"), QStringLiteral("Параметры микросхемы успешно исправлены"),
                  QStringLiteral("В БД такая микросхема в выбранной подгруппе уже существует.\r\nВведите другую "
                                 "маркировку или группу.\r\n ")},
        NamedCase{Category::Others, 30, QString(30, QChar(u'К')), QStringLiteral("Параметры элемента успешно исправлены"),
                  QStringLiteral("В БД такой элемент в выбранной подгруппе уже существует.\r\nВведите другую маркировку "
                                 "или группу.\r\n ")}));

}  // namespace
}  // namespace velmora::test
