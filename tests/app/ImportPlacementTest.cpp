#include "ImportTestSupport.h"

#include "app/DatabaseImport.h"
#include "database/StatementMask.h"
#include "platform/FileTools.h"
#include "support/DeadWriter.h"
#include "support/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {
namespace {

const QStringList kCompanions = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
const QString kCopyFailed = QStringLiteral("Импорт не выполнен: не удалось скопировать файл %1");
const QString kCopyFailedPreviousBack =
    QStringLiteral("Импорт не выполнен, прежний файл БД возвращён на место: не удалось скопировать файл %1");

// The journal, WAL and WAL index lying under the path now.
QStringList companionsOf(const QString& path) {
    QStringList found;
    for (const QString& suffix : kCompanions)
        if (QFileInfo::exists(path + suffix)) found << suffix;
    return found;
}

std::map<QString, QByteArray> bytesOf(const QString& path, const QStringList& suffixes) {
    std::map<QString, QByteArray> bytes;
    for (const QString& suffix : suffixes) {
        QFile f(path + suffix);
        bytes[suffix] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    return bytes;
}

// Byte copies of the file at `path` and what lies under its path, as "Korvane.mdb" in `folder`.
QString copyAsItLies(const QString& path, const QString& folder) {
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("Korvane.mdb");
    for (const QString& suffix : QStringList{QString()} + kCompanions)
        if (QFileInfo::exists(path + suffix)) EXPECT_TRUE(QFile::copy(path + suffix, copy + suffix));
    return copy;
}

// What the pages listed of the file at `path` before anything happened to it,
// read from a byte copy, so nothing under the path changes by the reading.
QList<QStringList> listedAsItLies(const QString& path, const QString& scratch) {
    return listed(copyAsItLies(path, scratch));
}

// The file moved aside into "moved_bases"; "" when there is not exactly one.
QString movedFile(const QString& folder) {
    const QStringList moved = QDir(folder + QStringLiteral("moved_bases")).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    return moved.size() == 1 ? folder + QStringLiteral("moved_bases/") + moved.first() : QString();
}

struct PlacedShell : ImportShell {
    PlacedShell() {
        // The check after the import would say nothing else at once.
        settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(env.folder()));
    }
};

// The database folder before an import: the file in place, 18 parts and
// 3000 Others rows, with what `leftover` leaves under its path; without
// `inPlace` the file itself is gone (the user deleted it) and only that is left.
struct Arranged {
    Arranged(PlacedShell& s, bool inPlace, Leftover leftover)
        : target(s.env.dbPath()), left(leftoverSuffixes(leftover)) {
        fill(target, QStringLiteral("старая «база»"), 18, 3000);
        EXPECT_TRUE(leaveBehind(target, leftover));
        old = listedAsItLies(target, s.env.folder() + QStringLiteral("было/"));
        if (!inPlace) EXPECT_TRUE(QFile::remove(target));
        leftBytes = bytesOf(target, left);
    }
    QString target;
    QStringList left;              // the suffixes of what lies under the path
    QList<QStringList> old;        // what the pages listed of the file in place
    std::map<QString, QByteArray> leftBytes;
};

// A journal or WAL left under the path of the database, with the file there
// or deleted by the user (damaged, to be restored from a backup): the import
// moves them aside with it before the copy takes the path, so the pages list
// the backup's parts and only them; a copy that cannot be made leaves all of
// it as it was.
TEST(DatabaseImport, nothingLeftUnderThePathPairsWithTheImportedFile) {
    for (const bool inPlace : {true, false}) {
        for (const Leftover leftover :
             {Leftover::None, Leftover::Journal, Leftover::WalAndIndex, Leftover::Wal, Leftover::Index}) {
            for (const bool copyFails : {false, true}) {
                SCOPED_TRACE(std::string(inPlace ? "file in place, " : "no file in place, ") +
                             leftoverName(leftover) + (copyFails ? ", the copy fails" : ", imported"));
                PlacedShell s;
                s.start();
                const QString target = s.env.dbPath();
                fill(target, QStringLiteral("старая «база»"), 18, 3000);
                ASSERT_TRUE(leaveBehind(target, leftover));
                const QList<QStringList> old = listedAsItLies(target, s.env.folder() + QStringLiteral("было/"));
                ASSERT_EQ(old.size(), leftover == Leftover::WalAndIndex || leftover == Leftover::Wal ? 19 : 18);
                if (!inPlace) ASSERT_TRUE(QFile::remove(target));
                const QStringList left = leftoverSuffixes(leftover);
                const std::map<QString, QByteArray> leftBytes = bytesOf(target, left);
                const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
                const QList<QStringList> backupRows = listed(backup);
                ASSERT_EQ(backupRows.size(), 300);

                Database::setStatementHook([&](const QString& sql) {
                    if (copyFails && sql.startsWith(QStringLiteral("VACUUM INTO")))
                        throw std::runtime_error("database or disk is full");
                });
                const QString moved = s.env.folder() + QStringLiteral("moved_bases/") +
                                      dateStamp(s.env.clock.localNow()) + QStringLiteral("_moved_base.mdb");
                s.env.dialogs.queueFile(backup);
                s.requestImport();
                Database::setStatementHook(nullptr);

                EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
                if (copyFails) {
                    // Nothing was moved: the file in place never left it.
                    EXPECT_EQ(s.env.shared.mesO, kCopyFailed.arg(backup));
                    EXPECT_EQ(bytesOf(target, left), leftBytes);
                    EXPECT_EQ(companionsOf(target), left);
                    EXPECT_EQ(QFileInfo::exists(target), inPlace);
                    if (inPlace) EXPECT_EQ(listed(target), old);
                    EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
                    continue;
                }
                EXPECT_EQ(s.env.shared.mesO, kImported);
                // Looked at before anything reads the file.
                EXPECT_EQ(companionsOf(target), QStringList());
                EXPECT_EQ(listed(target), backupRows);
                EXPECT_EQ(integrity(target), QStringLiteral("ok"));
                if (inPlace) {
                    EXPECT_EQ(listed(moved), old);
                    EXPECT_EQ(integrity(moved), QStringLiteral("ok"));
                } else {
                    EXPECT_FALSE(QFileInfo::exists(moved));
                    // Nothing is lost: what was left lies in "moved_bases" as it was.
                    EXPECT_EQ(bytesOf(moved, left), leftBytes);
                    if (leftover == Leftover::None)
                        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
                }
            }
        }
    }
}

// The name a file gets in "moved_bases" for `stamp`: the first, then the
// ones that follow where it is taken.
QString movedName(const QString& folder, const QString& stamp, int number) {
    return folder + QStringLiteral("moved_bases/") + stamp +
           (number == 1 ? QStringLiteral("_moved_base.mdb") : QStringLiteral("_moved_base_%1.mdb").arg(number));
}

// Every file in "moved_bases" with its bytes.
std::map<QString, QByteArray> movedBases(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QString moved = folder + QStringLiteral("moved_bases/");
    for (const QString& name : QDir(moved).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(moved + name);
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

// What an earlier import left in "moved_bases" under `name`: with
// `withFile` a database of its own (rows marked `marking`), and the journal,
// WAL or WAL index of `leftover` of that database, or, without the file, of
// another database that is not there. Made in `scratch` and moved in.
void leaveInMovedBases(const QString& scratch, const QString& name, bool withFile, Leftover leftover,
                       const QString& marking) {
    QDir().mkpath(scratch);
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QString path = scratch + QStringLiteral("Korvane.mdb");
    ASSERT_TRUE(makeDatabase(path));
    fill(path, marking, 5, leftover == Leftover::Journal ? 3000 : 0);
    ASSERT_TRUE(leaveBehind(path, leftover));
    for (const QString& suffix : QStringList{QString()} + leftoverSuffixes(leftover))
        if (withFile || !suffix.isEmpty()) ASSERT_TRUE(QFile::rename(path + suffix, name + suffix));
}

// A name given in "moved_bases" is free for the file and for each of its
// journal, WAL and WAL index: what an earlier import within the same second
// (another instance, the clock set back) left there is never replaced, and
// the file put aside is never paired with a journal or WAL that is not its
// own; it opens with its own rows. The next free name keeps the stamp.
TEST(DatabaseImport, aNameInMovedBasesIsFreeForTheFileAndItsCompanions) {
    struct Occupant {
        int number;  // of the name taken
        bool withFile;
        Leftover leftover;
    };
    struct Case {
        const char* label;
        QList<Occupant> occupants;
        int expected;  // the number of the name the import gives
        // Put there by another instance at the moment of the import's first
        // move into "moved_bases", after the import found the name free.
        bool meanwhile = false;
    };
    const QList<Case> cases = {
        {"a journal of another database under the first name", {{1, false, Leftover::Journal}}, 2},
        {"a journal put under the first name at the moment of the move", {{1, false, Leftover::Journal}}, 2, true},
        {"a file put under the first name at the moment of the move", {{1, true, Leftover::None}}, 2, true},
        {"a WAL and its index under the first name", {{1, false, Leftover::WalAndIndex}}, 2},
        {"a file under the first name", {{1, true, Leftover::None}}, 2},
        {"a file with its journal, and a WAL index under the second name",
         {{1, true, Leftover::Journal}, {2, false, Leftover::Index}},
         3},
        {"a file under the second name only", {{2, true, Leftover::None}}, 1},
    };
    struct Under {
        bool inPlace;
        Leftover leftover;
        bool secondNames;
    };
    const QList<Under> unders = {
        {true, Leftover::None, true},          {true, Leftover::Journal, true},  {true, Leftover::WalAndIndex, true},
        {false, Leftover::None, true},         {false, Leftover::Journal, true}, {false, Leftover::WalAndIndex, true},
        {true, Leftover::None, false},
    };
    for (const Case& c : cases) {
        for (const Under& u : unders) {
            if (!u.secondNames && c.expected == 1) continue;
            SCOPED_TRACE(std::string(c.label) + (u.inPlace ? "; a file in place, " : "; no file in place, ") +
                         leftoverName(u.leftover) + (u.secondNames ? "" : ", no second names"));
            PlacedShell s;
            s.start();
            const QString stamp = dateStamp(s.env.clock.localNow());
            const Arranged was(s, u.inPlace, u.leftover);
            const QString& target = was.target;
            const QStringList& left = was.left;
            std::map<QString, QByteArray> before;
            bool occupied = false;
            const auto occupy = [&] {
                occupied = true;
                int made = 0;
                for (const Occupant& o : c.occupants)
                    leaveInMovedBases(s.env.folder() + QStringLiteral("прежний импорт %1/").arg(++made),
                                      movedName(s.env.folder(), stamp, o.number), o.withFile, o.leftover,
                                      QStringLiteral("отложенная №%1 «😀»").arg(o.number));
                before = movedBases(s.env.folder());
            };
            if (!c.meanwhile) occupy();
            const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
            const QList<QStringList> backupRows = listed(backup);
            QStringList targeted;  // every name a step gives
            FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString& to) {
                const bool intoMovedBases = (operation == QLatin1String("move") || operation == QLatin1String("copy")) &&
                                            to.contains(QLatin1String("moved_bases"));
                if (!to.isEmpty()) targeted << to;
                if (intoMovedBases && !occupied) occupy();
                return u.secondNames || operation != QLatin1String("move") || !intoMovedBases ||
                       !to.endsWith(QLatin1String(".mdb"));
            });
            s.env.dialogs.queueFile(backup);
            s.requestImport();
            FileTools::setFaultSeam(nullptr);
            if (!occupied) occupy();  // nothing was moved there: the names are taken after all
            std::size_t occupantFiles = 0;
            for (const Occupant& o : c.occupants) occupantFiles += std::size_t(o.withFile) + leftoverSuffixes(o.leftover).size();
            ASSERT_EQ(before.size(), occupantFiles);
            // A name found taken, by the file or by any of its companions, is
            // never given, not even for a moment: a reader at that moment
            // would pair the file with a journal or WAL not its own.
            if (!c.meanwhile)
                for (const Occupant& o : c.occupants)
                    for (const QString& name : targeted)
                        EXPECT_FALSE(name.startsWith(movedName(s.env.folder(), stamp, o.number))) << name.toStdString();

            EXPECT_EQ(s.env.shared.mesO, kImported);
            // Nothing that was there is gone or changed, before anything reads it.
            std::map<QString, QByteArray> after = movedBases(s.env.folder());
            for (const auto& [name, bytes] : before) {
                EXPECT_EQ(after.count(name), 1u) << name.toStdString();
                EXPECT_TRUE(after[name] == bytes) << name.toStdString() << " changed";
                after.erase(name);
            }
            const QString given = movedName(s.env.folder(), stamp, c.expected);
            QStringList added;
            for (const auto& entry : after) added << entry.first;
            QStringList expectedAdded;
            for (const QString& suffix : QStringList{QString()} + left)
                if (u.inPlace ? suffix.isEmpty() : !suffix.isEmpty()) expectedAdded << QFileInfo(given).fileName() + suffix;
            expectedAdded.sort();
            EXPECT_EQ(added, expectedAdded);
            if (u.inPlace) {
                EXPECT_EQ(listed(given), was.old);
                EXPECT_EQ(integrity(given), QStringLiteral("ok"));
            } else {
                EXPECT_EQ(bytesOf(given, left), was.leftBytes);
            }
            EXPECT_EQ(companionsOf(target), QStringList());
            EXPECT_EQ(listed(target), backupRows);
            EXPECT_EQ(integrity(target), QStringLiteral("ok"));
            EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
        }
    }
}

// Two imports within one second, the first with no file in place but a
// journal left by a database the user deleted: the journal goes into
// "moved_bases" alone, and the file the second import puts aside gets a name
// of its own, so it opens with its own rows and restoring it brings them back.
TEST(DatabaseImport, twoImportsWithinOneSecondKeepEachFileWithItsOwnRows) {
    PlacedShell s;
    s.start();
    s.env.clock.setLocalTime(QDateTime(QDate(2026, 10, 25), QTime(2, 59, 59)));
    const QString stamp = QStringLiteral("20261025-02-59-59");
    const QString target = s.env.dbPath();
    fill(target, QStringLiteral("удалённая «база»"), 200, 3000);
    ASSERT_TRUE(leaveBehind(target, Leftover::Journal));
    ASSERT_TRUE(QFile::remove(target));
    const QByteArray journal = bytesOf(target, {QStringLiteral("-journal")}).at(QStringLiteral("-journal"));
    const QString first = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
    const QString second = s.env.folder() + QStringLiteral("Резервные копии/Вторая копия.mdb");
    ASSERT_TRUE(makeDatabase(second));
    fill(second, QStringLiteral("вторая «копия»"), 7, 0);
    const QList<QStringList> firstRows = listed(first);
    const QList<QStringList> secondRows = listed(second);

    s.env.dialogs.queueFile(first);
    s.requestImport();
    ASSERT_EQ(s.env.shared.mesO, kImported);
    s.env.dialogs.queueFile(second);
    s.requestImport();
    ASSERT_EQ(s.env.shared.mesO, kImported);
    const QString putAside = movedFile(s.env.folder());
    EXPECT_EQ(QFileInfo(putAside).fileName(), stamp + QStringLiteral("_moved_base_2.mdb"));
    EXPECT_EQ(listed(putAside), firstRows);
    EXPECT_EQ(integrity(putAside), QStringLiteral("ok"));
    EXPECT_EQ(listed(target), secondRows);

    // Restored within the same second: the file it replaces goes aside under a third name.
    s.env.dialogs.queueFile(putAside);
    s.requestImport();
    ASSERT_EQ(s.env.shared.mesO, kImported);
    EXPECT_EQ(listed(target), firstRows);
    EXPECT_EQ(integrity(target), QStringLiteral("ok"));
    EXPECT_EQ(listed(movedName(s.env.folder(), stamp, 3)), secondRows);
    EXPECT_EQ(QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files),
              (QStringList{stamp + QStringLiteral("_moved_base.mdb-journal"), stamp + QStringLiteral("_moved_base_2.mdb"),
                           stamp + QStringLiteral("_moved_base_3.mdb")}));
    EXPECT_EQ(bytesOf(movedName(s.env.folder(), stamp, 1), {QStringLiteral("-journal")}).at(QStringLiteral("-journal")),
              journal);
}

