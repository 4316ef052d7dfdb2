#include "ImportTestSupport.h"

#include "app/DatabaseImport.h"
#include "app/SettingsPage.h"
#include "app/StartupCheck.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "platform/FileTools.h"
#include "support/FileLocker.h"
#include "support/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace velmora::test {
namespace {

TEST(DatabaseImport, noSetupIniAndNoDatabaseCopiesIntoTheProgramFolder) {
    ImportShell s(false);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.start();
    const QString source = makeSource(s.env, QStringLiteral("backup.mdb"), QStringLiteral("новая"));
    s.env.dialogs.queueFile(source);
    s.requestImport();

    const OpenFileRequest& r = s.env.dialogs.fileRequests().at(0);
    EXPECT_EQ(r.title, QStringLiteral("Выбор базы данных"));
    EXPECT_EQ(r.filter, QStringLiteral("Date Base|*.mdb"));
    EXPECT_EQ(r.initialName, QStringLiteral("nul"));
    EXPECT_EQ(r.initialFolder, s.env.folder());
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("новая"));
    EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    // The check runs again at once and finds the file.
    EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(s.env.dbPath()));
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Не найден путь к БД. Используется путь по умолчанию"));
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 0);
}

TEST(DatabaseImport, theFileInPlaceIsMovedAsideUnderItsStamp) {
    ImportShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
    s.start();
    s.env.exec(QStringLiteral("UPDATE Chips SET Nam='старая' WHERE ID=1"));
    QDir().mkpath(s.env.folder() + QStringLiteral("start"));
    s.env.writeFile(QStringLiteral("Setup.ini"),
                    QStringLiteral("[Main]\nBackup_Path=%1start/\n").arg(s.env.folder()));
    s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 5)));
    s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("backup.mdb"), QStringLiteral("новая")));
    s.requestImport();

    EXPECT_EQ(s.env.dialogs.fileRequests().at(0).initialFolder, s.env.folder() + QStringLiteral("start/"));
    const QString moved = s.env.folder() + QStringLiteral("moved_bases/20240517-09-30-05_moved_base.mdb");
    EXPECT_EQ(chipsMarking(moved), QStringLiteral("старая"));
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("новая"));
    EXPECT_EQ(s.env.shared.mesO, kImported);
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
}

TEST(DatabaseImport, aSetupBasePathNamesTheTargetFolder) {
    ImportShell s;
    s.start();
    const QString target = s.env.folder() + QStringLiteral("restored/");
    QDir().mkpath(target);
    s.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\nBase_Path=%1\n").arg(target));
    s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("backup.mdb"), QStringLiteral("новая")));
    s.requestImport();
    EXPECT_EQ(chipsMarking(target + QStringLiteral("Korvane.mdb")), QStringLiteral("новая"));
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
    // The check that follows still looks where "Settings.ini" says.
    EXPECT_EQ(s.window->startupCheck().databasePath(), s.env.dbPath());
}

TEST(DatabaseImport, failuresAreReportedAndChangeNothingElse) {
    // Importing the database file onto itself.
    {
        ImportShell s;
        s.start();
        s.env.dialogs.queueFile(s.env.dbPath());
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Этот файл уже является файлом БД. Импорт не выполнен"));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    }
    // The same file under another spelling of its path.
    {
        ImportShell s;
        s.start();
        s.env.dialogs.queueFile(s.env.folder() + QStringLiteral("./Korvane.mdb"));
        s.requestImport();
        EXPECT_TRUE(s.env.shared.mesO.text().startsWith(QStringLiteral("Этот файл уже является файлом БД")));
        EXPECT_TRUE(QFileInfo(s.env.dbPath()).isFile());
    }
    // Two imports within one second: the stamped name is taken, the file
    // the second one puts aside gets the next name after it.
    {
        ImportShell s;
        s.start();
        s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 5)));
        s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("a.mdb"), QStringLiteral("первая")));
        s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("b.mdb"), QStringLiteral("вторая")));
        s.requestImport();
        ASSERT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("первая"));
        s.env.boxes.clear();
        s.requestImport();
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("вторая"));
        const QString moved = s.env.folder() + QStringLiteral("moved_bases/");
        EXPECT_EQ(QDir(moved).entryList(QDir::Files),
                  (QStringList{QStringLiteral("20240517-09-30-05_moved_base.mdb"),
                               QStringLiteral("20240517-09-30-05_moved_base_2.mdb")}));
        EXPECT_EQ(chipsMarking(moved + QStringLiteral("20240517-09-30-05_moved_base.mdb")), QStringLiteral("-"));
        EXPECT_EQ(chipsMarking(moved + QStringLiteral("20240517-09-30-05_moved_base_2.mdb")), QStringLiteral("первая"));
    }
    // The chosen file cannot be read: it is refused before the file in place is touched.
    {
        ImportShell s;
        s.start();
        s.env.dialogs.queueFile(s.env.folder() + QStringLiteral("src/none.mdb"));
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Импорт не выполнен: файл не является базой данных программы: %1")
                                         .arg(s.env.folder() + QStringLiteral("src/none.mdb")));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    }
    // "moved_bases" cannot be made: a file of that name is in the way.
    {
        ImportShell s;
        s.start();
        s.env.writeFile(QStringLiteral("moved_bases"), QStringLiteral("x"));
        s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("a.mdb"), QStringLiteral("первая")));
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO,
                  QStringLiteral("Импорт не выполнен: не удалось создать папку %1").arg(s.env.folder() + QStringLiteral("moved_bases")));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
    }
    // A cancelled dialog: nothing at all.
    {
        ImportShell s;
        s.start();
        const QString status = s.env.shared.mesO;
        s.env.dialogs.queueFile(std::nullopt);
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO, status);
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    }
}

