#include "forms/search/RatingRow.h"

#include "forms/search/ConditionRow.h"
#include "forms/search/RealValueBox.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

RatingRow::RatingRow(MessageBoxes& boxes, const SearchRowControls& controls, double upperBound, QString failureText)
    : boxes_(boxes), c_(controls), upperBound_(upperBound), failureText_(std::move(failureText)) {}

void RatingRow::check(const std::function<void()>& next) {
    // Tested as typed, before rounding.
    const auto v = c_.value->value();
    if (!v || *v > upperBound_ || *v < kLowerBound) {
        boxes_.show(failureText_, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        paintField(c_.value, kInvalidFieldColour);
        return;
    }
    c_.value->setValue(roundToStep(*v, 0.001));
    next();
    paintField(c_.value, kValidFieldColour);
}

void RatingRow::setVisible(bool visible) {
    c_.value->setVisible(visible);
    c_.unit->setVisible(visible);
    c_.symbol->setVisible(visible);
    c_.condition->setInUse(visible);
    c_.conditionButton->setVisible(visible);
}

double RatingRow::value() const { return c_.value->value().value_or(0.0); }

}  // namespace velmora
