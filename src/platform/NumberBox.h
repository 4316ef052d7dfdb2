#pragma once

#include "platform/ValueKindEdit.h"

#include <optional>

namespace velmora {

// Edit box of the integer or real value kind (see ValueKindEdit): Enter
// rewrites a complete number in plain decimal.
class NumberBox : public ValueKindEdit {
    Q_OBJECT
public:
    enum class Kind { Integer, Real };

    NumberBox(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // The number the text stands for; none for a start of a number ("-", ".", "1e", "0x").
    std::optional<int> integer() const;
    std::optional<double> real() const;

protected:
    bool reads(const QString& text) const override;
    QString tidied(const QString& text) const override;

private:
    Kind kind_;
};

}  // namespace velmora
