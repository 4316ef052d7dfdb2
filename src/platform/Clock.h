#pragma once

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

// Source of time and of timer callbacks. Every delay of the program goes
// through one of these so that tests can run on a manual clock.
class Clock {
public:
    using TimerId = std::uint64_t;
    virtual ~Clock() = default;

    // Runs `callback` once, `ms` milliseconds from now, from the event loop.
    TimerId schedule(int ms, std::function<void()> callback);
    // Cancels a scheduled callback; an unknown or fired id is ignored.
    virtual void cancel(TimerId id) = 0;
    // Milliseconds until a scheduled callback is due (0 when due now); -1 for
    // an unknown, fired or cancelled id.
    virtual int remaining(TimerId id) const = 0;
    // Local date and time (for date stamps).
    virtual QDateTime localNow() const = 0;

protected:
    // Sets a timer that runs `callback` once, `ms` from now.
    virtual TimerId setTimer(int ms, std::function<void()> callback) = 0;
};

// Timers on the Qt event loop, the real local time.
class QtClock : public Clock {
public:
    QtClock();
    ~QtClock() override;
    void cancel(TimerId id) override;
    int remaining(TimerId id) const override;
    QDateTime localNow() const override;

protected:
    TimerId setTimer(int ms, std::function<void()> callback) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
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
    // A pending run comes now instead of at its time; nothing when none is
    // pending.
    void runNow();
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
