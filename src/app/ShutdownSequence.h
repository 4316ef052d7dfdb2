#pragma once

#include "platform/Clock.h"

#include <QString>

#include <functional>

namespace velmora {

struct AppContext;
class TableReindexer;

// What a close asked for by the user does: the optional dated backup copy of
// the database file, the optional re-indexing, then the program's own close.
class ShutdownSequence {
public:
    ShutdownSequence(AppContext& ctx, TableReindexer& reindexer, std::function<void()> finalClose);

    // A close request by the user; runs until it closes the window or has to
    // wait for a timer. Nothing happens once the re-indexer's table pass is over.
    void closeRequest();
    void stop();

    // "<Backup_Path>/<stamp>_Tumrik_Backup.mdb" for the current local time.
    QString backupFileName(const QString& backupFolder) const;

private:
    QString settingsPath() const;
    void backupStep();      // read Backup_Path; copy or ask for a folder
    void chooseFolder();
    void reindexStep();
    // A checked copy of one committed state of `database` at `backup`.
    static bool copyDatabase(const QString& database, const QString& backup);

    AppContext& ctx_;
    TableReindexer& reindexer_;
    std::function<void()> finalClose_;
    Delay afterFolderChosen_;
};

}  // namespace velmora
