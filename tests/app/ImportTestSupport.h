#pragma once

#include "AppTestSupport.h"

#include "app/DatabaseImport.h"
#include "app/SettingsPage.h"
#include "database/Database.h"
#include "database/StatementMask.h"
#include "platform/FileTools.h"
#include "support/DeadWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora::test {

inline const QString kImported = QStringLiteral("База данных импортирована успешно");

// The rows of `sql` in the database at `path`, read through the driver as a
// page reads them: SQLite pairs whatever journal or WAL lies under the path
// with the file.
inline QList<QStringList> rowsIn(const QString& path, const QString& sql) {
    const QString connection = connectionStringFor(path);
    Database db(connection);
    QList<QStringList> rows;
    if (db.open() == DbCode::Ok)
        for (const DbRow& row : db.query(sql).rows) rows.append(row.fields);
    return rows;
}

inline QString firstField(const QString& path, const QString& sql) {
    const QList<QStringList> rows = rowsIn(path, sql);
    return rows.isEmpty() ? QString() : rows.first().value(0);
}

inline QString chipsMarking(const QString& path) { return firstField(path, QStringLiteral("SELECT Nam FROM Chips WHERE ID=1")); }

// A database file elsewhere, told apart by the Nam of its Chips row 1.
inline QString makeSource(TestEnv& env, const QString& name, const QString& marking) {
    const QString folder = env.folder() + QStringLiteral("src/");
    QDir().mkpath(folder);
    const QString path = folder + name;
    EXPECT_TRUE(makeDatabase(path));
    const QString connection = connectionStringFor(path);
    Database db(connection);
    EXPECT_EQ(db.open(), DbCode::Ok);
    EXPECT_TRUE(db.execute(QStringLiteral("UPDATE Chips SET Nam='%1' WHERE ID=1").arg(marking)).ok());
    return path;
}

// Puts `chips` parts on the Chips page of the file, named after `marking`,
// and `others` rows on the Others page, with quotes and an emoji.
inline void fill(const QString& path, const QString& marking, int chips, int others) {
    const QString connection = connectionStringFor(path);
    Database db(connection);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString rows = QStringLiteral(
        "INSERT OR REPLACE INTO %2 (ID, Nam, UGR, Val, Comment) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i+1 FROM n WHERE i<%1) SELECT i, '%3 №'||i, 'Логика «И»', i, 'склад ''Ивана'' 😀' FROM n");
    ASSERT_TRUE(db.execute(fillSql(rows, {QString::number(chips), QStringLiteral("Chips"), marking})).ok());
    if (others > 0)
        ASSERT_TRUE(db.execute(fillSql(rows, {QString::number(others), QStringLiteral("Others"), marking})).ok());
}

// A backup copy of 300 parts in a folder of its own.
inline QString makeBackup(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("Копия «склада» 😀.mdb");
    EXPECT_TRUE(makeDatabase(path));
    fill(path, QStringLiteral("К155ЛА3 «новая»"), 300, 0);
    return path;
}

// What the Chips page lists of the file at `path`, SQLite pairing with it
// whatever lies under its path.
inline QList<QStringList> listed(const QString& path) {
    return rowsIn(path, QStringLiteral("SELECT ID, Nam, UGR, Val, Comment FROM Chips ORDER BY ID"));
}

inline QString integrity(const QString& path) { return firstField(path, QStringLiteral("PRAGMA integrity_check")); }

// The side files of copies in the folder.
inline QStringList sideFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

inline const QDateTime kSameSecond(QDate(2026, 10, 25), QTime(2, 59, 59));

// The user of an instance of the program: every box is answered with
// `answer`, after `whileOpen` (what happens while the user reads it).
class AnsweringBoxes : public MessageBoxes {
public:
    explicit AnsweringBoxes(BoxAnswer answer) : answer_(answer) {}
    BoxAnswer show(const BoxRequest& request) override {
        shown.push_back(request);
        if (whileOpen) whileOpen();
        return answer_;
    }
    using MessageBoxes::show;