// A step of putting the copy in place fails: everything moved aside for it
// goes back under the path, the copy is removed, and the text says so.
TEST(DatabaseImport, aStepOfPuttingTheCopyInPlaceThatFailsPutsEverythingBack) {
    struct Case {
        const char* label;
        bool inPlace;
        Leftover leftover;
        // The move that fails: from the path with this ending ("" the file in
        // place, ".part" the copy).
        QString failing;
        QString text;  // %1 the chosen file, %2 where the failed move was to go
    };
    const QString notMoved = QStringLiteral("Импорт не выполнен: не удалось переместить файл БД в %2");
    const QList<Case> cases = {
        {"the second of the leftovers", false, Leftover::WalAndIndex, QStringLiteral("-shm"), notMoved},
        {"the file in place", true, Leftover::None, QString(), notMoved},
        {"the copy, no file in place", false, Leftover::Journal, QStringLiteral(".part"), kCopyFailed},
        {"the copy, a file in place", true, Leftover::None, QStringLiteral(".part"), kCopyFailedPreviousBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlacedShell s;
        s.start();
        const QString target = s.env.dbPath();
        fill(target, QStringLiteral("старая «база»"), 18, 3000);
        ASSERT_TRUE(leaveBehind(target, c.leftover));
        if (!c.inPlace) ASSERT_TRUE(QFile::remove(target));
        const QStringList left = leftoverSuffixes(c.leftover);
        const std::map<QString, QByteArray> before = bytesOf(target, QStringList{QString()} + left);
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        int failed = 0;
        FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString&) {
            const bool fails = (operation == QLatin1String("move") || operation == QLatin1String("copy")) &&
                               (c.failing == QLatin1String(".part") ? from.endsWith(c.failing) : from == target + c.failing);
            failed += fails;
            return !fails;
        });
        const QString moved = s.env.folder() + QStringLiteral("moved_bases/") + dateStamp(s.env.clock.localNow()) +
                              QStringLiteral("_moved_base.mdb");
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);
        EXPECT_GE(failed, 1);
        const QString destination = c.failing.startsWith('-') ? moved + c.failing : moved;
        EXPECT_EQ(s.env.shared.mesO, fillText(c.text, {backup, destination}));
        EXPECT_EQ(bytesOf(target, QStringList{QString()} + left), before);
        EXPECT_EQ(companionsOf(target), left);
        EXPECT_EQ(QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files), QStringList());
        EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
    }
}

