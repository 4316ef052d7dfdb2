#pragma once

#include "platform/Clock.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>

namespace velmora {

// A clock that moves only when told to. advance(ms) runs every callback that
// comes due in deadline order (ties in the order they were scheduled),
// including callbacks scheduled by callbacks within the advanced span.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
    void cancel(TimerId id) override;
    int remaining(TimerId id) const override;
    QDateTime localNow() const override;

    void advance(std::int64_t ms);
    // Runs until no callback is pending (bounded, to catch endless tickers).
    void runAll(std::int64_t limitMs = 600000);
    std::int64_t elapsed() const { return now_; }
    std::size_t pending() const { return timers_.size(); }
    void setLocalTime(const QDateTime& t) { start_ = t; now_ = 0; }

protected:
    TimerId setTimer(int ms, std::function<void()> callback) override;

private:
    struct Key {
        std::int64_t due;
        TimerId id;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : id < o.id; }
    };
    std::map<Key, std::function<void()>> timers_;
    std::map<TimerId, Key> keys_;
    std::int64_t now_ = 0;
    TimerId next_ = 1;
    QDateTime start_;
};

}  // namespace velmora
