#include "platform/StatusLine.h"

#include "platform/Accessibility.h"

#include <QAccessible>
#include <QResizeEvent>

namespace velmora {

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent), notice_(new QWidget(this)) {
    installAccessibility();
    // Covers the line without drawing anything or taking the mouse.
    notice_->setObjectName(QStringLiteral("StatusNotice"));
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice_->setFocusPolicy(Qt::NoFocus);
}

void StatusLine::showText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    adjustSize();
    // The notification appears anew for every text: screen readers speak a
    // notification of a status bar as it shows, wherever the focus is.
    QAccessibleEvent name(this, QAccessible::NameChanged);
    tellAssistiveTechnology(name);
    QAccessibleEvent shown(notice_, QAccessible::ObjectShow);
    tellAssistiveTechnology(shown);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    notice_->setGeometry(rect());
}

}  // namespace velmora
