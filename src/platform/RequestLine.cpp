/*
 * Runs requests one at a time, each as a chain of steps timed by the clock. submit() puts a
 * request in line, startNext() makes it the running one, runStep() counts the steps under way, and
 * settle() calls end() when none is left, which starts the next. Steps can nest, since a box's
 * event loop may fire a timer, so a request ends only after its outermost step returns.
 */
#include "platform/RequestLine.h"

#include <QtGlobal>

#include <algorithm>

namespace velmora {

RequestLine::RequestLine(Clock& clock, Order order, UserRequests* users)
    : clock_(clock), order_(order), users_(users) {}

RequestLine::~RequestLine() { dropPending(); }

void RequestLine::submit(Step start, const QString& key) {
    if (order_ == Order::Queue && !key.isEmpty()) {
        // A cancelled request whose step has yet to return does not count, so the same key asked
        // again then gets a run of its own.
        const bool asked = (running_ && !running_->cancelled && running_->key == key) ||
                           std::any_of(line_.begin(), line_.end(), [&](const Waiting& w) { return w.key == key; });
        if (asked) return;
    }
    if (order_ == Order::Latest) line_.clear();
    line_.push_back({std::move(start), key, -1, users_ ? UserRequest(*users_) : UserRequest()});
    if (!running_) return startNext();
    if (order_ != Order::Latest) return;
    // Replaced: at once between its steps; one under way ends when it returns.
    if (running_->stepsUnderWay == 0) {
        // The soonest timer counts: with 300 and 120 ms left, 120 is handed on, and
        // afterKeepingTime(500) then waits 120. It must be read before cancel() drops the timers.
        for (const auto& [token, timer] : running_->pending) {
            const int in = clock_.remaining(timer);
            if (in >= 0 && (line_.back().replacedStepIn < 0 || in < line_.back().replacedStepIn))
                line_.back().replacedStepIn = in;
        }
    }
    cancel();
}

void RequestLine::after(int ms, Step next) {
    Q_ASSERT(running_ && running_->stepsUnderWay > 0);
    if (!running_ || running_->cancelled) return;
    const std::uint64_t token = ++token_;
    const std::uint64_t serial = running_->serial;
    running_->pending[token] = clock_.schedule(ms, [this, token, serial, next = std::move(next)] {
        // The token is erased before the step runs; left in `pending`, it would keep settle() from
        // ever ending the request.
        if (!running_ || running_->serial != serial || running_->pending.erase(token) == 0) return;
        runStep(next);
    });
}

void RequestLine::afterKeepingTime(int ms, Step next) {
    const int kept = running_ ? running_->replacedStepIn : -1;
    after(kept >= 0 && kept < ms ? kept : ms, std::move(next));
}

void RequestLine::cancel() {
    if (!running_) return;
    dropPending();
    running_->cancelled = true;
    settle();
}

void RequestLine::clear() {
    // Emptied first, since cancel() may end the running request at once and start the next in
    // line.
    line_.clear();
    cancel();
}

void RequestLine::carriedOut() {
    if (running_) running_->asked.done();
}

void RequestLine::startNext() {
    if (running_ || line_.empty()) return;
    Waiting next = std::move(line_.front());
    line_.pop_front();
    running_ = Running{next.key, next.replacedStepIn, std::move(next.asked), ++serial_};
    if (onStart_) onStart_();
    runStep(next.start);
}

void RequestLine::runStep(const Step& step) {
    const std::uint64_t serial = running_->serial;
    ++running_->stepsUnderWay;
    step();
    if (!running_ || running_->serial != serial) return;
    --running_->stepsUnderWay;
    settle();
}

void RequestLine::settle() {
    if (!running_ || running_->stepsUnderWay > 0) return;
    if (running_->cancelled || running_->pending.empty()) end();
}

void RequestLine::end() {
    UserRequest asked = std::move(running_->asked);
    const bool cancelled = running_->cancelled;
    // Reset before onEnd_, so a request submitted from there can start at once; startNext() below
    // then finds one running and returns.
    running_.reset();
    if (onEnd_) onEnd_();
    // Ended by its own steps without being carried out: refused or failed.
    if (!cancelled) asked.failed();
    startNext();
}

void RequestLine::dropPending() {
    if (!running_) return;
    for (const auto& [token, timer] : running_->pending) clock_.cancel(timer);
    running_->pending.clear();
}

}  // namespace velmora
