#pragma once

#include "paths/ResolvedPath.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

// How a user starts a program: by the bytes of its path, from a working
// folder of their own.
struct ProgramStart {
    QString program;        // its path, bytes kept (pathFromBytes)
    QString workingFolder;  // bytes kept too
    QString startedAs;      // the name it is started by, as the user typed it ("": `program`)
    QStringList arguments;
    QList<QPair<QByteArray, QByteArray>> environment;  // set over the test's own
    // /proc covered by an empty folder (a mount of the child's own): the
    // kernel names no program file.
    bool hideProc = false;
};

// The exit code of a child that could not cover /proc: the machine lets
// this user make no mount namespace.
inline constexpr int kCannotHideProc = 125;

// A started program; killed, if it still runs, when this goes.
class StartedProgram {
public:
    explicit StartedProgram(const ProgramStart& start) {
        const QByteArray program = pathBytes(start.program);
        const QByteArray folder = pathBytes(start.workingFolder);
        std::vector<QByteArray> args{pathBytes(start.startedAs.isEmpty() ? start.program : start.startedAs)};
        for (const QString& a : start.arguments) args.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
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
            if (::chdir(folder.constData()) != 0) ::_exit(126);
            ::execv(program.constData(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        if (pid_ > 0) ended_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~StartedProgram() {
        kill();
        if (out_ >= 0) ::close(out_);
        if (ended_ >= 0) ::close(ended_);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return pid_ > 0 && ended_ >= 0; }
    // Readable once the program has ended (for poll).
    int endedDescriptor() const { return ended_; }

    // Waits for the program's end: all it wrote to its standard output.
    QByteArray output() {
        QByteArray all;
        char buffer[4096];
        for (ssize_t got; out_ >= 0 && (got = ::read(out_, buffer, sizeof buffer)) != 0;) {
            if (got > 0) all.append(buffer, got);
            else if (errno != EINTR) break;
        }
        wait();
        return all;
    }
    // Waits for the program's end: its exit code, -1 where it did not exit by itself.
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) code_ = WEXITSTATUS(status);
            pid_ = 0;
        }
        return code_;
    }
    // Ends it as a kill would, if it still runs.
    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int ended_ = -1;
    int code_ = -1;
};

}  // namespace velmora::test
