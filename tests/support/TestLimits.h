#pragma once

namespace velmora::test {

// What ends a test that would never end by itself, decided by what the test's
// own processes do and never by how long it took by the clock on the wall: on
// a machine busy with other work every test takes longer, but it still moves.
//
// - A test that runs on and on (a loop that never ends) uses processor time:
//   the test's processes and their children together may use kBudgetSeconds
//   of it. Processor time is what the test itself does; other work on the
//   machine hardly adds to it: the test that uses most, the import's
//   stop-at-every-step sweep, uses about half a minute of it on an idle
//   machine as at a load of 60 on eight processors.
// - A test that waits for what never comes (a box nobody answers, a child
//   nobody lets go) uses none: when its processes together use less than
//   kIdleLimitMs of processor time in kIdleSeconds, it is stopped. A busy
//   machine still gives every process that can run its share (at a load of a
//   thousand on eight processors, seconds in that time), and no test waits on
//   a clock: only for lock timeouts of a few seconds, and for the disk.
//
// Either way the test's processes are killed and the program ends, failed,
// naming the test.
class TestLimits {
public:
    // Unless the environment sets others: a build run under a tool that slows
    // it down many times, the test of the limits themselves.
    static constexpr int kBudgetSeconds = 600;  // VELMORA_TEST_BUDGET_SECONDS
    static constexpr int kIdleSeconds = 600;    // VELMORA_TEST_IDLE_SECONDS
    static constexpr int kIdleLimitMs = 1000;

    // Runs the tests InitGoogleTest chose, each within the limits above; fails
    // when it ran none (a filter or a part of a split program that selects
    // nothing must not pass for a run).
    static int runAllTests();
};

}  // namespace velmora::test
