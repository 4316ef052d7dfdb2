/*
 * Gives the rating line its range check, visibility and number. The check rewrites the box before
 * next() runs, so value(), read at the end of the chain, returns the rounded rating.
 */
#include "forms/search/RatingRow.h"

#include "forms/search/ConditionRow.h"
#include "forms/search/RangeCheck.h"
#include "platform/NumberBox.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

RatingRow::RatingRow(MessageBoxes& boxes, const SearchRowControls& controls, double upperBound, QString failureText)
    : boxes_(boxes), c_(controls), upperBound_(upperBound), failureText_(std::move(failureText)) {}

void RatingRow::check(const std::function<void()>& next) {
    checkInRange(boxes_, c_.value, kLowerBound, upperBound_, failureText_, next);
}

void RatingRow::setVisible(bool visible) {
    c_.value->setVisible(visible);
    c_.unit->setVisible(visible);
    c_.symbol->setVisible(visible);
    c_.condition->setInUse(visible);
    c_.conditionButton->setVisible(visible);
}

// A box without a number reads as 0, which check() has refused before the chain gets this far.
double RatingRow::value() const { return c_.value->real().value_or(0.0); }

}  // namespace velmora
