/*
 * Shows a list as a read-only grid and reduces mouse clicks, the menu keys and clickRow() to one
 * sequence: buttonDown() notes the selected row, the selection may change, buttonUp() compares. On
 * a reload, reloadRows() stores the current row's key in awaited_ and empties the model; the
 * model's commit() then emits rowsInserted, which brings rowsCame() to find that key again.
 * Columns at kMinColumnWidth count as hidden, for cursor moves and tooltips alike.
 */
#include "pages/StockTable.h"

#include "platform/Accessibility.h"
#include "platform/Widgets.h"

#include <QCursor>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// The caption is what stands before the first "="; a line without one is all caption, and its
// column gets the least width.
QStringList captionsOf(const QStringList& lines) {
    QStringList captions;
    for (const QString& line : lines) captions << line.section(QLatin1Char('='), 0, 0);
    return captions;
}

}  // namespace

StockTable::StockTable(const QString& columns, QWidget* parent) : QTableView(parent) {
    const QStringList lines = columns.split(QStringLiteral("\r\n"));
    model_ = new StockTableModel(captionsOf(lines), this);
    setModel(model_);
    horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    for (int c = 0; c < lines.size(); ++c)
        setColumnWidth(c, std::max(kMinColumnWidth, lines.at(c).section(QLatin1Char('='), 1).toInt()));
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWordWrap(false);
    // Tab goes on to the page's buttons; the arrow keys walk the rows.
    setTabKeyNavigation(false);
    setFont(uiFont());
    fitRowsToFont();
    // Connected after setModel(), so the view's own slots have taken in the new rows before
    // rowsCame() selects among them.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsCame(first, last); });
}

void StockTable::fitRowsToFont() {
    // The text's height and a little room, as a report list draws its rows.
    const int height = fontMetrics().height() + 4;
    QHeaderView* rowsHeader = verticalHeader();
    rowsHeader->setMinimumSectionSize(height);
    rowsHeader->setDefaultSectionSize(height);
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
}

// The base class goes first, so the row height is measured with the new font in place.
void StockTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitRowsToFont();
}

// Forgets any awaited row, so a different list that holds the same key does not get it selected.
void StockTable::clearRows() {
    awaited_ = {};
    emptyForReload();
}

void StockTable::reloadRows(int keyColumn) {
    // Taken before the model is emptied, as the reset drops the current index. With no current row
    // awaited_ stays as it was, which keeps the key through a second reload that starts before the
    // first one's rows come.
    if (const QModelIndex current = currentIndex(); current.isValid())
        awaited_ = {keyColumn, model_->rowCells(current.row()).value(keyColumn), current.column()};
    emptyForReload();
}

void StockTable::emptyForReload() {
    model_->clear();
    // Its rows come again: a screen reader is not to read it empty meanwhile.
    noteEmptiedForReload(this);
}

// Searches only the first batch of rows after a reload, so a list must be committed in one go for
// its row to be found. With equal keys the first row wins.
void StockTable::rowsCame(int first, int last) {
    // A list's rows come at once: the row is among them or gone.
    const AwaitedRow awaited = std::exchange(awaited_, {});
    if (awaited.keyColumn < 0) return;
    for (int row = first; row <= last; ++row) {
        if (model_->cell(row, awaited.keyColumn) != awaited.key) continue;
        // As an arrow key makes it current: selected, shown, told where the table has the focus.
        selectionModel()->setCurrentIndex(model_->index(row, awaited.column),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tellCurrentRow(this);
        return;
    }
}

// One commit() for all the rows, so rowsCame() sees them as a single batch.
void StockTable::appendRows(const QList<QStringList>& rows) {
    for (const QStringList& cells : rows) model_->addRow(cells);
    model_->commit();
}

QStringList StockTable::rowCells(int row) const { return model_->rowCells(row); }

QString StockTable::headerText(int column) const {
    return model_->headerData(column, Qt::Horizontal).toString();
}

QRect StockTable::cellRect(int row, int column) const { return visualRect(model_->index(row, column)); }

int StockTable::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int StockTable::buttonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    default: return -1;
    }
}

// With row 3 selected, a left click on 3 emits rowClicked(3); a click on 5 only selects it,
// because buttonDown() noted 3 before the selection moved.
void StockTable::clickRow(int button, int row) {
    buttonDown(button);
    if (row >= 0 && row < rowCount())
        selectRow(row);
    else
        clearSelection();
    buttonUp(button);
}

