#include "platform/IniFile.h"

#include "platform/FileTools.h"

#include "paths/ResolvedPath.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <limits>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

IniFile::FaultSeam& faultSeam() {
    static IniFile::FaultSeam seam;
    return seam;
}

// Whether the seam fails `step`; its reason goes to `reason`.
bool injected(const char* step, const QString& path, QString* reason) {
    if (!faultSeam()) return false;
    *reason = faultSeam()(QString::fromLatin1(step), path);
    return !reason->isEmpty();
}

QStringList linesOf(const QByteArray& bytes, bool* crlf = nullptr) {
    const QString text = QString::fromUtf8(bytes);
    if (crlf) *crlf = text.contains(QStringLiteral("\r\n"));
    QStringList lines = text.split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The same lines as bytes: a line the program does not write goes back as
// it was read, in whatever encoding another program wrote it.
QList<QByteArray> rawLinesOf(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// What is at an ini file's name, read whole.
struct Contents {
    enum State { Read, Missing, Refused };
    State state = Missing;
    QByteArray bytes;
    QString why;  // Refused: why it is not read
};

Contents refused(const QString& why) { return {Contents::Refused, {}, why}; }

// Only a regular file is an ini file: a named pipe would hold the open until
// another program writes to it, a device such as /dev/zero never ends.
Contents refusedKind(mode_t mode) {
    if (S_ISDIR(mode)) return refused(QStringLiteral("Это папка, а не файл"));
    if (S_ISFIFO(mode)) return refused(QStringLiteral("Это именованный канал, а не обычный файл"));
    if (S_ISCHR(mode) || S_ISBLK(mode)) return refused(QStringLiteral("Это устройство, а не обычный файл"));
    return refused(QStringLiteral("Это не обычный файл"));
}

Contents tooLarge() {
    return refused(QStringLiteral("Файл больше 1 МБ, это не файл настроек"));
}

QString wouldBeTooLarge() { return QStringLiteral("Файл стал бы больше 1 МБ, и его нельзя было бы прочитать"); }

// Reads the file at `path` whole, with the right to write it too where
// `forWriting`. Whatever is at the name, this neither blocks nor reads
// without end: what it is gets looked at before the open, and again on what
// was opened, in case another program put something else there meanwhile
// (an open that does not wait for a pipe's writer meets that).
// `name` is the file's name as bytes; `path` is the one the seam is told.
Contents loadAt(const QByteArray& name, const QString& path, bool forWriting) {
    struct stat info {};
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0) {
        if (name.isEmpty() || errno == ENOENT || errno == ENOTDIR) return {};
        return refused(qt_error_string(errno));
    }
    if (!S_ISREG(info.st_mode)) return refusedKind(info.st_mode);
    if (info.st_size > IniFile::kMaxSize) return tooLarge();
    QString fault;
    if (injected("opening", path, &fault)) return refused(fault);
    const int fd = ::open(name.constData(), (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Contents{} : refused(qt_error_string(errno));
    Contents c;
    if (::fstat(fd, &info) != 0) {
        c = refused(qt_error_string(errno));
    } else if (!S_ISREG(info.st_mode)) {
        c = refusedKind(info.st_mode);
    } else {
        // Read to its end, but never past one byte more than the bound: that
        // byte tells a file that has grown past it since it was looked at.
        constexpr qsizetype kLimit = IniFile::kMaxSize + 1;
        QByteArray bytes(qsizetype(std::min<qint64>(info.st_size + 1, kLimit)), Qt::Uninitialized);
        qsizetype got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got == kLimit) break;
                bytes.resize(std::min(2 * got, kLimit));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                c = refused(qt_error_string(errno));
                break;
            }
            if (n == 0) break;
            got += n;
        }
        if (c.state != Contents::Refused) {
            if (got > IniFile::kMaxSize) {
                c = tooLarge();
            } else {
                bytes.truncate(got);
                c = {Contents::Read, bytes, {}};
            }
        }
    }
    ::close(fd);
    return c;
}

