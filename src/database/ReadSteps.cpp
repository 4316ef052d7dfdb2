/*
 * Runs reads one after another and remembers the first real failure, after which read() answers
 * from the stored error without touching the database. The search that ignores case goes through
 * the same path. It lets SQLite compare where the connection's LIKE folds case, and otherwise
 * fetches the candidate rows and compares them here.
 */
#include "database/ReadSteps.h"

#include "database/LikeExtension.h"
#include "database/StatementMask.h"

namespace velmora {

namespace {

QList<uint> foldedCodePoints(const QString& text) {
    // Whole code points, so a letter held as two UTF-16 units folds as one. Folding is one to one:
    // "ß" does not equal "ss".
    QList<uint> out = text.toUcs4();
    for (uint& c : out) c = QChar::toCaseFolded(char32_t(c));
    return out;
}

}  // namespace

bool equalIgnoringCase(const QString& a, const QString& b) { return foldedCodePoints(a) == foldedCodePoints(b); }

QString likeCondition(const QString& column, const QString& text) {
    // The text is escaped for LIKE first, then its quotes are doubled: O'Neil_1 becomes
    // O''Neil\_1. The column goes in as it is.
    return fillText(QStringLiteral("%1 LIKE '%2' ESCAPE '\\'"), {column, sqlQuoted(likeLiteral(text))});
}

void ReadSteps::fail(int error, bool lockedOut) {
    if (failed()) return;
    error_ = error;
    lockedOut_ = lockedOut;
}

QueryResult ReadSteps::query(const QString& sql) { return read(sql, false); }

QueryResult ReadSteps::queryAddressed(const QString& sql) { return read(sql, true); }

QueryResult ReadSteps::read(const QString& sql, bool addressed) {
    if (failed()) return failedBefore<QueryResult>();
    QueryResult r = addressed ? db_.queryAddressed(sql) : db_.query(sql);
    // NoData does not stop the later checks.
    if (!r.ok() && r.error != DbCode::NoData) fail(r.error, r.lockedOut);
    return r;
}

QueryResult ReadSteps::queryIgnoringCase(const QString& columns, const QString& table, const QString& condition,
                                         const QString& column, const QString& text) {
    const QString where = condition.isEmpty() ? QString() : condition + QStringLiteral(" AND ");
    if (db_.likeFoldsCase())
        return queryAddressed(fillText(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4"),
                                       {columns, table, where, likeCondition(column, text)}));
    // The compared column comes last, read only to be compared here.
    QueryResult all = query(fillText(QStringLiteral("SELECT %1,%2 FROM %3%4"),
                                     {columns, column, table,
                                      condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition}));
    if (!all.ok()) return all;
    QueryResult kept;
    for (DbRow& row : all.rows) {
        if (!equalIgnoringCase(row.fields.last(), text)) continue;
        row.fields.removeLast();
        row.hasData.removeLast();
        kept.rows.append(std::move(row));
    }
    // The same answer as a LIKE that matched no row, so a caller need not know which way was
    // taken.
    if (kept.rows.isEmpty()) kept.error = DbCode::NoData;
    return kept;
}

}  // namespace velmora
