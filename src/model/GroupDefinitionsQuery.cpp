/*
 * Builds the SELECT statements that read a group's definitions from GS, with one private helper
 * giving them their common frame.
 */
#include "model/GroupDefinitionsQuery.h"

#include "database/StatementMask.h"
#include "model/Category.h"

namespace velmora {

QString GroupDefinitionsQuery::select(const QString& columns, const QString& condition) {
    // The condition goes in as it stands, its values already filled or left to bind.
    return fillText(QStringLiteral("SELECT %1 FROM GS WHERE %2"), {columns, condition});
}

QString GroupDefinitionsQuery::byName(const QString& name, const QString& category) {
    return select(kParameterColumns, fillSql(QStringLiteral("Nam='%1' AND UGR='%2'"), {name, category}));
}

QString GroupDefinitionsQuery::byBoundName(const QString& category) {
    return select(kParameterColumns, fillSql(QStringLiteral("Nam=? AND UGR='%1'"), {category}));
}

QString GroupDefinitionsQuery::withStoredName(const QString& condition) {
    // The name lands at index 10, after the definitions at 0 to 9.
    return select(kParameterColumns + QStringLiteral(",Nam"), condition);
}

}  // namespace velmora
