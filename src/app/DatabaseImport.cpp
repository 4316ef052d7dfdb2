#include "app/DatabaseImport.h"

#include "app/DatabaseCopy.h"
#include "app/StartupCheck.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "model/AppContext.h"
#include "paths/ResolvedPath.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"

#include <QDir>

#include <algorithm>

namespace velmora {

namespace {
// Two paths that lead to one place, as the kernel follows them.
bool sameFile(const QString& a, const QString& b) { return resolvedPath(a) == resolvedPath(b); }

// Whether the file at the path can be put aside whole by itself: no program
// may be writing it, a dead writer's journal is rolled back into it (taking
// the write lock does that), and a WAL is written into it and the file leaves
// WAL mode, which SQLite allows only while no other connection has it open;
// another program's later commits then go into the file, not into a WAL
// under the path. The program's own connections let it go first.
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

// What SQLite finds under a database file's path besides the file.
const QStringList kCompanions = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// The name of a file moved into "moved_bases": "<stamp>_moved_base.mdb", or,
// where that is taken (two imports within one second, by two instances or
// with the clock set back), "<stamp>_moved_base_2.mdb" and on, which keep the
// stamp in front and sort after it.
QString movedName(const QString& folder, const QString& stamp, int number) {
    return FileTools::join(folder, number == 1 ? stamp + QStringLiteral("_moved_base.mdb")
                                               : stamp + QStringLiteral("_moved_base_%1.mdb").arg(number));
}
constexpr int kNamesPerStamp = 1000;

// A name under which nothing lies that SQLite would pair with a file of that
// name, nor a file that the journal or WAL put beside it would belong to.
bool nameFree(const QString& name) {
    if (FileTools::nameTaken(name)) return false;
    for (const QString& suffix : kCompanions)
        if (FileTools::nameTaken(name + suffix)) return false;
    return true;
}

// What was moved aside for an import, put back when the copy cannot follow.
struct Aside {
    // Linked: the file itself has its second name in "moved_bases"; Copied:
    // a whole copy of the file (or of what a link leads to) is there; Twin: a
    // link leading where it led, or a new pipe, socket or device of the same
    // kind (FileTools::makeTwin).
    enum File { None, Linked, Copied, Twin };
    // Replaced: another file is at the path since the look; TakenAway:
    // nothing is; Unkept: "moved_bases" cannot hold what lies there.
    enum Outcome { Done, NameTaken, Failed, Replaced, TakenAway, Unkept };
    QString target;
    QString moved;
    File file = None;
    // What was at the path when it was put aside: only that file back at
    // the path lets its name in "moved_bases" go.
    FileTools::FileId origin;
    QStringList companions;

