#include "platform/NumberBox.h"

#include "numbers/NumberText.h"
#include "platform/Text.h"

namespace velmora {

NumberBox::NumberBox(Kind kind, const QString& text, QWidget* parent) : ValueKindEdit(text, parent), kind_(kind) {}

std::optional<int> NumberBox::integer() const {
    if (kind_ == Kind::Integer) return integerValue(text());
    return std::nullopt;
}

std::optional<double> NumberBox::real() const {
    if (kind_ == Kind::Real) return realValue(text());
    if (const auto v = integerValue(text())) return double(*v);
    return std::nullopt;
}

bool NumberBox::reads(const QString& text) const {
    return kind_ == Kind::Integer ? integerValue(text).has_value() : realValue(text).has_value();
}

QString NumberBox::tidied(const QString& text) const {
    return kind_ == Kind::Integer ? QString::number(*integerValue(text)) : textFromNumber(*realValue(text));
}

}  // namespace velmora
