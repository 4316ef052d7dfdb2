#pragma once

#include "numbers/NumberText.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

class DefinitionSplitter;
class ListedRow;

// The text of one parameter in a parts row, "symbol=value unit " ("value " for a
// parameter without symbol and unit).
struct ParameterCell {
    // A database field as the list shows it: read as a number, rounded to 0.001.
    static double shownNumber(QStringView fieldText);
    // The same written as text: "4.7", "-0.5", "0".
    static QString shownText(const QString& fieldText);
    // The same text written into `out` (at least kNumberTextMax chars);
    // returns its length.
    static int writeShownText(QStringView fieldText, char* out) {
        long long thousandths = 0;
        if (readThousandths(fieldText, thousandths)) return writeThousandths(thousandths, 0, out);
        return writeNumberText(shownNumber(fieldText), out);
    }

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
        writeCell(out, symbolPart, unitPart, QLatin1StringView(digits, writeNumberText(shownValue, digits)));
    }
    // The same from the field's text.
    template <typename Out>
    static void writeField(Out& out, QStringView symbolPart, QStringView unitPart, QStringView fieldText) {
        char digits[kNumberTextMax];
        writeCell(out, symbolPart, unitPart, QLatin1StringView(digits, writeShownText(fieldText, digits)));
    }

    // The ten parameter cells of a row laid out as `layout`, entry k-1 for
    // parameter k; a parameter without a cell in that row (value pages: 1 and
    // 2, or a short row) is "".
    static QStringList parameterCells(const QStringList& rowCells, const ListedRow& layout);

private:
    template <typename Out>
    static void writeCell(Out& out, QStringView symbolPart, QStringView unitPart, QLatin1StringView value) {
        out.add(symbolPart);
        out.add(value);
        out.add(QChar(u' '));
        out.add(unitPart);
    }
};

}  // namespace velmora
