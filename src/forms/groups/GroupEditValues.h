#pragma once

#include "forms/groups/GroupFormFields.h"
#include "model/Category.h"

#include <QString>

namespace velmora {

// What the group editing form of one category shows and says; everything
// else of the form is the same for all six.
struct GroupEditValues {
    Category category;
    GroupFormShown shown;
};

const GroupEditValues& groupEditValues(Category category);

// The status texts of a save, built from the category's nouns.
struct GroupEditTexts {
    explicit GroupEditTexts(const CategoryDescriptor& d);
    QString nameFree, nameTaken, error, membersFound, noMembers, membersMoved, saved, notFound;
};

}  // namespace velmora
