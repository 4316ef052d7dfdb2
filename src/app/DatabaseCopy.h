#pragma once

#include <QString>

namespace velmora {

// A copy of a database file, for the backup at exit and the import alike.
class DatabaseCopy {
public:
    // Puts at `target` one committed state of the database at `source`, as
    // SQLite reads it there (what another program's WAL or journal holds
    // included), in the ordinary rollback-journal mode. It is made through a
    // side file of this copy's own in the folder the target's path leads into
    // (resolvedFolderOf: a linked folder first, then "..") and checked whole
    // before it replaces, in one step, whatever is at `target`. False when
    // any of it failed: then nothing at `target` has changed and no side file
    // is left.
    static bool make(const QString& source, const QString& target);

    // The same copy, checked whole, left in its side file beside `target`
    // for the caller to put in place: its path, or "" when any of it failed
    // (no side file is left then). The side file may be read and written by
    // its owner alone, whatever the copied file allowed, until the caller
    // gives it the permissions it is to have.
    static QString makeBeside(const QString& source, const QString& target);

private:
    enum class SideAccess { AsAnyNewFile, OwnerOnly };
    static QString copyBeside(const QString& source, const QString& target, SideAccess access);
    // An empty side file in the folder `target` leads into, made for this copy alone
    // ("Kv<4 letters or digits>.part"); "" when none can be made there.
    static QString makeSideFile(const QString& target, SideAccess access);
};

}  // namespace velmora
