#pragma once

#include "platform/FocusReturn.h"
#include "platform/InputTime.h"

#include <cstdint>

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
// It also notes when the box was shown, on the clock the user's input is
// stamped with, and, once answered, where it stands among the texts and
// boxes the program put before the user (nextShownOrder()): what a request
// that ends right after its box told the user with, and from when.
class OpenBox {
public:
    explicit OpenBox(const QString& text);
    ~OpenBox();
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    struct Answered {
        std::uint64_t order = 0;  // 0: no box answered yet
        InputTime::Stamp shownAt = 0;
    };
    // The box answered last.
    static Answered lastAnswered();

private:
    FocusReturn focusReturn_;
    QString text_;
    InputTime::Stamp shownAt_;
};

// The answer of a set's first button.
BoxAnswer firstAnswer(BoxButtons set);

}  // namespace velmora
