#include "format/ParameterCell.h"

#include "format/DefinitionSplitter.h"
#include "format/TextOut.h"
#include "numbers/NumberText.h"

namespace velmora {

double ParameterCell::shownNumber(QStringView fieldText)
{
    return roundToStep(numberFromText(fieldText), 0.001);
}

QString ParameterCell::shownText(const QString& fieldText)
{
    return textFromNumber(shownNumber(fieldText));
}

QString ParameterCell::text(const QString& symbolPart, const QString& unitPart, double shownValue)
{
    QString text;
    TextOut out{text};
    write(out, symbolPart, unitPart, shownValue);
    return text;
}

QString ParameterCell::text(const DefinitionSplitter& splitter, const QString& fieldText)
{
    return text(splitter.symbolPart(), splitter.unitPart(), shownNumber(fieldText));
}

int ParameterCell::firstParameter(Variant variant)
{
    return variant == Variant::Value ? 3 : 1;
}

int ParameterCell::column(int parameter, Variant variant)
{
    if (parameter < firstParameter(variant) || parameter > 10)
        return -1;
    return variant == Variant::Value ? parameter + 2 : parameter + 3;
}

QStringList ParameterCell::parameterCells(const QStringList& rowCells, Variant variant)
{
    QStringList cells;
    for (int k = 1; k <= 10; ++k) {
        const int c = column(k, variant);
        cells << (c >= 0 && c < rowCells.size() ? rowCells.at(c) : QString());
    }
    return cells;
}

}  // namespace velmora
