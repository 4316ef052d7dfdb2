#include "pages/format/DefinitionSplitter.h"

namespace velmora {

void DefinitionSplitter::split(const QString& definition)
{
    const qsizetype first = definition.indexOf(QLatin1Char(';'));
    if (first < 0) {
        // "-", NULL, an empty field or a bare symbol: nothing to frame the value with.
        clear();
        return;
    }
    const QString rest = definition.mid(first + 1);
    symbolPart_ = definition.left(first) + QLatin1Char('=');
    unitPart_ = rest.section(QLatin1Char(';'), 0, 0) + QLatin1Char(' ');
}

void DefinitionSplitter::clear()
{
    symbolPart_.clear();
    unitPart_.clear();
}

}  // namespace velmora
