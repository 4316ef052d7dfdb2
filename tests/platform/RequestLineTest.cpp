#include "platform/RequestLine.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace velmora;

namespace {

// A line whose requests write what they do into `log`: "+" when one starts,
// "-" when it ends, and each step's own word.
struct Line {
    explicit Line(RequestLine::Order order) : line(clock, order) {
        line.setOnStart([this] { log << QStringLiteral("+"); });
        line.setOnEnd([this] { log << QStringLiteral("-"); });
    }
    // A request of two steps 100 ms apart, its steps named `name`1 and `name`2.
    RequestLine::Step twoSteps(const QString& name) {
        return [this, name] {
            log << name + QLatin1Char('1');
            line.after(100, [this, name] { log << name + QLatin1Char('2'); });
        };
    }
    // A request refused at once ("name!"): its only step returns with nothing to come.
    RequestLine::Step refused(const QString& name) {
        return [this, name] { log << name + QLatin1Char('!'); };
    }
    ManualClock clock;
    RequestLine line;
    QStringList log;
};

QStringList words(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

// Every path out of a request ends it once and starts the next in line.
TEST(RequestLine, EveryPathEndsTheRequestOnceAndStartsTheNext) {
    struct Case {
        const char* name;
        RequestLine::Order order;
        std::function<void(Line&)> run;
        const char* log;
    };
    using O = RequestLine::Order;
    const Case cases[] = {
        {"carried out", O::Queue,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.clock.advance(100);
         },
         "+ a1 a2 -"},
        {"refused at once, the next starts in its turn", O::Queue,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.line.submit(l.refused(QStringLiteral("b")));
             l.line.submit(l.twoSteps(QStringLiteral("c")));
             l.clock.advance(300);
         },
         "+ a1 a2 - + b! - + c1 c2 -"},
        {"queued requests each run after the one before", O::Queue,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.clock.advance(50);
             l.line.submit(l.twoSteps(QStringLiteral("b")));
             l.clock.advance(50);
             l.clock.advance(100);
         },
         "+ a1 a2 - + b1 b2 -"},
        {"a later request replaces one waiting for its next step", O::Latest,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.clock.advance(50);
             l.line.submit(l.twoSteps(QStringLiteral("b")));
             l.clock.advance(300);
         },
         "+ a1 - + b1 b2 -"},
        {"a refused later request leaves nothing of the earlier one", O::Latest,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.clock.advance(50);
             l.line.submit(l.refused(QStringLiteral("b")));
             l.clock.advance(300);
         },
         "+ a1 - + b! -"},
        {"cancelled between its steps", O::Queue,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.line.submit(l.twoSteps(QStringLiteral("b")));
             l.clock.advance(50);
             l.line.cancel();
             l.clock.advance(300);
         },
         "+ a1 - + b1 b2 -"},
        {"cleared: the running one ends, none in line runs", O::Queue,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")));
             l.line.submit(l.twoSteps(QStringLiteral("b")));
             l.line.clear();
             l.clock.advance(300);
         },
         "+ a1 -"},
        {"asked again while it runs or waits: joins it", O::Queue,
         [](Line& l) {
             l.line.submit(l.twoSteps(QStringLiteral("a")), QStringLiteral("a"));
             l.line.submit(l.twoSteps(QStringLiteral("b")), QStringLiteral("b"));
             l.line.submit(l.twoSteps(QStringLiteral("a")), QStringLiteral("a"));
             l.line.submit(l.twoSteps(QStringLiteral("b")), QStringLiteral("b"));
             l.clock.advance(300);
         },
         "+ a1 a2 - + b1 b2 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line l(c.order);
        c.run(l);
        EXPECT_EQ(l.log, words(c.log));
        EXPECT_FALSE(l.line.isRunning());
        EXPECT_EQ(l.line.waiting(), 0u);
        EXPECT_EQ(l.clock.pending(), 0u);
    }
}

// A box inside a step runs its own event loop: a request asked meanwhile
// waits for the step, and the step learns that it was replaced.
TEST(RequestLine, ARequestAskedDuringAStepWaitsForItAndTheLatestWins) {
    Line l(RequestLine::Order::Latest);
    bool replacedSeen = false;
    l.line.submit([&] {
        l.log << QStringLiteral("a1");
        // The user presses twice while a box of the step is open.
        l.line.submit(l.twoSteps(QStringLiteral("b")));
        l.line.submit(l.twoSteps(QStringLiteral("c")));
        replacedSeen = l.line.isCancelled();
        // Nothing of a replaced request goes on.
        l.line.after(100, [&] { l.log << QStringLiteral("a2"); });
    });
    l.clock.advance(500);
    EXPECT_TRUE(replacedSeen);
    EXPECT_EQ(l.log, words("+ a1 - + c1 c2 -"));
}

TEST(RequestLine, QueuedRequestAskedDuringAStepRunsAfterIt) {
    Line l(RequestLine::Order::Queue);
    l.line.submit([&] {
        l.log << QStringLiteral("a1");
        l.line.submit(l.refused(QStringLiteral("b")));
        EXPECT_FALSE(l.line.isCancelled());
        l.line.after(100, [&] { l.log << QStringLiteral("a2"); });
    });
    EXPECT_EQ(l.log, words("+ a1"));
    l.clock.advance(100);
    EXPECT_EQ(l.log, words("+ a1 a2 - + b! -"));
}

// Two steps to come at once (a highlight and the next statement): the
// request ends after the last of them.
// A later request that replaces one waiting for its step keeps that step's
// time where it asks to: a second press does not put the first's count off.
TEST(RequestLine, AReplacingRequestCanKeepTheReplacedStepsTime) {
    Line l(RequestLine::Order::Latest);
    const auto counted = [&l](const QString& name, bool keep) {
        return [&l, name, keep] {
            const auto next = [&l, name] { l.log << name + QStringLiteral("@") + QString::number(l.clock.elapsed()); };
            if (keep)
                l.line.afterKeepingTime(300, next);
            else
                l.line.after(300, next);
        };
    };
    l.line.submit(counted(QStringLiteral("a"), true));
    l.clock.advance(100);
    l.line.submit(counted(QStringLiteral("b"), true));
    l.clock.advance(100);
    l.line.submit(counted(QStringLiteral("c"), true));
    l.clock.advance(1000);
    // Alone, or after a request under way, a request takes its own time.
    l.line.submit(counted(QStringLiteral("d"), true));
    l.clock.advance(1000);
    l.line.submit(counted(QStringLiteral("e"), true));
    l.clock.advance(100);
    l.line.submit(counted(QStringLiteral("f"), false));
    l.clock.advance(1000);
    EXPECT_EQ(l.log, words("+ - + - + c@300 - + d@1500 - + - + f@2600 -"));
}

TEST(RequestLine, EndsOnlyWhenNoStepIsToCome) {
    Line l(RequestLine::Order::Queue);
    l.line.submit([&] {
        l.line.after(100, [&] { l.log << QStringLiteral("x"); });
        l.line.after(200, [&] { l.log << QStringLiteral("y"); });
    });
    l.clock.advance(100);
    EXPECT_TRUE(l.line.isRunning());
    l.clock.advance(100);
    EXPECT_EQ(l.log, words("+ x y -"));
}

TEST(RequestLine, DestroyedWithAStepToComeLeavesNoTimer) {
    ManualClock clock;
    int runs = 0;
    {
        RequestLine line(clock, RequestLine::Order::Queue);
        line.submit([&] { line.after(100, [&] { ++runs; }); });
        EXPECT_EQ(clock.pending(), 1u);
    }
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(200);
    EXPECT_EQ(runs, 0);
}
