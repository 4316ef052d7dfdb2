#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Reads one parameter cell back into the value text the editing form presets.
class CellValueExtractorPart {
public:
    // "symbol=value unit " gives the text between the first "=" and the first
    // blank after it ("Imax=0.5 А " -> "0.5"; a further "=" there belongs to the
    // symbol: "a=b=1 c " -> "1"); a bare cell "value " gives its number when it
    // is one ("5.6 " -> "5.6"); any other text gives "0".
    static QString valueOf(const QString& cell);

    // Extracts and keeps the value; returns it.
    QString extract(const QString& cell);
    // No value before the first extraction.
    const std::optional<QString>& value() const { return value_; }

private:
    std::optional<QString> value_;
};

}  // namespace velmora
