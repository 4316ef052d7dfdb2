#pragma once

#include "forms/search/SearchRowControls.h"

#include <QString>

#include <functional>

namespace velmora {

class MessageBoxes;

// The rating line of the value variant's parameter search: a rating within
// the category's range is written back rounded to 0.001.
class RatingRow {
public:
    RatingRow(MessageBoxes& boxes, const SearchRowControls& controls, double upperBound, QString failureText);

    void check(const std::function<void()>& next);
    // Shows or hides the line; hidden, its comparison is "<>".
    void setVisible(bool visible);
    // The number in the rating box.
    double value() const;

    static constexpr double kLowerBound = 0.001;

private:
    MessageBoxes& boxes_;
    SearchRowControls c_;
    double upperBound_;
    QString failureText_;
};

}  // namespace velmora
