#include "ImportTestSupport.h"

#include "app/DatabaseImport.h"
#include "app/StartupCheck.h"
#include "platform/FileTools.h"
#include "support/DeadWriter.h"
#include "support/HeldChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <cstdio>

#include <unistd.h>

namespace velmora::test {
namespace {

const QString kOtherImporting =
    QStringLiteral("Импорт не выполнен: другая копия программы импортирует базу данных в эту папку: %1");
const QString kReplaced = QStringLiteral("Импорт не выполнен: файл БД подменён другой программой во время импорта: %1");
// A second instance imports into the same folder at any step of a first
// one's import. Once the first has looked at the path, the second is told
// that another copy of the program is importing there and gives up (the
// user answers Cancel), changing nothing; tried again, it imports. Each says
// a success only with its own file at the path, and every database there
// was is kept.
TEST(DatabaseImport, anImportMeetingAnotherOfTheSameFolderGivesUpInWordsAndLosesNothing) {
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "a file in place" : "a journal with no file in place");
        int steps = 0;
        int refused = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            TestEnv env;
            Round round(env, inPlace);
            SecondInstance other(env.folder(), BoxAnswer::Cancel);
            int seen = 0;
            bool ran = false;
            bool inside = false;
            FileTools::setFaultSeam([&](const QString&, const QString&, const QString&) {
                if (inside || ++seen != step) return true;
                inside = ran = true;
                const bool done = other.import(round.second);
                EXPECT_EQ(other.env.shared.mesO == kImported, done);
                if (done) EXPECT_EQ(listed(round.target), round.secondRows);
                inside = false;
                return true;
            });
            env.dialogs.queueFile(round.first);
            DatabaseImport first(env.ctx);
            const bool firstDone = first.run();
            FileTools::setFaultSeam(nullptr);
            if (!ran) {
                steps = step - 1;
                break;
            }
            EXPECT_TRUE(firstDone);
            EXPECT_EQ(env.shared.mesO, kImported);
            EXPECT_EQ(listed(round.target), round.firstRows);
            if (!other.boxes.shown.empty()) {
                ++refused;
                ASSERT_EQ(other.boxes.shown.size(), 1u);
                EXPECT_EQ(other.boxes.shown.front().text, StartupCheck::kBusyText);
                EXPECT_EQ(other.boxes.shown.front().caption, StartupCheck::kBusyCaption);
                EXPECT_EQ(other.env.shared.mesO, fillText(kOtherImporting, {QDir::toNativeSeparators(env.folder().chopped(1))}));
                EXPECT_EQ(sideFiles(env.folder()), QStringList());
                other.boxes.shown.clear();
                EXPECT_TRUE(other.import(round.second));
                EXPECT_TRUE(other.boxes.shown.empty());
                EXPECT_EQ(listed(round.target), round.secondRows);
            }
            round.everyDatabaseKept();
            EXPECT_EQ(sideFiles(env.folder()), QStringList());
        }
        EXPECT_GE(steps, 8);
        // The second came both before the first looked at the path and after.
        EXPECT_GT(refused, 0);
        EXPECT_LT(refused, steps);
    }
}

