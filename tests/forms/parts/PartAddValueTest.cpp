/*
 * These tests drive the part-adding form for resistors and capacitors as a user would: they fill
 * in fields, press the button, then compare message boxes, field colours and stored rows. The
 * parameterised suite runs once per row of kValues, so one test body covers both categories and
 * the table holds the differences. Two plain tests after it cover the order of the checks and the
 * limits of the free parameters. A box that a press will raise has to be announced with expect()
 * beforehand, and the fake clock is run out before rows are counted.
 */
#include "PartAddHarness.h"

#include "forms/parts/PartEditForm.h"

namespace velmora::test {
namespace {

// What differs between the two value forms.
struct ValueCase {
    Category category;
    // In list order, since the tests pick a unit by its index. Neighbouring units differ by a
    // factor of 1000, and values are stored in the first one.
    QStringList units;
    QString nominalCaption, ratingCaption;
    int ratingWidth;
    QString nominalTip, unitTip, ratingTip;
    // The nominal is rounded to two decimals, so the value just above the top needs a step of 0.01
    // to stay above it: 1000.01 МОм is refused, 1000 МОм is exactly 1 ГОм.
    QString topNominal, aboveNominal;  // in the last unit
    // The rating keeps three decimals, so here the smallest step that survives rounding is 0.001.
    QString topRating, aboveRating;
    // The error texts are compared whole, including the leading spaces and the line breaks.
    QString nominalError, ratingError, success;
};

const std::vector<ValueCase> kValues = {
    {Category::Resistors, {"Ом", "кОм", "МОм"}, "Номинал", "Мощность", 58, "Сопротивление", "Ом,кОм,МОм", "Вт",
     "1000", "1000.01", "1000", "1000.001",
     "         Недопустимые данные!\r\nВведите значение от 0.01 Ом до 1 ГОм\r\n",
     "         Недопустимые данные!\r\nВведите значение от 0.001 до 1000 Вт\r\n",
     "резистор(ы) успешно добавлен(ы) в БД"},
    {Category::Capacitors, {"пФ", "нФ", "мкФ"}, "Ёмкость", "Напряжение", 68, "Ёмкость", "пФ,нФ,мкФ", "Вольты",
     "10000", "10000.01", "100000", "100000.001",
     "         Недопустимые данные!\r\nВведите значение от 0.01 пФ до 10 000 мкФ\r\n",
     "         Недопустимые данные!\r\nВведите значение от 0.001 до 100 000 В\r\n",
     "конденсатор(ы) успешно добавлен(ы) в БД"},
};

// A value form with the group "Выводные" chosen: parameters 3 and 5 in use.
struct Ready : PartAddHarness {
    explicit Ready(Category c) : PartAddHarness(c) {
        // The five entries name parameters 1 to 5 in order, and the "-" in fourth place leaves
        // parameter 4 unused. The group has to exist before choose() can pick it by name.
        addGroup(2, QStringLiteral("Выводные"),
                 {QStringLiteral("R;Ohm"), QStringLiteral("P;W"), QStringLiteral("ТКС;ppm"), QStringLiteral("-"),
                  QStringLiteral("Uмакс;В")});
        open();
        choose(QStringLiteral("Выводные"));
    }
};

class EveryValueForm : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EveryValueForm, ShowsItsNominalAndRatingControls) {
    const ValueCase& c = GetParam();
    PartAddHarness h(c.category);
    EXPECT_EQ(h.label("NominalLabel")->text(), c.nominalCaption);
    EXPECT_EQ(h.label("NominalLabel")->geometry(), QRect(25, 60, 58, 17));
    EXPECT_EQ(h.label("MultiplierLabel")->text(), QStringLiteral("Множитель"));
    EXPECT_EQ(h.label("RatingLabel")->text(), c.ratingCaption);
    EXPECT_EQ(h.label("RatingLabel")->geometry(), QRect(220, 60, c.ratingWidth, 17));
    EXPECT_EQ(h.nominalBox()->geometry(), QRect(15, 80, 75, 20));
    EXPECT_EQ(h.nominalBox()->toolTip(), c.nominalTip);
    EXPECT_EQ(h.unitList()->geometry(), QRect(105, 80, 70, 21));
    EXPECT_EQ(h.unitList()->toolTip(), c.unitTip);
    QStringList units;
    // The order matters as much as the content, because the other tests select units by position.
    for (int i = 0; i < h.unitList()->count(); ++i) units << h.unitList()->itemText(i);
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(h.unitList()->currentIndex(), 0);
    EXPECT_EQ(h.ratingBox()->geometry(), QRect(220, 80, 70, 20));
    EXPECT_EQ(h.ratingBox()->toolTip(), c.ratingTip);
}

// The adding and the editing form name the nominal's unit list alike: what
// it is the unit of.
TEST_P(EveryValueForm, TheUnitListIsNamedAsInTheEditingForm) {
    const ValueCase& c = GetParam();
    PartAddHarness h(c.category);
    PartEditForm editing(h.ctx, h.d);
    auto* editingList = editing.findChild<QComboBox*>(QStringLiteral("NominalUnitList"));
    // An assertion that ends the test, because the pointer is dereferenced below.
    ASSERT_NE(editingList, nullptr);
    EXPECT_EQ(h.unitList()->accessibleName(), c.nominalTip + QStringLiteral(": единица"));
    EXPECT_EQ(editingList->accessibleName(), h.unitList()->accessibleName());
}

TEST_P(EveryValueForm, StoresTheNominalScaledInEachUnit) {
    const ValueCase& c = GetParam();
    Ready h(c.category);
    // Typed once for three stores: the form must keep quantity, comment and parameters after a
    // successful store, or the later rows would differ. The quotes and the apostrophe must reach
    // the database unchanged.
    h.type({}, QStringLiteral("25"), QStringLiteral("Полка «2», ящик 'Б'"));
    h.parameterBox(3)->setText(QStringLiteral("-12.3456"));
    h.parameterBox(4)->setText(QStringLiteral("77"));  // not in use: stored as 0
    h.parameterBox(5)->setText(QStringLiteral("1e3"));
    // The typed 4.699 is rounded to 4.7 first and then scaled by 1, 1000 or 1000000. As the three
    // results differ, no store matches an earlier part and each adds a row.
    const QStringList par1{"4.7", "4700.0", "4700000.0"};
    for (int unit = 0; unit < 3; ++unit) {
        h.typeNominal(QStringLiteral("4.699"), unit, QStringLiteral("0.1234567"));
        h.store(c.success);
        EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("4.7"));
        EXPECT_EQ(h.ratingBox()->text(), QStringLiteral("0.123"));
        EXPECT_EQ(h.parameterBox(3)->text(), QStringLiteral("-12.346"));
    }
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 3);
    // Columns 3 to 6 are quantity, comment, nominal and rating, and the parameters from 3 on
    // follow. The 77 typed into unused parameter 4 comes back as 0.0, and 1e3 as 1000.0. New IDs
    // start at 2, after a row that parts() does not return.
    for (int unit = 0; unit < 3; ++unit)
        EXPECT_EQ(rows[unit], (QStringList{QString::number(unit + 2), "<NULL>", "Выводные", "25",
                                           "Полка «2», ящик 'Б'", par1[unit], "0.123", "-12.346", "0.0", "1000.0",
                                           "0.0", "0.0", "0.0", "0.0", "0.0"}))
            << unit;
    EXPECT_EQ(h.status(), c.success);
    EXPECT_EQ(h.storedCount(), 3);
}

