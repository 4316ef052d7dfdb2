#pragma once

#include "platform/Clock.h"
#include "platform/InputTime.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

class StatusText;

// The user's close of the main window, from the moment it reaches the window
// until it comes or is stopped. It comes after everything the user asked
// before it (the window tells what is unfinished), and a failure of one of
// those requests stops it only when the user made the close before the
// failure was shown to them, at whatever distance in time:
// - a failure is shown from the moment its box appeared (the first of the
//   boxes that tell its outcome, answered in the run of code that ended it:
//   OpenBox::outcomeShownAt; whatever text it sets after them), or else from
//   the moment the status line showed its text;
// - a close was made before that when the user made it earlier, or when it
//   reached the program earlier (a close the window system sends without a
//   time is ordered by where it reached the program; InputTime);
// - of two closes waiting, the later decides.
// While the close waits for a request of the user's, the status line says so
// (kClosingText), unless the close was made before a box that is still open
// appeared: what that box tells may stop it, so it is told only once the box
// is answered and the close still comes.
class UserClose : public QObject {
    Q_OBJECT
public:
    static inline const QString kClosingText =
        QStringLiteral("Программа закроется после выполнения начатых действий. Пожалуйста,подождите...");

    // What the close asks of its window.
    struct Window {
        QWidget* widget = nullptr;
        // A request of the user's is under way: a choice not yet carried out,
        // or a request not yet ended.
        std::function<bool()> requestUnderWay;
        // What the close must wait for: a request under way, input held for a
        // screen reader, a box open.
        std::function<bool()> unfinished;
        // Puts the shared status text on the status line now.
        std::function<void()> showStatus;
        // The waiting close comes now: the window's own close, which goes on
        // to the exit sequence (isComing() is true meanwhile).
        std::function<void()> close;
    };

    UserClose(Clock& clock, StatusText& status, Window window);
    ~UserClose() override;
    UserClose(const UserClose&) = delete;
    UserClose& operator=(const UserClose&) = delete;

    // A close the user made at `made` has reached the window. False where a
    // failure shown after that moment (or not shown yet) stops it: the
    // failure is then on the status line and the window stays. Otherwise the
    // close goes on: at once, or wait() where anything is unfinished.
    bool made(const InputTime::Mark& made);
    // The close waits until nothing is unfinished, and for the modal box
    // open now to be answered.
    void wait();
    // Something the close waits for may have ended (a request, a choice
    // handed over, input caught up): once nothing is unfinished the close
    // comes, from the event loop.
    void check();
    // A request of the user's has ended; `askedOrder` is lastShownOrder()
    // when it was asked.
    void requestEnded(bool failed, std::uint64_t askedOrder);
    // The status line has just shown the shared text: a failure told by its
    // text is shown from now.
    void statusShown();
    // The close goes on to the exit sequence, or the window has closed:
    // nothing waits any more.
    void settle();

    bool isWaiting() const { return waiting_; }
    // The waiting close is coming now: it is not judged again.
    bool isComing() const { return coming_; }
    // A failure of a request of the user's waits for the status line to show
    // its text.
    bool failureWaitsToBeShown() const { return failureNotShown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool beforeFailureShown(const InputTime::Mark& made) const;
    // The closing text, where the close waits for a request of the user's
    // and no box still open appeared after the close was made.
    void showClosingText();
    void stop();
    void forgetBox();

    StatusText& status_;
    Window window_;
    bool waiting_ = false;
    bool coming_ = false;
    // The latest moment the waiting close was made at.
    InputTime::Mark madeAt_;
    bool closingTextShown_ = false;
    // The status text the closing text replaced.
    QString textBeforeClose_;
    // The latest moment a failure was shown at, and whether one (told by its
    // text) is not shown yet: a close made before either is stopped.
    std::optional<InputTime::Mark> failureShownAt_;
    bool failureNotShown_ = false;
    Delay comes_;
    // The box the waiting close comes after.
    QPointer<QWidget> afterBox_;
};

}  // namespace velmora
