#pragma once

#include "database/Database.h"

#include <QString>

class QComboBox;

namespace velmora {

class ReadSteps;

// A group as a form's group list shows it: its name as listed (a stored name
// that is no valid UTF-8 shows with replacement characters, and no quoted
// condition on that text could find it again) and the ID it was listed with.
// The group is found again by that ID within its category, and it is still
// the group the user chose only while its row shows the listed name.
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

    // The statement that reads its ten definitions (and its name, last).
    QString definitionsQuery(const QString& category) const;
    // The rows of the definitions statement's answer that show the listed
    // name, without the name: a group renamed or replaced at its ID since it
    // was listed has no definitions (NoData).
    QueryResult definitionsOf(QueryResult answer) const;
    // Whether the group is still there, in its category, under the listed
    // name; asked with the file held, right before a part is put into it.
    bool isStillThere(ReadSteps& steps, const QString& category) const;
    // Its name for a statement that writes or compares a part's group: the
    // stored bytes themselves, so a part names its group exactly as it is.
    QString storedName(const QString& category) const;

private:
    QString rowCondition(const QString& category) const;
};

}  // namespace velmora
