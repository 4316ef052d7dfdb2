#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>

class QComboBox;

namespace velmora {

class MessageBoxes;
class NumberBox;
struct CategoryDescriptor;
struct PartEditValues;

// The nominal of a resistor or capacitor on the part editing form: presets
// the stored scaled nominal N (Par1/10.0) as a number and a unit, and checks
// the typed number with the chosen unit when the part is saved.
class PartEditNominalRow {
public:
    PartEditNominalRow(MessageBoxes& boxes, const CategoryDescriptor& category, const PartEditValues& values,
                       NumberBox* box, QComboBox* unitList);

    // The unit that fits N (no value counts as 0) and the number in it.
    void preset(const std::optional<double>& nominal);
    // Nothing at all without a chosen unit. Otherwise the number is rounded to
    // 0.01 and shown so, turned into N and tested against the category's
    // range; `next` runs the rest of the chain before the box turns white.
    void check(const std::function<void()>& next);

    // N of the last check.
    double nominal() const { return nominal_; }
    // Whether the last check found the number and unit as preset.
    bool keptAsPreset() const { return kept_; }
    // The expression the statements compare and store as Par1: the stored
    // column when the nominal was left as preset, else N times ten.
    QString storedExpression(const QString& storedColumn) const;

    static constexpr double kLowest = 0.001;

private:
    MessageBoxes& boxes_;
    std::array<double, 3> factors_;
    double highest_;
    QString error_;
    NumberBox* box_;
    QComboBox* unitList_;
    int presetUnit_ = -1;
    double nominal_ = 0.0;
    bool kept_ = false;
};

}  // namespace velmora