// Two instances import into one folder for real, the second starting at any
// step of the first (a file operation or a statement, the first held there
// as on a loaded machine): the second waits with the busy box while the
// first holds the folder, and goes on when the user presses "ОК" once the
// first is done. Both end in success, each with its own file at the path
// when it says so, and every database there was is kept.
TEST(DatabaseImport, twoInstancesImportingIntoOneFolderAtOnceTakeTheirTurns) {
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "a file in place" : "a journal with no file in place");
        int steps = 0;
        int waited = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            TestEnv env;
            Round round(env, inPlace);
            // The first instance, held at its `step`th step until let go on.
            HeldChild first([&](HeldChild& self) {
                int seen = 0;
                const auto next = [&] {
                    if (++seen == step) self.hold();
                };
                FileTools::setFaultSeam([&](const QString&, const QString&, const QString&) {
                    next();
                    return true;
                });
                Database::setStatementHook([&](const QString&) { next(); });
                env.dialogs.queueFile(round.first);
                DatabaseImport import(env.ctx);
                const bool done = import.run();
                // 0: imported, its file at the path; 1: said so without it; 2: failed.
                return !done ? 2 : env.shared.mesO == kImported && listed(round.target) == round.firstRows ? 0 : 1;
            });
            ASSERT_TRUE(first.started());
            const bool held = first.waitUntilHeld();
            if (held) {
                SecondInstance other(env.folder(), BoxAnswer::Ok);
                other.boxes.whileOpen = [&] { first.letEnd(); };
                const bool done = other.import(round.second);
                EXPECT_TRUE(done);
                EXPECT_EQ(other.env.shared.mesO, kImported);
                if (done) EXPECT_EQ(listed(round.target), round.secondRows);
                // It waited only for a first one that held the folder.
                EXPECT_LE(other.boxes.shown.size(), 1u);
                waited += int(other.boxes.shown.size());
                for (const BoxRequest& box : other.boxes.shown) EXPECT_EQ(box.text, StartupCheck::kBusyText);
            }
            EXPECT_EQ(first.letEnd(), 0);
            if (!held) {
                steps = step - 1;
                break;
            }
            round.everyDatabaseKept();
        }
        EXPECT_GE(steps, 15);
        EXPECT_GT(waited, 0);
        EXPECT_LT(waited, steps);
    }
}

// Another program that takes no part in the turns (an older copy of this one,
// a user's file manager) puts its database at the path while an import runs:
// where the path had no file, the import never replaces the one that
// appeared; and a file that takes the path after the import's rename is not
// the import's. Either way the import says that it failed, and why.
TEST(DatabaseImport, aSuccessIsSaidOnlyWithTheChosenFileAtThePath) {
    struct Case {
        const char* label;
        bool inPlace;  // the other program's file comes after the import's rename, else right before it
    };
    const QList<Case> cases = {
        {"no file in place, one put there right before the import's rename", false},
        {"a file in place, another put there right after the import's rename", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env;
        Round round(env, c.inPlace);
        const QString foreign = env.folder() + QStringLiteral("чужая «база».mdb");
        ASSERT_TRUE(makeDatabase(foreign));
        fill(foreign, QStringLiteral("чужая «база» 😀"), 11, 0);
        const QList<QStringList> foreignRows = listed(foreign);
        bool renamed = false;
        bool put = false;
        FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString& to) {
            const bool rename = operation == QLatin1String("move") && to == round.target;
            // The import's folder is written to the disk once its copy has the path.
            const bool afterRename = renamed && operation == QLatin1String("sync") && from == env.folder();
            renamed = renamed || rename;
            if (!put && (c.inPlace ? afterRename : rename)) {
                put = true;
                EXPECT_EQ(::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(round.target).constData()), 0);
            }
            return true;
        });
        env.dialogs.queueFile(round.first);
        DatabaseImport import(env.ctx);
        EXPECT_FALSE(import.run());
        FileTools::setFaultSeam(nullptr);
        ASSERT_TRUE(put);
        EXPECT_EQ(env.shared.mesO, fillText(kReplaced, {round.target}));
        // The other program's file stays where it put it, paired with nothing.
        EXPECT_EQ(listed(round.target), foreignRows);
        EXPECT_EQ(integrity(round.target), QStringLiteral("ok"));
        EXPECT_FALSE(QFileInfo::exists(round.target + QStringLiteral("-journal")));
        EXPECT_EQ(sideFiles(env.folder()), QStringList());
        // What was there before is kept in "moved_bases".
        const QStringList moved = QDir(env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files);
        if (c.inPlace) {
            ASSERT_EQ(moved.size(), 1);
            EXPECT_EQ(listed(env.folder() + QStringLiteral("moved_bases/") + moved.first()), round.databases.first());
        } else {
            ASSERT_EQ(moved.size(), 1);
            EXPECT_TRUE(moved.first().endsWith(QStringLiteral(".mdb-journal")));
            EXPECT_EQ(Round::bytes(env.folder() + QStringLiteral("moved_bases/") + moved.first()), round.journal);
        }
    }
}

