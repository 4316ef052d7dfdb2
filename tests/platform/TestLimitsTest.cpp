#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {
namespace {

// Tests that never end by themselves, run only by the tests below, each in a
// test program of its own: a process and its child that wait for what never
// comes, and a process waiting for its child that runs on and on.
TEST(TestLimitsProbe, DISABLED_waitsForWhatNeverComes) {
    if (::fork() == 0)
        for (;;) ::pause();
    for (;;) ::pause();
}

TEST(TestLimitsProbe, DISABLED_runsOnAndOn) {
    const pid_t child = ::fork();
    std::atomic<unsigned long> turns{0};
    if (child == 0)
        for (;;) turns.fetch_add(1, std::memory_order_relaxed);
    int status = 0;
    ::waitpid(child, &status, 0);
}

struct Ended {
    bool normalExit = false;
    int code = -1;
    QString said;
    bool everyProcessGone = false;
};

// Runs this test program with only `filter`, the limits in `limits`, and
// waits until it has ended and every process it made is gone: each holds the
// write end of a pipe whose read end sees its end only then. A process left
// behind keeps this test waiting, until this test's own limits end it.
Ended runAlone(const QString& filter, const QStringList& limits) {
    Ended ended;
    int line[2] = {-1, -1};
    if (::pipe(line) != 0) return ended;
    ::fcntl(line[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to the program
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This test may itself run as a part of its program: the one it starts is whole.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    for (const QString& limit : limits) env.insert(limit.section(QLatin1Char('='), 0, 0), limit.section(QLatin1Char('='), 1));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    ::close(line[1]);
    const bool finished = program.waitForStarted(-1) && program.waitForFinished(-1);
    char byte = 0;
    ended.everyProcessGone = ::read(line[0], &byte, 1) == 0;
    ::close(line[0]);
    if (!finished) return ended;
    ended.normalExit = program.exitStatus() == QProcess::NormalExit;
    ended.code = program.exitCode();
    ended.said = QString::fromUtf8(program.readAll());
    return ended;
}

// A test that would never end by itself fails, named, with every process it
// made gone: one whose processes wait for what never comes, once they have
// used next to no processor time for the idle limit (two seconds here); one
// whose processes run on and on, once they have used its processor time (one
// second here), a child's counting as its own. And a test program, or a part
// of one, that runs no test fails: a filter that chooses none is no run that
// passed.
TEST(TestLimits, whatWouldNeverEndAndARunOfNoTestFail) {
    struct Case {
        const char* filter;
        const char* limit;
        const char* said;
    };
    const Case cases[] = {
        {"TestLimitsProbe.DISABLED_waitsForWhatNeverComes", "VELMORA_TEST_IDLE_SECONDS=2",
         "[  STOPPED ] TestLimitsProbe.DISABLED_waitsForWhatNeverComes: its processes used less than 1000 ms of "
         "processor time in 2 s: it waits for what never comes\n"},
        {"TestLimitsProbe.DISABLED_runsOnAndOn", "VELMORA_TEST_BUDGET_SECONDS=1",
         "[  STOPPED ] TestLimitsProbe.DISABLED_runsOnAndOn: its processes used more than 1 s of processor time: "
         "it does not end\n"},
        {"TestLimitsProbe.noSuchTest", "VELMORA_TEST_IDLE_SECONDS=600", "No test ran: the filter or the part chose none.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const Ended e = runAlone(QString::fromUtf8(c.filter), {QString::fromUtf8(c.limit)});
        EXPECT_TRUE(e.everyProcessGone);
        EXPECT_TRUE(e.normalExit);
        EXPECT_EQ(e.code, 1);
        EXPECT_TRUE(e.said.contains(QString::fromUtf8(c.said))) << e.said.toStdString();
    }
}

}  // namespace
}  // namespace velmora
