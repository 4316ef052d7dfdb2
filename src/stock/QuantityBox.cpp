/*
 * Fixes the number box to integers, starting at "0".
 */
#include "stock/QuantityBox.h"

namespace velmora {

QuantityBox::QuantityBox(QWidget* parent) : NumberBox(Kind::Integer, QStringLiteral("0"), parent) {}

}  // namespace velmora
