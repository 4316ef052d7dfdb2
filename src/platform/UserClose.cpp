#include "platform/UserClose.h"

#include "platform/MessageBoxes.h"
#include "platform/StatusText.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <utility>

namespace velmora {

UserClose::UserClose(Clock& clock, StatusText& status, Window window)
    : status_(status), window_(std::move(window)), comes_(clock, 0, [this] {
          if (!waiting_) return;
          const QScopedValueRollback coming(coming_, true);
          window_.close();
      }) {}

UserClose::~UserClose() { forgetBox(); }

bool UserClose::beforeFailureShown(const InputTime::Mark& made) const {
    return failureNotShown_ || (failureShownAt_ && InputTime::before(made, *failureShownAt_));
}

bool UserClose::made(const InputTime::Mark& made) {
    if (beforeFailureShown(made)) {
        // Made before the user could see the failure (the program was busy
        // with the step that failed, or its box came after): the failure is
        // shown, and the window stays.
        window_.showStatus();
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
    if (const std::optional<InputTime::Mark> box = OpenBox::latestOpen(); box && InputTime::before(madeAt_, *box))
        return;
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

void UserClose::requestEnded(bool failed, std::uint64_t askedOrder) {
    if (!failed) return check();
    // Told by its boxes, shown to the user from the moment the first of
    // them appeared; otherwise by its text, shown once the status line
    // shows it.
    // An earlier failure not shown yet stays so, and a failure shown
    // earlier never puts the moment back: each stops the closes made before
    // it was shown.
    const std::optional<InputTime::Mark> box = OpenBox::outcomeShownAt(askedOrder);
    if (!box)
        failureNotShown_ = true;
    else if (!failureShownAt_ || InputTime::earlier(*failureShownAt_, *box))
        failureShownAt_ = box;
    if (!waiting_) return;
    if (!beforeFailureShown(madeAt_)) return check();
    stop();
}

void UserClose::stop() {
    // The window stays with the failure as it shows without a close (its box
    // has been answered, its text is on the status line); a later close ends
    // the program.
    waiting_ = false;
    comes_.stop();
    forgetBox();
    if (closingTextShown_ && status_.text() == kClosingText) status_ = textBeforeClose_;
    closingTextShown_ = false;
    window_.showStatus();
}

void UserClose::statusShown() {
    if (std::exchange(failureNotShown_, false)) failureShownAt_ = InputTime::now();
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
