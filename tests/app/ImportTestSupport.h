#pragma once

#include "AppTestSupport.h"

#include "app/SettingsPage.h"
#include "database/Database.h"
#include "database/StatementMask.h"

#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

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

struct ImportShell : Shell {
    ImportShell(bool withDatabase = true) : Shell(withDatabase) {
        settings(QStringLiteral("[Main]\nBase_Path=\n"));
    }
    void requestImport() { window->settingsPage().importButton()->click(); }
};

}  // namespace velmora::test
