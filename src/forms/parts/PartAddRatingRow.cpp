/*
 * Fixes the shared check's rounding step at 0.001 for the rating; limit and error text come from
 * the caller.
 */
#include "forms/parts/PartAddRatingRow.h"

namespace velmora {

PartAddRatingRow::PartAddRatingRow(MessageBoxes& boxes, NumberBox* box, double highest, QString errorText,
                                   QObject* parent)
    : PartAddRoundedRow(boxes, box, kStep, highest, std::move(errorText), parent) {}

}  // namespace velmora