TEST(DatabaseImport, componentsConnectToTheImportedFileAtTheirNextOpen) {
    ImportShell s;
    s.start();
    const QString elsewhere = s.env.folder() + QStringLiteral("other/");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(makeDatabase(elsewhere + QStringLiteral("Korvane.mdb")));
    Database page(s.env.shared.driverSql);
    ASSERT_EQ(page.open(), DbCode::Ok);

    // Settings saved with another folder: the next open uses the new file.
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(elsewhere));
    s.window->pageEvent(SettingsPage::kSettingsSaved, {});
    ASSERT_EQ(page.open(), DbCode::Ok);
    ASSERT_TRUE(page.execute(QStringLiteral("UPDATE Chips SET Nam='там' WHERE ID=1")).ok());
    EXPECT_EQ(chipsMarking(elsewhere + QStringLiteral("Korvane.mdb")), QStringLiteral("там"));
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST(DatabaseImport, aComponentConnectedBeforeAnImportOntoTheSamePathUsesTheNewFile) {
    ImportShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
    s.start();
    Database page(s.env.shared.driverSql);
    ASSERT_EQ(page.open(), DbCode::Ok);
    s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("backup.mdb"), QStringLiteral("новая")));
    s.requestImport();
    ASSERT_EQ(s.env.shared.mesO, kImported);

    ASSERT_EQ(page.open(), DbCode::Ok);
    const QueryResult r = page.query(QStringLiteral("SELECT Nam FROM Chips WHERE ID=1"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.fields(0).value(0), QStringLiteral("новая"));
    ASSERT_TRUE(page.execute(QStringLiteral("UPDATE Chips SET Val=7 WHERE ID=1")).ok());
    EXPECT_EQ(s.env.scalar(QStringLiteral("SELECT Val FROM Chips WHERE ID=1")), QStringLiteral("7"));
    // Nothing was written into the file moved aside.
    const QStringList moved = QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList({"*.mdb"});
    ASSERT_EQ(moved.size(), 1);
    const QString oldConnection = connectionStringFor(s.env.folder() + QStringLiteral("moved_bases/") + moved.first());
    Database check(oldConnection);
    ASSERT_EQ(check.open(), DbCode::Ok);
    EXPECT_EQ(check.query(QStringLiteral("SELECT Val FROM Chips WHERE ID=1")).fields(0).value(0), QStringLiteral("0"));
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Files that are not the program's database, each refused before anything moves.
TEST(DatabaseImport, aFileThatIsNotTheProgramsDatabaseIsRefused) {
    for (const ForeignFile& c : foreignFiles()) {
        SCOPED_TRACE(c.label);
        ImportShell s;
        s.start();
        QDir().mkpath(s.env.folder() + QStringLiteral("src"));
        const QString path = s.env.folder() + QStringLiteral("src/Чужая база; копия.mdb");
        ASSERT_TRUE(c.make(path));
        s.env.dialogs.queueFile(path);
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO,
                  QStringLiteral("Импорт не выполнен: файл не является базой данных программы: %1").arg(path));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    }
}

// The chosen file is locked by another program: busy, never "not a
// database"; giving up imports nothing, checking again once the lock is gone
// imports it.
TEST(DatabaseImport, aChosenFileThatAnotherProgramLocksIsBusyWithARetry) {
    const QString busyBox =
        QStringLiteral("Файл базы данных занят другой программой!!!\r\nНажмите \"ОК\",чтобы проверить его снова.");
    ImportShell s;
    s.start();
    const QString source = makeSource(s.env, QStringLiteral("Копия склада 😀.mdb"), QStringLiteral("новая"));
    {
        FileLocker lock(source);
        ASSERT_TRUE(lock.locked());
        s.env.dialogs.queueFile(source);
        s.env.boxes.expect(BoxAnswer::Cancel, busyBox);
        s.requestImport();
        ASSERT_EQ(s.env.boxes.shown().size(), 1u);
        EXPECT_EQ(s.env.boxes.shown().front().caption, QStringLiteral("БД занята"));
        EXPECT_EQ(s.env.shared.mesO,
                  QStringLiteral("Импорт не выполнен: файл занят другой программой: %1").arg(source));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    }
    s.env.boxes.clear();
    std::unique_ptr<FileLocker> lock = std::make_unique<FileLocker>(source);
    ASSERT_TRUE(lock->locked());
    BoxesWithAction releasing(s.env.boxes, [&] { lock.reset(); });
    AppContext ctx{s.env.clock, releasing, s.env.dialogs, s.env.shared, s.env.folder()};
    DatabaseImport import(ctx);
    s.env.dialogs.queueFile(source);
    s.env.boxes.expect(BoxAnswer::Ok, busyBox);
    EXPECT_TRUE(import.run());
    EXPECT_EQ(s.env.shared.mesO, kImported);
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("новая"));
}

// The file in place is put aside whole, whatever another program does to
// it: while that program writes it (its journal beside it) nothing is moved;
// a writer that died mid-write has its journal rolled back into that file,
// not into the copy put at its path.
TEST(DatabaseImport, theFileInPlaceIsPutAsideWholeWhateverAnotherProgramDidToIt) {
    const QString busyBox =
        QStringLiteral("Файл базы данных занят другой программой!!!\r\nНажмите \"ОК\",чтобы проверить его снова.");
    ImportShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
    s.start();
    // Enough rows that the writer's change spills into the file before any commit.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {s.env.dbPath(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i+1 "
                                                                "FROM n WHERE i<3001) INSERT INTO Chips (ID, Nam, UGR, "
                                                                "Val, Comment) SELECT i, 'К'||i, 'Логика «И»', 1, "
                                                                "'своя 😀' FROM n")}),
              0);
    const QString source = makeSource(s.env, QStringLiteral("Копия «склада».mdb"), QStringLiteral("новая"));
    const QString ownRows = QStringLiteral("SELECT COUNT(*) FROM Chips WHERE Comment='своя 😀'");
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), s.env.dbPath()});
    ASSERT_TRUE(writer.waitForStarted(-1));
    writer.write("PRAGMA cache_size=1;\nBEGIN;\nUPDATE Chips SET Comment='чужая правка';\nSELECT 'written';\n");
    ASSERT_TRUE(writer.waitForReadyRead(-1));
    ASSERT_TRUE(QFileInfo::exists(s.env.dbPath() + QStringLiteral("-journal")));

    s.env.dialogs.queueFile(source);
    s.env.boxes.expect(BoxAnswer::Cancel, busyBox);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO,
              QStringLiteral("Импорт не выполнен: файл занят другой программой: %1").arg(s.env.dbPath()));
    EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));

    writer.kill();
    writer.waitForFinished(-1);
    ASSERT_TRUE(QFileInfo::exists(s.env.dbPath() + QStringLiteral("-journal")));
    s.env.boxes.clear();
    s.env.dialogs.queueFile(source);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO, kImported);
    const QStringList moved = QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files);
    ASSERT_EQ(moved.size(), 1);
    const QString aside = s.env.folder() + QStringLiteral("moved_bases/") + moved.first();
    EXPECT_EQ(firstField(aside, ownRows), QStringLiteral("3000"));
    EXPECT_EQ(firstField(aside, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("новая"));
    EXPECT_EQ(s.env.scalar(QStringLiteral("SELECT COUNT(*) FROM Chips")), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(s.env.dbPath() + QStringLiteral("-journal")));
}