Contents load(const QString& path, bool forWriting) { return loadAt(pathBytes(path), path, forWriting); }

QStringList readLines(const QString& path) {
    // Anything that is not read reads as no file.
    const Contents c = load(path, false);
    return c.state == Contents::Read ? linesOf(c.bytes) : QStringList();
}

bool isSection(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith('[')) return false;
    const qsizetype close = t.indexOf(']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool enclosedInQuotes(const QString& v) {
    return v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\'')));
}

// A read takes the blanks off the ends of a value and then one pair of
// quotes around it: a value it would change so (a folder whose name ends in
// a blank) is written in quotes of its own, and read back as it was.
QString storedForm(const QString& value) {
    if (value.trimmed() != value || enclosedInQuotes(value)) return '"' + value + '"';
    return value;
}

bool keyOf(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    const QString t = line.trimmed();
    if (t.startsWith(';')) return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// Line range [begin, end) of a section's body; begin < 0 when the section is missing.
void sectionRange(const QStringList& lines, const QString& section, int* header, int* end) {
    *header = -1;
    *end = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSection(lines[i], &name)) continue;
        if (*header >= 0) { *end = i; return; }
        if (name.compare(section, Qt::CaseInsensitive) == 0) *header = i;
    }
    if (*header >= 0) *end = int(lines.size());
}

// The line of `key` in `section`, its value in `value`; -1 where the
// section lacks the key (a key with an empty value is there).
int keyLine(const QStringList& lines, const QString& section, const QString& key, QString* value = nullptr) {
    int header = 0, end = 0;
    sectionRange(lines, section, &header, &end);
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        QString k, v;
        if (keyOf(lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (value) *value = v;
            return i;
        }
    }
    return -1;
}

}  // namespace

bool IniFile::readable() const { return load(path_, false).state == Contents::Read; }

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const {
    QString v;
    if (keyLine(readLines(path_), section, key, &v) < 0) return fallback;
    return enclosedInQuotes(v) ? v.mid(1, v.size() - 2) : v;
}

int IniFile::readInt(const QString& section, const QString& key, int fallback) const {
    const QString v = readString(section, key, QStringLiteral("\x01"));
    if (v == QStringLiteral("\x01")) return fallback;
    // The leading number, as far as it goes; none reads as 0.
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v.at(i) == '-' || v.at(i) == '+')) { negative = v.at(i) == '-'; ++i; }
    // Counted on past the range only to know it was passed.
    constexpr long long kBeyond = static_cast<long long>(std::numeric_limits<int>::max()) + 2;
    long long n = 0;
    bool any = false;
    for (; i < v.size() && v.at(i) >= '0' && v.at(i) <= '9'; ++i) {
        any = true;
        n = std::min(n * 10 + (v.at(i).unicode() - '0'), kBeyond);
    }
    if (!any) return 0;
    const long long value = negative ? -n : n;
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool IniFile::fitsOnALine(const QString& text) {
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        // NUL and every character a reader may end a line at.
        switch (c.unicode()) {
        case 0x0000: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        case 0x0085: case 0x2028: case 0x2029:
            return true;
        default:
            return false;
        }
    });
}

void IniFile::setFaultSeam(FaultSeam seam) { faultSeam() = std::move(seam); }

bool IniFile::writeString(const QString& section, const QString& key, const QString& value, QString* reason) const {
    return writeStrings(section, {{key, value}}, reason);
}

bool IniFile::writeInt(const QString& section, const QString& key, int value, QString* reason) const {
    return writeString(section, key, QString::number(value), reason);
}

namespace {
bool failedWith(QString* reason, const QString& why) {
    if (reason) *reason = why.isEmpty() ? QStringLiteral("Unknown error") : why;
    return false;
}
}  // namespace