// Where the file system keeps no second name of a file (FAT), the file in
// place is copied aside byte for byte, and stays at the path until the copy
// of the chosen file takes its place.
TEST(DatabaseImport, withoutSecondNamesTheFileInPlaceIsCopiedAsideAndStaysUntilReplaced) {
    PlacedShell s;
    s.start();
    const QString target = s.env.dbPath();
    fill(target, QStringLiteral("старая «база»"), 18, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QList<QStringList> old = listed(target);
    const QByteArray oldBytes = bytesOf(target, {QString()}).at(QString());
    const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
    QStringList steps;
    int withoutFile = 0;
    FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString& to) {
        if (operation != QLatin1String("move") && operation != QLatin1String("copy")) return true;
        withoutFile += !QFileInfo(target).isFile();
        steps << operation + QLatin1Char(' ') + QFileInfo(from).fileName() + QStringLiteral(" > ") +
                     QFileInfo(to).fileName();
        return steps.size() > 1;  // no second name
    });
    const QString moved = dateStamp(s.env.clock.localNow()) + QStringLiteral("_moved_base.mdb");
    s.env.dialogs.queueFile(backup);
    s.requestImport();
    FileTools::setFaultSeam(nullptr);
    EXPECT_EQ(s.env.shared.mesO, kImported);
    EXPECT_EQ(withoutFile, 0);
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps.mid(0, 2), (QStringList{QStringLiteral("move Korvane.mdb > ") + moved,
                                            QStringLiteral("copy Korvane.mdb > ") + moved}));
    EXPECT_TRUE(steps[2].startsWith(QStringLiteral("move ")) &&
                steps[2].endsWith(QStringLiteral(".part > Korvane.mdb")))
        << steps[2].toStdString();
    EXPECT_EQ(listed(target), listed(backup));
    const QString aside = movedFile(s.env.folder());
    EXPECT_EQ(bytesOf(aside, {QString()}).at(QString()), oldBytes);
    EXPECT_EQ(FileTools::permissionBits(aside), 0640);
    EXPECT_EQ(listed(aside), old);
}

