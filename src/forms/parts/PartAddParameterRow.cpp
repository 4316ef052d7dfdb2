/*
 * Carries one parameter from the group's definition to the number stored with the part. The
 * group's side switches the row on or off and sets its captions; the press's side first freezes
 * the row with take() and later judges that copy with checkTaken(). Keeping the live and the taken
 * state apart lets the row change in between without altering the press.
 */
#include "forms/parts/PartAddParameterRow.h"

#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace velmora {

namespace {

const QString kResetText = QStringLiteral("0.000");
const QString kRangeText = QStringLiteral(
    "          Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц");
const QString kRangeOrZeroText = QStringLiteral(
    "              Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц\r\n"
    "          Значение не может быть равно 0");

}  // namespace

PartAddParameterRow::PartAddParameterRow(MessageBoxes& boxes, QLabel* symbol, NumberBox* box, QLabel* unit,
                                         bool refusesZero, QObject* parent)
    : QObject(parent), boxes_(boxes), symbol_(symbol), box_(box), unit_(unit), refusesZero_(refusesZero) {}

QString PartAddParameterRow::errorText() const { return refusesZero_ ? kRangeOrZeroText : kRangeText; }

void PartAddParameterRow::setEnabled(bool on) {
    box_->setEnabled(on);
    unit_->setEnabled(on);
    symbol_->setEnabled(on);
}

void PartAddParameterRow::disable() {
    setEnabled(false);
    inUse_ = false;
}

void PartAddParameterRow::configure(const QString& definition) {
    setEnabled(true);
    inUse_ = true;
    unitPart_.clear();
    const qsizetype first = definition.indexOf(QLatin1Char(';'));
    if (first >= 0) {
        // For "Uce;V;x" the separators are at 3 and 5, so one character from position 4 gives "V"
        // and the caption becomes "Uce="; without a second separator the unit runs to the end.
        const qsizetype second = definition.indexOf(QLatin1Char(';'), first + 1);
        unitPart_ = definition.mid(first + 1, second < 0 ? -1 : second - first - 1);
        symbolCaption_ = definition.left(first) + QLatin1Char('=');
        symbol_->setText(symbolCaption_);
        unit_->setText(unitPart_);
        showDefinitionInName(box_, definition.left(first), unitPart_);
    }
    box_->setText(kResetText);
}

void PartAddParameterRow::check() {
    take();
    checkTaken();
}

void PartAddParameterRow::take() {
    takenInUse_ = inUse_;
    takenText_ = box_->text();
}

void PartAddParameterRow::checkTaken() {
    // Cleared first, so a refused check leaves 0 and not the number of an earlier press.
    checked_ = 0;
    if (!takenInUse_) {
        emit passed();
        return;
    }
    // Bounds on the value as typed; an unfinished or unreadable text fails,
    // and so does a refused 0 that only shows after rounding.
    const auto typed = realValue(takenText_);
    // Tested before rounding: 10000000.0004 is refused although it would round to the limit.
    const bool inBounds = typed && *typed <= kLimit && *typed >= -kLimit;
    const double rounded = inBounds ? roundToStep(*typed, kStep) : 0;
    // With zero refused, 0.0004 is within the bounds but rounds to 0 and fails here.
    if (!inBounds || (refusesZero_ && rounded == 0)) {
        boxes_.show(errorText(), QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        paintField(box_, kInvalidFieldColour);
        return;
    }
    checked_ = rounded;
    // What was typed after the press stays as typed.
    if (box_->text() == takenText_) box_->writeNumber(textFromNumber(rounded));
    // Directly connected slots run inside this call, so the checked value has to be set before it,
    // and the white paint follows whatever they do.
    emit passed();
    paintField(box_, kValidFieldColour);
}

// Goes by the state taken at the press, so disabling the row afterwards does not turn its value
// into 0.
double PartAddParameterRow::storedValue() const { return takenInUse_ ? checked_ : 0; }

}  // namespace velmora
