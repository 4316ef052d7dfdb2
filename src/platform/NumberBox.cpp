#include "platform/NumberBox.h"

#include "numbers/NumberText.h"
#include "platform/Text.h"

#include <QKeyEvent>

#include <algorithm>

namespace velmora {

NumberBox::NumberBox(Kind kind, const QString& initial, QWidget* parent)
    : NumberBox(kind, initial, parent, Rules{}) {}

NumberBox::NumberBox(Kind kind, const QString& initial, QWidget* parent, Rules rules)
    : QLineEdit(initial, parent), kind_(kind), rules_(rules), acceptedText_(initial) {
    acceptedCursor_ = cursorPosition();
    // A text set by the program counts as accepted too, so an undone edit goes
    // back to it and not to an older text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (accepts(now)) acceptedText_ = now;
    });
    connect(this, &QLineEdit::textEdited, this, &NumberBox::onTextEdited);
    // A caret moved within the accepted text is where an undone edit puts it back.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (text() == acceptedText_) acceptedCursor_ = now;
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

void NumberBox::write(const QString& text, int caret) {
    // A text the box shows already is not laid out anew (a value checked
    // press after press).
    if (this->text() != text) setText(text);
    setCursorPosition(std::min<int>(caret, int(text.size())));
    acceptedText_ = text;
    acceptedCursor_ = cursorPosition();
}

void NumberBox::writeQuietly(const QString& text) { write(text, cursorPosition()); }

void NumberBox::writeNumber(const QString& text) {
    write(text, rules_.writtenCaret == WrittenCaret::Kept ? cursorPosition() : int(text.size()));
}

void NumberBox::preset(const QString& text) {
    writeQuietly(text);
    presetText_ = text;
}

bool NumberBox::reads(const QString& text) const {
    return kind_ == Kind::Integer ? integerValue(text).has_value() : realValue(text).has_value();
}

bool NumberBox::accepts(const QString& text) const {
    if (reads(text)) return true;
    // The empty text is no beginning: an emptied box shows "0" instead.
    return rules_.undo == Undo::ToNumberOrBeginning && !text.isEmpty() && reads(text + QLatin1Char('0'));
}

void NumberBox::onTextEdited(const QString& text) {
    if (accepts(text)) {
        acceptedText_ = text;
        acceptedCursor_ = cursorPosition();
    } else if (text.isEmpty()) {
        setText(QStringLiteral("0"));
        acceptedText_ = QStringLiteral("0");
        acceptedCursor_ = cursorPosition();
    } else if (reads(text + QLatin1Char('0'))) {
        // The beginning of a number, kept as typed.
    } else {
        const int caret = acceptedCursor_;
        setText(acceptedText_);
        setCursorPosition(caret);
    }
}

void NumberBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (kind_ == Kind::Integer) {
            if (const auto v = integerValue(text())) writeQuietly(QString::number(*v));
        } else if (const auto v = realValue(text())) {
            writeQuietly(textFromNumber(*v));
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace velmora
