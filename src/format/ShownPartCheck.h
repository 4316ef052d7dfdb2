#pragma once

#include "database/RowKey.h"
#include "format/NominalDisplay.h"
#include "format/RatingParser.h"

#include <QString>

namespace velmora {

struct CategoryDescriptor;
class ReadSteps;

// What the list showed of a part: its marking and group, or (value variant)
// its group and its nominal and rating as display texts.
struct ShownPart {
    QString marking, group, nominal, rating;
};

// Finds again the part the user was shown: the row at the ID it was listed
// with that still shows what the user saw. Each row at that ID is read and
// compared as the list shows it, never as raw numbers, so a renumbering or a
// re-add at the same ID by another instance is caught, and a stored text
// that is no valid UTF-8 still matches what it showed as.
class ShownPartCheck {
public:
    enum State {
        Shown,      // one row at the ID shows the part
        Gone,       // none does (or a step failed)
        Ambiguous,  // more than one does: the file holds the part twice at one ID
    };
    struct Found {
        State state = Gone;
        // The row's key as stored: marking and group, or (value variant)
        // group, nominal and rating (UGR, Par1, Par2).
        RowKey key;
        // The condition that reaches that row and no other: its ID and its key.
        QString address;
        // The condition that holds for every row but that one (a row without
        // an ID included); its key is compared only at the row's ID, so a
        // statement that reads many rows pays for little more than the ID.
        QString otherRows;
    };

    explicit ShownPartCheck(const CategoryDescriptor& d);
    Found find(ReadSteps& steps, const QString& listedId, const ShownPart& shown);

private:
    const CategoryDescriptor& d_;
    NominalDisplay nominalDisplay_;
    RatingParser ratingParser_;
};

}  // namespace velmora
