#include "platform/AccessibilityScreen.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QTableView>

#include <algorithm>

namespace velmora {

namespace {

void updateHandler(QAccessibleEvent* event) { AccessibilityScreen::instance().screen(event, true); }

// Hands `event` on to the platform: the handler steps aside for the call.
void toPlatform(QAccessibleEvent* event) {
    // Its table has taken the change already; the platform bridge ignores it.
    if (event->type() == QAccessible::TableModelChanged) return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(updateHandler);
}

bool isTextMove(QAccessible::Event type) {
    return type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged;
}

// Greyed, or in a greyed window.
bool takesNoInput(const QObject* object) {
    return object && object->isWidgetType() && !static_cast<const QWidget*>(object)->isEnabled();
}

// The child of `view`'s accessible table that is the cell at `index`, -1
// where there is none.
int cellChild(QTableView* view, const QModelIndex& index) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    if (!table || !table->tableInterface()) return -1;
    for (bool again : {false, true}) {
        QAccessibleInterface* cell = table->tableInterface()->cellAt(index.row(), index.column());
        const int child = cell ? table->indexOfChild(cell) : -1;
        if (child >= 0 || again) return child;
        // A cell kept from rows replaced since: Qt tells the table of its
        // model's changes only once a screen reader has been seen.
        QAccessibleTableModelChangeEvent replaced(view, QAccessibleTableModelChangeEvent::ModelReset);
        table->tableInterface()->modelChange(&replaced);
    }
    return -1;
}

}  // namespace

AccessibilityScreen& AccessibilityScreen::instance() {
    // Never freed: widgets tell their last events while the application goes.
    static AccessibilityScreen* screen = new AccessibilityScreen;
    return *screen;
}

void AccessibilityScreen::install() {
    if (installed_ || !qApp) return;
    installed_ = true;
    QAccessible::installUpdateHandler(updateHandler);
    qApp->installEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &AccessibilityScreen::settle);
}

bool AccessibilityScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        ++inputCount_;
        lastKeyReceiver_ = watched;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ++inputCount_;
        lastKeyReceiver_ = nullptr;
        break;
    case QEvent::Show:
        if (watched->isWidgetType()) {
            const auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) ++windowsShown_;
        }
        break;
    case QEvent::FocusIn:
        if (!watched->isWidgetType()) break;
        // Told of only once its focus event has gone out, after this.
        takingFocus_ = watched;
        // A menu or list that closes gives the focus back to the control it
        // had taken it from with no focus event of Qt's where the control
        // kept it meanwhile; a screen reader would stay on the closed menu.
        // (Menus tell their own focus.)
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason && !watched->inherits("QMenu") &&
            !watched->inherits("QMenuBar")) {
            QAccessibleEvent back(watched, QAccessible::Focus);
            QAccessible::updateAccessibility(&back);
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void AccessibilityScreen::screen(QAccessibleEvent* event, bool toPlatform) {
    const QAccessible::Event type = event->type();
    QObject* object = event->object();
    if ((type == QAccessible::Focus || isTextMove(type)) && takesNoInput(object)) return;
    if (type == QAccessible::Focus) {
        if (auto* view = qobject_cast<QTableView*>(object)) {
            auto held = std::find_if(heldTables_.begin(), heldTables_.end(),
                                     [view](const HeldTableFocus& h) { return h.view == view; });
            if (held == heldTables_.end())
                heldTables_.push_back({view, event->child() < 0, toPlatform, windowsShown_});
            else
                held->ownFocus = held->ownFocus || event->child() < 0;
            return;
        }
        deliver(event, toPlatform);
        focusDelivered(object);
        return;
    }
    if (isTextMove(type) && object && object == takingFocus_) {
        const auto* cursor = static_cast<QAccessibleTextCursorEvent*>(event);
        int start = -1, end = -1;
        if (type == QAccessible::TextSelectionChanged) {
            const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            start = selection->selectionStart();
            end = selection->selectionEnd();
        }
        heldText_.push_back({object, type, cursor->cursorPosition(), start, end, toPlatform});
        return;
    }
    deliver(event, toPlatform);
}

void AccessibilityScreen::deliver(QAccessibleEvent* event, bool platform) {
    if (observer_) observer_(*event);
    if (platform) toPlatform(event);
}

void AccessibilityScreen::focusDelivered(QObject* object) {
    // The focus has moved on: a table's earlier focus is no longer news.
    heldTables_.clear();
    if (object && object == takingFocus_) {
        takingFocus_ = nullptr;
        releaseTextEvents(object);
    }
}

void AccessibilityScreen::releaseTextEvents(QObject* object) {
    std::vector<HeldTextEvent> due;
    auto keep = std::stable_partition(heldText_.begin(), heldText_.end(),
                                      [object](const HeldTextEvent& h) { return object && h.object != object; });
    due.assign(keep, heldText_.end());
    heldText_.erase(keep, heldText_.end());
    for (const HeldTextEvent& h : due) {
        if (!h.object) continue;
        if (h.type == QAccessible::TextSelectionChanged) {
            QAccessibleTextSelectionEvent e(h.object, h.start, h.end);
            e.setCursorPosition(h.cursor);
            deliver(&e, h.toPlatform);
        } else {
            QAccessibleTextCursorEvent e(h.object, h.cursor);
            deliver(&e, h.toPlatform);
        }
    }
}

void AccessibilityScreen::settle() {
    if (heldTables_.empty() && heldText_.empty() && !takingFocus_) return;
    const std::vector<HeldTableFocus> tables = std::exchange(heldTables_, {});
    for (const HeldTableFocus& held : tables) tellTableFocus(held);
    // A focus that never went out (its window not active) holds nothing back.
    takingFocus_ = nullptr;
    releaseTextEvents(nullptr);
}

void AccessibilityScreen::tellTableFocus(const HeldTableFocus& held) {
    QTableView* view = held.view;
    // A window opened over it meanwhile is the news (its focus follows).
    if (!view || !view->hasFocus() || held.windowsShown != windowsShown_ || emptiedForReload(view)) return;
    if (held.ownFocus) {
        QAccessibleEvent own(view, QAccessible::Focus);
        deliver(&own, held.toPlatform);
    }
    // The current row, as the arrow keys tell it.
    const QModelIndex current = view->currentIndex();
    const int child = current.isValid() ? cellChild(view, current) : -1;
    if (child < 0) return;
    QAccessibleEvent row(view, QAccessible::Focus);
    row.setChild(child);
    deliver(&row, held.toPlatform);
}

void AccessibilityScreen::tellCurrentRow(QTableView* view) {
    if (!view || !view->hasFocus() || !view->currentIndex().isValid()) return;
    // As Qt tells an arrow key's move, where a screen reader is listening.
    QAccessibleEvent moved(view, QAccessible::Focus);
    moved.setChild(cellChild(view, view->currentIndex()));
    screen(&moved, true);
}

void AccessibilityScreen::noteEmptiedForReload(QWidget* view) {
    emptied_.erase(std::remove_if(emptied_.begin(), emptied_.end(),
                                  [view](const EmptiedView& e) { return !e.view || e.view == view; }),
                   emptied_.end());
    emptied_.push_back({view, inputCount_});
}

bool AccessibilityScreen::emptiedForReload(QTableView* view) const {
    if (!view->model() || view->model()->rowCount() > 0) return false;
    return std::any_of(emptied_.begin(), emptied_.end(),
                       [&](const EmptiedView& e) { return e.view == view && e.atInput == inputCount_; });
}

}  // namespace velmora
