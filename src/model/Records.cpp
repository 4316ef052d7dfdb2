/*
 * Builds a parameter's definition text from its symbol and unit.
 */
#include "model/Records.h"

#include "platform/Text.h"

namespace velmora {

QString ParameterDefinition::make(const QString& symbol, const QString& unit) {
    return fillText(QStringLiteral("%1;%2"), {symbol, unit});
}

}  // namespace velmora
