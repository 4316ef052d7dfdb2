#include "platform/FileTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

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
    if (!QFile::copy(from, to)) return false;
    if (syncToDisk(to)) return true;
    QFile::remove(to);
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
