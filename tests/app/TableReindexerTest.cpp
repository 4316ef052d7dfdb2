#include "AppTestSupport.h"

#include "app/IndexProgressWindow.h"
#include "app/TableReindexer.h"
#include "database/StatementMask.h"
#include "support/FileLocker.h"
#include "support/LockOnStatement.h"
#include "support/LockWaits.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kSuccess = QStringLiteral("Таблицы успешно проиндексированы!");
const QString kFailure = QStringLiteral("Индесирование БД не выполнено.\r\nВозможно отсутствует файл БД.");

// A shell whose close runs the re-indexer; records what the user sees meanwhile.
struct ReindexShell : Shell {
    explicit ReindexShell(bool withDatabase = true) : Shell(withDatabase) {
        settings(QStringLiteral("[Main]\nBUP=0\nIND=1\n"));
    }
    void setIds(const QString& table, const QList<int>& ids) {
        env.exec(QStringLiteral("DELETE FROM %1").arg(table));
        for (int id : ids)
            env.exec(QStringLiteral("INSERT INTO %1 (ID, Nam, UGR) VALUES (%2, 'n%2', '-')").arg(table).arg(id));
    }
    QStringList ids(const QString& table) {
        QStringList out;
        for (const QStringList& r : env.rows(QStringLiteral("SELECT ID, Nam FROM %1 ORDER BY ID").arg(table)))
            out << r.join(':');
        return out;
    }
    // Closes and steps the clock 10 ms at a time until the window has closed;
    // `onStatus` sees every new status text.
    void closeAndRun(const std::function<void(const QString&)>& onStatus = {}) {
        EXPECT_FALSE(window->close());
        const IndexProgressWindow& progress = window->indexProgressWindow();
        EXPECT_TRUE(progress.isVisible());
        QString last;
        for (int step = 0; step < 2000 && !window->isClosedForGood(); ++step) {
            if (env.shared.mesO != last) {
                last = env.shared.mesO;
                statuses << last;
                if (onStatus)
                    onStatus(last);
            }
            if (operations.isEmpty() || operations.last() != progress.operation())
                operations << progress.operation();
            if (positions.empty() || positions.back() != progress.position())
                positions.push_back(progress.position());
            env.clock.advance(10);
        }
        EXPECT_TRUE(window->isClosedForGood());
    }
    QStringList statuses;
    QStringList operations;
    std::vector<int> positions;
};

