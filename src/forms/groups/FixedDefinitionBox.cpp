#include "forms/groups/FixedDefinitionBox.h"

#include <QLineEdit>

namespace velmora {

FixedDefinitionBox::FixedDefinitionBox(int parameter, const QPoint& place,
                                       const FixedDefinitionShown& shown, QWidget* parent)
    : DefinitionFrame(QStringLiteral("FixedDefinitionBox%1").arg(parameter),
                      QStringLiteral("Параметр %1").arg(parameter), place, parent) {
    const auto fill = [](QLineEdit* box, const QString& text, const QString& tip) {
        box->setText(text);
        box->setToolTip(tip);
        box->setReadOnly(true);
    };
    fill(symbolBox(), shown.symbol, shown.symbolTip);
    fill(unitBox(), shown.unit, shown.unitTip);
}

}  // namespace velmora
