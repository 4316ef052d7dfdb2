#include "format/ShownPartCheck.h"

#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "format/ParameterCell.h"
#include "model/Category.h"

namespace velmora {

ShownPartCheck::ShownPartCheck(const CategoryDescriptor& d) : d_(d), nominalDisplay_(d), ratingParser_(d) {}

bool ShownPartCheck::stillShows(WriteSteps& steps, const QString& id, const ShownPart& shown) {
    const QueryResult r =
        steps.query(fillText(QStringLiteral("SELECT Nam,UGR,(Par1/10),Par2 FROM %1 WHERE ID=%2"), {d_.table, id}));
    if (!r.ok() || r.rows.isEmpty()) return false;
    const QStringList& f = r.fields(0);
    if (f.value(1) != shown.group) return false;
    if (!d_.isValueVariant()) return f.value(0) == shown.marking;
    return nominalDisplay_.format(ParameterCell::shownNumber(f.value(2))) == shown.nominal &&
           ratingParser_.ratingText(f.value(3)) == shown.rating;
}

}  // namespace velmora
