#include "pages/PartChanges.h"

#include "database/Database.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "model/ListedRow.h"
#include "stock/PutQuantityDialog.h"

namespace velmora {

namespace {

// The body's refusal: the row at the listed ID is gone or shows another part.
constexpr int kNotTheShownPart = 1;

}  // namespace

PartChanges::PartChanges(AppContext& ctx, const CategoryDescriptor& d, const CategoryPageTexts& texts,
                         Database& connection)
    : ctx_(ctx), d_(d), texts_(texts), connection_(connection), shownCheck_(d) {}

bool PartChanges::isIdentifier(const QString& cell) {
    if (cell.isEmpty()) return false;
    for (QChar c : cell)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

PartChanges::Target PartChanges::targetOf(const QStringList& c) const {
    const ListedRow& row = ListedRow::of(d_.variant);
    Q_ASSERT(c.size() == row.cellCount());
    Target t;
    if (d_.isValueVariant()) {
        t.nominal = row.cell(c, ListedRow::NominalField);
        t.rating = row.cell(c, ListedRow::RatingField);
    } else {
        t.nam = row.cell(c, ListedRow::MarkingField);
    }
    t.ugr = row.cell(c, ListedRow::GroupField);
    t.val = row.cell(c, ListedRow::StockField);
    t.id = row.cell(c, ListedRow::IdField);
    t.valid = isIdentifier(t.id);
    return t;
}

QString PartChanges::statement(Change change, const Target& target, const QString& quantity) const {
    // The row is addressed by its ID alone: the transaction has checked that
    // it still shows what was listed, so a text stored in bytes that are not
    // UTF-8, which no quoted condition could match, is reached too.
    // A stock never written counts as 0; put is bounded like the dialog.
    QString mask;
    switch (change) {
    case Change::Take:
        mask = QStringLiteral("UPDATE %1 SET Val=(IFNULL(Val,0)-%2) WHERE ID=%4 AND IFNULL(Val,0)>=%2");
        break;
    case Change::Put:
        mask = QStringLiteral("UPDATE %1 SET Val=(IFNULL(Val,0)+%2) WHERE ID=%4 AND IFNULL(Val,0)+%2<=%3");
        break;
    case Change::Zero: mask = QStringLiteral("UPDATE %1 SET Val=0 WHERE ID=%4"); break;
    case Change::ClearComment: mask = QStringLiteral("UPDATE %1 SET Comment='-' WHERE ID=%4"); break;
    case Change::Delete: mask = QStringLiteral("DELETE FROM %1 WHERE ID=%4"); break;
    }
    // The quantity is a checked whole number, the ID a checked identifier.
    return fillText(mask, {d_.table, quantity, QString::number(qint64(PutQuantityDialog::kLimit)), target.id});
}

std::optional<QString> PartChanges::run(const Target& target, const QString& sql, std::uint64_t scheduledOn) {
    lockedOut_ = false;
    // The check and the change in one transaction: nobody writes in between,
    // and nothing counts as done before the COMMIT has succeeded.
    const WriteResult result = runWriteTransaction(connection_, scheduledOn, [&](WriteSteps& steps) {
        // Another instance may have renumbered the identifiers or deleted and
        // re-added at this ID.
        if (!shownCheck_.stillShows(steps, target.id, {target.nam, target.ugr, target.nominal, target.rating}))
            return kNotTheShownPart;
        // A file made by another tool may hold this ID twice: then nothing changes.
        steps.executeAddressed(sql);
        return 0;
    });
    if (result.notConnected()) return std::nullopt;
    lockedOut_ = result.lockedOut;
    if (result.error != DbCode::Ok) {
        ctx_.shared.mesO = texts_.listStatus(result.error);
        return ctx_.shared.mesO;
    }
    if (result.affected == 0) {
        // Changed, removed or renumbered since it was listed.
        ctx_.shared.mesO = texts_.listEmpty;
        return ctx_.shared.mesO;
    }
    ctx_.shared.mesO = texts_.changeDone;
    return QString();
}

}  // namespace velmora
