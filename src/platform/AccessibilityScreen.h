#pragma once

#include "platform/Accessibility.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAccessibleEvent;
class QTableView;

namespace velmora {

// Every accessibility event passes here before assistive technology hears it:
// Qt's own through the update handler (while a screen reader listens) or
// through the program's accessible bridge (on platforms without a
// screen-reader bridge of their own), the program's through either.
//
// What it changes, so that a screen reader reads what happened:
// - a text box that takes the focus is told of as focused before any caret
//   or selection move of it: until its focus event has gone out, those wait;
// - a table's focus waits until the event loop has done what is queued (the
//   loop is about to wait): a table emptied for a reload meanwhile, or with
//   a window opened over it, is no news and is not told of; otherwise the
//   table is told of with its current row, so the row is read as when the
//   arrow keys move to it;
// - a control given the focus back by a menu or list that closes, which Qt
//   does not tell where the control kept it meanwhile, is told of;
// - a focus event of another control drops a table's focus still waiting;
// - a control that takes no input (greyed, or in a form greyed while its save
//   talks to the database) has no focus or caret to tell: Qt tells the focus
//   a greyed form takes from its control as if the control took it.
// Everything else goes out at once, in order.
class AccessibilityScreen : public QObject {
    Q_OBJECT
public:
    static AccessibilityScreen& instance();

    // The update handler, the watch on input and the idle step; once.
    void install();

    // `toPlatform`: the event came through the update handler and still has
    // to reach the platform; from the bridge it has reached it already.
    void screen(QAccessibleEvent* event, bool toPlatform);
    // The event loop is about to wait: what waits goes out or is dropped.
    void settle();

    void setObserver(AccessibilityObserver observer) { observer_ = observer; }
    quint64 inputCount() const { return inputCount_; }
    QObject* lastKeyPressReceiver() const { return lastKeyReceiver_; }
    void noteEmptiedForReload(QWidget* view);
    // The program has made a row of `view` current: told as an arrow key's move.
    void tellCurrentRow(QTableView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccessibilityScreen() = default;

    // A caret or selection move kept until its box's focus event.
    struct HeldTextEvent {
        QPointer<QObject> object;
        int type;
        int cursor, start, end;
        bool toPlatform;
    };
    struct HeldTableFocus {
        QPointer<QTableView> view;
        bool ownFocus;  // the table itself, not only a cell, took the focus
        bool toPlatform;
        quint64 windowsShown;  // windowsShown_ when it came
    };
    struct EmptiedView {
        QPointer<QWidget> view;
        quint64 atInput;
    };

    void deliver(QAccessibleEvent* event, bool toPlatform);
    void focusDelivered(QObject* object);
    void releaseTextEvents(QObject* object);
    void tellTableFocus(const HeldTableFocus& held);
    bool emptiedForReload(QTableView* view) const;

    AccessibilityObserver observer_ = nullptr;
    bool installed_ = false;
    quint64 inputCount_ = 0;
    quint64 windowsShown_ = 0;  // windows (not menus) shown so far
    QPointer<QObject> lastKeyReceiver_;
    QPointer<QObject> takingFocus_;
    std::vector<HeldTextEvent> heldText_;
    std::vector<HeldTableFocus> heldTables_;
    std::vector<EmptiedView> emptied_;
};

}  // namespace velmora
