#include "forms/search/RealValueBox.h"

#include "numbers/NumberText.h"
#include "platform/Text.h"

namespace velmora {

RealValueBox::RealValueBox(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &RealValueBox::edited);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Texts set by the program are numbers; keep them as the fallback.
        if (realValue(text) || realValue(text + QLatin1Char('0'))) {
            lastGood_ = text;
            lastCursor_ = cursorPosition();
        }
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (const auto v = value()) setValue(*v);
    });
}

std::optional<double> RealValueBox::value() const { return realValue(text()); }

void RealValueBox::setValue(double value) { setText(textFromNumber(value)); }

void RealValueBox::edited(const QString& text) {
    if (text.isEmpty()) {
        setText(QStringLiteral("0"));
        return;
    }
    // The beginning of a number ("-", ".", "1e") may stay; anything else is undone.
    if (realValue(text) || realValue(text + QLatin1Char('0'))) return;
    const int cursor = lastCursor_;
    setText(lastGood_);
    setCursorPosition(cursor);
}

}  // namespace velmora
