#pragma once

#include <QPointer>
#include <QWidget>

namespace velmora {

// Kept around a modal box or dialog: when it has closed, however it was
// closed, the window it was opened from is active again and the control that
// had the focus has it back. A box about a field, one painted invalid since
// the user's last key or click (before the box, or right after it), puts the
// focus on that field instead, its text selected.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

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

}  // namespace velmora
