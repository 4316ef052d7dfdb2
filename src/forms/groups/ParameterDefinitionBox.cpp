/*
 * Checks the symbol and unit typed for one parameter and tells the owner when both pass.
 * validate() sends first the symbol and then the unit through refused(), which shows one message
 * for the first broken rule and paints the field. A refused symbol ends the check there, so the
 * user meets one box at a time. Texts put in by the setters skip these checks.
 */
#include "forms/groups/ParameterDefinitionBox.h"

#include "platform/MessageBoxes.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace velmora {

namespace {

const QChar kSeparator = QLatin1Char(';');

// A shown cell is "symbol=value unit ", and the editing form reads the value
// back as the number after the last "=" that a number and a blank follow.
// A text holding such an "=" would be read in place of the value.
bool holdsEqualsAndNumber(const QString& text) {
    static const QRegularExpression kEqualsNumber(QStringLiteral("=-?[0-9]+(\\.[0-9]+)? "));
    // The added blank makes a number at the very end count: "a=5" is tested as "a=5 " and matches,
    // whereas "a=5b" and "a=b" do not.
    return (text + QLatin1Char(' ')).contains(kEqualsNumber);
}

// Replaces the text and puts the caret back where it was.
void setKeepingCaret(QLineEdit* field, const QString& text) {
    // setText() moves the caret to the end, so its place is read first. A shorter text limits it:
    // caret 4 with a new text of 2 characters ends at 2.
    const int caret = field->cursorPosition();
    field->setText(text);
    field->setCursorPosition(qMin(caret, static_cast<int>(text.size())));
}

}  // namespace

ParameterDefinitionBox::ParameterDefinitionBox(MessageBoxes& boxes, int parameter,
                                               const QPoint& place, QWidget* parent)
    : DefinitionFrame(QStringLiteral("ParameterDefinitionBox%1").arg(parameter),
                      QStringLiteral("Параметр %1").arg(parameter), place, parent),
      boxes_(boxes) {
    symbolBox()->setToolTip(QStringLiteral("Uст,Imax и т.п"));
    unitBox()->setToolTip(QStringLiteral("А,В,Вт,МГц и т.д"));
    setEnabled(false);
}

QString ParameterDefinitionBox::symbol() const { return symbolBox()->text(); }
QString ParameterDefinitionBox::unit() const { return unitBox()->text(); }

void ParameterDefinitionBox::setSymbol(const QString& text) { setKeepingCaret(symbolBox(), text); }
void ParameterDefinitionBox::setUnit(const QString& text) { setKeepingCaret(unitBox(), text); }

// Length is tested before content, so an overlong text that also holds a ";" is reported only as
// too long.
bool ParameterDefinitionBox::refused(QLineEdit* field, const QString& tooLong, const QString& missing,
                                     const QString& separator, const QString& equalsNumber) {
    const QString text = field->text();
    const auto length = characterCount(text);
    QString message;
    if (length > kMaxLength)
        message = tooLong;
    else if (length < kMinLength)
        message = missing;
    else if (text.contains(kSeparator))
        // A ";" would split the stored "symbol;unit" in the wrong place.
        message = separator;
    else if (holdsEqualsAndNumber(text))
        message = equalsNumber;
    else
        return false;
    boxes_.show(message, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
    paintField(field, kInvalidFieldColour);
    return true;
}

void ParameterDefinitionBox::validate() {
    if (refused(symbolBox(),
                QStringLiteral("Допустимая длина символьного обозначения-\r\n5 символов. Исправьте "),
                QStringLiteral("Введите символьое обозначение параметра. \r\nНе менее 1 символа "),
                QStringLiteral("Символ \";\" в символьном обозначении\r\nнедопустим. Исправьте "),
                QStringLiteral("Символ \"=\" перед числом в символьном\r\nобозначении недопустим. Исправьте ")))
        return;
    if (!refused(unitBox(),
                 QStringLiteral("Допустимая длина единицы измерения-\r\n5 символов. Исправьте "),
                 QStringLiteral("Введите единицу измерения. \r\nНе менее 1 символа "),
                 QStringLiteral("Символ \";\" в единице измерения\r\nнедопустим. Исправьте "),
                 QStringLiteral("Символ \"=\" перед числом в единице\r\nизмерения недопустим. Исправьте "))) {
        // In a form's grid this signal starts the check of the next ticked box, so the checks nest
        // here and the last box turns white first.
        emit valid();
        paintField(unitBox(), kValidFieldColour);
    }
    // Also reached when the unit was refused, because the symbol has passed on its own.
    paintField(symbolBox(), kValidFieldColour);
}

}  // namespace velmora
