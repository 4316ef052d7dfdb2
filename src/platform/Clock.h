#pragma once

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace velmora {

// Source of time and of timer callbacks. Every delay of the program goes
// through one of these so that tests can run on a manual clock.
class Clock {
public:
    using TimerId = std::uint64_t;
    virtual ~Clock() = default;

    // Runs `callback` once, `ms` milliseconds from now, from the event loop.
    virtual TimerId schedule(int ms, std::function<void()> callback) = 0;
    // Cancels a scheduled callback; an unknown or fired id is ignored.
    virtual void cancel(TimerId id) = 0;
    // Local date and time (for date stamps).
    virtual QDateTime localNow() const = 0;
};

// Timers on the Qt event loop, the real local time.
class QtClock : public Clock {
public:
    QtClock();
    ~QtClock() override;
    TimerId schedule(int ms, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    QDateTime localNow() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A clock that moves only when told to. advance(ms) runs every callback that
// comes due in deadline order (ties in the order they were scheduled),
// including callbacks scheduled by callbacks within the advanced span.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
    TimerId schedule(int ms, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    QDateTime localNow() const override;

    void advance(std::int64_t ms);
    // Runs until no callback is pending (bounded, to catch endless tickers).
    void runAll(std::int64_t limitMs = 600000);
    std::int64_t elapsed() const { return now_; }
    std::size_t pending() const { return timers_.size(); }
    void setLocalTime(const QDateTime& t) { start_ = t; now_ = 0; }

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

// One-shot delay: start() while pending, or from inside its own tick, changes
// nothing. stop() cancels a pending run.
class Delay {
public:
    Delay(Clock& clock, int ms, std::function<void()> onTick = {});
    ~Delay();
    Delay(const Delay&) = delete;
    Delay& operator=(const Delay&) = delete;

    void setInterval(int ms) { ms_ = ms; }
    int interval() const { return ms_; }
    void setHandler(std::function<void()> onTick) { onTick_ = std::move(onTick); }
    void start();
    void stop();
    bool isPending() const { return pending_; }

private:
    void fire();
    Clock& clock_;
    int ms_;
    std::function<void()> onTick_;
    Clock::TimerId id_ = 0;
    bool pending_ = false;
    bool inTick_ = false;
};

// Repeating timer, optionally stopping after `count` ticks (0: endless). A tick
// that comes due while the previous tick is still being handled is dropped.
class Ticker {
public:
    Ticker(Clock& clock, int ms, std::function<void()> onTick = {});
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    void setHandler(std::function<void()> onTick) { onTick_ = std::move(onTick); }
    void setInterval(int ms) { ms_ = ms; }
    void start(int count = 0);
    void stop();
    bool isRunning() const { return running_; }
    int ticksDone() const { return done_; }

private:
    void fire();
    Clock& clock_;
    int ms_;
    std::function<void()> onTick_;
    Clock::TimerId id_ = 0;
    bool running_ = false;
    bool inTick_ = false;
    int count_ = 0;
    int done_ = 0;
};

}  // namespace velmora
