#pragma once

#include <functional>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

// A second process (a fork of the test) that runs `body` and ends with what
// it returns; wherever the body calls hold() it stops until the test lets it
// go on, as a program held back by a loaded machine. No time decides
// anything: each side waits for the other's word.
class HeldChild {
public:
    explicit HeldChild(const std::function<int(HeldChild&)>& body) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(line_[0]);
            ::_exit(body(*this));
        }
        ::close(line_[1]);
    }
    ~HeldChild() { letEnd(); }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    bool started() const { return pid_ > 0; }

    // In the child: says that it is held here, and waits to be let go on.
    void hold() {
        char word = 'h';
        if (::send(line_[1], &word, 1, MSG_NOSIGNAL) == 1) (void)!::recv(line_[1], &word, 1, 0);
    }

    // In the test: waits until the child is held (true) or has ended (false).
    bool waitUntilHeld() {
        char word = 0;
        return pid_ > 0 && ::recv(line_[0], &word, 1, 0) == 1;
    }

    // In the test: lets the child go on and waits for its end; the value its
    // body returned, -1 when it did not end by itself.
    int letEnd() {
        if (pid_ <= 0) return status_;
        // Whether it is held or not yet: a line closed lets it go on too.
        ::shutdown(line_[0], SHUT_WR);
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
        ::close(line_[0]);
        pid_ = 0;
        return status_;
    }

    // In the test: stops the child wherever it is, as a kill or a machine
    // switched off would (nothing of its own runs on), and waits for its end.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(line_[0]);
        pid_ = 0;
    }

private:
    int line_[2] = {-1, -1};
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace velmora::test
