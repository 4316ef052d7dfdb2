#include "forms/parts/PartEditValueBox.h"

#include "platform/Text.h"

#include <QKeyEvent>

#include <algorithm>

namespace velmora {

PartEditValueBox::PartEditValueBox(QWidget* parent)
    : QLineEdit(QStringLiteral("0.000"), parent), acceptedText_(QStringLiteral("0.000")) {
    acceptedCursor_ = cursorPosition();
    connect(this, &QLineEdit::textEdited, this, &PartEditValueBox::onTextEdited);
    // A caret moved within the accepted text is where an undone edit puts it back.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (text() == acceptedText_) acceptedCursor_ = now;
    });
}

std::optional<double> PartEditValueBox::value() const { return realValue(text()); }

void PartEditValueBox::writeQuietly(const QString& text) {
    const int caret = cursorPosition();
    setText(text);
    setCursorPosition(std::min<int>(caret, int(text.size())));
    acceptedText_ = text;
    acceptedCursor_ = cursorPosition();
}

void PartEditValueBox::preset(const QString& text) {
    writeQuietly(text);
    presetText_ = text;
    hasPreset_ = true;
}

void PartEditValueBox::onTextEdited(const QString& text) {
    if (realValue(text)) {
        acceptedText_ = text;
        acceptedCursor_ = cursorPosition();
    } else if (text.isEmpty()) {
        setText(QStringLiteral("0"));
        acceptedText_ = QStringLiteral("0");
        acceptedCursor_ = cursorPosition();
    } else if (realValue(text + QLatin1Char('0'))) {
        // A sign, a point or an unfinished exponent: the start of a number, kept as typed.
    } else {
        const int caret = acceptedCursor_;
        setText(acceptedText_);
        setCursorPosition(caret);
    }
}

void PartEditValueBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter only tidies the number; it never saves.
        if (const auto v = value()) writeQuietly(textFromNumber(*v));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace velmora
