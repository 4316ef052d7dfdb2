#include "app/DatabaseImport.h"

#include "app/DatabaseCopy.h"
#include "app/StartupCheck.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"

#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Whether the file at the path can be put aside whole. Its journal or WAL
// stays behind under the path's name, where SQLite would pair it with the
// copy put there: so no program may be writing the file, a dead writer's
// journal is rolled back into it first (taking the write lock does that),
// and a WAL is written into it and the file leaves WAL mode, which SQLite
// allows only while no other connection has it open (a WAL left under the
// path would be read as the imported file's, and another program's later
// commits with it). The program's own connections let it go first.
bool atRest(const QString& path) {
    Database::disconnectAll();
    const QString connection = connectionStringFor(path);
    Database db(connection);
    if (db.open() != DbCode::Ok) return true;  // junk: there is nothing whole to keep
    const QueryResult wal = db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (wal.lockedOut || (wal.ok() && wal.fields(0).value(0) != QLatin1String("0"))) return false;
    const QueryResult mode = db.query(QStringLiteral("PRAGMA journal_mode"));
    if (mode.ok() && mode.fields(0).value(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        const QueryResult left = db.query(QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (!left.ok() || left.fields(0).value(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return false;
    }
    return !runWriteTransaction(db, [](WriteSteps&) { return 1; }).lockedOut;
}
}  // namespace

QString DatabaseImport::setupValue(const QString& key) const {
    return IniFile(FileTools::join(ctx_.programFolder, QStringLiteral("Setup.ini"))).readString(QStringLiteral("Main"), key);
}

QString DatabaseImport::targetPath() const {
    const QString basePath = setupValue(QStringLiteral("Base_Path"));
    return (basePath.isEmpty() ? ctx_.programFolder : basePath) + StartupCheck::kDatabaseFileName;
}

bool DatabaseImport::run() {
    const bool done = importFile();
    // Whatever happened to the files, no component keeps reading one that
    // was moved aside or replaced.
    Database::reconnectAll();
    return done;
}

bool DatabaseImport::importFile() {
    const QString startFolder = setupValue(QStringLiteral("Backup_Path"));
    const std::optional<QString> chosen = ctx_.dialogs.openFile(
        {QStringLiteral("Выбор базы данных"), QStringLiteral("Date Base|*.mdb"), QStringLiteral("nul"),
         startFolder.isEmpty() ? ctx_.programFolder : startFolder});
    if (!chosen)
        return false;

    const QString target = targetPath();
    // Moving the file aside first would leave nothing to copy.
    if (sameFile(*chosen, target)) {
        ctx_.shared.mesO = QStringLiteral("Этот файл уже является файлом БД. Импорт не выполнен");
        return false;
    }
    // Checked before anything is moved: a good file is never put aside for junk,
    // nor for a file another program is writing.
    const StartupCheck::FileState chosenState = StartupCheck::stateAskingWhileBusy(ctx_.boxes, *chosen);
    if (chosenState == StartupCheck::FileState::Busy) {
        ctx_.shared.mesO =
            fillText(QStringLiteral("Файл %1 занят другой программой. Импорт не выполнен"), {*chosen});
        return false;
    }
    if (chosenState == StartupCheck::FileState::Unusable) {
        ctx_.shared.mesO = fillText(QStringLiteral("Файл %1 не является базой данных программы. Импорт не выполнен"),
                                    {*chosen});
        return false;
    }
    QString moved;
    if (QFileInfo(target).isFile()) {
        while (!atRest(target)) {
            if (ctx_.boxes.show(StartupCheck::kBusyText, StartupCheck::kBusyCaption, BoxButtons::OkCancel,
                                BoxIcon::Warning) != BoxAnswer::Ok) {
                ctx_.shared.mesO =
                    fillText(QStringLiteral("Файл %1 занят другой программой. Импорт не выполнен"), {target});
                return false;
            }
        }
        const QString folder = target.chopped(StartupCheck::kDatabaseFileName.size()) + QStringLiteral("moved_bases");
        if (!FileTools::makeFolder(folder)) {
            ctx_.shared.mesO = fillText(QStringLiteral("Не удалось создать папку %1. Импорт не выполнен"), {folder});
            return false;
        }
        moved =
            FileTools::join(folder, dateStamp(ctx_.clock.localNow()) + QStringLiteral("_moved_base.mdb"));
        if (!FileTools::moveFile(target, moved) || !FileTools::exists(moved)) {
            ctx_.shared.mesO = fillText(QStringLiteral("Не удалось переместить файл БД в %1. Импорт не выполнен"), {moved});
            return false;
        }
    }
    // SQLite copies what it reads in the chosen file, so what another
    // program's WAL holds of it comes along. A copy that some program locked
    // at once is still a good copy.
    if (!DatabaseCopy::make(*chosen, target) ||
        StartupCheck::databaseState(target) == StartupCheck::FileState::Unusable) {
        // A full disk leaves no copy; a file that is not the program's
        // database goes: the previous file goes back.
        QFile::remove(target);
        if (!moved.isEmpty() && FileTools::moveFile(moved, target)) {
            ctx_.shared.mesO = fillText(
                QStringLiteral("Не удалось скопировать файл %1. Импорт не выполнен, прежний файл БД возвращён на место"),
                {*chosen});
        } else {
            ctx_.shared.mesO = fillText(QStringLiteral("Не удалось скопировать файл %1. Импорт не выполнен"), {*chosen});
        }
        return false;
    }
    ctx_.shared.mesO = QStringLiteral("База данных импортирована успешно");
    return true;
}

}  // namespace velmora
