#pragma once

#include <QString>

class QAccessibleEvent;
class QWidget;

namespace velmora {

// What screen readers get beyond Qt's own accessibility, installed once
// (calling it again does nothing):
// - a drop-down list without typing is named by its purpose and its chosen
//   item ("Тип элемента (группа): Реле"), kept current, and is read by that
//   name, not by a label tied to it; its purpose is its accessible name, set
//   directly or by labelControl();
// - a status line (StatusLine) is a status bar named by its text.
void installAccessibility();

// The name a screen reader reads for a drop-down list: its purpose and its
// chosen item, or whichever of the two it has.
QString choiceListName(const QWidget* list);

// Announces `news` about `source` (a new status text, a new choice) as a
// notification of `source` that shows, so screen readers speak it wherever
// the focus is.
void announce(QWidget* source, const QString& news);

// Tells assistive technology of `event`, and the observer where one is set.
void tellAssistiveTechnology(QAccessibleEvent& event);
// Sees every event the program itself tells (tests: Qt passes events on only
// while a screen reader listens); nullptr: none.
using AccessibilityObserver = void (*)(QAccessibleEvent& event);
void setAccessibilityObserver(AccessibilityObserver observer);

}  // namespace velmora
