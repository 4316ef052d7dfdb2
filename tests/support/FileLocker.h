#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

// Another program holding a write lock on a database file until destroyed.
class FileLocker {
public:
    explicit FileLocker(const QString& path) {
        p_.start(QStringLiteral("sqlite3"), {path});
        p_.waitForStarted();
        p_.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        locked_ = p_.waitForReadyRead(5000) && p_.readAll().contains("locked");
    }
    ~FileLocker() {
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

// A connection string to `path` with the given lock timeout, so a test can
// bound a freeze by the connection's own timeout.
inline QString connectionWithTimeout(const QString& uri, int timeoutMs) {
    // Not chained arg(): the URI's own escapes ("%2C" for ",") would be filled too.
    return QStringLiteral("Driver=SQLite3;Database=") + uri + QStringLiteral(";NoCreat=1;Timeout=") +
           QString::number(timeoutMs) + QLatin1Char(';');
}

}  // namespace velmora::test
