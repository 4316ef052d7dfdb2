#include "pages/format/NominalDisplay.h"

#include "platform/Text.h"

namespace velmora {

NominalDisplay::NominalDisplay(const CategoryDescriptor& category)
    : units_(category.nominalUnits), factors_(category.nominalFactors)
{
}

QString NominalDisplay::format(double nominal)
{
    nominal_ = nominal;
    // The largest unit of which N holds at least one; below 1 of the middle
    // unit (negative N included) the smallest.
    int unit = 0;
    if (nominal >= factors_[2])
        unit = 2;
    else if (nominal >= factors_[1])
        unit = 1;
    text_ = fillText(QStringLiteral("%1 %2"), {textFromNumber(nominal / factors_[unit]), units_.value(unit)});
    return text_;
}

}  // namespace velmora
