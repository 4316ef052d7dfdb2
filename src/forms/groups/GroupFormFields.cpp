/*
 * Lays out the controls of a group form and handles the refusal of a group name. The constructor
 * branches on the category's variant: either the first parameters get fixed boxes and their
 * definitions at once, or the grid covers parameter 1 as well. When a press begins, pressedName()
 * settles a pending highlight, reads the name and has its length checked; an empty result means
 * the name was refused. Collecting the other definitions is left to the grid.
 */
#include "forms/groups/GroupFormFields.h"

#include "database/StatementMask.h"
#include "forms/groups/ParameterGrid.h"
#include "model/Category.h"
#include "platform/MessageBoxes.h"
#include "platform/RequestLine.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

GroupFormFields::GroupFormFields(FormWindow& form, Clock& clock, MessageBoxes& boxes,
                                 const CategoryDescriptor& category, const GroupFormShown& shown,
                                 const std::array<QString, 2>& fixedHeld)
    : form_(form),
      boxes_(boxes),
      category_(category),
      nameHighlight_(clock, kNameHighlightMs, [this] { highlightName(); }) {
    form.setWindowIcon(windowIcon(shown.icon));
    // Before the label measures its text.
    form.setFont(uiFont(8));
    const bool valueVariant = category.isValueVariant();
    // The grid starts after the fixed parameters, or at 1 without them. It has to exist before the
    // addCheckBox() and addBox() calls below.
    grid_ = new ParameterGrid(boxes, &form, valueVariant ? kFixedParameters + 1 : 1);

    if (!valueVariant) grid_->addCheckBox(1);
    nameLabel_ = new QLabel(shown.nameLabel, &form);
    nameLabel_->setObjectName(QStringLiteral("NameLabel"));
    // Sized to its text in the font in use, so it is never cut.
    nameLabel_->setGeometry(QRect(shown.nameLabelAt, nameLabel_->sizeHint().expandedTo(shown.nameLabelLeast)));
    nameBox_ = new QLineEdit(&form);
    nameBox_->setObjectName(QStringLiteral("GroupNameBox"));
    nameBox_->setGeometry(20, 40, 230, 20);
    nameBox_->setToolTip(shown.nameTip);
    labelControl(nameLabel_, nameBox_);

    if (valueVariant) {
        for (int k = 1; k <= kFixedParameters; ++k) {
            fixedBoxes_[k - 1] =
                new FixedDefinitionBox(k, DefinitionFrame::placeOf(k), shown.fixedShown[k - 1], &form);
            // Stored apart from what the box shows, since the two may differ, as with the Cyrillic
            // letter in the capacitor box.
            held[k - 1] = fixedHeld[k - 1];
        }
    } else {
        grid_->addBox(1);
    }
    // In the named variant the grid starts at 1, but box 1 exists already, so qMax gives 2. In the
    // value variant the loop begins past the fixed boxes.
    for (int k = qMax(2, grid_->first()); k <= 10; ++k) {
        grid_->addCheckBox(k);
        grid_->addBox(k);
    }
}

QPushButton* GroupFormFields::makeActionButton(const QString& objectName, const QString& text,
                                               const QString& tip) {
    auto* button = new QPushButton(text, &form_);
    button->setObjectName(objectName);
    button->setFont(uiFont(12));
    button->setGeometry(560, 345, 210, 40);
    button->setToolTip(tip);
    return button;
}

void GroupFormFields::highlightName() { paintField(nameBox_, kInvalidFieldColour); }

void GroupFormFields::highlightNameLater() { nameHighlight_.start(); }

void GroupFormFields::dropNameHighlight() { nameHighlight_.stop(); }

std::optional<QString> GroupFormFields::pressedName(const RequestLine& requests) {
    // A highlight still to come is painted before the name box itself.
    nameHighlight_.runNow();
    const QString name = nameBox_->text();
    if (!refusesNameLength(name)) return name;
    // Other requests may have queued up while the message box stood open; the painting is then
    // skipped, yet the name is still refused.
    if (requests.waiting() == 0) highlightName();
    return std::nullopt;
}

bool GroupFormFields::refusesNameLength(const QString& name) const {
    const auto length = characterCount(name);
    const int longest = category_.groupNameMax;
    // Both limits are themselves allowed: with limits of 3 and 20, lengths 3 and 20 pass, while 2
    // and 21 each bring up a box.
    if (length <= longest && length >= category_.groupNameMin) return false;
    const QString text = length > longest
                             ? fillText(QStringLiteral("Допустимая длина имени %1 символов. Исправьте "),
                                        {QString::number(longest)})
                             : QStringLiteral("Введите название группы. Не менее 3-х символов ");
    boxes_.show(text, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
    return true;
}

}  // namespace velmora