namespace {
// Why the section or an entry would not stay on its line; "" when all do.
// A line break would end the line early and put the rest on a line of its
// own, which a later read takes for a key of its own.
QString notOnALine(const QString& section, const IniFile::Entries& entries) {
    if (!IniFile::fitsOnALine(section)) return QStringLiteral("В имени раздела есть перевод строки или символ NUL");
    for (const auto& [key, value] : entries) {
        if (!IniFile::fitsOnALine(key)) return QStringLiteral("В имени ключа есть перевод строки или символ NUL");
        if (!IniFile::fitsOnALine(value))
            return QStringLiteral("В значении %1 есть перевод строки или символ NUL").arg(key);
    }
    return {};
}

// The system's words for the last call's failure.
QString systemReason() { return qt_error_string(errno); }

// The file a write replaces: the one a link at the path leads to, link by
// link, so the link stays a link to the new file (where the chain does not
// end, the name itself). Kept as bytes, so a name in any encoding is the
// one the system finds; a relative link is taken from the link's folder.
QByteArray replacedFile(const QString& path) {
    const QByteArray given = pathBytes(path);
    QByteArray at = given;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(at.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        QByteArray target(qsizetype(PATH_MAX), Qt::Uninitialized);
        const ssize_t n = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) return given;
        target.truncate(n);
        if (!target.startsWith('/')) target.prepend(at.left(at.lastIndexOf('/') + 1));
        at = target;
    }
    return given;
}

QByteArray folderPart(const QByteArray& file) {
    const qsizetype slash = file.lastIndexOf('/');
    return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : file.left(slash);
}

// The file's own name, the last of its path.
QByteArray lastNameOf(const QByteArray& file) { return file.mid(file.lastIndexOf('/') + 1); }

// `file`'s path up to its name, and `name` there in its stead.
QByteArray besideFile(const QByteArray& file, const QByteArray& name) {
    return file.left(file.lastIndexOf('/') + 1) + name;
}

// The hidden file whose lock a write of `file` holds; "" where `file`
// names no file.
QByteArray lockFileOf(const QByteArray& file) {
    const QByteArray name = lastNameOf(file);
    if (name.isEmpty() || name == "." || name == "..") return {};
    return besideFile(file, '.' + name + "-lock");
}

constexpr char kSideLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kSideLetterCount = 6;

// What every side file of `file` is named, before its letters: hidden, and
// the program's own, never what a user names a copy ("Settings.ini.backup").
QByteArray sidePrefix(const QByteArray& file) { return '.' + lastNameOf(file) + "-side-"; }

// ".<name>-side-XXXXXX" beside `file`: a side file's name.
QByteArray sideName(const QByteArray& file) {
    QByteArray name = sidePrefix(file);
    for (int i = 0; i < kSideLetterCount; ++i)
        name += kSideLetters[QRandomGenerator::global()->bounded(int(sizeof kSideLetters) - 1)];
    return besideFile(file, name);
}

// Whether `name` is exactly what sideName() names a side file of `file`.
bool isSideName(const QByteArray& name, const QByteArray& file) {
    const QByteArray prefix = sidePrefix(file);
    if (name.size() != prefix.size() + kSideLetterCount || !name.startsWith(prefix)) return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(), [](char c) {
        return c != 0 && std::strchr(kSideLetters, c) != nullptr;
    });
}

// Removes the side files that earlier writes of `file` left beside it when
// they were stopped (killed, the machine switched off) before they could:
// called with the file's lock held, so no write that made one is under way.
// Only regular files named as nothing but a write names them.
void removeLeftSideFiles(const QByteArray& file) {
    DIR* folder = ::opendir(folderPart(file).constData());
    if (!folder) return;
    const int at = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat info {};
        if (isSideName(QByteArray(entry->d_name), file) &&
            ::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(at, entry->d_name, 0);
    }
    ::closedir(folder);
}

