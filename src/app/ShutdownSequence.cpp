/*
 * Runs the steps of a user's close one after another: an optional copy of the database file, an
 * optional re-indexing, then the callback that closes the program. closeRequest() picks the first
 * step by BUP, backupStep() makes the copy and reindexStep() comes last; they call each other
 * directly, except after a folder choice, when a 500 ms timer re-enters backupStep(). Each step
 * reads its keys from "Settings.ini" afresh, so a change made meanwhile counts. A sequence that is
 * not stopped ends either in finalClose_ or in the start of the re-indexer.
 */
#include "app/ShutdownSequence.h"

#include "app/DatabaseCopy.h"
#include "app/SettingsPage.h"
#include "app/StartupCheck.h"
#include "app/TableReindexer.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "model/AppContext.h"
#include "platform/FileDialogs.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"

#include <QDir>

namespace velmora {

namespace {
const QString kMain = QStringLiteral("Main");
}  // namespace

// The delay's callback reads chosenFolder_ when it fires, not here, so chooseFolder() has to set
// that member before it starts the delay.
ShutdownSequence::ShutdownSequence(AppContext& ctx, TableReindexer& reindexer, std::function<void()> finalClose)
    : ctx_(ctx),
      reindexer_(reindexer),
      finalClose_(std::move(finalClose)),
      afterFolderChosen_(ctx.clock, 500, [this] { backupStep(chosenFolder_); }) {}

QString ShutdownSequence::settingsPath() const {
    return FileTools::join(ctx_.programFolder, QStringLiteral("Settings.ini"));
}

QString ShutdownSequence::backupFileName(const QString& backupFolder) const {
    return FileTools::join(backupFolder, dateStamp(ctx_.clock.localNow()) + QStringLiteral("_Tumrik_Backup.mdb"));
}

void ShutdownSequence::closeRequest() {
    if (running_) {
        // The user may have closed the progress window: it tells why the
        // program is still open.
        if (reindexing_)
            reindexer_.start();
        return;
    }
    // Set before the first box can open: a second request arriving while a box waits for its
    // answer must find the sequence running. Nothing here clears it again.
    running_ = true;
    const std::optional<IniFile::Value> bup = setting(QStringLiteral("BUP"));
    if (!bup)
        return;
    // Just the number 1 leads to the question; a BUP that reads as 5 goes straight to
    // reindexStep().
    if (bup->number() != 1) {
        reindexStep();
        return;
    }
    const BoxAnswer answer = ctx_.boxes.show(
        QStringLiteral("Включено резервное копирование. Хотите сохранить\r\nкопию базы данных перед выходом?"),
        QStringLiteral("Копия БД"), BoxButtons::YesNo, BoxIcon::Question, 0);
    if (answer == BoxAnswer::Yes)
        backupStep();
    else
        reindexStep();
}

// An empty result means finalClose_ has already been called, so a caller must return at once and
// start no further step.
std::optional<IniFile::Value> ShutdownSequence::setting(const QString& key, const QString& text) {
    const IniFile::Value read = IniFile(settingsPath()).read(kMain, key);
    if (!read.unreadable())
        return read;
    closeUnread(read.reason, text);
    return std::nullopt;
}

void ShutdownSequence::closeUnread(const QString& reason, const QString& text) {
    ctx_.boxes.show(fillText(text, {QDir::toNativeSeparators(settingsPath()), reason}),
                    QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    finalClose_();
}

void ShutdownSequence::backupStep(const QString& chosenFolder) {
    IniFile::Value basePath;
    // An unreadable settings file gives an empty path here. basePath tells that case apart;
    // without the check below it would be reported as a missing database.
    const QString database = StartupCheck::databasePathIn(ctx_.programFolder, &basePath);
    if (basePath.unreadable()) {
        closeUnread(basePath.reason);
        return;
    }
    std::optional<QString> backupFolder = chosenFolder;
    if (chosenFolder.isEmpty()) {
        const std::optional<IniFile::Value> stored = setting(QStringLiteral("Backup_Path"));
        if (!stored)
            return;
        backupFolder = stored->text;
    }
    // Reached only when no folder was passed and Backup_Path is empty too. The timer comes back
    // with a non-empty folder, so the user is not asked in a circle.
    if (backupFolder->isEmpty()) {
        chooseFolder();
        return;
    }
    const QString backup = backupFileName(*backupFolder);
    if (!FileTools::exists(database)) {
        ctx_.boxes.show(QStringLiteral("Невозможно копировать! Не указан файл БД"), QStringLiteral("Ошибка"),
                        BoxButtons::Ok, BoxIcon::Error);
        // Without a database file there is nothing to re-index either, so this branch closes
        // directly and skips reindexStep().
        finalClose_();
        return;
    }
    // The file or its copy at a path too long to open is named, not taken
    // for a failure of unknown cause.
    for (const QString& path : {database, backup}) {
        // The database is tested first: where both paths are too long, the box names the
        // database's.
        if (databasePathTooLong(path)) {
            ctx_.boxes.show(fillText(kTooLongText, {QDir::toNativeSeparators(databaseFullPath(path))}),
                            QStringLiteral("Ошибка"),
                            BoxButtons::Ok, BoxIcon::Error);
            reindexStep();
            return;
        }
    }
    if (DatabaseCopy::make(database, backup))
        ctx_.boxes.show(QStringLiteral("Резервное копирование БД выполнено успешно"), QStringLiteral("Успешно"),
                        BoxButtons::Ok, BoxIcon::Information);
    else
        ctx_.boxes.show(QStringLiteral("Резервное копирование БД не выполнено.\r\nОшибка неясной этиологии."),
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    // A failed copy does not hold up the close: after either box the sequence goes on.
    reindexStep();
}

// Asks until a folder is accepted or the user declines to try again. Declining skips the copy but
// not the re-indexing.
void ShutdownSequence::chooseFolder() {
    for (;;) {
        const std::optional<QString> folder =
            ctx_.dialogs.chooseFolder(QStringLiteral("Выберите папку для резервного копирования"));
        // A folder the settings file cannot hold is refused as none chosen:
        // the question lets the user choose another or close without a copy.
        if (folder && !folder->isEmpty() &&
            !SettingsPage::refusesFolder(ctx_.boxes, SettingsPage::kBackupFolderField, *folder)) {
            chosenFolder_ = *folder;
            const IniFile ini(settingsPath());
            QString reason;
            bool whileReading = false;
            // A failed write is only reported. The copy still goes to chosenFolder_, but
            // Backup_Path is then not updated for the next close.
            if (!ini.writeStrings(kMain, {{QStringLiteral("Backup_Path"), *folder}}, IniFile::Bases{}, &reason, nullptr,
                                  &whileReading))
                SettingsPage::showNotSaved(ctx_.boxes, ini.path(), reason, whileReading);
            afterFolderChosen_.start();
            return;
        }
        const BoxAnswer again = ctx_.boxes.show(
            QStringLiteral("Ничего не выбрано! Вы точно хотите создавать\r\nрезервную копию?\r\nНажмите \"Да\","
                           "чтобы снова выбрать папку для \r\nрезервного копирвоания,нажмите \"Нет\",чтобы "
                           "\r\nзакрыть программу."),
            QStringLiteral("Не указана папка"), BoxButtons::YesNo, BoxIcon::None, 0);
        if (again != BoxAnswer::Yes) {
            reindexStep();
            return;
        }
    }
}

void ShutdownSequence::reindexStep() {
    // The backup is behind: made, declined or not wanted. Only the
    // renumbering is left undone.
    const std::optional<IniFile::Value> ind = setting(QStringLiteral("IND"), TableReindexer::kUnreadableText);
    if (!ind)
        return;
    if (ind->number() == 1) {
        // Set before start(), so that a close request arriving during that call already brings the
        // re-indexer's window back.
        reindexing_ = true;
        reindexer_.start();
    } else {
        finalClose_();
    }
}

// Cancels the wait between the folder choice and the copy: backupStep() is then not re-entered and
// finalClose_ not called from it. running_ stays set.
void ShutdownSequence::stop() { afterFolderChosen_.stop(); }

}  // namespace velmora
