/*
 * Follows a parameter search from the press to the SQL statement the form hands over. The press
 * checks and rounds the rows and fixes the group, values and comparisons; the count follows after
 * a delay on a clock the tests advance. The harness records each handed statement, and handedIds()
 * runs it on the test database, so both the text and the rows it finds can be checked. Tests that
 * search repeatedly reopen the form, enter the panel and choose the group again before each
 * further search. The named variant comes first, then the value variant with its scaled nominal
 * and its rating.
 */
#include "SearchFormHarness.h"
#include "numbers/NumberText.h"

#include <cmath>

namespace velmora::test {
namespace {

const QString kNotFoundCaption = QStringLiteral("Совпадений нет");
const QString kRowFailure =
    QStringLiteral("          Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц");

// Conditions for the unused lines from `from` to 10, as they stand in the statement. The number
// lies one below the lowest value a row accepts, -10000000, so a parameter within the accepted
// range always meets them. unused(4) gives seven conditions, Par4 to Par10; the callers add the "
// AND " on either side.
QString unused(int from) {
    QStringList parts;
    for (int k = from; k <= 10; ++k) parts << QStringLiteral("Par%1<>-10000001").arg(k);
    return parts.join(QStringLiteral(" AND "));
}

// ---- named variant, on the Transistors page

class NamedParameterSearch : public ::testing::Test {
protected:
    // In the order of their markings the three parts of the first group have the IDs 3, 2, 4, so a
    // result sorted by ID would be noticed. Par3 holds 50, 400 and 15, the values the boundary
    // cases are built around. Part 5 sits in another group, whose name has a quote and a percent
    // sign.
    void SetUp() override {
        h.addGroup(2, "Биполярные n-p-n", {"Uкэ;В", "Iк;мА", "h21э;раз"});
        h.addGroup(3, "Д'Арсонваль %13 «ВЧ»", {"F;МГц"});
        h.addPart(2, "КТ315Б", "Биполярные n-p-n", "в ленте", {"20", "100", "50"});
        h.addPart(3, "КТ3102Е", "Биполярные n-p-n", "малошумящий «Э»", {"20", "100", "400"});
        h.addPart(4, "КТ819Г", "Биполярные n-p-n", "-", {"100", "10000", "15"});
        h.addPart(5, "BF199", "Д'Арсонваль %13 «ВЧ»", "-", {"550"});
        h.enterParameters();
    }
    SearchFormHarness h{Category::Transistors};
};

TEST_F(NamedParameterSearch, FindsThePartsOfTheGroupThatMeetEveryCondition) {
    h.chooseGroup("Биполярные n-p-n");
    // Par1=20 keeps КТ315Б and КТ3102Е; the condition on Par3 then leaves only the second.
    h.setCondition(1, "=");
    h.valueBox(1)->setText("20");
    h.valueBox(3)->setText("100.0004");
    h.pressParameterFind();
    EXPECT_EQ(h.valueBox(3)->text(), QStringLiteral("100")) << "written back rounded to 0.001";
    EXPECT_EQ(fieldColour(h.valueBox(1)), kValidFieldColour);
    EXPECT_EQ(fieldColour(h.groupList()), kValidFieldColour);
    h.env.clock.advance(SearchForm::kParameterSearchDelayMs - 1);
    EXPECT_TRUE(h.handed.isEmpty()) << "counted 300 ms after the press";
    h.env.clock.advance(1);
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_EQ(h.handed[0],
              QStringLiteral("SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID FROM "
                             "Transistors WHERE Par1=20 AND Par2>=0 AND Par3>=100 AND ") +
                  unused(4) + QStringLiteral(" AND UGR='Биполярные n-p-n' AND UGR<>'-' ORDER BY Nam"));
    EXPECT_EQ(h.handedIds(), QStringList({"3"})) << "КТ315Б has too small a gain, КТ819Г another Uкэ";
    EXPECT_EQ(h.status(), QStringLiteral("транзисторы найдены"));
    EXPECT_FALSE(h.form->isVisible()) << "found: the form hides";
}

// One parameter's comparison at, just beyond and just short of the stored values (Par3: 400, 50, 15).
struct ConditionCase {
    // The comparison is set through its button and the value typed as text, so each case runs
    // through the form's own rounding before it reaches the statement.
    const char* op;
    const char* typed;
    QStringList ids;  // in the order of the markings; empty: nothing found
};

TEST_F(NamedParameterSearch, EveryComparisonHoldsAtItsBoundary) {
    const ConditionCase cases[] = {
        {">=", "50", {"3", "2"}},   {">=", "15", {"3", "2", "4"}}, {">=", "400.001", {}},
        {"<=", "50", {"2", "4"}},   {"<=", "400", {"3", "2", "4"}}, {"<=", "14.999", {}},
        {"=", "50", {"2"}},         {"=", "50.0004", {"2"}},        {"=", "50.001", {}},
        {"=", "-15", {}},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.typed);
        // Brings the form back after a round that hid it. The parameter criterion is still
        // selected from SetUp, so the button alone leads into the panel.
        h.open();
        h.button("ChoiceFindButton")->click();
        h.env.clock.advance(SearchForm::kGroupListDelayMs);
        h.chooseGroup("Биполярные n-p-n");
        h.setCondition(3, QString::fromUtf8(c.op));
        h.valueBox(3)->setText(QString::fromUtf8(c.typed));
        if (c.ids.isEmpty()) h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
        // The record keeps growing over the cases, so each one is measured against the size before
        // its press.
        const auto before = h.handed.size();
        h.pressParameterFind();
        h.waitParameterSearch();
        ASSERT_EQ(h.handed.size(), before + 1);
        EXPECT_TRUE(h.handed.back().contains(QStringLiteral("Par3") + QString::fromUtf8(c.op)));
        EXPECT_EQ(h.handedIds(), c.ids);
        EXPECT_EQ(h.status(), c.ids.isEmpty() ? QStringLiteral("транзисторы не найдены")
                                              : QStringLiteral("транзисторы найдены"));
        EXPECT_EQ(h.form->isVisible(), c.ids.isEmpty());
    }
}

TEST_F(NamedParameterSearch, NothingFoundIsToldAndTheStatementStillGoesToThePage) {
    h.chooseGroup("Биполярные n-p-n");
    h.setCondition(2, "<=");
    // A valid value, but the stored Par2 are 100, 100 and 10000, so nothing is at or below it.
    h.valueBox(2)->setText("-5");
    h.env.boxes.expect(BoxAnswer::Ok,
                       "транзисторов,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия ");
    h.pressParameterFind();
    h.waitParameterSearch();
    // Exactly one box in the whole test: the press passed its checks silently and the count alone
    // reported.
    ASSERT_EQ(h.env.boxes.shown().size(), 1u);
    EXPECT_EQ(h.env.boxes.shown()[0].caption, kNotFoundCaption);
    EXPECT_EQ(h.env.boxes.shown()[0].icon, BoxIcon::Warning);
    EXPECT_EQ(h.status(), QStringLiteral("транзисторы не найдены"));
    EXPECT_TRUE(h.form->isVisible());
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_TRUE(h.handedIds().isEmpty());
}

TEST_F(NamedParameterSearch, AGroupNameWithAQuoteAndAPlaceholderIsFoundAsItReads) {
    // The quote has to be doubled inside the SQL literal. "%13" looks like a place marker of
    // QString::arg and would be replaced if the name were inserted before a later arg() call.
    h.chooseGroup("Д'Арсонваль %13 «ВЧ»");
    EXPECT_TRUE(h.form->groupChosen());
    h.valueBox(1)->setText("500");
    h.pressParameterFind();
    h.waitParameterSearch();
    EXPECT_EQ(h.handedIds(), QStringList({"5"}));
    EXPECT_TRUE(h.handed.back().contains(QStringLiteral("UGR='Д''Арсонваль %13 «ВЧ»'")));
}

TEST_F(NamedParameterSearch, WhatWasOnScreenAtThePressIsSearched) {
    h.chooseGroup("Биполярные n-p-n");
    h.valueBox(3)->setText("300");
    h.pressParameterFind();
    // Changed while the count waits: neither the count nor the page sees it.
    h.setCondition(3, "<=");
    h.valueBox(3)->setText("1");
    h.env.clock.advance(100);
    // Only the shown entry changes: without the activated signal, which chooseGroup sends as well,
    // no definitions are loaded for the other group.
    h.groupList()->setCurrentIndex(h.groupList()->findText("Д'Арсонваль %13 «ВЧ»"));
    h.waitParameterSearch();
    ASSERT_EQ(h.handed.size(), 1);
    // Par3>=300 matches the stored 400 alone. Had the count read the screen again, Par3<=1 would
    // have found nothing.
    EXPECT_EQ(h.handedIds(), QStringList({"3"}));
    EXPECT_TRUE(h.handed[0].contains(QStringLiteral("Par3>=300 AND")));
    EXPECT_EQ(h.status(), QStringLiteral("транзисторы найдены"));
}

TEST_F(NamedParameterSearch, TwoPressesWithinTheDelayGiveOneCountWithTheSecondsValues) {
    h.chooseGroup("Биполярные n-p-n");
    h.valueBox(3)->setText("300");
    h.pressParameterFind();
    // The second press comes at 200 ms and the count at 300 ms, so the second press replaces the
    // waiting conditions without restarting the delay.
    h.env.clock.advance(200);
    h.valueBox(3)->setText("60");
    h.setCondition(3, "<=");
    h.pressParameterFind();
    h.env.clock.advance(100);
    ASSERT_EQ(h.handed.size(), 1) << "the count comes 300 ms after the first press";
    // Par3<=60 matches 50 and 15; the first press, with Par3>=300, would have given part 3.
    EXPECT_EQ(h.handedIds(), QStringList({"2", "4"}));
    // Would let a count of the second press's own come through if there were one.
    h.env.clock.advance(1000);
    EXPECT_EQ(h.handed.size(), 1);
}

TEST_F(NamedParameterSearch, NoGroupChosenIsRefusedWithItsBox) {
    h.env.boxes.expect(BoxAnswer::Ok,
                       "Не выбрана группа (тип транзистора).Вы используете поиск \r\nтранзисторов по параметрам и "
                       "группе.Значит надо выбрать \r\nгруппу и задать условия.\r\nЛогично?! ");
    h.pressParameterFind();
    EXPECT_EQ(fieldColour(h.groupList()), kInvalidFieldColour);
    // Chosen, but pressed before the definitions have arrived.
    h.chooseGroup("Биполярные n-p-n", false);
    h.env.boxes.expect(BoxAnswer::Ok, "Не выбрана группа");
    h.pressParameterFind();
    // Serves two ends: it shows that neither refused press left a count behind, and it lets the
    // definitions arrive, without which the next press would be refused too.
    h.env.clock.advance(1000);
    EXPECT_TRUE(h.handed.isEmpty());
    // A valid press paints the list white again.
    h.pressParameterFind();
    EXPECT_EQ(fieldColour(h.groupList()), kValidFieldColour);
}

// A passing value is written back rounded, whereas a refused one stays exactly as typed for the
// user to correct.
struct RowCheckCase {
    const char* typed;
    bool passes;
    const char* shown;  // the box text afterwards
};

TEST_F(NamedParameterSearch, EachUsedRowChecksItsValue) {
    // The range is tested before the rounding: 10000000.0004 would round to the permitted 10000000
    // but is refused. A small negative value becomes "0" and not "-0", "1E3" is written out as
    // 1000, and "1e999" is too large for a double.
    const RowCheckCase cases[] = {
        {"10000000", true, "10000000"},       {"-10000000", true, "-10000000"},
        {"10000000.0004", false, "10000000.0004"}, {"-10000000.001", false, "-10000000.001"},
        {"1.2344", true, "1.234"},             {"1.2346", true, "1.235"},
        {"-0.0004", true, "0"},                {"1E3", true, "1000"},
        {"-", false, "-"},                     {"1e999", false, "1e999"},
        {"0.000", true, "0"},
    };
    h.chooseGroup("Биполярные n-p-n");
    for (const RowCheckCase& c : cases) {
        SCOPED_TRACE(c.typed);
        h.valueBox(1)->setText("1000000.23456");  // above every stored Par1: nothing matches
        h.valueBox(2)->setText(QString::fromUtf8(c.typed));
        const auto before = h.handed.size();
        // The two boxes open at different moments, the refusal during the press and the missing
        // matches during the count, so each is announced just before its step.
        if (!c.passes) h.env.boxes.expect(BoxAnswer::Ok, kRowFailure);
        h.pressParameterFind();
        EXPECT_EQ(h.valueBox(2)->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(h.valueBox(1)->text(), QStringLiteral("1000000.235")) << "the rows before keep their rounding";
        EXPECT_EQ(fieldColour(h.valueBox(2)), c.passes ? kValidFieldColour : kInvalidFieldColour);
        EXPECT_EQ(fieldColour(h.valueBox(1)), kValidFieldColour);
        if (c.passes) h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
        h.waitParameterSearch();
        EXPECT_EQ(h.handed.size(), before + (c.passes ? 1 : 0));
        // Entering the panel again and choosing the group puts passing and refused cases back to
        // the same starting state.
        h.open();
        h.button("ChoiceFindButton")->click();
        h.env.clock.advance(SearchForm::kGroupListDelayMs);
        h.chooseGroup("Биполярные n-p-n");
    }
}

TEST_F(NamedParameterSearch, TheFirstRowsBoxNamesZeroButAcceptsIt) {
    h.chooseGroup("Биполярные n-p-n");
    h.valueBox(1)->setText("-");
    h.env.boxes.expect(BoxAnswer::Ok, "Значение не может быть равно 0");
    h.pressParameterFind();
    EXPECT_EQ(fieldColour(h.valueBox(1)), kInvalidFieldColour);
    // Zero passes the check that "-" failed. The group's three parts all have Par1 and Par2 above
    // zero, so the search finds them and no box needs to be expected.
    h.valueBox(1)->setText("0");
    h.valueBox(2)->setText("0");
    h.pressParameterFind();
    h.waitParameterSearch();
    EXPECT_EQ(h.handed.size(), 1);
}

TEST_F(NamedParameterSearch, BackBetweenThePressAndTheCountStillCountsAndHandsOver) {
    h.chooseGroup("Биполярные n-p-n");
    h.pressParameterFind();
    // Leaves the panel while the count is still waiting. The lines are switched off by this, but
    // the conditions were fixed at the press.
    h.button("ParameterBackButton")->click();
    h.waitParameterSearch();
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_EQ(h.handedIds(), QStringList({"3", "2", "4"})) << "in the order of the markings";
    EXPECT_FALSE(h.form->isVisible());
}

TEST_F(NamedParameterSearch, AConnectionThatFailsIsToldAndTheStatementStillGoesOut) {
    h.chooseGroup("Биполярные n-p-n");
    // Swapped only after the group choice, because reading the definitions needs a working
    // connection. The new path names a file this test does not create.
    h.env.shared.driverSql = connectionStringFor(h.env.folder() + QStringLiteral("Перенесена.mdb"));
    h.pressParameterFind();
    // The error is already there before the clock moves, so the connection is tried during the
    // press and not only by the count.
    EXPECT_EQ(h.status(), QStringLiteral("Ошибка 1003 (транзисторы)"));
    h.waitParameterSearch();
    EXPECT_EQ(h.handed.size(), 1);
    // Without a successful count the form does not hide, although the statement has gone out.
    EXPECT_TRUE(h.form->isVisible());
}

// ---- what the other named pages differ in

struct NamedCase {
    // What varies between the named pages. `filter` is the condition after the group's and starts
    // with a space because it is appended directly; `table` also names the test instance.
    Category category;
    QString table, filter, found, notFound, notFoundBox;
};

// Chips is the odd one out: its statement has no condition against the "-" group, so the ordering
// follows directly after the group name.
const std::vector<NamedCase> kNamedCases = {
    {Category::Diodes, "Diodes", " AND UGR<>'-'", "Диоды найдены", "Диоды не найдены",
     "Диодов,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия "},
    {Category::Transistors, "Transistors", " AND UGR<>'-'", "транзисторы найдены", "транзисторы не найдены",
     "транзисторов,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия "},
    {Category::Chips, "Chips", "", "микросхемы найдены", "микросхемы не найдены",
     "микросхем,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия "},
    {Category::Others, "Others", " AND UGR<>'-'", "элементы найдены", "элементы не найдены",
     "элементов,удовлетворяющих условиям поиска не найдено.\r\nПопробуйте задать другие условия "},
};

class NamedPages : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedPages, CountAndHandOverWithTheirOwnTableAndTexts) {
    const NamedCase& c = GetParam();
    SearchFormHarness h(c.category);
    h.addGroup(2, "Группа", {"U;В", "-", "I;А"});
    h.addPart(2, "Деталь", "Группа", "-", {"5", "0", "2"});
    h.enterParameters();
    h.chooseGroup("Группа");
    h.setCondition(3, "=");
    h.valueBox(3)->setText("2");
    h.pressParameterFind();
    h.waitParameterSearch();
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_EQ(h.handed[0], QStringLiteral("SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,"
                                          "Par10,ID FROM ") +
                               c.table + QStringLiteral(" WHERE Par1>=0 AND Par2<>-10000001 AND Par3=2 AND ") +
                               unused(4) + QStringLiteral(" AND UGR='Группа'") + c.filter +
                               QStringLiteral(" ORDER BY Nam"));
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    EXPECT_EQ(h.status(), c.found);

