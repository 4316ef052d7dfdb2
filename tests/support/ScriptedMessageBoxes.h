#pragma once

#include "platform/MessageBoxes.h"

#include <deque>
#include <functional>
#include <vector>

namespace velmora {

// Test boxes: every box shown is recorded; answers come from a queue of
// expectations. A box with no expectation left is recorded as unexpected and
// answered with the first button of its set.
// A real box runs the message loop while it is open: timers fire and the user
// may press things behind it. A test gives a box the same with `whileOpen`,
// run after the box is recorded and before it is answered (advance the
// manual clock, press a button); a box shown from there takes the next
// expectation, as a box over a box does.
class ScriptedMessageBoxes : public MessageBoxes {
public:
    using WhileOpen = std::function<void(const BoxRequest& request)>;

    // Expect a box whose text contains `textPart` (empty: any text) and answer it.
    void expect(BoxAnswer answer, const QString& textPart = {}, std::function<void()> whileOpen = {});
    // Run for every box while it is open, after the expectation's own action;
    // pass {} to stop.
    void setWhileOpen(WhileOpen whileOpen) { whileOpen_ = std::move(whileOpen); }
    BoxAnswer show(const BoxRequest& request) override;
    using MessageBoxes::show;

    const std::vector<BoxRequest>& shown() const { return shown_; }
    const std::vector<QString>& failures() const { return failures_; }
    std::size_t pendingExpectations() const { return script_.size(); }
    void clear() { shown_.clear(); failures_.clear(); script_.clear(); }

private:
    struct Step { BoxAnswer answer; QString textPart; std::function<void()> whileOpen; };
    std::deque<Step> script_;
    WhileOpen whileOpen_;
    std::vector<BoxRequest> shown_;
    std::vector<QString> failures_;
};

}  // namespace velmora
