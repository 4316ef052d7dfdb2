#include "paths/PathWalk.h"

#include "paths/LinkTarget.h"

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
}  // namespace

PathWalk::PathWalk(QByteArrayView path) {
    if (path.startsWith('/')) {
        folder_ = Descriptor(::open("/", kFolderFlags));
        if (!folder_.open()) error_ = errno;
        return;
    }
    folder_ = Descriptor(::open(".", kFolderFlags));
    if (!folder_.open()) {
        error_ = errno;
        return;
    }
    // The names of the working folder, for where the walk stands: without
    // them it would seem to start at the root.
    char* here = ::getcwd(nullptr, 0);
    if (!here || here[0] != '/') {
        error_ = here ? ENOENT : errno;
    } else {
        for (const QByteArray& name : QByteArray(here).split('/'))
            if (!name.isEmpty()) names_.push_back(name);
    }
    std::free(here);
}

PathWalk PathWalk::toLastNameOf(QByteArrayView path) {
    PathWalk walk(path);
    const QList<QByteArray> names = path.toByteArray().split('/');
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        if (!walk.enter(names.at(i))) return walk;
    walk.reachLast(names.last());
    return walk;
}

bool PathWalk::enter(const QByteArray& name) { return take(name, false); }

bool PathWalk::reachLast(const QByteArray& name) { return take(name, true); }

bool PathWalk::take(const QByteArray& name, bool last) {
    if (error_ != 0) return false;
    last_.clear();
    lastExists_ = false;
    lastMode_ = 0;
    // Where the walk stood before the name, kept once the name turns out to
    // be a link: what its target leads through is undone where it fails.
    struct Before {
        Descriptor folder;
        std::vector<QByteArray> names;
        int links;
    };
    std::optional<Before> before;
    const auto fails = [&](int error) {
        if (before) {
            folder_ = std::move(before->folder);
            names_ = std::move(before->names);
            links_ = before->links;
        }
        error_ = error != 0 ? error : ENOENT;
        return false;
    };
    std::vector<QByteArray> pending{name};  // what is left of the name, the next last
    while (!pending.empty()) {
        const QByteArray part = std::move(pending.back());
        pending.pop_back();
        const bool atEnd = last && pending.empty();
        // Only a folder has names in it, "." too.
        if (!folder_.open()) return fails(ENOTDIR);
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            Descriptor parent(::openat(folder_.get(), "..", kFolderFlags));
            if (!parent.open()) return fails(errno);
            folder_ = std::move(parent);
            if (!names_.empty()) names_.pop_back();
            continue;
        }
        struct stat info {};
        if (::fstatat(folder_.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (atEnd && errno == ENOENT) {
                last_ = part;
                return true;
            }
            return fails(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links_ > kMaxLinks) return fails(ELOOP);
            // The first part taken is the name itself: the walk still stands
            // where it stood before it.
            if (!before) {
                Descriptor kept(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0));
                if (!kept.open()) return fails(errno);
                before = Before{std::move(kept), names_, links_ - 1};
            }
            const QByteArray target = linkTarget(folder_.get(), part.constData(), info.st_size);
            if (target.isEmpty()) return fails(errno);
            if (target.startsWith('/')) {
                Descriptor root(::open("/", kFolderFlags));
                if (!root.open()) return fails(errno);
                folder_ = std::move(root);
                names_.clear();
            }
            const QList<QByteArray> parts = target.split('/');
            for (auto p = parts.rbegin(); p != parts.rend(); ++p) pending.push_back(*p);
            continue;
        }
        if (atEnd) {
            last_ = part;
            lastExists_ = true;
            lastMode_ = info.st_mode;
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            Descriptor inner(::openat(folder_.get(), part.constData(), kFolderFlags | O_NOFOLLOW));
            if (!inner.open()) return fails(errno);
            folder_ = std::move(inner);
        } else {
            folder_ = Descriptor();  // a file: nothing lies past it
        }
        names_.push_back(part);
    }
    return true;
}

QByteArray PathWalk::path() const {
    if (names_.empty()) return QByteArrayLiteral("/");
    qsizetype size = 0;
    for (const QByteArray& name : names_) size += 1 + name.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArray& name : names_) out.append('/').append(name);
    return out;
}

}  // namespace velmora