// Makes a new name of `file` by `make` (which fails with EEXIST where the
// name is taken): the name, or "" with errno set.
template <typename Make>
QByteArray freshName(const QByteArray& file, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = sideName(file);
        if (make(name)) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// A new file beside `file` that holds `bytes` on the disk: each step is
// checked (the write, the flush to the disk, the close), since a close or a
// flush can be the first to meet a failing disk or a network share. Its
// name, or "" with the reason, nothing left behind. The seam is asked with
// `path`, where given.
QByteArray writtenSideFile(const QString* path, const QByteArray& file, const QByteArray& bytes, int bits,
                           QString* reason) {
    const auto seamFails = [&](const char* step) { return path && injected(step, *path, reason); };
    // Unreadable to others until it has the bits of the file it replaces.
    if (seamFails("open")) return {};
    int fd = -1;
    const QByteArray side = freshName(file, [&](const QByteArray& n) {
        fd = ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits < 0 ? 0666 : 0600);
        return fd >= 0;
    });
    if (side.isEmpty()) {
        *reason = systemReason();
        return {};
    }
    // A file system that keeps no bits of its own (FAT) refuses them.
    if (bits >= 0) ::fchmod(fd, mode_t(bits));
    const auto failedAt = [&](const char* step, const std::function<bool()>& call) {
        if (seamFails(step)) return true;
        if (call()) return false;
        *reason = systemReason();
        return true;
    };
    const int descriptor = fd;
    bool failed = failedAt("write", [&] { return writeAll(descriptor, bytes); }) ||
                  failedAt("flush", [&] { return ::fdatasync(descriptor) == 0; });
    // Closed once, whatever it says: the descriptor is gone after a failed close.
    if (!failed)
        failed = failedAt("close", [&] {
            fd = -1;
            return ::close(descriptor) == 0;
        });
    if (fd >= 0) ::close(fd);
    if (failed) {
        ::unlink(side.constData());
        return {};
    }
    return side;
}

// Gives the new file `side` the name `file` in one rename. The file that was
// there (where `before` holds what it read) stays whole under a side name of
// its own, `kept`, until the folder is on the disk, so a failure up to then
// can put it back as it was: swapped with the new one where the file system
// can, else given a second name, else (FAT) copied from what was read.
// False with the reason, nothing renamed and nothing kept.
bool putInPlace(const QString& path, const QByteArray& side, const QByteArray& file, const QByteArray* before,
                int bits, QByteArray& kept, QString* reason) {
    kept.clear();
    const auto unsupported = [] { return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP; };
    if (before) {
        QString unused;
        if (!injected("exchange", path, &unused)) {
            if (::renameat2(AT_FDCWD, side.constData(), AT_FDCWD, file.constData(), RENAME_EXCHANGE) == 0) {
                kept = side;
                return true;
            }
            // Gone meanwhile: nothing to swap with, and nothing to keep.
            if (errno == ENOENT)
                before = nullptr;
            else if (!unsupported())
                return failedWith(reason, systemReason());
        }
        if (before && !injected("link", path, &unused))
            kept = freshName(file, [&](const QByteArray& n) { return ::link(file.constData(), n.constData()) == 0; });
        if (before && kept.isEmpty()) {
            kept = writtenSideFile(nullptr, file, *before, bits, reason);
            if (kept.isEmpty()) return false;
        }
    }
    if (::rename(side.constData(), file.constData()) == 0) return true;
    failedWith(reason, systemReason());
    if (!kept.isEmpty()) ::unlink(kept.constData());
    kept.clear();
    return false;
}

// Writes the folder's names to the disk, so the rename holds after a crash of
// the machine. A folder the user may not read, or a file system that syncs no
// folders, is taken as it is.
bool folderSynced(const QByteArray& file, QString* reason) {
    const int fd = ::open(folderPart(file).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    if (!synced) *reason = systemReason();
    ::close(fd);
    return synced;
}
}  // namespace

