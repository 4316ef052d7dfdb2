/*
 * Builds text by copying a mask and putting values in place of its numbered placeholders. Both
 * public fill functions share one pass and differ only in whether each value goes through
 * sqlQuoted(). Only fixed text and already quoted or checked values belong in the unquoted form
 * when the result is SQL.
 */
#include "database/StatementMask.h"

namespace velmora {

namespace {

QString fill(const QString& mask, const QStringList& values, bool quote) {
    QString out;
    out.reserve(mask.size() + 32);
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = mask.at(i);
        if (c != '%' || i + 1 >= n) { out.append(c); continue; }
        const QChar next = mask.at(i + 1);
        if (next == '%') { out.append('%'); ++i; continue; }
        // The longest number of at most 21 whose digits are not followed by another digit.
        qsizetype j = i + 1;
        while (j < n && mask.at(j).isDigit() && mask.at(j).unicode() < 128) ++j;
        if (j == i + 1) { out.append(c); continue; }
        bool ok = false;
        const int number = mask.mid(i + 1, j - i - 1).toInt(&ok);
        // Zero, numbers above 21 and those too big for an int are copied as written: "%22" stays
        // "%22".
        if (!ok || number < 1 || number > 21) {
            out.append(mask.mid(i, j - i));
            i = j - 1;
            continue;
        }
        const QString value = number <= values.size() ? values.at(number - 1) : QString();
        out.append(quote ? sqlQuoted(value) : value);
        // The loop's own step then lands just after the digits.
        i = j - 1;
    }
    return out;
}

}  // namespace

QString fillText(const QString& mask, const QStringList& values) { return fill(mask, values, false); }
QString fillSql(const QString& mask, const QStringList& values) { return fill(mask, values, true); }

QString sqlQuoted(const QString& value) {
    QString out = value;
    out.replace('\'', QStringLiteral("''"));
    return out;
}

}  // namespace velmora
