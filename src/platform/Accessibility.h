#pragma once

#include <QString>
#include <QtGlobal>

class QAccessibleEvent;
class QObject;
class QWidget;

namespace velmora {

// What screen readers get beyond Qt's own accessibility, installed once
// (calling it again does nothing):
// - a drop-down list without typing is named by its purpose and its chosen
//   item ("Тип элемента (группа): Реле"), kept current, and is read by that
//   name, not by a label tied to it; its purpose is its accessible name, set
//   directly or by labelControl(). A choice made with the keys in the closed
//   list is announced; filling or presetting the list is not;
// - a status line (StatusLine) is a status bar named by its text;
// - every event, Qt's own and the program's, passes the program's screening
//   before assistive technology hears it (see AccessibilityScreen).
void installAccessibility();

// The name a screen reader reads for a drop-down list: its purpose and its
// chosen item, or whichever of the two it has.
QString choiceListName(const QWidget* list);

// Announces `news` about `source` (a new status text, a new choice) as a
// notification of `source` that shows, so screen readers speak it wherever
// the focus is. Each announcement is a notification of its own that keeps its
// text, so several in a row are each read as they were.
void announce(QWidget* source, const QString& news);

// Tells assistive technology of `event`, through the program's screening.
void tellAssistiveTechnology(QAccessibleEvent& event);
// Sees every event assistive technology is told, in order, once the
// program's screening has let it through: the program's own and, where the
// platform passes them on (also offscreen, for tests), Qt's. nullptr: none.
using AccessibilityObserver = void (*)(QAccessibleEvent& event);
void setAccessibilityObserver(AccessibilityObserver observer);

// Key presses and mouse presses the user has made so far (an event passed on
// to a parent may count twice): compare two readings to learn whether the
// user did anything in between.
quint64 userInputCount();
// The object the user's latest key press went to, while the latest input is
// that key press (a click since: nullptr).
QObject* lastKeyPressReceiver();

// `view` has just been emptied, its rows to come again: until the user's next
// key or click, or until it shows rows, its focus is no news.
void noteEmptiedForReload(QWidget* view);
// The program has made a row of the table `view` current (one found again in
// its list read anew): where the table has the focus, a screen reader reads
// that row as when an arrow key moves to it.
void tellCurrentRow(QWidget* view);

}  // namespace velmora
