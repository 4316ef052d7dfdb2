#include "AppTestSupport.h"

#include "app/IndexProgressWindow.h"
#include "app/ShutdownSequence.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "support/FileLocker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kQuestion =
    QStringLiteral("Включено резервное копирование. Хотите сохранить\r\nкопию базы данных перед выходом?");
const QString kNothingChosen = QStringLiteral(
    "Ничего не выбрано! Вы точно хотите создавать\r\nрезервную копию?\r\nНажмите \"Да\",чтобы снова выбрать папку "
    "для \r\nрезервного копирвоания,нажмите \"Нет\",чтобы \r\nзакрыть программу.");

// The rows of `sql` in the database file at `path`, read through the driver.
QList<QStringList> rowsOf(const QString& path, const QString& sql) {
    const QString connection = connectionStringFor(path);
    Database db(connection);
    QList<QStringList> out;
    if (db.open() != DbCode::Ok) return out;
    for (const DbRow& row : db.query(sql).rows) out << row.fields;
    return out;
}

// What the seven tables of the file at `path` hold.
QList<QStringList> allRows(const QString& path) {
    QList<QStringList> out;
    for (const char* table : {"Resistors", "Capacitors", "Diodes", "Transistors", "Chips", "Others", "GS"})
        out << rowsOf(path, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)));
    return out;
}

struct ShutdownShell : Shell {
    ShutdownShell() {
        env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 0)));
        QObject::connect(window.get(), &MainWindow::closedForGood, [this] { ++closedSignals; });
    }
    // The user's close; true when the window let it through.
    bool userClose() { return window->close(); }
    QString copies() const { return env.folder() + QStringLiteral("copies"); }
    int closedSignals = 0;
};

TEST(ShutdownSequence, withoutBackupAndReindexingTheWindowClosesAtOnce) {
    for (const char* settings : {static_cast<const char*>(nullptr), "[Main]\nBUP=0\nIND=0\n", "[Main]\nBUP=2\nIND=7\n"}) {
        ShutdownShell s;
        if (settings)
            s.settings(QString::fromUtf8(settings));
        s.start();
        EXPECT_TRUE(s.userClose());
        EXPECT_TRUE(s.window->isClosedForGood());
        EXPECT_EQ(s.closedSignals, 1);
        EXPECT_EQ(s.window->closeAnswer(), 0);
        EXPECT_TRUE(s.env.boxes.shown().empty());
        EXPECT_FALSE(s.window->indexProgressWindow().isVisible());
    }
}

TEST(ShutdownSequence, backupRefusedClosesRightAfterTheAnswer) {
    ShutdownShell s;
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
    s.start();
    s.env.boxes.expect(BoxAnswer::No, kQuestion);
    EXPECT_TRUE(s.userClose());
    const BoxRequest& q = s.env.boxes.shown().at(0);
    EXPECT_EQ(q.caption, QStringLiteral("Копия БД"));
    EXPECT_EQ(q.buttons, BoxButtons::YesNo);
    EXPECT_EQ(q.icon, BoxIcon::Question);
    EXPECT_EQ(q.defaultButton, 0);
    EXPECT_FALSE(QFileInfo::exists(s.copies()));
}

TEST(ShutdownSequence, backupIntoTheStoredFolder) {
    ShutdownShell s;
    QDir().mkpath(s.copies());
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
    s.start();
    s.env.exec(QStringLiteral("UPDATE Chips SET Nam='копия' WHERE ID=1"));
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    EXPECT_TRUE(s.userClose());
    const QString backup = s.copies() + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb");
    ASSERT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(rowsOf(backup, QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{"ok"}});
    EXPECT_EQ(allRows(backup), allRows(s.env.dbPath()));
    EXPECT_EQ(rowsOf(backup, QStringLiteral("SELECT Nam FROM Chips WHERE ID=1")), QList<QStringList>{{"копия"}});
    EXPECT_EQ(QDir(s.copies()).entryList(QDir::Files), QStringList{QFileInfo(backup).fileName()});
    EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Успешно"));
    EXPECT_EQ(s.env.boxes.shown().at(1).icon, BoxIcon::Information);
}

