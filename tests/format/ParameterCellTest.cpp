/*
 * Checks how a parameter cell is put together and where parameter cells stand in a row.
 * DefinitionSplitter turns "Imax;А" into the parts "Imax=" and "А "; ParameterCell::text sets the
 * rounded field between them with one blank after the number. ListedRow then tells the column of a
 * parameter in the two row layouts, and parameterCells uses such a layout to lift the ten
 * parameter cells out of a whole row.
 */
#include "format/DefinitionSplitter.h"
#include "format/ParameterCell.h"
#include "model/ListedRow.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct CellCase {
    QString definition;
    QString field;  // as the database component delivers it
    QString cell;
};

// Both texts are printed because many rows share the definition "U;В" and differ in the field
// alone.
void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.definition.toStdString() << " / " << c.field.toStdString();
}

class ParameterCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(ParameterCellTest, BuildsCellFromDefinitionAndField)
{
    const CellCase& c = GetParam();
    DefinitionSplitter splitter;
    splitter.split(c.definition);
    EXPECT_EQ(ParameterCell::text(splitter, c.field), c.cell)
        << c.definition.toStdString() << " / " << c.field.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ParameterCellTest,
    ::testing::Values(
        CellCase{"Imax;А", "4.7", "Imax=4.7 А "},
        CellCase{";А", "4.7", "=4.7 А "},
        CellCase{"Imax;", "4.7", "Imax=4.7  "},
        CellCase{"-", "4.7", "4.7 "},
        CellCase{"-", "0", "0 "},
        CellCase{"<NULL>", "12", "12 "},
        // Field texts and rounding to 0.001.
        CellCase{"U;В", "<NULL>", "U=0 В "},
        CellCase{"U;В", "Error", "U=0 В "},
        CellCase{"U;В", "470.0", "U=470 В "},
        CellCase{"U;В", "-0.5", "U=-0.5 В "},
        CellCase{"U;В", "2.5005", "U=2.501 В "},
        CellCase{"U;В", "10000000", "U=10000000 В "},
        CellCase{"U;В", "-10000000", "U=-10000000 В "},
        CellCase{"U;В", "0.001", "U=0.001 В "},
        CellCase{"U;В", "0.0004", "U=0 В "},
        CellCase{"U;В", "0.0005", "U=0 В "},
        CellCase{"U;В", "-0.0005", "U=0 В "},
        CellCase{"U;В", "0.0015", "U=0.002 В "},
        CellCase{"U;В", "0.0025", "U=0.002 В "},
        CellCase{"U;В", "-0.0015", "U=-0.002 В "},
        CellCase{"U;В", "1.2345", "U=1.234 В "},
        CellCase{"U;В", "123.4567", "U=123.457 В "},
        CellCase{"U;В", "2.675", "U=2.675 В "},
        CellCase{"U;В", "0.30000000000000004", "U=0.3 В "},
        CellCase{"U;В", "1,5", "U=15 В "},
        CellCase{"U;В", "abc", "U=0 В "},
        // Typed symbols and units are shown as typed, never filled again.
        CellCase{"a%3;В", "4.7", "a%3=4.7 В "},
        CellCase{"U;%3", "4.7", "U=4.7 %3 "},
        CellCase{"a%2;В", "4.7", "a%2=4.7 В "},
        CellCase{"U;%", "4.7", "U=4.7 % "},
        CellCase{"a%35;В", "4.7", "a%35=4.7 В "},
        CellCase{"a%%;%1", "4.7", "a%%=4.7 %1 "}));

TEST(ParameterCell, ShownNumberAndText)
{
    EXPECT_DOUBLE_EQ(ParameterCell::shownNumber(QStringLiteral("12.3456")), 12.346);
    EXPECT_EQ(ParameterCell::shownNumber(QStringLiteral("<NULL>")), 0.0);
    EXPECT_EQ(ParameterCell::shownText(QStringLiteral("12.3456")), QStringLiteral("12.346"));
    EXPECT_EQ(ParameterCell::shownText(QStringLiteral("-0.0004")), QStringLiteral("0"));
}

