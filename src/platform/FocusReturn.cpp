#include "platform/FocusReturn.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace velmora {

namespace {

// Painted invalid since the user's last key or click, no box shown since.
QPointer<QWidget> paintedInvalid;
// A box has closed since the user's last key or click, and no field was
// painted invalid after it yet.
bool boxClosed = false;
// Boxes open now: the keys and clicks inside a box are not the user's next action.
int openBoxes = 0;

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

}  // namespace

bool focusField(QWidget* field) {
    if (!canTakeFocus(field)) return false;
    QWidget* window = field->window();
    if (window != QApplication::activeWindow()) window->activateWindow();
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

void notePaintedField(QWidget* field, bool invalid) {
    watchInput();
    if (!invalid) {
        if (paintedInvalid == field) paintedInvalid = nullptr;
        return;
    }
    if (boxClosed && openBoxes == 0) {
        // The box that has just closed was about this field.
        boxClosed = false;
        focusField(field);
        return;
    }
    paintedInvalid = field;
}

FocusReturn::FocusReturn()
    : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()), field_(paintedInvalid) {
    watchInput();
    paintedInvalid = nullptr;
    boxClosed = false;
    ++openBoxes;
}

FocusReturn::~FocusReturn() {
    --openBoxes;
    if (field_ && focusField(field_)) return;
    boxClosed = openBoxes == 0;
    if (window_ && window_->isVisible() && window_ != QApplication::activeWindow()) window_->activateWindow();
    if (canTakeFocus(control_) && control_->window() == window_) control_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace velmora
