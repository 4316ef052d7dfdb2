#pragma once

#include <QString>

#include <functional>

namespace velmora {

class MessageBoxes;
class NumberBox;
struct PartEditValues;

// The rating of a resistor (watts) or capacitor (volts) on the part editing
// form, checked when the part is saved. The form presets the box itself.
class PartEditRatingRow {
public:
    PartEditRatingRow(MessageBoxes& boxes, double highest, const PartEditValues& values, NumberBox* box);

    // The typed number must lie within 0.001 and the category's highest
    // rating; it is then shown rounded to 0.001 and `next` runs the rest of
    // the chain before the box turns white.
    void check(const std::function<void()>& next);

    // The expression the statements compare and store as Par2: the stored
    // column when the rating was left as preset, else the checked number.
    QString storedExpression(const QString& storedColumn) const;
    // Whether the last check found the rating as preset.
    bool keptAsPreset() const { return kept_; }

    static constexpr double kLowest = 0.001;

private:
    MessageBoxes& boxes_;
    double highest_;
    QString error_;
    NumberBox* box_;
    QString rating_;
    bool kept_ = false;
};

}  // namespace velmora
