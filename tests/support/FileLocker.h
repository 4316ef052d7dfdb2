#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

// What the other program holds: a write lock that keeps everyone out, a
// reserved lock of a write in progress (others may still read), or the
// read transaction of a viewer (others may write but not commit).
enum class Hold { Exclusive, Reserved, Read };

// Another program holding a lock on a database file until destroyed.
class FileLocker {
public:
    // locked() is true only when the lock was taken: with -bail a refused
    // BEGIN ends the shell before it can print the mark.
    // With `releaseAfterMs`, the other program lets the lock go by itself
    // after that long, as a second instance committing for a moment does.
    explicit FileLocker(const QString& path, int releaseAfterMs = -1, Hold hold = Hold::Exclusive) {
        p_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
        if (!p_.waitForStarted()) return;
        switch (hold) {
        case Hold::Exclusive: p_.write("BEGIN EXCLUSIVE;\nSELECT 'lock-held';\n"); break;
        case Hold::Reserved: p_.write("BEGIN IMMEDIATE;\nSELECT 'lock-held';\n"); break;
        // Reading a table takes the read lock and keeps it until the end.
        case Hold::Read: p_.write("BEGIN;\nSELECT 'lock-held' FROM sqlite_master LIMIT 1;\n"); break;
        }
        if (releaseAfterMs >= 0)
            p_.write(".shell sleep " + QByteArray::number(releaseAfterMs / 1000.0) + "\nROLLBACK;\n.quit\n");
        locked_ = p_.waitForReadyRead(5000) && p_.readAllStandardOutput().trimmed() == "lock-held";
    }
    ~FileLocker() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.write("ROLLBACK;\n.quit\n");
        p_.closeWriteChannel();
        p_.waitForFinished(5000);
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

}  // namespace velmora::test
