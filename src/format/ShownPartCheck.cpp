#include "format/ShownPartCheck.h"

#include "database/StatementMask.h"
#include "database/ReadSteps.h"
#include "format/ParameterCell.h"
#include "model/Category.h"
#include "model/ListedRow.h"

namespace velmora {

ShownPartCheck::ShownPartCheck(const CategoryDescriptor& d) : d_(d), nominalDisplay_(d), ratingParser_(d) {}

bool ShownPartCheck::stillShows(ReadSteps& steps, const QString& id, const ShownPart& shown) {
    // The row read as its list reads it.
    const QueryResult r = steps.query(fillText(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3"),
                                               {ListedRow::partsColumns(d_.variant), d_.table, id}));
    if (!r.ok() || r.rows.isEmpty()) return false;
    const QStringList& f = r.fields(0);
    Q_ASSERT(f.size() == ListedRow::kFieldCount);
    if (f.value(ListedRow::GroupField) != shown.group) return false;
    if (!d_.isValueVariant()) return f.value(ListedRow::MarkingField) == shown.marking;
    return nominalDisplay_.format(ParameterCell::shownNumber(f.value(ListedRow::NominalField))) == shown.nominal &&
           ratingParser_.ratingText(f.value(ListedRow::RatingField)) == shown.rating;
}

}  // namespace velmora
