#pragma once

#include "platform/InputTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// When the user was shown that a request of theirs failed: the one home of
// that rule. A close the user made before that moment is stopped by the
// failure (UserClose); one made after it is not.
//
// Its words:
// - moment: when something happened on the window system's clock
//   (InputTime::Moment: made `at`, and `reached`, where in the stream of the
//   program's requests it reached the program);
// - turn: where a thing stands in the order the program puts things before
//   the user: each box answered takes the next turn, and a request keeps the
//   turn reached when it was asked;
// - run: one run of the program's code from the event loop back to it. A
//   scheduled step begins a new one, and so does what follows the end of a
//   request of the user's (that end can start the next request in line in
//   the same call).
//
// Which box or text shows a failure, and from when:
// - A box that tells an outcome (a box of one "ОК", or one whose buttons all
//   mean the same: BoxRequest::tellsOutcome; a question tells none) shows the
//   failure of the request that ends in the run in which it was answered,
//   where that request was asked before its answer. Of several such boxes
//   in a row, each answered in the run in which the next one appeared, the
//   first counts. The failure is shown from the moment that box came on the
//   screen (its own window, whatever the main window shows), whatever status
//   text the request sets after it.
// - Otherwise the failure is told by its status text. It is shown once the
//   status line has taken the text and the main window is on the screen with
//   it: shown, not minimized, exposed (an unmapped window, on another
//   workspace too), and the status line painted. A window fully covered by
//   another counts as on the screen. Until then the failure waits to be
//   shown, whatever another request shows meanwhile.
// The moment shown only moves on: a failure shown earlier never puts it back.
class FailureShown {
public:
    using Moment = InputTime::Moment;
    using Turn = std::uint64_t;

    // The turn reached now: a box answered from now on takes a later one.
    static Turn turnNow();
    // A run of the program's code has ended: a scheduled step begins, or a
    // request of the user's has ended.
    static void runEnded();

    // A message box while it is open (OpenBox holds one): it appeared at the
    // moment it was asked for, and came on the screen at onScreen() (a real
    // box, after its first paint). Answered when it goes.
    class Box {
    public:
        explicit Box(bool tellsOutcome);
        ~Box();
        Box(const Box&) = delete;
        Box& operator=(const Box&) = delete;

        // The box has just come on the screen: it was shown from now.
        void onScreen();

    private:
        Moment shownAt_;
        std::uint64_t runAtShowing_;
        bool tellsOutcome_;
        std::size_t slot_;  // among the boxes open
    };
    // When the box opened last of those still open appeared; none open: none.
    static std::optional<Moment> latestBoxOpen();
    // For a request asked at turn `asked` that ends now: when its boxes showed
    // its outcome (see above); none: none. Of the last kKeptBoxes answered.
    static std::optional<Moment> shownByBoxes(Turn asked);
    static constexpr std::size_t kKeptBoxes = 64;

    // Whether `window` is on the screen: shown, not minimized, exposed, and
    // where an X server shows it, mapped and viewable as the server tells
    // now (one round trip): an event that unmapped or minimized it may still
    // wait in the program's queue behind a step that kept it busy.
    static bool onScreen(const QWidget& window);

    // The window whose status line tells the failures.
    struct Screen {
        // The window is on the screen: shown, not minimized, exposed.
        std::function<bool()> windowOnScreen;
        // Paints the status line now, out to the window system.
        std::function<void()> paint;
    };
    explicit FailureShown(Screen screen);
    FailureShown(const FailureShown&) = delete;
    FailureShown& operator=(const FailureShown&) = delete;

    // A request of the user's asked at turn `asked` has failed, now.
    void requestFailed(Turn asked);
    // The status line has just taken the shared text: a failure told by its
    // text is shown now, where the window is on the screen.
    void textOnLine();
    // The window may have come on the screen (shown, restored, exposed): a
    // failure whose text is on the status line is shown now.
    void windowMayShow();

    // A failure told by its text is not on the screen yet.
    bool waits() const { return waiting_ != Waiting::None; }
    // Whether an input at `input` came before the user was shown the last
    // failure: made before it, or reached the program before it, or while a
    // failure still waits to be shown.
    bool cameFirst(const Moment& input) const;

private:
    void shownNow();

    Screen screen_;
    enum class Waiting { None, ForTheLine, ForTheScreen };
    Waiting waiting_ = Waiting::None;
    std::optional<Moment> shownAt_;
};

}  // namespace velmora
