#pragma once

#include "platform/Clock.h"
#include "platform/UserRequests.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace velmora {

// The life of the user's requests of one kind: the presses of one form, the
// group removals of one page. A request starts at once or waits in line; it
// runs as steps, the first when it starts and each further one after a delay
// (after()); it ends exactly once: when a step returns with no step of it to
// come, or when it is cancelled or replaced. There is no other way to end it,
// so no path out of a request can forget to, and every end starts the next
// request in line.
//
// A step may show a box: a real box runs its own event loop, so anything can
// happen meanwhile. A request cancelled or replaced while one of its steps is
// under way ends when that step returns; the step can ask isCancelled() after
// its box.
//
// A line given the instance's UserRequests holds each request there from its
// submit until it is carried out (carriedOut()) or ends. One that ends
// without being carried out, neither cancelled nor replaced, was refused or
// failed: its box or its text told the user so, and a close waiting for it
// stops.
class RequestLine {
public:
    enum class Order {
        // Every request is carried out, each after the ones asked before it;
        // one asked again (the same key) while it runs or waits joins it.
        Queue,
        // The latest request decides: a new one replaces one that waits (in
        // line, or for its next step); one whose step is under way (a
        // statement, a box) ends first, then the latest asked meanwhile starts.
        Latest,
    };
    using Step = std::function<void()>;

    RequestLine(Clock& clock, Order order, UserRequests* users = nullptr);
    ~RequestLine();
    RequestLine(const RequestLine&) = delete;
    RequestLine& operator=(const RequestLine&) = delete;

    // A request of the user's, whose first step is `start`.
    void submit(Step start, const QString& key = {});
    // Inside a step of the running request: it goes on with `next` `ms`
    // milliseconds later. Ignored for a cancelled request.
    void after(int ms, Step next);
    // The same, except where this request replaced one that was waiting for
    // its next step: then `next` comes when that step would have come, so a
    // later press does not put off what the earlier one was waiting for.
    void afterKeepingTime(int ms, Step next);
    // Ends the running request: its steps to come are dropped (one under way
    // ends it when it returns). The next in line starts then.
    void cancel();
    // Cancels the running request and drops those in line.
    void clear();
    // Inside a step: the running request is carried out (what the user asked
    // is done, after any box of it), the user answered it otherwise (a
    // Cancel), or it has nothing to do. What is left of it (a form standing
    // with its outcome before it hides) holds no close.
    void carriedOut();

    bool isRunning() const { return running_.has_value(); }
    // The running request was cancelled or replaced while a step of it was
    // under way: what is left of that step must not act on its own.
    bool isCancelled() const { return running_ && running_->cancelled; }
    std::size_t waiting() const { return line_.size(); }

    // Run when a request starts, and when it ends (before the next starts).
    void setOnStart(std::function<void()> onStart) { onStart_ = std::move(onStart); }
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

private:
    struct Waiting {
        Step start;
        QString key;
        int replacedStepIn = -1;  // ms left of the step of the request it replaced
        UserRequest asked;
    };
    struct Running {
        QString key;
        int replacedStepIn = -1;
        UserRequest asked;
        std::uint64_t serial = 0;
        int stepsUnderWay = 0;
        bool cancelled = false;
        // The steps to come: our token -> the clock's timer.
        std::map<std::uint64_t, Clock::TimerId> pending;
    };

    void startNext();
    void runStep(const Step& step);
    // Ends the running request when nothing of it is under way or to come.
    void settle();
    void end();
    void dropPending();

    Clock& clock_;
    const Order order_;
    UserRequests* users_;
    std::deque<Waiting> line_;
    std::optional<Running> running_;
    std::uint64_t serial_ = 0;
    std::uint64_t token_ = 0;
    std::function<void()> onStart_, onEnd_;
};

}  // namespace velmora
