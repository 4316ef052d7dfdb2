#include "stock/QuantityBox.h"

#include "platform/Text.h"

#include <QKeyEvent>

namespace velmora {

QuantityBox::QuantityBox(QWidget* parent) : QLineEdit(QStringLiteral("0"), parent), acceptedText_(QStringLiteral("0")) {
    acceptedCursor_ = cursorPosition();
    connect(this, &QLineEdit::textEdited, this, &QuantityBox::onTextEdited);
    // A caret moved within the accepted text is where an undone edit puts it back.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (text() == acceptedText_) acceptedCursor_ = now;
    });
}

std::optional<int> QuantityBox::value() const { return integerValue(text()); }

void QuantityBox::onTextEdited(const QString& text) {
    if (integerValue(text)) {
        acceptedText_ = text;
        acceptedCursor_ = cursorPosition();
    } else if (text.isEmpty()) {
        setText(QStringLiteral("0"));
        acceptedText_ = QStringLiteral("0");
        acceptedCursor_ = cursorPosition();
    } else if (integerValue(text + QLatin1Char('0'))) {
        // "+", "-", "$", "0x": the start of a number, kept as typed.
    } else {
        const int caret = acceptedCursor_;
        setText(acceptedText_);
        setCursorPosition(caret);
    }
}

void QuantityBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter only tidies the number; it never confirms the dialog.
        if (const auto v = value()) {
            setText(QString::number(*v));
            acceptedText_ = text();
            acceptedCursor_ = cursorPosition();
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace velmora