void StockTable::mousePressEvent(QMouseEvent* event) {
    // The button is known before the table reacts to the press.
    buttonDown(buttonCode(event->button()));
    QTableView::mousePressEvent(event);
}

void StockTable::mouseReleaseEvent(QMouseEvent* event) {
    // The base class finishes the selection first, since buttonUp() compares the row selected
    // after the click.
    QTableView::mouseReleaseEvent(event);
    buttonUp(buttonCode(event->button()));
}

void StockTable::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    const int row = selectedRow();
    if (!menuKey || row < 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Brings the row into view, because menuPosition() works from where its first cell is drawn.
    scrollTo(model_->index(row, 0));
    // What a second right click on the selected row reports.
    buttonDown(1);
    // Must stand between the two calls: buttonDown() resets it, and buttonUp() emits rowClicked(),
    // whose receiver may ask menuPosition() for the place.
    menuAtRow_ = true;
    buttonUp(1);
    event->accept();
}

void StockTable::focusInEvent(QFocusEvent* event) {
    // Read before the base class runs, as that may set a current index itself when there is none;
    // such an index does not count as the user's row.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (!byKeyboard || selectedRow() >= 0 || rowCount() == 0) return;
    const int row = hadCurrent && currentIndex().isValid() ? currentIndex().row() : 0;
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool StockTable::isHiddenColumn(int column) const {
    return isColumnHidden(column) || columnWidth(column) <= kMinColumnWidth;
}

// Lets the base class pick the target, then steps left out of hidden columns, no further than the
// starting column. With column 4 hidden, a move from 1 to 4 ends on 3, and one from 3 to 4 stays
// on 3. A move left into a hidden column leaves the cursor where it was.
QModelIndex StockTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex from = currentIndex();
    QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (!to.isValid() || !isHiddenColumn(to.column())) return to;
    // The nearest shown column on the way back towards where the cursor was.
    const int stop = from.isValid() ? from.column() : 0;
    int column = to.column();
    while (column > stop && isHiddenColumn(column)) --column;
    if (isHiddenColumn(column)) return from.isValid() ? from : to;
    return model_->index(to.row(), column);
}

QPoint StockTable::menuPosition() const {
    const int row = selectedRow();
    if (!menuAtRow_ || row < 0) return QCursor::pos();
    const QRect cell = cellRect(row, 0);
    // A table scrolled sideways can put the cell's left edge below 0, so the menu is kept at the
    // viewport's edge. QRect::bottom() is the last pixel row inside the cell, hence the 1.
    return viewport()->mapToGlobal(QPoint(std::max(cell.left(), 0), cell.bottom() + 1));
}

// Compares the delegate's wanted width with the drawn one: 120 wanted in a cell of 100 returns the
// text, 100 in 100 returns "".
QString StockTable::cutText(int row, int column) const {
    const QModelIndex index = model_->index(row, column);
    if (!index.isValid()) return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = visualRect(index);
    // A column kept at the least width hides its cells rather than cutting them.
    if (text.isEmpty() || cell.width() <= kMinColumnWidth) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    // The width the delegate needs for the whole text, its margins included.
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > cell.width() ? text : QString();
}

bool StockTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // Away from any cell the index is invalid and cutText() returns "", so the event goes on
        // to the base class.
        const QString whole = cutText(index.row(), index.column());
        if (!whole.isEmpty()) {
            // The cell's rectangle makes the tooltip close once the pointer leaves that cell.
            QToolTip::showText(help->globalPos(), whole, viewport(), visualRect(index));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

// Both fields are set before the signal, so its receivers can't disturb the row noted for this
// press.
void StockTable::buttonDown(int button) {
    menuAtRow_ = false;
    rowAtPress_ = selectedRow();
    emit mouseButtonPressed(button);
}

void StockTable::buttonUp(int button) {
    if (button != 0 && button != 1) return;
    const int row = selectedRow();
    // The test for row >= 0 matters: with nothing selected before or after, both values are -1 and
    // would match.
    if (row >= 0 && row == rowAtPress_) emit rowClicked(row);
}

}  // namespace velmora
