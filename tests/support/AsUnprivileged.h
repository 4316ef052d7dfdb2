#pragma once

#include "paths/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

// The user a step that the user may not do runs as, where the test runs as
// root (whom no permission stops): nobody.
constexpr uid_t kUnprivileged = 65534;

// Hands `folder` (the test's own) and all it holds to the unprivileged user.
// The folders above it are not the test's: their rights are never changed.
// The user must already be let through each (as through /tmp); where one
// does not, the test fails, naming it. The test's own user, not root, needs
// nothing: it owns them.
inline ::testing::AssertionResult handOver(const QString& folder) {
    if (::geteuid() != 0) return ::testing::AssertionSuccess();
    const QByteArray path = pathBytes(QDir(folder).absolutePath());
    for (qsizetype cut = path.lastIndexOf('/'); cut >= 0; cut = cut > 0 ? path.lastIndexOf('/', cut - 1) : -1) {
        const QByteArray up = cut == 0 ? QByteArray("/") : path.left(cut);
        struct stat info {};
        if (::stat(up.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !(info.st_mode & S_IXOTH))
            return ::testing::AssertionFailure()
                   << "the unprivileged user cannot pass " << up.constData()
                   << ": put the test's folder where everyone may go (see OpenTestFolder)";
        if (cut == 0) break;
    }
    const bool given = ::nftw(
                           path.constData(),
                           [](const char* name, const struct stat*, int, struct FTW*) {
                               return ::lchown(name, kUnprivileged, kUnprivileged) == 0 ? 0 : 1;
                           },
                           16, FTW_PHYS) == 0;
    if (!given) return ::testing::AssertionFailure() << "could not hand " << path.constData() << " over";
    return ::testing::AssertionSuccess();
}

// A folder of the test's own for steps run as the unprivileged user, named
// in Cyrillic with blanks, made under a folder everyone may pass and write
// (the temporary folder, or /tmp where that is not open to all), so that it
// can be handed over (handOver) once the test has put its files in it, and
// no folder above it changes. Removed with all it holds.
class OpenTestFolder {
public:
    OpenTestFolder() {
        for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
            struct stat info {};
            if (::stat(pathBytes(base).constData(), &info) != 0 || (info.st_mode & 01003) != 01003) continue;
            QByteArray name = pathBytes(base + QStringLiteral("/Склад для всех «тест» XXXXXX"));
            if (!::mkdtemp(name.data())) continue;
            folder_ = pathFromBytes(name) + '/';
            break;
        }
        if (folder_.isEmpty()) ADD_FAILURE() << "no folder open to all to make the test's folder in";
    }
    ~OpenTestFolder() {
        if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
    }
    OpenTestFolder(const OpenTestFolder&) = delete;
    OpenTestFolder& operator=(const OpenTestFolder&) = delete;

    // Ends with "/".
    QString folder() const { return folder_; }
    // Writes a whole text file into the folder, UTF-8.
    void writeFile(const QString& name, const QString& text) const {
        QFile f(folder_ + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) != text.toUtf8().size())
            ADD_FAILURE() << "cannot write " << name.toStdString();
    }
    QString readFile(const QString& name) const {
        QFile f(folder_ + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString folder_;
};

// How long a step run in a child may go on: one that uses more than
// kStepBudgetSeconds of processor time runs without end, and one that uses
// less than kStepIdleMs of it in kStepIdleSeconds waits for what never comes
// (no step waits on a clock; the longest waits for a lock a few seconds).
// The time by the clock alone decides nothing: on a busy machine a step that
// can run gets its share of the processors.
constexpr int kStepBudgetSeconds = 300;
constexpr int kStepIdleSeconds = 120;
constexpr long kStepIdleMs = 500;
struct StepLimits {
    int budgetSeconds = kStepBudgetSeconds;
    int idleSeconds = kStepIdleSeconds;
};

// (StepLimits: the same, for a test of these bounds themselves.)

// The processor time a child has used, with that of the children it waited
// for, in clock ticks; -1 once it is gone.
inline long long processorTicks(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = 0;
    // The command's name may hold blanks and ")": the fields follow the last one.
    const char* at = std::strrchr(text, ')');
    if (!at) return -1;
    long long ticks = 0;
    int field = 2;
    for (const char* p = at + 1; *p && field < 17; ++p) {
        if (*p != ' ') continue;
        ++field;
        if (field >= 14) ticks += std::strtoll(p + 1, nullptr, 10);  // utime, stime, cutime, cstime
    }
    return ticks;
}

// Runs `step` in a child process (a fork of the test), once `prepare` has
// made the child what the step needs (false where it could not). The lines
// the step returns, or none where the child could not be prepared or did not
// end by itself: a step that runs on and on, or waits for what never comes,
// is killed (see kStepBudgetSeconds) and the test fails with a word.
inline std::optional<QStringList> inChild(const std::function<bool()>& prepare,
                                          const std::function<QStringList()>& step, StepLimits limits = {}) {
    int line[2];
    if (::pipe2(line, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(line[0]);
        const rlimit budget{rlim_t(limits.budgetSeconds), rlim_t(limits.budgetSeconds) + 1};
        const rlimit noCore{0, 0};  // a step stopped for its budget leaves no core file
        if (::setrlimit(RLIMIT_CPU, &budget) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0 || !prepare())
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
    const long tick = std::max(1L, ::sysconf(_SC_CLK_TCK));
    const long long idleTicks = kStepIdleMs * tick / 1000;
    QByteArray heard;
    char block[4096];
    long long lastTicks = processorTicks(child);
    int idleFor = 0;  // looks, a second apart, since it last used kStepIdleMs
    bool stuck = false;
    for (;;) {
        pollfd said{line[0], POLLIN, 0};
        const int ready = ::poll(&said, 1, 1000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            const long long ticks = processorTicks(child);
            if (ticks - lastTicks >= idleTicks) {
                lastTicks = ticks;
                idleFor = 0;
            } else if (++idleFor >= limits.idleSeconds) {
                stuck = true;
                ::kill(child, SIGKILL);
                break;
            }
            continue;
        }
        const ssize_t n = ::read(line[0], block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        heard.append(block, n);
    }
    ::close(line[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stuck)
        ADD_FAILURE() << "the step run in a child process used less than " << kStepIdleMs
                      << " ms of processor time in " << limits.idleSeconds << " s: it waited for what never comes";
    else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        ADD_FAILURE() << "the step run in a child process used more than " << limits.budgetSeconds
                      << " s of processor time: it did not end";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return QString::fromUtf8(heard).split(QChar(0x1e));
}

// Runs `step` as inChild does, as a user whom the permissions stop: nobody
// where the test runs as root, else the test's own user. A step reports what
// it found; the test checks it.
inline std::optional<QStringList> asUnprivileged(const std::function<QStringList()>& step) {
    return inChild(
        [] {
            return ::geteuid() != 0 ||
                   (::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0);
        },
        step);
}

}  // namespace velmora::test
