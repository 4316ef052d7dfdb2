#pragma once

#include "paths/SystemReason.h"
#include "platform/IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

namespace velmora::test {

// What may stand at the name of an ini file without being one (the ini file
// tests and the settings page's use them): a named pipe (an open for reading
// would wait for a writer), a link to /dev/zero (a read would never end), a
// folder, a file past the bound. Each reads as a missing file, at once; a
// write fails with `reason` and leaves it as it is.
struct NotAnIniFile {
    const char* label;
    std::function<bool(const QString& path)> make;
    QString reason;
};

// A settings file of `size` bytes: its keys, then comment lines.
inline bool makeSettingsFile(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes = QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван» 📦/\r\nBackup_Path=/копии «Ивана»/\r\n"
                                        "BUP=1\r\nIND=1\r\n").toUtf8();
    while (bytes.size() < size) bytes += "; комментарий «длинный» 'очень'\r\n";
    bytes.truncate(size);
    return f.write(bytes) == size;
}

// A settings file of exactly `size` bytes that begins with the lines `head`
// and ends with a whole line: a write that adds n bytes to it makes it
// `size` + n bytes long.
inline bool makeSettingsFileOfWholeLines(const QString& path, const QByteArray& head, qint64 size) {
    QByteArray bytes = head;
    const QByteArray comment = QStringLiteral("; комментарий «длинный» 'очень'\r\n").toUtf8();
    while (size - bytes.size() >= 2 * comment.size()) bytes += comment;
    if (size - bytes.size() < 4) return false;
    bytes += "; " + QByteArray(size - bytes.size() - 4, '.') + "\r\n";
    QFile f(path);
    return bytes.size() == size && f.open(QIODevice::WriteOnly) && f.write(bytes) == size;
}

inline QList<NotAnIniFile> notIniFiles() {
    return {
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         QStringLiteral("Это именованный канал, а не обычный файл")},
        {"a link to /dev/zero", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         QStringLiteral("Это устройство, а не обычный файл")},
        {"a folder",
         [](const QString& p) {
             return QDir().mkdir(p) && makeSettingsFile(p + QStringLiteral("/внутри «папки».ini"), 40);
         },
         QStringLiteral("Это папка, а не файл")},
        {"a file past the bound", [](const QString& p) { return makeSettingsFile(p, IniFile::kMaxSize + 1); },
         QStringLiteral("Файл больше 1 МБ, это не файл настроек")},
    };
}

// What makes an ini file one that cannot be read: what is no ini file at all
// (notIniFiles), an I/O error (the seam fails the open of that file alone,
// until it is cleared), a file the user may not read, to be tried by such a
// user (`unprivileged`), and a name that leads nowhere. Where `make` writes a
// file, it holds `contents`.
struct UnreadableIniFile {
    const char* label;
    std::function<bool(const QString& path)> make;
    QString reason;
    bool unprivileged = false;
};

inline QList<UnreadableIniFile> unreadableIniFiles(const QByteArray& contents) {
    QList<UnreadableIniFile> causes;
    for (const NotAnIniFile& kind : notIniFiles()) causes.append({kind.label, kind.make, kind.reason});
    const auto written = [contents](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size();
    };
    causes.append({"an I/O error",
                   [written](const QString& path) {
                       IniFile::setFaultSeam([path](const QString& step, const QString& at) {
                           return step == QStringLiteral("opening") && at == path ? systemReason(EIO) : QString();
                       });
                       return written(path);
                   },
                   systemReason(EIO)});
    causes.append({"a file the user may not read",
                   [written](const QString& path) {
                       return written(path) && QFile::setPermissions(path, QFileDevice::Permissions());
                   },
                   systemReason(EACCES), true});
    // A link to a file on a share that is not mounted: the name is there, and
    // leads nowhere.
    causes.append({"a link to a share not mounted",
                   [](const QString& path) {
                       return QFile::link(QStringLiteral("/mnt/не подключён «склад» 📦/Settings.ini"), path);
                   },
                   QStringLiteral("Ссылка ведёт на /mnt/не подключён «склад» 📦/Settings.ini, а там ничего нет")});
    return causes;
}

// What is at `path`, to tell that nothing replaced it: its kind, where a link
// points, and the bytes of a regular file.
inline QString whatIsAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return QStringLiteral("nothing");
    QString what = QString::number(info.st_mode, 8);
    if (S_ISLNK(info.st_mode)) what += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
    if (S_ISDIR(info.st_mode))
        what += QStringLiteral(" ") +
                QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join('|');
    if (S_ISREG(info.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            what += QStringLiteral(" ") + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return what;
}

}  // namespace velmora::test
