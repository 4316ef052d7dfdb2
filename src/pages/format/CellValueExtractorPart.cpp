#include "pages/format/CellValueExtractorPart.h"

#include "platform/Text.h"

namespace velmora {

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
    // A blank in the symbol stands before the "=", so only a blank after it ends
    // the value; the mask guarantees there is one. A value never holds "=", so
    // one there belongs to the symbol and the value follows the last of them.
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
