/*
 * Reads the box as a number and remembers its preset as text, so 1.50 typed over a preset 1.5
 * counts as edited.
 */
#include "forms/parts/PartEditValueBox.h"

#include "numbers/NumberText.h"
#include "platform/Text.h"

namespace velmora {

PartEditValueBox::PartEditValueBox(QWidget* parent) : ValueKindEdit(QStringLiteral("0.000"), parent) {}

std::optional<double> PartEditValueBox::value() const { return realValue(text()); }

void PartEditValueBox::preset(const QString& text) {
    writeQuietly(text);
    presetText_ = text;
    hasPreset_ = true;
}

bool PartEditValueBox::reads(const QString& text) const { return realValue(text).has_value(); }

// Dereferences without a test: the text must be one that reads() accepts.
QString PartEditValueBox::tidied(const QString& text) const { return textFromNumber(*realValue(text)); }

}  // namespace velmora
