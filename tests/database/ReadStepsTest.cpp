#include "database/Database.h"
#include "database/ReadSteps.h"
#include "support/BreakStatements.h"
#include "support/FileLocker.h"
#include "support/TestEnv.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct ReadFixture {
    test::TestEnv env;
    Database db{env.shared.driverSql};

    ReadFixture() {
        env.useDatabase();
        env.exec("INSERT INTO GS (ID,Nam,UGR) VALUES (3,'Реле «РЭС-9» 😀','Others'),(4,'Д''Артаньян','Others'),"
                 "(5,'реле «рэс-9» 😀','Chips')");
    }
    // Another program can write at once: nothing of ours holds the file.
    bool fileIsFree() {
        test::FileLocker other(env.dbPath(), test::Hold::Exclusive);
        return other.locked();
    }
};

QStringList idsOf(const QueryResult& r) {
    QStringList ids;
    for (const DbRow& row : r.rows) ids << row.fields;
    return ids;
}

}  // namespace

// The checks made before a change's boxes read only: they find a name
// letter case aside, in Cyrillic too, and leave the file free for every
// other program; nothing of theirs begins a transaction.
TEST(ReadSteps, ChecksOutsideAnyTransactionFindNamesIgnoringCaseAndHoldNothing) {
    ReadFixture f;
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    QStringList heard;
    Database::setStatementHook([&heard](const QString& sql) { heard << sql; });
    ReadSteps steps(f.db);
    const QueryResult relay = steps.queryIgnoringCase("ID", "GS", "UGR='Others'", "Nam", "РЕЛЕ «рэс-9» 😀");
    const QueryResult quoted = steps.queryIgnoringCase("ID", "GS", "", "Nam", "д'артаньян");
    const QueryResult none = steps.query("SELECT ID FROM GS WHERE Nam='Архивные'");
    Database::setStatementHook(nullptr);

    EXPECT_EQ(idsOf(relay), QStringList{"3"});
    EXPECT_EQ(idsOf(quoted), QStringList{"4"});
    EXPECT_EQ(none.error, DbCode::NoData);  // an answer, not a failure
    EXPECT_FALSE(steps.failed());
    EXPECT_EQ(heard.filter(QRegularExpression("^(BEGIN|COMMIT|ROLLBACK)")), QStringList{});
    EXPECT_TRUE(f.fileIsFree());
}

// After a check that failed, the checks that follow run nothing and report
// that failure, so the caller looks once at the end.
TEST(ReadSteps, AfterAFailedCheckTheNextOnesRunNothingAndReportIt) {
    ReadFixture f;
    ASSERT_EQ(f.db.open(), DbCode::Ok);
    const QString first = "SELECT ID FROM GS WHERE UGR='Others'";
    const QString second = "SELECT ID FROM GS WHERE UGR='Chips'";
    QStringList heard;
    test::BreakStatements breaks({first});
    ReadSteps steps(f.db);
    const QueryResult a = steps.query(first);
    Database::setStatementHook([&heard](const QString& sql) { heard << sql; });
    const QueryResult b = steps.query(second);

    EXPECT_EQ(breaks.broken(), QStringList{first});
    EXPECT_EQ(a.error, DbCode::ExecuteFailed);
    EXPECT_EQ(b.error, DbCode::ExecuteFailed);
    EXPECT_TRUE(b.rows.isEmpty());
    EXPECT_EQ(heard, QStringList{});
    EXPECT_TRUE(steps.failed());
    EXPECT_EQ(steps.error(), DbCode::ExecuteFailed);
}
