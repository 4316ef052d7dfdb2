#pragma once

#include "platform/Clock.h"
#include "platform/FailureShown.h"
#include "platform/InputTime.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace velmora {

class StatusText;

// The user's close of the main window, from the moment it reaches the window
// until it comes or is stopped. It comes after everything the user asked
// before it (the window tells what is unfinished), and a failure of one of
// those requests stops it only when the user made the close before the
// failure was shown to them (FailureShown: when a box or a text shows a
// failure, and when a close was made before that), at whatever distance in
// time; of two closes waiting, the later decides. A close stopped by a
// failure not on the screen yet brings the window on the screen, where the
// failure waits to be seen.
//
// While the close waits for a request of the user's, the status line says so
// (kClosingText), once no box is open: what a box tells, or the answer it
// asks for, may stop the close, so a close made behind a box, or before a box
// still open appeared, is told only once every box is answered and a request
// still runs. A failure that stops the close after it was told takes the text
// back at once: the status line shows the failure's text, or where the
// failure set none, the text that stood before.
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
        // Brings the window on the screen where it is not (minimized,
        // hidden): a failure that stopped the close waits there to be seen.
        std::function<void()> comeOnScreen;
    };

    UserClose(Clock& clock, StatusText& status, FailureShown& failures, Window window);
    ~UserClose() override;
    UserClose(const UserClose&) = delete;
    UserClose& operator=(const UserClose&) = delete;

    // A close the user made at `made` has reached the window. False where a
    // failure shown after that moment (or not shown yet) stops it: the
    // failure is then on the status line, the window on the screen, and it
    // stays. Otherwise the close goes on: at once, or wait() where anything
    // is unfinished.
    bool made(const InputTime::Moment& made);
    // The close waits until nothing is unfinished, and for the modal box
    // open now to be answered.
    void wait();
    // Something the close waits for may have ended (a request, a choice
    // handed over, input caught up): once nothing is unfinished the close
    // comes, from the event loop.
    void check();
    // A request of the user's has ended; `askedTurn` is
    // FailureShown::turnNow() when it was asked.
    void requestEnded(bool failed, std::uint64_t askedTurn);
    // The close goes on to the exit sequence, or the window has closed:
    // nothing waits any more.
    void settle();

    bool isWaiting() const { return waiting_; }
    // The waiting close is coming now: it is not judged again.
    bool isComing() const { return coming_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The closing text, where the close waits for a request of the user's
    // and no box is open.
    void showClosingText();
    // The failure that stops a close is on the status line, and the window
    // on the screen.
    void showFailure();
    void stop();
    void forgetBox();

    StatusText& status_;
    FailureShown& failures_;
    Window window_;
    bool waiting_ = false;
    bool coming_ = false;
    // The latest moment the waiting close was made at.
    InputTime::Moment madeAt_;
    bool closingTextShown_ = false;
    // The status text the closing text replaced.
    QString textBeforeClose_;
    Delay comes_;
    // The box the waiting close comes after.
    QPointer<QWidget> afterBox_;
};

}  // namespace velmora