namespace {
// The lock a write holds from before its read until after its rename, let
// go when it ends: the lock of the file the name leads to, so that writes
// through a link and through the file's own name, or through two links,
// keep each other out.
class WriteLock {
public:
    WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() { FileTools::unlock(descriptor_); }

    // Takes the lock of the file `iniPath` leads to, which it gives in
    // `file`. False with the reason when another write keeps it past the
    // wait, the seam fails a try, the name leads elsewhere each time, or to
    // what is no regular file. Where no lock file can be had (a folder the
    // user may not write) the write goes on without one: it then fails there
    // for its side file, with the system's words, as it always did.
    bool take(const QString& iniPath, QByteArray& file, QString* reason) {
        const QDeadlineTimer bound(IniFile::kLockWaitMs);
        for (int turn = 1;; ++turn) {
            file = replacedFile(iniPath);
            // What is no regular file is never replaced, and nothing is made
            // beside it (a link to /dev/zero): refused before any lock.
            if (struct stat info {}; ::stat(file.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
                *reason = refusedKind(info.st_mode).why;
                return false;
            }
            const QByteArray lockFile = lockFileOf(file);
            if (lockFile.isEmpty()) return true;
            if (!lockWithin(bound, iniPath, pathFromBytes(lockFile), reason)) return false;
            // A link repointed between the look and the lock leads to a file
            // whose writes this lock does not keep out.
            if (!held() || replacedFile(iniPath) == file) return true;
            FileTools::unlock(std::exchange(descriptor_, -1));
            if (turn == IniFile::kRelinkTries) {
                *reason = IniFile::kRelinkedReason;
                return false;
            }
        }
    }

    bool held() const { return descriptor_ >= 0; }

private:
    bool lockWithin(const QDeadlineTimer& bound, const QString& iniPath, const QString& lockFile, QString* reason) {
        for (int tries = 1;; ++tries) {
            // The first try is never the last, however slow the machine:
            // a write that ends right after it is always waited for.
            const bool last = tries > 1 && bound.hasExpired();
            if (injected("lock", iniPath, reason)) return false;
            if (FileTools::lock(lockFile, descriptor_) != FileTools::Lock::Busy) return true;
            if (last) {
                *reason = IniFile::kBusyReason;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(IniFile::kLockRetryMs));
        }
    }

    int descriptor_ = -1;
};

// The bytes of the file that held `existing` once `entries` are written into
// it, each key of `whereMissing` only where the section lacks it; `written`
// tells how many were. False with the reason where the program could not
// read the file again.
bool composed(const Contents& existing, const QString& section, const IniFile::Entries& entries,
              const QStringList& whereMissing, QByteArray& bytes, int& written, QString* reason) {
    bool crlf = true;
    QStringList lines;
    QList<QByteArray> raw;
    if (existing.state == Contents::Read) {
        lines = linesOf(existing.bytes, &crlf);
        raw = rawLinesOf(existing.bytes);
    }
    Q_ASSERT(raw.size() == lines.size());
    const auto put = [&](qsizetype at, const QString& line) {
        lines.insert(at, line);
        raw.insert(at, line.toUtf8());
    };
    written = 0;
    for (const auto& [key, value] : entries) {
        if (whereMissing.contains(key, Qt::CaseInsensitive) && keyLine(lines, section, key) >= 0) continue;
        ++written;
        int header = 0, end = 0;
        sectionRange(lines, section, &header, &end);
        const QString entry = key + '=' + storedForm(value);
        if (header < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) put(lines.size(), QString());
            put(lines.size(), '[' + section + ']');
            put(lines.size(), entry);
            continue;
        }
        int lastKey = header;
        bool done = false;
        for (int i = header + 1; i < end; ++i) {
            QString k, v;
            if (!keyOf(lines[i], &k, &v)) continue;
            lastKey = i;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                raw[i] = entry.toUtf8();
                done = true;
                break;
            }
        }
        if (!done) put(lastKey + 1, entry);
    }
    const QByteArray eol = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    // A file whose last line had no line break keeps it so: a key changed in
    // place leaves the file as long as the value makes it.
    const bool open = existing.state == Contents::Read && !existing.bytes.isEmpty() && !existing.bytes.endsWith('\n');
    bytes = raw.join(eol);
    if (!open) bytes += eol;
    // A file the program wrote is one it reads again.
    if (bytes.size() > IniFile::kMaxSize) return failedWith(reason, wouldBeTooLarge());
    return true;
}
}  // namespace

