#include "pages/StockTableModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QStringList kCaptions = {"Название", "Группа", "Кол-во", "ID"};

QList<QStringList> allRows(const StockTableModel& m) {
    QList<QStringList> rows;
    for (int r = 0; r < m.rowCount(); ++r) rows << m.rowCells(r);
    return rows;
}

// Every cell comes back exactly as it went in, whatever it holds; short rows
// get empty cells, cells beyond the last column are dropped.
TEST(StockTableModel, RowsComeBackCellForCell) {
    StockTableModel m(kCaptions);
    const QString longText = QString(300, QChar(u'Ж')) + QStringLiteral("😀");
    const struct {
        QStringList in;
        QStringList out;
    } cases[] = {
        {{"КТ315 \"Б\"", "Тран~зисторы", "10", "7"}, {"КТ315 \"Б\"", "Тран~зисторы", "10", "7"}},
        {{"Д'Арк ~%1", "", " ", "8"}, {"Д'Арк ~%1", "", " ", "8"}},
        {{"😀", longText}, {"😀", longText, "", ""}},
        {{}, {"", "", "", ""}},
        {{"a", "b", "c", "d", "лишняя", "ещё"}, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) m.addRow(c.in);
    EXPECT_EQ(m.rowCount(), 0);  // nothing shows before the commit
    m.commit();
    QList<QStringList> expected;
    for (const auto& c : cases) expected << c.out;
    EXPECT_EQ(allRows(m), expected);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Тран~зисторы");
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::EditRole).isValid());
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "Кол-во");
    EXPECT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.flags(m.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// Cells built piece by piece equal cells added whole.
TEST(StockTableModel, CellsBuiltInPlace) {
    StockTableModel m(kCaptions);
    m.add(QStringView(u"U="));
    m.add(QLatin1StringView("12.346"));
    m.add(QChar(u' '));
    m.add(QStringView(u"В "));
    m.endCell();
    m.endRow();  // the missing cells are empty
    m.add(QLatin1StringView("x"));
    m.endCell();
    m.endCell();
    m.endCell();
    m.endCell();
    m.add(QLatin1StringView("past the last column"));
    m.endCell();
    m.endRow();
    m.commit();
    EXPECT_EQ(allRows(m), (QList<QStringList>{{"U=12.346 В ", "", "", ""}, {"x", "", "", ""}}));
}

// One insertion per commit, appended after the rows shown; clearing resets.
TEST(StockTableModel, CommitAppendsAndClearEmpties) {
    StockTableModel m(kCaptions);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.addRow({"1"});
    m.addRow({"2"});
    m.commit();
    m.commit();  // nothing new: no signal
    m.addRow({"3"});
    m.commit();
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 2);
    EXPECT_EQ(m.rowCells(2).value(0), "3");
    m.clear();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_TRUE(m.rowCells(0).isEmpty());
    m.addRow({"после"});
    m.commit();
    EXPECT_EQ(allRows(m), (QList<QStringList>{{"после", "", "", ""}}));
}

}  // namespace
}  // namespace velmora::test
