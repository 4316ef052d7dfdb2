#include "forms/parts/ListedGroup.h"

#include "database/RowKey.h"
#include "database/StatementMask.h"
#include "database/TableIds.h"
#include "database/WriteTransaction.h"
#include "model/GroupDefinitionsQuery.h"

#include <QComboBox>

namespace velmora {

QString ListedGroup::listQuery(const QString& category) {
    return fillSql(QStringLiteral("SELECT Nam,ID FROM GS WHERE UGR='%1'"), {category});
}

void ListedGroup::fill(QComboBox* list, const QueryResult& answer) {
    for (const DbRow& row : answer.rows) list->addItem(row.fields.value(0), row.fields.value(1));
}

ListedGroup ListedGroup::chosen(const QComboBox* list) {
    if (list->currentIndex() < 0) return {};
    return {list->currentText(), list->currentData().toString()};
}

QString ListedGroup::rowCondition(Database& db, const QString& category) const {
    // A row listed without an ID can only be found by its name.
    if (id.isEmpty()) return fillSql(QStringLiteral("Nam='%1' AND UGR='%2'"), {name, category});
    return idCondition(db, QStringLiteral("GS"), id) + fillSql(QStringLiteral(" AND UGR='%1'"), {category});
}

QueryResult ListedGroup::definitionsIn(Database& db, const QString& category) const {
    // Its stored name comes last, to be compared as listed; the rows at one
    // ID are few, read one at a time.
    QueryResult answer = db.queryAddressed(GroupDefinitionsQuery::withStoredName(rowCondition(db, category)));
    QList<DbRow> kept;
    for (DbRow& row : answer.rows) {
        if (row.fields.value(row.fields.size() - 1) != name) continue;
        row.fields.removeLast();
        row.hasData.removeLast();
        kept.append(std::move(row));
    }
    answer.rows = std::move(kept);
    if (answer.ok() && answer.rows.isEmpty()) answer.error = DbCode::NoData;
    return answer;
}

ListedGroup::Found ListedGroup::findIn(ReadSteps& steps, const QString& category) const {
    const QueryResult r = steps.queryAddressed(fillText(QStringLiteral("SELECT Nam,%1 FROM GS WHERE %2"),
                                                        {RowKey::literalOf(QStringLiteral("Nam")),
                                                         rowCondition(steps.database(), category)}));
    Found found;
    if (!r.ok()) return found;
    for (const DbRow& row : r.rows) {
        if (row.fields.value(0) != name) continue;
        // Only what RowKey takes goes into a statement.
        RowKey key;
        if (!key.add(QStringLiteral("Nam"), row.fields.value(1))) return {};
        const QString stored = key.literal(QStringLiteral("Nam"));
        if (!found.storedName.isEmpty() && found.storedName != stored) return {Found::Ambiguous, {}};
        found.storedName = stored;
    }
    if (!found.storedName.isEmpty()) found.state = Found::There;
    return found;
}

}  // namespace velmora