// Another copy of the program imports into the folder: the import waits
// with the busy box; "ОК" once the other is done goes on, "Отмена" gives up
// and says why. A lock that cannot be had at all is named.
TEST(DatabaseImport, anImportWaitsForAnotherOneOfTheFolderOrGivesUp) {
    struct Case {
        const char* label;
        BoxAnswer answer;  // none shown when the lock cannot be had
        bool folderInTheWay;
    };
    const QList<Case> cases = {
        {"the user gives up", BoxAnswer::Cancel, false},
        {"the user tries again once the other is done", BoxAnswer::Ok, false},
        {"a folder has the name of the lock's file", BoxAnswer::Cancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env;
        Round round(env, true);
        const QString lockFile = env.folder() + QStringLiteral(".Korvane.mdb.import");
        int other = -1;
        if (c.folderInTheWay)
            ASSERT_TRUE(QDir().mkpath(lockFile));
        else
            ASSERT_EQ(FileTools::lock(lockFile, other), FileTools::Lock::Held);
        AnsweringBoxes boxes(c.answer);
        boxes.whileOpen = [&] {
            if (c.answer == BoxAnswer::Ok) FileTools::unlock(std::exchange(other, -1));
        };
        AppContext ctx{env.clock, boxes, env.dialogs, env.shared, env.folder()};
        env.dialogs.queueFile(round.first);
        DatabaseImport import(ctx);
        const bool done = import.run();
        FileTools::unlock(other);
        EXPECT_EQ(boxes.shown.size(), c.folderInTheWay ? 0u : 1u);
        for (const BoxRequest& box : boxes.shown) {
            EXPECT_EQ(box.text, StartupCheck::kBusyText);
            EXPECT_EQ(box.caption, StartupCheck::kBusyCaption);
            EXPECT_EQ(box.buttons, BoxButtons::OkCancel);
        }
        EXPECT_EQ(done, c.answer == BoxAnswer::Ok);
        EXPECT_EQ(sideFiles(env.folder()), QStringList());
        if (done) {
            EXPECT_EQ(env.shared.mesO, kImported);
            EXPECT_EQ(listed(round.target), round.firstRows);
            round.databases = {round.databases.first(), round.firstRows};  // the second backup stays out of it
            round.everyDatabaseKept();
            continue;
        }
        EXPECT_EQ(env.shared.mesO,
                  c.folderInTheWay
                      ? fillText(QStringLiteral("Импорт не выполнен: не удалось создать файл %1"), {lockFile})
                      : fillText(kOtherImporting, {QDir::toNativeSeparators(env.folder().chopped(1))}));
        EXPECT_EQ(listed(round.target), round.databases.first());
        EXPECT_FALSE(QFileInfo::exists(env.folder() + QStringLiteral("moved_bases")));
    }
}

// Another program removes the import's lock file, or puts a file of its own
// at its name (which another import may then lock), while the import holds
// it: the import no longer keeps others out, so it moves nothing and says
// why. The database in place stays as it was.
TEST(DatabaseImport, anImportWhoseLockFileIsTakenAwayMovesNothing) {
    enum class Then { Removed, Replaced, ReplacedAndLocked };
    for (const Then then : {Then::Removed, Then::Replaced, Then::ReplacedAndLocked}) {
        SCOPED_TRACE(int(then));
        TestEnv env;
        Round round(env, true);
        const QString lockFile = env.folder() + QStringLiteral(".Korvane.mdb.import");
        int other = -1;
        bool done = false;
        // The first step after the lock is taken: the copy's flush.
        FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString&) {
            if (operation != QLatin1String("sync") || done || !QFileInfo::exists(lockFile)) return true;
            done = true;
            EXPECT_TRUE(QFile::remove(lockFile));
            if (then != Then::Removed) {
                QFile replacement(lockFile);
                EXPECT_TRUE(replacement.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            }
            if (then == Then::ReplacedAndLocked) EXPECT_EQ(FileTools::lock(lockFile, other), FileTools::Lock::Held);
            return true;
        });
        env.dialogs.queueFile(round.first);
        DatabaseImport import(env.ctx);
        const bool imported = import.run();
        FileTools::setFaultSeam(nullptr);
        FileTools::unlock(other);
        ASSERT_TRUE(done);
        EXPECT_FALSE(imported);
        EXPECT_EQ(env.shared.mesO,
                  fillText(QStringLiteral("Импорт не выполнен: файл блокировки %1 удалён или заменён другой программой"),
                           {lockFile}));
        EXPECT_EQ(listed(round.target), round.databases.first());
        EXPECT_FALSE(QFileInfo::exists(env.folder() + QStringLiteral("moved_bases")));
        EXPECT_EQ(sideFiles(env.folder()), QStringList());
    }
}


