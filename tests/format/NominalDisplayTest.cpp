/*
 * Checks how a stored nominal becomes text with a unit, for resistors and for capacitors.
 * NominalDisplay picks the unit by size and keeps the last text it formatted; the tables fix the
 * borders between units, and a round trip through NominalParser shows that the text still carries
 * the number. The last test compares the two ways of writing a cell, from the field's text and
 * from its rounded number, which must agree to the character.
 */
#include "format/NominalDisplay.h"
#include "format/NominalParser.h"
#include "format/TextOut.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct DisplayCase {
    double nominal;
    QString resistors;
    QString capacitors;
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.nominal;
}

class NominalDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

// One nominal goes through both categories, since they change unit at the same sizes and differ in
// the unit names alone.
TEST_P(NominalDisplayTest, ChoosesTheUnitBySize)
{
    const DisplayCase& c = GetParam();
    NominalDisplay resistors(descriptor(Category::Resistors));
    NominalDisplay capacitors(descriptor(Category::Capacitors));
    EXPECT_EQ(resistors.format(c.nominal), c.resistors) << c.nominal;
    EXPECT_EQ(resistors.text(), c.resistors);
    EXPECT_EQ(capacitors.format(c.nominal), c.capacitors) << c.nominal;
    EXPECT_EQ(capacitors.text(), c.capacitors);
}

INSTANTIATE_TEST_SUITE_P(
    Nominals, NominalDisplayTest,
    ::testing::Values(
        DisplayCase{0.1, "1 Ом", "1 пФ"},
        DisplayCase{0.3, "3 Ом", "3 пФ"},
        DisplayCase{4.7, "47 Ом", "47 пФ"},
        DisplayCase{8.2, "82 Ом", "82 пФ"},
        DisplayCase{47, "470 Ом", "470 пФ"},
        DisplayCase{99.999, "999.99 Ом", "999.99 пФ"},
        DisplayCase{100, "1 кОм", "1 нФ"},
        DisplayCase{470, "4.7 кОм", "4.7 нФ"},
        DisplayCase{12345.678, "123.45678 кОм", "123.45678 нФ"},
        DisplayCase{99999.999, "999.99999 кОм", "999.99999 нФ"},
        DisplayCase{100000, "1 МОм", "1 мкФ"},
        DisplayCase{1234567.891, "12.34567891 МОм", "12.34567891 мкФ"},
        DisplayCase{100000000, "1000 МОм", "1000 мкФ"},
        DisplayCase{0, "0 Ом", "0 пФ"},
        DisplayCase{-0.0, "0 Ом", "0 пФ"},
        DisplayCase{0.001, "0.01 Ом", "0.01 пФ"},
        DisplayCase{-47, "-470 Ом", "-470 пФ"},
        DisplayCase{-100000, "-1000000 Ом", "-1000000 пФ"}));

TEST(NominalDisplay, KeepsTheLastText)
{
    NominalDisplay display(descriptor(Category::Resistors));
    EXPECT_EQ(display.text(), QString());
    display.format(470);
    EXPECT_EQ(display.text(), QStringLiteral("4.7 кОм"));
    EXPECT_EQ(display.text(), QStringLiteral("4.7 кОм"));
    EXPECT_EQ(display.nominal(), 470.0);
    EXPECT_EQ(display.format(470), QStringLiteral("4.7 кОм"));
    // A new nominal replaces the text and may change the unit: 1 * 10 is "10 Ом".
    EXPECT_EQ(display.format(1), QStringLiteral("10 Ом"));
    EXPECT_EQ(display.text(), QStringLiteral("10 Ом"));
}

// A listed nominal reads back as the nominal it was made from.
TEST(NominalDisplay, ShownNominalsReadBack)
{
    for (const Category category : {Category::Resistors, Category::Capacitors}) {
        NominalDisplay display(descriptor(category));
        NominalParser parser(descriptor(category));
        // No negative nominal is listed, because the parser takes a number with a leading minus as
        // 0 and the round trip would not hold.
        for (const double n : {0.0, 0.001, 0.1, 0.3, 4.7, 8.2, 47.0, 99.9, 99.999, 100.0, 220.0, 470.0,
                               12345.678, 99999.999, 100000.0, 220000.0, 1234567.891, 100000000.0}) {
            const QString text = display.format(n);
            ASSERT_TRUE(parser.parse(text)) << text.toStdString();
            // The unit's factor leaves rounding errors, so the tolerance is relative above 1 (0.1
            // at 100000000) and a fixed 1e-9 below.
            EXPECT_NEAR(*parser.nominal(), n, 1e-9 * std::max(1.0, n)) << text.toStdString();
        }
    }
}

// A listed row's nominal cell is written from the field's text; it is the
// cell of the field read and rounded as a number, at every unit's border and
// for texts that are not plain decimals.
TEST(NominalDisplay, FieldWrittenAsItsNumber)
{
    QStringList fields = {"0", "-0.0", "0.001", "0.0004", "99.999", "99.9995", "100", "100.0", "470.0",
                          "99999.999", "100000", "100000.000", "1234567.891", "-47", "-100000", "1e5", "4.7e2",
                          "1,5", "", "<NULL>", "Error", "abc", "4.7 кОм", "12.3456", "999999999.999",
                          "1000000000.0", "0.30000000000000004"};
    // -100.00 to 100.00 in steps of 0.05, always with two decimals, so that trailing zeros as in
    // "4.70" are met too.
    for (int n = -2000; n <= 2000; ++n) fields << QString::number(n * 0.05, 'f', 2);
    // Three thousandths to either side of each power of ten, put together from integers so that
    // the digits are exact: around 100 from "99.997" to "100.003". 1000 times the largest power
    // needs more than 32 bits.
    for (long long power = 1; power <= 1'000'000'000LL; power *= 10)
        for (long long n = power * 1000 - 3; n <= power * 1000 + 3; ++n)
            fields << QString::number(n / 1000) + "." + QString::number(n % 1000).rightJustified(3, '0');
    for (const Category category : {Category::Resistors, Category::Capacitors}) {
        const NominalDisplay display(descriptor(category));
        for (const QString& field : fields) {
            QString fromField, fromNumber;
            TextOut fieldOut{fromField}, numberOut{fromNumber};
            display.writeField(fieldOut, field);
            // The reference way: the field is rounded to 0.001 first, so "12.3456" counts as
            // 12.346 and both cells read "123.46 Ом".
            display.write(numberOut, ParameterCell::shownNumber(field));
            EXPECT_EQ(fromField, fromNumber) << field.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora
