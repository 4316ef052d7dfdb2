#include "pages/PartChanges.h"

#include "database/Database.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "model/ListedRow.h"
#include "stock/PutQuantityDialog.h"

namespace velmora {

namespace {

// The body's refusals: the row at the listed ID is gone or shows another
// part; two rows at the ID show the part.
constexpr int kNotTheShownPart = 1;
constexpr int kShownTwice = 2;

}  // namespace

PartChanges::PartChanges(AppContext& ctx, const CategoryDescriptor& d, const CategoryPageTexts& texts,
                         Database& connection)
    : ctx_(ctx), d_(d), texts_(texts), connection_(connection), shownCheck_(d) {}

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
    // Whatever the file declares or stores: the ID is found as listed.
    t.valid = !t.id.isEmpty();
    return t;
}

QString PartChanges::statement(Change change, const QString& address, const QString& quantity) const {
    // The row as the check found it: its ID and its key as stored, so a text
    // stored in bytes that are not UTF-8 is reached too, and no other row.
    // A stock never written counts as 0; put is bounded like the dialog.
    QString mask;
    switch (change) {
    case Change::Take:
        mask = QStringLiteral("UPDATE %1 SET Val=(IFNULL(Val,0)-%2) WHERE %4 AND IFNULL(Val,0)>=%2");
        break;
    case Change::Put:
        mask = QStringLiteral("UPDATE %1 SET Val=(IFNULL(Val,0)+%2) WHERE %4 AND IFNULL(Val,0)+%2<=%3");
        break;
    case Change::Zero: mask = QStringLiteral("UPDATE %1 SET Val=0 WHERE %4"); break;
    case Change::ClearComment: mask = QStringLiteral("UPDATE %1 SET Comment='-' WHERE %4"); break;
    case Change::Delete: mask = QStringLiteral("DELETE FROM %1 WHERE %4"); break;
    }
    // The quantity is a checked whole number.
    return fillText(mask, {d_.table, quantity, QString::number(qint64(PutQuantityDialog::kLimit)), address});
}

std::optional<QString> PartChanges::run(Change change, const Target& target, const QString& quantity,
                                        std::uint64_t scheduledOn) {
    lockedOut_ = false;
    // The check and the change in one transaction: nobody writes in between,
    // and nothing counts as done before the COMMIT has succeeded.
    const WriteResult result = runWriteTransaction(connection_, scheduledOn, [&](WriteSteps& steps) {
        // Another instance may have renumbered the identifiers or deleted and
        // re-added at this ID.
        const ShownPartCheck::Found found =
            shownCheck_.find(steps, target.id, {target.nam, target.ugr, target.nominal, target.rating});
        if (found.state == ShownPartCheck::Gone) return kNotTheShownPart;
        if (found.state == ShownPartCheck::Ambiguous) return kShownTwice;
        steps.executeAddressed(statement(change, found.address, quantity));
        return 0;
    });
    if (result.notConnected()) return std::nullopt;
    lockedOut_ = result.lockedOut;
    // Two rows that show alike are no one part the user chose: as when the
    // statement would change both.
    const int error = result.refusal == kShownTwice ? int(DbCode::ExecuteFailed) : result.error;
    if (error != DbCode::Ok) {
        ctx_.shared.mesO = texts_.listStatus(error);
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
