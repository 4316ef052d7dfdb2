#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace velmora {

// A label sized to its text at x, y, in the forms' font.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y);

}  // namespace velmora
