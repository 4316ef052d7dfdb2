#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

// One row of a category table.
struct PartRecord {
    qint64 id = 0;
    QString nam;      // marking; "-" in the value variant
    QString ugr;      // group name
    qint64 val = 0;   // quantity in stock
    QString comment;  // "-" when cleared
    std::array<double, 10> par{};
};

// One row of GS.
struct GroupRecord {
    qint64 id = 0;
    QString nam;      // group name
    QString ugr;      // the group's category (table name)
    std::array<QString, 10> par;  // ParameterDefinition texts
};

// The text describing one parameter of a group: "symbol;unit", or "-" when unused.
struct ParameterDefinition {
    static inline const QString kUnused = QStringLiteral("-");
    static QString make(const QString& symbol, const QString& unit);  // "%1;%2", one pass
};

}  // namespace velmora
