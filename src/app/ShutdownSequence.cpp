#include "app/ShutdownSequence.h"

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
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace velmora {

namespace {
const QString kMain = QStringLiteral("Main");
}  // namespace

ShutdownSequence::ShutdownSequence(AppContext& ctx, TableReindexer& reindexer, std::function<void()> finalClose)
    : ctx_(ctx),
      reindexer_(reindexer),
      finalClose_(std::move(finalClose)),
      afterFolderChosen_(ctx.clock, 500, [this] { backupStep(chosenFolder_); }) {}

QString ShutdownSequence::makeSideFile(const QString& backup) {
    // Made new (never one that is there already), with the permissions of
    // any new file of the user's.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = backup + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                                     QLatin1Char('0'));
        QFile side(name);
        if (side.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!QFileInfo::exists(name))
            return {};  // the folder is missing or may not be written
    }
    return {};
}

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
    running_ = true;
    if (IniFile(settingsPath()).readInt(kMain, QStringLiteral("BUP")) != 1) {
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

void ShutdownSequence::backupStep(const QString& chosenFolder) {
    const IniFile ini(settingsPath());
    const QString basePath = ini.readString(kMain, QStringLiteral("Base_Path"));
    const QString database = (basePath.isEmpty() ? ctx_.programFolder : basePath) + StartupCheck::kDatabaseFileName;
    const QString backupFolder =
        chosenFolder.isEmpty() ? ini.readString(kMain, QStringLiteral("Backup_Path")) : chosenFolder;
    if (backupFolder.isEmpty()) {
        chooseFolder();
        return;
    }
    const QString backup = backupFileName(backupFolder);
    if (!QFileInfo(database).isFile()) {
        ctx_.boxes.show(QStringLiteral("Невозможно копировать! Не указан файл БД"), QStringLiteral("Ошибка"),
                        BoxButtons::Ok, BoxIcon::Error);
        finalClose_();
        return;
    }
    if (copyDatabase(database, backup))
        ctx_.boxes.show(QStringLiteral("Резервное копирование БД выполнено успешно"), QStringLiteral("Успешно"),
                        BoxButtons::Ok, BoxIcon::Information);
    else
        ctx_.boxes.show(QStringLiteral("Резервное копирование БД не выполнено.\r\nОшибка неясной этиологии."),
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    reindexStep();
}

bool ShutdownSequence::copyDatabase(const QString& database, const QString& backup) {
    // Copying the file itself could catch another program in the middle of
    // a write, or a write left unfinished with its journal beside the file:
    // SQLite copies one committed state under a read transaction instead,
    // waiting for a writer at most the connection's timeout. The copy goes
    // to a side file first, so a bad one never replaces anything; the side
    // file is this copy's own (the engine writes into an empty one), so
    // another instance copying into the same folder in the same second
    // never removes or replaces it.
    const QString part = makeSideFile(backup);
    if (part.isEmpty())
        return false;
    bool copied = false;
    {
        const QString source = connectionStringFor(database);
        Database db(source);
        copied = db.open() == DbCode::Ok &&
                 db.execute(fillText(QStringLiteral("VACUUM INTO '%1'"), {sqlQuoted(QDir::toNativeSeparators(part))}))
                     .ok();
    }
    if (copied) {
        // Only a copy the database engine finds whole counts.
        const QString target = connectionStringFor(part);
        Database copy(target);
        const QueryResult check =
            copy.open() == DbCode::Ok ? copy.query(QStringLiteral("PRAGMA integrity_check")) : QueryResult{};
        copied = check.ok() && check.rows.size() == 1 && check.fields(0) == QStringList{QStringLiteral("ok")};
    }
    // A file of the same name, left by an earlier copy or just made by
    // another instance, is replaced in one step.
    copied = copied && FileTools::replaceFile(part, backup);
    if (!copied)
        QFile::remove(part);
    return copied && QFileInfo(backup).isFile();
}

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
            if (!ini.writeString(kMain, QStringLiteral("Backup_Path"), *folder, &reason))
                SettingsPage::showNotSaved(ctx_.boxes, ini.path(), reason);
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
    if (IniFile(settingsPath()).readInt(kMain, QStringLiteral("IND")) == 1) {
        reindexing_ = true;
        reindexer_.start();
    } else {
        finalClose_();
    }
}

void ShutdownSequence::stop() { afterFolderChosen_.stop(); }

}  // namespace velmora
