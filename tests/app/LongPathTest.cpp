#include "ImportTestSupport.h"

#include "app/IndexProgressWindow.h"
#include "app/ShutdownSequence.h"
#include "app/StartupCheck.h"
#include "app/TableReindexer.h"
#include "platform/StatusLine.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "support/DeadWriter.h"
#include "support/LongPaths.h"
#include "support/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Database paths around the two limits: SQLite takes a full path of 504
// bytes at most, the driver 511 bytes of its name; a path with ";" is named
// by a URI, three bytes for each ";" or "%". Every place that opens a
// database opens each that fits, and names each that does not as too long.
struct LengthCase {
    const char* label;
    QString marks;  // what the first folder's name starts with
    int bytes;      // of the whole path
    bool opens;
};

const QList<LengthCase>& lengthCases() {
    static const QList<LengthCase> cases = {
        {"Russian words and blanks at SQLite's limit", QString(), 504, true},
        {"a byte over SQLite's limit", QString(), 505, false},
        {"a ; at SQLite's limit, its URI at the driver's", QStringLiteral("Склад; №1 {копия}"), 504, true},
        {"; and % with the URI a byte over the driver's limit", QStringLiteral("Склад; 100%"), 503, false},
    };
    return cases;
}

const QString kImportTooLong =
    QStringLiteral("Импорт не выполнен: слишком длинный путь к файлу, укажите путь к папке покороче: %1");

// Shown in the status line, the import's text says what happened before the
// path it names, inside the window: a long path would push anything after it
// past the window's edge.
void causeInSight(Shell& s, const QString& path) {
    s.env.clock.advance(1000);
    const StatusLine* line = s.window->statusLine();
    const QString shown = line->text();
    ASSERT_EQ(shown, s.env.shared.mesO.text());
    const qsizetype at = shown.indexOf(path);
    ASSERT_GT(at, 0);
    // Nothing of what it says comes after the path.
    EXPECT_TRUE(shown.endsWith(path)) << shown.toStdString();
    const int causeEnds = line->mapTo(s.window.get(), QPoint(0, 0)).x() +
                          line->contentsMargins().left() + line->fontMetrics().horizontalAdvance(shown.left(at));
    EXPECT_LE(causeEnds, s.window->width()) << shown.left(at).toStdString();
}

// A database of the program at `path`, told apart by the Nam of its Chips row 1.
void placeMarked(LongPaths& paths, const QString& path, const QString& marking) {
    const QString made = paths.root() + QStringLiteral("/отмеченная.mdb");
    ASSERT_TRUE(makeDatabase(made));
    {
        const QString connection = connectionStringFor(made);
        Database db(connection);
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_TRUE(db.execute(fillSql(QStringLiteral("UPDATE Chips SET Nam='%1' WHERE ID=1"), {marking})).ok());
    }
    ASSERT_TRUE(QFile::rename(made, path));
}

// Nam of Chips row 1 in the file at `path`, read from a copy at a short
// path: neither the driver nor SQLite may be able to name it.
QString markingIn(LongPaths& paths, const QString& path) {
    const QString copy = paths.root() + QStringLiteral("/прочитанная.mdb");
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) return {};
    const QString marking = chipsMarking(copy);
    QFile::remove(copy);
    return marking;
}

// The start-up check finds the database in a folder at any length the
// database engine takes; one longer is missing for the pages, but the box and
// the status line say why. Both checks of a file agree.
TEST(LongPath, theStartUpCheckOpensEveryPathThatFitsAndNamesOneTooLong) {
    for (const LengthCase& c : lengthCases()) {
        SCOPED_TRACE(c.label);
        LongPaths paths;
        Shell s(false);
        const QString path = paths.fileOfLength(c.bytes, StartupCheck::kDatabaseFileName, c.marks);
        placeMarked(paths, path, QStringLiteral("длинный «путь» 😀"));
        EXPECT_EQ(StartupCheck::databaseState(path),
                  c.opens ? StartupCheck::FileState::Usable : StartupCheck::FileState::Unusable);
        // The file as it lies is read by the engine, which has no driver's limit.
        EXPECT_EQ(StartupCheck::storedState(path), c.bytes <= kMaxDatabasePathBytes
                                                        ? StartupCheck::FileState::Usable
                                                        : StartupCheck::FileState::Unusable);
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(QFileInfo(path).path() + QLatin1Char('/')));
        if (!c.opens)
            s.env.boxes.expect(BoxAnswer::Ok, fillText(StartupCheck::kTooLongText, {path}));
        s.start();
        for (SpyPage* page : s.spyPages)
            EXPECT_EQ(page->results, std::vector<int>{c.opens ? 0 : 1});
        EXPECT_EQ(s.env.shared.mesO,
                  c.opens ? QStringLiteral("БД успешно подключена") : StartupCheck::kTooLongStatus);
        EXPECT_EQ(s.env.shared.driverSql, c.opens ? connectionStringFor(path) : QString());
        if (c.opens) {
            const QString driverSql = s.env.shared.driverSql;
            Database db(driverSql);
            ASSERT_EQ(db.open(), DbCode::Ok);
            EXPECT_EQ(db.query(QStringLiteral("SELECT Nam FROM Chips WHERE ID=1")).fields(0),
                      QStringList{QStringLiteral("длинный «путь» 😀")});
        } else {
            const BoxRequest& box = s.env.boxes.shown().at(0);
            EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
            EXPECT_EQ(box.icon, BoxIcon::Error);
        }
    }
}

// A path is measured, and named, as the database engine makes it of what it
// is given: a folder written with ".." that leads back to a short one opens
// however long it is written, and a short link to a folder too deep to open
// is named by where it leads, not by the link.
TEST(LongPath, aPathIsMeasuredAndNamedAsItResolves) {
    LongPaths paths;
    const QString near = paths.root() + QStringLiteral("/склад «рядом»/");
    ASSERT_TRUE(QDir().mkpath(near));
    placeMarked(paths, near + StartupCheck::kDatabaseFileName, QStringLiteral("по «обходному» пути 😀"));
    const QString deep = QFileInfo(paths.fileOfLength(480, QStringLiteral("x"))).path();
    const QString roundabout = deep + QLatin1Char('/') + QDir(deep).relativeFilePath(near) + QLatin1Char('/');
    ASSERT_GT(LongPaths::size(roundabout + StartupCheck::kDatabaseFileName), kMaxDatabaseNameBytes);
    {
        Shell s(false);
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(roundabout));
        s.start();
        for (SpyPage* page : s.spyPages) EXPECT_EQ(page->results, std::vector<int>{0});
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
        Database db(s.env.shared.driverSql);
        ASSERT_EQ(db.open(), DbCode::Ok);
        EXPECT_EQ(db.query(QStringLiteral("SELECT Nam FROM Chips WHERE ID=1")).fields(0),
                  QStringList{QStringLiteral("по «обходному» пути 😀")});
    }
    const QString far = paths.fileOfLength(kMaxDatabasePathBytes + 1, StartupCheck::kDatabaseFileName);
    placeMarked(paths, far, QStringLiteral("далеко"));
    const QString link = paths.root() + QStringLiteral("/ярлык «склад»");
    ASSERT_TRUE(QFile::link(QFileInfo(far).path(), link));
    {
        Shell s(false);
        s.settings(QStringLiteral("[Main]\nBase_Path=%1/\n").arg(link));
        s.env.boxes.expect(BoxAnswer::Ok, fillText(StartupCheck::kTooLongText, {far}));
        s.start();
        for (SpyPage* page : s.spyPages) EXPECT_EQ(page->results, std::vector<int>{1});
        EXPECT_EQ(s.env.shared.mesO, StartupCheck::kTooLongStatus);
    }
}

// The import takes a chosen file, and puts one in place, at any length the
// database engine takes; a longer path of either is named as too long, and
// nothing changes.
TEST(LongPath, theImportTakesAndPutsInPlaceEveryPathThatFits) {
    for (const bool longTarget : {false, true}) {
        for (const LengthCase& c : lengthCases()) {
            SCOPED_TRACE(testing::Message() << (longTarget ? "target: " : "chosen file: ") << c.label);
            LongPaths paths;
            ImportShell s;
            s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(s.env.folder()));
            s.start();
            s.env.exec(QStringLiteral("UPDATE Chips SET Nam='прежняя' WHERE ID=1"));
            QString chosen;
            QString target = s.env.dbPath();
            if (longTarget) {
                target = paths.fileOfLength(c.bytes, StartupCheck::kDatabaseFileName, c.marks);
                placeMarked(paths, target, QStringLiteral("прежняя"));
                s.env.writeFile(QStringLiteral("Setup.ini"),
                                QStringLiteral("[Main]\nBase_Path=%1\n").arg(QFileInfo(target).path() + QLatin1Char('/')));
                chosen = makeSource(s.env, QStringLiteral("Копия склада.mdb"), QStringLiteral("копия «😀»"));
            } else {
                chosen = paths.fileOfLength(c.bytes, QStringLiteral("Копия склада.mdb"), c.marks);
                placeMarked(paths, chosen, QStringLiteral("копия «😀»"));
            }
            s.env.dialogs.queueFile(chosen);
            s.requestImport();
            EXPECT_EQ(s.env.shared.mesO, c.opens ? kImported : fillText(kImportTooLong, {longTarget ? target : chosen}));
            if (!c.opens) causeInSight(s, longTarget ? target : chosen);
            EXPECT_EQ(markingIn(paths, target), c.opens ? QStringLiteral("копия «😀»") : QStringLiteral("прежняя"));
            EXPECT_EQ(markingIn(paths, chosen), QStringLiteral("копия «😀»"));
            // No side file is left, none in place of the target is moved aside
            // for nothing.
            const QString folder = QFileInfo(target).path();
            EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
            EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/moved_bases")), c.opens);
        }
    }
}

