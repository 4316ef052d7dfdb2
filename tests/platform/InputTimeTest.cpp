#include "platform/InputTime.h"
#include "support/WindowSystemClock.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace velmora;

namespace {

constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kWrap = std::int64_t(1) << 32;

using Server = test::WindowSystemClock;

}  // namespace

// A moment is compared with another at any distance the program's life
// allows: past half the 32-bit stamp's wrap, past a whole one, a year on;
// whether the server's clock crosses its wrap on the way or starts right
// before it; and where only the server's clock moved on (as faketime moves
// it), up to just under one wrap.
TEST(InputTime, aLaterMomentIsLaterAtAnyDistance) {
    struct Case {
        const char* label;
        std::int64_t start;
        std::int64_t distance;
        bool steadyToo;
    };
    const Case cases[] = {
        {"a millisecond", 100000, 1, true},
        {"just under half the wrap", 100000, (kWrap / 2) - 1, true},
        {"half the wrap", 100000, kWrap / 2, true},
        {"25 days", 100000, 25 * kDay, true},
        {"the whole wrap", 100000, kWrap, true},
        {"a wrap and a millisecond", 100000, kWrap + 1, true},
        {"a year", 100000, 365 * kDay, true},
        {"25 days across the wrap", kWrap - 1000, 25 * kDay, true},
        {"a millisecond across the wrap", kWrap - 1, 1, true},
        {"25 days, the server's clock alone", 100000, 25 * kDay, false},
        {"49 days, the server's clock alone, across the wrap", kWrap - 5000, 49 * kDay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Server server(c.start, 7);
        const InputTime::Moment first = InputTime::now();
        server.serverMs += c.distance;
        if (c.steadyToo) server.steadyMs += c.distance;
        const InputTime::Moment later = InputTime::now();
        EXPECT_EQ(later.at - first.at, c.distance);
        EXPECT_TRUE(InputTime::before(first, later));
        EXPECT_FALSE(InputTime::before(later, first));
        // An input the window system stamped a millisecond before the
        // reading, and one a millisecond after the first.
        const InputTime::Moment input = InputTime::ofInput(server.stamp(-1), server.sequence + 1);
        EXPECT_EQ(input.at, later.at - 1);
        EXPECT_FALSE(InputTime::before(input, first));
        EXPECT_TRUE(InputTime::before(first, input));
    }
}

// The clocks drift apart a little over months: the count of wraps is the
// nearest whole one, never one too many or too few.
TEST(InputTime, wrapsAreCountedThroughTheClocksDrift) {
    for (const std::int64_t drift : {-60000LL, 0LL, 60000LL}) {
        SCOPED_TRACE(drift);
        Server server(123456, 1);
        const InputTime::Moment first = InputTime::now();
        server.serverMs += 2 * kWrap + 5000;
        server.steadyMs += 2 * kWrap + 5000 + drift;
        EXPECT_EQ(InputTime::now().at - first.at, 2 * kWrap + 5000);
    }
}

// An input without a time (a close sent with CurrentTime) was made when it
// reached the program: ordered by the request count it carries against a
// reading, so one that reached the program before a reading came before
// what that reading marks, however late it is handled; one given no count
// reached it now.
TEST(InputTime, anInputWithoutATimeIsOrderedByWhereItReachedTheProgram) {
    Server server(100000, 500);
    const std::uint32_t beforeShown = server.sequence;
    server.pass(300);
    const InputTime::Moment shown = InputTime::now();
    server.pass(2000);
    const InputTime::Moment queued = InputTime::ofInput(0, beforeShown);
    EXPECT_TRUE(InputTime::before(queued, shown));
    EXPECT_EQ(queued.at, InputTime::now().at);  // no time given: made when handed over
    const InputTime::Moment after = InputTime::ofInput(0, server.sequence);
    EXPECT_FALSE(InputTime::before(after, shown));
    EXPECT_FALSE(InputTime::before(InputTime::ofInput(0), shown));
    // Given the same stamp as the reading, it is no earlier than it.
    EXPECT_FALSE(InputTime::before(InputTime::ofInput(server.stamp(-2000), server.sequence), shown));
}

// The request count is 32 bits too: across its wrap, and with the program's
// own requests counted in between, what reached the program later is later.
TEST(InputTime, theRequestCountIsCountedOnPastItsWrap) {
    Server server(100000, 0xFFFFFFF0u);
    const InputTime::Moment first = InputTime::now();
    server.sequence += 0x30;  // requests sent since, the count wrapping
    server.pass(10);
    const InputTime::Moment second = InputTime::now();
    EXPECT_GT(second.reached, first.reached);
    EXPECT_EQ(second.reached - first.reached, 0x31u);
    const InputTime::Moment input = InputTime::ofInput(0, 0xFFFFFFF5u);
    EXPECT_TRUE(InputTime::before(input, second));
    EXPECT_FALSE(InputTime::before(input, first));
}

// Of two inputs, the one made later is the later, and at one moment the
// one that reached the program later.
TEST(InputTime, ofTwoInputsTheLaterIsTheOneMadeLater) {
    EXPECT_TRUE(InputTime::earlier({10, 5}, {11, 1}));
    EXPECT_TRUE(InputTime::earlier({10, 5}, {10, 6}));
    EXPECT_FALSE(InputTime::earlier({10, 6}, {10, 6}));
    EXPECT_FALSE(InputTime::earlier({11, 1}, {10, 9}));
}
