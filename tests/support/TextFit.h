#pragma once

#include <QString>

#include <vector>

class QComboBox;
class QWidget;

namespace velmora::test {

// Where the tests take the interface fonts from: $VELMORA_FONT_FOLDER, so that
// a run can stand in for a machine without them, else the program's folder.
QString testFontFolder();

// A text that its control cannot show whole.
struct ClippedText {
    QString window;   // object name of the control's window
    QString control;  // object name of the control (or its class when unnamed)
    QString text;
    int needed = 0;   // pixels the text takes, in the control's own font
    int room = 0;     // pixels the control gives it, cut by every enclosing widget
    QString describe() const;
};

// Every caption, label, check box, radio button, group-box title, line edit
// text and placeholder, combo item, menu item, tab and column header of
// `root` and of all its descendants (forms and dialogs included) whose text
// does not fit the room its control gives it.
// `checked`, when given, is increased by the number of texts measured.
std::vector<ClippedText> clippedTexts(QWidget* root, int* checked = nullptr);

// The pixels the open list of `list` gives an item's text: it is opened, its
// view measured less the item's text margins, and closed again.
int popupTextRoom(QComboBox* list);

// The application's style for one scope. The "Windows" style opens a combo
// box's list at the box's own width, where others widen it by themselves.
class ScopedStyle {
public:
    explicit ScopedStyle(const QString& style);
    ~ScopedStyle();
    ScopedStyle(const ScopedStyle&) = delete;
    ScopedStyle& operator=(const ScopedStyle&) = delete;

private:
    QString before_;
};

// All clipped texts, one per line, for a failure message.
QString describe(const std::vector<ClippedText>& clipped);

}  // namespace velmora::test
