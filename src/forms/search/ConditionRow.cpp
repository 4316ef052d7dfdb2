#include "forms/search/ConditionRow.h"

#include "platform/Accessibility.h"

#include <QWidget>

#include <array>

namespace velmora {

namespace {
const std::array<QString, 3> kOperators = {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("=")};
}

void ConditionRow::step() {
    choose((index_ + 1) % 3);
    // Pressed from its button: a screen reader on the button hears the new
    // comparison, by the button's name where the form gives it one.
    if (auto* button = qobject_cast<QWidget*>(sender()))
        announce(button, button->accessibleName().isEmpty() ? op_ : button->accessibleName());
}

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
