#include "pages/StockTable.h"

#include "platform/Widgets.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace velmora {

StockTable::StockTable(const QString& columns, QWidget* parent) : QTableWidget(parent) {
    const QStringList lines = columns.split(QStringLiteral("\r\n"));
    setColumnCount(int(lines.size()));
    QStringList captions;
    for (const QString& line : lines) captions << line.section(QLatin1Char('='), 0, 0);
    setHorizontalHeaderLabels(captions);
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
    setFont(uiFont());
}

void StockTable::clearRows() { setRowCount(0); }

void StockTable::appendRows(const QList<QStringList>& rows) {
    if (rows.isEmpty()) return;
    setUpdatesEnabled(false);
    const int first = rowCount();
    setRowCount(first + int(rows.size()));
    const int columns = columnCount();
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows.at(r);
        for (int c = 0; c < columns && c < cells.size(); ++c) setItem(first + r, c, new QTableWidgetItem(cells.at(c)));
    }
    setUpdatesEnabled(true);
}

QStringList StockTable::rowCells(int row) const {
    QStringList cells;
    if (row < 0 || row >= rowCount()) return cells;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* it = item(row, c);
        cells << (it ? it->text() : QString());
    }
    return cells;
}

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
    QTableWidget::mousePressEvent(event);
}

void StockTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableWidget::mouseReleaseEvent(event);
    buttonUp(buttonCode(event->button()));
}

void StockTable::buttonDown(int button) {
    rowAtPress_ = selectedRow();
    emit mouseButtonPressed(button);
}

void StockTable::buttonUp(int button) {
    if (button != 0 && button != 1) return;
    const int row = selectedRow();
    if (row >= 0 && row == rowAtPress_) emit rowClicked(row);
}

}  // namespace velmora