// Another program's database, to be put at the path by a rename (a file
// manager's copy, an older build's import), told apart by its rows.
QString foreignDatabase(const TestEnv& env) {
    const QString path = env.folder() + QStringLiteral("чужая «база» 😀.mdb");
    EXPECT_TRUE(makeDatabase(path));
    fill(path, QStringLiteral("чужая «база» 😀"), 11, 0);
    return path;
}

// A WAL index of a file long gone left under the path: SQLite pays it no
// heed beside a file in the rollback-journal mode, and it goes aside with
// whatever is put aside. Its bytes.
QByteArray leaveIndex(const QString& target) {
    const QByteArray bytes = QByteArray("индекс «WAL» 😀 ").repeated(2000);
    QFile f(target + QStringLiteral("-shm"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return bytes;
}

// How many times the bytes `bytes` of a WAL index lie under the path or in
// "moved_bases".
int indexesKept(const QString& target, const QByteArray& bytes) {
    const QString folder = QFileInfo(target).absolutePath() + QStringLiteral("/moved_bases/");
    QStringList places{target + QStringLiteral("-shm")};
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*-shm")}, QDir::Files)) places << folder + name;
    return int(std::count_if(places.begin(), places.end(),
                             [&](const QString& place) { return QFileInfo::exists(place) && Round::bytes(place) == bytes; }));
}

// Another program that takes no part in the turns puts its database at the
// path, by a rename, at any file step of an import (each write of the copy
// to the disk, its group and permission bits, "moved_bases" made, the moves
// into it, the swap or rename, the writes after it): at a free path, or over
// the file in place. What the import's look at the path found is what it
// puts aside; a file that comes after that look is never replaced: the
// import then says that the file was replaced and leaves it at the path.
// So the other program's database is always kept, at the path or in
// "moved_bases", and so is the file that was in place wherever the import
// had given it its name there before the other program's rename took the
// path (what that rename replaced before is the other program's doing); a
// success is said only with the chosen file at the path.
TEST(DatabaseImport, aFileAnotherProgramPutsAtThePathAtAnyStepIsNeverReplaced) {
    struct Scenario {
        const char* label;
        bool inPlace;
        bool index;  // a WAL index left under the path
        bool secondNames = true;
        bool swapping = true;  // the file system swaps two names in one step
        bool link = false;     // the path holds a relative link to the file, which lies elsewhere
        bool twins = true;     // "moved_bases" takes links
        bool renamesWithoutReplacing = true;
    };
    const QList<Scenario> scenarios = {
        {"a free path", false, false},
        {"a free path with a WAL index left under it", false, true},
        {"a file in place", true, false},
        {"a file in place with a WAL index left under the path", true, true},
        {"a file in place, no second names", true, false, false},
        {"a file in place, no swapping of names", true, false, true, false},
        {"a free path, neither renaming without replacing nor second names", false, false, false, true, false, true,
         false},
        {"a file in place, neither renaming without replacing nor second names nor swapping", true, false, false, false,
         false, true, false},
        {"a relative link in place", true, false, true, true, true},
        {"a relative link in place, no second names nor swapping, moved_bases takes no links", true, false, false, false,
         true, false},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.label);
        int steps = 0;
        int imported = 0;
        int refused = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            TestEnv env;
            Round round(env, true);
            const QList<QStringList> original = round.databases.first();
            if (!sc.inPlace) ASSERT_TRUE(QFile::remove(round.target));
            if (sc.link) {
                ASSERT_TRUE(QDir().mkpath(env.folder() + QStringLiteral("Базы «старые»")));
                ASSERT_TRUE(QFile::rename(round.target, env.folder() + QStringLiteral("Базы «старые»/Korvane.mdb")));
                ASSERT_EQ(::symlink("Базы «старые»/Korvane.mdb", QFile::encodeName(round.target).constData()), 0);
            }
            const QByteArray index = sc.index ? leaveIndex(round.target) : QByteArray();
            const QString foreign = foreignDatabase(env);
            const QList<QStringList> foreignRows = listed(foreign);
            int seen = 0;
            bool put = false;
            bool tookOriginal = false;   // the import gave the file in place its name in "moved_bases"
            bool originalAside = false;  // it had, when the other program's rename came
            FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString& to) {
                const bool aside = (operation == QLatin1String("move") || operation == QLatin1String("copy") ||
                                    operation == QLatin1String("twin")) &&
                                   from == round.target && to.contains(QLatin1String("moved_bases")) &&
                                   to.endsWith(QLatin1String(".mdb"));
                const bool refuse = (!sc.secondNames && aside && operation == QLatin1String("move")) ||
                                    (!sc.swapping && operation == QLatin1String("exchange")) ||
                                    (!sc.twins && operation == QLatin1String("twin")) ||
                                    (!sc.renamesWithoutReplacing && (operation == QLatin1String("noreplace") ||
                                                                     operation == QLatin1String("hardlink")));
                if (++seen == step) {
                    put = true;
                    originalAside = tookOriginal;
                    EXPECT_EQ(::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(round.target).constData()), 0);
                }
                tookOriginal = tookOriginal || (aside && !refuse);
                return !refuse;
            });
            env.dialogs.queueFile(round.first);
            DatabaseImport import(env.ctx);
            const bool done = import.run();
            FileTools::setFaultSeam(nullptr);
            if (!put) {
                steps = step - 1;
                EXPECT_TRUE(done);
                break;
            }
            EXPECT_EQ(done, env.shared.mesO == kImported);
            round.databases = {foreignRows};
            if (done) {
                ++imported;
                EXPECT_EQ(listed(round.target), round.firstRows);
                round.databases << round.firstRows;
            } else {
                ++refused;
                EXPECT_EQ(env.shared.mesO, fillText(kReplaced, {round.target}));
                EXPECT_EQ(listed(round.target), foreignRows);
            }
            if (sc.inPlace && originalAside) round.databases << original;
            round.everyDatabaseKept();
            if (sc.index) EXPECT_EQ(indexesKept(round.target, index), 1);
            EXPECT_EQ(sideFiles(env.folder()), QStringList());
        }
        EXPECT_GE(steps, 5);
        // The other program came both before the import's look and after it.
        EXPECT_GT(imported, 0);
        EXPECT_GT(refused, 0);
    }
}

