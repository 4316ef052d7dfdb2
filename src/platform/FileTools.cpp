#include "platform/FileTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace FileTools {

namespace {
FaultSeam& faultSeam() {
    static FaultSeam seam;
    return seam;
}
bool allowed(const char* operation, const QString& from, const QString& to) {
    return !faultSeam() || faultSeam()(QString::fromLatin1(operation), from, to);
}
}  // namespace

void setFaultSeam(FaultSeam seam) { faultSeam() = std::move(seam); }

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool nameTaken(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool moveFile(const QString& from, const QString& to) {
    if (!exists(from) || nameTaken(to)) return false;
    if (!allowed("move", from, to)) return false;
    // A check of the name before a plain rename could replace a file another
    // program puts there in between: each way below refuses a taken name in
    // the same step that takes it.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray destination = QFile::encodeName(to);
    if (allowed("noreplace", from, to)) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // Only a file system that cannot rename this way tries the others.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    }
    if (allowed("hardlink", from, to)) {
        if (::link(source.constData(), destination.constData()) == 0) {
            if (::unlink(source.constData()) == 0) return true;
            ::unlink(destination.constData());
            return false;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    }
    // The name is claimed by a file made new, so nobody else taking names
    // this way can have it; the rename then replaces only that empty file.
    const int claim = ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) return false;
    ::close(claim);
    if (::rename(source.constData(), destination.constData()) == 0) return true;
    ::unlink(destination.constData());
    return false;
}

bool replaceFile(const QString& from, const QString& to) {
    if (!exists(from) || QFileInfo(to).isDir()) return false;
    if (!allowed("move", from, to)) return false;
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return !error;
}

bool linkFile(const QString& from, const QString& to) {
    if (!exists(from) || nameTaken(to)) return false;
    if (!allowed("move", from, to)) return false;
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool copyFile(const QString& from, const QString& to) {
    if (!exists(from) || nameTaken(to)) return false;
    if (!allowed("copy", from, to)) return false;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    // Made new, never opened through a name that is there already (a file
    // or a link put there meanwhile): nothing is written over or through it.
    const int out = ::fstat(in, &info) == 0
                        ? ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                        : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool copied = true;
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t written = 0; copied && written < got;) {
            const ssize_t put = ::write(out, block.data() + written, std::size_t(got - written));
            if (put < 0 && errno == EINTR) continue;
            copied = put > 0;
            written += std::max<ssize_t>(put, 0);
        }
        if (!copied) break;
    }
    // A file system that keeps no bits of its own files (FAT) refuses
    // others: the copy keeps what it gives.
    ::fchmod(out, info.st_mode & 0777);
    copied = ::close(out) == 0 && copied;
    ::close(in);
    if (copied && syncToDisk(to)) return true;
    ::unlink(QFile::encodeName(to).constData());
    return false;
}

bool setGroupLike(const QString& path, const QString& like) {
    struct stat info {};
    if (::stat(QFile::encodeName(like).constData(), &info) != 0) return false;
    return ::chown(QFile::encodeName(path).constData(), uid_t(-1), info.st_gid) == 0;
}

int permissionBits(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

bool setPermissionBits(const QString& path, int bits) {
    if (bits < 0 || !allowed("permissions", path, {})) return false;
    return ::chmod(QFile::encodeName(path).constData(), mode_t(bits & 0777)) == 0;
}

bool syncToDisk(const QString& path) {
    if (!allowed("sync", path, {})) return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool makeFolder(const QString& path) { return allowed("folder", path, {}) && QDir().mkpath(path); }

QString programFolder() { return withSeparator(QCoreApplication::applicationDirPath()); }

QString folderOf(const QString& filePath) {
    // Both separators count: the native one and the one Qt uses everywhere.
    const qsizetype cut = std::max(filePath.lastIndexOf('/'), filePath.lastIndexOf(QDir::separator()));
    return cut < 0 ? QString() : filePath.left(cut + 1);
}

QString withSeparator(const QString& folder) {
    if (folder.isEmpty()) return folder;
    QString f = folder;
    while (f.size() > 1 && (f.endsWith('/') || f.endsWith('\\'))) f.chop(1);
    if (f == QStringLiteral("/")) return f;
    return f + QDir::separator();
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    return withSeparator(folder) + name;
}

}  // namespace FileTools

QString dateStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMdd-hh-mm-ss")); }

QString stringResource(const QString& name) {
    QFile f(QStringLiteral(":/strings/%1.txt").arg(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith('\n')) text.chop(1);
    if (text.endsWith('\r')) text.chop(1);
    return text;
}

}  // namespace velmora
