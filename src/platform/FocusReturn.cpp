#include "platform/FocusReturn.h"

#include "platform/Accessibility.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Painted invalid since the user's last key or click, no box shown since.
QPointer<QWidget> paintedInvalid;
// A box has closed since the user's last key or click, and no field was
// painted invalid after it yet.
bool boxClosed = false;
// Boxes open now: the keys and clicks inside a box are not the user's next action.
int openBoxes = 0;
// The field a box closed on could not take the focus: its window took no input.
QPointer<QWidget> awaitedField;

// Ends what was noted at the user's next key or click.
class InputWatch : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            if (openBoxes == 0) {
                paintedInvalid = nullptr;
                boxClosed = false;
                awaitedField = nullptr;
            }
            break;
        default: break;
        }
        return QObject::eventFilter(object, event);
    }
};

void watchInput() {
    static InputWatch* watch = nullptr;
    if (watch || !qApp) return;
    watch = new InputWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

bool canTakeFocus(const QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// A popup menu that has closed can still be reported active after its run
// has returned: the window system's answer comes late.
bool closedPopup(const QWidget* w) { return w && w->windowType() == Qt::Popup && !w->isVisible(); }

// The active window as the user sees it: where a closed menu is still
// reported active (its choice opening a dialog from the event loop), the
// window it was opened over.
QWidget* windowInUse() {
    QWidget* active = QApplication::activeWindow();
    while (closedPopup(active) && active->parentWidget()) active = active->parentWidget()->window();
    return active;
}

// Sees a window given the keyboard back through to its activation: what
// giveFocusBack() promises. One at a time; it ends at the user's next key or
// click, when the window goes, or after a moment.
class FocusWatch : public QObject {
public:
    // Longer than the window system takes to answer an activation.
    static constexpr int kDefaultLifetimeMs = 1500;
    static inline int lifetimeMs = kDefaultLifetimeMs;

    static void start(QWidget* window, QWidget* control) {
        static QPointer<FocusWatch> current;
        if (current) current->end();
        current = new FocusWatch(window, control);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window of the program shown since (a dialog a menu's choice
        // opens) takes the keyboard itself, though the window system may
        // activate it only later: it gives the focus back in its turn.
        if (event->type() == QEvent::Show && watched != window_ && watched->isWidgetType()) {
            auto* shown = static_cast<QWidget*>(watched);
            if (shown->isWindow() && shown->windowType() != Qt::Popup && shown->windowType() != Qt::ToolTip)
                shownSince_.push_back(shown);
        }
        if (watched == window_ &&
            (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
            if (event->type() == QEvent::WindowActivate) activated_ = true;
            checkSoon();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FocusWatch(QWidget* window, QWidget* control)
        : window_(window), control_(control), since_(userInputCount()) {
        setParent(qApp);
        window->installEventFilter(this);
        qApp->installEventFilter(this);
        QTimer::singleShot(lifetimeMs, this, [this] { end(); });
        checkSoon();
    }

    // After what the event at hand sets going.
    void checkSoon() { QTimer::singleShot(0, this, [this] { check(); }); }

    void end() {
        qApp->removeEventFilter(this);
        if (window_) window_->removeEventFilter(this);
        window_ = nullptr;
        deleteLater();
    }

    void check() {
        if (!window_ || !window_->isVisible() || userInputCount() != since_) {
            end();
            return;
        }
        QWidget* active = windowInUse();
        if (active && active != window_) return;
        // A box or dialog opened over it since: it gives the focus back in its turn.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window_) return;
        if (std::any_of(shownSince_.begin(), shownSince_.end(),
                        [](const QPointer<QWidget>& w) { return w && w->isVisible(); })) {
            end();
            return;
        }
        if (!active) {
            // The box or dialog over it has gone and no window of the program
            // is active: the window system's focus is on this window (keys
            // reach it), only the program was not told.
            window_->activateWindow();
            QApplication::setActiveWindow(window_);
            QAccessible::State activated;
            activated.active = true;
            QAccessibleStateChangeEvent told(window_, activated);
            tellAssistiveTechnology(told);
            activated_ = true;
        }
        // An activation puts the focus where the window had it; the control
        // is put back only where that changed while the window was inactive.
        if (activated_ && canTakeFocus(control_) && control_->window() == window_ &&
            QApplication::focusWidget() != control_)
            control_->setFocus(Qt::ActiveWindowFocusReason);
        activated_ = false;
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
    std::vector<QPointer<QWidget>> shownSince_;
    quint64 since_;
    bool activated_ = false;
};

}  // namespace

QWidget* FocusReturn::currentWindow() {
    if (QWidget* active = windowInUse()) return active;
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->window() : nullptr;
}

void giveFocusBack(QWidget* window, QWidget* control) {
    if (!window || !window->isVisible()) return;
    // No control had the focus (a popup menu held the keys): the one the window keeps.
    if (!control) control = window->focusWidget();
    if (window != QApplication::activeWindow()) window->activateWindow();
    if (canTakeFocus(control) && control->window() == window) control->setFocus(Qt::ActiveWindowFocusReason);
    FocusWatch::start(window, control);
}

void giveFocusBackAfterMenu(QWidget* control) {
    if (!control || QApplication::activePopupWidget()) return;
    QWidget* active = QApplication::activeWindow();
    if (closedPopup(active) && active != control->window()) giveFocusBack(control->window(), control);
}

void setFocusReturnWait(int ms) { FocusWatch::lifetimeMs = ms > 0 ? ms : FocusWatch::kDefaultLifetimeMs; }

bool focusField(QWidget* field) {
    if (!canTakeFocus(field)) return false;
    QWidget* window = field->window();
    giveFocusBack(window, field);
    field->setFocus(Qt::OtherFocusReason);
    // As when tabbed into: what is typed replaces the refused text.
    if (auto* box = qobject_cast<QLineEdit*>(field))
        box->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (auto* list = qobject_cast<QComboBox*>(field); list && list->lineEdit())
        list->lineEdit()->selectAll();
    return true;
}

bool focusAwaitedField(const QWidget* window) {
    if (!awaitedField || awaitedField->window() != window || !focusField(awaitedField)) return false;
    awaitedField = nullptr;
    return true;
}

void notePaintedField(QWidget* field, bool invalid) {
    watchInput();
    if (!invalid) {
        if (paintedInvalid == field) paintedInvalid = nullptr;
        return;
    }
    if (boxClosed && openBoxes == 0) {
        // The box that has just closed was about this field; greyed, the
        // field takes the focus once its window takes input again.
        boxClosed = false;
        if (!focusField(field)) awaitedField = field;
        return;
    }
    paintedInvalid = field;
}

FocusReturn::FocusReturn()
    : window_(currentWindow()), control_(QApplication::focusWidget()), field_(paintedInvalid) {
    watchInput();
    paintedInvalid = nullptr;
    boxClosed = false;
    awaitedField = nullptr;
    ++openBoxes;
}

FocusReturn::~FocusReturn() {
    --openBoxes;
    if (field_) {
        if (focusField(field_)) return;
        awaitedField = field_;
    }
    boxClosed = openBoxes == 0;
    giveFocusBack(window_, control_);
}

}  // namespace velmora
