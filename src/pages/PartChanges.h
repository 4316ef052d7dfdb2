#pragma once

#include "format/ShownPartCheck.h"
#include "model/Category.h"
#include "pages/CategoryPageTexts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmora {

struct AppContext;
class Database;
class WriteSteps;

// The changes a page makes to one listed part (take, put, zero the stock,
// clear the comment, delete): their statements, the check that the part at
// the listed identifier is still the one the user was shown, and the status
// text of the outcome (done, not found, or the error).
class PartChanges {
public:
    enum class Change { Take, Put, Zero, ClearComment, Delete };

    // What a change needs of the row it was chosen on, taken when the
    // command or the dialog starts.
    struct Target {
        QString nam, ugr, val, id;
        QString nominal, rating;  // value variant: the cells the user saw
        bool valid = false;
    };

    // `connection` is the page's list connection; the caller opens it.
    PartChanges(AppContext& ctx, const CategoryDescriptor& d, const CategoryPageTexts& texts, Database& connection);

    // The target of a parts row's cells.
    Target targetOf(const QStringList& rowCells) const;

    // Makes `change` (`quantity`: a checked whole number, for take and put)
    // on the row at the listed ID that still shows what was listed, found
    // and changed in one checked write transaction, and shows the outcome in
    // the status line. The statement holds the row's ID and key, so where
    // the file holds the ID twice only that row changes; where two rows at
    // the ID show alike, or the statement would change more than one row,
    // nothing changes and the error is reported. Returns the failure text
    // (empty when the change was made), or nothing when there was no
    // connection to run on. Only on the connection `scheduledOn` (its
    // generation when scheduled).
    std::optional<QString> run(Change change, const Target& target, const QString& quantity,
                               std::uint64_t scheduledOn);
    // Whether the last run failed on another program's lock.
    bool lockedOut() const { return lockedOut_; }

private:
    // The statement of `change` on the row `address` reaches.
    QString statement(Change change, const QString& address, const QString& quantity) const;

    AppContext& ctx_;
    const CategoryDescriptor& d_;
    const CategoryPageTexts& texts_;
    Database& connection_;
    ShownPartCheck shownCheck_;
    bool lockedOut_ = false;
};

}  // namespace velmora