TEST_P(EveryValueForm, RefusesANominalOutsideItsRange) {
    const ValueCase& c = GetParam();
    Ready h(c.category);
    h.type({}, QStringLiteral("1"), QStringLiteral("-"));
    struct Refusal {
        QString typed;
        int unit;
        QString shown;
    };
    // The field shows the value as it was read: 0.004 rounds to 0, and empty text or a lone "-"
    // also reads as 0. 1e300 is written out in full digits without an exponent, while 1e400 is too
    // large for a double and ends up as 0.
    const std::vector<Refusal> refusals = {
        {"0.004", 0, "0"}, {"", 0, "0"},   {"-5", 1, "-5"},         {c.aboveNominal, 2, c.aboveNominal},
        {"-", 0, "0"},     {"1e300", 2, "1" + QString(300, '0')}, {"1e400", 1, "0"},
    };
    for (const Refusal& r : refusals) {
        h.typeNominal(r.typed, r.unit, QStringLiteral("1"));
        // Painted valid first, so that the invalid colour found below comes from this press and
        // not from the previous round.
        paintField(h.nominalBox(), kValidFieldColour);
        h.env.boxes.expect(BoxAnswer::Ok);
        h.press();
        ASSERT_NE(h.lastBox(), nullptr);
        EXPECT_EQ(h.lastBox()->text, c.nominalError) << r.typed.toStdString();
        EXPECT_EQ(h.lastBox()->caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(h.nominalBox()->text(), r.shown) << r.typed.toStdString();
        EXPECT_EQ(fieldColour(h.nominalBox()), kInvalidFieldColour) << r.typed.toStdString();
        EXPECT_FALSE(h.form->isStoring());
    }
    h.env.clock.runAll();
    // The one row counted is there from the start, so none of the refusals stored anything, not
    // even after the pending timers ran.
    EXPECT_EQ(h.partCount(), 1);
    // The bounds themselves pass: 0.01 in the first unit and the top in the last.
    h.typeNominal(QStringLiteral("0.01"), 0, QStringLiteral("1"));
    h.store(c.success);
    h.typeNominal(c.topNominal, 2, QStringLiteral("1"));
    h.store(c.success);
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(5), QStringLiteral("0.01"));
    // Both tops are scaled by 1000000 from the last unit: 1000 МОм gives 1000000000 ohms, 10000
    // мкФ gives 10000000000 picofarads.
    EXPECT_EQ(rows[1].value(5), c.category == Category::Resistors ? QStringLiteral("1000000000.0")
                                                                  : QStringLiteral("10000000000.0"));
}

