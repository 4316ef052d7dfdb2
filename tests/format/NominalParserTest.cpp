/*
 * Checks how a nominal cell's text is turned back into the stored number. NominalParser looks for
 * a unit of its category at the end of the text, then scales the number at the beginning by that
 * unit. parse() returns false when no such unit is found and leaves the nominal as it was, so a
 * caller has to look at the result before using nominal(), which may belong to an earlier text.
 */
#include "format/NominalParser.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ParseCase {
    Category category;
    QString cell;
    std::optional<double> nominal;  // none: the text holds no unit of the page
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.cell.toStdString();
}

class NominalParserTest : public ::testing::TestWithParam<ParseCase> {};

// Each case runs after a parse of another row, so a kept nominal shows.
TEST_P(NominalParserTest, ReadsTheShownNominal)
{
    const ParseCase& c = GetParam();
    NominalParser parser(descriptor(c.category));
    // The earlier text needs a unit of the same category, or its parse would fail; both come to
    // 3.3 * 100 = 330.
    const QString earlier = c.category == Category::Resistors ? QStringLiteral("3.3 кОм")
                                                                : QStringLiteral("3.3 нФ");
    ASSERT_TRUE(parser.parse(earlier));
    // Copied before the next parse, which may replace the parser's value.
    const double earlierNominal = *parser.nominal();
    EXPECT_DOUBLE_EQ(earlierNominal, 330.0);

    EXPECT_EQ(parser.parse(c.cell), c.nominal.has_value()) << c.cell.toStdString();
    ASSERT_TRUE(parser.nominal().has_value());
    // Where the case expects no unit, the 330 from before must still be there.
    EXPECT_DOUBLE_EQ(*parser.nominal(), c.nominal.value_or(earlierNominal)) << c.cell.toStdString();
}

// 106 characters ending in a valid unit. The expected 1200 is 12 * 100, unlike the short "1 2
// кОм", which gives 1 * 100.
const QString kLongCell = QStringLiteral("1 ") + QString(99, QLatin1Char('x')) + QStringLiteral("2 кОм");

// The factors are 0.1, 100 and 100000 from the smallest unit to the largest. 6.800000000000001 is
// 68 * 0.1 in doubles; the comparison allows four units in the last place, so 6.8 would pass as
// well. A comma is dropped, not read as a decimal point: "1,5 кОм" is 15 * 100. The unit must
// match in letter case, follow a blank and end the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, NominalParserTest,
    ::testing::Values(
        ParseCase{Category::Resistors, "4.7 кОм", 470.0},
        ParseCase{Category::Resistors, "1.5 МОм", 150000.0},
        ParseCase{Category::Resistors, "10 МОм", 1000000.0},
        ParseCase{Category::Resistors, "2.2 МОм", 220000.0},
        ParseCase{Category::Resistors, "1.0 кОм", 100.0},
        ParseCase{Category::Resistors, "1 кОм", 100.0},
        ParseCase{Category::Resistors, "999 Ом", 99.9},
        ParseCase{Category::Resistors, "68 Ом", 6.800000000000001},
        ParseCase{Category::Resistors, "2.2 кОм", 220.00000000000003},
        ParseCase{Category::Resistors, "0.01 Ом", 0.001},
        ParseCase{Category::Resistors, "0 Ом", 0.0},
        // The number must begin the text and be followed by a blank.
        ParseCase{Category::Resistors, "x Ом", 0.0},
        ParseCase{Category::Resistors, " 4.7 кОм", 0.0},
        ParseCase{Category::Resistors, "-470 Ом", 0.0},
        ParseCase{Category::Resistors, "+4.7 кОм", 0.0},
        ParseCase{Category::Resistors, "1 2 кОм", 100.0},
        ParseCase{Category::Resistors, "1,5 кОм", 1500.0},
        ParseCase{Category::Resistors, "4.7x кОм", 470.0},
        ParseCase{Category::Resistors, "1.2.3 кОм", 120.0},
        ParseCase{Category::Resistors, "4.7e3 кОм", 470000.0},
        ParseCase{Category::Resistors, kLongCell, 1200.0},
        // No unit of the page at the end: the nominal stays.
        ParseCase{Category::Resistors, "4.7 Ohm", std::nullopt},
        ParseCase{Category::Resistors, "4.7кОм", std::nullopt},
        ParseCase{Category::Resistors, "4.7 кОм ", std::nullopt},
        ParseCase{Category::Resistors, "4.7 КОМ", std::nullopt},
        ParseCase{Category::Resistors, "4.7 ком", std::nullopt},
        ParseCase{Category::Resistors, "", std::nullopt},
        ParseCase{Category::Resistors, "4.7 нФ", std::nullopt},
        ParseCase{Category::Resistors, "R;Ом,кОм,МОм", std::nullopt},
        ParseCase{Category::Resistors, "R;Ohm", std::nullopt},
        ParseCase{Category::Capacitors, "4.7 нФ", 470.0},
        ParseCase{Category::Capacitors, "1 мкФ", 100000.0},
        ParseCase{Category::Capacitors, "100 пФ", 10.0},
        ParseCase{Category::Capacitors, "x пФ", 0.0},
        ParseCase{Category::Capacitors, "4.7 кОм", std::nullopt},
        ParseCase{Category::Capacitors, "C;pF", std::nullopt}));

TEST(NominalParser, HoldsNoValueUntilAUnitIsFound)
{
    NominalParser parser(descriptor(Category::Resistors));
    EXPECT_FALSE(parser.nominal().has_value());
    EXPECT_FALSE(parser.parse(QStringLiteral("4.7 Ohm")));
    EXPECT_FALSE(parser.nominal().has_value());
    // A unit without a number is a successful parse with nominal 0, unlike the missing unit above,
    // which sets nothing.
    EXPECT_TRUE(parser.parse(QStringLiteral("x Ом")));
    ASSERT_TRUE(parser.nominal().has_value());
    EXPECT_EQ(*parser.nominal(), 0.0);
}

}  // namespace
}  // namespace velmora
