#include "stock/PageCoverPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace velmora {

PageCoverPanel::PageCoverPanel(QWidget* page) : QWidget(page) {
    setObjectName(QStringLiteral("PageCoverPanel"));
    setGeometry(0, 0, 883, 525);
    hide();
    raise();
}

void PageCoverPanel::setCoverVisible(int visible) {
    if (visible == 0) {
        hide();
        giveKeyboardBack();
        return;
    }
    raise();
    show();
    keepKeyboardAway();
}

void PageCoverPanel::keepKeyboardAway() {
    QWidget* page = parentWidget();
    if (!page || !covered_.isEmpty()) return;
    // Lying in front of the controls does not take them out of the Tab order:
    // while covered they take no focus at all. Forms of the page are windows
    // of their own and stay as they are.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w == this || isAncestorOf(w) || w->window() != page->window() || w->focusPolicy() == Qt::NoFocus)
            continue;
        covered_.append({w, w->focusPolicy()});
        w->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* focused = page->window()->focusWidget();
    if (focused && page->isAncestorOf(focused) && !isAncestorOf(focused)) focused->clearFocus();
}

void PageCoverPanel::giveKeyboardBack() {
    for (const Covered& c : std::as_const(covered_))
        if (c.widget) c.widget->setFocusPolicy(c.policy);
    covered_.clear();
}

void PageCoverPanel::paintEvent(QPaintEvent*) {
    const QColor face = palette().color(QPalette::Button);
    // Bevel shades per channel: light = 127 + c/2, dark = c/2.
    const auto shade = [&face](int base) {
        return QColor(base + face.red() / 2, base + face.green() / 2, base + face.blue() / 2);
    };
    QPainter p(this);
    p.fillRect(rect(), face);
    const int right = width() - 2;
    const int bottom = height() - 2;
    p.setPen(shade(127));
    p.drawLine(1, 1, right, 1);
    p.drawLine(1, 1, 1, bottom);
    p.setPen(shade(0));
    p.drawLine(right, 1, right, bottom);
    p.drawLine(1, bottom, right, bottom);
}

// Clicks on the covered page go nowhere.
void PageCoverPanel::mousePressEvent(QMouseEvent* event) { event->accept(); }
void PageCoverPanel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void PageCoverPanel::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void PageCoverPanel::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace velmora
