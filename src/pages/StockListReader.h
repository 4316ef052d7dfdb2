#pragma once

#include "database/Database.h"
#include "format/DefinitionSplitter.h"
#include "format/NominalDisplay.h"
#include "format/RatingParser.h"
#include "model/Category.h"
#include "model/ListedRow.h"
#include "pages/CategoryPageTexts.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace velmora {

struct AppContext;
class StockTableModel;

// Reads a page's lists (parts, groups, search results) into its table's
// model: owns the list connection and the definitions connection with its
// read transaction and prepared lookup, frames each parts row by its group's
// definitions, reports what it read in the status line and gives the memory
// of a long list back.
class StockListReader {
public:
    // Lists at least this long give the memory of their read fields back.
    static constexpr int kTrimAfterRows = 2000;

    StockListReader(AppContext& ctx, const CategoryDescriptor& d, const CategoryPageTexts& texts);
    ~StockListReader();
    StockListReader(const StockListReader&) = delete;
    StockListReader& operator=(const StockListReader&) = delete;

    // The list connection; the changes of a part run on it too.
    Database& connection() { return listConnection_; }
    // Opens the list connection, reporting a failure in the status line.
    void openConnection();
    // Whether the reads wait for another program's lock (see Database).
    void setLockWaits(bool on);

    // Reads every row of `query` into `out`: parts rows with their groups'
    // definitions, or groups rows as they stand. True when a read failed on
    // another program's lock.
    bool read(const QString& query, bool parts, StockTableModel& out);
    // The first run of a parts list: only its status text counts (whether the
    // list fails, is empty or holds a row with data), so one row is read.
    // True when a read failed on another program's lock.
    bool readFirstRow(const QString& query, bool parts, StockTableModel& out);

    // What a list load reports after its rows: fields that could not be read
    // (code 1006; left standing, so the rows' success text never hides it),
    // then the query's own error.
    void reportListErrors(const QueryResult& result);
    // What one row's definitions lookup reports: fields that could not be read
    // (1006), then the query's own code. Both, except a group with no row, are
    // reported again when the load ends, as the list's fields would hide them.
    void reportDefinitionsErrors(const QueryResult& result);

private:
    void groupRow(const DbRowView& row, StockTableModel& out);
    void partRow(const DbRowView& row, StockTableModel& out);
    void lookUpDefinitions(const QString& group);
    bool startDefinitionsLookup();
    void endDefinitionsLookup();
    void releaseFreedMemory(int rows);

    AppContext& ctx_;
    const CategoryDescriptor& d_;
    const CategoryPageTexts& texts_;
    const ListedRow& layout_;

    Database listConnection_;
    Database definitionsConnection_;
    // One prepared definitions query inside one read transaction per list.
    std::unique_ptr<PreparedQuery> definitionsLookup_;
    int definitionsFailure_ = DbCode::Ok;
    bool definitionsFieldFailed_ = false;
    bool definitionsLockedOut_ = false;
    // What each group's lookup read, while a list is read.
    QHash<QString, QueryResult> definitionsRead_;
    // The group the splitters hold the definitions of, while a list is read,
    // and its field as stored.
    std::optional<QString> framedGroup_;
    QByteArray framedGroupStored_;

    std::array<DefinitionSplitter, 10> splitters_;
    // A cell's last text, made again only when its field (as stored) or
    // (for a parameter) the definitions framing it change: the rows of a
    // list repeat their values.
    class ShownCell {
    public:
        // `write(out, field)` makes the cell from the field's text into
        // `out`, which has add() for QStringView, QLatin1StringView and QChar.
        template <typename Write>
        QStringView cellOf(QByteArrayView stored, Write&& write);
        void forget() { valid_ = false; }

    private:
        QByteArray stored_;
        QString field_, cell_;
        bool valid_ = false;
    };
    std::array<ShownCell, 10> shownCells_;
    ShownCell nominalCell_, ratingCell_;
    NominalDisplay nominalDisplay_;
    RatingParser ratingParser_;
};

}  // namespace velmora
