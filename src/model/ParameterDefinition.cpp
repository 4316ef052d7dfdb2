/*
 * Joins a parameter's symbol and unit with a semicolon into one definition text.
 */
#include "model/ParameterDefinition.h"

#include "database/StatementMask.h"

namespace velmora {

QString ParameterDefinition::make(const QString& symbol, const QString& unit) {
    return fillText(QStringLiteral("%1;%2"), {symbol, unit});
}

}  // namespace velmora
