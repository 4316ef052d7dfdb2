/*
 * Checks that the number shown in a parameter cell can be read back out of its text, "Imax=0.5 А "
 * giving "0.5". A table drives a fresh CellValueExtractorPart per cell text, then
 * CellValueExtractor runs over the cells of a row, with parameters numbered from 1. A cell without
 * a readable value gives "0", so an empty optional is left to mean that nothing was read for that
 * number. The last test closes the circle: ParameterCell builds cells from split definitions and
 * fields, and the extractor must return the text that was put in.
 */
#include "format/CellValueExtractor.h"
#include "format/CellValueExtractorPart.h"
#include "format/DefinitionSplitter.h"
#include "numbers/NumberText.h"
#include "format/ParameterCell.h"
#include "model/ListedRow.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ExtractCase {
    QString cell;
    QString value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExtractCase; otherwise a failing case is shown as the raw bytes of the struct.
void PrintTo(const ExtractCase& c, std::ostream* os)
{
    *os << c.cell.toStdString();
}

class CellValueExtractorPartTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(CellValueExtractorPartTest, ReadsTheValueBack)
{
    const ExtractCase& c = GetParam();
    CellValueExtractorPart part;
    EXPECT_EQ(part.extract(c.cell), c.value) << c.cell.toStdString();
    // An ASSERT because it leaves the test: dereferencing an empty optional below would be
    // undefined.
    ASSERT_TRUE(part.value().has_value());
    EXPECT_EQ(*part.value(), c.value);
}

// 9 characters and 120 more, 129 in all, with no blank at the end: the value must come from the
// front however long the rest is.
const QString kLongCell = QStringLiteral("Imax=0.5 ") + QString(120, QLatin1Char('x'));

// With several "=" the value follows the last one: "x=1 y=-2.25 мА " gives "-2.25", not "1". After
// "=" a blank must close the value, so "Imax=0.5" gives "0", while the bare "12" needs no blank.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellValueExtractorPartTest,
    ::testing::Values(
        ExtractCase{"Imax=0.5 А ", "0.5"},
        ExtractCase{"Uст=-5.6 В ", "-5.6"},
        ExtractCase{"U=12.5 V ", "12.5"},
        ExtractCase{"=5 ", "5"},
        ExtractCase{"Imax=0.5 А", "0.5"},
        ExtractCase{"U=4.7  ", "4.7"},
        ExtractCase{"IMAX=0.5 А ", "0.5"},
        ExtractCase{"R=abc 5 x", "abc"},
        ExtractCase{kLongCell, "0.5"},
        ExtractCase{"a%3=4.7 В ", "4.7"},
        // Not a value cell.
        ExtractCase{"Imax=0.5", "0"},
        ExtractCase{"Imax=x А ", "0"},
        ExtractCase{"", "0"},
        ExtractCase{"abc ", "0"},
        ExtractCase{"<NULL>", "0"},
        // A bare cell (parameter without symbol and unit) reads as its number.
        ExtractCase{"5.6 ", "5.6"},
        ExtractCase{"0 ", "0"},
        ExtractCase{"-0.5 ", "-0.5"},
        ExtractCase{"10000000 ", "10000000"},
        ExtractCase{"12", "12"},
        // Symbols with a blank or "=" still give the value.
        ExtractCase{"a b=1 c ", "1"},
        ExtractCase{" U=5 В ", "5"},
        ExtractCase{"a=b=1 c ", "1"},
        ExtractCase{"a=b2=4.7 В ", "4.7"},
        ExtractCase{"a=b c=5 В ", "5"},
        ExtractCase{"x=1 y=-2.25 мА ", "-2.25"},
        ExtractCase{"Uвх «макс»=мин 😀=12.5 мА ", "12.5"},
        ExtractCase{"h=21э=0.001 раз ", "0.001"}));

TEST(CellValueExtractorPart, HoldsNoValueBeforeTheFirstRun)
{
    CellValueExtractorPart part;
    EXPECT_FALSE(part.value().has_value());
    part.extract(QStringLiteral("5.6"));
    // A cell with no value overwrites the "5.6" with "0"; keeping it would show one row's number
    // for another row.
    part.extract(QStringLiteral("x"));
    ASSERT_TRUE(part.value().has_value());
    EXPECT_EQ(*part.value(), QStringLiteral("0"));
}

// Fills the list up to ten cells, so that firstCells holds parameters 1, 2 and so on and the
// filler the rest; a list of ten or more comes back unchanged.
QStringList namedCells(const QStringList& firstCells, const QString& filler)
{
    QStringList cells = firstCells;
    while (cells.size() < 10)
        cells << filler;
    return cells;
}

