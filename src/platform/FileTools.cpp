#include "platform/FileTools.h"

#include "paths/ByteCopy.h"
#include "paths/Descriptor.h"
#include "paths/ResolvedPath.h"
#include "paths/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

namespace {
// What the name leads to, a link followed; false where it leads nowhere.
bool statOf(const QString& path, struct stat& info) {
    return !path.isEmpty() && ::stat(pathBytes(path).constData(), &info) == 0;
}
}  // namespace

bool exists(const QString& path) {
    struct stat info {};
    return statOf(path, info) && S_ISREG(info.st_mode);
}

bool isFolder(const QString& path) {
    struct stat info {};
    return statOf(path, info) && S_ISDIR(info.st_mode);
}

bool mayWrite(const QString& path) { return !path.isEmpty() && ::access(pathBytes(path).constData(), W_OK) == 0; }

bool remove(const QString& path) { return !path.isEmpty() && ::unlink(pathBytes(path).constData()) == 0; }

bool nameTaken(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(pathBytes(path).constData(), &info) == 0;
}

namespace {
enum class Taken { Yes, No, OtherDisk };

// Gives the file at `from` the name `to` and takes `from` away, in a step
// that refuses a taken name: a check of the name before a plain rename could
// replace a file another program puts there in between. Across file systems
// no way works (OtherDisk).
Taken takeName(const QString& from, const QString& to) {
    const QByteArray source = pathBytes(from);
    const QByteArray destination = pathBytes(to);
    if (allowed("noreplace", from, to)) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
            return Taken::Yes;
        if (errno == EXDEV) return Taken::OtherDisk;
        // Only a file system that cannot rename this way tries the others.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Taken::No;
    }
    if (allowed("hardlink", from, to)) {
        if (::link(source.constData(), destination.constData()) == 0) {
            if (::unlink(source.constData()) == 0) return Taken::Yes;
            ::unlink(destination.constData());
            return Taken::No;
        }
        if (errno == EXDEV) return Taken::OtherDisk;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Taken::No;
    }
    // The name is claimed by a file made new, so nobody else taking names
    // this way can have it; the rename then replaces only that empty file,
    // compared with the name right before it: another program's file renamed
    // onto the claim meanwhile is neither replaced nor removed.
    const int claim = ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) return Taken::No;
    struct stat claimed {};
    const bool known = ::fstat(claim, &claimed) == 0;
    ::close(claim);
    const auto stillClaimed = [&] {
        struct stat now {};
        return known && ::lstat(destination.constData(), &now) == 0 && now.st_dev == claimed.st_dev &&
               now.st_ino == claimed.st_ino;
    };
    bool otherDisk = false;
    if (allowed("claimed", from, to) && stillClaimed()) {
        if (::rename(source.constData(), destination.constData()) == 0) return Taken::Yes;
        otherDisk = errno == EXDEV;
    }
    if (stillClaimed()) ::unlink(destination.constData());
    return otherDisk ? Taken::OtherDisk : Taken::No;
}