TEST_P(EveryValueForm, RefusesARatingOutsideItsRangeAfterTheNominalPassed) {
    const ValueCase& c = GetParam();
    Ready h(c.category);
    h.type({}, QStringLiteral("1"), QStringLiteral("-"));
    // Besides the value just above the top, these are one that rounds to 0, one that is no number,
    // a negative one and a huge one.
    for (const QString& rating : {c.aboveRating, QStringLiteral("0.0004"), QStringLiteral("."),
                                  QStringLiteral("-1"), QStringLiteral("1e20")}) {
        h.typeNominal(QStringLiteral("10"), 1, rating);
        paintField(h.nominalBox(), kInvalidFieldColour);
        // The rating's box comes first; the nominal turns white only after it.
        QColor nominalAtBox;
        // Takes the colour at the moment the box opens, as the final colour alone would not reveal
        // the order. The hook refers to a variable of this loop round, so it must be cleared once
        // the loop is over.
        h.watched.onShow = [&](const BoxRequest&) { nominalAtBox = fieldColour(h.nominalBox()); };
        h.env.boxes.expect(BoxAnswer::Ok);
        h.press();
        ASSERT_NE(h.lastBox(), nullptr);
        EXPECT_EQ(h.lastBox()->text, c.ratingError) << rating.toStdString();
        EXPECT_EQ(nominalAtBox, kInvalidFieldColour);
        EXPECT_EQ(fieldColour(h.ratingBox()), kInvalidFieldColour);
        EXPECT_EQ(fieldColour(h.nominalBox()), kValidFieldColour);
    }
    h.watched.onShow = nullptr;
    h.env.clock.runAll();
    EXPECT_EQ(h.partCount(), 1);
    // The top passes, also when it is reached by rounding; 0.0006 becomes 0.001.
    for (const QString& rating : {c.topRating, c.topRating + ".0004", QStringLiteral("0.0006")}) {
        h.typeNominal(QStringLiteral("10"), 1, rating);
        // Removes the part stored in the previous round. The top and the top plus .0004 round to
        // the same rating, so the second would otherwise match the first and raise the merge
        // question. The row with ID 1 stays.
        h.env.exec(fillText(QStringLiteral("DELETE FROM %1 WHERE ID>1"), {h.d.table}));
        h.store(c.success);
    }
    EXPECT_EQ(h.ratingBox()->text(), QStringLiteral("0.001"));
    EXPECT_EQ(h.parts().value(0).value(6), QStringLiteral("0.001"));
}

TEST_P(EveryValueForm, AddsToTheStoredPartOfTheSameNominalRatingAndGroup) {
    const ValueCase& c = GetParam();
    Ready h(c.category);
    // Par1 holds ohms or picofarads: 4.7 in the second unit is 4700.
    h.addPart(9, "-", QStringLiteral("Выводные"), "12", QStringLiteral("старый"), {"4700", "0.25", "3"});
    // Differs from the part above only in what a match must tell apart, the rating: 0.5 against
    // 0.25. It must come through unchanged.
    h.addPart(7, "-", QStringLiteral("Выводные"), "1", QStringLiteral("другой"), {"4700", "0.5"});
    h.type({}, QStringLiteral("5"), QStringLiteral("новый"));
    h.typeNominal(QStringLiteral("4.7"), 1, QStringLiteral("0.25"));
    h.parameterBox(3)->setText(QStringLiteral("-"));  // not checked on a merge
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("чтобы добавить 5 ") + h.d.nounAccusative +
                                          QStringLiteral("(ов) к 12 шт,имеющихся в БД"));
    // The merge adds quantities only, 12 + 5 = 17. The stored comment and parameter 3 win over the
    // "новый" and "-" typed in the form.
    h.store(c.success);
    EXPECT_EQ(h.env.boxes.shown().front().caption, QStringLiteral("Совпадение найдено"));
    const auto rows = h.parts();
    ASSERT_EQ(rows.size(), 2);
    // Rows come back by ID, so part 7 is first although it was added second.
    EXPECT_EQ(rows[0].mid(3, 4), (QStringList{"1", "другой", "4700.0", "0.5"}));
    EXPECT_EQ(rows[1].mid(3, 5), (QStringList{"17", "старый", "4700.0", "0.25", "3.0"}));
}

