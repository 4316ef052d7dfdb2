#pragma once

#include <QString>

namespace velmora {

// The text describing one parameter of a group: "symbol;unit", or "-" when unused.
struct ParameterDefinition {
    static inline const QString kUnused = QStringLiteral("-");
    static QString make(const QString& symbol, const QString& unit);  // "%1;%2", one pass
};

}  // namespace velmora