TEST(ShutdownSequence, emptyBackupPathAsksForTheFolderAndStoresIt) {
    ShutdownShell s;
    QDir().mkpath(s.copies());
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\n"));
    s.start();
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.dialogs.queueFolder(s.copies());
    EXPECT_FALSE(s.userClose());  // the copy waits 500 ms: the close is refused
    EXPECT_FALSE(s.window->isClosedForGood());
    EXPECT_EQ(s.env.dialogs.folderRequests(), std::vector<QString>{"Выберите папку для резервного копирования"});
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Backup_Path=") + s.copies()));

    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    s.env.clock.advance(499);
    EXPECT_EQ(s.env.boxes.shown().size(), 1u);
    s.env.clock.advance(1);
    EXPECT_TRUE(QFileInfo(s.copies() + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb")).isFile());
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_EQ(s.closedSignals, 1);
}

TEST(ShutdownSequence, declinedFolderChoiceGoesOnWithoutBackup) {
    ShutdownShell s;
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\n"));
    s.start();
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.dialogs.queueFolder(std::nullopt);
    s.env.boxes.expect(BoxAnswer::Yes, kNothingChosen);
    s.env.dialogs.queueFolder(std::nullopt);
    s.env.boxes.expect(BoxAnswer::No, kNothingChosen);
    EXPECT_TRUE(s.userClose());
    EXPECT_EQ(s.env.dialogs.folderRequests().size(), 2u);
    const BoxRequest& box = s.env.boxes.shown().at(1);
    EXPECT_EQ(box.text, kNothingChosen);
    EXPECT_EQ(box.caption, QStringLiteral("Не указана папка"));
    EXPECT_EQ(box.icon, BoxIcon::None);
    EXPECT_FALSE(s.env.readFile(QStringLiteral("Settings.ini")).contains(QStringLiteral("Backup_Path")));
}

TEST(ShutdownSequence, backupFailuresAreBoxed) {
    // The backup folder does not exist: the failure box, then the IND step.
    {
        ShutdownShell s;
        s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
        s.start();
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok,
                           QStringLiteral("Резервное копирование БД не выполнено.\r\nОшибка неясной этиологии."));
        EXPECT_TRUE(s.userClose());
        EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(s.env.boxes.shown().at(1).icon, BoxIcon::Error);
    }
    // The database file is gone: the error box, then the window closes without re-indexing.
    {
        ShutdownShell s;
        QDir().mkpath(s.copies());
        s.settings(QStringLiteral("[Main]\nBUP=1\nIND=1\nBackup_Path=%1\n").arg(s.copies()));
        s.start();
        ASSERT_TRUE(QFile::remove(s.env.dbPath()));
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Невозможно копировать! Не указан файл БД"));
        EXPECT_TRUE(s.userClose());
        EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Ошибка"));
        EXPECT_TRUE(s.window->isClosedForGood());
        EXPECT_EQ(s.window->indexProgressWindow().operation(), QStringLiteral("Таблица 0 из 0"));
        EXPECT_TRUE(QDir(s.copies()).isEmpty());
    }
}

// Another program in the middle of a write over many rows with a small
// cache: its changed pages reach the database file before its COMMIT, the
// original pages wait in its journal. It writes the comments of the Chips
// in lower case.
class MidWriteWriter {
public:
    // `then`: what the writer does once its pages are in the file.
    MidWriteWriter(const QString& path, const QByteArray& then) {
        p_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
        if (!p_.waitForStarted()) return;
        p_.write("PRAGMA cache_size=1;\n"
                 "BEGIN;\n"
                 "UPDATE Chips SET Comment=lower(Comment);\n"
                 "SELECT 'spilled';\n" +
                 then);
        spilled_ = p_.waitForReadyRead(10000) && p_.readAllStandardOutput().trimmed().startsWith("spilled");
    }
    ~MidWriteWriter() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000)) p_.kill();
        p_.waitForFinished(5000);
    }
    MidWriteWriter(const MidWriteWriter&) = delete;
    MidWriteWriter& operator=(const MidWriteWriter&) = delete;
    bool spilled() const { return spilled_; }
    // Killed in the middle of its write: the journal stays beside the file.
    void kill() {
        p_.kill();
        p_.waitForFinished(5000);
    }

