#pragma once

#include "forms/search/SearchRowControls.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class MessageBoxes;

// One parameter line of the parameter search whose meaning a group defines:
// the chosen group puts it in use with its symbol and unit, or out of use;
// the search checks its value as one link of the form's check chain.
class ParameterRow {
public:
    ParameterRow(MessageBoxes& boxes, const SearchRowControls& controls, QString failureText);

    // Out of use: the line greys, its comparison becomes "<>"; texts stay.
    void disable();
    // In use with `definition` ("symbol;unit"): the line is enabled, shows
    // the symbol and unit (a definition without ";" keeps the old captions)
    // and the value "0.000".
    void define(const QString& definition);
    // Checks the value inside the chain: a row out of use goes straight on;
    // a value from -10 000 000 to 10 000 000 is written back rounded to
    // 0.001, the chain goes on, then the box turns white; any other value
    // shows the error box, then the box is highlighted and the chain ends.
    void check(const std::function<void()>& next);
    void setVisible(bool visible);

    // In use by the chosen group (false before either call).
    bool inUse() const { return inUse_.value_or(false); }
    // What the search compares with: the box's number in use, otherwise a
    // value no part holds.
    double searchValue() const;

    // One below the lowest value a row accepts.
    static constexpr double kUnusedValue = -10000001.0;
    static constexpr double kLimit = 10000000.0;

private:
    void setUsed(bool used);

    MessageBoxes& boxes_;
    SearchRowControls c_;
    QString failureText_;
    std::optional<bool> inUse_;
};

// Splits a stored definition at ";": the symbol is the text before the first
// ";" joined with what follows a second one, the unit the text between.
// Empty optional for a text without ";".
struct SplitDefinition {
    QString symbol, unit;
};
std::optional<SplitDefinition> splitDefinition(const QString& definition);

}  // namespace velmora
