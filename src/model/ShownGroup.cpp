#include "model/ShownGroup.h"

#include "database/StatementMask.h"
#include "database/ReadSteps.h"

namespace velmora {

ShownGroup::State ShownGroup::stateIn(ReadSteps& steps) const {
    const QueryResult r = steps.query(QStringLiteral("SELECT Nam,UGR FROM GS WHERE ID=%1").arg(id));
    if (!r.ok() || r.rows.isEmpty()) return Gone;
    if (r.rows.size() > 1) return Ambiguous;
    const QStringList& row = r.fields(0);
    return row.value(0) == name && row.value(1) == category ? StillShown : Gone;
}

QString ShownGroup::partsCondition() const {
    return fillSql(QStringLiteral("UGR=(SELECT Nam FROM GS WHERE ID=%1 AND UGR='%2')"),
                   {QString::number(id), category});
}

// The group's stored name comes with each part, to be compared as shown.
QString ShownGroup::partsQuery() const {
    return fillSql(QStringLiteral("SELECT g.Nam FROM GS AS g,%1 AS p WHERE g.ID=%2 AND g.UGR='%1' AND p.UGR=g.Nam"),
                   {category, QString::number(id)});
}

qsizetype ShownGroup::partsIn(const QueryResult& rows) const {
    qsizetype n = 0;
    for (const DbRow& row : rows.rows)
        if (row.fields.value(0) == name) ++n;
    return n;
}

}  // namespace velmora
