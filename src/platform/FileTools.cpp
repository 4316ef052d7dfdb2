#include "platform/FileTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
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

bool moveFile(const QString& from, const QString& to) {
    if (!exists(from) || QFileInfo::exists(to)) return false;
    if (!allowed("move", from, to)) return false;
    return QFile::rename(from, to);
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
    if (!exists(from) || QFileInfo::exists(to)) return false;
    if (!allowed("move", from, to)) return false;
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool copyFile(const QString& from, const QString& to) {
    if (!exists(from) || QFileInfo::exists(to)) return false;
    if (!allowed("copy", from, to)) return false;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const QByteArray target = QFile::encodeName(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool copied = true;
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            copied = false;
            break;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out, block.data() + put, std::size_t(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                copied = false;
                break;
            }
            put += n;
        }
        if (!copied) break;
    }
    struct stat info {};
    copied = copied && ::fstat(in, &info) == 0 && ::fchmod(out, info.st_mode & 0777) == 0 && ::fsync(out) == 0;
    ::close(in);
    copied = ::close(out) == 0 && copied;
    if (!copied) ::unlink(target.constData());
    return copied;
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
