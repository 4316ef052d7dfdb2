#include "forms/parts/PartEditParameterRow.h"

#include "numbers/NumberText.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace velmora {

namespace {

const QString kRangeError = QStringLiteral(
    "          Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц");
const QString kRangeOrZeroError = QStringLiteral(
    "              Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц\r\n"
    "          Значение не может быть равно 0");

}  // namespace

PartEditParameterRow::PartEditParameterRow(MessageBoxes& boxes, int parameter, bool refusesZero,
                                           QLabel* symbolLabel, NumberBox* valueBox, QLabel* unitLabel)
    : boxes_(boxes),
      parameter_(parameter),
      refusesZero_(refusesZero),
      symbolLabel_(symbolLabel),
      valueBox_(valueBox),
      unitLabel_(unitLabel) {}

void PartEditParameterRow::disable() {
    valueBox_->setEnabled(false);
    unitLabel_->setEnabled(false);
    symbolLabel_->setEnabled(false);
    inUse_ = false;
}

void PartEditParameterRow::enable(const QString& definition) {
    valueBox_->setEnabled(true);
    unitLabel_->setEnabled(true);
    symbolLabel_->setEnabled(true);
    inUse_ = true;
    const qsizetype semicolon = definition.indexOf(QLatin1Char(';'));
    if (semicolon < 0) return;
    symbolLabel_->setText(definition.left(semicolon) + QLatin1Char('='));
    unitLabel_->setText(definition.mid(semicolon + 1).section(QLatin1Char(';'), 0, 0));
    showDefinitionInName(valueBox_, definition.left(semicolon), unitLabel_->text());
}

void PartEditParameterRow::check(const std::function<void()>& next) {
    if (!inUse_) {
        next();
        return;
    }
    // The bounds hold the number as typed; beyond them nothing is rounded, so
    // a huge or endless number fails here like any other.
    const std::optional<double> typed = valueBox_->real();
    bool passes = typed && *typed <= kHighest && *typed >= kLowest;
    const double rounded = passes ? roundToStep(*typed) : 0.0;
    // A first parameter that only rounds to 0 would be stored as 0 all the same.
    if (passes && refusesZero_ && rounded == 0) passes = false;
    if (!passes) {
        boxes_.show(refusesZero_ ? kRangeOrZeroError : kRangeError, QStringLiteral("Ошибка"), BoxButtons::Ok,
                    BoxIcon::Warning);
        paintField(valueBox_, kInvalidFieldColour);
        return;
    }
    // A value left as preset keeps its text: it is stored as it was.
    if (!valueBox_->isUntouched()) valueBox_->writeQuietly(textFromNumber(rounded));
    next();
    paintField(valueBox_, kValidFieldColour);
}

QString PartEditParameterRow::statementValue() const {
    if (!inUse_) return QStringLiteral("0");
    if (valueBox_->isUntouched()) return QStringLiteral("Par") + QString::number(parameter_);
    return textFromNumber(valueBox_->real().value_or(0.0));
}

}  // namespace velmora
