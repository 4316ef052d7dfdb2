#include "database/Database.h"
#include "database/StatementMask.h"
#include "database/WriteTransaction.h"
#include "support/BreakStatements.h"
#include "support/FileLocker.h"
#include "support/LockOnStatement.h"
#include "support/LockWaits.h"
#include "support/SwapDatabaseFile.h"
#include "support/TestEnv.h"

#include <QDir>

#include <algorithm>
#include <memory>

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
        test::FileLocker other(env.dbPath(), test::Hold::Exclusive);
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

// A lock that holds BEGIN up for a moment and a viewer that then holds up the
// COMMIT: the change waits one timeout in all, not two. Read off the budget:
// the COMMIT is allowed only what BEGIN left of it. Each lock goes once the
// statement it holds up has met it: counted tries, not a time, end the
// waits, with a timeout no test reaches.
TEST(WriteTransaction, AllItsStatementsTogetherWaitOneTimeout) {
    WriteFixture f;
    f.env.shared.driverSql.replace("Timeout=" + QString::number(kTimeoutMs),
                                   "Timeout=" + QString::number(test::kUntilReleasedMs));
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    auto first = std::make_unique<test::FileLocker>(f.env.dbPath());
    ASSERT_TRUE(first->locked());
    // What each statement's wait came to, told at the statement after it.
    QList<Database::LockWait> waits;
    std::unique_ptr<test::FileLocker> viewer;
    bool viewerLocked = false;
    QStringList retried;  // the lock each retry let go
    Database::setStatementHook([&](const QString& sql) {
        if (sql != "BEGIN IMMEDIATE") waits << f.db.lastLockWait();
        if (sql == "COMMIT") {
            viewer = std::make_unique<test::FileLocker>(f.env.dbPath(), test::Hold::Read);
            viewerLocked = viewer->locked();
        }
    });
    Database::setLockRetryHook([&](int) {
        retried << (first ? "first" : viewer ? "viewer" : "none");
        if (first) first.reset();
        else viewer.reset();
    });
    const long long waitsBefore = Database::lockWaitCount();
    const WriteResult result = runWriteTransaction(f.db, [](WriteSteps& steps) {
        steps.execute(kTake);
        return 0;
    });
    const Database::LockWait commit = f.db.lastLockWait();
    Database::setStatementHook(nullptr);
    Database::setLockRetryHook(nullptr);
    ASSERT_TRUE(viewerLocked);
    EXPECT_EQ(retried, (QStringList{"first", "viewer"}));
    EXPECT_TRUE(result.committed());
    ASSERT_EQ(waits.size(), 2);  // BEGIN's and the UPDATE's
    const Database::LockWait& begin = waits.at(0);
    EXPECT_EQ(begin.tries, 2) << "BEGIN waited for the first lock";
    EXPECT_LE(begin.allowedMs, test::kUntilReleasedMs);
    EXPECT_GT(begin.waitedMs, 0);
    EXPECT_EQ(commit.tries, 2) << "the COMMIT waited for the viewer";
    EXPECT_LE(commit.allowedMs, test::kUntilReleasedMs - begin.waitedMs) << "the COMMIT had only what was left";
    EXPECT_EQ(Database::lockWaitCount() - waitsBefore, 2);
    EXPECT_EQ(f.stock(), "4");
    // The budget ends with the transaction: the next statement waits its own timeout again.
    EXPECT_TRUE(f.db.lockWaits());
    {
        test::LockHeldForAMoment lock(f.env.dbPath());
        ASSERT_TRUE(lock.locked());
        EXPECT_EQ(f.db.execute(kTake).affected, 1);
        EXPECT_TRUE(lock.released());
        EXPECT_EQ(f.db.lastLockWait().allowedMs, test::kUntilReleasedMs);
    }
}

