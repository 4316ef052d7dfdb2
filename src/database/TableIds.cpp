#include "database/TableIds.h"

#include "database/Database.h"
#include "database/StatementMask.h"

namespace velmora {

namespace {

// An integer written as SQLite writes one: the form the integer key lists in.
bool isIntegerText(const QString& text) {
    const qsizetype from = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= from || text.size() - from > 18) return false;
    for (qsizetype i = from; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

QString idCondition(Database& db, const QString& table, const QString& listed, const QString& column) {
    if (isIntegerText(listed) && db.idIsIntegerKey(table)) return column + QLatin1Char('=') + listed;
    // The driver lists a stored value as SQLite turns it into text, so the
    // same text finds it, be it 9, 9.0 or '9'. A missing ID lists as the
    // component's word for NULL (as would that very text).
    const QString asListed = fillSql(QStringLiteral("CAST(%1 AS TEXT)='%2'"), {column, listed});
    if (listed == QLatin1String("<NULL>")) return fillText(QStringLiteral("(%1 IS NULL OR %2)"), {column, asListed});
    return asListed;
}

QString nextIdExpression(Database& db, const QString& table) {
    const QString mask = db.idIsIntegerKey(table)
                             ? QStringLiteral("(SELECT COALESCE(MAX(ID),0)+1 FROM %1)")
                             : QStringLiteral("(SELECT COALESCE(MAX(CAST(ID AS INTEGER)),0)+1 FROM %1)");
    return fillText(mask, {table});
}

}  // namespace velmora
