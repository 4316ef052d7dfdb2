/*
 * Turns stored fields into the texts of list cells and picks such cells out of a finished row;
 * both text() overloads end in the header's write().
 */
#include "format/ParameterCell.h"

#include "format/DefinitionSplitter.h"
#include "format/TextOut.h"
#include "model/ListedRow.h"
#include "numbers/NumberText.h"

namespace velmora {

double ParameterCell::shownNumber(QStringView fieldText)
{
    // Rounds before any text is made, so a stored 4.7004 shows as 4.7.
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

QStringList ParameterCell::parameterCells(const QStringList& rowCells, const ListedRow& layout)
{
    QStringList cells;
    // A missing cell still adds an entry, which keeps parameter k at index k - 1.
    for (int k = 1; k <= 10; ++k)
        cells << rowCells.value(layout.parameterCell(k));
    return cells;
}

}  // namespace velmora
