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
    // An identifier goes into statements unquoted: only a whole number will do.
    static bool isIdentifier(const QString& cell);

    // The statement of `change` on `target`; `quantity` is a checked whole number.
    QString statement(Change change, const Target& target, const QString& quantity) const;
    // Runs `sql` after the check that the row at the listed ID still shows
    // what was listed, both in one checked write transaction, and shows the
    // outcome in the status line. A statement that would change more than
    // that one row changes nothing and reports the error. Returns the failure text (empty when the
    // change was made), or nothing when there was no connection to run on.
    // Only on the connection `scheduledOn` (its generation when scheduled).
    std::optional<QString> run(const Target& target, const QString& sql, std::uint64_t scheduledOn);
    // Whether the last run failed on another program's lock.
    bool lockedOut() const { return lockedOut_; }

private:
    AppContext& ctx_;
    const CategoryDescriptor& d_;
    const CategoryPageTexts& texts_;
    Database& connection_;
    ShownPartCheck shownCheck_;
    bool lockedOut_ = false;
};

}  // namespace velmora
