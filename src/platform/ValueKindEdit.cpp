#include "platform/ValueKindEdit.h"

#include <QKeyEvent>

#include <algorithm>

namespace velmora {

ValueKindEdit::ValueKindEdit(const QString& initial, QWidget* parent)
    : QLineEdit(initial, parent), acceptedText_(initial) {
    acceptedCursor_ = cursorPosition();
    // A number set by the program counts as accepted too, so an undone edit goes
    // back to it and not to an older text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (reads(now)) acceptedText_ = now;
    });
    connect(this, &QLineEdit::textEdited, this, &ValueKindEdit::onTextEdited);
    // A caret moved within the accepted text is where an undone edit puts it back.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (text() == acceptedText_) acceptedCursor_ = now;
    });
}

void ValueKindEdit::writeQuietly(const QString& text) {
    const int caret = cursorPosition();
    setText(text);
    setCursorPosition(std::min<int>(caret, int(text.size())));
    acceptedText_ = text;
    acceptedCursor_ = cursorPosition();
}

void ValueKindEdit::onTextEdited(const QString& text) {
    if (reads(text)) {
        acceptedText_ = text;
        acceptedCursor_ = cursorPosition();
    } else if (text.isEmpty()) {
        setText(QStringLiteral("0"));
        acceptedText_ = QStringLiteral("0");
        acceptedCursor_ = cursorPosition();
    } else if (reads(text + QLatin1Char('0'))) {
        // The start of a number, kept as typed.
    } else {
        const int caret = acceptedCursor_;
        setText(acceptedText_);
        setCursorPosition(caret);
    }
}

void ValueKindEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (reads(text())) writeQuietly(tidied(text()));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace velmora