    h.open();
    h.button("ChoiceFindButton")->click();
    h.env.clock.advance(SearchForm::kGroupListDelayMs);
    h.chooseGroup("Группа");
    h.valueBox(3)->setText("3");
    h.env.boxes.expect(BoxAnswer::Ok, c.notFoundBox);
    h.pressParameterFind();
    h.waitParameterSearch();
    EXPECT_EQ(h.status(), c.notFound);
    // The search without matches hands over its statement as well.
    EXPECT_EQ(h.handed.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(SearchForm, NamedPages, ::testing::ValuesIn(kNamedCases),
                         [](const auto& info) { return info.param.table.toStdString(); });

// ---- value variant

class ValueParameterSearch : public ::testing::TestWithParam<Category> {
protected:
    // The group is stored before the panel is entered, so that the list contains it. Parts can be
    // added later, in the tests, because only the count and the handed statement read them.
    ValueParameterSearch() : h(GetParam()) {
        h.addGroup(2, "Керамика", {"C;pF", "U;V", "ТКЕ;ppm", "Tmax;°C"});
        h.enterParameters();
        h.chooseGroup("Керамика");
    }
    bool resistors() const { return GetParam() == Category::Resistors; }
    SearchFormHarness h;
};

TEST_P(ValueParameterSearch, ScalesTheNominalByItsUnitAndComparesAsTheListShows) {
    h.addPart(2, "-", "Керамика", "-", {"4700", "50", "0", "100"});
    h.valueBox(1)->setText("4.7");
    // The middle unit multiplies by 100: 4.7 becomes 470 in the statement. The part stores ten
    // times that, 4700, which the division by 10.0 undoes.
    h.unitList()->setCurrentIndex(1);
    h.valueBox(2)->setText("50");
    h.setCondition(3, "=");
    h.valueBox(3)->setText("0");
    h.setCondition(4, "<=");
    h.valueBox(4)->setText("125.5");
    h.pressParameterFind();
    h.waitParameterSearch();
    ASSERT_EQ(h.handed.size(), 1);
    const QString table = h.d.table;
    // Nominal and rating are rounded to three places in the database before they are compared; the
    // other parameters are compared as stored. The literal '-' stands where the named pages select
    // the marking, so the ID is still the last column, which handedIds() relies on.
    EXPECT_EQ(h.handed[0],
              QStringLiteral("SELECT '-',UGR,Val,Comment,(Par1/10.0),Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,ID "
                             "FROM ") +
                  table +
                  QStringLiteral(" WHERE ROUND((Par1/10.0),3)>=470 AND ROUND(Par2,3)>=50 AND Par3=0 AND "
                                 "Par4<=125.5 AND ") +
                  unused(5) + QStringLiteral(" AND UGR='Керамика' AND UGR<>'-' ORDER BY UGR,Par1"));
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    EXPECT_EQ(h.status(), resistors() ? QStringLiteral("резисторы найдены") : QStringLiteral("конденсаторы найдены"));
}

// The typed values run from 1.0 to 9.1 and the units lie a factor of 1000 apart, so no two
// combinations coincide and each search must find exactly its own pair. For 4.7 of the middle unit
// the pair is stored as 4700 and as (470*10).
TEST_P(ValueParameterSearch, FindsEveryE24NominalOfADecadeInEveryUnitByEquality) {
    const double e24[] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                          3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};
    const double perUnit[] = {1.0, 1000.0, 1000000.0};  // ohms or picofarads in one unit
    int id = 2;
    for (int unit = 0; unit < 3; ++unit)
        for (double v : e24) {
            // Stored as a product, with the floating-point noise a product brings,
            h.addPart(id++, "-", "Керамика", "-",
                      {QString::number(v * perUnit[unit], 'g', 17), QStringLiteral("0.25")});
            // and as the adding form writes it: the scaled nominal's text times ten, computed by the database.
            h.addPart(id++, "-", "Керамика", "-",
                      {QStringLiteral("(%1*10)").arg(textFromNumber(v * h.d.nominalFactors[unit])),
                       QStringLiteral("0.25")});
        }
    h.setCondition(1, "=");
    h.setCondition(2, "=");
    // Starts over at the first stored pair; the search loops run in the same order as the storing
    // loops, so `id` always names the pair just searched for.
    id = 2;
    // Collects the failing nominals so that one run names them all instead of stopping at the
    // first.
    QStringList missed;
    for (int unit = 0; unit < 3; ++unit)
        for (double v : e24) {
            h.valueBox(1)->setText(textFromNumber(v));
            h.unitList()->setCurrentIndex(unit);
            h.valueBox(2)->setText(QStringLiteral("0.25"));
            h.pressParameterFind();
            h.waitParameterSearch();
            QStringList found = h.handedIds();
            // The statement orders by Par1, where floating-point noise may put either part of a
            // pair first, so both lists are sorted before they are compared.
            found.sort();
            QStringList both{QString::number(id), QString::number(id + 1)};
            both.sort();
            if (found != both) missed << textFromNumber(v) + QLatin1Char(' ') + h.unitList()->itemText(unit);
            id += 2;
            h.open();  // found: the form hid; back to the panel with the group kept
            h.radio("ParametersRadio")->click();
            h.form->show();
            h.button("ChoiceFindButton")->click();
            h.env.clock.advance(SearchForm::kGroupListDelayMs);
            h.chooseGroup("Керамика");
            // Needed in each round, as a fresh group choice may put the comparisons back to ">=".
            // setCondition presses only until the button shows the wanted one.
            h.setCondition(1, "=");
            h.setCondition(2, "=");
        }
    EXPECT_TRUE(missed.isEmpty()) << missed.join(", ").toStdString();
}

// The nominal and the rating compared as the list shows them: a part stored
// by the adding form at 4.7 of the middle unit with the rating 50.
struct FixedConditionCase {
    // The line under test: 1 is the nominal, 2 the rating.
    int k;
    const char* op;
    const char* typed;
    bool found;
};

TEST_P(ValueParameterSearch, EveryComparisonOnTheNominalAndTheRatingHoldsAtItsBoundary) {
    h.addPart(2, "-", "Керамика", "-",
              {QStringLiteral("(%1*10)").arg(textFromNumber(4.7 * h.d.nominalFactors[1])), QStringLiteral("50")});
    // In the middle unit 4.71 and 4.69 become 471 and 469, just either side of the stored 470. The
    // rating is probed one thousandth away from 50, the smallest step that survives the rounding.
    const FixedConditionCase cases[] = {
        {1, "=", "4.7", true},    {1, ">=", "4.7", true},   {1, "<=", "4.7", true},
        {1, "=", "4.71", false},  {1, ">=", "4.71", false}, {1, "<=", "4.71", true},
        {1, "=", "4.69", false},  {1, ">=", "4.69", true},  {1, "<=", "4.69", false},
        {2, "=", "50", true},     {2, "<=", "49.999", false}, {2, ">=", "50.001", false},
        {2, "<=", "50", true},    {2, ">=", "50", true},
    };
    for (const FixedConditionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " " + c.op + " " + c.typed);
        h.open();
        h.button("ChoiceFindButton")->click();
        h.env.clock.advance(SearchForm::kGroupListDelayMs);
        h.chooseGroup("Керамика");
        // The line not under test is held at the stored value with "=", so it matches and the case
        // depends on line k alone.
        h.valueBox(1)->setText(c.k == 1 ? QString::fromUtf8(c.typed) : QStringLiteral("4.7"));
        h.unitList()->setCurrentIndex(1);
        h.valueBox(2)->setText(c.k == 2 ? QString::fromUtf8(c.typed) : QStringLiteral("50"));
        h.setCondition(1, c.k == 1 ? QString::fromUtf8(c.op) : QStringLiteral("="));
        h.setCondition(2, c.k == 2 ? QString::fromUtf8(c.op) : QStringLiteral("="));
        if (!c.found) h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);
        h.pressParameterFind();
        h.waitParameterSearch();
        // A statement is handed over even without matches, so an empty list here means that it ran
        // and found no rows.
        EXPECT_EQ(h.handedIds(), c.found ? QStringList{"2"} : QStringList{});
        EXPECT_EQ(h.form->isVisible(), !c.found);
    }
}

