#pragma once

#include "forms/groups/GroupFormFields.h"
#include "model/Category.h"

#include <QString>

namespace velmora {

// What the group creation form of one category shows and says; everything
// else of the form is the same for all six.
struct GroupCreateValues {
    Category category;
    GroupFormShown shown;
    QString successText;
    // Tab goes in the order the controls are made (check box 1 before the
    // name box); elsewhere it follows the layout.
    bool tabInCreationOrder = true;
};

const GroupCreateValues& groupCreateValues(Category category);

}  // namespace velmora
