#include "AppTestSupport.h"

#include "app/DatabaseCopy.h"
#include "app/IndexProgressWindow.h"
#include "app/SettingsPage.h"
#include "app/ShutdownSequence.h"
#include "app/TableReindexer.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "platform/FileTools.h"
#include "paths/SystemReason.h"
#include "platform/IniFile.h"
#include "support/AsUnprivileged.h"
#include "support/FileLocker.h"
#include "support/LinkedFolders.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace velmora::test {
namespace {

const QString kQuestion =
    QStringLiteral("Включено резервное копирование. Хотите сохранить\r\nкопию базы данных перед выходом?");
const QString kSuccess = QStringLiteral("Резервное копирование БД выполнено успешно");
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
    // A further close as the window's close query gets it: also from inside
    // a box of the first close, where QWidget::close() would not come back
    // into the query. True when the window let it through.
    bool closeQuery() {
        QCloseEvent event;
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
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

// A close as the window system sends it: to the window's QWindow, where Qt
// drops it while a modal window blocks that window. True when the window let
// it through.
bool windowSystemClose(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (!handle) return false;
    if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != handle) return false;
    QCloseEvent event;
    QCoreApplication::sendEvent(handle, &event);
    return event.isAccepted();
}

// The steps of the start-up: the page visit every 10 ms, the status texts at
// 500 ms and after, the Settings page's read-back 500 ms and 1000 ms after its
// visit. At each, and while the focus watch after a dialog runs, the window
// system's close asks the backup question.
TEST(ShutdownSequence, theWindowSystemsCloseAsksAtEveryStepOfTheStartUp) {
    std::vector<int> steps;
    for (int ms = 0; ms <= 100; ms += 10) steps.push_back(ms);
    for (int ms = 200; ms <= 1600; ms += 100) steps.push_back(ms);
    for (int ms : {495, 505, 995, 1005, 1015, 1505}) steps.push_back(ms);
    for (const bool afterDialog : {false, true}) {
        for (const int ms : steps) {
            SCOPED_TRACE(testing::Message() << ms << " ms" << (afterDialog ? " after a dialog" : ""));
            Shell s(true, false);
            int closedSignals = 0;
            QObject::connect(s.window.get(), &MainWindow::closedForGood, [&closedSignals] { ++closedSignals; });
            s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=1\nIND=0\n").arg(s.env.folder()));
            s.window->runStartupActions();
            if (afterDialog) {
                // The folder chooser of the Settings page, cancelled: the
                // focus goes back to its button, watched for the activation.
                s.env.dialogs.queueFolder(std::nullopt);
                auto* choose = s.window->settingsPage().findChild<QPushButton*>(QStringLiteral("ChooseBackupButton"));
                s.window->pageContainer().setCurrentWidget(&s.window->settingsPage());
                choose->setFocus();
                choose->click();
                QCoreApplication::processEvents();
                EXPECT_EQ(s.env.dialogs.folderRequests().size(), 1u);
                EXPECT_TRUE(choose->hasFocus());
            }
            s.env.clock.advance(ms);
            s.env.boxes.expect(BoxAnswer::No, kQuestion);
            EXPECT_TRUE(windowSystemClose(*s.window));
            EXPECT_EQ(closedSignals, 1);
            ASSERT_EQ(s.env.boxes.shown().size(), 1u);
            EXPECT_EQ(s.env.boxes.shown().front().caption, QStringLiteral("Копия БД"));
        }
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
    // Readable as any new file of the user's, not as a private side file.
    QFile probe(s.copies() + QStringLiteral("/новый файл"));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.close();
    EXPECT_EQ(QFileInfo(backup).permissions(), QFileInfo(probe.fileName()).permissions());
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
// in lower case, and ends its write when told to.
class MidWriteWriter {
public:
    explicit MidWriteWriter(const QString& path) {
        p_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
        if (!p_.waitForStarted(-1)) return;
        p_.write("PRAGMA cache_size=1;\n"
                 "BEGIN;\n"
                 "UPDATE Chips SET Comment=lower(Comment);\n"
                 "SELECT 'spilled';\n");
        spilled_ = p_.waitForReadyRead(-1) && p_.readAllStandardOutput().trimmed().startsWith("spilled");
    }
    ~MidWriteWriter() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.closeWriteChannel();
        p_.waitForFinished(-1);
    }
    MidWriteWriter(const MidWriteWriter&) = delete;
    MidWriteWriter& operator=(const MidWriteWriter&) = delete;
    bool spilled() const { return spilled_; }
    // Ends the write with `sql` (its COMMIT or ROLLBACK); true once it has
    // gone through.
    bool end(const QByteArray& sql) {
        p_.write(sql + "\nSELECT 'ended';\n");
        return p_.waitForReadyRead(-1) && p_.readAllStandardOutput().trimmed() == "ended";
    }
    // Killed in the middle of its write: the journal stays beside the file.
    void kill() {
        p_.kill();
        p_.waitForFinished(-1);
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
// program is doing to the file: a writer that finishes while the backup waits
// for it (it ends its write once the backup has met its lock) is waited
// for, a writer killed mid-write is rolled back by SQLite first.
TEST(ShutdownSequence, theBackupHoldsOneCommittedStateOfTheDatabase) {
    const struct {
        const char* name;
        QByteArray end;   // how it ends its write once the backup waits; empty: killed
        QString lowered;  // Chips whose comment the copy holds in lower case
    } cases[] = {
        {"writer rolls back", "ROLLBACK;", "0"},
        {"writer commits", "COMMIT;", "3000"},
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
        MidWriteWriter writer(s.env.dbPath());
        ASSERT_TRUE(writer.spilled());
        ASSERT_NE(fileBytes(s.env.dbPath()), committed);  // its pages are in the file
        if (c.end.isEmpty()) {
            writer.kill();
            ASSERT_GT(QFileInfo(s.env.dbPath() + QStringLiteral("-journal")).size(), 0);
        }
        // The writer ends its write once a statement has met its lock and
        // is about to try again: the backup's.
        QString begun, heldUp;
        int retries = 0;
        bool ended = false;
        Database::setStatementHook([&](const QString& sql) { begun = sql; });
        Database::setLockRetryHook([&](int) {
            if (++retries > 1 || c.end.isEmpty()) return;
            heldUp = begun;
            ended = writer.end(c.end);
        });
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
        EXPECT_TRUE(s.userClose());
        Database::setStatementHook(nullptr);
        Database::setLockRetryHook(nullptr);
        // A live writer held the backup up until it ended; a dead one did not.
        EXPECT_EQ(ended, !c.end.isEmpty());
        if (c.end.isEmpty()) EXPECT_EQ(retries, 0);
        else EXPECT_TRUE(heldUp.startsWith(QStringLiteral("VACUUM INTO"))) << heldUp.toStdString();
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

// Backup_Path written through a linked folder and "..", "<w>/ссылка/../копии"
// (no separator at the end), is the folder the kernel and SQLite follow it
// to, "<w>/глубина/копии": the copy is made there, through a side file
// there, whether or not a folder lies where taking ".." out by its letters
// leads ("<w>/копии"), which stays as it was.
TEST(ShutdownSequence, aBackupFolderWrittenThroughALinkIsTheFolderItLeadsTo) {
    for (const bool byLettersThere : {false, true}) {
        SCOPED_TRACE(byLettersThere ? "a folder where the letters lead" : "nothing where the letters lead");
        ShutdownShell s;
        const LinkedFolders f(s.env.folder());
        const QString copies = f.deep(QStringLiteral("копии"));
        ASSERT_TRUE(QDir().mkpath(copies));
        const QString byLetters = f.byLetters(QStringLiteral("копии"));
        if (byLettersThere) ASSERT_TRUE(QDir().mkpath(byLetters));
        s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(f.roundabout(QStringLiteral("копии"))));
        s.start();
        s.env.exec(QStringLiteral("UPDATE Chips SET Nam='копия «через ссылку» 😀' WHERE ID=1"));
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
        EXPECT_TRUE(s.userClose());
        const QString name = QStringLiteral("20240517-09-30-01_Tumrik_Backup.mdb");
        EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        EXPECT_EQ(allRows(copies + QLatin1Char('/') + name), allRows(s.env.dbPath()));
        EXPECT_EQ(rowsOf(copies + QLatin1Char('/') + name, QStringLiteral("PRAGMA integrity_check")),
                  QList<QStringList>{{"ok"}});
        EXPECT_EQ(QFileInfo::exists(byLetters), byLettersThere);
        if (byLettersThere) EXPECT_TRUE(QDir(byLetters).isEmpty());
    }
}

// Base_Path and Backup_Path reach their folders through a link to a folder
// named in cp1251 (copied from an old Windows disk): the copy is made in the
// backup folder there, its name's bytes kept, and nothing in the folder
// beside it named by the U+FFFD that those bytes read as.
TEST(ShutdownSequence, aBackupFolderWhoseNameIsNotUtf8IsTheFolderItIs) {
    ShutdownShell s;
    const UndecodedFolder f(s.env.folder());
    ASSERT_TRUE(QDir().mkpath(f.throughLink(QStringLiteral("копии"))));
    ASSERT_TRUE(QDir().mkpath(f.lookalike() + QStringLiteral("/копии")));
    const QString database = f.throughLink(QStringLiteral("Korvane.mdb"));
    ASSERT_TRUE(QFile::copy(s.env.dbPath(), database));
    {
        const QString connection = connectionStringFor(database);
        Database db(connection);
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_EQ(db.execute(QStringLiteral("UPDATE Chips SET Nam='копия «cp1251» 😀' WHERE ID=1")).affected, 1);
    }
    s.settings(QStringLiteral("[Main]\nBase_Path=%1/\nBUP=1\nIND=0\nBackup_Path=%2\n")
                   .arg(f.link(), f.throughLink(QStringLiteral("копии"))));
    s.start();
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    EXPECT_TRUE(s.userClose());
    const QString name = QStringLiteral("20240517-09-30-01_Tumrik_Backup.mdb");
    EXPECT_EQ(QDir(f.throughLink(QStringLiteral("копии"))).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    const QString copy = f.throughLink(QStringLiteral("копии/")) + name;
    EXPECT_EQ(rowsOf(copy, QStringLiteral("SELECT Nam FROM Chips WHERE ID=1")),
              QList<QStringList>{{QStringLiteral("копия «cp1251» 😀")}});
    EXPECT_EQ(allRows(copy), allRows(database));
    EXPECT_EQ(QDir(f.lookalike() + QStringLiteral("/копии")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(ShutdownSequence, backupFileNames) {
    ShutdownShell s;
    s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 5)));
    EXPECT_EQ(s.window->shutdownSequence().backupFileName(QStringLiteral("/mnt/Copies")),
              QStringLiteral("/mnt/Copies/20240517-09-30-05_Tumrik_Backup.mdb"));
    EXPECT_EQ(s.window->shutdownSequence().backupFileName(QStringLiteral("/mnt/Copies/")),
              QStringLiteral("/mnt/Copies/20240517-09-30-05_Tumrik_Backup.mdb"));
}


// One exit sequence per close. A close asked for again while the sequence
// waits (in a box, in the folder chooser, in the delay after a folder was
// chosen, in the renumbering) asks nothing, copies nothing and closes
// nothing: the user sees exactly what one close shows.
struct ExitWait {
    const char* scenario;
    const char* wait;  // where the second close comes; "" for none
};

void PrintTo(const ExitWait& w, std::ostream* os) { *os << w.scenario << " / " << w.wait; }

// What a user and the files see of one exit.
struct ExitOutcome {
    QStringList boxes;  // caption: text, in order
    int folderChoosers = 0;
    int copiesMade = 0;  // VACUUM INTO statements run
    QStringList copies;  // files in the backup folder
    int closedSignals = 0;
    QStringList chips;   // ID:Nam of the Chips rows afterwards
    QStringList settings;
    bool operator==(const ExitOutcome&) const = default;
};

void PrintTo(const ExitOutcome& o, std::ostream* os) {
    *os << "boxes {" << o.boxes.join(" | ").toStdString() << "} choosers " << o.folderChoosers << " copies made "
        << o.copiesMade << " {" << o.copies.join(',').toStdString() << "} closed " << o.closedSignals << " chips {"
        << o.chips.join(',').toStdString() << "} settings {" << o.settings.join(',').toStdString() << "}";
}

// Runs the exit of `scenario` with a second close at `wait` ("" for none).
ExitOutcome runExit(const QString& scenario, const QString& wait) {
    ShutdownShell s;
    int secondCloses = 0;
    // A box's message loop lets time run: the outcome is the same.
    const bool clockRuns = wait == QStringLiteral("clock running in every box");
    const auto secondCloseIn = [&](const char* here) {
        return [&s, &secondCloses, wait, here, clockRuns] {
            if (clockRuns && std::strcmp(here, "delay after the folder") && std::strcmp(here, "table pass") &&
                std::strcmp(here, "update phase"))
                s.env.clock.advance(1500);
            if (wait != QString::fromUtf8(here) || secondCloses > 0) return;
            ++secondCloses;
            EXPECT_FALSE(s.closeQuery()) << here;
        };
    };
    const QString copies = s.copies();
    QDir().mkpath(copies);
    QString settings = QStringLiteral("[Main]\nBUP=1\nIND=0\n");
    if (scenario == "folder chosen, renumbering") settings = QStringLiteral("[Main]\nBUP=1\nIND=1\n");
    if (scenario == "database missing") settings = QStringLiteral("[Main]\nBUP=1\nIND=1\nBackup_Path=%1\n").arg(copies);
    if (scenario == "copy fails")
        settings = QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(copies + QStringLiteral("нет такой"));
    if (scenario == "cannot connect for renumbering") settings = QStringLiteral("[Main]\nBUP=0\nIND=1\n");
    s.settings(settings);
    s.start();
    s.env.exec(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR) VALUES (7, 'КР580ВМ80 «😀»', '-'), (9, 'К155ЛА3', '-')"));
    if (scenario == "database missing" || scenario == "cannot connect for renumbering")
        EXPECT_TRUE(QFile::remove(s.env.dbPath()));

    // The script of one close, a second close in each of its waits.
    const QString success = QStringLiteral("Резервное копирование БД выполнено успешно");
    if (scenario != "cannot connect for renumbering")
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion, secondCloseIn("question"));
    if (scenario == "folder chosen, renumbering") {
        s.env.dialogs.queueFolder(copies, secondCloseIn("folder chooser"));
        s.env.boxes.expect(BoxAnswer::Ok, success, secondCloseIn("success box"));
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Таблицы успешно проиндексированы!"),
                           secondCloseIn("closing box"));
    } else if (scenario == "folder declined") {
        s.env.dialogs.queueFolder(std::nullopt, secondCloseIn("folder chooser"));
        s.env.boxes.expect(BoxAnswer::Yes, kNothingChosen, secondCloseIn("nothing chosen, again"));
        s.env.dialogs.queueFolder(std::nullopt, secondCloseIn("folder chooser again"));
        s.env.boxes.expect(BoxAnswer::No, kNothingChosen, secondCloseIn("nothing chosen, no"));
    } else if (scenario == "database missing") {
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Невозможно копировать! Не указан файл БД"),
                           secondCloseIn("no database box"));
    } else if (scenario == "copy fails") {
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД не выполнено"),
                           secondCloseIn("failure box"));
    } else if (scenario == "cannot connect for renumbering") {
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Индесирование БД не выполнено"),
                           secondCloseIn("renumbering error box"));
    }

    ExitOutcome o;
    Database::setStatementHook([&o](const QString& sql) { o.copiesMade += sql.startsWith(QStringLiteral("VACUUM INTO")); });
    QObject::connect(s.window.get(), &MainWindow::closedForGood, [&o] { ++o.closedSignals; });
    s.userClose();
    const std::int64_t closedAt = s.env.clock.elapsed();
    const TableReindexer& reindexer = s.window->tableReindexer();
    for (int step = 0; step < 2000 && !s.window->isClosedForGood(); ++step) {
        const std::int64_t since = s.env.clock.elapsed() - closedAt;
        if (since == 250) secondCloseIn("delay after the folder")();
        // Chips is the fifth table: the close comes between its two queries.
        if (s.window->indexProgressWindow().operation() == QStringLiteral("Таблица 5 из 7"))
            secondCloseIn("table pass")();
        if (reindexer.tablePassEnded()) secondCloseIn("update phase")();
        s.env.clock.advance(10);
    }
    Database::setStatementHook(nullptr);
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_EQ(secondCloses, wait.isEmpty() || clockRuns ? 0 : 1) << "the second close never came";
    for (const BoxRequest& b : s.env.boxes.shown()) o.boxes << b.caption + QStringLiteral(": ") + b.text;
    o.folderChoosers = int(s.env.dialogs.folderRequests().size());
    // Named by the time of the copy, which a running clock moves on.
    o.copies = QDir(copies).entryList(QDir::Files | QDir::Hidden)
                   .replaceInStrings(QRegularExpression(QStringLiteral("^\\d{8}-\\d\\d-\\d\\d-\\d\\d_")),
                                     QStringLiteral("<stamp>_"));
    // A removed file is gone for the checking connection too.
    if (QFile::exists(s.env.dbPath()))
        for (const QStringList& r : s.env.rows(QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID")))
            o.chips << r.join(':');
    o.settings = s.settingsLines().replaceInStrings(s.env.folder(), QStringLiteral("<folder>/"));
    return o;
}

class SecondClose : public ::testing::TestWithParam<ExitWait> {};

TEST_P(SecondClose, changesNothingTheFirstCloseDoes) {
    const ExitWait& w = GetParam();
    const ExitOutcome once = runExit(QString::fromUtf8(w.scenario), QString());
    const ExitOutcome twice = runExit(QString::fromUtf8(w.scenario), QString::fromUtf8(w.wait));
    EXPECT_EQ(twice, once);
    // What one close does, told apart by scenario.
    EXPECT_EQ(once.closedSignals, 1);
    const QString scenario = QString::fromUtf8(w.scenario);
    if (scenario == "folder chosen, renumbering") {
        EXPECT_EQ(once.boxes.size(), 3);
        EXPECT_EQ(once.copiesMade, 1);
        EXPECT_EQ(once.copies, QStringList{QStringLiteral("<stamp>_Tumrik_Backup.mdb")});
        EXPECT_EQ(once.chips, (QStringList{"1:-", "2:КР580ВМ80 «😀»", "3:К155ЛА3"}));
    } else {
        EXPECT_LE(once.copiesMade, scenario == "copy fails" ? 1 : 0);
        EXPECT_TRUE(once.copies.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExitSequence, SecondClose,
    ::testing::Values(ExitWait{"folder chosen, renumbering", "question"},
                      ExitWait{"folder chosen, renumbering", "folder chooser"},
                      ExitWait{"folder chosen, renumbering", "delay after the folder"},
                      ExitWait{"folder chosen, renumbering", "success box"},
                      ExitWait{"folder chosen, renumbering", "table pass"},
                      ExitWait{"folder chosen, renumbering", "update phase"},
                      ExitWait{"folder chosen, renumbering", "closing box"},
                      ExitWait{"folder declined", "folder chooser"},
                      ExitWait{"folder declined", "nothing chosen, again"},
                      ExitWait{"folder declined", "folder chooser again"},
                      ExitWait{"folder declined", "nothing chosen, no"},
                      ExitWait{"database missing", "no database box"},
                      ExitWait{"copy fails", "failure box"},
                      ExitWait{"cannot connect for renumbering", "renumbering error box"},
                      ExitWait{"folder chosen, renumbering", "clock running in every box"},
                      ExitWait{"folder declined", "clock running in every box"},
                      ExitWait{"database missing", "clock running in every box"},
                      ExitWait{"copy fails", "clock running in every box"},
                      ExitWait{"cannot connect for renumbering", "clock running in every box"}),
    [](const auto& info) {
        std::string name = std::string(info.param.scenario) + "_" + info.param.wait;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });


// Two instances on one database close in the same second, with one backup
// folder: both copies get the same name. The second instance makes its whole
// copy while the first is about to put its own in place; each lands its copy
// (the later replaces the earlier) and each says so.
TEST(ShutdownSequence, twoInstancesBackingUpInOneSecondBothLandTheirCopies) {
    ShutdownShell first;
    ShutdownShell second;
    const QString copies = first.copies();
    QDir().mkpath(copies);
    first.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(copies));
    second.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=1\nIND=0\nBackup_Path=%2\n").arg(first.env.folder(), copies));
    first.start();
    second.start();
    first.env.exec(QStringLiteral("UPDATE Chips SET Nam='общая «база» 😀' WHERE ID=1"));
    for (ShutdownShell* s : {&first, &second}) {
        s->env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s->env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    }
    int moves = 0;
    FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString&) {
        if (operation == QStringLiteral("move") && ++moves == 1) EXPECT_TRUE(second.userClose());
        return true;
    });
    EXPECT_TRUE(first.userClose());
    FileTools::setFaultSeam(nullptr);
    EXPECT_EQ(moves, 2);
    for (ShutdownShell* s : {&first, &second}) EXPECT_EQ(s->env.boxes.shown().back().caption, QStringLiteral("Успешно"));
    const QString backup = copies + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb");
    EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(backup).fileName()});
    EXPECT_EQ(rowsOf(backup, QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{"ok"}});
    EXPECT_EQ(allRows(backup), allRows(first.env.dbPath()));
}

