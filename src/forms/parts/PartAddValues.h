#pragma once

#include "model/Category.h"

#include <QString>

namespace velmora {

// What the part adding form of one category shows and says; everything else
// of the form is the same for all six, or follows from the category's
// descriptor (table, nouns, units, limits).
struct PartAddValues {
    Category category;
    QString caption;
    int icon;                   // window icon number
    QString groupCaption;
    QString addCaption;
    int addLeft, addWidth;      // the add button
    QString successText;
    QString questionResource;   // the merge question: "Str3" ...

    // Named variant.
    QString markingTip;

    // Value variant.
    QString nominalCaption, nominalTip, unitTip;
    QString ratingCaption;
    int ratingCaptionWidth;
    QString ratingTip;
    double nominalMax;          // scaled nominal N, inclusive
    QString nominalError, ratingError;

    // Tab goes in the order the controls are made (group, marking, the add
    // button, comment, quantity, parameters); elsewhere it follows the layout.
    bool tabInCreationOrder = false;
};

const PartAddValues& partAddValues(Category category);

}  // namespace velmora
