#include "platform/StatusLine.h"

#include "platform/Accessibility.h"

#include <QAccessible>

namespace velmora {

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) { installAccessibility(); }

void StatusLine::showText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    adjustSize();
    QAccessibleEvent name(this, QAccessible::NameChanged);
    tellAssistiveTechnology(name);
    announce(this, text);
}

}  // namespace velmora
