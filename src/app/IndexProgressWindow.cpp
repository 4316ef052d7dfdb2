/*
 * Lays out a notice with an operation line and a bar; the setters write straight into these two
 * widgets and the getters read them back, so no second copy of the progress exists.
 */
#include "app/IndexProgressWindow.h"

#include "app/Controls.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace velmora {

IndexProgressWindow::IndexProgressWindow(QWidget* parent)
    : FormWindow(QStringLiteral("IndexProgressWindow"), QStringLiteral("Индексация БД"), QRect(250, 250, 273, 138),
                 parent) {
    setFont(uiFont(8));
    makeLabel(this, QStringLiteral("NoticeLabel"), QStringLiteral("Идёт индексация БД. Пожалуйста,подождите..."), 10, 15);
    makeLabel(this, QStringLiteral("OperationCaption"), QStringLiteral("Текущая операция:"), 10, 40);
    operation_ = makeLabel(this, QStringLiteral("OperationLabel"), QStringLiteral("Таблица 0 из 0"), 125, 40);

    // The window, as parent, deletes the bar.
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setGeometry(15, 70, 235, 20);
    bar_->setOrientation(Qt::Horizontal);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setStyleSheet(QStringLiteral(
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #ffffff, stop:1 #00ff00); }"));
}

void IndexProgressWindow::setPosition(int position) {
    // QProgressBar ignores a value outside its range, so without the clamp 130 would leave the bar
    // where it stood; with it the bar goes to 100.
    bar_->setValue(std::clamp(position, 0, 100));
}

void IndexProgressWindow::setOperation(const QString& text) {
    operation_->setText(text);
    // Nothing else here resizes the label, so a text longer than the last could be cut off.
    operation_->adjustSize();
}

// Gives the clamped value: 0 after setPosition(-5).
int IndexProgressWindow::position() const { return bar_->value(); }

QString IndexProgressWindow::operation() const { return operation_->text(); }

}  // namespace velmora
