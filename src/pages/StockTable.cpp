#include "pages/StockTable.h"

#include "platform/Widgets.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace velmora {

namespace {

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
    setFont(uiFont());
}

void StockTable::clearRows() { model_->clear(); }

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
    QTableView::mouseReleaseEvent(event);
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
