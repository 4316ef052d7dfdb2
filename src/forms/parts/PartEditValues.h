#pragma once

#include "model/Category.h"

#include <QPoint>
#include <QString>

namespace velmora {

// What the part editing form of one category shows and says; everything else
// of the form follows from the category's variant.
struct PartEditValues {
    Category category;
    QString caption;
    int icon;              // window icon number
    QPoint windowPlace;    // screen position when built
    QString groupLabel;
    int groupLabelLeft;
    QString markingTip;    // named variant
    // Value variant: the nominal and rating fields.
    QString nominalSymbol, nominalTip;
    QString ratingSymbol, ratingUnit, ratingTip;
    double highestNominal;  // scaled nominal N, inclusive
    QString nominalError, ratingError;

    QString noGroups;          // the category has no group
    QString groupListError;    // %1 the error code
    QString noDefinitions;     // also: the chosen group is gone
    QString definitionsError;  // %1 the error code
    QString noGroupChosen;     // box
    QString duplicateFound;    // box
    QString duplicateStatus;   // after a duplicate box
    QString saveError;         // %1 the error code
    QString notFound;          // the part is gone: nothing was changed
    QString success;           // also the value of the form's exit
    QString markingTooLong;    // box, named variant

    // Tab goes in the order the controls are made (group, marking, the save
    // button, values, cancel, comment); elsewhere it follows the layout.
    bool tabInCreationOrder = false;
};

const PartEditValues& partEditValues(Category category);

}  // namespace velmora
