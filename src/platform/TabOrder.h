#pragma once

#include <QList>

class QWidget;

namespace velmora {

// Side by side, controls at least this far apart stand in columns of their
// own; closer ones share a line (a value and its unit list).
inline constexpr int kColumnGap = 20;

// Sets the Tab order of what `window` shows now to its layout, read as one
// reads a form: where a free band at least kColumnGap wide parts the controls
// from top to bottom, column by column from the left; else line by line from
// the top, a line from the left; each column and line is read the same way
// in turn. A control that holds controls (a frame) is read as one, its
// controls in its place. `actions`, the buttons that act on the fields, come
// after every field, read the same way among themselves. Hidden controls
// keep their places and Tab passes over them, as over disabled ones.
void orderTabsByLayout(QWidget* window, const QList<QWidget*>& actions);

// Tab goes through `chain` in its order (hidden and disabled ones passed over).
void chainTabs(const QList<QWidget*>& chain);

}  // namespace velmora
