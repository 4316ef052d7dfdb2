/*
 * Builds text labels placed by coordinates instead of a layout.
 */
#include "app/Controls.h"

#include "platform/Widgets.h"

#include <QLabel>

namespace velmora {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(uiFont(8));
    label->move(x, y);
    // Must follow setFont, as the size is measured in the current font.
    label->adjustSize();
    return label;
}

}  // namespace velmora
