#include "pages/PartChanges.h"

#include "model/AppContext.h"
#include "pages/format/ParameterCell.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "stock/PutQuantityDialog.h"

namespace velmora {

namespace {

// The condition on a text column as listed: a field shown as "Error" (empty)
// or "<NULL>" must still reach its row.
QString listedTextCondition(const QString& column, const QString& shown) {
    if (shown == QLatin1String("Error"))
        return fillSql(QStringLiteral("(%1='Error' OR IFNULL(%1,'')='')"), {column});
    if (shown == QLatin1String("<NULL>"))
        return fillSql(QStringLiteral("(%1='<NULL>' OR %1 IS NULL)"), {column});
    return column + QStringLiteral("='") + sqlQuoted(shown) + QLatin1Char('\'');
}

}  // namespace

PartChanges::PartChanges(AppContext& ctx, const CategoryDescriptor& d, const CategoryPageTexts& texts,
                         Database& connection)
    : ctx_(ctx), d_(d), texts_(texts), connection_(connection), nominalDisplay_(d), ratingParser_(d) {}

bool PartChanges::isIdentifier(const QString& cell) {
    if (cell.isEmpty()) return false;
    for (QChar c : cell)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

PartChanges::Target PartChanges::targetOf(const QStringList& c) const {
    Target t;
    if (d_.isValueVariant()) {
        t.nominal = c.value(0);
        t.rating = c.value(1);
        t.ugr = c.value(2);
        t.val = c.value(3);
        t.id = c.value(13);
    } else {
        t.nam = c.value(0);
        t.ugr = c.value(1);
        t.val = c.value(2);
        t.id = c.value(14);
    }
    t.valid = isIdentifier(t.id);
    return t;
}

QString PartChanges::statement(Change change, const Target& target, const QString& quantity) const {
    // Value parts have no marking: group and identifier find them (the
    // shown nominal and rating are checked before the statement runs).
    QString where = listedTextCondition(QStringLiteral("UGR"), target.ugr) + QStringLiteral(" AND ID=") + target.id;
    if (!d_.isValueVariant())
        where = listedTextCondition(QStringLiteral("Nam"), target.nam) + QStringLiteral(" AND ") + where;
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
    // The quantity is a checked whole number and the condition is quoted already.
    return fillText(mask, {d_.table, quantity, QString::number(qint64(PutQuantityDialog::kLimit)), where});
}

bool PartChanges::isStillTheShownPart(const Target& target, int& error) {
    error = DbCode::Ok;
    if (!d_.isValueVariant()) return true;  // the marking is in the statement's condition
    // Another instance may have renumbered the identifiers: the part now
    // holding the listed ID must show as the nominal and rating the user saw.
    const QueryResult r = connection_.query(fillText(
        QStringLiteral("SELECT (Par1/10),Par2 FROM %1 WHERE %2 AND ID=%3"),
        {d_.table, listedTextCondition(QStringLiteral("UGR"), target.ugr), target.id}));
    if (r.error == DbCode::NoData) return false;
    if (!r.ok()) {
        error = r.error;
        lockedOut_ = r.lockedOut;
        return false;
    }
    const QStringList& f = r.fields(0);
    return nominalDisplay_.format(ParameterCell::shownNumber(f.value(0))) == target.nominal &&
           ratingParser_.ratingText(f.value(1)) == target.rating;
}

std::optional<QString> PartChanges::run(const Target& target, const QString& sql) {
    lockedOut_ = false;
    if (!connection_.isConnected()) return std::nullopt;
    // The check and the change see the same file: nobody writes in between.
    const ExecResult begun = connection_.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (begun.error == Database::NotConnected) return std::nullopt;
    lockedOut_ = begun.lockedOut;
    int error = begun.error;
    long long affected = 0;
    if (error == DbCode::Ok) {
        if (isStillTheShownPart(target, error)) {
            const ExecResult result = connection_.execute(sql);
            error = result.error;
            affected = result.affected;
            lockedOut_ = result.lockedOut;
        }
        connection_.execute(error == DbCode::Ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }
    if (error != DbCode::Ok) {
        ctx_.shared.mesO = texts_.listStatus(error);
        return ctx_.shared.mesO;
    }
    if (affected == 0) {
        // Changed, removed or renumbered since it was listed.
        ctx_.shared.mesO = texts_.listEmpty;
        return ctx_.shared.mesO;
    }
    ctx_.shared.mesO = texts_.changeDone;
    return QString();
}

}  // namespace velmora
