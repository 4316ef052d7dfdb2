#include "pages/StockListReader.h"

#include "database/StatementMask.h"
#include "format/ParameterCell.h"
#include "model/AppContext.h"
#include "model/GroupDefinitionsQuery.h"
#include "pages/StockTableModel.h"

#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora {

namespace {

bool anyData(const DbRow& row, int from, int to) {
    for (int i = from; i <= to && i < row.hasData.size(); ++i)
        if (row.hasData.at(i)) return true;
    return false;
}

bool anyData(const DbRowView& row) {
    for (int i = 0; i < ListedRow::kFieldCount && i < row.size(); ++i)
        if (row.hasData(i)) return true;
    return false;
}

// Field i of a row as it stands; a short row reads "" there.
QStringView fieldAt(const DbRowView& row, int i) { return i < row.size() ? row.field(i) : QStringView(); }
// The same as stored.
QByteArrayView storedAt(const DbRowView& row, int i) { return i < row.size() ? row.stored(i) : QByteArrayView(); }

// `into` holding `bytes`, in the room it has.
void keepBytes(QByteArray& into, QByteArrayView bytes) {
    into.resize(bytes.size());
    if (!bytes.empty()) std::memcpy(into.data(), bytes.data(), size_t(bytes.size()));
}

}  // namespace

StockListReader::StockListReader(AppContext& ctx, const CategoryDescriptor& d, const CategoryPageTexts& texts)
    : ctx_(ctx),
      d_(d),
      texts_(texts),
      layout_(ListedRow::of(d.variant)),
      listConnection_(ctx.shared.driverSql),
      definitionsConnection_(ctx.shared.driverSql),
      nominalDisplay_(d),
      ratingParser_(d) {}

StockListReader::~StockListReader() = default;

namespace {

// A text that ParameterCell writes a cell into.
struct CellText {
    QString& text;
    void add(QStringView piece) {
        // Pieces are short: copied here rather than by a call to memcpy.
        const qsizetype at = text.size();
        text.resize(at + piece.size());
        QChar* to = text.data() + at;
        for (qsizetype i = 0; i < piece.size(); ++i) to[i] = piece[i];
    }
    void add(QLatin1StringView piece) { text.append(piece); }
    void add(QChar c) { text.append(c); }
};

}  // namespace

template <typename Write>
QStringView StockListReader::ShownCell::cellOf(QByteArrayView stored, Write&& write) {
    if (!valid_ || stored != QByteArrayView(stored_)) {
        keepBytes(stored_, stored);
        field_.resize(0);
        appendStored(field_, stored);
        cell_.resize(0);
        CellText out{cell_};
        write(out, QStringView(field_));
        valid_ = true;
    }
    return cell_;
}

void StockListReader::openConnection() {
    if (listConnection_.open() == DbCode::Ok) return;
    for (int code : listConnection_.openErrors()) ctx_.shared.mesO = texts_.listStatus(code);
}

void StockListReader::setLockWaits(bool on) {
    listConnection_.setLockWaits(on);
    definitionsConnection_.setLockWaits(on);
}

