#pragma once

#include "paths/ByteCopy.h"
#include "paths/Descriptor.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include <elf.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// A folder of the test's own in the temporary folder, for programs copied
// away from the build into folders named by any bytes; any user may go
// through it (a program runs there as an unprivileged one too). Removed by
// the bytes of its names, which Qt could not name.
class ProgramFolders {
public:
    ProgramFolders() {
        if (made_.isValid()) {
            made_.setAutoRemove(false);
            root_ = QFile::encodeName(QFileInfo(made_.path()).canonicalFilePath());
            ::chmod(root_.constData(), 0755);
        }
    }
    ~ProgramFolders() {
        if (root_.isEmpty()) return;
        ::nftw(
            root_.constData(),
            [](const char* name, const struct stat*, int, struct FTW*) {
                ::chmod(name, 0755);
                std::remove(name);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;

    bool ready() const { return !root_.isEmpty(); }
    const QByteArray& root() const { return root_; }

    // Makes `path` and every folder up to it that is missing, by their bytes.
    static bool makeFolder(const QByteArray& path) {
        for (qsizetype at = 1; at <= path.size(); ++at) {
            if (at < path.size() && path.at(at) != '/') continue;
            if (::mkdir(path.left(at).constData(), 0755) != 0 && errno != EEXIST) return false;
        }
        return true;
    }
    // The file `from` copied to `to` (a new file) with the bits `mode`.
    static bool copy(const QByteArray& from, const QByteArray& to, mode_t mode = 0755) {
        const Descriptor in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
        const Descriptor out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        return in.open() && out.open() && copyAll(in.get(), out.get()) && ::fchmod(out.get(), mode) == 0;
    }

private:
    QTemporaryDir made_{QDir::tempPath() + QStringLiteral("/Вельмора «папки программ» XXXXXX")};
    QByteArray root_;
};

// The dynamic loader a program names for itself (its PT_INTERP): the program
// one starts a program through where it may not be executed itself.
inline QByteArray dynamicLoaderOf(const QByteArray& program) {
    const Descriptor in(::open(program.constData(), O_RDONLY | O_CLOEXEC));
    Elf64_Ehdr header{};
    if (!in.open() || ::pread(in.get(), &header, sizeof header, 0) != ssize_t(sizeof header)) return {};
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry{};
        if (::pread(in.get(), &entry, sizeof entry, off_t(header.e_phoff + i * header.e_phentsize)) !=
            ssize_t(sizeof entry))
            return {};
        if (entry.p_type != PT_INTERP) continue;
        QByteArray name(qsizetype(entry.p_filesz), Qt::Uninitialized);
        if (::pread(in.get(), name.data(), entry.p_filesz, off_t(entry.p_offset)) != ssize_t(entry.p_filesz)) return {};
        return QByteArray(name.constData());  // up to its NUL
    }
    return {};
}

// The opens of files in a folder, as the kernel tells of each: watched from
// before the program that opens them is started.
class OpenWatch {
public:
    explicit OpenWatch(const QByteArray& folder) : watch_(::inotify_init1(IN_CLOEXEC)) {
        watching_ = watch_.open() && ::inotify_add_watch(watch_.get(), folder.constData(), IN_OPEN) >= 0;
    }
    // Waits until the file `name` has been opened there (true), or until the
    // program whose end `ended` tells has ended without (false).
    bool opened(const QByteArray& name, int ended) {
        alignas(inotify_event) char buffer[16384];
        while (watching_) {
            pollfd looks[2] = {{watch_.get(), POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(looks, 2, -1) < 0 && errno != EINTR) return false;
            if (!(looks[0].revents & POLLIN)) {
                if (looks[1].revents & POLLIN) return false;
                continue;
            }
            const ssize_t got = ::read(watch_.get(), buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len && QByteArray(e->name) == name) return true;
            }
        }
        return false;
    }

private:
    Descriptor watch_;
    bool watching_ = false;
};

}  // namespace velmora::test