// The file put in place may be read by whom the file it replaces allowed
// (an owner-only database stays owner-only); with none there, by whom the
// chosen file allowed. The copy is never readable by others while it is made.
TEST(DatabaseImport, theFilePutInPlaceKeepsThePermissionsOfTheFileItReplaces) {
    struct Case {
        int inPlace;  // -1: no file in place
        int chosen;
        int expected;
    };
    // A backup kept read-only still makes a database its owner can write.
    for (const Case& c : {Case{0600, 0644, 0600}, Case{0640, 0600, 0640}, Case{0644, 0600, 0644}, Case{-1, 0600, 0600},
                          Case{-1, 0640, 0640}, Case{-1, 0444, 0644}, Case{-1, 0400, 0600}}) {
        SCOPED_TRACE(QStringLiteral("in place %1, chosen %2").arg(c.inPlace, 0, 8).arg(c.chosen, 0, 8).toStdString());
        PlacedShell s;
        s.start();
        const QString target = s.env.dbPath();
        if (c.inPlace < 0)
            ASSERT_TRUE(QFile::remove(target));
        else
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(c.inPlace)), 0);
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), mode_t(c.chosen)), 0);
        QList<int> whileMade;
        Database::setStatementHook([&](const QString& sql) {
            if (sql == QLatin1String("PRAGMA integrity_check"))
                for (const QString& side : sideFiles(s.env.folder()))
                    whileMade << FileTools::permissionBits(s.env.folder() + side);
        });
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        Database::setStatementHook(nullptr);
        EXPECT_EQ(s.env.shared.mesO, kImported);
        EXPECT_EQ(whileMade, QList<int>{0600});
        EXPECT_EQ(FileTools::permissionBits(target), c.expected);
        EXPECT_EQ(listed(target), listed(backup));
        if (c.inPlace >= 0)
            EXPECT_EQ(FileTools::permissionBits(movedFile(s.env.folder())), c.inPlace);
    }
}

