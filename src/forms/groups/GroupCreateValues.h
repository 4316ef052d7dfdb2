#pragma once

#include "forms/groups/FixedDefinitionBox.h"
#include "model/Category.h"

#include <QString>

#include <array>

namespace velmora {

// What the group creation form of one category shows and says; everything
// else of the form is the same for all six.
struct GroupCreateValues {
    Category category;
    QString caption;
    int icon;              // window icon number
    QString nameLabel;
    int nameLabelLeft, nameLabelWidth;
    QString nameTip;       // tooltip of the name box
    QString successText;
    // Value variant only: what the two fixed boxes show.
    std::array<FixedDefinitionShown, 2> fixedShown;
    // Tab goes in the order the controls are made (check box 1 before the
    // name box); elsewhere it follows the layout.
    bool tabInCreationOrder = true;
};

const GroupCreateValues& groupCreateValues(Category category);

}  // namespace velmora
