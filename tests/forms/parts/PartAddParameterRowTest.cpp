/*
 * Tests one parameter row by itself, without a form around it. A definition text given to
 * configure() puts the row in use and sets its captions; check() then reads the box and either
 * emits passed() or shows an error box and colours the field. RowBench supplies the three controls
 * and counts the passes. The outcome is there as soon as check() returns, so no clock is advanced.
 * An expected error box has to be announced before the check that shows it.
 */
#include "PartAddHarness.h"

namespace velmora::test {
namespace {

// One row with its three controls, as a form places them.
struct RowBench {
    explicit RowBench(bool refusesZero)
        : symbol(new QLabel(QStringLiteral("Par3="), &owner)),
          box(new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), &owner)),
          unit(new QLabel(QStringLiteral("inc"), &owner)),
          row(env.boxes, symbol, box, unit, refusesZero) {
        // Counts the signal, so a test can tell one pass from none or from two.
        QObject::connect(&row, &PartAddParameterRow::passed, [this] { ++passes; });
    }
    // The members are built in this order, and `row` needs env.boxes and the three controls, so it
    // has to come after them. On destruction the row goes first, and `owner` then deletes the
    // controls as its children.
    TestEnv env{false};
    QWidget owner;
    QLabel* symbol;
    NumberBox* box;
    QLabel* unit;
    PartAddParameterRow row;
    int passes = 0;
};

struct RoundCase {
    const char* typed;
    const char* shown;  // "" when the check fails
};

class RowRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RowRounding, ChecksBoundsAsTypedAndShowsTheValueRounded) {
    const RoundCase& c = GetParam();
    RowBench b(false);
    b.row.configure(QStringLiteral("Uкэ;В"));
    b.box->setText(QString::fromUtf8(c.typed));
    // Starts from the failed colour, so that the valid colour after a pass can only have come from
    // check().
    paintField(b.box, kInvalidFieldColour);
    const bool fails = QString::fromUtf8(c.shown).isEmpty();
    if (fails) b.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Недопустимые данные!"));
    b.row.check();
    EXPECT_EQ(b.passes, fails ? 0 : 1) << c.typed;
    // A failed check leaves the text as typed, so that the user can correct it.
    EXPECT_EQ(b.box->text(), fails ? QString::fromUtf8(c.typed) : QString::fromUtf8(c.shown));
    EXPECT_EQ(fieldColour(b.box), fails ? kInvalidFieldColour : kValidFieldColour) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RowRounding,
    ::testing::Values(RoundCase{"12.3456", "12.346"}, RoundCase{"-12.3456", "-12.346"}, RoundCase{"0.0005", "0"},
                      RoundCase{"0.0015", "0.002"}, RoundCase{"0.0025", "0.002"}, RoundCase{"0.0035", "0.004"},
                      RoundCase{"-0.0004", "0"}, RoundCase{"5.", "5"}, RoundCase{".5", "0.5"},
                      RoundCase{"1E2", "100"}, RoundCase{"0.000", "0"}, RoundCase{"10000000", "10000000"},
                      RoundCase{"-10000000", "-10000000"}, RoundCase{"9999999.9996", "10000000"},
                      RoundCase{"10000000.0004", ""}, RoundCase{"-10000000.0004", ""}, RoundCase{"-", ""},
                      RoundCase{".", ""}, RoundCase{"+", ""}, RoundCase{"3e", ""}, RoundCase{"1e308", ""},
                      RoundCase{"1e999", ""}));

TEST(PartAddParameterRow, ARowNotInUsePassesWithoutLookingAtItsBox) {
    // Built to refuse 0, yet the row must pass while it is not in use, whatever its box holds.
    RowBench b(true);
    b.box->setText(QStringLiteral("-"));
    b.row.check();  // never configured: not in use
    b.row.configure(QStringLiteral("a;b"));
    b.row.disable();
    // Set once more, because configure() has put "0.000" back into the box.
    b.box->setText(QStringLiteral("-"));
    b.row.check();
    EXPECT_EQ(b.passes, 2);
    EXPECT_EQ(b.box->text(), QStringLiteral("-"));
    EXPECT_FALSE(b.box->isEnabled());
    // A row not in use stores 0, even with an unreadable text in its box.
    EXPECT_EQ(b.row.storedValue(), 0);
}

TEST(PartAddParameterRow, TheFirstNamedParameterRefusesZeroWithItsOwnText) {
    RowBench first(true);
    first.row.configure(QStringLiteral("f;Гц"));
    for (const QString& zero : {QStringLiteral("0.000"), QStringLiteral("-0"), QStringLiteral("0")}) {
        first.box->setText(zero);
        // Takes a box with any text here; the whole text is compared just below, spaces and line
        // breaks included.
        first.env.boxes.expect(BoxAnswer::Ok);
        first.row.check();
        EXPECT_EQ(first.env.boxes.shown().back().text,
                  QStringLiteral("              Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 "
                                 "000.0 единиц\r\n          Значение не может быть равно 0"));
    }
    // What rounds to 0 would be stored as 0: refused as well.
    for (const QString& zero : {QStringLiteral("0.0004"), QStringLiteral("-0.0004")}) {
        first.box->setText(zero);
        first.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Значение не может быть равно 0"));
        first.row.check();
    }
    EXPECT_EQ(first.passes, 0);
    first.box->setText(QStringLiteral("0.0006"));
    first.row.check();
    EXPECT_EQ(first.passes, 1);
    // The stored value is the rounded one: 0.0006 becomes 0.001.
    EXPECT_EQ(first.row.storedValue(), 0.001);
    RowBench other(false);
    other.row.configure(QStringLiteral("f;Гц"));
    // The box still holds "0.000", which a row that does not refuse 0 lets through.
    other.row.check();
    EXPECT_EQ(other.passes, 1);
}

TEST(PartAddParameterRow, CaptionsComeFromTheDefinition) {
    RowBench b(false);
    b.row.disable();
    EXPECT_FALSE(b.symbol->isEnabled());
    // Without ";" the row is used but its captions stay.
    b.row.configure(QStringLiteral("<NULL>"));
    EXPECT_TRUE(b.row.inUse());
    EXPECT_TRUE(b.symbol->isEnabled());
    EXPECT_EQ(b.symbol->text(), QStringLiteral("Par3="));
    EXPECT_EQ(b.unit->text(), QStringLiteral("inc"));
    // Only the first two fields count: the symbol gets "=" added, the unit is taken as it is, and
    // a third field is dropped.
    b.row.configure(QStringLiteral("h21э;раз;лишнее"));
    EXPECT_EQ(b.symbol->text(), QStringLiteral("h21э="));
    EXPECT_EQ(b.unit->text(), QStringLiteral("раз"));
    b.row.configure(QStringLiteral("abc"));
    EXPECT_EQ(b.symbol->text(), QStringLiteral("h21э="));
    // For a definition without ";" the two captions differ: the symbol's is still the one shown
    // before, the unit's is empty.
    EXPECT_EQ(b.row.symbolCaption(), QStringLiteral("h21э="));
    EXPECT_TRUE(b.row.unitCaption().isEmpty());
    // A failed box keeps its colour through a new definition, and gets "0.000" back.
    b.box->setText(QStringLiteral("-"));
    b.env.boxes.expect(BoxAnswer::Ok);
    b.row.check();
    b.row.configure(QStringLiteral("U;В"));
    EXPECT_EQ(b.box->text(), QStringLiteral("0.000"));
    EXPECT_EQ(fieldColour(b.box), kInvalidFieldColour);
}

}  // namespace
}  // namespace velmora::test
