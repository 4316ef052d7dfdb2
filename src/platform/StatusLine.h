#pragma once

#include <QLabel>

namespace velmora {

class StatusText;

// The status line of a window: a label to the eye, a status bar to assistive
// technology. Each outcome is announced as a notification of its own of the
// status bar, so a screen reader speaks it without the user moving the focus:
// every text set for something the user did, once and in order, also when it
// equals the text shown. Not announced: a text told already at this or the
// previous showing with no key or click of the user since (a list read twice
// has one outcome), and a text a box has just shown (the box has said it).
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    // Shows `text`, sized to it, and announces it.
    void showText(const QString& text);
    // Shows the text `status` holds now and announces every text set in it
    // since the last call, oldest first.
    void showText(StatusText& status);

    // A message box shows `text` from now / no longer (MessageBoxes): until
    // the user's next key or click after it has closed, the status line does
    // not announce that text again.
    static void noteBoxShown(const QString& text);
    static void noteBoxClosed(const QString& text);

private:
    void show(const QString& text);
    void startBatch();
    void tell(const QString& news);

    // The texts told at this and at the previous showing, while the user has
    // pressed nothing since toldAt_.
    QStringList toldNow_;
    QStringList toldBefore_;
    quint64 toldAt_ = 0;
};

}  // namespace velmora
