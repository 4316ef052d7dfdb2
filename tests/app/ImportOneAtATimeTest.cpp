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

#include <functional>
#include <utility>
#include <vector>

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

}  // namespace
}  // namespace velmora::test
