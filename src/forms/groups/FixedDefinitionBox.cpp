/*
 * Puts the given texts and tooltips into the symbol and unit boxes inherited from the frame, then
 * shows both as read-only.
 */
#include "forms/groups/FixedDefinitionBox.h"

#include "platform/Widgets.h"

#include <QLineEdit>

namespace velmora {

FixedDefinitionBox::FixedDefinitionBox(int parameter, const QPoint& place,
                                       const FixedDefinitionShown& shown, QWidget* parent)
    : DefinitionFrame(QStringLiteral("FixedDefinitionBox%1").arg(parameter),
                      QStringLiteral("Параметр %1").arg(parameter), place, parent) {
    // Takes the box as a parameter so that symbol and unit get identical treatment.
    const auto fill = [](QLineEdit* box, const QString& text, const QString& tip) {
        box->setText(text);
        box->setToolTip(tip);
        showAsReadOnly(box);
    };
    fill(symbolBox(), shown.symbol, shown.symbolTip);
    fill(unitBox(), shown.unit, shown.unitTip);
}

}  // namespace velmora