// A new empty file "Kv<4 letters or digits>.part" in `folder`, opened for
// writing: its descriptor, and its path in `path`; -1 when none can be made
// there. No longer than the database's own name, so beside a file whose
// path SQLite can just take, the side file can be opened too; "Kv" for
// Korvane, so one left by a copy that never ended is known for what it is.
int newSideFile(const QString& folder, int permissions, QString& path) {
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 16; ++attempt) {
        quint64 random = QRandomGenerator::global()->generate64();
        QString name = QStringLiteral("Kv");
        for (int i = 0; i < 4; ++i, random /= 36)
            name += QLatin1Char(digits[random % 36]);
        path = join(folder, name + QStringLiteral(".part"));
        const int fd = ::open(pathBytes(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              mode_t(permissions & 0777));
        // Any other failure: the folder is missing or may not be written.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}
}  // namespace

bool moveFile(const QString& from, const QString& to) {
    const Found found = lookAt(from);
    if (!found.file() || nameTaken(to)) return false;
    if (!allowed("move", from, to)) return false;
    const Taken taken = takeName(from, to);
    if (taken != Taken::OtherDisk || found.kind != Kind::File) return taken == Taken::Yes;
    // Onto another file system: a whole copy on the disk takes the name
    // before the file goes, so a stop at any moment leaves one of them whole.
    // Only the file copied goes: one another program put in its place
    // meanwhile stays, and so does the copy.
    FileId copied;
    if (!copyFile(from, to, &copied)) return false;
    return fileId(from) == copied && ::unlink(pathBytes(from).constData()) == 0;
}

bool replaceFile(const QString& from, const QString& to, const FileId* only) {
    if (!exists(from) || lookAt(to).kind == Kind::Folder) return false;
    if (!allowed("move", from, to)) return false;
    const QByteArray source = pathBytes(from);
    const QByteArray destination = pathBytes(to);
    // Nothing of the program's comes between this look and the rename.
    if (only && fileId(to) != *only) return false;
    return ::rename(source.constData(), destination.constData()) == 0;
}

bool linkFile(const QString& from, const QString& to) {
    if (!lookAt(from).file() || nameTaken(to)) return false;
    if (!allowed("move", from, to)) return false;
    return ::link(pathBytes(from).constData(), pathBytes(to).constData()) == 0;
}

Exchange exchangeFiles(const QString& a, const QString& b) {
    if (!nameTaken(a) || !nameTaken(b)) return Exchange::Failed;
    if (!allowed("move", a, b)) return Exchange::Failed;
    if (!allowed("exchange", a, b)) return Exchange::Unsupported;
    if (::renameat2(AT_FDCWD, pathBytes(a).constData(), AT_FDCWD, pathBytes(b).constData(),
                    RENAME_EXCHANGE) == 0)
        return Exchange::Done;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? Exchange::Unsupported : Exchange::Failed;
}

bool copyFile(const QString& from, const QString& to, FileId* copied) {
    if (!exists(from) || nameTaken(to)) return false;
    if (!allowed("copy", from, to)) return false;
    const int in = ::open(pathBytes(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    // Written under a side name of its own, made new (never one that is
    // there already, nor a link put there meanwhile): a stop in the middle
    // leaves no part of a file under `to`, a name someone may turn to.
    QString side;
    const QString folder = resolvedFolderOf(to);
    const int out = ::fstat(in, &info) == 0 ? newSideFile(folder, 0600, side) : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    if (copied) *copied = {quint64(info.st_dev), quint64(info.st_ino)};
    bool whole = copyAll(in, out);
    // A file system that keeps no bits of its own files (FAT) refuses
    // others: the copy keeps what it gives.
    ::fchmod(out, info.st_mode & 0777);
    whole = ::close(out) == 0 && whole;
    ::close(in);
    // Whole and on the disk before it takes the name, which it never takes
    // from anything else.
    if (whole && syncToDisk(side) && takeName(side, join(folder, lastNameOf(to))) == Taken::Yes) {
        syncToDisk(folder);
        return true;
    }
    ::unlink(pathBytes(side).constData());
    return false;
}

QString makeSideFile(const QString& folder, int permissions) {
    QString path;
    const int fd = newSideFile(folder, permissions, path);
    if (fd < 0) return {};
    ::close(fd);
    return path;
}

FileId fileId(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(pathBytes(path).constData(), &info) != 0) return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

namespace {
Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return Kind::File;
    if (S_ISDIR(mode)) return Kind::Folder;
    if (S_ISLNK(mode)) return Kind::Link;
    if (S_ISFIFO(mode)) return Kind::Pipe;
    if (S_ISSOCK(mode)) return Kind::Socket;
    return Kind::Device;
}
}  // namespace

Found lookAt(const QString& path) {
    Found found;
    struct stat info {};
    const QByteArray name = pathBytes(path);
    if (path.isEmpty() || ::lstat(name.constData(), &info) != 0) return found;
    found.taken = true;
    found.kind = kindOf(info.st_mode);
    found.id = {quint64(info.st_dev), quint64(info.st_ino)};
    // A link is kept as the link it is, but what it leads to decides the rest.
    if (S_ISLNK(info.st_mode) && ::stat(name.constData(), &info) != 0) return found;
    found.leads = kindOf(info.st_mode);
    found.leadsTo = {quint64(info.st_dev), quint64(info.st_ino)};
    found.folder = S_ISDIR(info.st_mode);
    found.bits = int(info.st_mode & 0777);
    found.group = qint64(info.st_gid);
    return found;
}

bool makeTwin(const QString& from, const QString& to, FileId* twinned) {
    const QByteArray source = pathBytes(from);
    const QByteArray destination = pathBytes(to);
    struct stat info {};
    if (::lstat(source.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return false;
    if (!allowed("twin", from, to)) return false;
    if (twinned) *twinned = {quint64(info.st_dev), quint64(info.st_ino)};
    if (!S_ISLNK(info.st_mode)) {
        // Nothing to copy in a pipe, a socket or a device: a new one of the
        // same kind, device number and bits is what it was.
        if (::mknod(destination.constData(), info.st_mode & (S_IFMT | 0777), info.st_rdev) != 0) {
            // Some file systems that hold no such kind (FAT through FUSE)
            // leave an empty file of the name behind: it is this call's.
            struct stat left {};
            if (errno != EEXIST && ::lstat(destination.constData(), &left) == 0 && S_ISREG(left.st_mode) &&
                left.st_size == 0)
                ::unlink(destination.constData());
            return false;
        }
        ::chmod(destination.constData(), info.st_mode & 0777);
        return true;
    }
    QByteArray target(qsizetype(std::max<off_t>(info.st_size, 255) + 1), Qt::Uninitialized);
    const ssize_t got = ::readlink(source.constData(), target.data(), std::size_t(target.size()));
    // A link read is the link looked at: another one in its place meanwhile
    // would have another length, or is twinned under the id it had.
    if (got < 0 || got >= target.size()) return false;
    target.truncate(got);
    if (!target.startsWith('/')) {
        // A relative target leads from the folder the link lies in: from the
        // twin's folder, the same place is one level up where that is the
        // folder inside it, else the link's own folder, written out.
        const QByteArray at = pathBytes(resolvedFolderOf(from));
        const QByteArray into = pathBytes(resolvedFolderOf(to));
        const bool inside = into.startsWith(at + (at.endsWith('/') ? "" : "/")) &&
                            !into.mid(at.size() + (at.endsWith('/') ? 0 : 1)).contains('/');
        target = inside ? "../" + target : at + (at.endsWith('/') ? "" : "/") + target;
    }
    return ::symlink(target.constData(), destination.constData()) == 0;
}

namespace {
// The folder a lock file's path leads into, held open only to look into it.
Descriptor lockFolderOf(const QString& path) {
    return Descriptor(::open(pathBytes(resolvedFolderOf(path)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}
}  // namespace

Lock lock(const QString& path, int& descriptor) {
    descriptor = -1;
    if (!allowed("lock", path, {})) return Lock::Failed;
    const Descriptor folder = lockFolderOf(path);
    if (!folder.open()) return Lock::Failed;
    return lockIn(folder.get(), pathBytes(lastNameOf(path)), descriptor);
}

bool lockedAt(int folder, const QByteArray& name, int descriptor) {
    struct stat held {}, there {};
    return descriptor >= 0 && ::fstat(descriptor, &held) == 0 &&
           ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

bool stillLocked(int descriptor, const QString& path) {
    const Descriptor folder = lockFolderOf(path);
    return folder.open() && lockedAt(folder.get(), pathBytes(lastNameOf(path)), descriptor);
}

Lock lockIn(int folder, const QByteArray& name, int& descriptor, QString* why) {
    descriptor = -1;
    const auto failed = [why](const QString& cause) {
        if (why) *why = cause;
        return Lock::Failed;
    };
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int turn = 1;; ++turn) {
        Descriptor fd(::openat(folder, name.constData(), kFlags | O_CREAT | O_EXCL, 0666));
        if (fd.open()) {
            // Whoever may write in the folder may take the lock as well.
            struct stat info {};
            if (::fstat(folder, &info) == 0) {
                ::fchmod(fd.get(), info.st_mode & 0666);
                if (::fchown(fd.get(), uid_t(-1), info.st_gid) != 0) {
                    // Not a member of the folder's group: the file keeps the user's.
                }
            }
        } else if (errno == EEXIST) {
            fd = Descriptor(::openat(folder, name.constData(), kFlags));
        }
        if (!fd.open()) return failed(errno == ELOOP ? QStringLiteral("На его месте ссылка") : systemReason(errno));
        // A lock of the open file, not of the process: a second descriptor of
        // this process is refused it too, and no lock of SQLite's on any other
        // file goes when it is closed.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd.get(), F_OFD_SETLK, &whole) != 0) {
            if (errno == EAGAIN || errno == EACCES) return Lock::Busy;
            // A file system that keeps no locks: never taken for another's lock.
            return failed(systemReason(errno));
        }
        // Removed or replaced by another program since it was opened: a lock
        // of a file no longer at the name keeps no other writer out.
        if (lockedAt(folder, name, fd.get())) {
            descriptor = fd.release();
            return Lock::Held;
        }
        if (turn == kLockTurns) return failed(kLockReplacedReason);
    }
}

void unlock(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

bool setGroup(const QString& path, qint64 group) {
    if (group < 0 || !allowed("group", path, {})) return false;
    return ::chown(pathBytes(path).constData(), uid_t(-1), gid_t(group)) == 0;
}

int permissionBits(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(pathBytes(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

bool setPermissionBits(const QString& path, int bits) {
    if (bits < 0 || !allowed("permissions", path, {})) return false;
    return ::chmod(pathBytes(path).constData(), mode_t(bits & 0777)) == 0;
}

bool syncToDisk(const QString& path) {
    if (!allowed("sync", path, {})) return false;
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

namespace {
// Makes the folder at `path` and every missing folder it lies in.
bool makeFolders(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    if (::mkdir(path.constData(), 0777) == 0 || errno == EEXIST) return true;
    const qsizetype cut = path.lastIndexOf('/');
    if (errno != ENOENT || cut <= 0) return false;
    return makeFolders(path.left(cut)) && (::mkdir(path.constData(), 0777) == 0 || errno == EEXIST);
}
}  // namespace

bool makeFolder(const QString& path) {
    return !path.isEmpty() && allowed("folder", path, {}) && makeFolders(pathBytes(path)) && isFolder(path);
}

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
