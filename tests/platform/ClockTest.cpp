/*
 * Drives timers on a hand-moved clock and checks when and how often their callbacks run. Each test
 * makes its own ManualClock, on which time passes just when the test calls advance, so callbacks
 * run inside that call and the counts can be compared exactly right after it. Delay and Ticker
 * schedule on the clock they are given, and are declared after it so that they are destroyed
 * first. The last test needs a child process, as a broken contract ends the program.
 */
#include "platform/Clock.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

TEST(ManualClock, RunsDueCallbacksInDeadlineOrderTiesInStartOrder) {
    ManualClock clock;
    std::vector<int> order;
    clock.schedule(100, [&] { order.push_back(1); });
    clock.schedule(50, [&] { order.push_back(2); });
    clock.schedule(100, [&] { order.push_back(3); });
    // One past the tied pair, so it would show an advance to 100 that runs too far.
    clock.schedule(101, [&] { order.push_back(4); });
    clock.advance(99);
    EXPECT_EQ(order, (std::vector<int>{2}));
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 4}));
}

TEST(ManualClock, CallbackScheduledWithinTheSpanRunsInTheSameAdvance) {
    ManualClock clock;
    std::vector<std::int64_t> at;
    clock.schedule(10, [&] {
        at.push_back(clock.elapsed());
        // Scheduled when the clock reads 10, so it is due at 10 + 20 = 30, the very end of the
        // span. A clock that jumped to 30 before running callbacks would record 30 first.
        clock.schedule(20, [&] { at.push_back(clock.elapsed()); });
    });
    clock.advance(30);
    EXPECT_EQ(at, (std::vector<std::int64_t>{10, 30}));
    // Relies on each new ManualClock starting at the same local time.
    EXPECT_EQ(clock.localNow(), ManualClock().localNow().addMSecs(30));
}

TEST(ManualClock, CancelledCallbackNeverRuns) {
    ManualClock clock;
    int runs = 0;
    auto id = clock.schedule(10, [&] { ++runs; });
    clock.cancel(id);
    clock.cancel(id);  // twice is harmless
    clock.advance(100);
    EXPECT_EQ(runs, 0);
}

TEST(Delay, StartWhilePendingKeepsTheFirstDeadlineAndFiresOnce) {
    ManualClock clock;
    int ticks = 0;
    Delay delay(clock, 100, [&] { ++ticks; });
    delay.start();
    clock.advance(60);
    // At 60 the run due at 100 is still pending and stays; a restart would move it to 160 and
    // leave the count at 0.
    delay.start();
    clock.advance(40);
    EXPECT_EQ(ticks, 1);
    clock.advance(200);
    EXPECT_EQ(ticks, 1);
}

TEST(Delay, StartFromInsideItsOwnTickDoesNotFireAgain) {
    ManualClock clock;
    int ticks = 0;
    Delay delay(clock, 100);
    // Set after construction because it captures delay. If the inner start counted, 1000 would
    // bring ten ticks.
    delay.setHandler([&] { ++ticks; delay.start(); });
    delay.start();
    clock.advance(1000);
    EXPECT_EQ(ticks, 1);
    delay.start();  // outside the tick it starts again
    clock.advance(100);
    EXPECT_EQ(ticks, 2);
}

TEST(Delay, StopCancelsAPendingRun) {
    ManualClock clock;
    int ticks = 0;
    Delay delay(clock, 100, [&] { ++ticks; });
    delay.start();
    delay.stop();
    clock.advance(500);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(delay.isPending());
}

TEST(Delay, RunNowRunsAPendingRunOnceAndOnlyThen) {
    ManualClock clock;
    int ticks = 0;
    Delay delay(clock, 100, [&] { ++ticks; });
    delay.runNow();
    EXPECT_EQ(ticks, 0);
    delay.start();
    clock.advance(40);
    delay.runNow();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(delay.isPending());
    // The early run at 40 also takes the callback off the clock, so nothing is left for 100.
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(500);
    EXPECT_EQ(ticks, 1);
}

TEST(Ticker, CountedTickerTicksItsCountAtItsInterval) {
    ManualClock clock;
    std::vector<std::int64_t> at;
    Ticker ticker(clock, 10, [&] { at.push_back(clock.elapsed()); });
    ticker.start(8);
    clock.advance(1000);
    EXPECT_EQ(at, (std::vector<std::int64_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_FALSE(ticker.isRunning());
}

TEST(Ticker, EndlessTickerRepeatsUntilStopped) {
    ManualClock clock;
    int ticks = 0;
    Ticker ticker(clock, 1000, [&] { ++ticks; });
    ticker.start();
    clock.advance(3500);
    EXPECT_EQ(ticks, 3);
    ticker.stop();
    clock.advance(5000);
    EXPECT_EQ(ticks, 3);
}

TEST(Ticker, TickDueWhileThePreviousIsHandledIsDropped) {
    ManualClock clock;
    int ticks = 0;
    Ticker ticker(clock, 10);
    // The first tick, at 10, moves the clock on to 45 from inside the handler; what falls due at
    // 20, 30 and 40 is lost, not queued.
    ticker.setHandler([&] {
        ++ticks;
        // A handler that pumps the clock (a modal box would) while ticks come due.
        if (ticks == 1) clock.advance(35);
    });
    ticker.start();
    clock.advance(10);
    EXPECT_EQ(ticks, 1);
    clock.advance(10);
    EXPECT_EQ(ticks, 2);
}

// The tests run on libraries built with their Q_ASSERT contracts checked (the
// test command's VELMORA_ASSERTS; a release build leaves them out): there a
// broken contract of a library ends the program.
TEST(ContractsDeathTest, ABrokenContractOfALibraryEndsTheProgram) {
#ifndef QT_FORCE_ASSERTS
    GTEST_SKIP() << "built without the contracts (VELMORA_ASSERTS=OFF)";
#else
    // This style runs the test binary anew for the child instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ManualClock clock;
    Ticker ticker(clock, 10, [] {});
    // The pattern is matched against the child's error output, so rewording the asserted condition
    // breaks this test.
    EXPECT_DEATH(ticker.start(-1), "count >= 0");
#endif
}
