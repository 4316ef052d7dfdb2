#include "platform/NumberBox.h"

#include "platform/Text.h"

#include <QKeyEvent>

namespace velmora {

NumberBox::NumberBox(Kind kind, const QString& text, QWidget* parent)
    : QLineEdit(text, parent), kind_(kind), acceptedText_(text) {
    acceptedCursor_ = cursorPosition();
    // Numbers set by the program count as accepted too, so an undone edit goes
    // back to them and not to an older text. A mere start of a number is kept
    // on screen but never remembered.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (isNumber(now)) acceptedText_ = now;
    });
    connect(this, &QLineEdit::textEdited, this, &NumberBox::onTextEdited);
    // A caret moved within the accepted text is where an undone edit puts it back.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (QLineEdit::text() == acceptedText_) acceptedCursor_ = now;
    });
}

std::optional<int> NumberBox::integer() const {
    if (kind_ == Kind::Integer) return integerValue(text());
    return std::nullopt;
}

std::optional<double> NumberBox::real() const {
    if (kind_ == Kind::Real) return realValue(text());
    if (const auto v = integerValue(text())) return double(*v);
    return std::nullopt;
}

bool NumberBox::isNumber(const QString& text) const {
    return kind_ == Kind::Integer ? integerValue(text).has_value() : realValue(text).has_value();
}

// A number, or the start of one: what it would be with a "0" appended.
bool NumberBox::isAcceptable(const QString& text) const {
    return isNumber(text) || isNumber(text + QLatin1Char('0'));
}

void NumberBox::onTextEdited(const QString& text) {
    if (text.isEmpty()) {
        setText(QStringLiteral("0"));
        acceptedCursor_ = cursorPosition();
    } else if (isNumber(text)) {
        acceptedCursor_ = cursorPosition();
    } else if (!isAcceptable(text)) {
        const int caret = acceptedCursor_;
        setText(acceptedText_);
        setCursorPosition(caret);
    }
}

void NumberBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter only tidies the number; it never presses a button of the form.
        const int caret = cursorPosition();
        if (kind_ == Kind::Integer) {
            if (const auto v = integer()) setText(QString::number(*v));
        } else if (const auto v = real()) {
            setText(textFromNumber(*v));
        }
        setCursorPosition(std::min(caret, int(text().size())));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace velmora