// The same two copies at once for real, many times over: each copy is whole
// and each reports its own outcome.
TEST(ShutdownSequence, copiesMadeAtOnceIntoOneNameAreEachWhole) {
    ShutdownShell s;
    QDir().mkpath(s.copies());
    s.env.exec(QStringLiteral("UPDATE Chips SET Nam='общая «база» 😀' WHERE ID=1"));
    const QString backup = s.copies() + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb");
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        bool copied[2] = {false, false};
        std::thread other([&] { copied[1] = DatabaseCopy::make(s.env.dbPath(), backup); });
        copied[0] = DatabaseCopy::make(s.env.dbPath(), backup);
        other.join();
        EXPECT_TRUE(copied[0]);
        EXPECT_TRUE(copied[1]);
        EXPECT_EQ(QDir(s.copies()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(backup).fileName()});
        EXPECT_EQ(allRows(backup), allRows(s.env.dbPath()));
    }
}


// Settings saved just before the close: the exit does what they say (the
// IND written half a second after the press is not lost with the window,
// and the renumbering works on the database of the saved folder).
TEST(ShutdownSequence, aSaveJustBeforeTheCloseIsWhatTheExitUses) {
    ShutdownShell s;
    const QString other = s.env.folder() + QStringLiteral("Новый склад «Б»/");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(makeDatabase(other + QStringLiteral("Korvane.mdb")));
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=0\nIND=0\n").arg(s.env.folder()));
    s.start();
    s.env.exec(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR) VALUES (4, 'старая', '-')"));
    {
        const QString connection = connectionStringFor(other + QStringLiteral("Korvane.mdb"));
        Database db(connection);
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR) VALUES (7, 'новая «😀»', '-')")).ok());
    }
    SettingsPage& page = s.window->settingsPage();
    ASSERT_TRUE(page.isLoaded());
    page.databasePathBox()->setText(other);
    page.indBox()->setChecked(true);
    page.saveButton()->click();
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Таблицы успешно проиндексированы!"));
    EXPECT_FALSE(s.userClose());
    s.env.clock.advance(10000);
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
    EXPECT_EQ(rowsOf(other + QStringLiteral("Korvane.mdb"), QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID")),
              (QList<QStringList>{{"1", "-"}, {"2", "новая «😀»"}}));
    EXPECT_EQ(rowsOf(s.env.dbPath(), QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID")),
              (QList<QStringList>{{"1", "-"}, {"4", "старая"}}));
}


// "Settings.ini" cannot be read at the close: at the read of BUP, at the
// backup's read of the database folder after the user said yes, at the read
// of IND; an I/O error, or a file the user may no longer read (tried by such
// a user). Nothing is decided from it: one box names the file and the cause,
// and the program closes as it would with neither the backup nor the
// renumbering, though the file asks for both.
TEST(ShutdownSequence, aSettingsFileThatCannotBeReadAtTheCloseDecidesNothing) {
    const QString bothLeft = QStringLiteral("Резервное копирование и индексирование БД не выполнены.");
    const QString renumberingLeft = QStringLiteral("Индексирование БД не выполнено.");
    const struct {
        const char* label;
        const char* stored;
        int failingRead;  // 0: the user may not read the file
        bool asked;       // the backup question came before
        bool backedUp;    // and the backup was made
        const QString& left;
    } cases[] = {
        {"BUP", "[Main]\r\nBUP=1\r\nIND=1\r\nBackup_Path=%1\r\n", 1, false, false, bothLeft},
        {"the backup's folder", "[Main]\r\nBUP=1\r\nIND=1\r\nBackup_Path=%1\r\n", 2, true, false, bothLeft},
        {"IND", "[Main]\r\nBUP=0\r\nIND=1\r\n", 2, false, false, renumberingLeft},
        {"IND, after the backup was made", "[Main]\r\nBUP=1\r\nIND=1\r\nBackup_Path=%1\r\n", 4, true, true,
         renumberingLeft},
        {"a file the user may not read", "[Main]\r\nBUP=1\r\nIND=1\r\nBackup_Path=%1\r\n", 0, false, false,
         bothLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto close = [&c] {
            ShutdownShell s;
            QDir().mkpath(s.copies());
            const QString path = s.env.folder() + QStringLiteral("Settings.ini");
            s.settings(QString::fromUtf8(c.stored).arg(s.copies()));
            s.start();
            int reads = 0;
            if (c.failingRead)
                IniFile::setFaultSeam([&](const QString& step, const QString& at) {
                    return step == QStringLiteral("opening") && at == path && ++reads == c.failingRead
                               ? qt_error_string(EIO) : QString();
                });
            else if (!QFile::setPermissions(path, QFileDevice::Permissions()))
                return QStringList{"chmod"};
            if (c.asked) s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
            if (c.backedUp) s.env.boxes.expect(BoxAnswer::Ok, kSuccess);
            s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"));
            const bool closed = s.userClose();
            IniFile::setFaultSeam(nullptr);
            s.env.clock.advance(60000);
            QStringList said = {closed && s.window->isClosedForGood() ? "closed" : "open",
                                QString::number(s.closedSignals)};
            for (const BoxRequest& box : s.env.boxes.shown()) said << box.text;
            said << QString::number(QDir(s.copies()).entryList(QDir::Files).size())
                 << (s.window->indexProgressWindow().isVisible() ? "renumbering" : "");
            return said;
        };
        const std::optional<QStringList> said = c.failingRead ? close() : asUnprivileged(close);
        ASSERT_TRUE(said);
        QStringList expected = {"closed", "1"};
        if (c.asked) expected << kQuestion;
        if (c.backedUp) expected << kSuccess;
        expected << QStringLiteral("%1:\r\n%2\r\n%3")
                        .arg(QStringLiteral("Не удалось прочитать файл настроек"),
                             c.failingRead ? qt_error_string(EIO) : systemReason(EACCES), c.left)
                 << (c.backedUp ? "1" : "0") << "";
        ASSERT_EQ(said->size(), expected.size()) << said->join(" | ").toStdString();
        // The box names the file (its folder is the test's own).
        const QString box = said->at(expected.size() - 3);
        EXPECT_TRUE(box.startsWith(QStringLiteral("Не удалось прочитать файл настроек ")));
        EXPECT_TRUE(box.contains(QStringLiteral("Settings.ini:\r\n"))) << box.toStdString();
        EXPECT_TRUE(box.endsWith(expected.at(expected.size() - 3).section(QStringLiteral(":\r\n"), 1)))
            << box.toStdString();
        QStringList seen = *said;
        seen[expected.size() - 3] = expected.at(expected.size() - 3);
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
}  // namespace velmora::test
