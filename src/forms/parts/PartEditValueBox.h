#pragma once

#include "platform/ValueKindEdit.h"

#include <optional>

namespace velmora {

// Edit box of the real value kind on the part editing form ("." as the
// decimal separator; Enter rewrites a number in plain decimal). It remembers
// the text the form preset into it, so that a value the user did not touch
// can be told from one he typed.
class PartEditValueBox : public ValueKindEdit {
    Q_OBJECT
public:
    explicit PartEditValueBox(QWidget* parent = nullptr);

    // The number the text stands for; none for a lone sign, point or an
    // unfinished exponent.
    std::optional<double> value() const;

    // Writes the preset value and remembers it.
    void preset(const QString& text);
    // Whether the box still shows the text preset last.
    bool isUntouched() const { return hasPreset_ && text() == presetText_; }

protected:
    bool reads(const QString& text) const override;
    QString tidied(const QString& text) const override;

private:
    QString presetText_;
    bool hasPreset_ = false;
};

}  // namespace velmora
