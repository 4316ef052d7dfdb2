#pragma once

#include "platform/FileTools.h"

#include <QString>
#include <QStringList>

namespace velmora {

struct AppContext;

// Puts a chosen database file in the place named by "Setup.ini"; a file
// already there is first moved into "moved_bases" under a date stamp. Only a
// whole, checked copy ever takes the path, and it takes it in one step: a
// stop at any moment leaves a whole database there, the previous one or the
// imported one, with nothing beside it that SQLite would pair with it. The
// place is the folder the path leads to (a linked folder first, then ".."),
// however Base_Path spells it.
class DatabaseImport {
public:
    explicit DatabaseImport(AppContext& ctx) : ctx_(ctx) {}

    // Runs the whole import; true when the chosen file is in place (the
    // start-up check then runs again). Failures are reported in Mes_O.
    bool run();

    // Where the import puts the file: `basePath` (Base_Path of "Setup.ini")
    // or, where that is empty, the program folder.
    QString targetPath(const QString& basePath) const;

private:
    // What one look at the path found, right before the moves it decides:
    // whatever has the path's name, and the journal, WAL or WAL index under it.
    struct Look {
        FileTools::Found found;
        QStringList companions;
    };

    bool importFile();
    // Looks at the path under the import's lock; a file found there is
    // brought to rest first (its WAL written into it, a dead writer's journal
    // rolled back; the busy box while another program writes it), and then
    // looked at again. False when the user gave up: Mes_O says why.
    bool lookAtRest(const QString& target, Look& look);
    // Puts the checked copy (a side file beside the target, `copyId`) at the
    // target path. What the look found there, and nothing else, is put aside
    // first: what is in place (a file, a link, a pipe, a socket, a device;
    // never a folder) gets its name in "moved_bases" (checked to be that very
    // one), whatever journal, WAL or WAL index lay under the path goes beside
    // it, and the copy swaps names with it. With nothing found there, the
    // copy takes the free name without replacing. A file another program puts
    // at the path at any moment is never replaced: the import then fails,
    // leaving that file at the path and what it put aside in "moved_bases";
    // so does one another program takes away. False when the copy is not in
    // place: then everything is back as it was, or another program's doing
    // is kept; Mes_O says why. The copy is the caller's to remove.
    bool putInPlace(const QString& copy, const FileTools::FileId& copyId, const QString& target, const QString& chosen,
                    const Look& look);
    // `key` of "Setup.ini" (a missing file, section or key reads as empty),
    // read anew at each call: Backup_Path before the file dialog, Base_Path
    // once the user has chosen, so a file put right meanwhile counts. False
    // where the file cannot be read: Mes_O then names it and the cause.
    bool readSetup(const QString& key, QString& value) const;
    AppContext& ctx_;
};

}  // namespace velmora
