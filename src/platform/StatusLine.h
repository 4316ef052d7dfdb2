#pragma once

#include <QLabel>

namespace velmora {

// The status line of a window: a label to the eye, a status bar to assistive
// technology. Each new text is announced as a notification of the status bar,
// so a screen reader speaks it without the user moving the focus.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    // Shows `text`, sized to it; a text that differs from the shown one is announced.
    void showText(const QString& text);
};

}  // namespace velmora
