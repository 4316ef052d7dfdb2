#pragma once

#include "platform/Widgets.h"

class QLabel;
class QProgressBar;

namespace velmora {

// The small window shown while the tables are renumbered at shut-down.
class IndexProgressWindow : public FormWindow {
    Q_OBJECT
public:
    explicit IndexProgressWindow(QWidget* parent = nullptr);

    // Entry 0 is FormWindow::setShown. Entry 1: bar position, limited to 0..100.
    void setPosition(int position);
    // Entry 2: the current operation.
    void setOperation(const QString& text);

    int position() const;
    QString operation() const;
    QLabel* operationLabel() const { return operation_; }

private:
    QLabel* operation_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace velmora
