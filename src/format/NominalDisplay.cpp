#include "format/NominalDisplay.h"
#include "numbers/NumberText.h"


namespace velmora {

NominalDisplay::NominalDisplay(const CategoryDescriptor& category)
    : units_(category.nominalUnits), factors_(category.nominalFactors)
{
}

int NominalDisplay::unitOf(double nominal) const
{
    // The largest unit of which N holds at least one; below 1 of the middle
    // unit (negative N included) the smallest.
    if (nominal >= factors_[2])
        return 2;
    if (nominal >= factors_[1])
        return 1;
    return 0;
}

QString NominalDisplay::format(double nominal)
{
    nominal_ = nominal;
    const int unit = unitOf(nominal);
    char digits[kNumberTextMax];
    const int length = writeNumberText(nominal / factors_[unit], digits);
    const QString name = units_.value(unit);
    text_.resize(0);
    text_.append(QLatin1StringView(digits, length)).append(QLatin1Char(' ')).append(name);
    return text_;
}
}  // namespace velmora