// GoogleTest needs the generated names to be unique and made of ASCII letters, digits or
// underscores, so the table names must meet that too.
INSTANTIATE_TEST_SUITE_P(Categories, EveryValueForm, ::testing::ValuesIn(kValues),
                         [](const auto& info) { return descriptor(info.param.category).table.toStdString(); });

// Each step repairs just the field that was refused, which lets the next press get one check
// further: quantity, comment, group, nominal.
TEST(PartAddValueChecks, RunInTheirOrderBeforeTheNominal) {
    PartAddHarness h(Category::Resistors);
    h.addGroup(2, QStringLiteral("SMD 0805"), {});
    h.open();
    h.typeNominal(QStringLiteral("0"), 0, QStringLiteral("0"));  // would fail, but comes last
    h.type({}, QStringLiteral("-"), QStringLiteral("-"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("от 0 до 100000000 Шт"));
    h.press();
    // Zero is a valid quantity, so this press gets past the first check and stops at the empty
    // comment.
    h.quantityBox()->setText(QStringLiteral("0"));
    h.commentBox()->clear();
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Введите комментарий"));
    h.press();
    h.commentBox()->setText(QStringLiteral("Лента"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не выбрана группа (тип резистора).Добавление резисторов"));
    h.press();
    EXPECT_EQ(h.nominalBox()->text(), QStringLiteral("0"));
    // Still the initial colour, which shows that the three earlier refusals ended before the
    // nominal was looked at.
    EXPECT_EQ(fieldColour(h.nominalBox()), h.untouched);
    h.choose(QStringLiteral("SMD 0805"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("от 0.01 Ом до 1 ГОм"));
    h.press();
    EXPECT_EQ(fieldColour(h.nominalBox()), kInvalidFieldColour);
    EXPECT_EQ(fieldColour(h.groupList()), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.quantityBox()), kValidFieldColour);
    h.env.clock.runAll();
    EXPECT_EQ(h.partCount(), 1);
}

TEST(PartAddValueChecks, AFreeParameterIsTestedOnlyForANewPart) {
    Ready h(Category::Capacitors);
    h.type({}, QStringLiteral("3"), QStringLiteral("-"));
    h.typeNominal(QStringLiteral("100"), 1, QStringLiteral("50"));
    // Refused although it would round to the bound itself: the parameter is compared as typed,
    // unlike the rating, where the top plus .0004 passes.
    h.parameterBox(5)->setText(QStringLiteral("-10000000.0004"));
    h.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("от -10 000 000.0 до 10 000 000.0 единиц"));
    h.press();
    h.env.clock.runAll();
    EXPECT_EQ(h.lastBox()->text, QStringLiteral("          Недопустимые данные!\r\nВведите значение от -10 000 000.0 "
                                                "до 10 000 000.0 единиц"));
    EXPECT_EQ(fieldColour(h.parameterBox(5)), kInvalidFieldColour);
    EXPECT_EQ(h.partCount(), 1);
    h.parameterBox(5)->setText(QStringLiteral("-10000000"));
    h.parameterBox(3)->setText(QStringLiteral("0"));  // 0 is a value like any other here
    h.store(QStringLiteral("конденсатор(ы) успешно добавлен(ы) в БД"));
    // From the nominal on: 100 нФ is 100000 picofarads, then the rating, parameter 3 as typed,
    // unused parameter 4 as 0.0, and parameter 5 at its lower bound, which is accepted.
    EXPECT_EQ(h.parts().value(0).mid(5, 5), (QStringList{"100000.0", "50.0", "0.0", "0.0", "-10000000.0"}));
}

}  // namespace
}  // namespace velmora::test
