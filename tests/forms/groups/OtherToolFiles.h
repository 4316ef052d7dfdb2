#pragma once

#include "support/TestEnv.h"

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace velmora::test {

// How a file made or converted by another tool may declare ID: as text, with
// or without a key, or as a number without one (so an ID may come twice).
struct IdDeclaration {
    const char* label;
    const char* sql;
};

inline void PrintTo(const IdDeclaration& d, std::ostream* os) { *os << d.sql; }

inline const std::vector<IdDeclaration>& otherToolIds() {
    static const std::vector<IdDeclaration> ids = {
        {"TextKey", "ID TEXT PRIMARY KEY"}, {"Text", "ID TEXT"}, {"NoKey", "ID INTEGER"}};
    return ids;
}

// A file of another tool, and whether it holds one ID twice (only a file
// without a key can).
struct OtherToolFile {
    IdDeclaration declaration;
    bool idTwice;
};

inline void PrintTo(const OtherToolFile& f, std::ostream* os) {
    *os << f.declaration.sql << (f.idTwice ? ", an ID twice" : "");
}

inline std::vector<OtherToolFile> otherToolFiles() {
    std::vector<OtherToolFile> out;
    for (const IdDeclaration& d : otherToolIds()) {
        out.push_back({d, false});
        if (!QString::fromUtf8(d.sql).contains(QStringLiteral("KEY"))) out.push_back({d, true});
    }
    return out;
}

inline std::string otherToolFileName(const OtherToolFile& f) {
    return std::string(f.declaration.label) + (f.idTwice ? "_IdTwice" : "");
}

// Makes `table` again with ID declared as `declaration`, keeping its rows.
inline void declareId(TestEnv& env, const QString& table, const QString& declaration) {
    QString create = env.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='%1'").arg(table));
    create.replace(QStringLiteral("ID INTEGER PRIMARY KEY"), declaration);
    create.replace(QStringLiteral("CREATE TABLE ") + table, QStringLiteral("CREATE TABLE Redeclared"));
    env.exec(create);
    env.exec(QStringLiteral("INSERT INTO Redeclared SELECT * FROM %1").arg(table));
    env.exec(QStringLiteral("DROP TABLE %1").arg(table));
    env.exec(QStringLiteral("ALTER TABLE Redeclared RENAME TO %1").arg(table));
}

// GS and `table` as another tool's file `f`, holding two groups of the
// category, "Реле «Омрон»" at ID 9 and "Кварцы" at ID 10, with a part each
// ("К1", "К2"), and where the file holds an ID twice, "Дроссели" at ID 10
// too, with "К3".
inline void makeOtherToolFile(TestEnv& env, const QString& table, const OtherToolFile& f) {
    for (const QString& t : {QStringLiteral("GS"), table}) declareId(env, t, QString::fromUtf8(f.declaration.sql));
    const QStringList groups = {QStringLiteral("Реле «Омрон»"), QStringLiteral("Кварцы"), QStringLiteral("Дроссели")};
    const QStringList ids = {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("10")};
    for (int i = 0; i < (f.idTwice ? 3 : 2); ++i) {
        env.exec(QStringLiteral("INSERT INTO GS VALUES ('%1','%2','%3','U;В'%4)")
                     .arg(ids[i], groups[i], table, QStringLiteral(",'-'").repeated(9)));
        env.exec(QStringLiteral("INSERT INTO %1 (ID,Nam,UGR,Val) VALUES ('%2','К%3','%4',1)")
                     .arg(table, QString::number(9 + i), QString::number(i + 1), groups[i]));
    }
}

// Every row of GS and `table`, to compare the file before and after.
inline QList<QStringList> fileRows(TestEnv& env, const QString& table) {
    return env.rows(QStringLiteral("SELECT * FROM GS ORDER BY ID,Nam")) +
           env.rows(QStringLiteral("SELECT * FROM %1 ORDER BY ID,Nam").arg(table));
}

}  // namespace velmora::test
