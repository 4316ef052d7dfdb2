#pragma once

#include "database/StatementMask.h"
#include "support/TestEnv.h"

#include <QString>

namespace velmora::test {

// How a category table made or converted by another tool may declare its
// ID: as text, as a text key, or as a number without any key.
struct LooseId {
    const char* label;
    const char* column;   // the ID column's declaration
    bool keepsItUnique;   // the file itself refuses a second row at one ID
};

inline const LooseId kLooseIds[] = {
    {"ID TEXT", "ID TEXT", false},
    {"ID TEXT PRIMARY KEY", "ID TEXT PRIMARY KEY", true},
    {"ID INTEGER without a key", "ID INTEGER", false},
};

// Makes `table` anew with its ID declared as `id` says, and its placeholder row.
inline void rebuildWithLooseId(TestEnv& env, const QString& table, const LooseId& id) {
    env.exec(QStringLiteral("DROP TABLE ") + table);
    env.exec(fillText(QStringLiteral("CREATE TABLE %1 (%2, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT, Par1 REAL, "
                                     "Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, "
                                     "Par9 REAL, Par10 REAL)"),
                      {table, QString::fromLatin1(id.column)}));
    env.exec(fillText(QStringLiteral("INSERT INTO %1 VALUES ('1','-','-',0,'-',0,0,0,0,0,0,0,0,0,0)"), {table}));
}

}  // namespace velmora::test