QString IniFile::lockPath() const {
    const QByteArray lock = lockFileOf(replacedFile(path_));
    return lock.isEmpty() ? QString() : pathFromBytes(lock);
}

bool IniFile::wouldTake(const QString& section, const Entries& entries, QString* reason) const {
    return wouldTake(section, entries, {}, reason);
}

bool IniFile::wouldTake(const QString& section, const Entries& entries, const QStringList& whereMissing,
                        QString* reason) const {
    if (const QString why = notOnALine(section, entries); !why.isEmpty()) return failedWith(reason, why);
    const Contents existing = load(path_, true);
    if (existing.state == Contents::Refused) return failedWith(reason, existing.why);
    QByteArray bytes;
    int written = 0;
    return composed(existing, section, entries, whereMissing, bytes, written, reason);
}

bool IniFile::writeStrings(const QString& section, const Entries& entries, QString* reason) const {
    return writeStrings(section, entries, {}, reason);
}

bool IniFile::writeStrings(const QString& section, const Entries& entries, const QStringList& whereMissing,
                           QString* reason) const {
    const auto failed = [reason](const QString& why) { return failedWith(reason, why); };
    // A value refused whatever the file holds waits for no other write.
    if (const QString why = notOnALine(section, entries); !why.isEmpty()) return failed(why);
    QString fault;
    // Held until the rename is done: another write reads the file only
    // after it, and writes its change into this one.
    WriteLock lock;
    QByteArray file;
    if (!lock.take(path_, file, &fault)) return failed(fault);
    // No write of the file is under way but this one: a side file beside it
    // is one a stopped write left.
    if (lock.held()) removeLeftSideFiles(file);
    if (injected("read", path_, &fault)) return failed(fault);
    // The file the lock is of. One that is there but cannot be read would be
    // written back as nothing but the new keys; one the user may not write
    // is left alone, although the folder would let it be replaced. Nor is
    // anything but a regular file of a sane size replaced by one.
    const Contents existing = loadAt(file, path_, true);
    if (existing.state == Contents::Refused) return failed(existing.why);
    QByteArray bytes;
    int written = 0;
    if (!composed(existing, section, entries, whereMissing, bytes, written, reason)) return false;
    // Every key as the file holds it: the file stays the very file it is.
    if (written == 0) return true;
    // The new text is whole on the disk under a side name before it takes
    // the file's place; any failure on the way throws it away and leaves the
    // file as it was.
    struct stat info {};
    const bool there = ::stat(file.constData(), &info) == 0;
    const int bits = there ? int(info.st_mode & 0777) : -1;
    const QByteArray side = writtenSideFile(&path_, file, bytes, bits, &fault);
    if (side.isEmpty()) return failed(fault);
    QByteArray kept;
    if (injected("commit", path_, &fault) ||
        !putInPlace(path_, side, file, there ? &existing.bytes : nullptr, bits, kept, &fault)) {
        ::unlink(side.constData());
        return failed(fault);
    }
    // Only a rename on the disk is done: until then the old file goes back.
    if (injected("sync", path_, &fault) || !folderSynced(file, &fault)) {
        if (!kept.isEmpty())
            ::rename(kept.constData(), file.constData());
        else if (!there)
            ::unlink(file.constData());
        return failed(fault);
    }
    if (!kept.isEmpty()) ::unlink(kept.constData());
    return true;
}

}  // namespace velmora
