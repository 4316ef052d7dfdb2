#pragma once

#include "platform/IniFile.h"
#include "support/HeldChild.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::test {

// Where another write of an ini file runs: in a second instance of the
// program (a fork of the test) or in a second thread of this one.
enum class Elsewhere { Process, Thread };

inline const char* elsewhereName(Elsewhere where) {
    return where == Elsewhere::Process ? "another process" : "another thread";
}

// A write of an ini file going on elsewhere at the same moment as the test's:
// it runs `write` and is held right before its `step` (a step the ini file's
// seam is asked) until letEnd(), as a write held back by a loaded machine,
// or a stopped instance; or until the test thread's own write has tried to
// take the lock as often as goOnAtTry() says. Where `failWith` is given, the
// step then fails with it, as the system would fail it (a folder's flush that
// meets a failing disk), and the write puts back what it replaced. No time
// decides anything: each side waits for the other's word. Owns the ini
// file's seam while it lives.
class OtherIniWrite {
public:
    OtherIniWrite(Elsewhere where, QString step, std::function<bool()> write, QString failWith = {})
        : step_(std::move(step)), failWith_(std::move(failWith)), here_(std::this_thread::get_id()) {
        if (where == Elsewhere::Process) {
            child_.emplace([this, write](HeldChild& self) {
                IniFile::setFaultSeam([this, &self](const QString& at, const QString&) {
                    if (at != step_) return QString();
                    self.hold();
                    return failWith_;
                });
                return write() ? 0 : 1;
            });
            IniFile::setFaultSeam([this](const QString& at, const QString& path) { return onHere(at, path); });
            return;
        }
        IniFile::setFaultSeam([this](const QString& at, const QString& path) {
            if (std::this_thread::get_id() == here_) return onHere(at, path);
            if (at != step_) return QString();
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return going_; });
            return failWith_;
        });
        thread_ = std::thread([this, write] {
            const bool done = write();
            const std::lock_guard lock(mutex_);
            succeeded_ = done;
            ended_ = true;
            changed_.notify_all();
        });
    }
    ~OtherIniWrite() {
        letEnd();
        IniFile::setFaultSeam(nullptr);
    }
    OtherIniWrite(const OtherIniWrite&) = delete;
    OtherIniWrite& operator=(const OtherIniWrite&) = delete;

    // Lets the other write go on (and waits for its end) right before the
    // `nth` try of this thread's writes to take the lock: at 2, once this
    // one has met the other's lock. 0: only letEnd() lets it go.
    void goOnAtTry(int nth) { goOnAt_ = nth; }
    // How often this thread's writes have tried to take the lock: a write's
    // own, or the shared one of a look at the file before it.
    int triesHere() const { return tries_; }
    // Runs `each` right before each try of this thread's writes to take the
    // lock, with its count (1 the first): another program's doing between
    // a write's look at the name and its lock.
    void beforeEachTryHere(std::function<void(int)> each) { each_ = std::move(each); }

    // Waits until the other write is held at its step (true) or has ended
    // without reaching it (false).
    bool waitUntilHeld() {
        if (child_) return child_->waitUntilHeld();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_ || ended_; });
        return held_;
    }

    // Lets it go on and waits for its end: whether its write succeeded.
    bool letEnd() {
        if (child_) return child_->letEnd() == 0;
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                going_ = true;
                changed_.notify_all();
            }
            thread_.join();
        }
        return succeeded_;
    }

private:
    QString onHere(const QString& at, const QString&) {
        if (at != QStringLiteral("lock") && at != QStringLiteral("look")) return QString();
        ++tries_;
        if (each_) each_(tries_);
        if (tries_ == goOnAt_) letEnd();
        return QString();
    }

    QString step_;
    QString failWith_;
    std::thread::id here_;
    int goOnAt_ = 0;
    int tries_ = 0;
    std::function<void(int)> each_;
    std::optional<HeldChild> child_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool going_ = false;
    bool ended_ = false;
    bool succeeded_ = false;
};

}  // namespace velmora::test