TEST_P(ValueParameterSearch, BackBetweenThePressAndTheCountKeepsTheNominalAndRatingConditions) {
    // Hiding the nominal and rating lines makes their comparisons "<>"; the
    // search pressed before that still compares with what the buttons showed.
    h.addPart(2, "-", "Керамика", "-", {"4700", "50"});
    // The same group and rating but another nominal: this part would turn up as well if the
    // nominal's condition were lost on the way back.
    h.addPart(3, "-", "Керамика", "-", {"3300", "50"});
    h.valueBox(1)->setText("4.7");
    h.unitList()->setCurrentIndex(1);
    h.valueBox(2)->setText("50");
    h.setCondition(1, "=");
    h.pressParameterFind();
    h.button("ParameterBackButton")->click();
    EXPECT_EQ(h.form->conditionOf(1), QStringLiteral("<>"));
    h.waitParameterSearch();
    ASSERT_EQ(h.handed.size(), 1);
    EXPECT_TRUE(h.handed[0].contains(QStringLiteral("ROUND((Par1/10.0),3)=470 AND ROUND(Par2,3)>=50")));
    EXPECT_EQ(h.handedIds(), QStringList({"2"}));
    EXPECT_EQ(h.status(), resistors() ? QStringLiteral("резисторы найдены") : QStringLiteral("конденсаторы найдены"));
    EXPECT_FALSE(h.form->isVisible());
}

