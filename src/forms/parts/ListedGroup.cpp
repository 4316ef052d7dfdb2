#include "forms/parts/ListedGroup.h"

#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/GroupDefinitionsQuery.h"

#include <QComboBox>

namespace velmora {

namespace {

// An ID goes into a statement unquoted: only a whole number will do.
bool isWholeNumber(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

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

QString ListedGroup::rowCondition(const QString& category) const {
    // A row listed without a usable ID can only be found by its name.
    if (!isWholeNumber(id)) return fillSql(QStringLiteral("Nam='%1' AND UGR='%2'"), {name, category});
    return fillSql(QStringLiteral("ID=%1 AND UGR='%2'"), {id, category});
}

QString ListedGroup::definitionsQuery(const QString& category) const {
    return GroupDefinitionsQuery::withStoredName(rowCondition(category));
}

QueryResult ListedGroup::definitionsOf(QueryResult answer) const {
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

bool ListedGroup::isStillThere(ReadSteps& steps, const QString& category) const {
    const QueryResult r = steps.query(fillText(QStringLiteral("SELECT Nam FROM GS WHERE %1"), {rowCondition(category)}));
    if (!r.ok() || r.rows.isEmpty()) return false;
    // Every row found must be the group: its stored name is written from there.
    for (const DbRow& row : r.rows)
        if (row.fields.value(0) != name) return false;
    return true;
}

QString ListedGroup::storedName(const QString& category) const {
    return fillText(QStringLiteral("(SELECT Nam FROM GS WHERE %1)"), {rowCondition(category)});
}

}  // namespace velmora
