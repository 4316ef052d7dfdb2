/*
 * Keeps the cell texts in one UTF-16 buffer and serves them to the view by position. Rows are
 * built behind the shown ones: endedRows_ counts the closed rows, shownRows_ those the view knows,
 * and commit() brings the second up to the first. Each closed row has exactly columns_ entries in
 * ends_, on which the lookup in cell() rests.
 */
#include "pages/StockTableModel.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace velmora {

StockTableModel::StockTableModel(const QStringList& captions, QObject* parent)
    : QAbstractTableModel(parent), captions_(captions), columns_(int(captions.size())) {}

StockTableModel::~StockTableModel() { std::free(text_); }

void StockTableModel::grow(qsizetype n) {
    // With 4000 of 4096 units used, 200 more give 8192, while 10000 more give 14000. The block may
    // move, so views from cell() don't outlive a grow.
    const qsizetype capacity = std::max<qsizetype>({capacity_ * 2, size_ + n, 4096});
    auto* text = static_cast<char16_t*>(std::realloc(text_, size_t(capacity) * sizeof(char16_t)));
    // A failed realloc leaves the old block valid, and text_ still owns it.
    if (!text) throw std::bad_alloc();
    text_ = text;
    capacity_ = capacity;
}

int StockTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int StockTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant StockTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shownRows_) return {};
    return cell(index.row(), index.column()).toString();
}

QVariant StockTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_)
        return captions_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags StockTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Also drops a row still being built.
void StockTableModel::clear() {
    beginResetModel();
    size_ = 0;
    ends_.clear();
    shownRows_ = endedRows_ = column_ = 0;
    endResetModel();
}

void StockTableModel::fitMemory() {
    // With a capacity of 8192, 3000 used units shrink the block to 3000, while 4096 leave it
    // alone.
    if (capacity_ > 2 * size_) {
        if (size_ == 0) {
            std::free(text_);
            text_ = nullptr;
        } else if (auto* text = static_cast<char16_t*>(std::realloc(text_, size_t(size_) * sizeof(char16_t)))) {
            text_ = text;
        } else {
            // The old block is still in use at its old size, so capacity_ must not change.
            return;
        }
        capacity_ = size_;
    }
    if (ends_.capacity() > 2 * ends_.size()) ends_.shrink_to_fit();
}

// Also reads rows ended but not yet committed, unlike data() and rowCells(). With 3 columns, row 2
// column 1 is cell 7 and starts where cell 6 ends.
QStringView StockTableModel::cell(int row, int column) const {
    if (row < 0 || row >= endedRows_ || column < 0 || column >= columns_) return {};
    const qsizetype i = qsizetype(row) * columns_ + column;
    const qsizetype start = cellStart(i);
    return QStringView(text_ + start, ends_[i] - start);
}

QStringList StockTableModel::rowCells(int row) const {
    QStringList cells;
    if (row < 0 || row >= shownRows_) return cells;
    cells.reserve(columns_);
    for (int c = 0; c < columns_; ++c) cells << cell(row, c).toString();
    return cells;
}

void StockTableModel::endRow() {
    while (column_ < columns_) endCell();
    column_ = 0;
    ++endedRows_;
}

void StockTableModel::addRow(const QStringList& cells) {
    for (const QString& c : cells) {
        add(QStringView(c));
        endCell();
    }
    endRow();
}

void StockTableModel::commit() {
    // Without new rows the range below would end before it starts, which beginInsertRows() does
    // not allow.
    if (endedRows_ == shownRows_) return;
    beginInsertRows(QModelIndex(), shownRows_, endedRows_ - 1);
    shownRows_ = endedRows_;
    endInsertRows();
}

}  // namespace velmora
