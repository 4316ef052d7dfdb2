#pragma once

#include <QString>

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

    // Where the import puts the file: Base_Path of "Setup.ini" or the program folder.
    QString targetPath() const;

private:
    bool importFile();
    // Puts the checked copy (a side file beside the target) at the target
    // path, the file there (`inPlace`, as found under the import's lock) and
    // whatever journal, WAL or WAL index lies under the path moved aside
    // first. False when it did not: then everything is back as it was, or,
    // where another program put its file at the path meanwhile, that file is
    // left there; Mes_O says why. The copy is the caller's to remove.
    bool putInPlace(const QString& copy, const QString& target, const QString& chosen, bool inPlace);
    QString setupValue(const QString& key) const;
    AppContext& ctx_;
};

}  // namespace velmora