// A write made long after the program started still has its whole Timeout
// for another program's brief lock (a second instance committing): the
// budget counts from the moment the write begins. The lock-wait clock stands
// where the program's life has brought it, and moves a millisecond at each
// look; the lock goes at the write's first try again.
TEST(WriteTransaction, ABriefLockIsWaitedOutHoweverLongTheProgramHasRun) {
    const qint64 ranMs[] = {2'001, 2'500, 60'000, 25LL * 24 * 3600 * 1000, 400LL * 24 * 3600 * 1000};
    for (const qint64 ran : ranMs) {
        SCOPED_TRACE("the program has run " + std::to_string(ran) + " ms");
        test::TestEnv env;
        env.exec("INSERT INTO Others (ID,Nam,UGR,Val,Comment) VALUES (2,'Реле «РЭС-9» 😀','Реле',5,'д''Артаньян')");
        // As the program connects: its own Timeout.
        env.useDatabase();
        Database db(env.shared.driverSql);
        ASSERT_EQ(db.open(), DbCode::Ok);
        qint64 now = ran;
        Database::setLockWaitClock([&now] { return ++now; });
        QList<Database::LockWait> waits;
        Database::setStatementHook([&](const QString& sql) {
            if (sql != "BEGIN IMMEDIATE") waits << db.lastLockWait();
        });
        WriteResult result;
        bool released = false;
        {
            test::LockHeldForAMoment lock(env.dbPath());
            ASSERT_TRUE(lock.locked());
            result = runWriteTransaction(db, [](WriteSteps& steps) {
                steps.execute(kTake);
                return 0;
            });
            released = lock.released();
        }
        Database::setStatementHook(nullptr);
        Database::setLockWaitClock(nullptr);
        EXPECT_TRUE(released) << "the write never tried again";
        EXPECT_TRUE(result.committed());
        EXPECT_FALSE(result.lockedOut);
        ASSERT_FALSE(waits.isEmpty());
        EXPECT_EQ(waits.at(0).tries, 2) << "BEGIN waited for the lock";
        // A few looks at the clock between the budget's start and BEGIN's.
        EXPECT_GE(waits.at(0).allowedMs, 2000 - 10);
        EXPECT_LE(waits.at(0).allowedMs, 2000);
        EXPECT_EQ(env.scalar("SELECT Val FROM Others WHERE ID=2"), "4");
    }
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

// The end of a transaction that the driver refuses (a ROLLBACK after a
// refusal or a failed step, a COMMIT and then its ROLLBACK) leaves no
// connection inside it: nothing
// is written, the file is free for everyone at once, and the next change
// goes through on the connection made again.
TEST(WriteTransaction, AnEndTheDriverRefusesLeavesNoConnectionInsideTheTransaction) {
    const struct {
        const char* what;
        QStringList broken;
        std::function<int(WriteSteps&)> body;
        int error;
        int refusal;
    } cases[] = {
        {"refused, its ROLLBACK broken", {"ROLLBACK"},
         [](WriteSteps& steps) { steps.execute(kTake); return 7; }, DbCode::Ok, 7},
        {"a step failed, its ROLLBACK broken", {"ROLLBACK"},
         [](WriteSteps& steps) {
             steps.execute(kTake);
             steps.execute("UPDATE Nowhere SET X=1");
             return 0;
         },
         DbCode::ExecuteFailed, 0},
        {"the COMMIT broken, and then its ROLLBACK", {"COMMIT", "ROLLBACK"},
         [](WriteSteps& steps) { steps.execute(kTake); return 0; }, DbCode::ExecuteFailed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFixture f;
        ASSERT_EQ(f.db.open(), DbCode::Ok);
        WriteResult result;
        {
            test::BreakStatements breaking(c.broken);
            result = runWriteTransaction(f.db, c.body);
            EXPECT_EQ(breaking.broken(), c.broken);
        }
        EXPECT_FALSE(result.committed());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.affected, 0);
        EXPECT_EQ(f.stock(), "5");
        EXPECT_EQ(f.env.scalar("SELECT Comment FROM Others WHERE ID=2"), "д'Артаньян");
        EXPECT_TRUE(f.fileIsFree());
        EXPECT_TRUE(f.db.isConnected());
        const WriteResult again = runWriteTransaction(f.db, [](WriteSteps& steps) {
            steps.execute(kTake);
            return 0;
        });
        EXPECT_TRUE(again.committed());
        EXPECT_EQ(f.stock(), "4");
    }
}

// Inside a change the transaction holds the file: a whole read takes no lock
// of its own (no savepoint, nothing to release that could fail), and still
// reads every row whole, a field too long for its buffer among them.
TEST(WriteTransaction, AReadInsideAChangeTakesNoLockOfItsOwn) {
    WriteFixture f;
    const QString longText = QStringLiteral("Длинный «комментарий» д'Арк 😀 ").repeated(40);
    f.env.exec("INSERT INTO Others (ID,Nam,UGR,Val,Comment) WITH RECURSIVE c(x) AS (SELECT 3 UNION ALL "
               "SELECT x+1 FROM c WHERE x<150) SELECT x,'Деталь '||x,'Реле',x,'к'||x FROM c");
    f.env.exec(fillSql("UPDATE Others SET Comment='%1' WHERE ID=100", {longText}));
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    const QString select = "SELECT ID,Comment FROM Others WHERE ID>=2 ORDER BY ID";
    QStringList ran;
    Database::setStatementHook([&ran](const QString& sql) { ran << sql; });
    const WriteResult done = runWriteTransaction(f.db, [&](WriteSteps& steps) {
        const QueryResult read = steps.query(select);
        EXPECT_EQ(read.error, DbCode::Ok);
        EXPECT_EQ(read.rows.size(), 149);
        EXPECT_EQ(read.fields(98), (QStringList{"100", longText}));
        EXPECT_EQ(read.fields(148), (QStringList{"150", "к150"}));
        steps.execute(kTake);
        return 0;
    });
    Database::setStatementHook(nullptr);
    EXPECT_TRUE(done.committed());
    EXPECT_EQ(ran, (QStringList{"BEGIN IMMEDIATE", select, kTake, "COMMIT"}));
    EXPECT_EQ(f.stock(), "4");
    EXPECT_TRUE(f.fileIsFree());
}

// A change finds the file at the path no longer the one its connection
// opened (a backup copied over it, another instance's import moving it
// aside, or no file there any more): nothing is written anywhere, it fails
// as a connection that cannot be made does, and the connection is made to
// the file at the path for what follows.
TEST(WriteTransaction, AChangeWritesOnlyIntoTheFileAtThePath) {
    for (const test::Swap how : {test::Swap::Replaced, test::Swap::MovedAside, test::Swap::Gone}) {
        SCOPED_TRACE(test::swapName(how));
        WriteFixture f;
        const QString backup = f.env.folder() + "Копии; склада/Korvane.mdb";
        ASSERT_TRUE(QDir().mkpath(f.env.folder() + "Копии; склада"));
        ASSERT_TRUE(test::makeDatabase(backup));
        const QString backupConnection = connectionStringFor(backup);
        {
            Database arrange(backupConnection);
            ASSERT_EQ(arrange.open(), DbCode::Ok);
            ASSERT_TRUE(arrange.execute("INSERT INTO Others (ID,Nam,UGR,Val) VALUES (2,'Реле «РЭС-9» 😀','Реле',50)").ok());
        }
        ASSERT_EQ(f.db.open(), DbCode::Ok);
        const QString aside = test::swapDatabaseFile(f.env.dbPath(), how, backup);
        ASSERT_EQ(aside.isEmpty(), how == test::Swap::Replaced);

        const WriteResult stale = runWriteTransaction(f.db, [](WriteSteps& steps) {
            steps.execute(kTake);
            return 0;
        });
        EXPECT_EQ(stale.error, DbCode::ConnectFailed);
        EXPECT_FALSE(stale.committed());
        if (!aside.isEmpty()) {
            const QString asideConnection = connectionStringFor(aside);
            Database old(asideConnection);
            ASSERT_EQ(old.open(), DbCode::Ok);
            EXPECT_EQ(old.query("SELECT Val FROM Others WHERE ID=2").fields(0), QStringList{"5"});
        }
        if (how == test::Swap::Gone) {
            EXPECT_FALSE(QFile::exists(f.env.dbPath()));
            EXPECT_FALSE(f.db.isConnected());
            EXPECT_EQ(f.db.open(), DbCode::ConnectFailed);
            continue;
        }
        EXPECT_EQ(f.stock(), "50");
        // Connected to the file at the path: the next change goes there.
        EXPECT_TRUE(f.db.isConnected());
        EXPECT_TRUE(runWriteTransaction(f.db, [](WriteSteps& steps) {
                        steps.execute(kTake);
                        return 0;
                    }).committed());
        EXPECT_EQ(f.stock(), "49");
    }
}

// A step scheduled on one connection never writes through another made
// after it: not after an import or new settings of this program (every
// component to connect afresh), nor after another step's open() found the
// file replaced. Scheduled afresh, it writes.
TEST(WriteTransaction, AStepScheduledBeforeAReconnectNeverWritesAfterIt) {
    const struct {
        const char* what;
        std::function<void(WriteFixture&)> meanwhile;
    } cases[] = {
        {"every component to connect afresh", [](WriteFixture&) { Database::reconnectAll(); }},
        {"made afresh by another step's open", [](WriteFixture& f) {
             Database::reconnectAll();
             ASSERT_EQ(f.db.open(), DbCode::Ok);
         }},
        {"another Driver_SQL", [](WriteFixture& f) { f.env.shared.driverSql += "StepAPI=0;"; }},
        {"the file replaced, then opened afresh", [](WriteFixture& f) {
             const QString copy = f.env.folder() + "копия.mdb";
             ASSERT_TRUE(QFile::copy(f.env.dbPath(), copy));
             ASSERT_TRUE(test::swapDatabaseFile(f.env.dbPath(), test::Swap::Replaced, copy).isEmpty());
             ASSERT_EQ(f.db.open(), DbCode::Ok);
         }},
    };
    const auto take = [](WriteSteps& steps) {
        steps.execute(kTake);
        return 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFixture f;
        ASSERT_EQ(f.db.open(), DbCode::Ok);
        const std::uint64_t scheduled = f.db.generation();
        ASSERT_NE(scheduled, 0u);
        c.meanwhile(f);
        const WriteResult late = runWriteTransaction(f.db, scheduled, take);
        EXPECT_EQ(late.error, DbCode::ConnectFailed);
        EXPECT_EQ(f.stock(), "5");
        ASSERT_EQ(f.db.open(), DbCode::Ok);
        EXPECT_NE(f.db.generation(), scheduled);
        EXPECT_TRUE(runWriteTransaction(f.db, f.db.generation(), take).committed());
        EXPECT_EQ(f.stock(), "4");
    }
    // Without anything between, a scheduled step writes; closed, it does nothing.
    WriteFixture f;
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    EXPECT_TRUE(runWriteTransaction(f.db, f.db.generation(), take).committed());
    const std::uint64_t before = f.db.generation();
    f.db.close();
    EXPECT_EQ(f.db.generation(), 0u);
    EXPECT_TRUE(runWriteTransaction(f.db, before, take).notConnected());
    EXPECT_EQ(f.stock(), "4");
}
