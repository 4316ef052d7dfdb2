/*
 * Tests one box against a closed range and runs the rest of the chain as a nested call before
 * returning.
 */
#include "forms/search/RangeCheck.h"

#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

namespace velmora {

void checkInRange(MessageBoxes& boxes, NumberBox* box, double low, double high, const QString& failure,
                  const std::function<void()>& next) {
    const auto v = box->real();
    if (!v || *v > high || *v < low) {
        boxes.show(failure, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        paintField(box, kInvalidFieldColour);
        return;
    }
    // Rounding follows the test: with a low bound of 0.001, 0.0006 is refused although it would
    // round to 0.001.
    box->writeNumber(textFromNumber(roundToStep(*v, 0.001)));
    next();
    paintField(box, kValidFieldColour);
}

}  // namespace velmora