TEST(ParameterCell, TextFromParts)
{
    // The parts come with their endings, "=" and the blank, already on; text() adds just the blank
    // between number and unit.
    EXPECT_EQ(ParameterCell::text(QStringLiteral("U="), QStringLiteral("В "), 12.346),
              QStringLiteral("U=12.346 В "));
    EXPECT_EQ(ParameterCell::text(QString(), QString(), 4.7), QStringLiteral("4.7 "));
}

TEST(ParameterCell, ColumnsOfTheTwoRowLayouts)
{
    // Columns count from 0: parameter k stands at k + 3 in the named layout and at k + 2 in the
    // value layout, which starts at parameter 3.
    const ListedRow& namedRow = ListedRow::of(Variant::Named);
    const ListedRow& valueRow = ListedRow::of(Variant::Value);
    EXPECT_EQ(namedRow.firstParameter(), 1);
    EXPECT_EQ(valueRow.firstParameter(), 3);
    // Named: Nam, UGR, Val, Comment, Par1..Par10, ID.
    EXPECT_EQ(namedRow.parameterCell(1), 4);
    EXPECT_EQ(namedRow.parameterCell(10), 13);
    // Value: nominal, rating, UGR, Val, Comment, Par3..Par10, ID.
    EXPECT_EQ(valueRow.parameterCell(1), -1);
    EXPECT_EQ(valueRow.parameterCell(2), -1);
    EXPECT_EQ(valueRow.parameterCell(3), 5);
    EXPECT_EQ(valueRow.parameterCell(10), 12);
    // Numbers outside 1 to 10 give -1 like the parameters a layout does not list, so the result
    // must be checked before it is used as an index.
    EXPECT_EQ(namedRow.parameterCell(0), -1);
    EXPECT_EQ(namedRow.parameterCell(11), -1);
}

TEST(ParameterCell, ParameterCellsOfARow)
{
    QStringList named{"КТ315", "Биполярные", "12", "-"};
    // arg() replaces both "%1" at once, so the third cell reads "P3=3 " and a cell from the wrong
    // column is recognised by its number.
    for (int k = 1; k <= 10; ++k)
        named << QStringLiteral("P%1=%1 ").arg(k);
    // The cell after parameter 10 must not be taken along; the last of the ten is still "P10=10 ".
    named << QStringLiteral("7");
    const QStringList namedCells = ParameterCell::parameterCells(named, ListedRow::of(Variant::Named));
    ASSERT_EQ(namedCells.size(), 10);
    EXPECT_EQ(namedCells.first(), QStringLiteral("P1=1 "));
    EXPECT_EQ(namedCells.last(), QStringLiteral("P10=10 "));

    QStringList value{"4.7 кОм", "0.25 Вт", "МЛТ", "5", "-"};
    for (int k = 3; k <= 10; ++k)
        value << QStringLiteral("P%1=%1 ").arg(k);
    value << QStringLiteral("9");
    const QStringList valueCells = ParameterCell::parameterCells(value, ListedRow::of(Variant::Value));
    // Ten cells for this layout too: entry k - 1 belongs to parameter k in both, and the two
    // parameters it lacks are empty strings, not left out.
    ASSERT_EQ(valueCells.size(), 10);
    EXPECT_EQ(valueCells.at(0), QString());
    EXPECT_EQ(valueCells.at(1), QString());
    EXPECT_EQ(valueCells.at(2), QStringLiteral("P3=3 "));
    EXPECT_EQ(valueCells.at(9), QStringLiteral("P10=10 "));

    // A short row gives empty cells rather than failing.
    const QStringList shortCells = ParameterCell::parameterCells({"a", "b"}, ListedRow::of(Variant::Named));
    // Checked apart from the text below, since an empty list would join to an empty string as
    // well.
    ASSERT_EQ(shortCells.size(), 10);
    EXPECT_TRUE(shortCells.join(QString()).isEmpty());
}

}  // namespace
}  // namespace velmora
