#pragma once

#include "platform/FailureShown.h"
#include "platform/FocusReturn.h"

#include <QString>
#include <QStringList>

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
    // It tells the user how what they asked for ended, whichever button they
    // press: a box of one ОК always does; one of more buttons only where it
    // says so (its answer is no question).
    bool tellsOutcome = false;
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

// What every implementation does while a box is open: when it has closed,
// the focus goes back as FocusReturn tells, and until then (and the user's
// next key or click) the status line does not say the box's text again.
// It also tells FailureShown when the box was shown, whether it tells an
// outcome (BoxRequest::tellsOutcome), and when it was answered: a request
// that fails after its outcome box told the user from the moment its first
// such box came on the screen, whatever text it sets after it.
class OpenBox {
public:
    explicit OpenBox(const QString& text, bool tellsOutcome = false);
    explicit OpenBox(const BoxRequest& request)
        : OpenBox(request.text, request.tellsOutcome || request.buttons == BoxButtons::Ok) {}
    ~OpenBox();
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    // The box has just come on the screen: it was shown from now. (Until
    // then it counts as shown from when it was asked for.)
    void onScreen() { shown_.onScreen(); }

private:
    FocusReturn focusReturn_;
    QString text_;
    // Goes before the focus goes back.
    FailureShown::Box shown_;
};

// The answer of a set's first button.
BoxAnswer firstAnswer(BoxButtons set);

}  // namespace velmora
