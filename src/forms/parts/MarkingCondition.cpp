#include "forms/parts/MarkingCondition.h"

#include "platform/Text.h"

namespace velmora {

QString sameMarkingCondition(const QString& marking) {
    QString pattern;
    pattern.reserve(marking.size() + 8);
    for (const QChar c : marking) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) pattern += QLatin1Char('\\');
        pattern += c;
    }
    return fillSql(QStringLiteral("Nam LIKE '%1' ESCAPE '\\'"), {pattern});
}

}  // namespace velmora
