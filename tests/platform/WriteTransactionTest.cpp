#include "platform/Database.h"
#include "platform/Text.h"
#include "platform/WriteTransaction.h"
#include "support/FileLocker.h"
#include "support/LockOnStatement.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

constexpr int kTimeoutMs = 400;

// A program's connection with a short lock timeout, and the file's parts.
struct WriteFixture {
    test::TestEnv env;
    Database db{env.shared.driverSql};

    explicit WriteFixture(bool withLikeModule = true) {
        env.shared.driverSql = withLikeModule ? connectionStringFor(env.dbPath())
                                              : test::connectionWithTimeout(databaseUri(env.dbPath()), kTimeoutMs);
        if (withLikeModule) env.shared.driverSql.replace("Timeout=2000", "Timeout=" + QString::number(kTimeoutMs));
        env.exec("INSERT INTO Others (ID,Nam,UGR,Val,Comment) VALUES (2,'Реле «РЭС-9» 😀','Реле',5,'д''Артаньян')");
    }
    QString stock() { return env.scalar("SELECT Val FROM Others WHERE ID=2"); }
    // Another program can write at once: nothing of ours holds the file.
    bool fileIsFree() {
        test::FileLocker other(env.dbPath(), -1, test::Hold::Exclusive);
        return other.locked();
    }
};

const QString kTake = QStringLiteral("UPDATE Others SET Val=Val-1 WHERE ID=2");

}  // namespace

// The COMMIT is where a viewer's read transaction stops a change: it must
// count as the failure it is, undo the change and leave the file free.
TEST(WriteTransaction, ACommitRefusedByAnotherProgramsLockUndoesTheWholeChange) {
    for (const test::Hold hold : {test::Hold::Read, test::Hold::Reserved, test::Hold::Exclusive}) {
        for (const char* before : {"BEGIN", "UPDATE", "COMMIT"}) {
            SCOPED_TRACE(std::string("lock taken before ") + before + ", hold " + std::to_string(int(hold)));
            WriteFixture f;
            ASSERT_EQ(f.db.open(), DbCode::Ok);
            WriteResult result;
            {
                test::LockOnStatement lock(f.env.dbPath(), before, hold);
                result = runWriteTransaction(f.db, [](WriteSteps& steps) {
                    steps.execute(kTake);
                    steps.execute("UPDATE Others SET Comment='взято' WHERE ID=2");
                    return 0;
                });
                // A reserved or write lock taken before BEGIN IMMEDIATE shuts
                // the change out at once; a read lock lets it run up to the COMMIT.
                ASSERT_TRUE(lock.locked() || (hold != test::Hold::Read && QString(before) != "BEGIN"));
                if (!lock.locked()) continue;  // a lock the other could not take: nothing to test
                EXPECT_FALSE(result.committed());
                EXPECT_EQ(result.error, DbCode::ExecuteFailed);
                EXPECT_TRUE(result.lockedOut);
                EXPECT_EQ(result.affected, 0);
                // Beside a viewer the program's own connection reads on, and
                // sees the old state, not its own undone change.
                if (hold == test::Hold::Read)
                    EXPECT_EQ(f.db.query("SELECT Val,Comment FROM Others WHERE ID=2").rows.value(0).fields,
                              (QStringList{"5", "д'Артаньян"}));
            }
            EXPECT_EQ(f.stock(), "5");
            EXPECT_EQ(f.env.scalar("SELECT Comment FROM Others WHERE ID=2"), "д'Артаньян");
            EXPECT_TRUE(f.fileIsFree());
            // Once the other program is gone the same change goes through.
            const WriteResult again = runWriteTransaction(f.db, [](WriteSteps& steps) {
                steps.execute(kTake);
                return 0;
            });
            EXPECT_TRUE(again.committed());
            EXPECT_EQ(again.affected, 1);
            EXPECT_EQ(f.stock(), "4");
        }
    }
}

TEST(WriteTransaction, ARefusalOrAFailedStepWritesNothingAndRunsNoFurtherStep) {
    WriteFixture f;
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    const WriteResult refused = runWriteTransaction(f.db, [](WriteSteps& steps) {
        steps.execute(kTake);
        return 7;  // e.g. the row no longer shows what the user saw
    });
    EXPECT_FALSE(refused.committed());
    EXPECT_EQ(refused.error, DbCode::Ok);
    EXPECT_EQ(refused.refusal, 7);
    EXPECT_EQ(refused.affected, 0);
    EXPECT_EQ(f.stock(), "5");

    QStringList ran;
    Database::setStatementHook([&ran](const QString& sql) { ran << sql; });
    const WriteResult failed = runWriteTransaction(f.db, [](WriteSteps& steps) {
        steps.execute(kTake);
        steps.execute("UPDATE Nowhere SET X=1");
        EXPECT_TRUE(steps.failed());
        EXPECT_EQ(steps.query("SELECT Val FROM Others").error, DbCode::ExecuteFailed);
        steps.execute("DELETE FROM Others");
        return 0;
    });
    Database::setStatementHook(nullptr);
    EXPECT_EQ(failed.error, DbCode::ExecuteFailed);
    EXPECT_FALSE(failed.lockedOut);
    EXPECT_EQ(failed.refusal, 0);
    EXPECT_EQ(ran, (QStringList{"BEGIN IMMEDIATE", kTake, "UPDATE Nowhere SET X=1", "ROLLBACK"}));
    EXPECT_EQ(f.stock(), "5");
    EXPECT_EQ(f.env.scalar("SELECT COUNT(*) FROM Others"), "2");
    EXPECT_TRUE(f.fileIsFree());

    // No connection: nothing is tried.
    Database closed(f.env.shared.driverSql);
    EXPECT_TRUE(runWriteTransaction(closed, [](WriteSteps&) { return 0; }).notConnected());
}

