#pragma once

#include "platform/ValueKindEdit.h"

#include <optional>

namespace velmora {

// Edit box of the integer value kind: every edit by the user is tested at once
// and a text that cannot grow into a number is undone; an emptied box shows "0".
// Enter rewrites a valid number in plain decimal and presses nothing.
class QuantityBox : public ValueKindEdit {
    Q_OBJECT
public:
    explicit QuantityBox(QWidget* parent = nullptr);

    // The number the text stands for; none for "+", "-", "$", "0x".
    std::optional<int> value() const;

protected:
    bool reads(const QString& text) const override;
    QString tidied(const QString& text) const override;
};

}  // namespace velmora