TEST(TableReindexer, renumbersTableByTableInOrder) {
    ReindexShell s;
    s.start();
    s.setIds(QStringLiteral("Resistors"), {4, 9});
    s.setIds(QStringLiteral("Capacitors"), {6});
    s.setIds(QStringLiteral("Diodes"), {});
    s.setIds(QStringLiteral("Chips"), {3, 7, 8});
    s.env.boxes.expect(BoxAnswer::Ok, kSuccess);

    // The rows as each statement is counted: Resistors first, then
    // Capacitors, then Chips, each table renumbered whole at its first
    // statement, never a table half done.
    QStringList snapshots;
    s.closeAndRun([&](const QString& status) {
        if (status.endsWith(QStringLiteral("шт индексов исправлено")))
            snapshots << s.ids(QStringLiteral("Resistors")).join(',') + '|' + s.ids(QStringLiteral("Capacitors")).join(',') +
                             '|' + s.ids(QStringLiteral("Chips")).join(',');
    });
    EXPECT_EQ(snapshots, (QStringList{
                             "1:n4,2:n9|6:n6|3:n3,7:n7,8:n8",
                             "1:n4,2:n9|6:n6|3:n3,7:n7,8:n8",
                             "1:n4,2:n9|1:n6|3:n3,7:n7,8:n8",
                             "1:n4,2:n9|1:n6|1:n3,2:n7,3:n8",
                             "1:n4,2:n9|1:n6|1:n3,2:n7,3:n8",
                             "1:n4,2:n9|1:n6|1:n3,2:n7,3:n8",
                         }));
    EXPECT_EQ(s.statuses.filter(QStringLiteral("Получен индекс")),
              (QStringList{"Получен индекс 9 таблицы Resistors", "Получен индекс 6 таблицы Capacitors",
                           "Получен индекс <NULL> таблицы Diodes", "Получен индекс 1 таблицы Transistors",
                           "Получен индекс 8 таблицы Chips", "Получен индекс 1 таблицы Others",
                           "Получен индекс 1 таблицы GS"}));
    const qsizetype empty = s.statuses.indexOf(QStringLiteral("Таблица пуста (индексирование)"));
    EXPECT_EQ(empty, s.statuses.indexOf(QStringLiteral("Получен индекс <NULL> таблицы Diodes")) + 1);
    EXPECT_EQ(s.statuses.last(), QStringLiteral("6 шт индексов исправлено"));
    EXPECT_EQ(s.operations, (QStringList{"Таблица 0 из 0", "Таблица 1 из 7", "Таблица 2 из 7", "Таблица 3 из 7",
                                         "Таблица 4 из 7", "Таблица 5 из 7", "Таблица 6 из 7", "Таблица 7 из 7",
                                         "Правка индексов....."}));
    EXPECT_EQ(s.positions, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 100}));
    EXPECT_EQ(s.env.boxes.shown().back().caption, QStringLiteral("Завершено"));
    EXPECT_EQ(s.env.boxes.shown().back().icon, BoxIcon::Information);
    EXPECT_EQ(s.window->tableReindexer().executedCount(), 6);
}

TEST(TableReindexer, closingBoxComesAfterTheTablePassAndTheStatements) {
    // 100 ms start delay, 700 ms per table, then 350 ms per statement and 450 ms.
    for (int statements : {0, 3}) {
        ReindexShell s;
        s.start();
        if (statements)
            s.setIds(QStringLiteral("Chips"), {3, 7, 8});
        s.env.boxes.expect(BoxAnswer::Ok, kSuccess);
        EXPECT_FALSE(s.window->close());
        const int total = 100 + 7 * 700 + statements * 350 + 450;
        s.env.clock.advance(total - 1);
        EXPECT_FALSE(s.window->isClosedForGood()) << statements;
        if (statements == 0)
            EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Получен индекс 1 таблицы GS"));
        s.env.clock.advance(1);
        EXPECT_TRUE(s.window->isClosedForGood()) << statements;
    }
}

TEST(TableReindexer, failedConnectionShowsTheBoxAndCloses) {
    ReindexShell s(false);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.start();
    // While the box is open time runs: no table step is due behind it, and
    // the status line already tells why.
    s.env.boxes.expect(BoxAnswer::Ok, kFailure, [&] {
        s.env.clock.advance(2000);
        EXPECT_EQ(s.window->indexProgressWindow().operation(), QStringLiteral("Таблица 0 из 0"));
        EXPECT_EQ(s.window->indexProgressWindow().position(), 0);
        EXPECT_EQ(s.window->statusLine()->text(), QStringLiteral("Ошибка 1003 (индексирование)"));
    });
    EXPECT_TRUE(s.window->close());
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Ошибка 1003 (индексирование)"));
    const BoxRequest& box = s.env.boxes.shown().back();
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, BoxIcon::Error);
    s.env.clock.advance(10000);
    EXPECT_EQ(s.env.boxes.shown().size(), 2u);
}

// No database was found, and Settings.ini can no longer be read when the
// renumbering starts (a folder put at its name): the file to renumber is
// unknown, and the box names the settings file and the cause, not a missing
// database.
TEST(TableReindexer, settingsThatCannotBeReadAreTheCauseItNames) {
    ReindexShell s(false);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.start();
    ASSERT_TRUE(s.env.shared.driverSql.isEmpty());
    const QString settings = s.env.folder() + QStringLiteral("Settings.ini");
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkdir(settings));
    s.env.boxes.expect(BoxAnswer::Ok, fillText(TableReindexer::kUnreadableText,
                                               {QDir::toNativeSeparators(settings), QStringLiteral("Это папка")}).left(60));
    s.window->tableReindexer().start();
    EXPECT_TRUE(s.window->isClosedForGood());
    const BoxRequest& box = s.env.boxes.shown().back();
    EXPECT_TRUE(box.text.contains(settings)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Это папка, а не файл"))) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(QStringLiteral("отсутствует файл БД")));
}