    // Gives what is in place (with `inPlace`: what the look found, `seen`)
    // its name `moved` as well, and moves the companions with `suffixes` from
    // under the path beside it, none of them replacing anything. A file gets
    // a second name, or where that cannot be (no second names, FAT; another
    // file system; a link the system will not give one, as another user's
    // under protected_hardlinks) a whole copy; a link a twin that leads where
    // it did, or where "moved_bases" takes no links a copy of the file it
    // leads to; a pipe, socket or device a second name or a twin. When a name
    // was taken meanwhile (by another instance), everything is back and
    // another name may be tried; on any other failure `failedAt` says where
    // the move was to go.
    Outcome put(bool inPlace, const FileTools::Found& seen, const QStringList& suffixes, QString& failedAt) {
        const auto failed = [&](const QString& at) {
            const bool taken = FileTools::nameTaken(at);
            const bool back = putBack();
            failedAt = at;
            return taken && back ? NameTaken : Failed;
        };
        if (inPlace) {
            // What is in place gets its name in "moved_bases" while it stays in
            // place, and leaves the path only as the copy takes it: at no
            // moment is the path without it. No connection holds it now.
            // `origin` is what was put aside: the file itself, the file
            // copied, the link or pipe twinned (a copy read through the link
            // the look found counts as that link's).
            using FileTools::Kind;
            FileTools::FileId copied;
            if (seen.kind == Kind::Link) {
                if (FileTools::makeTwin(target, moved, &origin))
                    file = Twin;
                else if (seen.leads == Kind::File && FileTools::copyFile(target, moved, &copied))
                    file = Copied;
                if (file == Copied) origin = copied == seen.leadsTo ? seen.id : copied;
            } else if (FileTools::linkFile(target, moved)) {
                file = Linked;
                origin = FileTools::fileId(moved);
            } else if (seen.kind == Kind::File ? FileTools::copyFile(target, moved, &copied)
                                               : FileTools::makeTwin(target, moved, &origin)) {
                file = seen.kind == Kind::File ? Copied : Twin;
                if (file == Copied) origin = copied;
            }
            // What was put aside is what the look found, and it is still there.
            const bool same = origin == seen.id && FileTools::fileId(target) == seen.id;
            // Another program may have put its file at the path since the
            // look, or taken the file away: what was put aside is then not
            // the import's to keep, unless it is all there is of that file.
            if (file == None) {
                const FileTools::Found now = FileTools::lookAt(target);
                failedAt = now.taken ? moved : target;
                if (!now.taken) return TakenAway;
                if (now.id != seen.id) return Replaced;
                if (FileTools::nameTaken(moved)) return failed(moved);
                return seen.kind == Kind::File ? Failed : Unkept;
            }
            if (!same) {
                const bool gone = !FileTools::nameTaken(target);
                putBack();
                failedAt = moved;
                return gone ? TakenAway : Replaced;
            }
        }
        for (const QString& suffix : suffixes) {
            if (!FileTools::moveFile(target + suffix, moved + suffix))
                return failed(moved + suffix);
            companions << suffix;
        }
        // Another instance may have put a file or a companion under this name
        // since it was found free. Each looks once its own moves are done, so at
        // least one of two finds the other's there, and gives the name up.
        const bool foreignFile = !inPlace && FileTools::nameTaken(moved);
        const bool foreignCompanion = std::any_of(kCompanions.begin(), kCompanions.end(), [&](const QString& suffix) {
            return !companions.contains(suffix) && FileTools::nameTaken(moved + suffix);
        });
        if (foreignFile || foreignCompanion) {
            failedAt = moved;
            return putBack() ? NameTaken : Failed;
        }
        return Done;
    }

    // Whether the file put aside is still at the path: its name in
    // "moved_bases" may go only then.
    bool originInPlace() const { return file != None && FileTools::fileId(target) == origin; }

    // True when everything is back under the path as it was. What was put
    // aside of a file that is no longer at the path (another program took it
    // away, or put its own there) stays in "moved_bases", the companions with
    // it: it may be all there is of that file.
    bool putBack() {
        if (file != None && !originInPlace())
            return false;
        bool back = true;
        for (const QString& suffix : companions)
            back = FileTools::moveFile(moved + suffix, target + suffix) && back;
        companions.clear();
        // What is in place never left it: only its second name, copy or twin goes.
        if (file != None)
            back = FileTools::remove(moved) && back;
        file = None;
        return back;
    }
};

// Every failure says what happened before the path it names: the status
// line is one line, and a long path would push the cause past the window's
// edge.
QString copyFailedText(const QString& chosen, bool previousInPlace) {
    return fillText(previousInPlace ? QStringLiteral("Импорт не выполнен, прежний файл БД возвращён на место: не удалось "
                                                     "скопировать файл %1")
                                    : QStringLiteral("Импорт не выполнен: не удалось скопировать файл %1"),
                    {chosen});
}

QString busyText(const QString& path) {
    return fillText(QStringLiteral("Импорт не выполнен: файл занят другой программой: %1"), {path});
}

// The copy was not made: nothing has moved, a file in place is where it was.
QString notCopiedText(const QString& chosen, const QString& target) {
    const QString folder = resolvedFolderOf(target);
    const QString shown = QDir::toNativeSeparators(folder);
    if (!FileTools::isFolder(folder))
        return fillText(QStringLiteral("Импорт не выполнен: не найдена папка БД %1"), {shown});
    if (!FileTools::mayWrite(folder))
        return fillText(QStringLiteral("Импорт не выполнен: папка БД недоступна для записи: %1"), {shown});
    return copyFailedText(chosen, false);
}

QString notMovedText(const QString& to) {
    return fillText(QStringLiteral("Импорт не выполнен: не удалось переместить файл БД в %1"), {to});
}

// Another program put a file of its own at the path while the import ran.
QString replacedText(const QString& target) {
    return fillText(QStringLiteral("Импорт не выполнен: файл БД подменён другой программой во время импорта: %1"),
                    {target});
}

// Another program took the file away from the path while the import ran;
// `kept` is where the import keeps it ("" when it had no name of the
// import's yet, `target` then names the path).
QString takenAwayText(const QString& target, const QString& kept) {
    if (kept.isEmpty())
        return fillText(QStringLiteral("Импорт не выполнен: файл БД убран с места другой программой во время импорта: %1"),
                        {target});
    return fillText(
        QStringLiteral("Импорт не выполнен: файл БД убран с места другой программой во время импорта, он сохранён в %1"),
        {kept});
}

// A folder lies at the path: it is neither put aside nor replaced.
QString folderText(const QString& target) {
    return fillText(QStringLiteral("Импорт не выполнен: на месте файла БД находится папка: %1"), {target});
}

// "moved_bases" is on a file system that cannot hold what lies at the path.
QString unkeptText(FileTools::Kind kind, const QString& moved) {
    const QString what = kind == FileTools::Kind::Link     ? QStringLiteral("ссылку")
                         : kind == FileTools::Kind::Pipe   ? QStringLiteral("именованный канал")
                         : kind == FileTools::Kind::Socket ? QStringLiteral("сокет")
                                                           : QStringLiteral("устройство");
    return fillText(QStringLiteral("Импорт не выполнен: не удалось сохранить %1 с места файла БД в %2"), {what, moved});
}

// Imports onto one path are carried out one at a time, by every instance of
// the program: each holds the lock of a hidden file of its own beside the
// database (never the database or its journal, so no lock of SQLite's goes
// with it), in the folder the path leads to, whatever way it is spelled, from
// its look at the path to the rename that ends it. So what the rename
// replaces is always the file that import put aside.
class ImportLock {
public:
    ImportLock() = default;
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;
    ~ImportLock() { FileTools::unlock(descriptor_); }