private:
    QProcess p_;
    bool spilled_ = false;
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The backup is one committed state of the database, whatever another
// program is doing to the file: a writer that finishes within the timeout
// is waited for, a writer killed mid-write is rolled back by SQLite first.
TEST(ShutdownSequence, theBackupHoldsOneCommittedStateOfTheDatabase) {
    const struct {
        const char* name;
        QByteArray then;  // after its pages reached the file; empty: killed
        QString lowered;  // Chips whose comment the copy holds in lower case
    } cases[] = {
        {"writer rolls back", ".shell sleep 0.5\nROLLBACK;\n", "0"},
        {"writer commits", ".shell sleep 0.5\nCOMMIT;\n", "3000"},
        {"writer killed", {}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShutdownShell s;
        QDir().mkpath(s.copies());
        s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
        s.start();
        // 3000 Chips with comments of hexadecimal digits in upper case.
        s.env.exec(QStringLiteral("DELETE FROM Chips"));
        const QString digits = QStringLiteral("(VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9))");
        s.env.exec(fillText(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR, Val, Comment) SELECT n, 'К155ЛА3 «😀» '||n, "
                                           "'Г', n, hex(randomblob(120)) FROM (SELECT 1+a.column1+10*b.column1+"
                                           "100*c.column1+1000*d.column1 AS n FROM %1 a, %1 b, %1 c, "
                                           "(VALUES (0),(1),(2)) d)"),
                            {digits}));
        ASSERT_EQ(s.env.scalar(QStringLiteral("SELECT COUNT(*) FROM Chips")), QStringLiteral("3000"));
        const QByteArray committed = fileBytes(s.env.dbPath());
        MidWriteWriter writer(s.env.dbPath(), c.then);
        ASSERT_TRUE(writer.spilled());
        ASSERT_NE(fileBytes(s.env.dbPath()), committed);  // its pages are in the file
        if (c.then.isEmpty()) {
            writer.kill();
            ASSERT_GT(QFileInfo(s.env.dbPath() + QStringLiteral("-journal")).size(), 0);
        }
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
        EXPECT_TRUE(s.userClose());
        const QString backup = s.copies() + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb");
        EXPECT_EQ(rowsOf(backup, QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{"ok"}});
        EXPECT_EQ(rowsOf(backup, QStringLiteral("SELECT COUNT(*), SUM(Comment GLOB '*[a-f]*') FROM Chips")),
                  (QList<QStringList>{{"3000", c.lowered}}));
    }
}

// A lock that outlasts the connection's timeout: no copy, the failure box.
TEST(ShutdownSequence, aBackupThatCannotBeTakenInTimeGetsTheFailureBox) {
    ShutdownShell s;
    QDir().mkpath(s.copies());
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
    s.start();
    FileLocker locker(s.env.dbPath());
    ASSERT_TRUE(locker.locked());
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.boxes.expect(BoxAnswer::Ok,
                       QStringLiteral("Резервное копирование БД не выполнено.\r\nОшибка неясной этиологии."));
    EXPECT_TRUE(s.userClose());
    EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(QDir(s.copies()).isEmpty()) << QDir(s.copies()).entryList(QDir::Files).join(',').toStdString();
}

TEST(ShutdownSequence, backupFileNames) {
    ShutdownShell s;
    s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 5)));
    EXPECT_EQ(s.window->shutdownSequence().backupFileName(QStringLiteral("/mnt/Copies")),
              QStringLiteral("/mnt/Copies/20240517-09-30-05_Tumrik_Backup.mdb"));
    EXPECT_EQ(s.window->shutdownSequence().backupFileName(QStringLiteral("/mnt/Copies/")),
              QStringLiteral("/mnt/Copies/20240517-09-30-05_Tumrik_Backup.mdb"));
}

}  // namespace
}  // namespace velmora::test
