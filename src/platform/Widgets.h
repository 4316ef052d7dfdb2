#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QWidget>

#include <QPointer>

class QComboBox;
class QLabel;
class QKeyEvent;
class QLineEdit;

namespace velmora {

// Background of a field whose check failed / passed.
inline const QColor kInvalidFieldColour(108, 237, 255);
inline const QColor kValidFieldColour(255, 255, 255);

// Paints the background of an edit box or similar field while it takes
// input; disabled (its form greyed during a save, say) it is drawn as any
// disabled box, and the colour, painted before or meanwhile, shows again when
// it is enabled. A drop-down list that cannot be typed into shows the colour
// where it shows its item, also in a style that draws such a list as a
// button (Fusion).
void paintField(QWidget* field, const QColor& colour);

// "MS Sans Serif" at the given point size; "Tahoma" 8 for tooltips. Where the
// loaded "MS Sans Serif" is a bitmap font without a strike for the size, or the
// screen is scaled, it is the scalable stand-in, so every text shows at its
// own size and stays crisp.
QFont uiFont(int pointSize = 8, bool bold = false);
QFont tooltipFont();

// Folder of Debian's fonts-wine TrueType files.
inline constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";

// Makes "MS Sans Serif" and "Tahoma" available with the metrics the window
// geometry was drawn for: the metric-compatible TrueType files in `folder`
// are loaded as application fonts; a family whose file is missing falls back
// to a metric-compatible installed font. Then the application font and the
// tooltip font are set, so no control depends on the desktop's default font.
// Returns the families loaded from `folder`.
QStringList loadUiFonts(const QString& folder = QString::fromLatin1(kWineFontFolder));

// Makes the open list of `list` at least as wide as its longest item, so a
// long name is read whole when picking; the closed box keeps its geometry.
// Call it after the items are filled.
void fitPopupToItems(QComboBox* list);

// Screen readers read `control` by its visible caption: `label` takes it as
// its buddy (read as "labelled by", except for a drop-down list, which is read
// by its name and chosen item: see installAccessibility()) and `control` gets
// the caption as its accessible name, or `name` where the caption alone would
// not tell it apart. Does nothing when either is missing.
void labelControl(QLabel* label, QWidget* control, const QString& name = {});
// The same with the label of `window` named `labelName`.
void labelControl(const QWidget* window, const QString& labelName, QWidget* control, const QString& name = {});

// The value box of a parameter line, named `parameter` ("Параметр 3") for
// screen readers until its line shows a definition.
void nameParameterBox(QWidget* box, const QString& parameter);
// The line now shows `symbol` and `unit`: "Параметр 3: Uобр, В".
void showDefinitionInName(QWidget* box, const QString& symbol, const QString& unit);

// Where a box draws its text, and where a list draws its shown item.
QRect textArea(const QLineEdit* box);
QRect textArea(const QComboBox* list);

// While its width cuts the text of `box` (or the shown item of `list`), its
// tooltip shows the tooltip it has now and the whole text on a line below.
void tipWholeTextWhenCut(QLineEdit* box);
void tipWholeTextWhenCut(QComboBox* list);
// Makes an edit box read-only and draws it so, on the window's face colour
// instead of the white of a box that takes typing.
void showAsReadOnly(QLineEdit* box);

// Enter or Return on a focused push button of `window` presses that button.
// Returns true when it did. (Only dialogs do this in Qt by themselves.)
bool pressFocusedButton(QWidget* window, QKeyEvent* event);

// The first control of `window`, in Tab order, that takes typing or a choice
// (an edit box or drop-down list that is shown, enabled and not read-only);
// nullptr when there is none.
QWidget* firstField(QWidget* window);

// Loads Qt's own Russian texts (file dialogs and the like), once. Returns
// whether they were found.
bool loadQtTranslations();

// A simple drawn window icon, distinct per number (0: the main window).
QIcon windowIcon(int number);

// A top-level form: fixed single border, cannot be resized or maximised.
// Its close box only hides it, and so does Escape; hiding re-activates the
// window that was active at the latest request to show it, the focus where it
// was there (giveFocusBack()). Enter presses the focused button. Shown and
// hidden, never run modally. Opening it puts the focus on its first field.
// It is a dialog of the window of its parent: kept above that window, by the
// window manager and, where there is none, by raising it again whenever that
// window is raised (the forms used last on top).
class FormWindow : public QWidget {
    Q_OBJECT
public:
    FormWindow(const QString& objectName, const QString& caption, const QRect& geometry,
               QWidget* parent = nullptr);
    // 0 hides; any other value shows and brings to the front.
    void setShown(int visible);
    // Puts the focus on the first field of what the form shows now, its text
    // selected.
    void focusFirstField();
    // From now on Tab follows the layout of what the form shows
    // (orderTabsByLayout), `actions` after the fields. Without it, Tab goes
    // in the order the controls were made, or as chainTabs() set it.
    void setTabFollowsLayout(const QList<QWidget*>& actions);
    // A press has started the form's database conversation: until
    // takeInputAgain() the form takes no input (greyed, as while an outcome
    // stands), so nothing typed or pressed meanwhile is lost behind it.
    // Showing or hiding the form does not end that. Escape and the close box
    // still hide it.
    void takeNoInput();
    // The conversation has ended and the form stays open: it takes input
    // again, the focus back on the control that had it (on the field a box of
    // the conversation was about, on the first field where the form was opened
    // afresh meanwhile). A hidden form, or one whose outcome stands, only
    // forgets the conversation. Nothing while the form takes input.
    void takeInputAgain();
    // The form's outcome stands until it hides: meanwhile it takes no input
    // (greyed: nothing the user types or presses is lost behind it). Showing
    // or hiding the form ends that; the end of its conversation does not.
    void standUntilHidden();

protected:
    // For a window whose Escape must do nothing.
    void setHidesOnEscape(bool hides) { hidesOnEscape_ = hides; }

    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void orderTabs();
    // Greyed while a conversation runs or an outcome stands.
    void updateInput();

    QPointer<QWidget> previousActive_;
    bool conversing_ = false;
    bool standing_ = false;
    // Where the focus goes back to when the conversation ends.
    QPointer<QWidget> keptFocus_;
    bool openedMeanwhile_ = false;
    bool hidesOnEscape_ = true;
    bool tabFollowsLayout_ = false;
    QList<QPointer<QWidget>> actions_;
};

}  // namespace velmora
