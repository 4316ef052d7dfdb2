#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Fills "%1".."%21" in one pass, left to right. A placeholder followed by a
// digit is not matched ("%1" never inside "%12"), "%%" gives "%", and a
// substituted value is never scanned again. Missing values fill as "".
QString fillText(const QString& mask, const QStringList& values);
// The same for SQL: every substituted value has its single quotes doubled.
QString fillSql(const QString& mask, const QStringList& values);
// Single quotes doubled.
QString sqlQuoted(const QString& value);

}  // namespace velmora
