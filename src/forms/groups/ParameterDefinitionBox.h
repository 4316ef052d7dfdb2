#pragma once

#include "forms/groups/DefinitionFrame.h"

namespace velmora {

class MessageBoxes;

// The box in which the user types the symbol and the unit of one parameter of
// a group (creation and editing forms). It starts disabled; its check box in
// the form enables it (QWidget::setEnabled: only 0 disables). validate()
// checks both texts (1 to 5 characters each, nothing trimmed, no ";" since it
// separates symbol and unit in the stored definition, no "=" before a number
// since the shown value is read back after such an "="), reports a failure
// itself and fires valid() only when both pass.
class ParameterDefinitionBox : public DefinitionFrame {
    Q_OBJECT
public:
    static constexpr int kMinLength = 1;
    static constexpr int kMaxLength = 5;

    ParameterDefinitionBox(MessageBoxes& boxes, int parameter, const QPoint& place, QWidget* parent);

    // Entry 1. On success valid() fires first; the fields turn white only after
    // the owner's whole reaction to it (unit first, then symbol).
    void validate();

    // Entries 2 and 3: put a loaded text in, unchecked; colour and caret stay.
    void setSymbol(const QString& text);
    void setUnit(const QString& text);

    QString symbol() const;  // as typed
    QString unit() const;    // as typed

signals:
    void valid();

private:
    // Shows the failure box of a text that breaks its rules and paints its
    // field; false when the text passes.
    bool refused(QLineEdit* field, const QString& tooLong, const QString& missing,
                 const QString& separator, const QString& equalsNumber);

    MessageBoxes& boxes_;
};

}  // namespace velmora
