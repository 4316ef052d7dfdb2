#pragma once

#include "database/Database.h"

#include <QString>

class QComboBox;

namespace velmora {

class ReadSteps;

// A group as a form's group list shows it: its name as listed (a stored name
// that is no valid UTF-8 shows with replacement characters, and no quoted
// condition on that text could find it again) and the ID it was listed with.
// The group is found again by that ID within its category, whatever the file
// declares or stores, and it is still the group the user chose only while
// its row shows the listed name; where a file made by another tool holds the
// ID twice, the other group at it is not this one.
struct ListedGroup {
    QString name;
    QString id;

    bool operator==(const ListedGroup&) const = default;

    // The statement a group list is filled from: the names and IDs of the
    // category's groups, as the file holds them.
    static QString listQuery(const QString& category);
    // Appends the groups of the list statement's answer to `list`.
    static void fill(QComboBox* list, const QueryResult& answer);
    // The group chosen in `list`; none (empty) while nothing is chosen.
    static ListedGroup chosen(const QComboBox* list);

    // Its ten definitions as `db` reads them now, from the rows at its ID
    // that show the listed name: a group renamed or replaced at its ID since
    // it was listed has none (NoData).
    QueryResult definitionsIn(Database& db, const QString& category) const;

    // The group as the file holds it now: at its listed ID in its category,
    // under the listed name, compared as shown.
    struct Found {
        enum State {
            There,
            Gone,       // none there (or a step failed)
            Ambiguous,  // rows at the ID show the name in other bytes: no one name to give a part
        } state = Gone;
        // There: an SQL literal of its name as stored, for a statement that
        // writes or compares a part's group, so a part names its group by
        // its very bytes, and names no other group at that ID.
        QString storedName;
    };
    // Asked right before a part is put into it or compared with its parts,
    // inside the write transaction that does so.
    Found findIn(ReadSteps& steps, const QString& category) const;

    // The group as findIn() finds it, and with it its parts that
    // `partCondition` picks (on the parts' columns, named "p.Nam", "p.ID";
    // empty: all) and, unless `marking` is empty, whose marking equals
    // `marking` ignoring letter case. Where the file holds the group once at
    // its ID, as the very text listed (nearly always), one statement reads
    // the parts and checks the group; otherwise (a name that may be stored
    // in other bytes, an ID held twice, a group gone or renamed) the group's
    // row is read and compared first, as findIn() does.
    struct Members {
        Found group;
        // `partColumns` ("p.Val", "p.ID") of each part: NoData where none
        // is found or the group is not There; a failed step's code.
        QueryResult parts;
    };
    Members membersIn(ReadSteps& steps, const QString& category, const QStringList& partColumns,
                      const QString& partCondition, const QString& marking = {}) const;

private:
    QString rowCondition(Database& db, const QString& category) const;
    // Whether the listed name can only have been listed from a text of its
    // very bytes.
    bool namedAsListed() const;
};

}  // namespace velmora
