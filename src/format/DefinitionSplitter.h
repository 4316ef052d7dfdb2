#pragma once

#include <QString>

namespace velmora {

// Splits one stored parameter definition ("symbol;unit", or "-" for a parameter
// the group does not use) into the two texts that frame a value in a parts row:
// the symbol followed by "=" and the unit followed by one blank.
class DefinitionSplitter {
public:
    // "symbol;unit[;ignored...]" sets both parts. "-" and every definition
    // without ";" ("", "<NULL>", "Error", a bare symbol) leave no usable symbol
    // and unit, so both parts become empty and the cell shows the bare value
    // (never the symbol of some earlier row's group).
    void split(const QString& definition);
    // Empties both parts; the page does this before it looks up a row's group.
    void clear();

    const QString& symbolPart() const { return symbolPart_; }
    const QString& unitPart() const { return unitPart_; }

private:
    QString symbolPart_;
    QString unitPart_;
};

}  // namespace velmora
