#include "forms/search/ConditionRow.h"

#include <array>

namespace velmora {

namespace {
const std::array<QString, 3> kOperators = {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("=")};
}

void ConditionRow::step() { choose((index_ + 1) % 3); }

void ConditionRow::reset() { choose(0); }

void ConditionRow::setInUse(bool inUse) {
    if (!inUse) op_ = QStringLiteral("<>");
}

void ConditionRow::choose(int index) {
    index_ = index;
    emit operatorShown(kOperators[static_cast<std::size_t>(index)]);
    op_ = kOperators[static_cast<std::size_t>(index)];
}

}  // namespace velmora
