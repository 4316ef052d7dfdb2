#pragma once

#include "forms/parts/PartAddRoundedRow.h"

namespace velmora {

// The rating of a resistor (power, W) or capacitor (working voltage, V): the
// typed number rounded to 0.001, stored as it is shown.
class PartAddRatingRow : public PartAddRoundedRow {
    Q_OBJECT
public:
    static constexpr double kStep = 0.001;

    PartAddRatingRow(MessageBoxes& boxes, NumberBox* box, double highest, QString errorText,
                     QObject* parent = nullptr);

    void check() { checkScaled(1); }
    // The rounded rating of the last check.
    double rating() const { return value(); }
};

}  // namespace velmora
