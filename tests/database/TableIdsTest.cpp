// How rows are addressed in files whose ID is not the program's integer key,
// on real SQLite files through the real ODBC driver.

#include "database/Database.h"
#include "database/RowKey.h"
#include "database/StatementMask.h"
#include "database/TableIds.h"
#include "database/WriteTransaction.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A table "Odd" made as `create` says, holding the parts "К9" and "К10" at
// the IDs `first` and `second` (SQL literals).
struct Declaration {
    const char* create;
    const char* first;
    const char* second;
    bool integerKey;
};

const Declaration kDeclarations[] = {
    {"CREATE TABLE Odd (ID INTEGER PRIMARY KEY, Nam TEXT)", "9", "10", true},
    {"CREATE TABLE Odd (id Integer Primary Key, Nam TEXT)", "9", "10", true},
    {"CREATE TABLE Odd (Nam TEXT, ID INTEGER, PRIMARY KEY(ID DESC))", "9", "10", true},
    {"CREATE TABLE Odd (ID INT PRIMARY KEY, Nam TEXT)", "9", "10", false},
    {"CREATE TABLE Odd (ID INTEGER PRIMARY KEY DESC, Nam TEXT)", "9", "10", false},
    {"CREATE TABLE Odd (ID INTEGER PRIMARY KEY, Nam TEXT) WITHOUT ROWID", "9", "10", false},
    {"CREATE TABLE Odd (ID INTEGER, Nam TEXT, PRIMARY KEY(ID, Nam))", "9", "10", false},
    {"CREATE TABLE Odd (ID TEXT PRIMARY KEY, Nam TEXT)", "'9'", "'10'", false},
    {"CREATE TABLE Odd (ID REAL, Nam TEXT)", "9", "10", false},
    {"CREATE TABLE Odd (ID, Nam TEXT)", "'9'", "'10'", false},
    {"CREATE TABLE Odd (ID, Nam TEXT)", "9.0", "'10'", false},
    {"CREATE TABLE Odd (ID INTEGER, Nam TEXT)", "9", "10", false},
};

}  // namespace

// Whether ID is the integer key is what SQLite made of the declaration; a
// row is found by the ID its list shows, however it is stored, and a new ID
// follows the largest as a number.
TEST(TableIds, EachDeclarationFindsItsRowsAsListedAndCountsOn) {
    for (const Declaration& c : kDeclarations) {
        SCOPED_TRACE(std::string(c.create) + " with " + c.first + ", " + c.second);
        test::TestEnv env;
        env.useDatabase();
        env.exec(QString::fromUtf8(c.create));
        env.exec(QStringLiteral("INSERT INTO Odd (ID,Nam) VALUES (%1,'К9')").arg(QString::fromUtf8(c.first)));
        env.exec(QStringLiteral("INSERT INTO Odd (ID,Nam) VALUES (%1,'К10')").arg(QString::fromUtf8(c.second)));
        Database db(env.shared.driverSql);
        ASSERT_EQ(db.open(), DbCode::Ok);
        EXPECT_EQ(db.idIsIntegerKey(QStringLiteral("Odd")), c.integerKey);

        const QueryResult listed = db.query(QStringLiteral("SELECT ID,Nam FROM Odd ORDER BY Nam"));
        ASSERT_EQ(listed.rows.size(), 2);
        for (const DbRow& row : listed.rows) {
            const QString id = row.fields.value(0);
            const QueryResult found = db.query(QStringLiteral("SELECT Nam FROM Odd WHERE ") +
                                               idCondition(db, QStringLiteral("Odd"), id));
            ASSERT_EQ(found.rows.size(), 1) << id.toStdString();
            EXPECT_EQ(found.fields(0).value(0), row.fields.value(1));
        }
        EXPECT_EQ(db.query(QStringLiteral("SELECT ") + nextIdExpression(db, QStringLiteral("Odd"))).fields(0),
                  QStringList{QStringLiteral("11")});
    }
    // No such table: no key to go by.
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_FALSE(db.idIsIntegerKey(QStringLiteral("Нет такой")));
    EXPECT_TRUE(db.idIsIntegerKey(QStringLiteral("GS")));
}

