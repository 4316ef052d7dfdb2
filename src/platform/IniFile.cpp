#include "platform/IniFile.h"

#include "platform/FileTools.h"

#include "paths/ByteCopy.h"
#include "paths/Descriptor.h"
#include "paths/LinkTarget.h"
#include "paths/PathWalk.h"
#include "paths/ResolvedPath.h"
#include "paths/SystemReason.h"

#include <QCryptographicHash>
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

bool failedWith(QString* reason, const QString& why) {
    if (reason) *reason = why.isEmpty() ? QStringLiteral("Unknown error") : why;
    return false;
}

// The system's words for the failure errno tells.
QString lastReason() { return systemReason(errno); }

// A UTF-8 byte-order mark, which Windows editors put before the text ("UTF-8
// with BOM"): no part of the first line, and kept where the file has it.
constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// The file's text after its byte-order mark, where it has one.
QByteArrayView textOf(const QByteArray& bytes) {
    return bytes.startsWith(kByteOrderMark) ? QByteArrayView(bytes).sliced(kByteOrderMark.size()) : QByteArrayView(bytes);
}

// The lines of a file's text (see textOf), LF or CRLF. A byte that is not
// UTF-8 (a folder named in cp1251) is kept as pathFromBytes keeps it, and
// written back as the same byte: a value names the folder the file names.
QStringList linesOf(const QByteArray& bytes, bool* crlf = nullptr) {
    const QString decoded = pathFromBytes(textOf(bytes));
    if (crlf) *crlf = decoded.contains(QStringLiteral("\r\n"));
    QStringList lines = decoded.split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The same lines as bytes: a line the program does not write goes back as
// it was read, in whatever encoding another program wrote it.
QList<QByteArray> rawLinesOf(const QByteArray& bytes) {
    QList<QByteArray> lines = textOf(bytes).toByteArray().split('\n');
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
    QString why;    // Refused: why it is not read
    int bits = -1;  // Read: its permission bits
    // Read, where asked for the right to write it too: why it could only be
    // read ("" where it may be written).
    QString unwritable;
};

Contents refused(const QString& why) { return {Contents::Refused, {}, why}; }

// Only a regular file is an ini file: a named pipe would hold the open until
// another program writes to it, a device such as /dev/zero never ends.
QString kindReason(mode_t mode) {
    if (S_ISDIR(mode)) return systemReason(EISDIR);
    if (S_ISFIFO(mode)) return QStringLiteral("Это именованный канал, а не обычный файл");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("Это устройство, а не обычный файл");
    return QStringLiteral("Это не обычный файл");
}

Contents tooLarge() { return refused(QStringLiteral("Файл больше 1 МБ, это не файл настроек")); }

QString wouldBeTooLarge() { return QStringLiteral("Файл стал бы больше 1 МБ, и его нельзя было бы прочитать"); }

// Where a write works: the folder a path leads into, held open from the
// look until the write ends, and the file's own name there (never a link:
// a link at the name is followed as the kernel follows it).
struct Place {
    Descriptor folder;
    bool listable = false;  // open to read its names; else only to reach into
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray folderPath;  // where it was reached, for texts
    QByteArray name;
    QString refused;  // why no file can be written there
    // Refused for what a read meets too (a name that leads nowhere, a loop,
    // a folder the user may not enter, what is no regular file), not for a
    // file missing from a folder that is there.
    bool unreadable = false;
    bool ok() const { return refused.isEmpty(); }
    bool sameAs(const Place& other) const {
        return ok() && other.ok() && device == other.device && inode == other.inode && name == other.name;
    }
    QByteArray pathOf(const QByteArray& entry) const {
        return folderPath.endsWith('/') ? folderPath + entry : folderPath + '/' + entry;
    }
    // The longest name the folder's file system takes.
    int nameMax() const {
        const long max = ::fpathconf(folder.get(), _PC_NAME_MAX);
        return max > 0 && max < INT_MAX ? int(max) : NAME_MAX;
    }
};

// Why the link `name` in `folder` leads nowhere, naming where it points.
QString leadsNowhere(int folder, const QByteArray& name) {
    return QStringLiteral("Ссылка ведёт на %1, а там ничего нет").arg(pathFromBytes(linkTarget(folder, name.constData())));
}

// Finds where `path` leads as the kernel does when it opens or makes a file
// there (PathWalk): the folder its last name lies in, that name's chain of
// links followed to the file at its end. The names' bytes stay as they are.
// A file is missing only where its own name is absent from the folder it is
// looked for in: a name that is there but leads nowhere (a link to a share
// not mounted, or through a file) is refused as a file that cannot be read.
Place placeOf(const QByteArray& path) {
    Place p;
    const auto fails = [&p](const QString& why, bool unreadable) {
        p.refused = why;
        p.unreadable = unreadable;
        return std::move(p);
    };
    if (path.isEmpty()) return fails(systemReason(ENOENT), false);
    PathWalk walk(path);
    if (!walk.ok()) return fails(systemReason(walk.error()), walk.error() != ENOENT);
    // Why the walk could not take `name`, where it stood before it.
    const auto failedAt = [&](const QByteArray& name) {
        const int error = walk.error();
        struct stat own {};
        const bool nothing = error == ENOENT || error == ENOTDIR;
        const bool link = nothing && walk.inFolder() &&
                          ::fstatat(walk.folder(), name.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(own.st_mode);
        if (link && error == ENOENT) return fails(leadsNowhere(walk.folder(), name), true);
        return fails(systemReason(error), link || !nothing);
    };
    const QList<QByteArray> names = path.split('/');
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        if (!walk.enter(names.at(i))) return failedAt(names.at(i));
    const QByteArray& last = names.last();
    // A link at the name that leads to no file: the kernel would make one
    // where it points, but the name is there, and what it names is not.
    struct stat own {};
    QString nowhere;
    if (walk.inFolder() && !last.isEmpty() &&
        ::fstatat(walk.folder(), last.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode))
        nowhere = leadsNowhere(walk.folder(), last);
    if (!walk.reachLast(last)) return failedAt(last);
    const bool named = !walk.lastName().isEmpty();
    if (named && !walk.lastExists() && !nowhere.isEmpty()) return fails(nowhere, true);
    // The path ends in a folder ("/", "..", a link to a folder's ".."), or
    // leads to what is no regular file.
    if (!named || (walk.lastExists() && !S_ISREG(walk.lastMode())))
        return fails(kindReason(named ? walk.lastMode() : S_IFDIR), true);
    p.name = walk.lastName();
    p.folderPath = walk.path();
    Descriptor folder = walk.takeFolder();
    struct stat self {};
    if (::fstat(folder.get(), &self) != 0) return fails(lastReason(), false);
    p.device = self.st_dev;
    p.inode = self.st_ino;
    // Open to read its names and to flush them, where the user may read it.
    Descriptor readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    p.listable = readable.open();
    p.folder = p.listable ? std::move(readable) : std::move(folder);
    return p;
}

// Reads the file `name` in the folder `at` whole (a link at the name followed
// where `follow`: then `at` is AT_FDCWD and `name` the whole path), where
// `forWriting` asking for the right to write it too (Contents::unwritable).
// Whatever is at the name, this neither blocks nor reads without end: what it
// is gets looked at before the open, and again on what was opened, in case
// another program put something else there meanwhile (an open that does not
// wait for a pipe's writer meets that). `path` is the one the seam is told.
Contents loadAt(int at, const QByteArray& name, bool follow, const QString& path, bool forWriting) {
    // Nothing found: missing only where the name itself is absent.
    const auto nothing = [&]() -> Contents {
        if (!follow) return {};
        const Place place = placeOf(name);
        return place.unreadable ? refused(place.refused) : Contents{};
    };
    const auto absent = [] { return errno == ENOENT || errno == ENOTDIR; };
    struct stat info {};
    if (name.isEmpty()) return {};
    if (::fstatat(at, name.constData(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return absent() ? nothing() : refused(lastReason());
    if (!S_ISREG(info.st_mode)) return refused(kindReason(info.st_mode));
    if (info.st_size > IniFile::kMaxSize) return tooLarge();
    QString fault;
    if (injected("opening", path, &fault)) return refused(fault);
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    Descriptor fd;
    QString unwritable;
    if (forWriting) {
        fd = Descriptor(::openat(at, name.constData(), O_RDWR | flags));
        if (!fd.open() && !absent()) unwritable = lastReason();
    }
    if (!fd.open()) fd = Descriptor(::openat(at, name.constData(), O_RDONLY | flags));
    if (!fd.open()) return absent() ? nothing() : refused(lastReason());
    if (::fstat(fd.get(), &info) != 0) return refused(lastReason());
    if (!S_ISREG(info.st_mode)) return refused(kindReason(info.st_mode));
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
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(lastReason());
        if (n == 0) break;
        got += n;
    }
    if (got > IniFile::kMaxSize) return tooLarge();
    bytes.truncate(got);
    return {Contents::Read, bytes, {}, int(info.st_mode & 07777), unwritable};
}

Contents load(const QString& path) { return loadAt(AT_FDCWD, pathBytes(path), true, path, false); }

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

QString unquoted(const QString& v) { return enclosedInQuotes(v) ? v.mid(1, v.size() - 2) : v; }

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

// The line of `key` in `section`, its value (quotes taken off) in `value`;
// -1 where the section lacks the key (a key with an empty value is there).
int keyLine(const QStringList& lines, const QString& section, const QString& key, QString* value = nullptr) {
    int header = 0, end = 0;
    sectionRange(lines, section, &header, &end);
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        QString k, v;
        if (keyOf(lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (value) *value = unquoted(v);
            return i;
        }
    }
    return -1;
}

}  // namespace

int IniFile::Value::number() const {
    const QString& v = text;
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

bool IniFile::readable() const { return load(path_).state == Contents::Read; }

IniFile::Value IniFile::read(const QString& section, const QString& key) const {
    const Contents c = load(path_);
    if (c.state == Contents::Refused) return {Value::State::Unreadable, {}, c.why};
    Value v;
    v.fileThere = c.state == Contents::Read;
    if (c.state == Contents::Read && keyLine(linesOf(c.bytes), section, key, &v.text) >= 0)
        v.state = Value::State::Found;
    return v;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const {
    const Value v = read(section, key);
    return v.found() ? v.text : fallback;
}

int IniFile::readInt(const QString& section, const QString& key, int fallback) const {
    const Value v = read(section, key);
    return v.found() ? v.number() : fallback;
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

// The name cut to at most `room` bytes, at the start of a character: a byte
// that goes on a UTF-8 character is not cut from the one it goes on.
QByteArray cutAtCharacter(const QByteArray& name, qsizetype room) {
    qsizetype cut = std::max<qsizetype>(0, std::min(room, name.size()));
    for (int back = 0; back < 3 && cut > 0 && cut < name.size() && (uchar(name.at(cut)) & 0xC0) == 0x80; ++back)
        --cut;
    return name.left(cut);
}

// `name` as a hidden file's name, ".<name><ending>", within `nameMax` bytes.
QByteArray hiddenName(const QByteArray& name, const char* ending, int nameMax) {
    const qsizetype endingSize = qsizetype(std::strlen(ending));
    if (1 + name.size() + endingSize <= nameMax) return '.' + name + ending;
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(IniFile::kHashDigits);
    return '.' + cutAtCharacter(name, nameMax - 1 - 1 - hash.size() - endingSize) + '-' + hash + ending;
}

constexpr char kSideLetterSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
}  // namespace

QByteArray IniFile::lockName(const QByteArray& name, int nameMax) { return hiddenName(name, "-lock", nameMax); }

QByteArray IniFile::sidePrefix(const QByteArray& name, int nameMax) {
    return hiddenName(name, "-side-", nameMax - kSideLetters);
}

namespace {
QByteArray sideName(const QByteArray& prefix) {
    QByteArray name = prefix;
    for (int i = 0; i < IniFile::kSideLetters; ++i)
        name += kSideLetterSet[QRandomGenerator::global()->bounded(int(sizeof kSideLetterSet) - 1)];
    return name;
}

// Removes the side files that earlier writes of the place's file left beside
// it when they were stopped (killed, the machine switched off) before they
// could: called with the file's lock held, so no write that made one is under
// way. Only regular files named as nothing but a write names them. Each other
// name costs a look at its bytes, nothing more.
void removeLeftSideFiles(const Place& place) {
    if (!place.listable) return;
    const QByteArray prefix = IniFile::sidePrefix(place.name, place.nameMax());
    const std::size_t size = std::size_t(prefix.size()) + IniFile::kSideLetters;
    const int listed = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* folder = ::fdopendir(listed);
    if (!folder) {
        ::close(listed);
        return;
    }
    const int at = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] != '.' || std::strncmp(name, prefix.constData(), std::size_t(prefix.size())) != 0 ||
            std::strlen(name) != size ||
            std::strspn(name + prefix.size(), kSideLetterSet) != std::size_t(IniFile::kSideLetters))
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        struct stat info {};
        if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) ::unlinkat(at, name, 0);
    }
    ::closedir(folder);
}

// Makes a new side name beside the place's file by `make` (which fails with
// EEXIST where the name is taken): the name, or "" with errno set.
template <typename Make>
QByteArray freshName(const Place& place, Make make) {
    const QByteArray prefix = IniFile::sidePrefix(place.name, place.nameMax());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = sideName(prefix);
        if (make(name)) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

// A new file beside the place's file that holds `bytes` on the disk: each
// step is checked (the write, the flush to the disk, the close), since a
// close or a flush can be the first to meet a failing disk or a network
// share. Its name, or "" with the reason, nothing left behind. The seam is
// asked with `path`, where given.
QByteArray writtenSideFile(const QString* path, const Place& place, const QByteArray& bytes, int bits,
                           QString* reason) {
    const auto seamFails = [&](const char* step) { return path && injected(step, *path, reason); };
    // Unreadable to others until it has the bits of the file it replaces.
    if (seamFails("open")) return {};
    const int at = place.folder.get();
    int fd = -1;
    const QByteArray side = freshName(place, [&](const QByteArray& n) {
        fd = ::openat(at, n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits < 0 ? 0666 : 0600);
        return fd >= 0;
    });
    if (side.isEmpty()) {
        *reason = lastReason();
        return {};
    }
    // A file system that keeps no bits of its own (FAT) refuses them.
    if (bits >= 0) ::fchmod(fd, mode_t(bits));
    const auto failedAt = [&](const char* step, const std::function<bool()>& call) {
        if (seamFails(step)) return true;
        if (call()) return false;
        *reason = lastReason();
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
        ::unlinkat(at, side.constData(), 0);
        return {};
    }
    return side;
}

// Gives the new file `side` the place's name in one rename. The file that was
// there (where `before` holds what it read) stays whole under a side name of
// its own, `kept`, until the folder is on the disk, so a failure up to then
// can put it back as it was: swapped with the new one where the file system
// can, else given a second name, else (FAT) copied from what was read.
// False with the reason, nothing renamed and nothing kept.
bool putInPlace(const QString& path, const Place& place, const QByteArray& side, const QByteArray* before, int bits,
                QByteArray& kept, QString* reason) {
    kept.clear();
    const int at = place.folder.get();
    const char* file = place.name.constData();
    const auto unsupported = [] { return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP; };
    if (before) {
        QString unused;
        if (!injected("exchange", path, &unused)) {
            if (::renameat2(at, side.constData(), at, file, RENAME_EXCHANGE) == 0) {
                kept = side;
                return true;
            }
            // Gone meanwhile: nothing to swap with, and nothing to keep.
            if (errno == ENOENT)
                before = nullptr;
            else if (!unsupported())
                return failedWith(reason, lastReason());
        }
        if (before && !injected("link", path, &unused))
            kept = freshName(place, [&](const QByteArray& n) { return ::linkat(at, file, at, n.constData(), 0) == 0; });
        if (before && kept.isEmpty()) {
            kept = writtenSideFile(nullptr, place, *before, bits, reason);
            if (kept.isEmpty()) return false;
        }
    }
    if (::renameat(at, side.constData(), at, file) == 0) return true;
    failedWith(reason, lastReason());
    if (!kept.isEmpty()) ::unlinkat(at, kept.constData(), 0);
    kept.clear();
    return false;
}

// Writes the folder's names to the disk, so the rename holds after a crash of
// the machine. A folder the user may not read, or a file system that syncs no
// folders, is taken as it is.
bool folderSynced(const Place& place, QString* reason) {
    if (!place.listable) return true;
    if (::fsync(place.folder.get()) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return true;
    return failedWith(reason, lastReason());
}

// What a lock keeps out: a write's lock keeps out every other write and
// every look; a look's lock (shared by all looks) keeps out the writes.
enum class Hold { Write, Look };

// The lock of the file an ini file's name leads to, taken on the hidden lock
// file beside it, let go when it ends: so that writes through a link and
// through the file's own name, or through two links, keep each other out.
// A write holds it from before its read until its rename is on the disk;
// a look, to decide on the file as no write leaves it, while it reads.
class IniLock {
public:
    enum class Got {
        Held,
        NoWriter,  // a look only: no write can hold the lock (no lock file, or none a write can lock)
        Unusable,  // a look only: the lock file cannot be looked at; the write's lock must be taken
        Refused,   // with the reason; Place::unreadable tells a read refused too
    };

    IniLock() = default;
    IniLock(const IniLock&) = delete;
    IniLock& operator=(const IniLock&) = delete;

    // Takes the lock of the file `iniPath` leads to, which it gives in
    // `place`. Refused, with the reason, when another write keeps it past
    // `bound`, the seam fails a try, the name leads elsewhere each time, to
    // no place for a file or to what is no regular file, or (a write) the
    // lock file cannot be had: no right to make it, a folder or a link in its
    // place, a file system that keeps no locks.
    // Where `found`, `place` is where the path led a moment ago: it is taken
    // as it is at the first turn, and looked at again only after the lock.
    Got take(const QString& iniPath, Hold hold, const QDeadlineTimer& bound, Place& place, QString* reason,
             bool found = false) {
        const QByteArray path = pathBytes(iniPath);
        for (int turn = 1;; ++turn) {
            if (turn > 1 || !found || !place.ok()) place = placeOf(path);
            if (!place.ok()) return refusedWith(reason, place.refused);
            name_ = IniFile::lockName(place.name, place.nameMax());
            const Got got = within(bound, iniPath, hold, place, reason);
            if (got != Got::Held && got != Got::NoWriter) return got;
            // A link on the way repointed between the look and the lock leads
            // to a file whose writes this lock does not keep out. (A look
            // decides on the file the path led to when it was asked, as a
            // read does.)
            if (hold == Hold::Look || place.sameAs(placeOf(path))) return got;
            release();
            if (turn == IniFile::kRelinkTries) return refusedWith(reason, IniFile::kRelinkedReason);
        }
    }

    // Whether it still keeps out what it did: the file it locked is the one
    // at the lock's name (another program may remove or replace it, and a
    // writer then makes a new one and takes its lock), or what keeps every
    // write from the lock is still there as it was (still no lock file).
    bool stillHeld(const Place& place) const {
        if (descriptor_.open()) return FileTools::lockedAt(place.folder.get(), name_, descriptor_.get());
        return atLockName(place) == seen_;
    }

    void release() { descriptor_ = Descriptor(); }

private:
    enum class Try { Held, NoWriter, Busy, Unusable, Failed };

    // What is at the lock's name, not following a link: its kind and which
    // file it is; all zero where nothing is.
    struct Seen {
        mode_t mode = 0;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Seen&) const = default;
    };
    Seen atLockName(const Place& place) const {
        struct stat info {};
        if (::fstatat(place.folder.get(), name_.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
        return {info.st_mode & S_IFMT, info.st_dev, info.st_ino};
    }

    static Got refusedWith(QString* reason, const QString& why) {
        failedWith(reason, why);
        return Got::Refused;
    }

    Got within(const QDeadlineTimer& bound, const QString& iniPath, Hold hold, const Place& place, QString* reason) {
        for (int tries = 1;; ++tries) {
            // The first try is never the last, however slow the machine:
            // a write that ends right after it is always waited for.
            const bool last = tries > 1 && bound.hasExpired();
            if (injected(hold == Hold::Write ? "lock" : "look", iniPath, reason)) return Got::Refused;
            QString why;
            switch (hold == Hold::Write ? tryWrite(place, &why) : tryLook(place)) {
            case Try::Held: return Got::Held;
            case Try::NoWriter: return Got::NoWriter;
            case Try::Unusable: return Got::Unusable;
            case Try::Failed:
                return refusedWith(reason, QStringLiteral("Не удалось взять блокировку файла %1: %2")
                                               .arg(pathFromBytes(place.pathOf(name_)), why));
            case Try::Busy: break;
            }
            if (last) return refusedWith(reason, IniFile::kBusyReason);
            std::this_thread::sleep_for(std::chrono::milliseconds(IniFile::kLockRetryMs));
        }
    }

    // One try at the write's lock (FileTools::lockIn) of the lock file,
    // which must be a regular file of its own.
    Try tryWrite(const Place& place, QString* why) {
        int held = -1;
        switch (FileTools::lockIn(place.folder.get(), name_, held, why)) {
        case FileTools::Lock::Busy: return Try::Busy;
        case FileTools::Lock::Failed: return Try::Failed;
        case FileTools::Lock::Held: break;
        }
        Descriptor fd(held);
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) {
            *why = lastReason();
            return Try::Failed;
        }
        if (!S_ISREG(info.st_mode)) {
            *why = kindReason(info.st_mode);
            return Try::Failed;
        }
        descriptor_ = std::move(fd);
        return Try::Held;
    }

    // One try at a look's lock: a shared lock of the lock file, opened only
    // to read, never made, so that it needs no right to write anything.
    // Where no write can hold the write's lock (no lock file: each write
    // makes it first; what no write locks, a folder, a link, a pipe; a file
    // system that keeps no locks), no write runs, and that is as good.
    Try tryLook(const Place& place) {
        seen_ = atLockName(place);
        Descriptor fd(::openat(place.folder.get(), name_.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.open()) return errno == ENOENT || errno == ELOOP ? Try::NoWriter : Try::Unusable;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return Try::Unusable;
        if (!S_ISREG(info.st_mode)) return Try::NoWriter;
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd.get(), F_OFD_SETLK, &whole) != 0)
            return errno == EAGAIN || errno == EACCES ? Try::Busy : Try::NoWriter;
        // Removed or replaced meanwhile: the writers lock another file now.
        if (!FileTools::lockedAt(place.folder.get(), name_, fd.get())) return Try::Busy;
        descriptor_ = std::move(fd);
        return Try::Held;
    }

    QByteArray name_;
    Descriptor descriptor_;
    Seen seen_;  // a look that holds nothing: what it found at the lock's name
};

// The bytes of the file that held `existing` once `entries` are written into
// it, each key of `leftAsShown` only where the section lacks it or still holds
// its base; `changed` tells whether any line changed, `kept` gets the keys
// another kept. False with the reason where the program could not read the
// file again.
bool composed(const Contents& existing, const QString& section, const IniFile::Entries& entries,
              const IniFile::Bases& leftAsShown, QByteArray& bytes, bool& changed, QStringList* kept,
              QString* reason) {
    bool crlf = true;
    QStringList lines;
    QList<QByteArray> raw;
    // The text after the file's byte-order mark, which stays where it is.
    QByteArrayView text;
    if (existing.state == Contents::Read) {
        text = textOf(existing.bytes);
        lines = linesOf(existing.bytes, &crlf);
        raw = rawLinesOf(existing.bytes);
    }
    Q_ASSERT(raw.size() == lines.size());
    const auto put = [&](qsizetype at, const QString& line) {
        lines.insert(at, line);
        raw.insert(at, pathBytes(line));
    };
    changed = false;
    if (kept) kept->clear();
    for (const auto& given : entries) {
        const QString& key = given.first;
        const QString& value = given.second;
        QString current;
        const bool held = keyLine(lines, section, key, &current) >= 0;
        const auto base = std::find_if(leftAsShown.cbegin(), leftAsShown.cend(), [&key](const IniFile::Base& b) {
            return b.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        // Changed by someone else since the caller's read: theirs stays.
        if (held && base != leftAsShown.cend() && (!base->value || *base->value != current)) {
            if (kept) kept->append(key);
            continue;
        }
        // Already as it would be written.
        if (held && current == value) continue;
        changed = true;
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
                raw[i] = pathBytes(entry);
                done = true;
                break;
            }
        }
        if (!done) put(lastKey + 1, entry);
    }
    const QByteArray eol = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    // A file whose last line had no line break keeps it so: a key changed in
    // place leaves the file as long as the value makes it.
    const bool open = !text.isEmpty() && !text.endsWith('\n');
    bytes = existing.bytes.first(existing.bytes.size() - text.size()) + raw.join(eol);
    if (!open) bytes += eol;
    // A file the program wrote is one it reads again.
    if (changed && bytes.size() > IniFile::kMaxSize) return failedWith(reason, wouldBeTooLarge());
    return true;
}

}  // namespace

QString IniFile::lockPath() const {
    const Place place = placeOf(pathBytes(path_));
    if (!place.ok()) return {};
    return pathFromBytes(place.pathOf(lockName(place.name, place.nameMax())));
}

namespace {
// A write's or a look's end: false with the reason, and whether it was the
// read of what is at the name that failed.
bool failedReading(QString* reason, bool* whileReading, const QString& why, bool reading) {
    if (whileReading) *whileReading = reading;
    return failedWith(reason, why);
}

// The file at the path as it is while no write is changing it, read under a
// look's lock (or where no write can hold the write's lock, and that stayed
// so while it was read): what "nothing to write" is decided on, with no
// right to write anything. Unsettled where the lock file cannot be looked at
// (then only the write's lock tells); refused where the look cannot be had.
enum class Look { Settled, Unsettled, Refused };
Look settled(const QString& path, const QDeadlineTimer& bound, Place& place, IniLock& lock, Contents& existing,
             QString* reason, bool* whileReading, bool found = false) {
    for (int turn = 1;; ++turn) {
        QString why;
        switch (lock.take(path, Hold::Look, bound, place, &why, found && turn == 1)) {
        case IniLock::Got::Refused:
            failedReading(reason, whileReading, why, !place.ok() && place.unreadable);
            return Look::Refused;
        case IniLock::Got::Unusable: return Look::Unsettled;
        case IniLock::Got::Held:
        case IniLock::Got::NoWriter: break;
        }
        existing = loadAt(place.folder.get(), place.name, false, path, false);
        // A write that began meanwhile made the lock file: look again.
        if (lock.stillHeld(place)) return Look::Settled;
        lock.release();
        if (turn == IniFile::kRelinkTries) return Look::Unsettled;
    }
}
}  // namespace

bool IniFile::wouldTake(const QString& section, const Entries& entries, const Bases& leftAsShown,
                        QString* reason, bool* whileReading) const {
    if (whileReading) *whileReading = false;
    if (const QString why = notOnALine(section, entries); !why.isEmpty()) return failedWith(reason, why);
    const QDeadlineTimer bound(kLockWaitMs);
    Place place;
    Contents existing;
    {
        IniLock look;
        switch (settled(path_, bound, place, look, existing, reason, whileReading)) {
        case Look::Refused: return false;
        case Look::Settled: break;
        case Look::Unsettled: {
            // Only the write's lock keeps the writes out: read as a write would.
            IniLock write;
            QString why;
            if (write.take(path_, Hold::Write, bound, place, &why) != IniLock::Got::Held)
                return failedReading(reason, whileReading, why, !place.ok() && place.unreadable);
            existing = loadAt(place.folder.get(), place.name, false, path_, false);
            break;
        }
        }
    }
    if (existing.state == Contents::Refused) return failedReading(reason, whileReading, existing.why, true);
    QByteArray bytes;
    bool changed = false;
    if (!composed(existing, section, entries, leftAsShown, bytes, changed, nullptr, reason)) return false;
    if (!changed || existing.state != Contents::Read) return true;
    // A file the user may read but not write is left alone.
    const Contents writable = loadAt(place.folder.get(), place.name, false, path_, true);
    if (writable.state == Contents::Refused) return failedReading(reason, whileReading, writable.why, true);
    return writable.unwritable.isEmpty() || failedWith(reason, writable.unwritable);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value, QString* reason) const {
    return writeStrings(section, {{key, value}}, Bases{}, reason);
}

bool IniFile::writeStrings(const QString& section, const Entries& entries, const Bases& leftAsShown,
                           QString* reason, QStringList* kept, bool* whileReading) const {
    if (whileReading) *whileReading = false;
    const auto failed = [reason](const QString& why) { return failedWith(reason, why); };
    const auto unread = [reason, whileReading](const QString& why) {
        return failedReading(reason, whileReading, why, true);
    };
    // A value refused whatever the file holds waits for no other write.
    if (const QString why = notOnALine(section, entries); !why.isEmpty()) return failed(why);
    const QDeadlineTimer bound(kLockWaitMs);
    QByteArray bytes;
    bool changed = false;
    {
        // Whether there is anything to write at all: a write of nothing needs
        // no right to write, nor the write's lock. Read first as the file is
        // now; but what another write put in place may not stay (its flush to
        // the disk can still fail, and it puts the old file back), so nothing
        // to write is decided only on the file as no write leaves it.
        Place place = placeOf(pathBytes(path_));
        if (!place.ok()) return failedReading(reason, whileReading, place.refused, place.unreadable);
        Contents existing = loadAt(place.folder.get(), place.name, false, path_, false);
        if (existing.state == Contents::Refused) return unread(existing.why);
        if (!composed(existing, section, entries, leftAsShown, bytes, changed, kept, reason)) return false;
        IniLock look;
        const Look settling = changed ? Look::Unsettled
                                      : settled(path_, bound, place, look, existing, reason, whileReading, true);
        if (settling == Look::Refused) return false;
        if (settling == Look::Settled) {
            if (existing.state == Contents::Refused) return unread(existing.why);
            if (!composed(existing, section, entries, leftAsShown, bytes, changed, kept, reason)) return false;
            if (!changed) return true;
        }
    }
    QString fault;
    for (int turn = 1;; ++turn) {
        // Held until the rename is on the disk: another write reads the file
        // only after it, and writes its change into this one.
        IniLock lock;
        Place place;
        if (lock.take(path_, Hold::Write, bound, place, &fault) != IniLock::Got::Held)
            return failedReading(reason, whileReading, fault, !place.ok() && place.unreadable);
        // No write of the file is under way but this one: a side file beside it
        // is one a stopped write left.
        removeLeftSideFiles(place);
        if (injected("read", path_, &fault)) return failed(fault);
        // The file the lock is of, in the folder held. One that is there but
        // cannot be read would be written back as nothing but the new keys; one
        // the user may not write is left alone, although the folder would let it
        // be replaced. Nor is anything but a regular file of a sane size
        // replaced by one.
        const Contents existing = loadAt(place.folder.get(), place.name, false, path_, true);
        if (existing.state == Contents::Refused) return unread(existing.why);
        if (!composed(existing, section, entries, leftAsShown, bytes, changed, kept, reason)) return false;
        // Every key as the file holds it: the file stays the very file it is.
        if (!changed) return true;
        if (!existing.unwritable.isEmpty()) return failed(existing.unwritable);
        // The new text is whole on the disk under a side name before it takes
        // the file's place; any failure on the way throws it away and leaves the
        // file as it was.
        const int at = place.folder.get();
        const bool there = existing.state == Contents::Read;
        const int bits = there ? existing.bits : -1;
        const QByteArray side = writtenSideFile(&path_, place, bytes, bits, &fault);
        if (side.isEmpty()) return failed(fault);
        if (injected("commit", path_, &fault)) {
            ::unlinkat(at, side.constData(), 0);
            return failed(fault);
        }
        // The lock file another program removed or replaced meanwhile: another
        // write may hold the new one and be writing the file, so this one
        // starts over behind it; and so where the side file was taken away.
        struct stat sideInfo {};
        if (!lock.stillHeld(place) || ::fstatat(at, side.constData(), &sideInfo, AT_SYMLINK_NOFOLLOW) != 0) {
            ::unlinkat(at, side.constData(), 0);
            if (turn == kRelinkTries) return failed(QStringLiteral("Не удалось удержать блокировку файла %1: %2")
                                                        .arg(pathFromBytes(place.pathOf(lockName(place.name, place.nameMax()))),
                                                             FileTools::kLockReplacedReason));
            continue;
        }
        QByteArray keptName;
        if (!putInPlace(path_, place, side, there ? &existing.bytes : nullptr, bits, keptName, &fault)) {
            ::unlinkat(at, side.constData(), 0);
            return failed(fault);
        }
        // Only a rename on the disk is done: until then the old file goes back.
        if (injected("sync", path_, &fault) || !folderSynced(place, &fault)) {
            if (!keptName.isEmpty())
                ::renameat(at, keptName.constData(), at, place.name.constData());
            else if (!there)
                ::unlinkat(at, place.name.constData(), 0);
            return failed(fault);
        }
        if (!keptName.isEmpty()) ::unlinkat(at, keptName.constData(), 0);
        return true;
    }
}

}  // namespace velmora
