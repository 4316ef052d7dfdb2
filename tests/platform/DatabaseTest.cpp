/*
 * Runs Database against real SQLite files and checks the codes, field texts and row counts it
 * returns. TestEnv supplies the folder, the file and the connection string in shared.driverSql,
 * which useDatabase sets up for the file; open must succeed before query or execute reach it.
 * Database follows that string for as long as it lives, so env is declared first and outlives it.
 * Where a test must know what the file holds, env.scalar reads it apart from the connection under
 * test.
 */
#include "platform/Database.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velmora;

TEST(Database, NotConnectedDoesNothingAndEmptyDriverFailsWith1003) {
    test::TestEnv env;
    Database db(env.shared.driverSql);
    EXPECT_EQ(db.query("SELECT ID FROM GS").error, Database::NotConnected);
    EXPECT_EQ(db.execute("DELETE FROM GS").error, Database::NotConnected);
    EXPECT_EQ(db.open(), DbCode::ConnectFailed);
    EXPECT_EQ(db.openErrors().last(), DbCode::ConnectFailed);
    // The one row is still there, so the DELETE sent before open never reached the file.
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM GS"), "1");
}

TEST(Database, MissingFileIsNotCreated) {
    test::TestEnv env(false);
    env.shared.driverSql = connectionStringFor(env.folder() + "Korvane.mdb");
    Database db(env.shared.driverSql);
    EXPECT_EQ(db.open(), DbCode::ConnectFailed);
    // SQLite by default creates a missing file when it opens one, which would turn a wrong path
    // into an empty database.
    EXPECT_FALSE(QFile::exists(env.folder() + "Korvane.mdb"));
}

TEST(Database, FieldsAsTextByTheComponentsRules) {
    test::TestEnv env;
    env.useDatabase();
    env.exec("INSERT INTO Others (ID,Nam,UGR,Val,Comment,Par1,Par2,Par3) VALUES (2,'КТ315','Транзисторы',12,'',470,NULL,0.25)");
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QueryResult r = db.query("SELECT Nam,UGR,Val,Comment,Par1,Par2,Par3,ID FROM Others WHERE ID=2");
    ASSERT_EQ(r.error, DbCode::Ok);
    ASSERT_EQ(r.rows.size(), 1);
    // The empty Comment reads as "Error", the NULL as "<NULL>", and the 470 in Par1 gains a
    // decimal while the 12 in Val does not.
    EXPECT_EQ(r.fields(0), (QStringList{"КТ315", "Транзисторы", "12", "Error", "470.0", "<NULL>", "0.25", "2"}));
    // False for the empty text and the NULL, whose field texts are substitutes and not stored
    // data.
    EXPECT_EQ(r.rows[0].hasData, (QList<bool>{true, true, true, false, true, false, true, true}));
    EXPECT_EQ(db.query("SELECT Par1/10 FROM Others WHERE ID=2").fields(0), QStringList{"47.0"});
}

TEST(Database, ErrorsAreCodes) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    // A SELECT that finds no row is reported as NoData, whereas the UPDATE below that matches none
    // is a success with 0 affected.
    EXPECT_EQ(db.query("SELECT ID FROM GS WHERE ID=99").error, DbCode::NoData);
    EXPECT_EQ(db.query("SELECT Nope FROM Nowhere").error, DbCode::ExecuteFailed);
    EXPECT_EQ(db.execute("UPDATE Nowhere SET X=1").error, DbCode::ExecuteFailed);
    const ExecResult none = db.execute("UPDATE Others SET Val=5 WHERE ID=99");
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.affected, 0);
    EXPECT_EQ(db.execute("UPDATE Others SET Val=5 WHERE ID=1").affected, 1);
}

TEST(Database, QuotedTextIsStoredAndFoundAgain) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString name = "Д'Артаньян ~ 50%";
    // The apostrophe would end the SQL literal after its first letter unless fillSql escapes it;
    // the percent sign must also survive the filling of %1.
    ASSERT_TRUE(db.execute(fillSql("INSERT INTO GS (ID,Nam,UGR) VALUES (5,'%1','Others')", {name})).ok());
    const QueryResult r = db.query(fillSql("SELECT Nam FROM GS WHERE Nam='%1'", {name}));
    ASSERT_EQ(r.error, DbCode::Ok);
    EXPECT_EQ(r.fields(0).first(), name);
}

TEST(Database, ReconnectsWhenDriverSqlChanges) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    ASSERT_TRUE(test::makeDatabase(env.folder() + "Other.mdb"));
    // Changed after db was constructed, so the next open has to notice the new string and leave a
    // connection that still works.
    env.shared.driverSql = connectionStringFor(env.folder() + "Other.mdb");
    ASSERT_EQ(db.open(), DbCode::Ok);
    ASSERT_TRUE(db.execute("UPDATE GS SET Nam='moved' WHERE ID=1").ok());
    EXPECT_EQ(env.scalar("SELECT Nam FROM GS WHERE ID=1"), "-");  // the first file is untouched
}

TEST(Database, LockedFileGivesACodeInsteadOfFreezing) {
    test::TestEnv env;
    env.useDatabase();
    // Another process holds a write lock on the file.
    QProcess locker;
    locker.start("sqlite3", {env.dbPath()});
    ASSERT_TRUE(locker.waitForStarted());
    // BEGIN prints nothing, so the SELECT gives the line waited for next; without it the UPDATE
    // could run before the lock is taken.
    locker.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    ASSERT_TRUE(locker.waitForReadyRead(5000));
    Database db(env.shared.driverSql);
    // Opening succeeds despite the lock, so the failure shows up at the first write.
    ASSERT_EQ(db.open(), DbCode::Ok);
    QElapsedTimer t;
    t.start();
    const ExecResult r = db.execute("UPDATE GS SET Nam='x' WHERE ID=1");
    EXPECT_EQ(r.error, DbCode::ExecuteFailed);
    // The lock is held until the ROLLBACK below, so execute has to give up waiting by itself.
    EXPECT_LT(t.elapsed(), 5000) << "took " << t.elapsed();
    locker.write("ROLLBACK;\n.quit\n");
    locker.closeWriteChannel();
    locker.waitForFinished(5000);
}
