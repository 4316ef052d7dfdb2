/*
 * Runs callbacks later on the Qt event loop and builds a one-shot and a repeating timer on top of
 * that. Delay and Ticker call Clock::schedule(), which wraps the callback and passes it to the
 * virtual setTimer(); QtClock starts a QTimer there and keeps it in a map by id until it fires or
 * is cancelled. Delay and Ticker remember the id of their pending run, and their destructors
 * cancel it, because the scheduled callback captures this.
 */
#include "platform/Clock.h"

#include "platform/FailureShown.h"

#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace velmora {

struct QtClock::Impl {
    QObject owner;
    std::unordered_map<TimerId, QTimer*> timers;
    TimerId next = 1;
};

QtClock::QtClock() : d(std::make_unique<Impl>()) {}
QtClock::~QtClock() = default;

Clock::TimerId Clock::schedule(int ms, std::function<void()> callback) {
    return setTimer(ms, [callback = std::move(callback)] {
        // A step of the program's begins: what ran before has ended.
        FailureShown::runEnded();
        callback();
    });
}

Clock::TimerId QtClock::setTimer(int ms, std::function<void()> callback) {
    const TimerId id = d->next++;
    auto* timer = new QTimer(&d->owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The entry goes before the callback runs, so inside the callback this id already counts as
    // fired: remaining() gives -1 and cancel() does nothing. The timer is still emitting its
    // signal here, hence deleteLater() instead of delete.
    QObject::connect(timer, &QTimer::timeout, &d->owner, [this, id, timer, cb = std::move(callback)]() {
        d->timers.erase(id);
        timer->deleteLater();
        cb();
    });
    d->timers.emplace(id, timer);
    timer->start(ms < 0 ? 0 : ms);
    return id;
}

void QtClock::cancel(TimerId id) {
    auto it = d->timers.find(id);
    if (it == d->timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    d->timers.erase(it);
}

int QtClock::remaining(TimerId id) const {
    const auto it = d->timers.find(id);
    return it == d->timers.end() ? -1 : std::max(0, it->second->remainingTime());
}

QDateTime QtClock::localNow() const { return QDateTime::currentDateTime(); }

Delay::Delay(Clock& clock, int ms, std::function<void()> onTick)
    : clock_(clock), ms_(ms), onTick_(std::move(onTick)) {}

Delay::~Delay() { stop(); }

void Delay::start() {
    if (pending_ || inTick_) return;
    pending_ = true;
    id_ = clock_.schedule(ms_, [this] { fire(); });
}

void Delay::stop() {
    if (!pending_) return;
    clock_.cancel(id_);
    pending_ = false;
}

void Delay::runNow() {
    if (!pending_) return;
    clock_.cancel(id_);
    fire();
}

void Delay::fire() {
    // Cleared before the handler runs, so a stop() from inside it finds nothing to cancel.
    pending_ = false;
    inTick_ = true;
    if (onTick_) onTick_();
    inTick_ = false;
}

Ticker::Ticker(Clock& clock, int ms, std::function<void()> onTick)
    : clock_(clock), ms_(ms), onTick_(std::move(onTick)) {}

Ticker::~Ticker() { stop(); }

void Ticker::start(int count) {
    Q_ASSERT(count >= 0);  // 0: endless
    stop();
    running_ = true;
    count_ = count;
    done_ = 0;
    id_ = clock_.schedule(ms_, [this] { fire(); });
}

void Ticker::stop() {
    if (!running_) return;
    clock_.cancel(id_);
    running_ = false;
}

void Ticker::fire() {
    // The next tick is due one interval on; it is scheduled first so that a
    // long handler (a modal box) cannot stretch the rhythm.
    id_ = clock_.schedule(ms_, [this] { fire(); });
    // A handler that runs its own event loop can let the next tick in here. Returning before the
    // count goes up means a dropped tick is not counted: start(3) still gives three handled ticks.
    if (inTick_) return;  // the previous tick is still being handled
    ++done_;
    const bool last = count_ > 0 && done_ >= count_;
    // The run scheduled above is taken back before the handler is called, so in the last tick
    // isRunning() is already false and the handler may call start() for a new series.
    if (last) {
        clock_.cancel(id_);
        running_ = false;
    }
    inTick_ = true;
    if (onTick_) onTick_();
    inTick_ = false;
}

}  // namespace velmora
