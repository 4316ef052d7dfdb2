/*
 * Checks that a listed group is still in GS and builds the conditions that reach its row and its
 * parts. stateIn() has to run first, since it fills the key and address that rowCondition() and
 * partsCondition() use; partsQuery() needs just the listed ID and category, and partsIn() then
 * counts its rows by name.
 */
#include "model/ShownGroup.h"

#include "database/ReadSteps.h"
#include "database/StatementMask.h"
#include "database/TableIds.h"

namespace velmora {

ShownGroup::State ShownGroup::stateIn(ReadSteps& steps) {
    // Cleared first, so that Gone and Ambiguous leave no address and otherRows() falls back to the
    // ID.
    key_ = {};
    address_.clear();
    const QString at = idCondition(steps.database(), QStringLiteral("GS"), id);
    const QueryResult r = steps.queryAddressed(fillText(QStringLiteral("SELECT Nam,UGR,%1,%2 FROM GS WHERE %3"),
                                                        {RowKey::literalOf(QStringLiteral("Nam")),
                                                         RowKey::literalOf(QStringLiteral("UGR")), at}));
    if (!r.ok()) return Gone;
    int shown = 0;
    RowKey key;
    for (const DbRow& row : r.rows) {
        // The ID alone may match several rows; those showing another name or category are passed
        // over.
        if (row.fields.value(0) != name || row.fields.value(1) != category) continue;
        ++shown;
        key = {};
        if (!key.add(QStringLiteral("Nam"), row.fields.value(2)) ||
            !key.add(QStringLiteral("UGR"), row.fields.value(3)))
            return Gone;
    }
    if (shown != 1) return shown == 0 ? Gone : Ambiguous;
    key_ = key;
    address_ = at + QStringLiteral(" AND ") + key_.condition();
    return StillShown;
}

// True where the row is not the group's, NULL and false alike.
QString ShownGroup::otherRows(Database& db) const {
    const QString row = address_.isEmpty() ? idCondition(db, QStringLiteral("GS"), id) : address_;
    // A plain NOT would turn NULL into NULL, and a WHERE would then drop the row.
    return fillText(QStringLiteral("(%1) IS NOT 1"), {row});
}

QString ShownGroup::partsCondition() const { return QStringLiteral("UGR=") + key_.literal(QStringLiteral("Nam")); }

// The group's stored name comes with each part, to be compared as shown.
QString ShownGroup::partsQuery(Database& db) const {
    // The join compares stored names with each other; the listed name is left to partsIn().
    return fillText(QStringLiteral("SELECT g.Nam FROM GS AS g,%1 AS p WHERE %2 AND g.UGR='%3' AND p.UGR=g.Nam"),
                    {category, idCondition(db, QStringLiteral("GS"), id, QStringLiteral("g.ID")),
                     sqlQuoted(category)});
}

qsizetype ShownGroup::partsIn(const QueryResult& rows) const {
    qsizetype n = 0;
    for (const DbRow& row : rows.rows)
        if (row.fields.value(0) == name) ++n;
    return n;
}

}  // namespace velmora
