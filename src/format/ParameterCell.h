#pragma once

#include "model/Category.h"
#include "numbers/NumberText.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

class DefinitionSplitter;

// The text of one parameter in a parts row, "symbol=value unit " ("value " for a
// parameter without symbol and unit), and where those cells stand in a row.
struct ParameterCell {
    // A database field as the list shows it: read as a number, rounded to 0.001.
    static double shownNumber(QStringView fieldText);
    // The same written as text: "4.7", "-0.5", "0".
    static QString shownText(const QString& fieldText);

    // "%1%3 %2" filled in one pass: symbol part, value text, a blank, unit part.
    // A "%3" typed into a symbol or unit is shown as typed.
    static QString text(const QString& symbolPart, const QString& unitPart, double shownValue);
    // The cell of one parameter from its splitter and the row's field text.
    static QString text(const DefinitionSplitter& splitter, const QString& fieldText);

    // The same cell appended piece by piece to `out`, anything with add() for
    // QStringView, QLatin1StringView and QChar (a table's row being built), so
    // no text is made for the cell on its own.
    template <typename Out>
    static void write(Out& out, QStringView symbolPart, QStringView unitPart, double shownValue) {
        char digits[kNumberTextMax];
        const int length = writeNumberText(shownValue, digits);
        out.add(symbolPart);
        out.add(QLatin1StringView(digits, length));
        out.add(QChar(u' '));
        out.add(unitPart);
    }

    // Parameters with a cell of their own: 1..10 on named pages, 3..10 on value pages.
    static int firstParameter(Variant variant);
    // Column of parameter k (1..10) in a parts row: named k+3 (cells 4..13 of 15),
    // value k+2 (cells 5..12 of 14); -1 for parameters 1 and 2 on value pages.
    static int column(int parameter, Variant variant);
    // The ten parameter cells of a row, entry k-1 for parameter k; a parameter
    // without a cell in that row (value pages: 1 and 2, or a short row) is "".
    static QStringList parameterCells(const QStringList& rowCells, Variant variant);
};

}  // namespace velmora
