#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Reads one parameter cell back into the value text the editing form presets.
class CellValueExtractorPart {
public:
    // "symbol=value unit " gives its value ("Imax=0.5 А " -> "0.5"), whatever
    // the symbol holds: an "=" or a blank there belongs to the symbol
    // ("a=b c=5 В " -> "5"); a bare cell "value " gives its number when it is
    // one ("5.6 " -> "5.6"); a cell that does not match "*=*#* *" gives "0".
    static QString valueOf(const QString& cell);

    // Extracts and keeps the value; returns it.
    QString extract(const QString& cell);
    // No value before the first extraction.
    const std::optional<QString>& value() const { return value_; }

private:
    std::optional<QString> value_;
};

}  // namespace velmora