TEST(TableReindexer, aFileGoneDuringTheRenumberingEndsInTheErrorBox) {
    // Moved away (a stick pulled, a share gone) before a table's IDs are
    // read, before a table's maximum is read, and before the statements run.
    for (int goneAt : {150, 350, 5000}) {
        SCOPED_TRACE(goneAt);
        ReindexShell s;
        s.start();
        s.setIds(QStringLiteral("Chips"), {3, 7, 8});
        s.env.boxes.expect(BoxAnswer::Ok, kFailure);
        EXPECT_FALSE(s.window->close());
        s.env.clock.advance(goneAt);
        const QString aside = s.env.folder() + QStringLiteral("унесённая копия.mdb");
        ASSERT_TRUE(QFile::rename(s.env.dbPath(), aside));
        for (int step = 0; step < 2000 && !s.window->isClosedForGood(); ++step) s.env.clock.advance(10);
        EXPECT_TRUE(s.window->isClosedForGood());
        EXPECT_EQ(s.env.boxes.shown().back().text, kFailure);
        EXPECT_TRUE(s.env.shared.mesO.text().startsWith(QStringLiteral("Ошибка 1003"))) << s.env.shared.mesO.text().toStdString();
        QFile::rename(aside, s.env.dbPath());
        EXPECT_EQ(s.ids(QStringLiteral("Chips")), (QStringList{"3:n3", "7:n7", "8:n8"}));
    }
}

TEST(TableReindexer, aTableWithUnsafeIdentifiersIsLeftAlone) {
    ReindexShell s;
    s.start();
    s.setIds(QStringLiteral("Others"), {-3, 2, 5});
    s.setIds(QStringLiteral("Transistors"), {0, 4});
    s.setIds(QStringLiteral("Chips"), {3, 7});
    s.env.boxes.expect(BoxAnswer::Ok, kFailure);
    s.closeAndRun();
    EXPECT_EQ(s.ids(QStringLiteral("Others")), (QStringList{"-3:n-3", "2:n2", "5:n5"}));
    EXPECT_EQ(s.ids(QStringLiteral("Transistors")), (QStringList{"0:n0", "4:n4"}));
    EXPECT_EQ(s.ids(QStringLiteral("Chips")), (QStringList{"1:n3", "2:n7"}));
    EXPECT_TRUE(s.statuses.contains(QStringLiteral("Таблица Others не проиндексирована: недопустимые индексы")));
    EXPECT_TRUE(s.statuses.contains(QStringLiteral("Таблица Transistors не проиндексирована: недопустимые индексы")));
}

TEST(TableReindexer, failedStatementsEndInTheErrorBox) {
    // A rejected UPDATE, and a missing table.
    ReindexShell s;
    s.start();
    s.setIds(QStringLiteral("Capacitors"), {5});
    s.env.exec(QStringLiteral("CREATE TRIGGER no_change BEFORE UPDATE ON Capacitors BEGIN SELECT RAISE(ABORT, 'no'); END"));
    s.env.exec(QStringLiteral("DROP TABLE Transistors"));
    s.setIds(QStringLiteral("Chips"), {3, 7});
    s.setIds(QStringLiteral("GS"), {2});
    s.env.boxes.expect(BoxAnswer::Ok, kFailure);
    s.closeAndRun();
    EXPECT_EQ(s.ids(QStringLiteral("Capacitors")), QStringList{"5:n5"});
    EXPECT_EQ(s.ids(QStringLiteral("Chips")), (QStringList{"1:n3", "2:n7"}));
    EXPECT_EQ(s.ids(QStringLiteral("GS")), QStringList{"1:n2"});
    // The missing table's error and the next table 500 ms later.
    EXPECT_TRUE(s.statuses.contains(QStringLiteral("Получен индекс 1 таблицы Others")));
    EXPECT_GE(s.statuses.filter(QRegularExpression(QStringLiteral("^Ошибка \\d+ \\(индексирование\\)$"))).size(), 2);
    EXPECT_EQ(s.window->tableReindexer().executedCount(), 3);
}

