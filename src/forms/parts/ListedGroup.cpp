#include "forms/parts/ListedGroup.h"

#include "database/ReadSteps.h"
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

bool ListedGroup::namedAsListed() const {
    // A name shown with replacement characters may be stored in other
    // bytes; the component's words stand for what is no text.
    return !name.contains(QChar::ReplacementCharacter) && !name.contains(QChar(0)) &&
           name != QLatin1String("<NULL>") && name != QLatin1String("<Binary>") && name != QLatin1String("Error");
}

ListedGroup::Members ListedGroup::membersIn(ReadSteps& steps, const QString& category, const QStringList& partColumns,
                                            const QString& partCondition, const QString& marking) const {
    const QString also = partCondition.isEmpty() ? QString() : QStringLiteral(" AND ") + partCondition;
    Members m;
    if (namedAsListed() && (marking.isEmpty() || steps.database().likeFoldsCase())) {
        // Where the file holds one row at the ID, stored as the very text
        // listed (as a list shows nearly every group), the parts are read by
        // that text, the group checked in the same statement: its first row
        // tells whether the row is so, the rest are the parts.
        const QString stored =
            fillText(QStringLiteral("CAST(X'%1' AS TEXT)"), {QString::fromLatin1(storedBytes(name).toHex().toUpper())});
        QString where = QStringLiteral("p.UGR=") + stored + also;
        if (!marking.isEmpty()) where += QStringLiteral(" AND ") + likeCondition(QStringLiteral("p.Nam"), marking);
        const QString asListed = fillText(
            QStringLiteral("(SELECT COUNT(*)=1 AND MIN(Nam=%1) FROM GS WHERE %2)"),
            {stored, rowCondition(steps.database(), category)});
        // The parts found are few: read one at a time.
        const QueryResult r = steps.queryAddressed(
            fillText(QStringLiteral("SELECT 0,%1%2 UNION ALL SELECT 1,NULL,%3 FROM %4 AS p WHERE %5"),
                     {asListed, QStringLiteral(",NULL").repeated(partColumns.size()),
                      partColumns.join(QLatin1Char(',')), category, where}));
        if (!r.ok()) {
            m.parts = r;
            return m;
        }
        bool listedRow = false;
        for (const DbRow& row : r.rows) {
            if (row.fields.value(0) == QLatin1String("0")) {
                listedRow = row.fields.value(1) == QLatin1String("1");
                continue;
            }
            m.parts.rows.append({row.fields.mid(2), row.hasData.mid(2)});
        }
        if (listedRow) {
            m.group = {Found::There, stored};
            if (m.parts.rows.isEmpty()) m.parts.error = DbCode::NoData;
            return m;
        }
        m.parts = {};
    }
    // Otherwise the group's row is read first, compared as shown, and its
    // parts are found by its name as stored.
    m.group = findIn(steps, category);
    if (m.group.state != Found::There) {
        m.parts.error = steps.failed() ? steps.error() : int(DbCode::NoData);
        return m;
    }
    const QString table = category + QStringLiteral(" AS p");
    const QString where = QStringLiteral("p.UGR=") + m.group.storedName + also;
    m.parts = marking.isEmpty()
                  ? steps.query(fillText(QStringLiteral("SELECT %1 FROM %2 WHERE %3"),
                                         {partColumns.join(QLatin1Char(',')), table, where}))
                  : steps.queryIgnoringCase(partColumns.join(QLatin1Char(',')), table, where,
                                            QStringLiteral("p.Nam"), marking);
    return m;
}

}  // namespace velmora
