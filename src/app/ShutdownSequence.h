#pragma once

#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

struct AppContext;
class TableReindexer;

// What a close asked for by the user does: the optional dated backup copy of
// the database file, the optional re-indexing, then the program's own close.
class ShutdownSequence {
public:
    ShutdownSequence(AppContext& ctx, TableReindexer& reindexer, std::function<void()> finalClose);

    // The backup refused for a path too long to open, the database's or the
    // copy's (%1 the path).
    static inline const QString kTooLongText =
        QStringLiteral("Резервное копирование БД не выполнено.\r\nПуть к файлу слишком длинный:\r\n%1\r\n"
                       "Укажите путь к папке покороче.");

    // "Settings.ini" cannot be read at the close (%1 the file, %2 the
    // system's reason): nothing is decided from it.
    static inline const QString kUnreadableText =
        QStringLiteral("Не удалось прочитать файл настроек %1:\r\n%2\r\n"
                       "Резервное копирование и индексирование БД не выполнены.");

    // A close request by the user. The first starts the sequence, which runs
    // until it closes the window or has to wait for a timer, a box or the
    // re-indexer. One sequence per close: a request while it runs asks
    // nothing, copies nothing and closes nothing; it only brings the
    // re-indexer's window back.
    void closeRequest();
    bool isRunning() const { return running_; }
    void stop();

    // "<Backup_Path>/<stamp>_Tumrik_Backup.mdb" for the current local time.
    QString backupFileName(const QString& backupFolder) const;

private:
    QString settingsPath() const;
    // Copies into `backupFolder`; an empty one is read from Backup_Path,
    // and asked for when that is empty too.
    void backupStep(const QString& backupFolder = {});
    void chooseFolder();
    void reindexStep();
    // The key as read; none where the file cannot be read: then the box
    // (`text`, see kUnreadableText) has told the user, and the window closes.
    std::optional<IniFile::Value> setting(const QString& key, const QString& text = kUnreadableText);
    void closeUnread(const QString& reason, const QString& text = kUnreadableText);

    AppContext& ctx_;
    TableReindexer& reindexer_;
    std::function<void()> finalClose_;
    Delay afterFolderChosen_;
    bool running_ = false;
    bool reindexing_ = false;
    // The folder chosen at this close: the copy goes there even when it
    // could not be stored.
    QString chosenFolder_;
};

}  // namespace velmora