// A file system that refuses the permissions asked for (FAT gives every file
// the same ones) takes the import all the same; the copy keeps what it had,
// owner-only where the file system keeps bits at all.
TEST(DatabaseImport, permissionsTheFileSystemRefusesDoNotStopTheImport) {
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "a file in place" : "no file in place");
        PlacedShell s;
        s.start();
        const QString target = s.env.dbPath();
        if (inPlace)
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        else
            ASSERT_TRUE(QFile::remove(target));
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        int refused = 0;
        FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString&) {
            const bool refuses = operation == QLatin1String("permissions");
            refused += refuses;
            return !refuses;
        });
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(s.env.shared.mesO, kImported);
        EXPECT_EQ(FileTools::permissionBits(target), 0600);
        EXPECT_EQ(listed(target), listed(backup));
        EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
    }
}

// A database shared through a group of its users stays with that group (the
// user importing it belongs to it), so they can all still change the stock.
TEST(DatabaseImport, theFilePutInPlaceKeepsTheGroupOfTheFileItReplaces) {
    gid_t shared = 0;
    if (::geteuid() == 0) {
        shared = ::getegid() == 4242 ? 4243 : 4242;
    } else {
        std::vector<gid_t> groups(std::size_t(std::max(0, ::getgroups(0, nullptr))));
        groups.resize(std::size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
        const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end()) GTEST_SKIP() << "the user belongs to no second group";
        shared = *other;
    }
    PlacedShell s;
    s.start();
    const QString target = s.env.dbPath();
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), uid_t(-1), shared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0660), 0);
    const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
    s.env.dialogs.queueFile(backup);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO, kImported);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_gid, shared);
    EXPECT_EQ(int(info.st_mode & 0777), 0660);
    EXPECT_EQ(listed(target), listed(backup));
}