TEST(CellValueExtractor, NamedPageReadsAllTenParameters)
{
    CellValueExtractor extractor(Variant::Named);
    for (int k = 1; k <= 10; ++k)
        EXPECT_FALSE(extractor.value(k).has_value()) << k;

    // The returned text is that of parameter 10, here a filler cell, not that of the first cells.
    const QString last = extractor.extract(namedCells({"U=5 В ", "Imax=0.5 А "}, QStringLiteral("0 ")));
    EXPECT_EQ(last, QStringLiteral("0"));
    EXPECT_EQ(extractor.value(1), QStringLiteral("5"));
    EXPECT_EQ(extractor.value(2), QStringLiteral("0.5"));
    for (int k = 3; k <= 10; ++k)
        EXPECT_EQ(extractor.value(k), QStringLiteral("0")) << k;
    EXPECT_FALSE(extractor.value(0).has_value());
    EXPECT_FALSE(extractor.value(11).has_value());
}

TEST(CellValueExtractor, ValuePageReadsParametersThreeToTen)
{
    QStringList row{"4.7 кОм", "0.25 Вт", "МЛТ", "5", "-"};
    for (int k = 3; k <= 10; ++k)
        row << QStringLiteral("P%1=%1.5 В ").arg(k);
    // Stands after parameter 10, so columns taken one too far to the right would return "17"
    // instead of "10.5".
    row << QStringLiteral("17");

    CellValueExtractor extractor(Variant::Value);
    EXPECT_EQ(extractor.firstParameter(), 3);
    // The list has ten entries here too, the first two empty; parameters 1 and 2 must stay without
    // a value rather than read as "0".
    const QString last = extractor.extract(ParameterCell::parameterCells(row, ListedRow::of(Variant::Value)));
    EXPECT_EQ(last, QStringLiteral("10.5"));
    EXPECT_FALSE(extractor.value(1).has_value());
    EXPECT_FALSE(extractor.value(2).has_value());
    for (int k = 3; k <= 10; ++k)
        EXPECT_EQ(extractor.value(k), QStringLiteral("%1.5").arg(k)) << k;
}

TEST(CellValueExtractor, ALeadingBlankDoesNotStopTheRun)
{
    CellValueExtractor extractor(Variant::Named);
    const QString last = extractor.extract(namedCells({"U=1 В ", "I=2 А ", " U=5 В "}, QStringLiteral("I=9 А ")));
    EXPECT_EQ(last, QStringLiteral("9"));
    EXPECT_EQ(extractor.value(3), QStringLiteral("5"));
    EXPECT_EQ(extractor.value(10), QStringLiteral("9"));
}

TEST(CellValueExtractor, ASecondRowReplacesEveryValue)
{
    CellValueExtractor extractor(Variant::Named);
    // Sets the ten values to "1", so one left over from this row would show up below.
    extractor.extract(namedCells({}, QStringLiteral("U=1 В ")));
    extractor.extract(namedCells({"U=2 В "}, QStringLiteral("7 ")));
    EXPECT_EQ(extractor.value(1), QStringLiteral("2"));
    for (int k = 2; k <= 10; ++k)
        EXPECT_EQ(extractor.value(k), QStringLiteral("7")) << k;
}

TEST(CellValueExtractor, MissingCellsReadAsZero)
{
    CellValueExtractor extractor(Variant::Named);
    EXPECT_EQ(extractor.extract({QStringLiteral("U=3 В ")}), QStringLiteral("0"));
    EXPECT_EQ(extractor.value(1), QStringLiteral("3"));
    EXPECT_EQ(extractor.value(10), QStringLiteral("0"));
}

// Whatever a group defines, a listed value reads back as the number the list shows.
TEST(CellValueExtractor, CellsReadBackAsTheirShownNumber)
{
    // Covers empty symbols and units, definitions that give neither, and symbols or units holding
    // "=", "%3" or a blank. With "a=b2;В" the field "4.7" becomes "a=b2=4.7 В ", where only the
    // last "=" leads to "4.7".
    const QStringList definitions{"U;В", "Imax;А", "-", "<NULL>", ";", "U;", ";мА",
                                  "Uкэ нас;В", "a=b2;В", "a%3;%3", "h21э;-", "R;к Ом"};
    const QStringList fields{"0", "4.7", "-0.5", "10000000", "-10000000", "0.0015",
                             "123.4567", "<NULL>", "1e-7", "999.999"};
    for (const QString& definition : definitions) {
        DefinitionSplitter splitter;
        splitter.split(definition);
        for (const QString& field : fields) {
            const QString cell = ParameterCell::text(splitter, field);
            const QString value = CellValueExtractorPart::valueOf(cell);
            EXPECT_EQ(value, ParameterCell::shownText(field))
                << definition.toStdString() << " / " << field.toStdString() << " -> " << cell.toStdString();
            // Compared as numbers as well, so the shown text must carry the whole rounded number:
            // "123.4567" is shown as "123.457" and must parse to that.
            EXPECT_DOUBLE_EQ(numberFromText(value), ParameterCell::shownNumber(field));
        }
    }
}

}  // namespace
}  // namespace velmora