// A database of the program that cannot be read where it lies (a WAL without
// its index in a folder that may not be written) is named with that cause at
// the longest path SQLite takes too, not as a file of another kind.
TEST(LongPath, theImportNamesAFolderThatMayNotBeWrittenAtTheLongestPath) {
    LongPaths paths;
    ImportShell s;
    s.start();
    const QString chosen = paths.fileOfLength(kMaxDatabasePathBytes, QStringLiteral("Копия склада.mdb"));
    const QString folder = QFileInfo(chosen).path();
    ReadOnlyPlace place(folder, ReadOnlyPlace::Folder);
    placeMarked(paths, chosen, QStringLiteral("с диска"));
    ASSERT_TRUE(leaveBehind(chosen, Leftover::Wal));
    if (!place.seal()) GTEST_SKIP() << "no place here can be made read-only for this process";
    s.env.dialogs.queueFile(chosen);
    s.requestImport();
    EXPECT_EQ(s.env.shared.mesO,
              fillText(QStringLiteral("Импорт не выполнен: файл не удаётся прочитать, его папка недоступна для записи: %1"),
                       {chosen, folder}));
    causeInSight(s, chosen);
}

// The backup at exit copies a database, and puts its copy, at any length the
// database engine takes; either path longer is named in the error box.
TEST(LongPath, theBackupAtExitCopiesEveryPathThatFits) {
    for (const bool longBackup : {false, true}) {
        for (const LengthCase& c : lengthCases()) {
            SCOPED_TRACE(testing::Message() << (longBackup ? "backup: " : "database: ") << c.label);
            LongPaths paths;
            Shell s(false);
            s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 0)));
            QString database = s.env.dbPath();
            QString copies = s.env.folder() + QStringLiteral("Копии");
            // The copy's name as the close will give it, 1100 ms on.
            const QString name = QStringLiteral("20240517-09-30-01_Tumrik_Backup.mdb");
            if (longBackup) {
                placeMarked(paths, database, QStringLiteral("склад «😀»"));
                copies = QFileInfo(paths.fileOfLength(c.bytes, name, c.marks)).path();
            } else {
                database = paths.fileOfLength(c.bytes, StartupCheck::kDatabaseFileName, c.marks);
                placeMarked(paths, database, QStringLiteral("склад «😀»"));
                QDir().mkpath(copies);
                if (!c.opens)
                    s.env.boxes.expect(BoxAnswer::Ok, fillText(StartupCheck::kTooLongText, {database}));
            }
            s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBackup_Path=%2\nBUP=1\nIND=0\n")
                           .arg(QFileInfo(database).path() + QLatin1Char('/'), copies));
            s.start();
            const QString backup = copies + QLatin1Char('/') + name;
            ASSERT_EQ(s.window->shutdownSequence().backupFileName(copies), backup);
            s.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Хотите сохранить"));
            const QString tooLong = longBackup ? backup : database;
            s.env.boxes.expect(BoxAnswer::Ok, c.opens ? QStringLiteral("Резервное копирование БД выполнено успешно")
                                                      : fillText(ShutdownSequence::kTooLongText, {tooLong}));
            EXPECT_TRUE(s.window->close());
            EXPECT_EQ(markingIn(paths, backup), c.opens ? QStringLiteral("склад «😀»") : QString());
            EXPECT_EQ(QDir(copies).entryList(QDir::Files), c.opens ? QStringList{name} : QStringList());
        }
    }
}

// The renumbering at exit works on a database at any length the database
// engine takes; at one longer its error box names the path as too long.
TEST(LongPath, theRenumberingAtExitWorksOnEveryPathThatFits) {
    for (const LengthCase& c : lengthCases()) {
        SCOPED_TRACE(c.label);
        LongPaths paths;
        Shell s(false);
        const QString path = paths.fileOfLength(c.bytes, StartupCheck::kDatabaseFileName, c.marks);
        placeMarked(paths, path, QStringLiteral("склад"));
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=0\nIND=1\n").arg(QFileInfo(path).path() + QLatin1Char('/')));
        if (!c.opens)
            s.env.boxes.expect(BoxAnswer::Ok, fillText(StartupCheck::kTooLongText, {path}));
        s.start();
        if (c.opens) {
            const QString driverSql = s.env.shared.driverSql;
            Database db(driverSql);
            ASSERT_EQ(db.open(), DbCode::Ok);
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR) VALUES (9, 'К155ЛА3 «😀»', '-')")).ok());
        }
        // The status explains the box: it is on the status line with it.
        QString withTheBox;
        s.env.boxes.expect(BoxAnswer::Ok,
                           c.opens ? QStringLiteral("Таблицы успешно проиндексированы!")
                                   : fillText(TableReindexer::kTooLongText, {path}),
                           [&] { withTheBox = s.window->statusLine()->text(); });
        s.window->close();
        for (int step = 0; step < 2000 && !s.window->isClosedForGood(); ++step)
            s.env.clock.advance(10);
        EXPECT_TRUE(s.window->isClosedForGood());
        if (!c.opens)
            EXPECT_EQ(withTheBox, TableReindexer::kTooLongStatus);
        if (c.opens) {
            EXPECT_EQ(rowsIn(path, QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID")),
                      (QList<QStringList>{{"1", "склад"}, {"2", "К155ЛА3 «😀»"}}));
        }
    }
}

}  // namespace
}  // namespace velmora::test
