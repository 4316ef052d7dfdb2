/*
 * Splits a stored nominal into a number and one of three units, and on saving multiplies the pair
 * back. The unit chosen by preset() is remembered so that check() can tell an untouched nominal
 * from an edited one. A passing check() stores its outcome and only then calls next, so later
 * links of the chain can use storedExpression().
 */
#include "forms/parts/PartEditNominalRow.h"

#include "database/StatementMask.h"
#include "forms/parts/PartEditValues.h"
#include "model/Category.h"
#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

#include <QComboBox>

#include <cmath>

namespace velmora {

namespace {

constexpr double kStep = 0.01;
// Beyond this the quotient by the step no longer fits a whole 64-bit number.
constexpr double kRoundable = 9.0e16;

}  // namespace

PartEditNominalRow::PartEditNominalRow(MessageBoxes& boxes, const CategoryDescriptor& category,
                                       const PartEditValues& values, NumberBox* box, QComboBox* unitList)
    : boxes_(boxes),
      factors_(category.nominalFactors),
      highest_(values.highestNominal),
      error_(values.nominalError),
      box_(box),
      unitList_(unitList) {}

void PartEditNominalRow::preset(const std::optional<double>& nominal) {
    const double n = nominal.value_or(0.0);
    int unit = 0;
    // The largest factor not above N wins: with factors 1, 1000 and 1000000, an N of 4700 would
    // show as 4.7 in unit 1.
    if (n >= factors_[2])
        unit = 2;
    else if (n >= factors_[1])
        unit = 1;
    box_->preset(textFromNumber(n / factors_[unit]));
    unitList_->setCurrentIndex(unit);
    presetUnit_ = unit;
}

void PartEditNominalRow::check(const std::function<void()>& next) {
    const int unit = unitList_->currentIndex();
    if (unit < 0 || unit > 2) return;
    const double typed = box_->real().value_or(0.0);
    // The unit counts too: the same number in another unit is a different N.
    const bool kept = box_->isUntouched() && unit == presetUnit_;
    const auto fail = [this] {
        boxes_.show(error_, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        paintField(box_, kInvalidFieldColour);
    };
    // Written as a negation so that NaN fails as well.
    if (!(std::fabs(typed) < kRoundable)) {
        fail();
        return;
    }
    // A nominal left as preset is not rounded again in the unit it was shown in.
    double number = typed;
    if (!kept) {
        box_->writeQuietly(textFromNumber(roundToStep(typed, kStep)));
        // Read back from the box, so that N matches the rounded text the user sees.
        number = box_->real().value_or(0.0);
    }
    const double n = number * factors_[unit];
    // The limits apply to N, not to the typed number; an empty box counts as 0 and fails here.
    if (!(n <= highest_ && n >= kLowest)) {
        fail();
        return;
    }
    nominal_ = n;
    kept_ = kept;
    next();
    paintField(box_, kValidFieldColour);
}

QString PartEditNominalRow::storedExpression(const QString& storedColumn) const {
    if (kept_) return storedColumn;
    // An N of 4.7 becomes (4.7*10).
    return fillText(QStringLiteral("(%1*10)"), {textFromNumber(nominal_)});
}

}  // namespace velmora
