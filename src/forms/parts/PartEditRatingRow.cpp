/*
 * Checks the rating as one link of the save chain. The outcome is stored before next runs, so the
 * links after it can already call storedExpression().
 */
#include "forms/parts/PartEditRatingRow.h"

#include "forms/parts/PartEditValues.h"
#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

namespace velmora {

PartEditRatingRow::PartEditRatingRow(MessageBoxes& boxes, double highest, const PartEditValues& values,
                                     NumberBox* box)
    : boxes_(boxes), highest_(highest), error_(values.ratingError), box_(box) {}

void PartEditRatingRow::check(const std::function<void()>& next) {
    // The range holds the number as typed, before it is rounded.
    const std::optional<double> typed = box_->real();
    // An empty optional fails like a number out of range.
    if (!(typed && *typed <= highest_ && *typed >= kLowest)) {
        boxes_.show(error_, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        paintField(box_, kInvalidFieldColour);
        return;
    }
    // Must be asked before the box is rewritten, because the rounded text may differ from the
    // preset one.
    kept_ = box_->isUntouched();
    if (!kept_) box_->writeQuietly(textFromNumber(roundToStep(*typed)));
    // Taken after rounding: 0.1254 typed is kept as 0.125.
    rating_ = box_->text();
    next();
    paintField(box_, kValidFieldColour);
}

QString PartEditRatingRow::storedExpression(const QString& storedColumn) const {
    return kept_ ? storedColumn : rating_;
}

}  // namespace velmora
