#include "paths/ResolvedPath.h"

#include <QList>

#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
// The lone surrogate a byte that is not UTF-8 stands as, and back.
constexpr char16_t kUndecoded = 0xDC00;
bool isUndecoded(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    return c >= kUndecoded + 0x80 && c <= kUndecoded + 0xFF && !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
}

// The length of the UTF-8 sequence at `i` and its code point, or 0 where the
// bytes there are no UTF-8 (cut off, too long a form, a surrogate).
int utf8At(const uchar* p, qsizetype n, qsizetype i, char32_t& c) {
    const uchar b = p[i];
    int length = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        c = b & 0x1F;
        least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        c = b & 0x0F;
        least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        c = b & 0x07;
        least = 0x10000;
    }
    if (length == 0 || i + length > n) return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A descriptor of a folder, open only to look into it (O_PATH: no permission
// on the folder itself is needed), closed when it goes.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : fd_(fd) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder& operator=(Folder&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    bool open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// The kernel follows at most this many links in one path.
constexpr int kMaxLinks = 40;

// The names of a path, in order, without the empty ones.
QList<QByteArray> namesOf(const QByteArray& path) { return path.split('/').toList(); }

// The target of the link `name` in `folder`; empty where it cannot be read.
QByteArray linkTarget(int folder, const QByteArray& name, off_t size) {
    QByteArray target(qsizetype(size > 0 ? size : 256), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name.constData(), target.data(), std::size_t(target.size()));
        if (got < 0) return {};
        if (got < target.size()) return target.left(got);
        target.resize(target.size() * 2);  // grown meanwhile, or a size the system does not tell
    }
}

// Walks the first `count` of `names` from the root, each looked at once in
// the folder the names before it lead to, a link's names walked in its
// place. `reached` gets the names of where they lead. Returns how many of
// them lead somewhere: fewer than `count` where one does not; `spoiled` then
// tells that the one that does not had changed `reached` before it failed
// (a link followed part of the way), so `reached` must be walked again.
qsizetype walk(const QList<QByteArray>& names, qsizetype count, std::vector<QByteArray>& reached, bool& spoiled) {
    reached.clear();
    spoiled = false;
    Folder folder(::open("/", kFolderFlags));
    if (!folder.open()) return 0;
    int links = 0;
    std::vector<QByteArray> pending;  // what is left of a name, last first
    for (qsizetype i = 0; i < count; ++i) {
        pending.assign(1, names.at(i));
        bool followed = false;
        while (!pending.empty()) {
            const QByteArray name = std::move(pending.back());
            pending.pop_back();
            const auto fails = [&] {
                spoiled = followed;
                return i;
            };
            if (name.isEmpty() || name == ".") {
                // Only a folder has names in it, "." too.
                if (!folder.open()) return fails();
                continue;
            }
            if (!folder.open()) return fails();
            if (name == "..") {
                Folder parent(::openat(folder.fd(), "..", kFolderFlags));
                if (!parent.open()) return fails();
                folder = std::move(parent);
                if (!reached.empty()) reached.pop_back();
                continue;
            }
            struct stat info {};
            if (::fstatat(folder.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return fails();
            if (S_ISLNK(info.st_mode)) {
                // Its target is walked where the link stands.
                const QByteArray target = linkTarget(folder.fd(), name, info.st_size);
                if (target.isEmpty() || ++links > kMaxLinks) return fails();
                followed = true;
                if (target.startsWith('/')) {
                    Folder root(::open("/", kFolderFlags));
                    if (!root.open()) return fails();
                    folder = std::move(root);
                    reached.clear();
                }
                const QList<QByteArray> parts = namesOf(target);
                for (auto part = parts.rbegin(); part != parts.rend(); ++part)
                    if (!part->isEmpty()) pending.push_back(*part);
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                Folder inner(::openat(folder.fd(), name.constData(), kFolderFlags | O_NOFOLLOW));
                if (!inner.open()) return fails();
                folder = std::move(inner);
            } else {
                folder = Folder();  // a file: nothing lies past it
            }
            reached.push_back(name);
        }
    }
    return count;
}

QByteArray resolvedBytes(const QByteArray& path) {
    QByteArray absolute = path;
    if (!path.startsWith('/')) {
        char* here = ::getcwd(nullptr, 0);
        absolute = joined(here ? QByteArray(here) : QByteArray("/"), path);
        std::free(here);
    }
    QList<QByteArray> names = namesOf(absolute);
    names.removeAll(QByteArray());
    std::vector<QByteArray> reached;
    qsizetype count = names.size();
    for (bool spoiled = true; spoiled;) {
        const qsizetype led = walk(names, count, reached, spoiled);
        // A link followed part of the way: the names before it again, once
        // more (fewer each time, should the folders change meanwhile).
        spoiled = spoiled && led < count;
        count = led;
    }
    QByteArray out;
    out.reserve(absolute.size());
    for (const QByteArray& name : reached) out.append('/').append(name);
    for (qsizetype i = count; i < names.size(); ++i) out.append('/').append(names.at(i));
    return out.isEmpty() ? QByteArray("/") : out;
}
}  // namespace

QString pathFromBytes(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            out += QChar(char16_t(p[i++]));
            continue;
        }
        char32_t c = 0;
        const int length = utf8At(p, n, i, c);
        if (length == 0) {
            out += QChar(char16_t(kUndecoded + p[i++]));
            continue;
        }
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
        i += length;
    }
    return out;
}

bool holdsUndecodedBytes(QStringView path) {
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isUndecoded(path, i)) return true;
    return false;
}

QByteArray pathBytes(QStringView path) {
    QByteArray out;
    qsizetype run = 0;  // where the text since the last undecoded byte starts
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isUndecoded(path, i)) continue;
        out += path.mid(run, i - run).toUtf8();
        out += char(path[i].unicode() - kUndecoded);
        run = i + 1;
    }
    return run == 0 ? path.toUtf8() : out + path.mid(run).toUtf8();
}

QString resolvedPath(const QString& path) { return pathFromBytes(resolvedBytes(pathBytes(path))); }

QString lastNameOf(const QString& filePath) { return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1); }

QString resolvedFolderOf(const QString& filePath) {
    const qsizetype cut = filePath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return resolvedPath(QStringLiteral("."));
    return resolvedPath(cut == 0 ? QStringLiteral("/") : filePath.left(cut));
}

QString resolvedFilePath(const QString& filePath) {
    const QString folder = resolvedFolderOf(filePath);
    return folder.endsWith(QLatin1Char('/')) ? folder + lastNameOf(filePath)
                                             : folder + QLatin1Char('/') + lastNameOf(filePath);
}

}  // namespace velmora
