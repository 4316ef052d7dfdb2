#pragma once

#include <QString>

namespace velmora {

class Database;

// Identifiers as a file holds them. The program's own tables key their rows
// by ID INTEGER PRIMARY KEY, but a file made by another tool may declare ID
// as text, as a real, without a type or without a key, so a row's ID may
// be stored as 9, 9.0 or '9', and one ID may come twice.

// The condition on `column` (ID, or a qualified "g.ID") of `table` that
// holds for the rows a list showed with the ID `listed`, as the driver
// delivered it ("9", "9.0", "<NULL>"): found through the key's index where
// ID is the table's integer key, else compared as the list showed it,
// whatever the file declares or stores.
QString idCondition(Database& db, const QString& table, const QString& listed,
                    const QString& column = QStringLiteral("ID"));

// The expression of the next ID of `table`, for an INSERT: the numeric
// maximum plus one (1 for an empty table). Through the key's index where ID
// is the integer key, so a save never reads the whole table; elsewhere all
// IDs are read as numbers (the text "9" is no larger than 10).
QString nextIdExpression(Database& db, const QString& table);

}  // namespace velmora
