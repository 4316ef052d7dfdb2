/*
 * Keeps simulated time as a millisecond offset from a start date, with pending timers in one map
 * sorted by deadline and a second map finding them by id; both must change together.
 */
#include "support/ManualClock.h"

namespace velmora {

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) {}

Clock::TimerId ManualClock::setTimer(int ms, std::function<void()> callback) {
    const TimerId id = next_++;
    // A negative delay counts as 0: at 100, -5 gives a deadline of 100, run by the next advance().
    const Key key{now_ + (ms < 0 ? 0 : ms), id};
    timers_.emplace(key, std::move(callback));
    keys_.emplace(id, key);
    return id;
}

void ManualClock::cancel(TimerId id) {
    auto it = keys_.find(id);
    if (it == keys_.end()) return;
    timers_.erase(it->second);
    keys_.erase(it);
}

int ManualClock::remaining(TimerId id) const {
    const auto it = keys_.find(id);
    return it == keys_.end() ? -1 : int(it->second.due - now_);
}

QDateTime ManualClock::localNow() const { return start_.addMSecs(now_); }

void ManualClock::advance(std::int64_t ms) {
    const std::int64_t target = now_ + ms;
    while (!timers_.empty() && timers_.begin()->first.due <= target) {
        // Taken out of both maps before it runs, so the callback can set or cancel timers safely.
        auto node = timers_.extract(timers_.begin());
        keys_.erase(node.key().id);
        now_ = node.key().due;
        node.mapped()();
    }
    // A callback that advanced the clock itself may have passed the target already.
    if (now_ < target) now_ = target;
}

void ManualClock::runAll(std::int64_t limitMs) {
    const std::int64_t limit = now_ + limitMs;
    while (!timers_.empty() && timers_.begin()->first.due <= limit) {
        // Stops at the last deadline run, not at the limit.
        advance(timers_.begin()->first.due - now_);
    }
}

}  // namespace velmora
