#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

// What the other program holds: a write lock that keeps everyone out, a
// reserved lock of a write in progress (others may still read), or the
// read transaction of a viewer (others may write but not commit).
enum class Hold { Exclusive, Reserved, Read };

// Another program holding a lock on a database file until destroyed. It never
// lets go after a time: a lock held for a moment is LockHeldForAMoment
// (support/LockWaits.h), released at a counted try of the program's.
class FileLocker {
public:
    // locked() is true only when the lock was taken: with -bail a refused
    // BEGIN ends the shell before it can print the mark.
    explicit FileLocker(const QString& path, Hold hold = Hold::Exclusive) {
        p_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
        if (!p_.waitForStarted(-1)) return;
        switch (hold) {
        case Hold::Exclusive: p_.write("BEGIN EXCLUSIVE;\nSELECT 'lock-held';\n"); break;
        case Hold::Reserved: p_.write("BEGIN IMMEDIATE;\nSELECT 'lock-held';\n"); break;
        // Reading a table takes the read lock and keeps it until the end.
        case Hold::Read: p_.write("BEGIN;\nSELECT 'lock-held' FROM sqlite_master LIMIT 1;\n"); break;
        }
        // Waits as long as the shell takes (support/TestLimits.h ends a hung
        // one): no margin of time decides whether the lock is held.
        locked_ = p_.waitForReadyRead(-1) && p_.readAllStandardOutput().trimmed() == "lock-held";
    }
    ~FileLocker() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.write("ROLLBACK;\n.quit\n");
        p_.closeWriteChannel();
        p_.waitForFinished(-1);
    }
    FileLocker(const FileLocker&) = delete;
    FileLocker& operator=(const FileLocker&) = delete;
    bool locked() const { return locked_; }

private:
    QProcess p_;
    bool locked_ = false;
};

// A connection string to `path` with the given lock timeout, short so that a
// test's waits for another program's lock are over soon.
inline QString connectionWithTimeout(const QString& uri, int timeoutMs) {
    // Not chained arg(): the URI's own escapes ("%2C" for ",") would be filled too.
    return QStringLiteral("Driver=SQLite3;Database=") + uri + QStringLiteral(";NoCreat=1;Timeout=") +
           QString::number(timeoutMs) + QLatin1Char(';');
}

// A lock timeout no test reaches: a connection with it waits for another
// program's lock until the test lets the lock go (at a counted try, see
// LockHeldForAMoment), however slow the machine.
inline constexpr int kUntilReleasedMs = 3'600'000;

}  // namespace velmora::test
