#pragma once

#include "forms/groups/FixedDefinitionBox.h"
#include "model/Category.h"

#include <QRect>
#include <QString>

#include <array>

namespace velmora {

// What the group editing form of one category shows and says; everything
// else of the form is the same for all six.
struct GroupEditValues {
    Category category;
    QString caption;
    int icon;             // window icon number
    QString nameLabel;
    QRect nameLabelPlace; // as drawn; widened when its text needs more room
    QString nameTip;      // tooltip of the name box
    // Value variant only: what the two fixed boxes show.
    std::array<FixedDefinitionShown, 2> fixedShown;
};

const GroupEditValues& groupEditValues(Category category);

// The status texts of a save, built from the category's nouns.
struct GroupEditTexts {
    explicit GroupEditTexts(const CategoryDescriptor& d);
    QString nameFree, nameTaken, error, membersFound, noMembers, membersMoved, saved, notFound;
    QString tooLong;  // the name-too-long box, with the category's limit
};

}  // namespace velmora
