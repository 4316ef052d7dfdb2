/*
 * Reads the rows at a listed ID, rebuilds from each the texts the list would show, and compares
 * them with what the user saw. find() selects the compared fields and the key literals in one
 * query, so the key belongs to the very row that was compared. Only a single match yields an
 * address and an otherRows condition; a failed query or key ends as Gone.
 */
#include "format/ShownPartCheck.h"

#include "database/ReadSteps.h"
#include "database/StatementMask.h"
#include "database/TableIds.h"
#include "format/ParameterCell.h"
#include "model/Category.h"
#include "model/ListedRow.h"

namespace velmora {

namespace {

// The stored columns of a part's key.
QStringList keyColumns(bool valueVariant) {
    return valueVariant ? QStringList{QStringLiteral("UGR"), QStringLiteral("Par1"), QStringLiteral("Par2")}
                        : QStringList{QStringLiteral("Nam"), QStringLiteral("UGR")};
}

}  // namespace

// The descriptor is held by reference and must outlive this object.
ShownPartCheck::ShownPartCheck(const CategoryDescriptor& d) : d_(d), nominalDisplay_(d), ratingParser_(d) {}

ShownPartCheck::Found ShownPartCheck::find(ReadSteps& steps, const QString& listedId, const ShownPart& shown) {
    // The compared fields read as the list reads them (first the group, then
    // the marking, or the nominal and the rating), then the key's literals.
    const bool value = d_.isValueVariant();
    // The order matters: the comparison below reads the group at 0 and the marking at 1, or the
    // nominal at 1 and the rating at 2.
    QStringList columns{ListedRow::partsColumn(d_.variant, ListedRow::GroupField)};
    if (value)
        columns << ListedRow::partsColumn(d_.variant, ListedRow::NominalField)
                << ListedRow::partsColumn(d_.variant, ListedRow::RatingField);
    else
        columns << ListedRow::partsColumn(d_.variant, ListedRow::MarkingField);
    const QStringList keyed = keyColumns(value);
    for (const QString& column : keyed) columns << RowKey::literalOf(column);
    const QString at = idCondition(steps.database(), d_.table, listedId);
    const QueryResult r = steps.queryAddressed(fillText(QStringLiteral("SELECT %1 FROM %2 WHERE %3"),
                                                        {columns.join(QLatin1Char(',')), d_.table, at}));
    Found found;
    if (!r.ok()) return {};
    // Counts matches instead of stopping at the first, so a duplicate is noticed.
    int shownRows = 0;
    for (const DbRow& row : r.rows) {
        const QStringList& f = row.fields;
        const bool same = f.value(0) == shown.group &&
                          (value ? nominalDisplay_.format(ParameterCell::shownNumber(f.value(1))) == shown.nominal &&
                                       ratingParser_.ratingText(f.value(2)) == shown.rating
                                 : f.value(1) == shown.marking);
        if (!same) continue;
        ++shownRows;
        RowKey key;
        // The key literals come last: 6 - 3 = 3 for the value variant, 4 - 2 = 2 otherwise.
        const qsizetype first = f.size() - keyed.size();
        for (qsizetype i = 0; i < keyed.size(); ++i)
            if (!key.add(keyed[i], f.value(first + i))) return {};
        found.key = key;
    }
    if (shownRows != 1) return {shownRows == 0 ? Gone : Ambiguous, {}, {}, {}};
    found.state = Shown;
    found.address = at + QStringLiteral(" AND ") + found.key.condition();
    // IS NOT 1 also holds when the key condition is NULL, and a NULL ID falls to ELSE.
    found.otherRows =
        fillText(QStringLiteral("CASE WHEN %1 THEN (%2) IS NOT 1 ELSE 1 END"), {at, found.key.condition()});
    return found;
}

}  // namespace velmora
