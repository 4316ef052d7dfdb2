#pragma once

#include <QString>

#include <functional>

class QLabel;

namespace velmora {

class MessageBoxes;
class NumberBox;

// One free parameter of the part editing form: shows what the chosen group
// defines for it (enabled and captioned, or greyed when unused), and checks
// its value as one link of the save chain. It drives the form's three
// controls of the parameter; it never changes the box text on a group change.
class PartEditParameterRow {
public:
    // `refusesZero`: the first parameter of a named part may not be 0.
    PartEditParameterRow(MessageBoxes& boxes, int parameter, bool refusesZero, QLabel* symbolLabel,
                         NumberBox* valueBox, QLabel* unitLabel);

    // The group does not use the parameter: grey the controls; texts stay.
    void disable();
    // The group uses it: enable the controls and caption them from
    // "symbol;unit[;...]"; a definition without ";" leaves the captions.
    void enable(const QString& definition);
    // Unused: passes at once. Used: the value must lie within
    // -10000000..10000000; it is shown rounded to 0.001 and `next` runs the
    // rest of the chain before the box turns white. A failure shows the
    // row's box, paints the box and ends the chain.
    void check(const std::function<void()>& next);

    int parameter() const { return parameter_; }
    bool inUse() const { return inUse_; }
    // The value the statement writes: "0" unused, the stored column for a value
    // left as preset, else the checked number.
    QString statementValue() const;
    NumberBox* valueBox() const { return valueBox_; }

    static constexpr double kLowest = -10000000.0;
    static constexpr double kHighest = 10000000.0;

private:
    MessageBoxes& boxes_;
    int parameter_;
    bool refusesZero_;
    QLabel* symbolLabel_;
    NumberBox* valueBox_;
    QLabel* unitLabel_;
    bool inUse_ = false;
};

}  // namespace velmora
