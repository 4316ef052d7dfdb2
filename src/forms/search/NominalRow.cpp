/*
 * Rounds the typed nominal, scales it by the chosen unit and tests it as the first link of the
 * value variant's check chain. The rest of the chain runs inside next(), and its end reads
 * nominal() to fill the search statements, so the product must be stored before next() is called.
 */
#include "forms/search/NominalRow.h"

#include "forms/search/ConditionRow.h"
#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace velmora {

NominalRow::NominalRow(MessageBoxes& boxes, const SearchRowControls& controls, QComboBox* unitList,
                       std::array<double, 3> factors, double upperBound, QString failureText)
    : boxes_(boxes),
      c_(controls),
      unitList_(unitList),
      factors_(factors),
      upperBound_(upperBound),
      failureText_(std::move(failureText)) {}

void NominalRow::check(const std::function<void()>& next) {
    const int unit = unitList_->currentIndex();
    // No chosen unit means index -1: the check ends without a message, and nominal() keeps its
    // earlier value.
    if (unit < 0 || unit > 2) return;
    const auto fail = [this] {
        boxes_.show(failureText_, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        paintField(c_.value, kInvalidFieldColour);
    };
    // A number whose hundredths do not fit a 64-bit count cannot be rounded:
    // it is out of every range anyway.
    const double typed = c_.value->real().value_or(0.0);
    if (!(std::fabs(typed / 0.01) < 9.2e18)) {
        fail();
        return;
    }
    c_.value->writeNumber(textFromNumber(roundToStep(typed, 0.01)));
    // An empty box counts as 0, which lies below kLowerBound and is refused.
    const double n = c_.value->real().value_or(0.0) * factors_[static_cast<std::size_t>(unit)];
    // Kept before the range test, so a refused product replaces the earlier one as well.
    nominal_ = n;
    if (n <= upperBound_ && n >= kLowerBound) {
        next();
        paintField(c_.value, kValidFieldColour);
    } else {
        fail();
    }
}

void NominalRow::setVisible(bool visible) {
    c_.value->setVisible(visible);
    c_.symbol->setVisible(visible);
    c_.condition->setInUse(visible);
    c_.conditionButton->setVisible(visible);
    c_.unit->setVisible(visible);
}

}  // namespace velmora
