#pragma once

#include "paths/ResolvedPath.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

// The user a step that the user may not do runs as, where the test runs as
// root (whom no permission stops): nobody.
constexpr uid_t kUnprivileged = 65534;

// Hands `folder` and all it holds to the unprivileged user, and lets that
// user through every folder above it (the temporary folders are the test's
// own). The test's own user, not root, needs nothing: it owns them.
inline bool handOver(const QString& folder) {
    if (::geteuid() != 0) return true;
    const QByteArray path = pathBytes(folder);
    for (QByteArray up = path;;) {
        struct stat info {};
        if (::stat(up.constData(), &info) != 0) return false;
        if (S_ISDIR(info.st_mode) && !(info.st_mode & S_IXOTH) &&
            ::chmod(up.constData(), (info.st_mode & 07777) | S_IXOTH) != 0)
            return false;
        const qsizetype cut = up.lastIndexOf('/');
        if (cut <= 0) break;
        up = up.left(cut);
    }
    return ::nftw(
               path.constData(),
               [](const char* name, const struct stat*, int, struct FTW*) {
                   return ::lchown(name, kUnprivileged, kUnprivileged) == 0 ? 0 : 1;
               },
               16, FTW_PHYS) == 0;
}

// Runs `step` in a child process (a fork of the test) as a user whom the
// permissions stop: nobody where the test runs as root, else the test's own
// user. The lines it returns, or none where it could not be run as such a
// user or did not end by itself. A step reports what it found; the test
// checks it.
inline std::optional<QStringList> asUnprivileged(const std::function<QStringList()>& step) {
    int line[2];
    if (::pipe2(line, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(line[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0))
            ::_exit(126);
        const QByteArray said = step().join(QChar(0x1e)).toUtf8();
        for (qsizetype done = 0; done < said.size();) {
            const ssize_t n = ::write(line[1], said.constData() + done, std::size_t(said.size() - done));
            if (n <= 0) ::_exit(125);
            done += n;
        }
        ::_exit(0);
    }
    ::close(line[1]);
    if (child < 0) {
        ::close(line[0]);
        return std::nullopt;
    }
    QByteArray heard;
    char block[4096];
    for (ssize_t n; (n = ::read(line[0], block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        heard.append(block, n);
    }
    ::close(line[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return QString::fromUtf8(heard).split(QChar(0x1e));
}

}  // namespace velmora::test
