#include "format/NominalDisplay.h"
#include "numbers/NumberText.h"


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
    char digits[kNumberTextMax];
    const int length = writeNumberText(nominal / factors_[unit], digits);
    const QString name = units_.value(unit);
    text_.resize(0);
    text_.append(QLatin1StringView(digits, length)).append(QLatin1Char(' ')).append(name);
    return text_;
}

}  // namespace velmora
