#pragma once

#include <QString>

namespace velmora {

// The ten parameter columns of a category's table and of GS, in order.
inline const QString kParameterColumns = QStringLiteral("Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10");

// The text describing one parameter of a group: "symbol;unit", or "-" when unused.
struct ParameterDefinition {
    static inline const QString kUnused = QStringLiteral("-");
    static QString make(const QString& symbol, const QString& unit);  // "%1;%2", one pass
};

}  // namespace velmora
