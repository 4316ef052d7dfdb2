#include "database/RowKey.h"

#include "database/StatementMask.h"

#include <QRegularExpression>

namespace velmora {

QString RowKey::literalOf(const QString& column) {
    // A text goes as its bytes in hex, cast back to text (the file's UTF-8
    // bytes as they are); anything else as quote() writes it, a real with
    // as many digits as give it back exactly.
    return fillText(
        QStringLiteral("CASE typeof(%1) WHEN 'text' THEN 'CAST(X'''||hex(%1)||''' AS TEXT)' ELSE quote(%1) END"),
        {column});
}

bool RowKey::add(const QString& column, const QString& literal) {
    // What quote() and hex() write, nothing else: the literal goes into
    // statements as it is.
    static const QRegularExpression form(QStringLiteral(
        "^(NULL|-?Inf|-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?|X'[0-9A-F]*'|CAST\\(X'[0-9A-F]*' AS TEXT\\))$"));
    if (!form.match(literal).hasMatch()) return false;
    // quote() writes an infinite real as "Inf", which SQL does not read back.
    QString value = literal;
    if (value.endsWith(QLatin1String("Inf"))) value.replace(QLatin1String("Inf"), QLatin1String("9e999"));
    parts_.append({column, value});
    return true;
}

QString RowKey::literal(const QString& column) const {
    for (const Part& p : parts_)
        if (p.column == column) return p.literal;
    return {};
}

QString RowKey::condition() const {
    // With its storage class too: a column declared without a type may hold
    // 315, 315.0 and '315', which compare equal to one another.
    QStringList terms;
    for (const Part& p : parts_) {
        const QString type = p.literal == QLatin1String("NULL")       ? QStringLiteral("null")
                             : p.literal.startsWith(QLatin1String("X")) ? QStringLiteral("blob")
                             : p.literal.startsWith(QLatin1String("C")) ? QStringLiteral("text")
                             : p.literal.contains(QLatin1Char('.')) || p.literal.contains(QLatin1Char('e'))
                                 ? QStringLiteral("real")
                                 : QStringLiteral("integer");
        terms << fillText(QStringLiteral("%1 IS %2 AND typeof(%1)='%3'"), {p.column, p.literal, type});
    }
    return terms.join(QStringLiteral(" AND "));
}

}  // namespace velmora
