#include "format/CellValueExtractorPart.h"

#include "platform/Text.h"

namespace velmora {

namespace {

// A shown value: an optional "-", digits, and optionally "." and digits.
bool isNumberText(QStringView t)
{
    qsizetype i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'))
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        ++i;
        if (!digits())
            return false;
    }
    return i == t.size();
}

}  // namespace

QString CellValueExtractorPart::valueOf(const QString& cell)
{
    const QChar blank = QLatin1Char(' ');
    const qsizetype equals = cell.indexOf(QLatin1Char('='));
    if (equals < 0) {
        // A parameter without symbol and unit shows its bare value.
        const QString value = cell.section(blank, 0, 0);
        return realValue(value) ? value : QStringLiteral("0");
    }
    // The mask holds no letter, so letter case does not matter here.
    if (!matchesMask(cell, QStringLiteral("*=*#* *")))
        return QStringLiteral("0");
    // The value is a number between an "=" and a blank, and a number never
    // holds either; a symbol may hold both. So the value follows the last "="
    // that a number and a blank follow: "a=b c=5 В " gives "5".
    for (qsizetype at = cell.lastIndexOf(QLatin1Char('=')); at >= 0;
         at = at > 0 ? cell.lastIndexOf(QLatin1Char('='), at - 1) : -1) {
        const qsizetype end = cell.indexOf(blank, at + 1);
        if (end >= 0 && isNumberText(QStringView(cell).mid(at + 1, end - at - 1)))
            return cell.mid(at + 1, end - at - 1);
    }
    // No number there: the text after the "=" up to the first blank after it.
    const qsizetype end = cell.indexOf(blank, equals + 1);
    const QString between = cell.mid(equals + 1, end - equals - 1);
    return between.section(QLatin1Char('='), -1);
}

QString CellValueExtractorPart::extract(const QString& cell)
{
    value_ = valueOf(cell);
    return *value_;
}

}  // namespace velmora