// A check of the nominal and rating lines and what the user sees after it.
struct FixedLinesCase {
    // `unit` is the index in the unit list. The last two fields are the box texts after the press,
    // which can differ from what was typed even when the value is refused.
    Category category;
    const char* nominal;
    int unit;
    const char* rating;
    // Names the check that stops the press. The nominal is checked first, so a refused nominal
    // means that the rating was not examined.
    enum { Passes, NominalRefused, RatingRefused } outcome;
    const char* nominalShown;
    const char* ratingShown;
};

TEST(ValueFixedLines, NominalThenRatingAreCheckedRoundedAndTested) {
    using C = FixedLinesCase;
    // The different order of rounding and testing shows at the limits. The nominal 0.006 becomes
    // 0.01 and passes, and 1000.004 becomes 1000 and passes, while 0.004 becomes 0 and is refused.
    // The rating 0.0009996 would round to the permitted 0.001 but is tested first and refused.
    const FixedLinesCase cases[] = {
        // The nominal: rounded to hundredths first, then scaled and tested.
        {Category::Resistors, "0.01", 0, "1", C::Passes, "0.01", "1"},
        {Category::Resistors, "0.004", 0, "1", C::NominalRefused, "0", "1"},
        {Category::Resistors, "0.006", 0, "1", C::Passes, "0.01", "1"},
        {Category::Resistors, "1000", 2, "1", C::Passes, "1000", "1"},
        {Category::Resistors, "1000.004", 2, "1", C::Passes, "1000", "1"},
        {Category::Resistors, "1000.01", 2, "1.0004", C::NominalRefused, "1000.01", "1.0004"},
        {Category::Resistors, "4.567", 1, "1", C::Passes, "4.57", "1"},
        {Category::Resistors, "-1", 0, "1", C::NominalRefused, "-1", "1"},
        {Category::Resistors, "1e300", 0, "1", C::NominalRefused, "1e300", "1"},
        {Category::Capacitors, "10000", 2, "1", C::Passes, "10000", "1"},
        {Category::Capacitors, "10000.01", 2, "1", C::NominalRefused, "10000.01", "1"},
        {Category::Capacitors, "1e17", 1, "1", C::NominalRefused, "1e17", "1"},
        // The rating: tested as typed, then rounded to 0.001.
        {Category::Resistors, "10", 0, "1000", C::Passes, "10", "1000"},
        {Category::Resistors, "10", 0, "1000.0004", C::RatingRefused, "10", "1000.0004"},
        {Category::Resistors, "10", 0, "0.0014", C::Passes, "10", "0.001"},
        {Category::Resistors, "10", 0, "0.0009996", C::RatingRefused, "10", "0.0009996"},
        {Category::Resistors, "10", 0, "0.001", C::Passes, "10", "0.001"},
        {Category::Resistors, "10", 0, "0", C::RatingRefused, "10", "0"},
        {Category::Capacitors, "10", 0, "100000", C::Passes, "10", "100000"},
        {Category::Capacitors, "10", 0, "100000.0004", C::RatingRefused, "10", "100000.0004"},
        {Category::Capacitors, "10", 0, "-", C::RatingRefused, "10", "-"},
    };
    for (const FixedLinesCase& c : cases) {
        SCOPED_TRACE(std::string(c.nominal) + " / " + c.rating + " " + descriptor(c.category).table.toStdString());
        const bool resistors = c.category == Category::Resistors;
        // A new form and database for each case, so no colour or text is left over from the case
        // before.
        SearchFormHarness h(c.category);
        h.addGroup(2, "Выводные", {"R;Ом"});
        h.enterParameters();
        h.chooseGroup("Выводные");
        h.valueBox(1)->setText(QString::fromUtf8(c.nominal));
        h.unitList()->setCurrentIndex(c.unit);
        h.valueBox(2)->setText(QString::fromUtf8(c.rating));
        // Announced ahead of the press, because the refusal opens its box while the press is still
        // being handled. The limits in the text are in base units: 1000 of the largest resistor
        // unit is 1 ГОм.
        if (c.outcome == C::NominalRefused)
            h.env.boxes.expect(BoxAnswer::Ok,
                               resistors ? "           Недопустимые данные!\r\nВведите значение от 0.01 Ом до 1 ГОм "
                                         : "         Недопустимые данные!\r\nВведите значение от 0.01 пФ до 10 000 мкФ\r\n");
        if (c.outcome == C::RatingRefused)
            h.env.boxes.expect(BoxAnswer::Ok,
                               resistors ? "        Недопустимые данные!\r\nВведите значение от 0.001 до 1000 Вт"
                                         : "         Недопустимые данные!\r\nВведите значение от 0.001 до 100 000 В\r\n");
        h.pressParameterFind();
        // Read before the clock moves, so these are the texts the press itself wrote, not
        // something the count changed.
        EXPECT_EQ(h.valueBox(1)->text(), QString::fromUtf8(c.nominalShown));
        EXPECT_EQ(h.valueBox(2)->text(), QString::fromUtf8(c.ratingShown));
        EXPECT_EQ(fieldColour(h.valueBox(1)),
                  c.outcome == C::NominalRefused ? kInvalidFieldColour : kValidFieldColour);
        if (c.outcome != C::NominalRefused)  // else the rating is not even looked at
            EXPECT_EQ(fieldColour(h.valueBox(2)), c.outcome == C::Passes ? kValidFieldColour : kInvalidFieldColour);
        if (c.outcome == C::Passes) h.env.boxes.expect(BoxAnswer::Ok, kNothingMatches);  // no part stored
        // Waited out for refused cases too, to show that no count follows them.
        h.waitParameterSearch();
        EXPECT_EQ(h.handed.size(), c.outcome == C::Passes ? 1 : 0);
    }
}

// Runs each of the tests above once per category of the value variant, with the table name as the
// suffix of the instance.
INSTANTIATE_TEST_SUITE_P(SearchForm, ValueParameterSearch, ::testing::Values(Category::Resistors, Category::Capacitors),
                         [](const auto& info) { return descriptor(info.param).table.toStdString(); });

}  // namespace
}  // namespace velmora::test
