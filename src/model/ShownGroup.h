#pragma once

#include <QString>

namespace velmora {

struct QueryResult;
class ReadSteps;

// A group as a groups list showed it: its ID, name and category. A change
// reaches it by its ID alone, once the write transaction has checked that
// the row at that ID still holds the listed name and category, compared as
// shown: a group deleted, renamed or re-created at the ID meanwhile is not
// touched, and a stored name that is no valid UTF-8 is reached too.
struct ShownGroup {
    enum State { StillShown, Gone, Ambiguous };

    qint64 id = 0;
    QString name;
    QString category;  // its table, the group's UGR in GS

    // Whether the row at the ID still shows this group. Ambiguous: the file
    // (made by another tool) holds the ID more than once, so no statement
    // addressed by it may run. After a failed step: Gone.
    State stateIn(ReadSteps& steps) const;

    // The parts of the group, matched by the bytes stored as its name, for
    // "WHERE": "UGR=(SELECT Nam FROM GS WHERE ID=.. AND UGR=..)".
    QString partsCondition() const;
    // A query with one row per part of the group, as the file holds it now.
    QString partsQuery() const;
    // The rows of partsQuery() that belong to this group as listed.
    qsizetype partsIn(const QueryResult& rows) const;
};

}  // namespace velmora