// A statement that fails leaves its whole table as it was, not half
// renumbered; the other tables are renumbered, and the error box follows.
TEST(TableReindexer, aTableIsRenumberedWholeOrNotAtAll) {
    ReindexShell s;
    s.start();
    s.setIds(QStringLiteral("Resistors"), {4, 9});
    s.setIds(QStringLiteral("Chips"), {3, 7, 8, 12});
    s.env.exec(QStringLiteral(
        "CREATE TRIGGER keep_7 BEFORE UPDATE ON Chips WHEN OLD.ID=7 BEGIN SELECT RAISE(ABORT, 'нельзя'); END"));
    s.env.boxes.expect(BoxAnswer::Ok, kFailure);
    s.closeAndRun();
    EXPECT_EQ(s.ids(QStringLiteral("Chips")), (QStringList{"3:n3", "7:n7", "8:n8", "12:n12"}));
    EXPECT_EQ(s.ids(QStringLiteral("Resistors")), (QStringList{"1:n4", "2:n9"}));
    EXPECT_TRUE(s.statuses.contains(QStringLiteral("Ошибка 1005 (индексирование)")));
    EXPECT_EQ(s.window->tableReindexer().executedCount(), 2);
    EXPECT_EQ(s.env.boxes.shown().back().caption, QStringLiteral("Ошибка"));
}