// A row without an ID lists as the component's word for NULL, and is found by it.
TEST(TableIds, ARowWithoutAnIdIsFoundByTheWordItIsListedWith) {
    test::TestEnv env;
    env.useDatabase();
    env.exec(QStringLiteral("CREATE TABLE Odd (ID, Nam TEXT)"));
    env.exec(QStringLiteral("INSERT INTO Odd VALUES (NULL,'без номера'),(3,'К3')"));
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString listed = db.query(QStringLiteral("SELECT ID FROM Odd WHERE Nam='без номера'")).fields(0).value(0);
    const QueryResult found =
        db.query(QStringLiteral("SELECT Nam FROM Odd WHERE ") + idCondition(db, QStringLiteral("Odd"), listed));
    EXPECT_EQ(found.rows.size(), 1);
    EXPECT_EQ(found.fields(0).value(0), QStringLiteral("без номера"));
}

// Another program may declare a table anew while a connection lasts (a
// table editor's "modify table"): whether ID is the key follows the file on
// that same connection, outside a transaction and inside a change, so a row
// is found as listed and a new ID follows the largest as a number.
TEST(TableIds, WhetherIdIsTheKeyFollowsATableDeclaredAnewWhileConnected) {
    test::TestEnv env;
    env.useDatabase();
    env.exec(QStringLiteral("INSERT INTO Chips (ID,Nam,UGR,Val) VALUES (9,'К9 «ёж»','Г',1),(10,'К''10 😀','Г',1)"));
    const auto redeclare = [&env](const QString& id, const QString& storedAs) {
        env.exec(fillText(QStringLiteral("CREATE TABLE Anew (%1, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT)"), {id}));
        env.exec(fillText(QStringLiteral("INSERT INTO Anew SELECT %1,Nam,UGR,Val,Comment FROM Chips"), {storedAs}));
        env.exec(QStringLiteral("DROP TABLE Chips"));
        env.exec(QStringLiteral("ALTER TABLE Anew RENAME TO Chips"));
    };
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    ASSERT_TRUE(db.idIsIntegerKey(QStringLiteral("Chips")));

    // Without a type, each ID kept as the text the other program wrote.
    redeclare(QStringLiteral("ID"), QStringLiteral("CAST(ID AS TEXT)"));
    EXPECT_FALSE(db.idIsIntegerKey(QStringLiteral("Chips")));
    EXPECT_EQ(db.query(QStringLiteral("SELECT Nam FROM Chips WHERE ") + idCondition(db, QStringLiteral("Chips"), QStringLiteral("9")))
                  .rows.value(0).fields,
              QStringList{QStringLiteral("К9 «ёж»")});
    EXPECT_EQ(db.query(QStringLiteral("SELECT ") + nextIdExpression(db, QStringLiteral("Chips"))).fields(0),
              QStringList{QStringLiteral("11")});

    // The key again: asked inside a change, the answer is the file's.
    redeclare(QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("ID"));
    const WriteResult changed = runWriteTransaction(db, [&db](WriteSteps& steps) {
        EXPECT_TRUE(db.idIsIntegerKey(QStringLiteral("Chips")));
        steps.execute(QStringLiteral("UPDATE Chips SET Val=5 WHERE ") + idCondition(db, QStringLiteral("Chips"), QStringLiteral("10")));
        return 0;
    });
    EXPECT_TRUE(changed.committed());
    EXPECT_EQ(changed.affected, 1);
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT Val FROM Chips WHERE Nam='К''10 😀'")), QStringLiteral("5"));
    EXPECT_TRUE(db.idIsIntegerKey(QStringLiteral("Others")));
}

