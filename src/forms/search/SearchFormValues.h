#pragma once

#include "model/Category.h"
#include "platform/NumberBox.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace velmora {

// What the search form of one category shows and says; everything else of
// the form is the same for all six, or follows from the variant.
struct SearchFormValues {
    Category category;
    QString caption;
    int icon;                    // window icon number
    QString choiceFindHint;      // tooltip of the criterion choice's "Найти"
    QString parameterFindHint;   // ... of the parameter panel's "Найти"
    QString textFindHint;        // ... of the marking and comment panels' "Найти"
    QString markingHint;         // named variant: examples of markings
    QString groupLabel;
    QRect groupLabelGeometry;
    int commentLabelLeft;

    // Status texts (Mes_O) and boxes.
    QString noGroupStatus;       // the category has no group
    QString errorStatus;         // any other failure, %1 the code
    QString noDefinitionsStatus; // the chosen group is not in GS
    QString noGroupBox;          // "Найти" with no group chosen
    QString foundStatus, notFoundStatus, notFoundBox;
    QString markingTooLongBox, markingDashBox;

    // Value variant: the nominal and rating lines.
    struct FixedLines {
        QString nominalSymbol, nominalHint;
        double nominalMax;       // of N, the nominal in tens of ohms or picofarads
        QString nominalBox;
        QString ratingSymbol, ratingHint, ratingUnit;
        QString ratingBox;
    } fixed;

    // The names of the controls in the order Tab goes through them; empty:
    // Tab follows the layout of the view shown.
    QStringList tabOrder;

    // How the ten value boxes take keys and show a value rounded by a search.
    NumberBox::Rules valueBoxRules;
};

const SearchFormValues& searchFormValues(Category category);

}  // namespace velmora
