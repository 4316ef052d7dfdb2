#include "forms/parts/PartAddRoundedRow.h"

#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

namespace velmora {

PartAddRoundedRow::PartAddRoundedRow(MessageBoxes& boxes, NumberBox* box, double step, double highest,
                                     QString errorText, QObject* parent)
    : QObject(parent), boxes_(boxes), box_(box), step_(step), highest_(highest), errorText_(std::move(errorText)) {}

void PartAddRoundedRow::checkScaled(double factor) {
    // A box without a complete number counts as 0 and so fails the range.
    const double rounded = roundToStep(box_->real().value_or(0), step_);
    box_->writeNumber(textFromNumber(rounded));
    // The range holds for what the box now shows; a number too large for any
    // range (even infinite once scaled) simply fails it.
    value_ = box_->real().value_or(0) * factor;
    if (value_ <= highest_ && value_ >= kLowest) {
        emit passed();
        paintField(box_, kValidFieldColour);
        return;
    }
    boxes_.show(errorText_, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
    paintField(box_, kInvalidFieldColour);
}

}  // namespace velmora