    std::vector<BoxRequest> shown;
    std::function<void()> whileOpen;

private:
    BoxAnswer answer_;
};

// A second copy of the program, on another program folder, whose Setup.ini
// sends its imports into the database folder `databaseFolder` (as written
// there: a path may reach one folder by several spellings).
struct SecondInstance {
    SecondInstance(const QString& databaseFolder, BoxAnswer answer)
        : env(false), boxes(answer), ctx{env.clock, boxes, env.dialogs, env.shared, env.folder()} {
        env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\r\nBase_Path=%1\r\n").arg(databaseFolder));
        env.clock.setLocalTime(kSameSecond);
    }
    bool import(const QString& chosen) {
        env.dialogs.queueFile(chosen);
        DatabaseImport import(ctx);
        return import.run();
    }
    TestEnv env;
    AnsweringBoxes boxes;
    AppContext ctx;
};

// The database folder as a round starts: the database in place (or only a
// dead writer's journal of one the user deleted), and a backup for each of
// two instances to import, each told apart by its rows.
struct Round {
    // With `folder`, the database folder is that one (made when missing),
    // not the program folder.
    Round(TestEnv& env, bool inPlace, const QString& folder = {})
        : target(folder.isEmpty() ? env.dbPath() : FileTools::join(folder, QStringLiteral("Korvane.mdb"))) {
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(makeDatabase(target));
        }
        env.clock.setLocalTime(kSameSecond);
        fill(target, QStringLiteral("прежняя «база»"), 18, inPlace ? 0 : 3000);
        if (inPlace) {
            databases << listed(target);
        } else {
            EXPECT_TRUE(leaveBehind(target, Leftover::Journal));
            EXPECT_TRUE(QFile::remove(target));
            journal = bytes(target + QStringLiteral("-journal"));
        }
        const QString backups = env.folder() + QStringLiteral("Резервные копии «склада»/");
        QDir().mkpath(backups);
        first = backups + QStringLiteral("Первая копия.mdb");
        second = backups + QStringLiteral("Вторая копия 😀.mdb");
        EXPECT_TRUE(makeDatabase(first));
        EXPECT_TRUE(makeDatabase(second));
        fill(first, QStringLiteral("первая «копия»"), 30, 0);
        fill(second, QStringLiteral("вторая 'копия' 😀"), 7, 0);
        firstRows = listed(first);
        secondRows = listed(second);
        databases << firstRows << secondRows;
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every database there was ends at the path or in "moved_bases", whole,
    // with its own rows, and a journal left under the path lies there with
    // no file of its name.
    void everyDatabaseKept() const {
        const QString folder = QFileInfo(target).absolutePath() + QStringLiteral("/moved_bases/");
        QStringList places{target};
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.mdb")}, QDir::Files))
            places << folder + name;
        QList<QList<QStringList>> found;
        for (const QString& place : places) {
            EXPECT_EQ(integrity(place), QStringLiteral("ok")) << place.toStdString();
            found << listed(place);
        }
        for (const QList<QStringList>& rows : databases)
            EXPECT_EQ(found.count(rows), 1) << "a database of " << rows.size() << " rows is kept "
                                            << found.count(rows) << " times";
        EXPECT_EQ(found.size(), databases.size());
        if (journal.isEmpty()) return;
        const QStringList journals = QDir(folder).entryList({QStringLiteral("*.mdb-journal")}, QDir::Files);
        ASSERT_EQ(journals.size(), 1);
        EXPECT_EQ(bytes(folder + journals.first()), journal);
        EXPECT_FALSE(QFileInfo::exists(folder + journals.first().chopped(8)));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
    }

    QString target;
    QString first;
    QString second;
    QList<QStringList> firstRows;
    QList<QStringList> secondRows;
    QList<QList<QStringList>> databases;
    QByteArray journal;
};

struct ImportShell : Shell {
    ImportShell(bool withDatabase = true) : Shell(withDatabase) {
        settings(QStringLiteral("[Main]\nBase_Path=\n"));
    }
    void requestImport() { window->settingsPage().importButton()->click(); }
};

}  // namespace velmora::test