// The user restores a backup where no database is ("Восстановить базу
// данных"), and while the import gives its copy its permission bits, checks
// it and writes it to the disk (slow on a network disk), another program
// puts a database at the path. That database is never replaced: it is put
// aside into "moved_bases" and the backup takes the path, or it stays at the
// path and the import says that the file was replaced.
TEST(DatabaseImport, aDatabaseThatAppearsWhileTheCopyIsMadeReadyIsKept) {
    struct Moment {
        const char* label;
        std::function<bool(const QString& operation, const QString& path)> at;  // a seam step
        bool check = false;  // the check of the copy, under the import's lock
    };
    const auto partFile = [](const QString& path) { return path.endsWith(QLatin1String(".part")); };
    const QList<Moment> moments = {
        {"while the copy is given its permission bits",
         [&](const QString& operation, const QString& path) { return operation == QLatin1String("permissions") && partFile(path); }},
        {"while the copy is checked", nullptr, true},
        {"while the copy is written to the disk",
         [&](const QString& operation, const QString& path) { return operation == QLatin1String("sync") && partFile(path); }},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.label);
        ImportShell s(false);
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
        s.start();
        const QString target = s.env.dbPath();
        const QString foreign = foreignDatabase(s.env);
        const QList<QStringList> foreignRows = listed(foreign);
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        const QList<QStringList> backupRows = listed(backup);
        bool locked = false;
        bool put = false;
        const auto putThere = [&] {
            if (put) return;
            put = true;
            EXPECT_EQ(::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(target).constData()), 0);
        };
        FileTools::setFaultSeam([&](const QString& operation, const QString& path, const QString&) {
            locked = locked || operation == QLatin1String("lock");
            if (m.at && m.at(operation, path)) putThere();
            return true;
        });
        Database::setStatementHook([&](const QString&) {
            if (m.check && locked) putThere();
        });
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);
        Database::setStatementHook(nullptr);
        EXPECT_TRUE(put);
        const QStringList moved = QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files);
        if (s.env.shared.mesO == kImported) {
            EXPECT_EQ(listed(target), backupRows);
            EXPECT_EQ(moved.size(), 1) << "the other program's database is kept nowhere";
            for (const QString& name : moved)
                EXPECT_EQ(listed(s.env.folder() + QStringLiteral("moved_bases/") + name), foreignRows);
        } else {
            EXPECT_EQ(s.env.shared.mesO, fillText(kReplaced, {target}));
            EXPECT_EQ(listed(target), foreignRows);
            EXPECT_EQ(moved, QStringList());
        }
        EXPECT_EQ(integrity(target), QStringLiteral("ok"));
        EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
    }
}

