/*
 * Checks how a rating is read from a cell such as "0.25 Вт" and how a stored field becomes such a
 * cell. A table of cells runs through a parser that has already parsed another text; further tests
 * cover the state before the first parse, the formatting of fields and the round trip through
 * ratingText() and parse(). The category descriptor decides the unit a parser accepts: "Вт" for
 * resistors, "В" for capacitors.
 */
#include "format/RatingParser.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct RatingCase {
    Category category;
    QString cell;
    QString rating;
};

void PrintTo(const RatingCase& c, std::ostream* os)
{
    *os << c.cell.toStdString();
}

class RatingParserTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingParserTest, ReadsTheShownRating)
{
    const RatingCase& c = GetParam();
    RatingParser parser(descriptor(c.category));
    // Leaves an earlier result behind, "7" for capacitors and "0" for resistors, so that a parse
    // which failed to replace it would show up in the checks below.
    parser.parse(QStringLiteral("7 В"));
    EXPECT_EQ(parser.parse(c.cell), c.rating) << c.cell.toStdString();
    ASSERT_TRUE(parser.rating().has_value());
    EXPECT_EQ(*parser.rating(), c.rating);
}

// 2 + 98 + 3 = 103 characters. Its row expects "1Вт", number and unit run together, while the
// short "1 2 Вт" gives just "1".
const QString kLongCell = QStringLiteral("1 ") + QString(98, QLatin1Char('x')) + QStringLiteral(" Вт");

INSTANTIATE_TEST_SUITE_P(
    Texts, RatingParserTest,
    ::testing::Values(
        RatingCase{Category::Resistors, "5 Вт", "5"},
        RatingCase{Category::Resistors, "0.25 Вт", "0.25"},
        RatingCase{Category::Resistors, "1000 Вт", "1000"},
        RatingCase{Category::Resistors, "5 ВТ", "5"},
        RatingCase{Category::Resistors, "5 вт", "5"},
        RatingCase{Category::Resistors, "5 вТ", "5"},
        RatingCase{Category::Resistors, "1 2 Вт", "1"},
        RatingCase{Category::Resistors, kLongCell, "1Вт"},
        RatingCase{Category::Resistors, "5 В", "0"},
        RatingCase{Category::Resistors, "5 кВт", "0"},
        RatingCase{Category::Resistors, "5Вт", "0"},
        RatingCase{Category::Resistors, "5 Вт ", "0"},
        RatingCase{Category::Resistors, "5", "0"},
        RatingCase{Category::Resistors, "", "0"},
        RatingCase{Category::Resistors, " 5 Вт", "0"},
        RatingCase{Category::Resistors, "-5 Вт", "0"},
        RatingCase{Category::Resistors, "5 BT", "0"},  // Latin letters
        RatingCase{Category::Resistors, "5\tВт", "0"},
        RatingCase{Category::Resistors, "P;Вт", "0"},
        RatingCase{Category::Capacitors, "16 В", "16"},
        RatingCase{Category::Capacitors, "6.3 В", "6.3"},
        RatingCase{Category::Capacitors, "16 в", "16"},
        RatingCase{Category::Capacitors, "5 Вт", "0"},
        RatingCase{Category::Capacitors, "16 B", "0"},  // Latin B
        RatingCase{Category::Capacitors, "U;В", "0"}));

TEST(RatingParser, HoldsNoValueBeforeTheFirstParse)
{
    RatingParser parser(descriptor(Category::Resistors));
    EXPECT_FALSE(parser.rating().has_value());
    parser.parse(QStringLiteral("abc"));
    // An empty optional never equals a string, so this also proves that a failed parse leaves a
    // value.
    EXPECT_EQ(parser.rating(), QStringLiteral("0"));
}

struct RatingTextCase {
    Category category;
    QString field;
    QString text;
};

TEST(RatingParser, RatingTextsOfParTwoFields)
{
    // "0.2504" comes out as "0.25" and "5.0" as "5": the text is formatted from the number, not
    // copied from the field.
    const RatingTextCase cases[] = {
        {Category::Resistors, "0.25", "0.25 Вт"},
        {Category::Resistors, "0.2504", "0.25 Вт"},
        {Category::Resistors, "5.0", "5 Вт"},
        {Category::Resistors, "<NULL>", "0 Вт"},
        {Category::Resistors, "-5", "-5 Вт"},
        {Category::Capacitors, "16", "16 В"},
        {Category::Capacitors, "6.3", "6.3 В"},
        {Category::Capacitors, "<NULL>", "0 В"},
    };
    for (const RatingTextCase& c : cases) {
        RatingParser parser(descriptor(c.category));
        EXPECT_EQ(parser.ratingText(c.field), c.text) << c.field.toStdString();
    }
}

// The rating cell the list writes reads back as its shown number.
TEST(RatingParser, ShownRatingsReadBack)
{
    for (const Category category : {Category::Resistors, Category::Capacitors}) {
        RatingParser parser(descriptor(category));
        for (const QString field : {"0", "0.125", "0.25", "2", "16", "6.3", "400", "1000.5", "0.0004"}) {
            const QString cell = parser.ratingText(field);
            // The expected value is cut from the cell at its first blank, not taken from the
            // field, so rounding in ratingText() is no mismatch.
            const QString shown = cell.section(QLatin1Char(' '), 0, 0);
            EXPECT_EQ(parser.parse(cell), shown) << cell.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora
