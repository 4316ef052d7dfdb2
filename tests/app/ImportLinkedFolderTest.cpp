#include "ImportTestSupport.h"

#include "app/DatabaseImport.h"
#include "app/StartupCheck.h"
#include "platform/FileTools.h"
#include "support/HeldChild.h"
#include "support/LinkedFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace velmora::test {
namespace {

const QString kOtherImporting =
    QStringLiteral("Импорт не выполнен: другая копия программы импортирует базу данных в эту папку: %1");

// Every name under `folder` (hidden ones too) with the bytes of each file:
// what a folder the import must not touch holds.
std::map<QString, QByteArray> treeOf(const QString& folder) {
    std::map<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        tree[path] = QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(folder)");
    }
    return tree;
}

// Notes in `touched` every path a file step names, until the seam is cleared.
void noteTouched(QStringList& touched) {
    FileTools::setFaultSeam([&touched](const QString&, const QString& from, const QString& to) {
        for (const QString& path : {from, to})
            if (!path.isEmpty()) touched << path;
        return true;
    });
}

// Setup.ini sends the imports into `folder`, written as it is given.
void importInto(TestEnv& env, const QString& folder) {
    env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\nBase_Path=%1/\n").arg(folder));
}

// Base_Path reaches the database folder through a linked folder and "..":
// "<w>/ссылка/../база данных/", which the kernel and SQLite (the start-up
// check, the lists, the backup) follow to "<w>/глубина/база данных/". The
// import locks, copies and puts aside there, and nowhere else: "<w>/база
// данных/", where taking ".." out by its letters leads, is neither needed
// (missing, the import goes on) nor touched (holding another database).
TEST(DatabaseImport, theImportWorksInTheFolderThePathLeadsTo) {
    for (const bool byLettersThere : {false, true}) {
        SCOPED_TRACE(byLettersThere ? "another database where the letters lead" : "nothing where the letters lead");
        ImportShell s;
        // The check after the import would say nothing else at once.
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
        s.start();
        const LinkedFolders f(s.env.folder());
        const QString real = f.deep(QStringLiteral("база данных"));
        const Round round(s.env, true, real);
        const QString other = f.byLetters(QStringLiteral("база данных"));
        if (byLettersThere) {
            ASSERT_TRUE(QDir().mkpath(other));
            ASSERT_TRUE(makeDatabase(other + QStringLiteral("/Korvane.mdb")));
            fill(other + QStringLiteral("/Korvane.mdb"), QStringLiteral("другая «база» 😀"), 5, 0);
        }
        const std::map<QString, QByteArray> otherBefore = treeOf(other);
        importInto(s.env, f.roundabout(QStringLiteral("база данных")));
        QStringList touched;  // every path a file step of the import names
        noteTouched(touched);
        s.env.dialogs.queueFile(round.first);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);

        EXPECT_EQ(s.env.shared.mesO, kImported);
        EXPECT_EQ(listed(round.target), round.firstRows);
        const QString moved = real + QStringLiteral("/moved_bases/") + dateStamp(s.env.clock.localNow()) +
                              QStringLiteral("_moved_base.mdb");
        EXPECT_EQ(listed(moved), round.databases.first());
        EXPECT_TRUE(QFileInfo(real + QStringLiteral("/.Korvane.mdb.import")).isFile());
        EXPECT_EQ(sideFiles(real), QStringList());
        EXPECT_TRUE(touched.contains(real + QStringLiteral("/.Korvane.mdb.import")));
        for (const QString& path : touched) EXPECT_TRUE(path.startsWith(real + QLatin1Char('/'))) << path.toStdString();
        EXPECT_EQ(QFileInfo::exists(other), byLettersThere);
        EXPECT_TRUE(treeOf(other) == otherBefore) << "the folder the letters lead to changed";
    }
}