// A link at the path that leads nowhere (to a disk not mounted now) is the
// user's, as a file there is: it is put aside, still leading where it did,
// and the chosen file takes the path.
TEST(DatabaseImport, aLinkAtThePathThatLeadsNowhereIsPutAsideAsItIs) {
    PlacedShell s;
    s.start();
    const QString target = s.env.dbPath();
    const QString nowhere = s.env.folder() + QStringLiteral("Сетевой диск «Склад» 🗄/Korvane.mdb");
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::link(nowhere, target));
    const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
    s.env.dialogs.queueFile(backup);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO, kImported);
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(listed(target), listed(backup));
    const QString movedFolder = s.env.folder() + QStringLiteral("moved_bases/");
    const QStringList moved = QDir(movedFolder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    ASSERT_EQ(moved.size(), 1) << moved.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(moved.first(), dateStamp(s.env.clock.localNow()) + QStringLiteral("_moved_base.mdb"));
    EXPECT_EQ(QFileInfo(movedFolder + moved.first()).symLinkTarget(), nowhere);
}

// A database of the program that SQLite cannot open where it lies, because
// it must write beside it or into it first (a WAL without its index, a dead
// writer's journal), is refused with that cause, not as a file of another
// kind; what it can read there is imported as usual.
TEST(DatabaseImport, aDatabaseThatCannotBeReadWhereItLiesIsRefusedWithItsCause) {
    const QString folderCause =
        QStringLiteral("Импорт не выполнен: файл не удаётся прочитать, его папка недоступна для записи: %1");
    const QString fileCause = QStringLiteral("Импорт не выполнен: файл не удаётся прочитать, он недоступен для записи: %1");
    const QString notOurs = QStringLiteral("Импорт не выполнен: файл не является базой данных программы: %1");
    struct Case {
        const char* label;
        ReadOnlyPlace::Kind sealed;
        Leftover leftover;
        bool junk;
        QString text;  // "" imported
    };
    const QList<Case> cases = {
        {"WAL mode without its index, read-only folder", ReadOnlyPlace::Folder, Leftover::Wal, false, folderCause},
        {"a dead writer's journal, read-only folder", ReadOnlyPlace::Folder, Leftover::Journal, false, folderCause},
        {"a dead writer's journal, read-only file", ReadOnlyPlace::File, Leftover::Journal, false, fileCause},
        {"junk, read-only folder", ReadOnlyPlace::Folder, Leftover::None, true, notOurs},
        {"a file at rest, read-only folder", ReadOnlyPlace::Folder, Leftover::None, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlacedShell s;
        s.start();
        const QString folder = s.env.folder() + QStringLiteral("Компакт-диск «Архив»");
        const QString chosen = folder + QStringLiteral("/Копия склада 😀.mdb");
        ReadOnlyPlace place(c.sealed == ReadOnlyPlace::Folder ? folder : chosen, c.sealed);
        QDir().mkpath(folder);
        if (c.junk) {
            ASSERT_TRUE(foreignFiles().first().make(chosen));
        } else {
            ASSERT_TRUE(makeDatabase(chosen));
            fill(chosen, QStringLiteral("с диска"), 18, 3000);
            ASSERT_TRUE(leaveBehind(chosen, c.leftover));
        }
        if (!place.seal()) GTEST_SKIP() << "no place here can be made read-only for this process";
        s.env.dialogs.queueFile(chosen);
        s.requestImport();
        if (c.text.isEmpty()) {
            EXPECT_EQ(s.env.shared.mesO, kImported);
            EXPECT_EQ(listed(s.env.dbPath()).size(), 18);
        } else {
            EXPECT_EQ(s.env.shared.mesO, fillText(c.text, {chosen, folder}));
            EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
            EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
        }
    }
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Runs the import in a child process, killed (as by kill -9) right before its
// `step`th step: a file operation or a statement. True when it was killed
// there, false when the import ended before that step (having succeeded).
// Without `secondNames` the file system gives a file no second name (FAT).
// With `machineStop` the stop is one of the machine: a file it was about to
// write to the disk keeps only its first half, as the system had not yet
// written the rest; unless its bytes were written to the disk before (a
// file synced again for its permission bits, with no byte written since).
bool importKilledAt(TestEnv& env, const QString& chosen, int step, bool secondNames, bool machineStop = false,
                    bool twins = true) {
    const pid_t child = ::fork();
    if (child == 0) {
        int seen = 0;
        const auto next = [&] {
            if (++seen == step) ::raise(SIGKILL);
        };
        std::vector<FileTools::FileId> onTheDisk;
        FileTools::setFaultSeam([&](const QString& operation, const QString& path, const QString& to) {
            const bool syncOfFile = operation == QLatin1String("sync") && QFileInfo(path).isFile();
            const bool written = syncOfFile && std::find(onTheDisk.begin(), onTheDisk.end(),
                                                         FileTools::fileId(path)) != onTheDisk.end();
            if (machineStop && seen + 1 == step && syncOfFile && !written) {
                QFile unwritten(path);
                unwritten.resize(unwritten.size() / 2);
            }
            next();
            if (syncOfFile) onTheDisk.push_back(FileTools::fileId(path));
            if (!twins && operation == QLatin1String("twin")) return false;
            return secondNames || operation != QLatin1String("move") ||
                   !to.endsWith(QLatin1String("_moved_base.mdb"));
        });
        Database::setStatementHook([&](const QString&) { next(); });
        env.dialogs.queueFile(chosen);
        DatabaseImport import(env.ctx);
        ::_exit(import.run() ? 0 : 3);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import failed or crashed, status " << status;
    return false;
}

// The program killed at any step of an import leaves a whole database at the
// path, the previous one or the imported one, never one paired with a
// journal or WAL of another file; nothing is lost, and an import afterwards
// goes as usual, whatever side file the stop left. The file in place copied
// aside (where the file system gives no second names, FAT, or "moved_bases"
// is on another disk) has its name there only once it is whole and on the
// disk: even a stop of the machine leaves no part of a database under a name
// in "moved_bases".
TEST(DatabaseImport, aStopAtAnyStepLeavesAWholeDatabaseInPlace) {
    struct Scenario {
        const char* label;
        bool inPlace;
        Leftover leftover;
        bool secondNames = true;
        bool machineStop = false;
        bool onAnotherDisk = false;
        // What is at the path: the file, or a relative link to it where it
        // lies elsewhere (moved_bases taking links or not), or a named pipe.
        bool link = false;
        bool twins = true;
        bool pipe = false;
    };
    QTemporaryDir disks(QDir::tempPath() + QStringLiteral("/Другой диск «флешка» XXXXXX"));
    Mount otherDisk;
    const bool mounted = otherDisk.smallDisk(disks.path(), 64 * 1024);
    bool untried = false;
    for (const Scenario& sc :
         {Scenario{"a file in place", true, Leftover::None},
          Scenario{"a file in place with a dead writer's journal", true, Leftover::Journal},
          Scenario{"a journal with no file in place", false, Leftover::Journal},
          Scenario{"a WAL with no file in place", false, Leftover::WalAndIndex},
          Scenario{"a file in place, no second names", true, Leftover::None, false},
          Scenario{"a file in place, no second names, the machine stopped", true, Leftover::None, false, true},
          Scenario{"a file in place, moved_bases on another disk, the machine stopped", true, Leftover::None, true, true,
                   true},
          Scenario{"a journal with no file in place, moved_bases on another disk, the machine stopped", false,
                   Leftover::Journal, true, true, true},
          Scenario{"a relative link in place", true, Leftover::None, true, false, false, true},
          Scenario{"a relative link in place, moved_bases takes no links, the machine stopped", true, Leftover::None,
                   false, true, false, true, false},
          Scenario{"a named pipe in place", true, Leftover::None, true, false, false, false, true, true},
          Scenario{"a named pipe in place, no second names", true, Leftover::None, false, false, false, false, true,
                   true}}) {
        SCOPED_TRACE(sc.label);
        if (sc.onAnotherDisk && !mounted) {
            untried = true;
            continue;
        }
        // What lies in the folder at the start, copied afresh for each stop.
        QTemporaryDir start(QDir::tempPath() + QStringLiteral("/Склад до импорта «Ё» XXXXXX"));
        const QString before = start.path() + QStringLiteral("/Korvane.mdb");
        ASSERT_TRUE(makeDatabase(before));
        fill(before, QStringLiteral("старая «база»"), 18, 3000);
        ASSERT_TRUE(leaveBehind(before, sc.leftover));
        const QList<QStringList> oldView = listedAsItLies(before, start.path() + QStringLiteral("/прочитано/"));
        if (!sc.inPlace) ASSERT_TRUE(QFile::remove(before));
        const QString backup = makeBackup(start.path() + QStringLiteral("/Резервные копии/"));
        const QList<QStringList> newView = listed(backup);

        int steps = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            TestEnv env(false);
            const QString target = env.dbPath();
            copyAsItLies(before, env.folder());
            const QString moved = env.folder() + QStringLiteral("moved_bases/");
            if (sc.onAnotherDisk) {
                const QString there = disks.path() + QStringLiteral("/%1, шаг %2").arg(QString::fromUtf8(sc.label)).arg(step);
                ASSERT_TRUE(QDir().mkpath(there));
                ASSERT_TRUE(QFile::link(there, moved.chopped(1)));
            }
            if (sc.link) {
                ASSERT_TRUE(QDir().mkpath(env.folder() + QStringLiteral("Базы «старые»")));
                ASSERT_TRUE(QFile::rename(target, env.folder() + QStringLiteral("Базы «старые»/Korvane.mdb")));
                ASSERT_EQ(::symlink("Базы «старые»/Korvane.mdb", QFile::encodeName(target).constData()), 0);
            }
            if (sc.pipe) {
                ASSERT_TRUE(QFile::remove(target));
                ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0640), 0);
            }
            const bool killed = importKilledAt(env, backup, step, sc.secondNames, sc.machineStop, sc.twins);

            const QStringList under = companionsOf(target);
            const auto isPipe = [](const QString& path) {
                struct stat info {};
                return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
            };
            if (sc.pipe) {
                // The pipe is at the path, or the copy is, with the pipe in "moved_bases".
                const QStringList names = QDir(moved).entryList(QDir::System | QDir::NoDotAndDotDot);
                const bool aside = std::any_of(names.begin(), names.end(), [&](const QString& n) { return isPipe(moved + n); });
                EXPECT_TRUE(isPipe(target) || (aside && listed(target) == newView));
            } else if (!QFileInfo::exists(target)) {
                EXPECT_FALSE(sc.inPlace) << "no database in place";
            } else {
                const QList<QStringList> view = listed(target);
                EXPECT_EQ(integrity(target), QStringLiteral("ok"));
                EXPECT_TRUE((sc.inPlace && view == oldView) || view == newView) << view.size() << " rows";
                if (view == newView) {
                    EXPECT_EQ(under, QStringList());
                    if (sc.inPlace) EXPECT_EQ(listed(movedFile(env.folder())), oldView);
                }
            }
            for (const QString& name : QDir(moved).entryList({QStringLiteral("*.mdb")}, QDir::Files)) {
                EXPECT_EQ(integrity(moved + name), QStringLiteral("ok")) << name.toStdString();
                EXPECT_EQ(listed(moved + name), oldView) << name.toStdString();
            }
            if (!killed) {
                steps = step - 1;
                EXPECT_EQ(listed(target), newView);
                EXPECT_EQ(sideFiles(moved), QStringList());
                break;
            }
            // The next import: the stop left nothing in its way.
            env.clock.advance(1000);
            env.dialogs.queueFile(backup);
            DatabaseImport again(env.ctx);
            EXPECT_TRUE(again.run());
            EXPECT_EQ(companionsOf(target), QStringList());
            EXPECT_EQ(listed(target), newView);
            EXPECT_EQ(integrity(target), QStringLiteral("ok"));
            EXPECT_LE(sideFiles(env.folder()).size(), 1);
            EXPECT_LE(sideFiles(moved).size(), 1);
            if (step > 200) {
                ADD_FAILURE() << "the import never ends";
                break;
            }
        }
        EXPECT_GE(steps, 8);
    }
    if (untried) GTEST_SKIP() << "no tmpfs can be mounted here (not root?): moved_bases on another disk was not tried";
}

