#pragma once

#include "forms/groups/FixedDefinitionBox.h"
#include "platform/Clock.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct CategoryDescriptor;
class FormWindow;
class MessageBoxes;
class ParameterGrid;
class RequestLine;

// What a group form of one category shows; the rest is the same for all six.
struct GroupFormShown {
    QString caption;
    int icon;  // window icon number
    QString nameLabel;
    QPoint nameLabelAt;
    // The label is as large as its text, and never smaller than this where
    // the form draws it larger; empty: its text's size alone.
    QSize nameLabelLeast;
    QString nameTip;  // tooltip of the name box
    // Value variant only: what the two fixed boxes show.
    std::array<FixedDefinitionShown, 2> fixedShown;
};

// The controls the group creation and editing forms share, and the
// definitions a press collects from them. They are made in one order, which
// Tab keeps where a form goes in the order of creation: check box 1 (named
// variant), the name label and box, the fixed boxes of parameters 1 and 2
// (value variant) or box 1, the check box and box of each further parameter,
// then the form's action button.
class GroupFormFields {
public:
    // Where both forms stand on the screen.
    static constexpr QRect kFormPlace{75, 75, 817, 597};
    // A name refused by a box of the database conversation is painted this
    // long after the box.
    static constexpr int kNameHighlightMs = 100;

    // `fixedHeld`: what the value variant stores for parameters 1 and 2,
    // whatever its fixed boxes show.
    GroupFormFields(FormWindow& form, Clock& clock, MessageBoxes& boxes, const CategoryDescriptor& category,
                    const GroupFormShown& shown, const std::array<QString, 2>& fixedHeld);

    QPushButton* makeActionButton(const QString& objectName, const QString& text, const QString& tip);

    // Shows the length box when `name` is too long or too short for a group
    // of the category; true when it did.
    bool refusesNameLength(const QString& name) const;
    // The name a press of the form's line `requests` starts with, as the name
    // box holds it; none when its length is refused. A highlight still to
    // come is painted first; a refused name is highlighted after its box,
    // unless the user asked the form for something else behind the box.
    std::optional<QString> pressedName(const RequestLine& requests);

    // Paints the name box as a failed field.
    void highlightName();
    // After the box that refused the name: the highlight comes a moment
    // later. It belongs to no press: the press has ended with its box. The
    // next press paints it at once (pressedName); an opening on another
    // group drops it.
    void highlightNameLater();
    void dropNameHighlight();

    QLineEdit* nameBox() const { return nameBox_; }
    ParameterGrid& grid() const { return *grid_; }

    // The definitions of parameters 1..10 ("symbol;unit" or "-"): the value
    // variant's first two from the start, the others as a press collects them
    // (empty until then).
    std::array<QString, 10> held;

private:
    FormWindow& form_;
    MessageBoxes& boxes_;
    const CategoryDescriptor& category_;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    std::array<FixedDefinitionBox*, 2> fixedBoxes_{};
    ParameterGrid* grid_ = nullptr;
    Delay nameHighlight_;
};

}  // namespace velmora
