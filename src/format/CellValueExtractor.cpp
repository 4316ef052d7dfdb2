/*
 * Turns a row's parameter cells back into form values, one part per parameter; value() answers
 * from what the latest extract() left in those parts.
 */
#include "format/CellValueExtractor.h"

#include "model/ListedRow.h"

namespace velmora {

CellValueExtractor::CellValueExtractor(Variant variant)
    : firstParameter_(ListedRow::of(variant).firstParameter())
{
}

QString CellValueExtractor::extract(const QStringList& parameterCells)
{
    QString last;
    for (int k = firstParameter_; k <= 10; ++k)
        last = parts_[k - 1].extract(parameterCells.value(k - 1));
    return last;
}

std::optional<QString> CellValueExtractor::value(int parameter) const
{
    // Also keeps the index below inside parts_.
    if (parameter < firstParameter_ || parameter > 10)
        return std::nullopt;
    return parts_[parameter - 1].value();
}

}  // namespace velmora
