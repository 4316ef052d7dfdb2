#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { None, Error, Question, Warning, Information };
enum class BoxAnswer { Ok, Cancel, Yes, No };

struct BoxRequest {
    QString text;
    QString caption;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    int defaultButton = 0;  // index into the button set, from the left
};

// Modal message boxes; the answer is returned after the box has closed.
// Closing an OK/Cancel or Yes/No/Cancel box with Escape or its close box gives Cancel.
// Both implementations give the focus back as FocusReturn tells, and keep the
// status line from saying the box's text again (StatusLine).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual BoxAnswer show(const BoxRequest& request) = 0;

    BoxAnswer show(const QString& text, const QString& caption,
                   BoxButtons buttons = BoxButtons::Ok, BoxIcon icon = BoxIcon::None,
                   int defaultButton = 0) {
        return show(BoxRequest{text, caption, buttons, icon, defaultButton});
    }
};

// Real boxes (QMessageBox) with Russian button texts.
class QtMessageBoxes : public MessageBoxes {
public:
    BoxAnswer show(const BoxRequest& request) override;
    using MessageBoxes::show;
};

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
