#include "support/TestLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace velmora::test {
namespace {

constexpr std::int64_t kNsPerS = 1'000'000'000;

int seconds(const char* variable, int otherwise) {
    const char* set = std::getenv(variable);
    const int value = set ? std::atoi(set) : 0;
    return value > 0 ? value : otherwise;
}

std::int64_t nsOf(const timespec& t) { return std::int64_t(t.tv_sec) * kNsPerS + t.tv_nsec; }
std::int64_t nsOf(const timeval& t) { return std::int64_t(t.tv_sec) * kNsPerS + std::int64_t(t.tv_usec) * 1000; }

std::int64_t cpuNs(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return nsOf(t);
}

// A process as /proc/<pid>/stat gives it.
struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    long long started = 0;  // since boot, in clock ticks: tells a reused pid apart
    long long cpuTicks = 0;  // its own processor time and that of the children it waited for
};

bool readProcess(const char* pid, Process& out) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    // The command name before may hold blanks and ")": the fields follow the last one.
    const char* at = std::strrchr(text, ')');
    if (!at || at[1] != ' ' || !at[2]) return false;
    at += 3;  // past ") " and the state letter; fields 4 (parent) to 22 (start) follow
    long long field[23] = {};
    for (int i = 4; i <= 22; ++i) {
        char* end = nullptr;
        field[i] = std::strtoll(at, &end, 10);
        if (end == at) return false;
        at = end;
    }
    out.pid = pid_t(std::atoll(pid));
    out.parent = pid_t(field[4]);
    out.cpuTicks = field[14] + field[15] + field[16] + field[17];
    out.started = field[22];
    return true;
}

// Every process there is now.
std::vector<Process> everyProcess() {
    std::vector<Process> all;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(proc)) {
            Process p;
            if (e->d_name[0] >= '1' && e->d_name[0] <= '9' && readProcess(e->d_name, p)) all.push_back(p);
        }
        ::closedir(proc);
    }
    return all;
}

// Those of `all` that descend from `root`.
std::map<pid_t, Process> descendantsOf(pid_t root, const std::vector<Process>& all) {
    std::map<pid_t, Process> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const Process& p : all)
            if (p.parent == parent && p.pid != root && found.emplace(p.pid, p).second) parents.push_back(p.pid);
    }
    return found;
}

bool sameProcess(const std::map<pid_t, Process>& in, const Process& p) {
    const auto it = in.find(p.pid);
    return it != in.end() && it->second.started == p.started;
}

// Watches, from a thread of its own, the processor time the tests' processes
// use: this process (less the watch itself), its children while they run and
// once they are waited for, theirs, and so on.
class Watch : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        if (::pipe2(wake_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this] { watch(); });
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        current_.store(&test);
        started_.fetch_add(1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { current_.store(nullptr); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (!thread_.joinable()) return;
        const char word = 0;
        (void)!::write(wake_[1], &word, 1);
        thread_.join();
    }

private:
    // Processor time used since the watch began, in ns. A child's time
    // counts as it runs; once waited for, it is in its parent's "waited for"
    // time instead, so what it was seen to use is taken off there.
    std::int64_t used() {
        const std::int64_t own = cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpuNs(CLOCK_THREAD_CPUTIME_ID);
        rusage waited{};
        ::getrusage(RUSAGE_CHILDREN, &waited);
        const std::int64_t reaped = nsOf(waited.ru_utime) + nsOf(waited.ru_stime);
        const std::vector<Process> all = everyProcess();
        std::map<pid_t, Process> now = descendantsOf(self_, all);
        long long ticks = 0;
        for (const auto& [pid, p] : now)
            ticks += p.cpuTicks - (sameProcess(children_, p) ? children_.at(pid).cpuTicks : 0);
        std::map<pid_t, Process> alive;
        for (const Process& p : all) alive.emplace(p.pid, p);
        for (const auto& [pid, p] : children_)
            if (!sameProcess(now, p) && !sameProcess(alive, p)) ticks -= p.cpuTicks;  // waited for meanwhile
        const std::int64_t more = (own - own_) + (reaped - reaped_) + ticks * (kNsPerS / tick_);
        own_ = own;
        reaped_ = reaped;
        children_.swap(now);
        total_ += std::max<std::int64_t>(0, more);
        return total_;
    }

    void watch() {
        using Wall = std::chrono::steady_clock;
        const int budget = seconds("VELMORA_TEST_BUDGET_SECONDS", TestLimits::kBudgetSeconds);
        const int idle = seconds("VELMORA_TEST_IDLE_SECONDS", TestLimits::kIdleSeconds);
        // How often it looks: only how soon a hang is caught depends on it.
        const int lookEveryMs = std::min(5000, idle * 250);
        used();
        std::int64_t lastMoved = used();
        Wall::time_point movedAt = Wall::now();
        unsigned long long seenStarted = started_.load();
        std::int64_t testFrom = lastMoved;
        for (;;) {
            pollfd wake{wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, lookEveryMs) != 0) return;
            const std::int64_t now = used();
            if (started_.load() != seenStarted) {  // a test began: each has its limits afresh
                seenStarted = started_.load();
                testFrom = lastMoved = now;
                movedAt = Wall::now();
            }
            if (now - testFrom > std::int64_t(budget) * kNsPerS)
                stop("its processes used more than " + std::to_string(budget) + " s of processor time: it does not end");
            if (now - lastMoved >= std::int64_t(TestLimits::kIdleLimitMs) * 1'000'000) {
                lastMoved = now;
                movedAt = Wall::now();
            } else if (Wall::now() - movedAt >= std::chrono::seconds(idle)) {
                stop("its processes used less than " + std::to_string(TestLimits::kIdleLimitMs) +
                     " ms of processor time in " + std::to_string(idle) + " s: it waits for what never comes");
            }
        }
    }

    // Ends the program with its children, the test failed. Written with
    // write(): the test's thread may hold stdio's lock.
    [[noreturn]] void stop(const std::string& why) {
        const ::testing::TestInfo* test = current_.load();
        const std::string name =
            test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(between tests)");
        const std::string line = "[  STOPPED ] " + name + ": " + why + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        for (const auto& [pid, p] : descendantsOf(self_, everyProcess())) ::kill(pid, SIGKILL);
        ::_exit(1);
    }

    const pid_t self_ = ::getpid();
    const long tick_ = std::max(1L, ::sysconf(_SC_CLK_TCK));
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<const ::testing::TestInfo*> current_{nullptr};
    std::atomic<unsigned long long> started_{0};
    std::int64_t own_ = 0;
    std::int64_t reaped_ = 0;
    std::int64_t total_ = 0;
    std::map<pid_t, Process> children_;
};

}  // namespace

int TestLimits::runAllTests() {
    ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    tests.listeners().Append(new Watch);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && tests.test_to_run_count() == 0 && !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(stderr, "No test ran: the filter or the part chose none.\n");
        return 1;
    }
    return result;
}

}  // namespace velmora::test