// Every text of the import that names the database folder, or a file in it,
// names the folder the path leads to: the one missing, "moved_bases" that
// cannot be made there, another import holding it (below).
TEST(DatabaseImport, theImportsTextsNameTheFolderThePathLeadsTo) {
    struct Case {
        const char* label;
        QString folder;  // the database folder, under "<w>/глубина"
        QString text;    // %1 the folder there
        bool movedBasesInTheWay;
    };
    const QList<Case> cases = {
        {"a folder that is not there", QStringLiteral("нет такой папки"),
         QStringLiteral("Импорт не выполнен: не найдена папка БД %1"), false},
        {"\"moved_bases\" cannot be made", QStringLiteral("база данных"),
         QStringLiteral("Импорт не выполнен: не удалось создать папку %1/moved_bases"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportShell s;
        s.start();
        const LinkedFolders f(s.env.folder());
        const QString real = f.deep(c.folder);
        QList<QStringList> old;
        if (c.movedBasesInTheWay) {
            const Round round(s.env, true, real);
            old = round.databases.first();
            QFile inTheWay(real + QStringLiteral("/moved_bases"));
            ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
            // Where the letters lead there is a database folder too.
            ASSERT_TRUE(QDir().mkpath(f.byLetters(c.folder)));
        }
        importInto(s.env, f.roundabout(c.folder));
        s.env.dialogs.queueFile(makeBackup(s.env.folder() + QStringLiteral("Резервные копии/")));
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO, fillText(c.text, {real}));
        if (c.movedBasesInTheWay) EXPECT_EQ(listed(real + QStringLiteral("/Korvane.mdb")), old);
        EXPECT_FALSE(QFileInfo::exists(f.byLetters(c.folder) + QStringLiteral("/moved_bases")));
        EXPECT_EQ(sideFiles(f.byLetters(c.folder)), QStringList());
    }
}

// Base_Path reaches the database folder through a link to a folder named in
// cp1251 (copied from an old Windows disk): the import locks, copies, puts
// aside and names that very folder, its name's bytes kept, and never the
// folder beside it named by the U+FFFD that those bytes read as, which holds
// a database of its own; also when "moved_bases" cannot be made.
TEST(DatabaseImport, theImportWorksInAFolderWhoseNameIsNotUtf8) {
    for (const bool movedBasesInTheWay : {false, true}) {
        SCOPED_TRACE(movedBasesInTheWay ? "\"moved_bases\" cannot be made" : "imported");
        ImportShell s;
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
        s.start();
        const UndecodedFolder f(s.env.folder());
        const Round round(s.env, true, f.link());
        const QString lookalike = f.lookalike() + QStringLiteral("/Korvane.mdb");
        ASSERT_TRUE(makeDatabase(lookalike));
        fill(lookalike, QStringLiteral("не та «папка» 😀"), 5, 0);
        const std::map<QString, QByteArray> lookalikeBefore = treeOf(f.lookalike());
        if (movedBasesInTheWay) {
            QFile inTheWay(f.throughLink(QStringLiteral("moved_bases")));
            ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
        }
        importInto(s.env, f.link());
        QStringList touched;  // every path a file step of the import names
        noteTouched(touched);
        s.env.dialogs.queueFile(round.first);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);

        if (movedBasesInTheWay) {
            EXPECT_EQ(s.env.shared.mesO,
                      fillText(QStringLiteral("Импорт не выполнен: не удалось создать папку %1/moved_bases"), {f.real()}));
            EXPECT_EQ(listed(round.target), round.databases.first());
        } else {
            EXPECT_EQ(s.env.shared.mesO, kImported);
            EXPECT_EQ(listed(round.target), round.firstRows);
            EXPECT_EQ(listed(f.throughLink(QStringLiteral("moved_bases/")) + dateStamp(s.env.clock.localNow()) +
                             QStringLiteral("_moved_base.mdb")),
                      round.databases.first());
        }
        EXPECT_TRUE(QFileInfo(f.throughLink(QStringLiteral(".Korvane.mdb.import"))).isFile());
        EXPECT_TRUE(touched.contains(f.inReal(QStringLiteral(".Korvane.mdb.import"))));
        for (const QString& path : touched)
            EXPECT_TRUE(path.startsWith(f.real() + QLatin1Char('/'))) << path.toStdString();
        EXPECT_EQ(sideFiles(f.link()), QStringList());
        EXPECT_TRUE(treeOf(f.lookalike()) == lookalikeBefore) << "the folder of the lost bytes changed";
    }
}

