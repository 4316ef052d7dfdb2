#pragma once

#include "database/Database.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstring>
#include <vector>

namespace velmora {

// The rows of a stock table: each row a list of cells, every cell its own
// text. All cell texts lie back to back in one buffer with the end of each
// cell recorded, so a listed row costs its characters and four bytes a cell,
// not an object per cell.
//
// Rows are built in place (cell pieces appended, cells and rows closed) and
// become visible together at commit(); a row with fewer cells than columns
// gets empty ones, cells beyond the last column are dropped.
class StockTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StockTableModel(const QStringList& captions, QObject* parent = nullptr);
    ~StockTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Empties the table; the memory of its cells is kept for the next list
    // (written again without asking the system for fresh pages) until
    // fitMemory().
    void clear();
    // Gives back what the rows do not use, unless they use half of it: a list
    // that follows a longer one costs only its own rows.
    void fitMemory();
    QStringView cell(int row, int column) const;
    QStringList rowCells(int row) const;

    // Building rows: text goes to the open cell of the open row.
    void add(QStringView text) {
        if (column_ < columns_) put(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    }
    void add(QLatin1StringView text) {
        if (column_ >= columns_) return;
        reserveFor(text.size());
        for (char c : text) text_[size_++] = char16_t(static_cast<unsigned char>(c));
    }
    // Stored bytes of a field, decoded straight into the cell.
    void addStored(QByteArrayView bytes) {
        if (column_ >= columns_) return;
        reserveFor(bytes.size());
        const qsizetype written = decodeWellFormedStored(bytes, text_ + size_);
        if (written >= 0)
            size_ += written;
        else
            add(QStringView(textFromStored(bytes.toByteArray())));
    }
    void add(QChar c) {
        if (column_ >= columns_) return;
        reserveFor(1);
        text_[size_++] = c.unicode();
    }
    void endCell() {
        if (column_ >= columns_) return;
        ends_.push_back(quint32(size_));
        ++column_;
    }
    void endRow();
    void addRow(const QStringList& cells);
    // Shows the rows ended since the last commit.
    void commit();

private:
    qsizetype cellStart(qsizetype cellIndex) const { return cellIndex == 0 ? 0 : qsizetype(ends_[cellIndex - 1]); }
    void put(const char16_t* text, qsizetype n) {
        reserveFor(n);
        char16_t* to = text_ + size_;
        // Cells are short: a plain loop beats a call to memcpy.
        if (n <= 32) {
            for (qsizetype i = 0; i < n; ++i) to[i] = text[i];
        } else {
            std::memcpy(to, text, size_t(n) * sizeof(char16_t));
        }
        size_ += n;
    }
    void reserveFor(qsizetype n) {
        if (size_ + n > capacity_) grow(n);
    }
    void grow(qsizetype n);

    QStringList captions_;
    int columns_;
    int shownRows_ = 0;
    int endedRows_ = 0;
    int column_ = 0;               // the open cell of the open row
    // Every cell's text, row after row. A plain block grown by doubling:
    // a list's rows are many short appends, and the part not yet written
    // costs no memory.
    char16_t* text_ = nullptr;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
    std::vector<quint32> ends_;    // end of each closed cell in text_
};

}  // namespace velmora
