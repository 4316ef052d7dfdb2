#pragma once

#include <QString>

namespace velmora {

// The condition under which a stored marking counts as the same as `marking`:
// equal but for letter case, Cyrillic as Latin. The connection's LIKE folds
// the case; "%", "_" and "\" of the marking are escaped, so they match only
// themselves. Ready for a WHERE clause (quotes doubled).
QString sameMarkingCondition(const QString& marking);

}  // namespace velmora
