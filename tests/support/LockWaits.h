#pragma once

#include "database/Database.h"
#include "support/FileLocker.h"

#include <memory>

namespace velmora::test {

// The statements of every database component that waited for another
// program's lock since this was made. Counts, not timings: under a lock held
// throughout, a user action that waits once adds one, however long the wait
// took on a busy machine, and every step that waits again adds one more.
class LockWaitsSince {
public:
    LockWaitsSince() : from_(Database::lockWaitCount()) {}
    long long count() const { return Database::lockWaitCount() - from_; }

private:
    long long from_;
};

// A lock wait measured in counted steps instead of time: each look at the
// wait's clock moves it on by `stepMs`, so a statement under a lock held
// throughout is tried exactly timeout / stepMs times before it gives up,
// however busy the machine is.
class CountedLockTime {
public:
    explicit CountedLockTime(qint64 stepMs) {
        Database::setLockWaitClock([this, stepMs] { return now_ += stepMs; });
    }
    ~CountedLockTime() { Database::setLockWaitClock(nullptr); }
    CountedLockTime(const CountedLockTime&) = delete;
    CountedLockTime& operator=(const CountedLockTime&) = delete;

private:
    qint64 now_ = 0;
};

// Another program's lock held for a moment, as a second instance committing
// does: it lets go when a statement of this program has met it and is about
// to try again for the `retries`-th time. Counted tries decide when, not a
// time; so that the statement's wait cannot run out first, its connection
// has a timeout no test reaches (kUntilReleasedMs).
class LockHeldForAMoment {
public:
    explicit LockHeldForAMoment(const QString& path, Hold hold = Hold::Exclusive, int retries = 1)
        : locker_(std::make_unique<FileLocker>(path, hold)), locked_(locker_->locked()) {
        Database::setLockRetryHook([this, retries](int) {
            if (locker_ && ++retried_ >= retries) locker_.reset();
        });
    }
    ~LockHeldForAMoment() { Database::setLockRetryHook(nullptr); }
    LockHeldForAMoment(const LockHeldForAMoment&) = delete;
    LockHeldForAMoment& operator=(const LockHeldForAMoment&) = delete;

    // Whether the other program took its lock.
    bool locked() const { return locked_; }
    // Whether it let go, at a try of this program's.
    bool released() const { return !locker_; }

private:
    std::unique_ptr<FileLocker> locker_;
    bool locked_;
    int retried_ = 0;
};

}  // namespace velmora::test