// The same with the other program a process of its own: held back until
// the import reaches a step, it puts its database at the path by a rename.
// Before the import's look it is put aside; after it, over a file in place
// or once the copy has the path, it stays at the path and the import says
// that the file was replaced. Nothing is lost either way.
TEST(DatabaseImport, anotherProcessPuttingItsDatabaseAtThePathLosesNothing) {
    struct Moment {
        const char* label;
        bool inPlace;
        const char* operation;  // the import's step ("move" of the copy: onto the path)
        bool ofFolder;          // on the database folder, else on the copy
        bool imported;
    };
    const QList<Moment> moments = {
        {"while the copy is written to the disk, at a free path", false, "sync", false, true},
        {"while the copy is written to the disk, over the file in place", true, "sync", false, true},
        {"right before the copy takes the path of the file in place", true, "move", false, false},
        {"right before the copy takes the free path", false, "noreplace", false, false},
        {"once the copy has the path, while the folder is written to the disk", true, "sync", true, false},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.label);
        TestEnv env;
        Round round(env, true);
        const QList<QStringList> original = round.databases.first();
        if (!m.inPlace) ASSERT_TRUE(QFile::remove(round.target));
        const QString foreign = foreignDatabase(env);
        const QList<QStringList> foreignRows = listed(foreign);
        HeldChild other([&](HeldChild& self) {
            self.hold();
            return ::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(round.target).constData()) == 0 ? 0 : 1;
        });
        ASSERT_TRUE(other.started());
        bool came = false;
        FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString&) {
            const bool there = m.ofFolder ? from == env.folder() : from.endsWith(QLatin1String(".part"));
            if (!came && operation == QLatin1String(m.operation) && there) {
                came = true;
                EXPECT_TRUE(other.waitUntilHeld());
                EXPECT_EQ(other.letEnd(), 0);
            }
            return true;
        });
        env.dialogs.queueFile(round.first);
        DatabaseImport import(env.ctx);
        const bool done = import.run();
        FileTools::setFaultSeam(nullptr);
        EXPECT_TRUE(came);
        EXPECT_EQ(done, m.imported);
        round.databases = {foreignRows};
        if (m.imported) {
            EXPECT_EQ(env.shared.mesO, kImported);
            EXPECT_EQ(listed(round.target), round.firstRows);
            round.databases << round.firstRows;
        } else {
            EXPECT_EQ(env.shared.mesO, fillText(kReplaced, {round.target}));
            EXPECT_EQ(listed(round.target), foreignRows);
        }
        // The file in place had its name in "moved_bases" before the swap.
        if (m.inPlace && !m.imported) round.databases << original;
        round.everyDatabaseKept();
        EXPECT_EQ(sideFiles(env.folder()), QStringList());
    }
}
}  // namespace
}  // namespace velmora::test
