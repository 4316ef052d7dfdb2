#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

// The exit code of a child that could not cover /proc: the machine lets
// this user make no mount namespace.
inline constexpr int kCannotHideProc = 125;

// A program started as a user starts it, every name by its bytes: `file`
// executed with `arguments` (the first is the name it is started by), from
// `workingFolder`, with `environment` set over the test's own, as `user`
// where one is given (the test runs as root). Its standard input and output
// are the test's to write and read; it is killed, if it still runs, when
// this goes.
class ProgramChild {
public:
    struct Start {
        QByteArray file;
        QList<QByteArray> arguments;
        QByteArray workingFolder;
        QList<QPair<QByteArray, QByteArray>> environment;
        std::optional<uid_t> user;
        // /proc covered by an empty folder (a mount of the child's own): the
        // kernel names no program file. Not with `user`.
        bool hideProc = false;
    };

    explicit ProgramChild(const Start& start) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<QByteArray> args(start.arguments.begin(), start.arguments.end());
        std::vector<char*> argv;
        for (QByteArray& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            const int none = ::open("/dev/null", O_WRONLY);
            ::dup2(none, STDERR_FILENO);
            for (const auto& [name, value] : start.environment) ::setenv(name.constData(), value.constData(), 1);
            if (start.hideProc) {
                const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
                if (::unshare(flags) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                    ::_exit(kCannotHideProc);
            }
            if (::chdir(start.workingFolder.constData()) != 0) ::_exit(126);
            if (start.user && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(*start.user)) != 0 ||
                               ::setuid(*start.user) != 0))
                ::_exit(125);
            ::execv(start.file.constData(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
        if (pid_ > 0) ended_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~ProgramChild() {
        kill();
        for (int fd : {in_, out_, ended_})
            if (fd >= 0) ::close(fd);
    }
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    bool started() const { return pid_ > 0 && ended_ >= 0; }
    pid_t pid() const { return pid_; }
    // Readable once the program has ended (for poll).
    int endedDescriptor() const { return ended_; }

    // The next line it writes, without its line break; nullopt once it has
    // closed its output (ended) without one.
    std::optional<QByteArray> line() {
        for (;;) {
            if (const qsizetype end = buffered_.indexOf('\n'); end >= 0) {
                const QByteArray got = buffered_.left(end);
                buffered_.remove(0, end + 1);
                return got;
            }
            char block[4096];
            const ssize_t n = out_ >= 0 ? ::read(out_, block, sizeof block) : 0;
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            buffered_.append(block, n);
        }
    }
    // Waits for the program's end: all it wrote to its standard output that
    // line() has not taken.
    QByteArray output() {
        QByteArray all = std::exchange(buffered_, {});
        char block[4096];
        for (ssize_t got; out_ >= 0 && (got = ::read(out_, block, sizeof block)) != 0;) {
            if (got > 0) all.append(block, got);
            else if (errno != EINTR) break;
        }
        wait();
        return all;
    }
    // Writes a line to its standard input.
    bool send(const QByteArray& line) {
        const QByteArray bytes = line + '\n';
        return in_ >= 0 && ::write(in_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // How it ended: its exit code, or 128 and the signal that ended it.
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_)
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = 0;
        }
        return code_;
    }
    // Whether it still runs, without waiting.
    bool running() const {
        pollfd ended{ended_, POLLIN, 0};
        return pid_ > 0 && ended_ >= 0 && ::poll(&ended, 1, 0) == 0;
    }
    // Ends it as a kill would, if it still runs.
    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int ended_ = -1;
    int code_ = -1;
    QByteArray buffered_;
};

}  // namespace velmora::test
