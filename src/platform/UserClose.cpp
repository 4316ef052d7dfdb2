#include "platform/UserClose.h"

#include "platform/StatusText.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <utility>

namespace velmora {

UserClose::UserClose(Clock& clock, StatusText& status, FailureShown& failures, Window window)
    : status_(status), failures_(failures), window_(std::move(window)), comes_(clock, 0, [this] {
          if (!waiting_) return;
          const QScopedValueRollback coming(coming_, true);
          window_.close();
      }) {}

UserClose::~UserClose() { forgetBox(); }

bool UserClose::made(const InputTime::Moment& made) {
    if (failures_.cameFirst(made)) {
        // Made before the user could see the failure (the program was busy
        // with the step that failed, or its box came after, or the window was
        // not on the screen): the failure is shown, and the window stays.
        showFailure();
        return false;
    }
    // Of two closes waiting, the later decides: one made after a failure
    // was shown is not stopped by it.
    if (!waiting_ || InputTime::earlier(madeAt_, made)) madeAt_ = made;
    return true;
}

void UserClose::wait() {
    // A close behind a box comes once the box is answered.
    QWidget* box = QApplication::activeModalWidget();
    if (box && box != window_.widget && box != afterBox_) {
        forgetBox();
        afterBox_ = box;
        box->installEventFilter(this);
    }
    if (!waiting_) {
        waiting_ = true;
        closingTextShown_ = false;
    }
    showClosingText();
}

void UserClose::showClosingText() {
    // Only a request of the user's makes the close wait in words: input held
    // for a screen reader (the close's own keys among it) or a box alone is
    // no action begun.
    if (closingTextShown_ || !window_.requestUnderWay()) return;
    // Behind a box, what it tells or the answer it asks for may stop the
    // close: told once every box is answered.
    const QWidget* modal = QApplication::activeModalWidget();
    if (FailureShown::latestBoxOpen() || (modal && modal != window_.widget)) return;
    closingTextShown_ = true;
    textBeforeClose_ = status_.text();
    status_ = kClosingText;
    // At once, not at the next tick: the close has been taken.
    window_.showStatus();
}

void UserClose::check() {
    if (!waiting_) return;
    showClosingText();
    // From the event loop: the call chain that ended the last of them ends first.
    if (!window_.unfinished()) comes_.start();
}

void UserClose::requestEnded(bool failed, std::uint64_t askedTurn) {
    if (!failed) return check();
    failures_.requestFailed(askedTurn);
    if (!waiting_) return;
    if (!failures_.cameFirst(madeAt_)) return check();
    stop();
}

void UserClose::showFailure() {
    window_.showStatus();
    if (failures_.waits() && window_.comeOnScreen) window_.comeOnScreen();
}

void UserClose::stop() {
    // The window stays with the failure as it shows without a close (its box
    // has been answered, its text on the status line in place of the
    // closing text); a later close ends the program.
    waiting_ = false;
    comes_.stop();
    forgetBox();
    if (closingTextShown_ && status_.text() == kClosingText) status_ = textBeforeClose_;
    closingTextShown_ = false;
    showFailure();
}

void UserClose::settle() {
    waiting_ = false;
    comes_.stop();
    forgetBox();
}

void UserClose::forgetBox() {
    if (afterBox_) afterBox_->removeEventFilter(this);
    afterBox_ = nullptr;
}

bool UserClose::eventFilter(QObject* watched, QEvent* event) {
    if (watched == afterBox_ && event->type() == QEvent::Hide) {
        // Answered: the close comes from the event loop, once the request
        // that asked it has gone on (and told what it came to).
        forgetBox();
        if (waiting_) comes_.start();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
