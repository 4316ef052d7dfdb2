#include "platform/RequestLine.h"
#include "platform/UserRequests.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

using namespace velmora;

namespace {

// A line that holds its requests in the instance's UserRequests, and what
// the close would see of them: how many are unfinished after each step of
// the case, and how each ended ("done", "failed").
struct Held {
    explicit Held(RequestLine::Order order) : line(std::make_unique<RequestLine>(clock, order, &all)) {
        QObject::connect(&all, &UserRequests::ended,
                         [this](bool failed) { ends << QString::fromLatin1(failed ? "failed" : "done"); });
    }
    // A request whose first step asks for a second one 100 ms later; the
    // second is carried out (or not) and, with `standing`, leaves a third
    // 100 ms after it (a form hiding with its outcome).
    RequestLine::Step press(bool carriedOut, bool standing = false) {
        return [this, carriedOut, standing] {
            line->after(100, [this, carriedOut, standing] {
                if (carriedOut) line->carriedOut();
                if (standing) line->after(100, [] {});
            });
        };
    }
    void count() { unfinished << int(all.unfinished()); }

    ManualClock clock;
    UserRequests all;
    std::unique_ptr<RequestLine> line;
    QList<int> unfinished;
    QStringList ends;
};

}  // namespace

// A request holds the close from its submit until it is carried out or
// ends; one that ends by its own steps without being carried out was
// refused or failed; one cancelled, replaced or dropped was not.
TEST(UserRequests, aLinesRequestsAreHeldUntilCarriedOutAndEndFailedOnlyByTheirOwnSteps) {
    using O = RequestLine::Order;
    struct Case {
        const char* name;
        O order;
        std::function<void(Held&)> run;
        QList<int> unfinished;
        const char* ends;
    };
    const Case cases[] = {
        {"carried out", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(true));
             h.count();
             h.clock.advance(100);
             h.count();
         },
         {1, 0}, "done"},
        {"refused: ended by its steps, never carried out", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(false));
             h.count();
             h.clock.advance(100);
             h.count();
         },
         {1, 0}, "failed"},
        {"carried out, its outcome still standing: no longer held", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(true, true));
             h.clock.advance(100);
             h.count();
             EXPECT_TRUE(h.line->isRunning());
             h.clock.advance(100);
             h.count();
         },
         {0, 0}, "done"},
        {"a request waiting in line is held too", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(true));
             h.line->submit(h.press(false));
             h.count();
             h.clock.advance(100);
             h.count();
             h.clock.advance(100);
             h.count();
         },
         {2, 1, 0}, "done failed"},
        {"asked again with its key: one request", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(true), QStringLiteral("k"));
             h.line->submit(h.press(true), QStringLiteral("k"));
             h.count();
             h.clock.advance(100);
             h.count();
         },
         {1, 0}, "done"},
        {"cancelled", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(false));
             h.line->cancel();
             h.count();
         },
         {0}, "done"},
        {"replaced by a later press", O::Latest,
         [](Held& h) {
             h.line->submit(h.press(false));
             h.line->submit(h.press(true));
             h.count();
             h.clock.advance(100);
             h.count();
         },
         {1, 0}, "done done"},
        {"the line goes with its requests", O::Queue,
         [](Held& h) {
             h.line->submit(h.press(false));
             h.line->submit(h.press(false));
             h.line.reset();
             h.count();
         },
         {0}, "done done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held h(c.order);
        c.run(h);
        EXPECT_EQ(h.unfinished, c.unfinished);
        EXPECT_EQ(h.ends.join(QLatin1Char(' ')), QString::fromLatin1(c.ends));
    }
}

// A request held alone (a page's statement, a dialog's press, the import)
// ends once, however it is let go; one that outlives the instance's shared
// values (a form a test keeps) reaches nothing.
TEST(UserRequests, aRequestEndsOnceWhateverLetsItGo) {
    auto all = std::make_unique<UserRequests>();
    QStringList ends;
    QObject::connect(all.get(), &UserRequests::ended,
                     [&ends](bool failed) { ends << QString::fromLatin1(failed ? "failed" : "done"); });
    UserRequest failed(*all);
    UserRequest moved(*all);
    {
        UserRequest dropped(*all);
        EXPECT_EQ(all->unfinished(), 3u);
    }
    failed.failed();
    failed.done();
    UserRequest taker = std::move(moved);
    EXPECT_FALSE(moved.isOpen());
    EXPECT_TRUE(taker.isOpen());
    EXPECT_EQ(all->unfinished(), 1u);
    taker = UserRequest(*all);
    EXPECT_EQ(all->unfinished(), 1u);
    EXPECT_EQ(ends, (QStringList{"done", "failed", "done"}));
    all.reset();
    taker.failed();
    EXPECT_EQ(ends.size(), 3);
}
