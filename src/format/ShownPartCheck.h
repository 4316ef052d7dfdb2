#pragma once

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

// Whether the row at an identifier still shows what the user was shown. The
// row is read and compared as the list shows it, never as raw numbers, so a
// renumbering or a re-add at the same ID by another instance is caught, and
// a stored text that is no valid UTF-8 still matches what it showed as.
class ShownPartCheck {
public:
    explicit ShownPartCheck(const CategoryDescriptor& d);
    bool stillShows(ReadSteps& steps, const QString& id, const ShownPart& shown);

private:
    const CategoryDescriptor& d_;
    NominalDisplay nominalDisplay_;
    RatingParser ratingParser_;
};

}  // namespace velmora
