#include "forms/groups/ParameterDefinitionBox.h"

#include "platform/MessageBoxes.h"
#include "platform/Widgets.h"

#include <QLineEdit>

namespace velmora {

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

bool ParameterDefinitionBox::refused(QLineEdit* field, const QString& tooLong, const QString& missing) {
    const auto length = field->text().size();
    if (length >= kMinLength && length <= kMaxLength) return false;
    boxes_.show(length > kMaxLength ? tooLong : missing, QStringLiteral("Ошибка"), BoxButtons::Ok,
                BoxIcon::Warning);
    paintField(field, kInvalidFieldColour);
    return true;
}

void ParameterDefinitionBox::validate() {
    if (refused(symbolBox(),
                QStringLiteral("Допустимая длина символьного обозначения-\r\n5 символов. Исправьте "),
                QStringLiteral("Введите символьое обозначение параметра. \r\nНе менее 1 символа ")))
        return;
    if (!refused(unitBox(),
                 QStringLiteral("Допустимая длина единицы измерения-\r\n5 символов. Исправьте "),
                 QStringLiteral("Введите единицу измерения. \r\nНе менее 1 символа "))) {
        emit valid();
        paintField(unitBox(), kValidFieldColour);
    }
    paintField(symbolBox(), kValidFieldColour);
}

}  // namespace velmora
