#pragma once

#include "pages/StockTableModel.h"

#include <QList>
#include <QStringList>
#include <QTableView>

namespace velmora {

// The report list of a category page: grid lines, whole-row selection, one
// selected row at most, no sorting, no menu of its own. Each row is a list of
// cells, so no text in a cell can move the cells after it.
//
// Mouse rule: every press reports its button first (0 left, 1 right, 2 middle,
// -1 any other); when a left or right click ends with a row selected that was
// already the selected row when the button went down, rowClicked() follows.
// So the first click on another row only selects it. The Menu key and
// Shift+F10 on the selected row report as a right click on it that opens its
// menu, and the menu then shows at that row instead of at the pointer. Once
// the menu has closed, the keyboard is on the table again.
// A list read again after a change (reloadRows()) makes the row the keyboard
// was on current again when it comes.
//
// The keyboard: the arrow keys move within the table, Tab and Shift+Tab leave
// it; Tab into it with no row selected selects the current row, the first
// one where there is none, so the Menu key has a row to act on; a screen
// reader hears that row as the table takes the focus. No key moves
// into a column kept at the least width (the hidden ID). Rows are as high as
// the font needs. A cell whose text is drawn cut shows
// its whole text as its tooltip.
//
// The rows live in a StockTableModel; a page builds its rows straight into
// rows() and shows them with rows()->commit().
class StockTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kMinColumnWidth = 5;

    // `columns`: one "caption=width" line per column, joined by "\r\n".
    explicit StockTable(const QString& columns, QWidget* parent = nullptr);

    // Empties the table for the rows of a list to come; until they come (or
    // the user's next key or click) its focus is not told to screen readers.
    void clearRows();
    // The same for the list shown now, read again after a change: the row
    // current now (or, while the table waits for such rows already, the one
    // it waits for) is current and selected again when the rows come, found
    // by its text in column `keyColumn` (the ID as listed), so the keyboard
    // stays on its row and a screen reader reads it as it comes.
    void reloadRows(int keyColumn);
    void appendRows(const QList<QStringList>& rows);
    QStringList rowCells(int row) const;
    int selectedRow() const;
    int rowCount() const { return model_->rowCount(); }
    int columnCount() const { return model_->columnCount(); }
    QString headerText(int column) const;
    // Where a cell is drawn in the viewport.
    QRect cellRect(int row, int column) const;
    StockTableModel* rows() const { return model_; }

    // The same sequence as a real click of `button` on `row` (-1: below the
    // last row), for tests and accessibility tools.
    void clickRow(int button, int row);

    static int buttonCode(Qt::MouseButton button);

    // Where the row menu asked for last shows, in screen coordinates: at the
    // pointer after a click, below the start of the row after the Menu key.
    QPoint menuPosition() const;
    // The whole text of a cell when the cell draws it cut, otherwise "" (also
    // for the cells of a column kept at the least width, which hides them).
    QString cutText(int row, int column) const;

signals:
    void mouseButtonPressed(int button);
    void rowClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buttonDown(int button);
    void buttonUp(int button);
    void emptyForReload();
    void rowsCame(int first, int last);
    void fitRowsToFont();
    bool isHiddenColumn(int column) const;

    StockTableModel* model_;
    int rowAtPress_ = -1;
    bool menuAtRow_ = false;  // the last menu was asked for from the keyboard
    // The row to make current again when the rows of a reload come.
    struct AwaitedRow {
        int keyColumn = -1;  // none awaited while negative
        QString key;
        int column = 0;
    } awaited_;
};

}  // namespace velmora
