#pragma once

#include "model/Category.h"
#include "numbers/NumberText.h"
#include "format/ParameterCell.h"

#include <QString>

#include <optional>

namespace velmora {

// The rating cell of a value-page parts row ("0.25 Вт", "16 В") and its reading back.
class RatingParser {
public:
    explicit RatingParser(const CategoryDescriptor& category);

    // The rating cell for a Par2 field: the shown number and the page's unit.
    QString ratingText(const QString& fieldText) const;
    // The same cell appended to `out` (see ParameterCell::write).
    template <typename Out>
    void writeRating(Out& out, QStringView fieldText) const {
        char digits[kNumberTextMax];
        const int length = ParameterCell::writeShownText(fieldText, digits);
        out.add(QStringView(ratingBefore_));
        out.add(QLatin1StringView(digits, length));
        out.add(QStringView(ratingAfter_));
    }

    // A text that begins with a digit and ends with a blank and the page's unit
    // (letter case ignored) gives its text before the first blank; any other "0".
    // Returns the rating now held.
    QString parse(const QString& cell);
    // No value before the first parse.
    const std::optional<QString>& rating() const { return rating_; }

private:
    QString ratingMask_;  // "%1 Вт"
    QString ratingBefore_, ratingAfter_;  // the mask around its "%1"
    QString parseMask_;   // "#* Вт"
    std::optional<QString> rating_;
};

}  // namespace velmora
