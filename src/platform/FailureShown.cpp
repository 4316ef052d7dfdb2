#include "platform/FailureShown.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

namespace velmora {

namespace {

FailureShown::Turn& turns() {
    static FailureShown::Turn reached = 0;
    return reached;
}

std::uint64_t& runs() {
    static std::uint64_t ended = 0;
    return ended;
}

// A box that told an outcome, once answered.
struct AnsweredBox {
    FailureShown::Turn turn;  // of its answer
    FailureShown::Moment shownAt;
    std::uint64_t runAtShowing;
    std::uint64_t runAtAnswer;
};

// The latest last.
std::deque<AnsweredBox>& answeredBoxes() {
    static std::deque<AnsweredBox> answered;
    return answered;
}

// When each box still open appeared, the latest last.
std::vector<FailureShown::Moment>& openBoxes() {
    static std::vector<FailureShown::Moment> open;
    return open;
}

}  // namespace

FailureShown::Turn FailureShown::turnNow() { return turns(); }

void FailureShown::runEnded() { ++runs(); }

FailureShown::Box::Box(bool tellsOutcome)
    : shownAt_(InputTime::now()), runAtShowing_(runs()), tellsOutcome_(tellsOutcome), slot_(openBoxes().size()) {
    openBoxes().push_back(shownAt_);
}

void FailureShown::Box::onScreen() {
    shownAt_ = InputTime::now();
    if (slot_ < openBoxes().size()) openBoxes()[slot_] = shownAt_;
}

FailureShown::Box::~Box() {
    openBoxes().pop_back();
    const Turn turn = ++turns();
    if (!tellsOutcome_) return;
    auto& answered = answeredBoxes();
    answered.push_back({turn, shownAt_, runAtShowing_, runs()});
    if (answered.size() > kKeptBoxes) answered.pop_front();
}

std::optional<FailureShown::Moment> FailureShown::latestBoxOpen() {
    if (openBoxes().empty()) return std::nullopt;
    return openBoxes().back();
}

std::optional<FailureShown::Moment> FailureShown::shownByBoxes(Turn asked) {
    // From the latest back: each answered in the run that ends now, or in
    // the run in which the box after it appeared, and after the request
    // was asked.
    std::optional<Moment> first;
    std::uint64_t run = runs();
    const auto& answered = answeredBoxes();
    for (auto box = answered.rbegin(); box != answered.rend(); ++box) {
        if (box->turn <= asked || box->runAtAnswer != run) break;
        first = box->shownAt;
        run = box->runAtShowing;
    }
    return first;
}

bool FailureShown::onScreen(const QWidget& window) {
    const QWindow* shown = window.windowHandle();
    if (!window.isVisible() || window.isMinimized() || !shown || !shown->isExposed()) return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return true;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(shown->winId())), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

FailureShown::FailureShown(Screen screen) : screen_(std::move(screen)) {}

void FailureShown::requestFailed(Turn asked) {
    const std::optional<Moment> box = shownByBoxes(asked);
    if (!box) {
        // Told by its text, which the status line has yet to take.
        waiting_ = Waiting::ForTheLine;
        return;
    }
    if (!shownAt_ || InputTime::earlier(*shownAt_, *box)) shownAt_ = box;
}

void FailureShown::textOnLine() {
    if (waiting_ == Waiting::None) return;
    waiting_ = Waiting::ForTheScreen;
    windowMayShow();
}

void FailureShown::windowMayShow() {
    if (waiting_ != Waiting::ForTheScreen || !screen_.windowOnScreen()) return;
    // Painted first: the moment is taken once the text has gone out.
    screen_.paint();
    shownNow();
}

void FailureShown::shownNow() {
    waiting_ = Waiting::None;
    shownAt_ = InputTime::now();
}

bool FailureShown::cameFirst(const Moment& input) const {
    return waits() || (shownAt_ && InputTime::before(input, *shownAt_));
}

}  // namespace velmora
