#include "format/NominalDisplay.h"

#include "format/TextOut.h"
#include "numbers/NumberText.h"

#include <cstdlib>
#include <string>

namespace velmora {

NominalDisplay::NominalDisplay(const CategoryDescriptor& category)
    : units_(category.nominalUnits), factors_(category.nominalFactors)
{
    for (size_t u = 0; u < factors_.size(); ++u) {
        shifts_[u] = kNoShift;
        for (int k = -9; k <= 9; ++k)
            if (factors_[u] == std::strtod(("1e" + std::to_string(k)).c_str(), nullptr))
                shifts_[u] = -k;
    }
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
    text_.resize(0);
    TextOut out{text_};
    write(out, nominal);
    return text_;
}
}  // namespace velmora