// An import that holds the lock of the folder through one spelling of it
// keeps an import through the other waiting with the busy box: "ОК" once it
// is done goes on, "Отмена" gives up and names the folder the path leads to.
TEST(DatabaseImport, twoSpellingsOfOneFolderShareOneLock) {
    struct Case {
        const char* label;
        bool heldRoundabout;  // the lock held through the link and "..", the import spelled plainly; or the other way
        BoxAnswer answer;
    };
    const QList<Case> cases = {
        {"held plainly, imported through the link, given up", false, BoxAnswer::Cancel},
        {"held through the link, imported plainly, given up", true, BoxAnswer::Cancel},
        {"held plainly, imported through the link once the other is done", false, BoxAnswer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env;
        const LinkedFolders f(env.folder());
        const QString real = f.deep(QStringLiteral("база данных"));
        Round round(env, true, real);
        const QString roundabout = f.roundabout(QStringLiteral("база данных"));
        int other = -1;
        ASSERT_EQ(FileTools::lock((c.heldRoundabout ? roundabout : real) + QStringLiteral("/.Korvane.mdb.import"), other),
                  FileTools::Lock::Held);
        AnsweringBoxes boxes(c.answer);
        boxes.whileOpen = [&] {
            if (c.answer == BoxAnswer::Ok) FileTools::unlock(std::exchange(other, -1));
        };
        AppContext ctx{env.clock, boxes, env.dialogs, env.shared, env.folder()};
        importInto(env, c.heldRoundabout ? real : roundabout);
        env.dialogs.queueFile(round.first);
        DatabaseImport import(ctx);
        const bool done = import.run();
        FileTools::unlock(other);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown.front().text, StartupCheck::kBusyText);
        EXPECT_EQ(done, c.answer == BoxAnswer::Ok);
        EXPECT_EQ(sideFiles(real), QStringList());
        if (done) {
            EXPECT_EQ(env.shared.mesO, kImported);
            round.databases = {round.databases.first(), round.firstRows};
            round.everyDatabaseKept();
        } else {
            EXPECT_EQ(env.shared.mesO, fillText(kOtherImporting, {QDir::toNativeSeparators(real)}));
            EXPECT_EQ(listed(round.target), round.databases.first());
            EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("/moved_bases")));
        }
        EXPECT_FALSE(QFileInfo::exists(f.byLetters(QStringLiteral("база данных"))));
    }
}

// Two instances import into one folder at once, one with Base_Path written
// plainly, the other through the link and "..": the second waits with the
// busy box while the first holds the folder, and goes on when the user
// presses "ОК" once the first is done. Both end in success, each with its
// own file at the path when it says so, and every database there was is
// kept, in the one folder.
TEST(DatabaseImport, twoInstancesThroughTwoSpellingsOfOneFolderTakeTheirTurns) {
    TestEnv env;
    const LinkedFolders f(env.folder());
    const QString real = f.deep(QStringLiteral("база данных"));
    Round round(env, true, real);
    importInto(env, real);
    // The first instance, held once it has taken the folder's lock, while it
    // writes its copy to the disk.
    HeldChild first([&](HeldChild& self) {
        FileTools::setFaultSeam([&](const QString& operation, const QString& path, const QString&) {
            if (operation == QLatin1String("sync") && path.endsWith(QLatin1String(".part"))) self.hold();
            return true;
        });
        env.dialogs.queueFile(round.first);
        DatabaseImport import(env.ctx);
        const bool done = import.run();
        return !done ? 2 : env.shared.mesO == kImported && listed(round.target) == round.firstRows ? 0 : 1;
    });
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntilHeld());
    SecondInstance second(f.roundabout(QStringLiteral("база данных/")), BoxAnswer::Ok);
    second.boxes.whileOpen = [&] { EXPECT_EQ(first.letEnd(), 0); };
    EXPECT_TRUE(second.import(round.second));
    EXPECT_EQ(second.env.shared.mesO, kImported);
    EXPECT_EQ(listed(round.target), round.secondRows);
    ASSERT_EQ(second.boxes.shown.size(), 1u);
    EXPECT_EQ(second.boxes.shown.front().text, StartupCheck::kBusyText);
    EXPECT_EQ(first.letEnd(), 0);
    round.everyDatabaseKept();
    EXPECT_EQ(sideFiles(real), QStringList());
    EXPECT_FALSE(QFileInfo::exists(f.byLetters(QStringLiteral("база данных"))));
}

}  // namespace
}  // namespace velmora::test