    // While another import holds it, asks with the busy box whether to try
    // again. False when the user gave up or it cannot be had: Mes_O says why.
    bool take(AppContext& ctx, const QString& target) {
        const QString folder = resolvedFolderOf(target);
        path_ = FileTools::join(folder, QLatin1Char('.') + lastNameOf(target) + QStringLiteral(".import"));
        const QString& path = path_;
        for (;;) {
            const FileTools::Lock got = FileTools::lock(path, descriptor_);
            if (got == FileTools::Lock::Held) return true;
            if (got == FileTools::Lock::Failed) {
                ctx.shared.mesO = fillText(QStringLiteral("Импорт не выполнен: не удалось создать файл %1"), {path});
                return false;
            }
            if (ctx.boxes.show(StartupCheck::kBusyText, StartupCheck::kBusyCaption, BoxButtons::OkCancel,
                               BoxIcon::Warning) != BoxAnswer::Ok) {
                ctx.shared.mesO = fillText(
                    QStringLiteral("Импорт не выполнен: другая копия программы импортирует базу данных в эту папку: %1"),
                    {QDir::toNativeSeparators(folder)});
                return false;
            }
        }
    }

    // Whether the lock is still that of the file at its name: one another
    // program removed or replaced since keeps no other import out.
    bool held() const { return FileTools::stillLocked(descriptor_, path_); }
    const QString& path() const { return path_; }

private:
    QString path_;
    int descriptor_ = -1;
};

// A database of the program that SQLite cannot open where it lies: in WAL
// mode without its index, or with a dead writer's journal, it has a file to
// write beside it or into it first. Anything else is not the program's.
QString unusableText(const QString& chosen) {
    if (StartupCheck::storedState(chosen) == StartupCheck::FileState::Usable) {
        if (!FileTools::mayWrite(resolvedFolderOf(chosen)))
            return fillText(
                QStringLiteral("Импорт не выполнен: файл не удаётся прочитать, его папка недоступна для записи: %1"),
                {chosen});
        if (!FileTools::mayWrite(chosen))
            return fillText(
                QStringLiteral("Импорт не выполнен: файл не удаётся прочитать, он недоступен для записи: %1"), {chosen});
    }
    return fillText(QStringLiteral("Импорт не выполнен: файл не является базой данных программы: %1"), {chosen});
}

// Gives the file at `file`, another program's that the import came to hold
// under a side name of its own, a free name in "moved_bases", or where none
// can be had there, beside the path in the database folder, where the side
// name lies and a rename cannot fail for another file system: never the
// side name, which may be removed by hand.
void keepAside(const QString& file, const QString& movedFolder, const QString& stamp) {
    for (const QString& place : {movedFolder, resolvedFolderOf(file)}) {
        for (int number = 1; number <= kNamesPerStamp; ++number) {
            const QString name = movedName(place, stamp, number);
            if (!nameFree(name))
                continue;
            if (FileTools::moveFile(file, name))
                return;
            // A free name refused: this folder takes none.
            if (!FileTools::nameTaken(name))
                break;
        }
    }
}

// Puts the copy (`copyId`) at the path in the place of the file `seen`
// there, which has its name in "moved_bases" already, in one step that
// replaces nothing: the two swap names, and what comes out is checked to be
// that file. Replaced when another program put its file at the path since
// the look: that file goes back there untouched; TakenAway when another
// program took the file away, so that nothing is there.
enum class Swap { Done, Failed, Replaced, TakenAway };
Swap swapIn(const QString& copy, const FileTools::FileId& copyId, const QString& target, const FileTools::FileId& seen,
            const QString& movedFolder, const QString& stamp) {
    const auto failure = [&] {
        if (!FileTools::nameTaken(target))
            return Swap::TakenAway;
        return FileTools::fileId(target) != seen ? Swap::Replaced : Swap::Failed;
    };
    const FileTools::Exchange swapped = FileTools::exchangeFiles(copy, target);
    if (swapped == FileTools::Exchange::Failed)
        return failure();
    if (swapped == FileTools::Exchange::Unsupported) {
        // A file system that cannot swap two names: the path is compared with
        // the look right before a plain rename over it, which leaves the
        // narrowest moment there is for another program's file to come and
        // be replaced.
        if (FileTools::replaceFile(copy, target, &seen))
            return Swap::Done;
        return failure();
    }
    if (FileTools::fileId(copy) == seen) {
        // The file put aside, out of the path: its name in "moved_bases" stays.
        FileTools::remove(copy);
        return Swap::Done;
    }
    // Another program's file came out: it goes back, and what was put aside
    // stays in "moved_bases". Whatever the side name holds then that is not
    // the copy (the swap back failed, or yet another file came meanwhile) is
    // kept there too.
    if (FileTools::exchangeFiles(copy, target) != FileTools::Exchange::Done || FileTools::fileId(copy) != copyId)
        keepAside(copy, movedFolder, stamp);
    return Swap::Replaced;
}
}  // namespace

bool DatabaseImport::readSetup(const QString& key, QString& value) const {
    const IniFile setup(FileTools::join(ctx_.programFolder, QStringLiteral("Setup.ini")));
    const IniFile::Value read = setup.read(QStringLiteral("Main"), key);
    // A file that cannot be read names no folder, not the program's.
    if (read.unreadable()) {
        ctx_.shared.mesO = fillText(QStringLiteral("Импорт не выполнен: не удалось прочитать файл %1: %2"),
                                    {QDir::toNativeSeparators(setup.path()), read.reason});
        return false;
    }
    value = read.text;
    return true;
}

QString DatabaseImport::targetPath(const QString& basePath) const {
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
    QString startFolder;
    if (!readSetup(QStringLiteral("Backup_Path"), startFolder))
        return false;
    const std::optional<QString> chosen = ctx_.dialogs.openFile(
        {QStringLiteral("Выбор базы данных"), QStringLiteral("Date Base|*.mdb"), QStringLiteral("nul"),
         startFolder.isEmpty() ? ctx_.programFolder : startFolder});
    if (!chosen)
        return false;
    // Read only now: Setup.ini put right while the dialog was open names
    // the folder the file goes to.
    QString basePath;
    if (!readSetup(QStringLiteral("Base_Path"), basePath))
        return false;

    // The file in the folder its path leads to, as the kernel and SQLite
    // follow it (a linked folder first, then ".."): the lock, the copy and
    // "moved_bases" go there, and every text names it, however the path is
    // spelled.
    const QString target = resolvedFilePath(targetPath(basePath));
    // Moving the file aside first would leave nothing to copy.
    if (sameFile(*chosen, target)) {
        ctx_.shared.mesO = QStringLiteral("Этот файл уже является файлом БД. Импорт не выполнен");
        return false;
    }
    // A file the database engine could not open at its path, or put at the
    // target's, is named for that cause: it may well be the program's.
    for (const QString& path : {*chosen, target}) {
        if (databasePathTooLong(path)) {
            ctx_.shared.mesO = fillText(
                QStringLiteral("Импорт не выполнен: слишком длинный путь к файлу, укажите путь к папке покороче: %1"),
                {QDir::toNativeSeparators(databaseFullPath(path))});
            return false;
        }
    }
    // Checked before anything is moved: a good file is never put aside for junk,
    // nor for a file another program is writing.
    const StartupCheck::FileState chosenState = StartupCheck::stateAskingWhileBusy(ctx_.boxes, *chosen);
    if (chosenState == StartupCheck::FileState::Busy) {
        ctx_.shared.mesO = busyText(*chosen);
        return false;
    }
    if (chosenState == StartupCheck::FileState::Unusable) {
        ctx_.shared.mesO = unusableText(*chosen);
        return false;
    }
    // The copy is made and checked whole before anything at the path
    // changes, so a stop at any moment leaves the file in place as it was.
    // SQLite copies what it reads in the chosen file, so what another
    // program's WAL holds of it comes along. A copy that some program locked
    // at once is still a good copy.
    const QString copy = DatabaseCopy::makeBeside(*chosen, target);
    if (copy.isEmpty()) {
        ctx_.shared.mesO = notCopiedText(*chosen, target);
        return false;
    }
    ImportLock lock;
    if (!lock.take(ctx_, target)) {
        FileTools::remove(copy);
        return false;
    }
    // The slow part (a check of every page, the copy written to the disk)
    // comes before the look at the path, never between the look and the
    // moves it decides.
    if (StartupCheck::databaseState(copy) != StartupCheck::FileState::Usable || !FileTools::syncToDisk(copy)) {
        FileTools::remove(copy);
        ctx_.shared.mesO = notCopiedText(*chosen, target);
        return false;
    }
    const FileTools::FileId copyId = FileTools::fileId(copy);
    const int chosenBits = FileTools::permissionBits(*chosen);
    Look look;
    if (!lookAtRest(target, look)) {
        FileTools::remove(copy);
        return false;
    }
    // Nothing is moved unless the imports onto this path are still kept
    // out: the lock file taken away meanwhile may let another one in.
    if (!lock.held()) {
        FileTools::remove(copy);
        ctx_.shared.mesO = fillText(QStringLiteral("Импорт не выполнен: файл блокировки %1 удалён или заменён "
                                                   "другой программой"),
                                    {QDir::toNativeSeparators(lock.path())});
        return false;
    }
    // Whoever could read the file in place can read the one that replaces
    // it, and nobody else; with none there, as the chosen file allowed, but
    // always writable by its owner (a backup kept read-only would otherwise
    // refuse every change after it). A database shared through its group
    // stays with that group, where the user may give it (a member of it).
    // Both as the look found them: nothing is looked at again.
    // A link in place gives those of the file it leads to; a link leading
    // nowhere, a pipe, a socket or a device gives none.
    const bool fileInPlace = look.found.file() && look.found.leads == FileTools::Kind::File;
    if (fileInPlace)
        FileTools::setGroup(copy, look.found.group);
    // A file system that keeps no permissions of its own files (FAT) gives
    // every file the same ones and refuses others: the copy keeps those.
    // Refused anywhere else, it stays owner-only as it was made.
    FileTools::setPermissionBits(copy, fileInPlace ? look.found.bits : chosenBits | 0600);
    const bool placed = putInPlace(copy, copyId, target, *chosen, look);
    // The side name keeps the copy where it was not put in place.
    if (FileTools::fileId(copy) == copyId)
        FileTools::remove(copy);
    return placed;
}

bool DatabaseImport::lookAtRest(const QString& target, Look& look) {
    std::optional<FileTools::FileId> rested;
    for (;;) {
        look.found = FileTools::lookAt(target);
        // Only a file can be a database: a pipe there would hold SQLite's
        // read for ever, and a link leading nowhere has nothing to rest.
        if (look.found.leads != FileTools::Kind::File || rested == look.found.id)
            break;
        // The file found is brought to rest first, which may take a while
        // (another program writing it): then the path is looked at again,
        // and what that look finds is what the moves act on.
        if (atRest(target)) {
            rested = look.found.id;
            continue;
        }
        if (ctx_.boxes.show(StartupCheck::kBusyText, StartupCheck::kBusyCaption, BoxButtons::OkCancel,
                            BoxIcon::Warning) != BoxAnswer::Ok) {
            ctx_.shared.mesO = busyText(target);
            return false;
        }
    }
    // SQLite pairs whatever journal, WAL or WAL index lies under the path
    // with the file there, whether or not they are its own (the file in place
    // may have been deleted and only they left): they go aside with it, and
    // nothing under the path is left to meet the copy.
    look.companions.clear();
    for (const QString& suffix : kCompanions)
        if (FileTools::lookAt(target + suffix).bits >= 0)
            look.companions << suffix;
    return true;
}

bool DatabaseImport::putInPlace(const QString& copy, const FileTools::FileId& copyId, const QString& target,
                                const QString& chosen, const Look& look) {
    // A folder at the path is neither put aside nor replaced.
    if (look.found.kind == FileTools::Kind::Folder) {
        ctx_.shared.mesO = folderText(target);
        return false;
    }
    const bool inPlace = look.found.file();
    const QString folder = FileTools::folderOf(target);
    // "moved_bases" follows Base_Path as written after its last separator.
    const QString movedFolder = target.chopped(StartupCheck::kDatabaseFileName.size()) + QStringLiteral("moved_bases");
    const QString stamp = dateStamp(ctx_.clock.localNow());
    Aside aside;
    if (inPlace || !look.companions.isEmpty()) {
        if (!FileTools::makeFolder(movedFolder)) {
            ctx_.shared.mesO = fillText(QStringLiteral("Импорт не выполнен: не удалось создать папку %1"), {movedFolder});
            return false;
        }
        // A name of its own: a file or a companion already in "moved_bases"
        // is never replaced, and the file put aside is never paired with a
        // journal or WAL moved there by an earlier import.
        QString failedAt = movedName(movedFolder, stamp, 1);
        Aside::Outcome outcome = Aside::NameTaken;
        for (int number = 1; number <= kNamesPerStamp && outcome == Aside::NameTaken; ++number) {
            const QString name = movedName(movedFolder, stamp, number);
            if (!nameFree(name))
                continue;
            aside = Aside{target, name};
            outcome = aside.put(inPlace, look.found, look.companions, failedAt);
        }
        if (outcome != Aside::Done) {
            // Taken away, what was put aside of it stays in "moved_bases".
            const QString kept = aside.file != Aside::None ? aside.moved : QString();
            ctx_.shared.mesO = outcome == Aside::Replaced    ? replacedText(target)
                               : outcome == Aside::TakenAway ? takenAwayText(target, kept)
                               : outcome == Aside::Unkept    ? unkeptText(look.found.kind, failedAt)
                                                             : notMovedText(failedAt);
            return false;
        }
        FileTools::syncToDisk(movedFolder);
    }
    if (!inPlace) {
        // Nothing was there: the copy takes the free name without replacing,
        // so a file another program put there meanwhile stays, and what was
        // under the path never goes back beside it: it stays in "moved_bases".
        if (!FileTools::moveFile(copy, target)) {
            if (FileTools::nameTaken(target)) {
                ctx_.shared.mesO = replacedText(target);
            } else {
                aside.putBack();
                ctx_.shared.mesO = copyFailedText(chosen, false);
            }
            return false;
        }
    } else {
        const Swap swapped = swapIn(copy, copyId, target, look.found.id, movedFolder, stamp);
        if (swapped != Swap::Done) {
            // Taken away, the file is kept in "moved_bases" with what lay
            // under its path; replaced, it is there once it had its name.
            ctx_.shared.mesO = swapped == Swap::Replaced    ? replacedText(target)
                               : swapped == Swap::TakenAway ? takenAwayText(target, aside.moved)
                                                            : copyFailedText(chosen, aside.putBack());
            return false;
        }
    }
    // The copy's permission bits and group came after it was written to the
    // disk: it is written again at its path, where no connection of the
    // program holds it, and so is the folder's new name.
    if (FileTools::fileId(target) == copyId)
        FileTools::syncToDisk(target);
    FileTools::syncToDisk(folder);
    // Another program that takes no part in the lock may have put its file
    // there since: only the copy at the path is a success.
    if (FileTools::fileId(target) != copyId) {
        ctx_.shared.mesO = replacedText(target);
        return false;
    }
    ctx_.shared.mesO = QStringLiteral("База данных импортирована успешно");
    return true;
}

}  // namespace velmora