void StockListReader::releaseFreedMemory(int rows) {
    // A long list leaves the heap holding what the driver read it through;
    // give that back, so a list of many thousand rows costs only what it shows.
    if (rows < kTrimAfterRows) return;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool StockListReader::read(const QString& query, bool parts, StockTableModel& out) {
    // Rows go from the driver straight into the table, none kept on the way.
    int rows = 0;
    const QueryResult result = listConnection_.queryRows(query, [&](const DbRowView& row) {
        if (parts)
            partRow(row, out);
        else
            groupRow(row, out);
        if (anyData(row)) ctx_.shared.mesO = texts_.listReceived;
        ++rows;
    });
    out.fitMemory();
    if (result.error == Database::NotConnected) return false;
    out.commit();
    const bool lockedOut = result.lockedOut || definitionsLockedOut_;
    endDefinitionsLookup();
    reportListErrors(result);
    releaseFreedMemory(rows);
    return lockedOut;
}

bool StockListReader::readFirstRow(const QString& query, bool parts, StockTableModel& out) {
    bool withData = false;
    QString group;
    const QueryResult probe = listConnection_.queryRows(
        fillText(QStringLiteral("SELECT * FROM (%1) LIMIT 1"), {query}),
        [&](const DbRowView& row) {
            withData = anyData(row);
            group = fieldAt(row, ListedRow::GroupField).toString();
        },
        1);  // one row: read as it comes, without the setting up of a block read
    if (probe.error == Database::NotConnected) return false;
    if (probe.error != DbCode::Ok) {
        ctx_.shared.mesO = texts_.listStatus(probe.error);
        return probe.lockedOut;
    }
    // A bare first row: the whole run decides, as it stands.
    if (!withData) return read(query, parts, out);
    // The row's own lookup comes first, as in a whole run; a lookup that cannot
    // be made at all is what every row of the run would report.
    lookUpDefinitions(group);
    ctx_.shared.mesO = texts_.listReceived;
    const bool lockedOut = definitionsLockedOut_;
    endDefinitionsLookup();
    reportListErrors(probe);
    return lockedOut;
}

void StockListReader::groupRow(const DbRowView& row, StockTableModel& out) {
    Q_ASSERT(row.size() == ListedRow::kFieldCount);
    // Value pages show the two fixed definitions first and the name third.
    for (int cell = 0; cell < layout_.cellCount(); ++cell) {
        out.add(fieldAt(row, layout_.fieldOf(cell)));
        out.endCell();
    }
    out.endRow();
}

void StockListReader::partRow(const DbRowView& row, StockTableModel& out) {
    // The rows of a list come ordered by group: its definitions are read
    // once for each run of rows of one group. Within the one read
    // transaction they are what a lookup for every row would give.
    Q_ASSERT(row.size() == ListedRow::kFieldCount);
    const QByteArrayView group = storedAt(row, ListedRow::GroupField);
    if (!framedGroup_ || group != QByteArrayView(framedGroupStored_)) {
        keepBytes(framedGroupStored_, group);
        framedGroup_ = fieldAt(row, ListedRow::GroupField).toString();
        lookUpDefinitions(*framedGroup_);
    }
    // Fields go to their cells as stored, decoded on the way; a field whose
    // cell is made from it is compared as stored with the last one.
    const auto cell = [&](int field) {
        out.addStored(storedAt(row, field));
        out.endCell();
    };
    // The cells in the order of the page's layout (ListedRow).
    if (d_.isValueVariant()) {
        out.add(nominalCell_.cellOf(storedAt(row, ListedRow::NominalField), [this](CellText& cell, QStringView field) {
            nominalDisplay_.writeField(cell, field);
        }));
        out.endCell();
        out.add(ratingCell_.cellOf(storedAt(row, ListedRow::RatingField), [this](CellText& cell, QStringView field) {
            ratingParser_.writeRating(cell, field);
        }));
        out.endCell();
    } else {
        cell(ListedRow::MarkingField);
    }
    for (int field : {ListedRow::GroupField, ListedRow::StockField, ListedRow::CommentField}) cell(field);
    for (int k = layout_.firstParameter(); k <= 10; ++k) {
        const DefinitionSplitter& s = splitters_[k - 1];
        out.add(shownCells_[k - 1].cellOf(storedAt(row, ListedRow::parameterField(k)),
                                          [&s](CellText& cell, QStringView field) {
                                              ParameterCell::writeField(cell, s.symbolPart(), s.unitPart(), field);
                                          }));
        out.endCell();
    }
    cell(ListedRow::IdField);
    out.endRow();
}

void StockListReader::lookUpDefinitions(const QString& group) {
    // Each row is framed by its own group alone; a row whose group has no
    // usable definitions shows its bare values.
    for (DefinitionSplitter& s : splitters_) s.clear();
    for (ShownCell& c : shownCells_) c.forget();
    // After a failure (a lock held by another program, most likely) the
    // remaining rows go bare instead of each waiting out the lock again.
    if (definitionsFailure_ != DbCode::Ok) return;
    // A group met again (a search result is not ordered by group) is framed
    // by what its lookup read: within the one read transaction a second
    // lookup could give nothing else.
    auto read = definitionsRead_.constFind(group);
    if (read == definitionsRead_.constEnd()) {
        if (!startDefinitionsLookup()) return;
        read = definitionsRead_.insert(group, definitionsLookup_->run(group));
    }
    const QueryResult& result = *read;
    if (!result.rows.isEmpty()) {
        const DbRow& definitions = result.rows.first();
        for (int k = layout_.firstParameter(); k <= 10; ++k) splitters_[k - 1].split(definitions.fields.value(k - 1));
        if (anyData(definitions, 0, 9)) ctx_.shared.mesO = texts_.definitionsReceived;
    }
    reportDefinitionsErrors(result);
}

bool StockListReader::startDefinitionsLookup() {
    if (definitionsLookup_) return true;
    if (definitionsConnection_.open() != DbCode::Ok) {
        for (int code : definitionsConnection_.openErrors()) ctx_.shared.mesO = texts_.definitionsStatus(code);
        definitionsFailure_ = DbCode::ConnectFailed;
        return false;
    }
    const int begun = definitionsConnection_.beginRead();
    if (begun == DbCode::Ok)
        definitionsLookup_ = definitionsConnection_.prepare(GroupDefinitionsQuery::byBoundName(d_.table));
    if (begun != DbCode::Ok || !definitionsLookup_->ok()) {
        definitionsFailure_ = begun != DbCode::Ok ? begun : definitionsLookup_->error();
        if (definitionsFailure_ == Database::NotConnected) definitionsFailure_ = DbCode::ConnectFailed;
        ctx_.shared.mesO = texts_.definitionsStatus(definitionsFailure_);
        definitionsLookup_.reset();
        return false;
    }
    return true;
}

void StockListReader::reportDefinitionsErrors(const QueryResult& result) {
    if (result.fieldErrors > 0) {
        ctx_.shared.mesO = texts_.definitionsStatus(DbCode::FieldFailed);
        definitionsFieldFailed_ = true;
    }
    if (result.error != DbCode::Ok) ctx_.shared.mesO = texts_.definitionsStatus(result.error);
    if (result.error != DbCode::Ok && result.error != DbCode::NoData) definitionsFailure_ = result.error;
    if (result.lockedOut) definitionsLockedOut_ = true;
}

void StockListReader::endDefinitionsLookup() {
    framedGroup_.reset();
    framedGroupStored_.clear();
    definitionsRead_.clear();
    definitionsLookup_.reset();
    definitionsConnection_.endRead();
    // The list's own success text would hide an unreadable definition and
    // that the rows went bare.
    if (definitionsFieldFailed_) ctx_.shared.mesO = texts_.definitionsStatus(DbCode::FieldFailed);
    if (definitionsFailure_ != DbCode::Ok) ctx_.shared.mesO = texts_.definitionsStatus(definitionsFailure_);
    definitionsFieldFailed_ = false;
    definitionsFailure_ = DbCode::Ok;
    definitionsLockedOut_ = false;
}

void StockListReader::reportListErrors(const QueryResult& result) {
    if (result.fieldErrors > 0) ctx_.shared.mesO = texts_.listStatus(DbCode::FieldFailed);
    if (result.error != DbCode::Ok) ctx_.shared.mesO = texts_.listStatus(result.error);
}

}  // namespace velmora