// A lock that holds BEGIN up for most of the timeout and a viewer that then
// holds up the COMMIT: the change waits one timeout in all, not two.
TEST(WriteTransaction, AllItsStatementsTogetherWaitOneTimeout) {
    WriteFixture f;
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    test::FileLocker first(f.env.dbPath(), kTimeoutMs * 3 / 4);
    ASSERT_TRUE(first.locked());
    test::LockOnStatement viewer(f.env.dbPath(), "COMMIT", test::Hold::Read);
    QElapsedTimer t;
    t.start();
    const WriteResult result = runWriteTransaction(f.db, [](WriteSteps& steps) {
        steps.execute(kTake);
        return 0;
    });
    const qint64 took = t.elapsed();
    ASSERT_TRUE(viewer.locked());
    EXPECT_TRUE(result.lockedOut);
    EXPECT_FALSE(result.committed());
    // Two waits would take at least 7/4 of it; the viewer's start counts in too.
    EXPECT_LT(took, kTimeoutMs * 3 / 2) << "took " << took;
    EXPECT_GE(took, kTimeoutMs * 3 / 4) << "took " << took;
    viewer.release();
    EXPECT_EQ(f.stock(), "5");
    // The budget ends with the transaction: the next statement waits its own timeout again.
    EXPECT_TRUE(f.db.lockWaits());
}

// Duplicate tests ignore letter case with the LIKE module and without it alike.
TEST(WriteTransaction, ALookUpIgnoringCaseGivesTheSameRowsWithOrWithoutTheLikeModule) {
    const struct {
        const char* typed;
        QStringList ids;
    } cases[] = {
        {"реле «рэс-9» 😀", {"2"}},
        {"РЕЛЕ «РЭС-9» 😀", {"2"}},
        {"Реле «РЭС-9»", {}},
        {"реле «рэс-_» 😀", {}},        // "_" is a letter here, not a wildcard
        {"%", {}},
        {"ёлка д'артаньян", {"3"}},      // ё and Ё, and a quote
        {"ЁЛКА Д'АРТАНЬЯН", {"3"}},
        {"Straße 50%", {"4"}},
        {"STRASSE 50%", {}},            // folded one letter at a time, as before
        {"straße 50\\", {}},
        {"σίγμα", {"5"}},
    };
    for (const bool module : {true, false}) {
        WriteFixture f(module);
        f.env.exec("INSERT INTO Others (ID,Nam,UGR) VALUES (3,'Ёлка Д''Артаньян','Реле'),(4,'straße 50%','Реле'),"
                   "(5,'ΣΊΓΜΑ','Реле'),(6,'ёлка д''артаньян','Другая')");
        ASSERT_EQ(f.db.open(), DbCode::Ok);
        EXPECT_EQ(f.db.likeFoldsCase(), module);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (module ? ", module" : ", no module"));
            QueryResult r;
            runWriteTransaction(f.db, [&](WriteSteps& steps) {
                r = steps.queryIgnoringCase("ID", "Others", "UGR='Реле'", "Nam", QString::fromUtf8(c.typed));
                return 1;
            });
            QStringList ids;
            for (const DbRow& row : r.rows) ids << row.fields;
            EXPECT_EQ(ids, c.ids);
            EXPECT_EQ(r.error, c.ids.isEmpty() ? DbCode::NoData : DbCode::Ok);
        }
    }
}

// A file made by another tool may hold one ID twice (ID as text, no key): a
// statement meant for one row that changes two undoes the whole change.
TEST(WriteTransaction, AStatementAddressedToOneRowThatChangesMoreUndoesEverything) {
    WriteFixture f;
    f.env.exec("CREATE TABLE Loose (ID TEXT, Nam TEXT, Val INTEGER)");
    f.env.exec("INSERT INTO Loose VALUES ('7','Кварц «32 кГц» 😀',3),('7','Дроссель',4),('8','Реле',5)");
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    const WriteResult twice = runWriteTransaction(f.db, [](WriteSteps& steps) {
        steps.execute(kTake);
        steps.executeAddressed("UPDATE Loose SET Val=0 WHERE ID='7'");
        return 0;
    });
    EXPECT_FALSE(twice.committed());
    EXPECT_EQ(twice.error, DbCode::ExecuteFailed);
    EXPECT_EQ(twice.affected, 0);
    EXPECT_EQ(f.env.rows("SELECT Val FROM Loose ORDER BY Val"), (QList<QStringList>{{"3"}, {"4"}, {"5"}}));
    EXPECT_EQ(f.stock(), "5");

    // One row, or none, is the body's to judge; several meant rows may change.
    const WriteResult once = runWriteTransaction(f.db, [](WriteSteps& steps) {
        EXPECT_EQ(steps.executeAddressed("UPDATE Loose SET Val=0 WHERE ID='8'").affected, 1);
        EXPECT_EQ(steps.executeAddressed("UPDATE Loose SET Val=1 WHERE ID='9'").affected, 0);
        EXPECT_EQ(steps.executeAddressed("UPDATE Loose SET Val=Val+1 WHERE ID='7'", 2).affected, 2);
        return 0;
    });
    EXPECT_TRUE(once.committed());
    EXPECT_EQ(f.env.rows("SELECT Val FROM Loose ORDER BY ID, Val"), (QList<QStringList>{{"4"}, {"5"}, {"0"}}));
    EXPECT_TRUE(f.fileIsFree());
}