// A viewer left open on a backup switched it to WAL and committed changes
// that are still in its WAL only: the import brings what SQLite reads in the
// file, those changes included, as a file of its own in the rollback-journal
// mode; the viewer's file keeps them too.
TEST(DatabaseImport, whatAnotherProgramsWalHoldsComesAlong) {
    ImportShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
    s.start();
    const QString source = makeSource(s.env, QStringLiteral("Копия «склада» 😀.mdb"), QStringLiteral("в файле"));
    QProcess viewer;
    viewer.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), source});
    ASSERT_TRUE(viewer.waitForStarted(-1));
    viewer.write("PRAGMA journal_mode=WAL;\nPRAGMA wal_autocheckpoint=0;\n"
                 "UPDATE Chips SET Nam='в журнале «WAL» 😀' WHERE ID=1;\n"
                 "INSERT INTO Chips (ID, Nam, UGR, Val) VALUES (2, 'К155ЛА3', '-', 12);\n"
                 "SELECT 'written';\n");
    QByteArray said;
    while (!said.contains("written") && viewer.waitForReadyRead(-1)) said += viewer.readAllStandardOutput();
    ASSERT_TRUE(said.contains("written")) << said.toStdString();
    ASSERT_GT(QFileInfo(source + QStringLiteral("-wal")).size(), 0);

    s.env.dialogs.queueFile(source);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO, kImported);
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("в журнале «WAL» 😀"));
    EXPECT_EQ(firstField(s.env.dbPath(), QStringLiteral("SELECT group_concat(ID||':'||Nam||':'||Val) FROM Chips")),
              QStringLiteral("1:в журнале «WAL» 😀:0,2:К155ЛА3:12"));
    EXPECT_EQ(firstField(s.env.dbPath(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    EXPECT_EQ(firstField(s.env.dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_FALSE(QFileInfo::exists(s.env.dbPath() + QStringLiteral("-wal")));
    EXPECT_EQ(QDir(s.env.folder()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());

    viewer.write(".quit\n");
    viewer.closeWriteChannel();
    ASSERT_TRUE(viewer.waitForFinished(-1));
    EXPECT_EQ(chipsMarking(source), QStringLiteral("в журнале «WAL» 😀"));
}

// The copy cannot be made (the disk fills up), or is cut off before its
// check: the previous file stays in place, never having left it.
TEST(DatabaseImport, aFailedCopyLeavesThePreviousFileInPlace) {
    for (const bool cutCopy : {false, true}) {
        SCOPED_TRACE(cutCopy ? "cut-off copy" : "no copy made");
        ImportShell s;
        s.start();
        Database page(s.env.shared.driverSql);
        ASSERT_EQ(page.open(), DbCode::Ok);
        s.env.exec(QStringLiteral("UPDATE Chips SET Nam='старая «база»' WHERE ID=1"));
        s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("новая.mdb"), QStringLiteral("новая")));
        int broken = 0;
        Database::setStatementHook([&](const QString& sql) {
            if (!cutCopy && sql.startsWith(QStringLiteral("VACUUM INTO"))) {
                ++broken;
                throw std::runtime_error("database or disk is full");
            }
            if (cutCopy && sql == QStringLiteral("PRAGMA integrity_check")) {
                for (const QFileInfo& side : QDir(s.env.folder()).entryInfoList({QStringLiteral("*.part")}, QDir::Files)) {
                    QFile part(side.filePath());
                    broken += part.resize(side.size() / 2);
                }
            }
        });
        s.requestImport();
        Database::setStatementHook(nullptr);
        EXPECT_EQ(broken, 1);
        // Nothing was moved: the file in place never left it.
        EXPECT_EQ(s.env.shared.mesO,
                  QStringLiteral("Импорт не выполнен: не удалось скопировать файл %1").arg(s.env.folder() + QStringLiteral("src/новая.mdb")));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("старая «база»"));
        EXPECT_TRUE(QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(QDir(s.env.folder()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
        // The page's connection reconnects and still works on the file in place.
        ASSERT_EQ(page.open(), DbCode::Ok);
        ASSERT_TRUE(page.execute(QStringLiteral("UPDATE Chips SET Val=3 WHERE ID=1")).ok());
        EXPECT_EQ(s.env.scalar(QStringLiteral("SELECT Val FROM Chips WHERE ID=1")), QStringLiteral("3"));
    }
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// The copy cannot be made because of the folder that is to hold it (a
// read-only share, a folder that is not there): the text names that folder
// and what is wrong with it, nothing else, since nothing has moved.
TEST(DatabaseImport, aFolderThatCannotTakeTheCopyIsNamed) {
    const QString readOnly =
        QStringLiteral("Импорт не выполнен: папка БД недоступна для записи: %2");
    const QString missing = QStringLiteral("Импорт не выполнен: не найдена папка БД %2");
    struct Case {
        const char* label;
        bool there;    // the folder is there (and read-only), or not at all
        bool inPlace;  // a database in it
        QString name;  // Base_Path is the folder and this
        QString text;
    };
    const QList<Case> cases = {
        {"a read-only folder holding the database", true, true, QStringLiteral("/"), readOnly},
        {"a read-only folder without a database", true, false, QStringLiteral("/"), readOnly},
        {"Base_Path without a separator, in a read-only folder", true, false, QStringLiteral("/Склад-"), readOnly},
        {"a folder that is not there", false, false, QStringLiteral("/"), missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportShell s;
        s.start();
        const QString folder = s.env.folder() + QStringLiteral("Общий диск «Склад»; только чтение");
        std::unique_ptr<ReadOnlyPlace> place;
        if (c.there) place = std::make_unique<ReadOnlyPlace>(folder, ReadOnlyPlace::Folder);
        const QString target = folder + c.name + QStringLiteral("Korvane.mdb");
        if (c.inPlace) {
            ASSERT_TRUE(makeDatabase(target));
            const QString connection = connectionStringFor(target);
            Database db(connection);
            ASSERT_EQ(db.open(), DbCode::Ok);
            ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Chips SET Nam='старая «база» 😀' WHERE ID=1")).ok());
        }
        if (place && !place->seal()) GTEST_SKIP() << "no place here can be made read-only for this process";
        s.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\nBase_Path=%1\n").arg(folder + c.name));
        const QString source = makeSource(s.env, QStringLiteral("Копия «склада» 😀.mdb"), QStringLiteral("новая"));
        s.env.dialogs.queueFile(source);
        s.requestImport();
        EXPECT_EQ(s.env.shared.mesO, fillText(c.text, {source, folder}));
        EXPECT_EQ(QFileInfo::exists(target), c.inPlace);
        if (c.inPlace) EXPECT_EQ(chipsMarking(target), QStringLiteral("старая «база» 😀"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/moved_bases")));
        EXPECT_FALSE(QFileInfo::exists(folder + c.name + QStringLiteral("moved_bases")));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
    }
}

// The real thing where the machine lets the test mount a file system: the
// imported file does not fit beside the one in place.
TEST(DatabaseImport, aFullDiskLeavesThePreviousFileInPlace) {
    ImportShell s;
    const QString disk = s.env.folder() + QStringLiteral("Малый диск; 1/");
    Mount small;
    if (!small.smallDisk(disk, 512)) GTEST_SKIP() << "no tmpfs can be mounted here; the fault seam test covers this";
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(disk));
    s.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\nBase_Path=%1\n").arg(disk));
    ASSERT_TRUE(makeDatabase(disk + QStringLiteral("Korvane.mdb")));
    s.start();
    ASSERT_EQ(s.window->startupCheck().databasePath(), disk + QStringLiteral("Korvane.mdb"));
    Database page(s.env.shared.driverSql);
    ASSERT_EQ(page.open(), DbCode::Ok);
    ASSERT_TRUE(page.execute(QStringLiteral("UPDATE Chips SET Nam='старая 😀' WHERE ID=1")).ok());

    // A source far larger than the small disk.
    const QString source = makeSource(s.env, QStringLiteral("большая.mdb"), QStringLiteral("новая"));
    {
        const QString connection = connectionStringFor(source);
        Database big(connection);
        ASSERT_EQ(big.open(), DbCode::Ok);
        ASSERT_TRUE(big.execute(fillSql(QStringLiteral("UPDATE Chips SET Comment='%1' WHERE ID=1"),
                                        {QString(400 * 1024, QChar(u'Ж'))}))
                        .ok());
    }
    ASSERT_GT(QFileInfo(source).size(), 512 * 1024);
    s.env.dialogs.queueFile(source);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Импорт не выполнен: не удалось скопировать файл %1").arg(source));
    EXPECT_EQ(chipsMarking(disk + QStringLiteral("Korvane.mdb")), QStringLiteral("старая 😀"));
    EXPECT_TRUE(QDir(disk + QStringLiteral("moved_bases")).entryList(QDir::Files).isEmpty());
    ASSERT_EQ(page.open(), DbCode::Ok);
    ASSERT_TRUE(page.execute(QStringLiteral("UPDATE Chips SET Val=3 WHERE ID=1")).ok());
    EXPECT_EQ(chipsMarking(disk + QStringLiteral("Korvane.mdb")), QStringLiteral("старая 😀"));
    page.close();
}


// The file dialog's message loop lets the delayed steps of a save pressed
// just before run (the IND write, the check of the saved settings): the
// import then puts the chosen file in place once, and the pages end told
// that the database is there.
TEST(DatabaseImport, delayedStepsRunningWhileTheDialogIsOpenChangeNothingOfTheImport) {
    ImportShell s(true);
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=0\nIND=0\n").arg(s.env.folder()));
    s.start();
    s.env.exec(QStringLiteral("UPDATE Chips SET Nam='старая' WHERE ID=1"));
    SettingsPage& page = s.window->settingsPage();
    ASSERT_TRUE(page.isLoaded());
    page.indBox()->setChecked(true);
    page.saveButton()->click();
    const QString source = makeSource(s.env, QStringLiteral("копия «склада».mdb"), QStringLiteral("новая 😀"));
    const std::size_t resultsBefore = s.spy(Category::Others)->results.size();
    s.env.dialogs.queueFile(source, [&] { s.env.clock.advance(1500); });
    s.requestImport();
    s.env.clock.advance(2000);
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("новая 😀"));
    const QStringList moved = QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(chipsMarking(s.env.folder() + QStringLiteral("moved_bases/") + moved.first()), QStringLiteral("старая"));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
    // The save's check inside the dialog, then the import's.
    EXPECT_EQ(s.spy(Category::Others)->results, (std::vector<int>(resultsBefore + 2, 0)));
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
    EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(s.env.dbPath()));
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// The file in place is in WAL mode (another tool switched it) and the
// program's page has it open. Another program (a second instance) commits a
// stock change after the import found the file at rest and before it is
// moved aside: the change sits in "Korvane.mdb-wal", which stays behind under
// the path's name. The copy put at the path must be the chosen file as it is,
// and the other program's committed change must stay with the file it was
// made in (the one moved aside), not be lost or land in the imported one.
TEST(DatabaseImport, aWalLeftBehindUnderThePathNeverPairsWithTheImportedFile) {
    ImportShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
    s.start();
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {s.env.dbPath(), QStringLiteral("PRAGMA journal_mode=WAL; "
                                                                "UPDATE Chips SET Nam='старая «база»' WHERE ID=1")}),
              0);
    // A page of the program lists: its connection stays open on the file.
    Database page(s.env.shared.driverSql);
    ASSERT_EQ(page.open(), DbCode::Ok);
    ASSERT_EQ(page.query(QStringLiteral("SELECT Nam FROM Chips WHERE ID=1")).fields(0).value(0),
              QStringLiteral("старая «база»"));
    const QString source = makeSource(s.env, QStringLiteral("Копия «склада».mdb"), QStringLiteral("новая «база» 😀"));
    int commits = 0;
    FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString&) {
        if (operation == QLatin1String("move") && from == s.env.dbPath() && commits++ == 0)
            EXPECT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                        {s.env.dbPath(), QStringLiteral("UPDATE Chips SET Nam='чужая правка', Val=77 "
                                                                        "WHERE ID=1")}),
                      0);
        return true;
    });
    s.env.dialogs.queueFile(source);
    s.requestImport();
    FileTools::setFaultSeam(nullptr);
    ASSERT_EQ(commits, 1);

    EXPECT_EQ(s.env.shared.mesO, kImported);
    // The imported file is the chosen one, whole.
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("новая «база» 😀"));
    EXPECT_EQ(firstField(s.env.dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The other program's committed change is in the file moved aside.
    page.close();
    const QStringList moved = QDir(s.env.folder() + QStringLiteral("moved_bases")).entryList(QDir::Files);
    ASSERT_EQ(moved.size(), 1);
    const QString aside = s.env.folder() + QStringLiteral("moved_bases/") + moved.first();
    EXPECT_EQ(chipsMarking(aside), QStringLiteral("чужая правка"));
    EXPECT_EQ(firstField(aside, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace
}  // namespace velmora::test
