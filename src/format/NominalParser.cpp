#include "format/NominalParser.h"

#include "numbers/Extended.h"
#include "numbers/NumberText.h"
#include "platform/Text.h"

namespace velmora {

NominalParser::NominalParser(const CategoryDescriptor& category)
    : units_(category.nominalUnits), factors_(category.nominalFactors)
{
}

bool NominalParser::parse(const QString& cell)
{
    QString number = QStringLiteral("0");
    if (matchesMask(cell, QStringLiteral("#* *"))) {
        // Cut 100 characters from the first blank on, as the list's cut does.
        const qsizetype blank = cell.indexOf(QLatin1Char(' '));
        number = cell.left(blank) + cell.mid(blank + 100);
    }
    // The unit is read from the whole text, largest unit first, letter case respected.
    for (int unit = 2; unit >= 0; --unit) {
        if (matchesMask(cell, QStringLiteral("* ") + units_.value(unit))) {
            // The product in extended precision, then kept as a double.
            nominal_ = (Extended(numberFromText(number)) * Extended(factors_[unit])).toDouble();
            return true;
        }
    }
    return false;
}

}  // namespace velmora