// Another instance changes a table's rows between the table pass and the
// update phase: the statements made for the IDs read then would mix old and
// new numbering, so that table is left as the other instance left it.
TEST(TableReindexer, aTableChangedSinceItWasReadIsLeftAlone) {
    const struct {
        const char* name;
        QString change;
        QStringList chipsAfter;
    } cases[] = {
        {"row added", "INSERT INTO Chips (ID, Nam, UGR) VALUES (9, 'новая «😀»', '-')",
         {"3:n3", "7:n7", "8:n8", "9:новая «😀»"}},
        {"row removed and another added", "DELETE FROM Chips WHERE ID=7; INSERT INTO Chips (ID, Nam, UGR) VALUES (5, "
                                          "'новая «😀»', '-')",
         {"3:n3", "5:новая «😀»", "8:n8"}},
        {"renumbered by another instance", "UPDATE Chips SET ID=ID-2 WHERE ID=3; UPDATE Chips SET ID=ID-5 WHERE ID=7",
         {"1:n3", "2:n7", "8:n8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReindexShell s;
        s.start();
        s.setIds(QStringLiteral("Resistors"), {4, 9});
        s.setIds(QStringLiteral("Chips"), {3, 7, 8});
        s.env.boxes.expect(BoxAnswer::Ok, kFailure);
        bool changed = false;
        s.closeAndRun([&](const QString& status) {
            // Chips was read a table earlier.
            if (!changed && status == QStringLiteral("Получен индекс 1 таблицы GS")) {
                changed = true;
                for (const QString& sql : c.change.split(QStringLiteral("; "))) s.env.exec(sql);
            }
        });
        ASSERT_TRUE(changed);
        EXPECT_EQ(s.ids(QStringLiteral("Chips")), c.chipsAfter);
        EXPECT_EQ(s.ids(QStringLiteral("Resistors")), (QStringList{"1:n4", "2:n9"}));
        EXPECT_TRUE(s.statuses.contains(QStringLiteral("Таблица Chips не проиндексирована: индексы изменились")));
        EXPECT_EQ(s.window->tableReindexer().executedCount(), 2);
    }
}

// Another program holds a lock somewhere in the renumbering: the tables
// stay as they were, the error box follows, and the whole renumbering waits
// for the lock once, not once for every table or statement.
TEST(TableReindexer, aLockCostsOneTimeoutInAll) {
    constexpr int kTimeoutMs = 400;
    const struct {
        const char* name;
        Hold hold;
        QString before;  // the statement it comes before
    } cases[] = {
        {"exclusive from the first table", Hold::Exclusive, "SELECT MAX"},
        {"reserved before the identifiers are read", Hold::Reserved, "SELECT ID"},
        {"reader before the first transaction", Hold::Read, "BEGIN"},
        {"reader before the first statement", Hold::Read, "UPDATE"},
        {"reader before the first commit", Hold::Read, "COMMIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReindexShell s;
        s.start();
        s.setIds(QStringLiteral("Resistors"), {4, 9});
        s.setIds(QStringLiteral("Diodes"), {2});
        s.setIds(QStringLiteral("Chips"), {3, 7, 8});
        s.env.shared.driverSql = connectionWithTimeout(databaseUri(s.env.dbPath()), kTimeoutMs);
        s.env.boxes.expect(BoxAnswer::Ok, kFailure);
        LockOnStatement lock(s.env.dbPath(), c.before, c.hold);
        const LockWaitsSince waited;
        s.closeAndRun();
        lock.unhook();
        ASSERT_TRUE(lock.locked());
        EXPECT_LE(waited.count(), 1) << "statements of the renumbering that waited for the lock";
        EXPECT_TRUE(s.statuses.contains(QStringLiteral("Ошибка 1005 (индексирование)")));
        EXPECT_EQ(s.window->tableReindexer().executedCount(), 0);
        lock.release();
        EXPECT_EQ(s.ids(QStringLiteral("Resistors")), (QStringList{"4:n4", "9:n9"}));
        EXPECT_EQ(s.ids(QStringLiteral("Diodes")), QStringList{"2:n2"});
        EXPECT_EQ(s.ids(QStringLiteral("Chips")), (QStringList{"3:n3", "7:n7", "8:n8"}));
        EXPECT_TRUE(FileLocker(s.env.dbPath()).locked());  // free again
    }
}

TEST(TableReindexer, closeRequestsDuringAndAfterTheTablePass) {
    ReindexShell s;
    s.start();
    s.setIds(QStringLiteral("Chips"), {3, 7, 8});
    s.env.boxes.expect(BoxAnswer::Ok, kSuccess);
    EXPECT_FALSE(s.window->close());
    s.env.clock.advance(1000);
    s.window->indexProgressWindow().setShown(0);  // the user closes the progress window
    EXPECT_FALSE(s.window->close());               // a second start shows it again
    EXPECT_TRUE(s.window->indexProgressWindow().isVisible());
    s.env.clock.advance(4200);                     // the table pass is over
    EXPECT_TRUE(s.window->tableReindexer().tablePassEnded());
    EXPECT_FALSE(s.window->close());
    s.env.clock.advance(5000);
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_EQ(s.env.boxes.shown().size(), 1u);
    EXPECT_EQ(s.ids(QStringLiteral("Chips")).size(), 3);
    EXPECT_EQ(s.ids(QStringLiteral("Chips")).last(), QStringLiteral("3:n8"));
}


// A failure's status explains the error box, whose text suggests a missing
// file: it is on the status line when the box comes, although later tables
// were renumbered after it.
TEST(TableReindexer, theFailureIsOnTheStatusLineWhenTheErrorBoxComes) {
    const struct {
        const char* name;
        QString status;
    } cases[] = {
        {"changed since it was read", "Таблица Chips не проиндексирована: индексы изменились"},
        {"unsafe identifiers", "Таблица Chips не проиндексирована: недопустимые индексы"},
        {"statement rejected", "Ошибка 1005 (индексирование)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReindexShell s;
        s.start();
        const QString name = QString::fromUtf8(c.name);
        s.setIds(QStringLiteral("Chips"), name == "unsafe identifiers" ? QList<int>{0, 3, 7} : QList<int>{3, 7, 8});
        s.setIds(QStringLiteral("GS"), {4, 6});  // renumbered after Chips
        if (name == "statement rejected")
            s.env.exec(QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON Chips BEGIN SELECT RAISE(ABORT, 'нет'); END"));
        QString shownWithTheBox;
        s.env.boxes.expect(BoxAnswer::Ok, kFailure, [&] { shownWithTheBox = s.window->statusLine()->text(); });
        bool changed = false;
        s.closeAndRun([&](const QString& status) {
            if (name == "changed since it was read" && !changed && status == QStringLiteral("Получен индекс 6 таблицы GS")) {
                changed = true;
                s.env.exec(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR) VALUES (9, 'новая «😀»', '-')"));
            }
        });
        EXPECT_EQ(changed, name == "changed since it was read");
        EXPECT_EQ(shownWithTheBox, c.status);
        EXPECT_EQ(s.ids(QStringLiteral("GS")), (QStringList{"1:n4", "2:n6"}));
    }
}

// A file made by another tool: ID declared as text, or without a key. The
// rows are renumbered in the order of their numbers, each statement changes
// its one row, and a table whose rows cannot be addressed one by one is left
// as it was, with the error box.
TEST(TableReindexer, identifiersAreNumbersWhateverTheFileDeclares) {
    const struct {
        const char* name;
        const char* id;        // the ID column's declaration
        QStringList stored;    // the IDs as inserted (SQL literals)
        QStringList after;     // ID:Nam in the order of the numbers
        bool renumbered;
    } cases[] = {
        {"text 9 and 10", "ID TEXT PRIMARY KEY", {"'9'", "'10'", "'2'"}, {"1:n2", "2:n9", "3:n10"}, true},
        {"text 1, 10 and 2", "ID TEXT PRIMARY KEY", {"'1'", "'10'", "'2'"}, {"1:n1", "2:n2", "3:n10"}, true},
        {"no key", "ID INTEGER", {"3", "7", "8"}, {"1:n3", "2:n7", "3:n8"}, true},
        {"no key, an ID twice", "ID INTEGER", {"3", "3", "8"}, {"3:n3", "3:n3", "8:n8"}, false},
        {"text with a leading zero", "ID TEXT", {"'09'", "'10'"}, {"09:n09", "10:n10"}, false},
        {"untyped, stored as text", "ID", {"'9'", "'10'"}, {"9:n9", "10:n10"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReindexShell s;
        s.start();
        s.env.exec(QStringLiteral("DROP TABLE Chips"));
        s.env.exec(QStringLiteral("CREATE TABLE Chips (%1, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT, Par1 REAL, "
                                  "Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, "
                                  "Par9 REAL, Par10 REAL)")
                       .arg(QLatin1String(c.id)));
        for (const QString& id : c.stored)
            s.env.exec(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR) VALUES (%1, 'n%2', '-')")
                           .arg(id, QString(id).remove('\'')));
        s.setIds(QStringLiteral("Others"), {5});
        s.env.boxes.expect(BoxAnswer::Ok, c.renumbered ? kSuccess : kFailure);
        s.closeAndRun();
        QStringList chips;
        for (const QStringList& r : s.env.rows(QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY CAST(ID AS INTEGER), Nam")))
            chips << r.join(':');
        EXPECT_EQ(chips, c.after);
        EXPECT_EQ(s.ids(QStringLiteral("Others")), QStringList{"1:n5"});
        if (!c.renumbered)
            EXPECT_TRUE(s.statuses.contains(QStringLiteral("Таблица Chips не проиндексирована: недопустимые индексы")));
    }
}

}  // namespace
}  // namespace velmora::test
