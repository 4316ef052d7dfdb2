#pragma once

#include "forms/parts/PartAddRoundedRow.h"

#include <array>

class QComboBox;

namespace velmora {

// The nominal of a resistor or capacitor: the number typed in the nominal box
// in the unit chosen in the unit list, rounded to 0.01 of that unit and
// turned into the scaled nominal N (Par1/10.0) by the unit's factor.
class PartAddNominalRow : public PartAddRoundedRow {
    Q_OBJECT
public:
    static constexpr double kStep = 0.01;

    PartAddNominalRow(MessageBoxes& boxes, NumberBox* box, QComboBox* units, std::array<double, 3> factors,
                      double highest, QString errorText, QObject* parent = nullptr);

    // With no unit chosen nothing happens: no box, no colour, nothing passed.
    void check();
    // N of the last check.
    double nominal() const { return value(); }

private:
    QComboBox* units_;
    std::array<double, 3> factors_;
};

}  // namespace velmora