// Each stored value's literal reaches its own row and no other: texts by
// their bytes (one that is no valid UTF-8 and a case twin included), numbers
// by their exact value, NULL, a blob; whatever the column declares.
TEST(TableIds, ARowKeyReachesExactlyTheValuesItWasReadFrom) {
    test::TestEnv env;
    env.useDatabase();
    env.exec(QStringLiteral("CREATE TABLE Odd (Nam, UGR TEXT, Par1 REAL)"));
    const QStringList values = {
        QStringLiteral("'КТ315Б'"),        QStringLiteral("'кт315б'"),
        QStringLiteral("CAST(X'D09AFF' AS TEXT)"), QStringLiteral("CAST(X'D09AFE' AS TEXT)"),
        QStringLiteral("315"),             QStringLiteral("'315'"),        QStringLiteral("315.0"),
        QStringLiteral("0.1+0.2"),         QStringLiteral("0.3"),
        QStringLiteral("9e999"),           QStringLiteral("-9e999"),
        QStringLiteral("NULL"),            QStringLiteral("X'00FF'"),
        QStringLiteral("'Д''Арк «ёж» 😀'"), QStringLiteral("''"),
    };
    for (const QString& v : values) env.exec(fillText(QStringLiteral("INSERT INTO Odd VALUES (%1,%1,%1)"), {v}));
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QStringList columns = {QStringLiteral("Nam"), QStringLiteral("UGR"), QStringLiteral("Par1")};
    for (const QString& column : columns) {
        const QueryResult read =
            db.query(fillText(QStringLiteral("SELECT rowid,%1 FROM Odd ORDER BY rowid"), {RowKey::literalOf(column)}));
        ASSERT_EQ(read.rows.size(), values.size());
        for (const DbRow& row : read.rows) {
            SCOPED_TRACE(column.toStdString() + " of row " + row.fields.value(0).toStdString() + ": " +
                         row.fields.value(1).toStdString());
            RowKey key;
            ASSERT_TRUE(key.add(column, row.fields.value(1)));
            // The same value of the same storage class stored in another row
            // (the REAL column turns 315 and '315' alike) counts too.
            const QueryResult same = db.query(
                fillText(QStringLiteral("SELECT rowid FROM Odd WHERE %1 IS (SELECT %1 FROM Odd WHERE rowid=%2) "
                                        "AND typeof(%1)=(SELECT typeof(%1) FROM Odd WHERE rowid=%2) ORDER BY rowid"),
                         {column, row.fields.value(0)}));
            const QueryResult reached =
                db.query(QStringLiteral("SELECT rowid FROM Odd WHERE ") + key.condition() + QStringLiteral(" ORDER BY rowid"));
            EXPECT_EQ(reached.rows.size(), same.rows.size());
            ASSERT_FALSE(reached.rows.isEmpty());
            EXPECT_EQ(reached.fields(0), same.fields(0));
        }
    }
}

// Nothing but a literal read by literalOf() goes into a statement.
TEST(TableIds, ARowKeyTakesNothingButALiteral) {
    for (const char* junk : {"1; DELETE FROM GS", "'КТ315Б'", "Error", "<NULL>", "", "X'0G'", "CAST(X'41' AS BLOB)",
                             "1 OR 1=1", "Inf1"}) {
        RowKey key;
        EXPECT_FALSE(key.add(QStringLiteral("Nam"), QString::fromUtf8(junk))) << junk;
        EXPECT_TRUE(key.isEmpty());
    }
    RowKey key;
    EXPECT_TRUE(key.add(QStringLiteral("Par1"), QStringLiteral("-Inf")));
    EXPECT_EQ(key.condition(), QStringLiteral("Par1 IS -9e999 AND typeof(Par1)='real'"));
}

// A read of a few addressed rows, one row at a time, gives what a whole read gives.
TEST(TableIds, AnAddressedReadGivesWhatAWholeReadGives) {
    test::TestEnv env;
    env.useDatabase();
    const QString longText = QStringLiteral("Длинный «текст» 😀 ").repeated(20);
    env.exec(fillSql(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val,Comment,Par1) VALUES "
                                    "(7,'%1','',NULL,'к',1.5),(8,'КТ315Б',NULL,3,'%1',X'00')"),
                     {longText}));
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString sql = QStringLiteral("SELECT Nam,UGR,Val,Comment,Par1,ID FROM Others WHERE ID IN (7,8) ORDER BY ID");
    const QueryResult whole = db.query(sql);
    const QueryResult addressed = db.queryAddressed(sql);
    ASSERT_EQ(addressed.error, whole.error);
    ASSERT_EQ(addressed.rows.size(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(addressed.rows[r].fields, whole.rows[r].fields);
        EXPECT_EQ(addressed.rows[r].hasData, whole.rows[r].hasData);
    }
    EXPECT_EQ(addressed.fields(0).value(0), longText);
    EXPECT_EQ(db.queryAddressed(QStringLiteral("SELECT Nam FROM Others WHERE ID=99")).error, DbCode::NoData);
}
