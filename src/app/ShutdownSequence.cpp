#include "app/ShutdownSequence.h"

#include "app/StartupCheck.h"
#include "app/TableReindexer.h"
#include "model/AppContext.h"
#include "platform/Database.h"
#include "platform/FileDialogs.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {
const QString kMain = QStringLiteral("Main");
}  // namespace

ShutdownSequence::ShutdownSequence(AppContext& ctx, TableReindexer& reindexer, std::function<void()> finalClose)
    : ctx_(ctx),
      reindexer_(reindexer),
      finalClose_(std::move(finalClose)),
      afterFolderChosen_(ctx.clock, 500, [this] { backupStep(); }) {}

QString ShutdownSequence::settingsPath() const {
    return FileTools::join(ctx_.programFolder, QStringLiteral("Settings.ini"));
}

QString ShutdownSequence::backupFileName(const QString& backupFolder) const {
    return FileTools::join(backupFolder, dateStamp(ctx_.clock.localNow()) + QStringLiteral("_Tumrik_Backup.mdb"));
}

void ShutdownSequence::closeRequest() {
    if (reindexer_.tablePassEnded())
        return;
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

void ShutdownSequence::backupStep() {
    const IniFile ini(settingsPath());
    const QString basePath = ini.readString(kMain, QStringLiteral("Base_Path"));
    const QString database = (basePath.isEmpty() ? ctx_.programFolder : basePath) + StartupCheck::kDatabaseFileName;
    const QString backupFolder = ini.readString(kMain, QStringLiteral("Backup_Path"));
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
    // to a side name first, so a bad one never replaces anything.
    const QString part = backup + QStringLiteral(".part");
    QFile::remove(part);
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
    // A file of the same name left by an earlier copy is replaced; it must
    // not pass for this one.
    if (copied && QFileInfo::exists(backup))
        copied = QFile::remove(backup);
    copied = copied && FileTools::moveFile(part, backup) && QFileInfo(backup).isFile();
    if (!copied)
        QFile::remove(part);
    return copied;
}

void ShutdownSequence::chooseFolder() {
    for (;;) {
        const std::optional<QString> folder =
            ctx_.dialogs.chooseFolder(QStringLiteral("Выберите папку для резервного копирования"));
        if (folder && !folder->isEmpty()) {
            IniFile(settingsPath()).writeString(kMain, QStringLiteral("Backup_Path"), *folder);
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
    if (IniFile(settingsPath()).readInt(kMain, QStringLiteral("IND")) == 1)
        reindexer_.start();
    else
        finalClose_();
}

void ShutdownSequence::stop() { afterFolderChosen_.stop(); }

}  // namespace velmora
