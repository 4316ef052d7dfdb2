#include "format/DefinitionSplitter.h"

namespace velmora {

void DefinitionSplitter::split(const QString& definition)
{
    const qsizetype first = definition.indexOf(QLatin1Char(';'));
    if (first < 0) {
        // "-", NULL, an empty field or a bare symbol: nothing to frame the value with.
        clear();
        return;
    }
    qsizetype unitEnd = definition.indexOf(QLatin1Char(';'), first + 1);
    if (unitEnd < 0)
        unitEnd = definition.size();
    // Rewritten in place: a list splits ten definitions for every row.
    symbolPart_.resize(0);
    symbolPart_.append(QStringView(definition).left(first)).append(QLatin1Char('='));
    unitPart_.resize(0);
    unitPart_.append(QStringView(definition).mid(first + 1, unitEnd - first - 1)).append(QLatin1Char(' '));
}

void DefinitionSplitter::clear()
{
    symbolPart_.resize(0);
    unitPart_.resize(0);
}

}  // namespace velmora
