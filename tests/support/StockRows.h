#pragma once

#include "database/StatementMask.h"
#include "support/TestEnv.h"

#include <QStringList>

namespace velmora::test {

// An SQL text literal.
inline QString sqlText(const QString& text) { return QLatin1Char('\'') + sqlQuoted(text) + QLatin1Char('\''); }

// A GS row; definitions missing from `defs` are "-", "NULL" stays SQL NULL.
inline void insertGroup(TestEnv& env, int id, const QString& name, const QString& category, QStringList defs) {
    while (defs.size() < 10) defs << QStringLiteral("-");
    QStringList values;
    for (const QString& def : defs) values << (def == QLatin1String("NULL") ? def : sqlText(def));
    env.exec(fillText(QStringLiteral("INSERT INTO GS VALUES (%1, %2, %3, %4)"),
                      {QString::number(id), sqlText(name), sqlText(category), values.join(QLatin1Char(','))}));
}

// A part row of `table`; parameters missing from `pars` are 0, "NULL" stays NULL.
inline void insertPart(TestEnv& env, const QString& table, int id, const QString& nam, const QString& ugr, int val,
                       const QString& comment, QStringList pars) {
    while (pars.size() < 10) pars << QStringLiteral("0");
    env.exec(fillText(QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5, %6, %7)"),
                      {table, QString::number(id), sqlText(nam), sqlText(ugr), QString::number(val),
                       sqlText(comment), pars.join(QLatin1Char(','))}));
}

}  // namespace velmora::test
