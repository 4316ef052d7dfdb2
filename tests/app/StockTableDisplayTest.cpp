#include "DeskHarness.h"

#include "forms/groups/DefinitionFrame.h"
#include "forms/groups/FixedDefinitionBox.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/groups/ParameterDefinitionBox.h"
#include "stock/TestInput.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The column of `row` that shows `text`; -1 when none does.
int columnShowing(const StockTable* table, int row, const QString& text) {
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->rows()->index(row, c).data().toString() == text) return c;
    return -1;
}

// Rows are as high as the 8-pt font needs, not Qt's 30 px: the 445-px table
// shows about 25 of them, and each still holds a line of text.
TEST(StockTableDisplay, rowsAreSizedToTheFont) {
    Desk desk;
    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        desk.listParts(d.category);
        StockTable* table = desk.page(d.category)->table();
        ASSERT_EQ(table->rowCount(), 2);
        const int height = table->rowHeight(0);
        EXPECT_GE(height, table->fontMetrics().height());
        EXPECT_LE(height, 19);
        EXPECT_EQ(table->rowHeight(1), height);
        EXPECT_GE(table->viewport()->height() / height, 24);
    }
}

// A comment cut with "…" shows its whole text as the tooltip of its cell;
// a comment shown whole is not repeated as a tooltip. The columns keep their widths.
TEST(StockTableDisplay, aCutCellShowsItsWholeTextAsTooltip) {
    Desk desk;
    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        desk.listParts(d.category);
        StockTable* table = desk.page(d.category)->table();
        const int longRow = desk.selectRowWith(d.category, kLongComment);
        const int shortRow = desk.selectRowWith(d.category, kShortComment);
        ASSERT_GE(longRow, 0);
        ASSERT_GE(shortRow, 0);
        const int column = columnShowing(table, longRow, kLongComment);
        ASSERT_GE(column, 0);
        ASSERT_EQ(columnShowing(table, shortRow, kShortComment), column);
        const int width = table->columnWidth(column);

        EXPECT_EQ(table->cutText(longRow, column), kLongComment);
        EXPECT_EQ(table->cutText(shortRow, column), QString());
        // Every other cell of both rows fits whole.
        for (int c = 0; c < table->columnCount(); ++c)
            if (c != column && table->columnWidth(c) > 0) EXPECT_EQ(table->cutText(shortRow, c), QString()) << c;

        const auto hover = [table](int row, int c) {
            const QPoint at = table->cellRect(row, c).center();
            QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
            QApplication::sendEvent(table->viewport(), &help);
        };
        hover(shortRow, column);
        EXPECT_NE(QToolTip::text(), kShortComment);
        hover(longRow, column);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), kLongComment);
        EXPECT_EQ(table->columnWidth(column), width);
        QToolTip::hideText();
    }
}

// The fixed parameter boxes of the value categories' group forms take no
// typing and are drawn on the window's face colour, where the editable
// definition boxes are white.
TEST(FixedParameterBoxes, areDrawnReadOnly) {
    Desk desk;
    const auto inside = [](QLineEdit* box) {
        return box->grab().toImage().pixelColor(box->width() - 4, box->height() / 2);
    };
    for (Category c : {Category::Resistors, Category::Capacitors}) {
        CategoryPage* page = desk.page(c);
        for (QWidget* form : std::initializer_list<QWidget*>{page->groupCreateForm(), page->groupEditForm()}) {
            SCOPED_TRACE(caseName(c, form->objectName().toUtf8().constData()));
            const auto fixed = form->findChildren<FixedDefinitionBox*>();
            ASSERT_EQ(fixed.size(), 2);
            const QColor face = form->palette().color(QPalette::Window);
            for (FixedDefinitionBox* box : fixed) {
                for (QLineEdit* edit : {box->symbolBox(), box->unitBox()}) {
                    const QString shown = edit->text();
                    EXPECT_FALSE(shown.isEmpty());
                    EXPECT_TRUE(edit->isReadOnly());
                    edit->setFocus();
                    typeKeys(edit, QStringLiteral("Ж1"));
                    EXPECT_EQ(edit->text(), shown);
                    EXPECT_EQ(inside(edit), face) << edit->objectName().toStdString();
                }
            }
            auto* editable = form->findChild<ParameterDefinitionBox*>();
            ASSERT_NE(editable, nullptr);
            editable->setEnabled(true);
            EXPECT_EQ(inside(editable->symbolBox()), QColor(Qt::white));
        }
    }
}

}  // namespace
}  // namespace velmora::test
