/*
 * Picks the scale factor by the chosen unit's position in the list, so the factors must stand in
 * the order of the list's entries, and hands it to the shared rounding check.
 */
#include "forms/parts/PartAddNominalRow.h"

#include <QComboBox>

namespace velmora {

PartAddNominalRow::PartAddNominalRow(MessageBoxes& boxes, NumberBox* box, QComboBox* units,
                                     std::array<double, 3> factors, double highest, QString errorText,
                                     QObject* parent)
    : PartAddRoundedRow(boxes, box, kStep, highest, std::move(errorText), parent), units_(units), factors_(factors) {}

void PartAddNominalRow::check() {
    const int unit = units_->currentIndex();
    // An empty selection gives -1; returning here leaves the value of the previous check in place.
    if (unit < 0 || unit >= int(factors_.size())) return;
    checkScaled(factors_[std::size_t(unit)]);
}

}  // namespace velmora
