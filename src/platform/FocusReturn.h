#pragma once

#include <QPointer>
#include <QWidget>

namespace velmora {

// Kept around a modal box or dialog: when it has closed, however it was
// closed, the window it was opened from is active again and the control that
// had the focus has it back (see giveFocusBack()). A box about a field, one
// painted invalid since the user's last key or click (before the box, or
// right after it), puts the focus on that field instead, its text selected.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    // The window a box or dialog opened now belongs to: the active one, or,
    // while the window system has activated none of ours, the window of the
    // control that has the focus.
    static QWidget* currentWindow();

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
    QPointer<QWidget> field_;
};

// paintField() tells of every field it paints, valid or invalid.
void notePaintedField(QWidget* field, bool invalid);

// Activates the window of `field` and puts the focus on it, its text
// selected. Returns false, changing nothing, where it cannot take the focus.
bool focusField(QWidget* field);

// A box about a field of `window` closed while the window took no input (a
// form in its database conversation), so the field could not take the focus
// then: it takes it now, as focusField() gives it, unless the user has pressed
// a key or clicked, or another box has shown, since. False where there is none
// or it still cannot take the focus.
bool focusAwaitedField(const QWidget* window);

// Gives the keyboard back to `control` in `window` after something over it
// has closed: the window is activated and the control gets the focus. The
// window system's answer may come late, or not at all (a dialog closed with a
// typed path and Enter can leave the window system's focus on the window
// while no activation reaches the program): until the user's next key or
// click, for a moment, an activation that arrives still ends on the control,
// and where none of the program's windows is active the window is made
// active here. Another window of the program that becomes active meanwhile
// (a box over it) is left alone.
void giveFocusBack(QWidget* window, QWidget* control);

// A popup menu opened from `control` has run and closed, and its choice has
// opened no window of its own. Where the window system has not answered that
// yet (the closed menu still reported active), the keyboard goes back to
// `control` now, as giveFocusBack() gives it.
void giveFocusBackAfterMenu(QWidget* control);

// How long giveFocusBack() waits for the window system's late answer (1.5 s
// by default). A test on a machine of unknown speed sets it long, so only the
// events it sends end the wait; 0 or less puts the default back.
void setFocusReturnWait(int ms);

}  // namespace velmora
