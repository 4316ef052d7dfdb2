#include "stock/QuantityBox.h"

#include "platform/Text.h"

namespace velmora {

QuantityBox::QuantityBox(QWidget* parent) : ValueKindEdit(QStringLiteral("0"), parent) {}

std::optional<int> QuantityBox::value() const { return integerValue(text()); }

bool QuantityBox::reads(const QString& text) const { return integerValue(text).has_value(); }

QString QuantityBox::tidied(const QString& text) const { return QString::number(*integerValue(text)); }

}  // namespace velmora
