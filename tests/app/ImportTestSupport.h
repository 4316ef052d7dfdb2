#pragma once

#include "AppTestSupport.h"

#include "app/SettingsPage.h"
#include "database/Database.h"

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

struct ImportShell : Shell {
    ImportShell(bool withDatabase = true) : Shell(withDatabase) {
        settings(QStringLiteral("[Main]\nBase_Path=\n"));
    }
    void requestImport() { window->settingsPage().importButton()->click(); }
};

}  // namespace velmora::test