// "moved_bases" is a link to a folder on another disk (a second drive, a
// share): the file in place and whatever lies under the path go there all
// the same, each copied whole and then removed from under the path.
TEST(DatabaseImport, movedBasesOnAnotherDiskTakesWhatIsPutAside) {
    struct Case {
        const char* label;
        bool inPlace;
        Leftover leftover;
    };
    const QList<Case> cases = {
        {"a journal with no file in place", false, Leftover::Journal},
        {"a WAL and its index with no file in place", false, Leftover::WalAndIndex},
        {"a file in place", true, Leftover::None},
    };
    QTemporaryDir place(QDir::tempPath() + QStringLiteral("/Флешка «склада» XXXXXX"));
    Mount otherDisk;
    if (!otherDisk.smallDisk(place.path(), 64 * 1024))
        GTEST_SKIP() << "no tmpfs can be mounted here (not root?): there is no other disk to try";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlacedShell s;
        s.start();
        const Arranged was(s, c.inPlace, c.leftover);
        const QString& target = was.target;
        const QString there = place.path() + QLatin1Char('/') + QString::fromUtf8(c.label);
        ASSERT_TRUE(QDir().mkpath(there));
        ASSERT_TRUE(QFile::link(there, s.env.folder() + QStringLiteral("moved_bases")));
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO, kImported);
        EXPECT_EQ(companionsOf(target), QStringList());
        EXPECT_EQ(listed(target), listed(backup));
        const QString moved = there + QLatin1Char('/') + dateStamp(s.env.clock.localNow()) + QStringLiteral("_moved_base.mdb");
        if (c.inPlace) {
            EXPECT_EQ(listed(moved), was.old);
            EXPECT_EQ(integrity(moved), QStringLiteral("ok"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(moved));
            EXPECT_EQ(bytesOf(moved, was.left), was.leftBytes);
        }
        QStringList expected;
        for (const QString& suffix : c.inPlace ? QStringList{QString()} : was.left) expected << QFileInfo(moved).fileName() + suffix;
        expected.sort();
        EXPECT_EQ(QDir(there).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
        EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
    }
}

}  // namespace
}  // namespace velmora::test
