#pragma once

#include "database/RowKey.h"

#include <QString>

namespace velmora {

class Database;
struct QueryResult;
class ReadSteps;

// A group as a groups list showed it: its ID as listed, its name and its
// category. A change reaches it by that ID and its key (its name and
// category as stored) in the statement itself, once the write transaction
// has found the row at that ID that still shows the listed name and
// category, compared as shown: a group deleted, renamed or re-created at the
// ID meanwhile is not touched, a stored name that is no valid UTF-8 is
// reached too, and where a file made by another tool holds the ID twice,
// only this group's row changes.
struct ShownGroup {
    enum State { StillShown, Gone, Ambiguous };

    ShownGroup() = default;
    ShownGroup(QString listedId, QString listedName, QString table)
        : id(std::move(listedId)), name(std::move(listedName)), category(std::move(table)) {}

    QString id;  // as listed: "9", "9.0", whatever the file stores
    QString name;
    QString category;  // its table, the group's UGR in GS

    // Whether a row at the ID still shows this group: one does (its key is
    // kept for the statements below), none does, or more than one does
    // (Ambiguous: no statement may tell them apart). After a failed step:
    // Gone.
    State stateIn(ReadSteps& steps);

    // After StillShown: the condition that reaches the group's row and no other.
    QString rowCondition() const { return address_; }
    // The condition that leaves out only the group's row: after StillShown
    // by its ID and key, else every row at its ID.
    QString otherRows(Database& db) const;
    // After StillShown: its parts, for "WHERE", matched by the bytes stored
    // as its name: "UGR=<its stored name>".
    QString partsCondition() const;
    // A query with one row per part of a group at the ID in the category,
    // as the file holds it now, the group's name first.
    QString partsQuery(Database& db) const;
    // The rows of partsQuery() that belong to this group as listed.
    qsizetype partsIn(const QueryResult& rows) const;

private:
    RowKey key_;
    QString address_;
};

}  // namespace velmora
