#pragma once

#include "model/Category.h"

#include <QString>

namespace velmora {

// The texts in which the six category pages differ: the table's columns, the
// buttons' captions and hints, and the status texts of its two connections.
// Everything else about a page follows from its variant and its table name.
struct CategoryPageTexts {
    QString columns;  // one "caption=width" line per column, joined by "\r\n"

    QString searchCaption, searchHint;
    QString putCaption, putHint;
    QString createGroupCaption, createGroupHint;
    QString groupsCaption, groupsHint;
    QString partsCaption, partsHint;

    // List connection: rows received, no row (also a change that found no row),
    // any other failure (%1 the code), a change made.
    QString listReceived, listEmpty, listError, changeDone;
    // Definitions connection: definitions received, no group, any other failure.
    QString definitionsReceived, definitionsEmpty, definitionsError;

    // The status text of a code of either connection: the empty text for
    // "no row", the error text with the code for any other.
    QString listStatus(int code) const;
    QString definitionsStatus(int code) const;
};

CategoryPageTexts categoryPageTexts(const CategoryDescriptor& d);

}  // namespace velmora
