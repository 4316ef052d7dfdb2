#pragma once

#include "forms/search/SearchRowControls.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class QComboBox;

namespace velmora {

class MessageBoxes;

// The nominal line of the value variant's parameter search: the typed
// number is rounded to 0.01 and written back, then scaled by the chosen unit
// to N (the stored nominal over ten) and tested against the category's range.
class NominalRow {
public:
    NominalRow(MessageBoxes& boxes, const SearchRowControls& controls, QComboBox* unitList,
               std::array<double, 3> factors, double upperBound, QString failureText);

    void check(const std::function<void()>& next);
    // Shows or hides the line; hidden, its comparison is "<>".
    void setVisible(bool visible);
    // N of the last check that got as far as scaling; empty before.
    std::optional<double> nominal() const { return nominal_; }

    static constexpr double kLowerBound = 0.001;

private:
    MessageBoxes& boxes_;
    SearchRowControls c_;
    QComboBox* unitList_;
    std::array<double, 3> factors_;
    double upperBound_;
    QString failureText_;
    std::optional<double> nominal_;
};

}  // namespace velmora
