#pragma once

#include "platform/NumberBox.h"

#include <optional>

namespace velmora {

// Edit box of the integer value kind, starting at "0" (see NumberBox).
class QuantityBox : public NumberBox {
    Q_OBJECT
public:
    explicit QuantityBox(QWidget* parent = nullptr);

    // The number the text stands for; none for "+", "-", "$", "0x".
    std::optional<int> value() const { return integer(); }
};

}  // namespace velmora
