#include "database/Database.h"
#include "database/StatementMask.h"
#include "support/BreakStatements.h"
#include "support/FileLocker.h"
#include "support/HostileTexts.h"
#include "support/LinkedFolders.h"
#include "support/LockWaits.h"
#include "support/LongPaths.h"
#include "support/SwapDatabaseFile.h"
#include "support/TestEnv.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace velmora;

TEST(Database, NotConnectedDoesNothingAndEmptyDriverFailsWith1003) {
    test::TestEnv env;
    Database db(env.shared.driverSql);
    EXPECT_EQ(db.query("SELECT ID FROM GS").error, Database::NotConnected);
    EXPECT_EQ(db.execute("DELETE FROM GS").error, Database::NotConnected);
    EXPECT_EQ(db.open(), DbCode::ConnectFailed);
    EXPECT_EQ(db.openErrors().last(), DbCode::ConnectFailed);
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM GS"), "1");
}

TEST(Database, MissingFileIsNotCreated) {
    test::TestEnv env(false);
    env.shared.driverSql = connectionStringFor(env.folder() + "Korvane.mdb");
    Database db(env.shared.driverSql);
    EXPECT_EQ(db.open(), DbCode::ConnectFailed);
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
    EXPECT_EQ(r.fields(0), (QStringList{"КТ315", "Транзисторы", "12", "Error", "470.0", "<NULL>", "0.25", "2"}));
    EXPECT_EQ(r.rows[0].hasData, (QList<bool>{true, true, true, false, true, false, true, true}));
    EXPECT_EQ(db.query("SELECT Par1/10 FROM Others WHERE ID=2").fields(0), QStringList{"47.0"});
}

TEST(Database, ErrorsAreCodes) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_EQ(db.query("SELECT ID FROM GS WHERE ID=99").error, DbCode::NoData);
    // A failure keeps what the driver said of it.
    const QueryResult noTable = db.query("SELECT Nope FROM Nowhere");
    EXPECT_EQ(noTable.error, DbCode::ExecuteFailed);
    EXPECT_EQ(noTable.sqlState, "HY000");
    EXPECT_TRUE(noTable.message.contains("no such table: Nowhere")) << noTable.message.toStdString();
    const ExecResult noUpdate = db.execute("UPDATE Nowhere SET X=1");
    EXPECT_EQ(noUpdate.error, DbCode::ExecuteFailed);
    EXPECT_EQ(noUpdate.sqlState, "HY000");
    EXPECT_TRUE(noUpdate.message.contains("Nowhere")) << noUpdate.message.toStdString();
    const ExecResult none = db.execute("UPDATE Others SET Val=5 WHERE ID=99");
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.affected, 0);
    EXPECT_TRUE(none.sqlState.isEmpty());
    EXPECT_EQ(db.execute("UPDATE Others SET Val=5 WHERE ID=1").affected, 1);
}

TEST(Database, QuotedTextIsStoredAndFoundAgain) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString name = "Д'Артаньян ~ 50%";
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
    ASSERT_TRUE(locker.waitForStarted(-1));
    locker.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    ASSERT_TRUE(locker.waitForReadyRead(-1));
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    // Counted steps of half a second stand for the time: four tries.
    const test::CountedLockTime counted(500);
    const ExecResult r = db.execute("UPDATE GS SET Nam='x' WHERE ID=1");
    EXPECT_EQ(r.error, DbCode::ExecuteFailed);
    EXPECT_TRUE(r.lockedOut);
    // It waited the connection's Timeout, tried again all along: it gave up
    // when that was spent instead of freezing in the driver.
    EXPECT_EQ(db.lastLockWait().allowedMs, 2000);
    EXPECT_EQ(db.lastLockWait().tries, 4);
    locker.write("ROLLBACK;\n.quit\n");
    locker.closeWriteChannel();
    locker.waitForFinished(-1);
}

TEST(Database, EveryUnicodeTextIsStoredAndReadBackExactly) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    int id = 10;
    for (const auto& [label, text] : test::hostileTexts()) {
        SCOPED_TRACE(label);
        ++id;
        ASSERT_TRUE(db.execute(fillSql("INSERT INTO Others (ID,Nam,UGR,Val,Comment) VALUES (%1,'%2','Г','1','%2')",
                                       {QString::number(id), text}))
                        .ok());
        const QueryResult r = db.query(fillSql("SELECT Nam,Comment FROM Others WHERE Nam='%1'", {text}));
        ASSERT_EQ(r.error, DbCode::Ok);
        ASSERT_EQ(r.rows.size(), 1) << "the stored text is found again by itself";
        EXPECT_TRUE(r.fields(0).at(0) == text) << "read back " << r.fields(0).at(0).size() << " of " << text.size();
        EXPECT_TRUE(r.fields(0).at(1) == text);
        // A prepared query with the text as its parameter finds the same row.
        auto prepared = db.prepare("SELECT Comment FROM Others WHERE Nam=?");
        ASSERT_TRUE(prepared->ok());
        const QueryResult p = prepared->run(text);
        ASSERT_EQ(p.error, DbCode::Ok);
        EXPECT_TRUE(p.fields(0).at(0) == text);
    }
    // Characters are counted as characters by the database too: one emoji is one.
    EXPECT_EQ(db.query(fillSql("SELECT length('%1')", {QString::fromUcs4(U"\U0001F600\U0001D518")})).fields(0),
              QStringList{"2"});
}

TEST(Database, TextBytesRoundTrip) {
    for (const auto& [label, text] : test::hostileTexts()) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(textFromStored(storedBytes(text)) == text);
        // Every valid text is stored as its exact UTF-8 bytes.
        EXPECT_TRUE(storedBytes(text) == text.toUtf8());
    }
    // Plain UTF-8 stays plain UTF-8 in the file.
    EXPECT_EQ(storedBytes(QStringLiteral("Ж😀")), QByteArray("\xD0\x96\xF0\x9F\x98\x80"));
    // No valid UTF-8 holds a NUL or a lone surrogate: they are stored as U+FFFD
    // (no longer C0 80 and ED A0 80, which other readers of the file took apart).
    EXPECT_EQ(storedBytes(QString(QChar(0))), QByteArray("\xEF\xBF\xBD"));
    EXPECT_EQ(storedBytes(QString(QChar(0xD800))), QByteArray("\xEF\xBF\xBD"));
    for (const auto& [label, typed, kept] : test::unstorableTexts()) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(storedBytes(typed) == kept.toUtf8());
        EXPECT_TRUE(textFromStored(storedBytes(typed)) == kept);
    }
    // Broken bytes read as replacement characters, not as a cut text, and so
    // do the two forms older files may hold.
    EXPECT_EQ(textFromStored(QByteArray("a\xFF" "b")), QString("a") + QChar(0xFFFD) + "b");
    const QString fromOldNul = textFromStored(QByteArray("a\xC0\x80" "b"));
    EXPECT_FALSE(fromOldNul.contains(QChar(0)));
    EXPECT_TRUE(fromOldNul.startsWith('a') && fromOldNul.endsWith('b') && fromOldNul.contains(QChar(0xFFFD)));
    const QString fromOldSurrogate = textFromStored(QByteArray("a\xED\xA0\x80" "b"));
    EXPECT_FALSE(std::any_of(fromOldSurrogate.begin(), fromOldSurrogate.end(), [](QChar c) { return c.isSurrogate(); }));
    EXPECT_TRUE(fromOldSurrogate.contains(QChar(0xFFFD)));
}

// What another reader of the file (the sqlite3 shell) finds is valid UTF-8:
// a valid text byte for byte, a NUL or a lone surrogate as U+FFFD.
TEST(Database, OtherReadersOfTheFileFindValidUtf8) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    QList<std::pair<QString, QString>> texts;  // written, expected in the file
    for (const auto& [label, typed, kept] : test::unstorableTexts()) texts.append({typed, kept});
    texts.append({QStringLiteral("Шоттки «БАТ» 😀 \u00A0\uFEFF"), QStringLiteral("Шоттки «БАТ» 😀 \u00A0\uFEFF")});
    int id = 10;
    for (const auto& [written, expected] : texts) {
        SCOPED_TRACE(id);
        ++id;
        ASSERT_TRUE(db.execute(fillSql("INSERT INTO GS (ID,Nam,UGR) VALUES (%1,'%2','Others')",
                                       {QString::number(id), written})).ok());
        QProcess shell;
        shell.start("sqlite3", {env.dbPath(), QStringLiteral("SELECT hex(Nam) FROM GS WHERE ID=%1").arg(id)});
        ASSERT_TRUE(shell.waitForFinished(-1));
        EXPECT_EQ(shell.readAllStandardOutput().trimmed(), expected.toUtf8().toHex().toUpper());
        EXPECT_TRUE(db.query(QStringLiteral("SELECT Nam FROM GS WHERE ID=%1").arg(id)).fields(0).value(0) == expected);
    }
}

// Rows handed over one by one as the driver steps them hold the same fields as
// a whole read: any stored bytes, well-formed or not, read as textFromStored
// decodes them, also past one read chunk and past the bound buffer of a field
// (128 bytes with its closing zero), with a character across its end.
TEST(Database, StreamedRowsHoldTheFieldsOfAWholeRead) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QList<QByteArray> samples = {
        "plain", "\xD0\x96\xF0\x9F\x98\x80 \xC2\xAB'\xC2\xBB",  // Cyrillic, emoji, quotes
        "\xC0\x80", "a\xC0\x80" "b",                            // a zero character as stored
        "\xED\xA0\x80", "x\xED\xB0\x80",                          // lone surrogates
        "\xFF", "\x80z", "\xE0\x80\x80", "\xC1\xBF", "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xD0",
        QByteArray(511, 'x') + "\xF0\x9F\x98\x80" + QByteArray(700, 'y'),  // across chunk borders
        QByteArray(300, 'z') + QString(400, QChar(0x0416)).toUtf8() + "\xED\xA0\x80",
        QByteArray(127, 'x'), QByteArray(128, 'x'), QByteArray(126, 'x') + "\xD0\x96",
        QByteArray(125, 'x') + "\xD0\x96", QByteArray(125, 'x') + "\xF0\x9F\x98\x80",
        QByteArray(124, 'x') + "\xF0\x9F\x98\x80", QString(64, QChar(0x0416)).toUtf8(),
        QString(63, QChar(0x0416)).toUtf8() + "\xFF", QByteArray(126, 'x') + "\xD0",
    };
    env.exec("BEGIN");
    for (int i = 0; i < samples.size(); ++i)
        env.exec(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val) VALUES (%1,CAST(X'%2' AS TEXT),'',NULL)")
                     .arg(i + 10)
                     .arg(QString::fromLatin1(samples[i].toHex())));
    env.exec("COMMIT");
    const QString select = "SELECT Nam,UGR,Val,ID FROM Others WHERE ID>=10 ORDER BY ID";
    const QueryResult whole = db.query(select);
    ASSERT_EQ(whole.error, DbCode::Ok);
    ASSERT_EQ(whole.rows.size(), samples.size());
    int r = 0;
    const QueryResult streamed = db.queryRows(select, [&](const DbRowView& row) {
        ASSERT_LT(r, samples.size());
        ASSERT_EQ(row.size(), 4);
        EXPECT_TRUE(row.field(0) == textFromStored(samples[r])) << "sample " << r;
        EXPECT_EQ(row.field(1), QStringLiteral("Error"));
        EXPECT_EQ(row.field(2), QStringLiteral("<NULL>"));
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(row.field(c) == whole.fields(r).at(c)) << "sample " << r << " field " << c;
            EXPECT_EQ(row.hasData(c), whole.rows[r].hasData.at(c));
        }
        ++r;
    });
    EXPECT_EQ(streamed.error, DbCode::Ok);
    EXPECT_EQ(streamed.fieldErrors, 0);
    EXPECT_TRUE(streamed.rows.isEmpty()) << "nothing kept";
    EXPECT_EQ(r, samples.size());

    // No row and a failed statement give the codes a whole read gives.
    int calls = 0;
    const auto count = [&calls](const DbRowView&) { ++calls; };
    EXPECT_EQ(db.queryRows("SELECT ID FROM Others WHERE ID=-1", count).error, DbCode::NoData);
    EXPECT_EQ(db.queryRows("SELECT Nope FROM Nowhere", count).error, DbCode::ExecuteFailed);
    EXPECT_EQ(calls, 0);
    db.close();
    EXPECT_EQ(db.queryRows(select, count).error, Database::NotConnected);
}

// A whole read goes in blocks of rows; a field longer than its buffer
// anywhere in a block (its first row, its middle, its last, the last partial
// block) still reads as stored, as do the rows after it, each exactly once and
// in order, with NULL and empty texts as the component gives them. Inside a
// read or write transaction the connection reads the same, and afterwards it
// holds nothing that keeps another program from writing.
TEST(Database, LongFieldsAnywhereInABlockReadWholeAndInOrder) {
    test::TestEnv env;
    env.useDatabase();
    constexpr int rows = 300;  // several blocks and a part of one
    const auto shortText = [](int i) {
        return i % 7 == 0 ? QByteArray() : "Деталь «" + QByteArray::number(i) + "» 😀";
    };
    env.exec("BEGIN");
    for (int i = 0; i < rows; ++i)
        env.exec(QStringLiteral("INSERT INTO Others (ID,Nam,UGR,Val,Comment) VALUES (%1,%2,%3,%4,'')")
                     .arg(i + 2)
                     .arg(shortText(i).isEmpty() ? QStringLiteral("NULL")
                                                 : "CAST(X'" + QString::fromLatin1(shortText(i).toHex()) + "' AS TEXT)")
                     .arg(i % 7 == 0 ? QStringLiteral("NULL") : QStringLiteral("'Группа %1'").arg(i % 5))
                     .arg(i));
    env.exec("COMMIT");
    const QList<QByteArray> longTexts = {
        QByteArray(126, 'x') + "\xD0\x96",                   // a character across the buffer's end
        QByteArray(125, 'y') + "\xF0\x9F\x98\x80" + "хвост",  // four bytes across it
        QString(70000, QChar(0x0416)).toUtf8() + "'«»'",      // over 64 KiB
    };
    // Rows of the result holding a long field: each edge of blocks of 64, 128
    // and 256 rows, a block's middle, the last partial block, and several.
    const QList<QList<int>> cases = {{0},   {30},  {63},  {64},     {127},
                                     {128}, {255}, {256}, {290},    {rows - 1},
                                     {5, 6, 64, 299}};
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString select = "SELECT Nam,UGR,Val,Comment,ID FROM Others WHERE ID>=2 ORDER BY Val";
    for (const QList<int>& at : cases) {
        for (int t = 0; t < longTexts.size(); ++t) {
            SCOPED_TRACE(testing::Message() << "long at " << at.first() << " of " << at.size() << ", text " << t);
            env.exec("UPDATE Others SET Comment=''");
            for (int i : at)
                env.exec(QStringLiteral("UPDATE Others SET Comment=CAST(X'%1' AS TEXT) WHERE ID=%2")
                             .arg(QString::fromLatin1(longTexts[t].toHex()))
                             .arg(i + 2));
            QList<QStringList> expected;
            for (int i = 0; i < rows; ++i)
                expected.append({shortText(i).isEmpty() ? QStringLiteral("<NULL>") : QString::fromUtf8(shortText(i)),
                                 i % 7 == 0 ? QStringLiteral("<NULL>") : QStringLiteral("Группа %1").arg(i % 5),
                                 QString::number(i),
                                 at.contains(i) ? QString::fromUtf8(longTexts[t]) : QStringLiteral("Error"),
                                 QString::number(i + 2)});
            QList<QStringList> streamed;
            const QueryResult r = db.queryRows(select, [&](const DbRowView& row) {
                QStringList fields;
                for (int f = 0; f < row.size(); ++f) fields << row.field(f).toString();
                EXPECT_EQ(row.hasData(3), at.contains(int(streamed.size())));
                streamed.append(fields);
            });
            EXPECT_EQ(r.error, DbCode::Ok);
            EXPECT_EQ(r.fieldErrors, 0);
            EXPECT_TRUE(streamed == expected);
            const QueryResult whole = db.query(select);
            ASSERT_EQ(whole.rows.size(), rows);
            for (int i = 0; i < rows; ++i) EXPECT_EQ(whole.fields(i), expected.at(i)) << "row " << i;
            // Nothing is held: another program writes at once.
            test::FileLocker other(env.dbPath());
            EXPECT_TRUE(other.locked());
        }
    }
    // In a read transaction and in a write transaction alike; the write
    // transaction stays the caller's to roll back.
    const auto longRows = [&] {
        int n = 0;
        db.queryRows(select, [&](const DbRowView& row) { n += row.field(3) == QString::fromUtf8(longTexts.last()); });
        return n;
    };
    ASSERT_EQ(db.beginRead(), DbCode::Ok);
    EXPECT_EQ(longRows(), 4);
    db.endRead();
    ASSERT_TRUE(db.execute("BEGIN IMMEDIATE").ok());
    ASSERT_EQ(db.execute("UPDATE Others SET Comment=Nam WHERE ID=7").affected, 1);
    EXPECT_EQ(longRows(), 3);
    ASSERT_TRUE(db.execute("ROLLBACK").ok());
    EXPECT_EQ(longRows(), 4);
}

TEST(Database, FoldersWithCyrillicBlanksAndSemicolonsWork) {
    test::TestEnv env(false);
    const QStringList folders{"Документы/Склад", "с пробелом и ; точкой с запятой", "л;NoCreat=0;Timeout=1",
                              "100% #1 ?x=1&y", "Ёж 😀"};
    const QStringList before = QDir(env.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& sub : folders) {
        SCOPED_TRACE(sub.toStdString());
        const QString folder = env.folder() + sub + "/";
        ASSERT_TRUE(QDir().mkpath(folder));
        // Missing: the driver must not create it, nor anything beside it.
        env.shared.driverSql = connectionStringFor(folder + "Korvane.mdb");
        Database db(env.shared.driverSql);
        EXPECT_EQ(db.open(), DbCode::ConnectFailed);
        EXPECT_FALSE(QFile::exists(folder + "Korvane.mdb"));
        ASSERT_TRUE(test::makeDatabase(folder + "Korvane.mdb"));
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_TRUE(db.execute("UPDATE GS SET Nam='Склад' WHERE ID=1").ok());
        EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"Склад"});
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Korvane.mdb"});
    }
    // Nothing stray beside the folders (no "!:" or cut-off names).
    QStringList after = QDir(env.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& sub : folders) after.removeAll(sub.section('/', 0, 0));
    EXPECT_EQ(after, before);
}

// The path reaches the driver as its own bytes wherever nothing in it has a
// meaning there; with a ";", which would end the option, as a file URI in
// which only what the URI or the connection string read ("%", "?", "#",
// ";") is escaped, one byte for three.
TEST(Database, TheDriverIsGivenThePathWithOnlyWhatHasAMeaningEscaped) {
    const struct {
        QString path;
        QString name;
    } cases[] = {
        {"/дом/Склад Ивана/{копия} 100% #2 ?x=1/Korvane.mdb", "/дом/Склад Ивана/{копия} 100% #2 ?x=1/Korvane.mdb"},
        {"/дом/ пробелы с краёв /Korvane.mdb ", "/дом/ пробелы с краёв /Korvane.mdb "},
        {"/дом/Склад; 100% #2 ?x=1 {копия}/Korvane.mdb",
         "file:/дом/Склад%3B 100%25 %232 %3Fx=1 {копия}/Korvane.mdb"},
        {"данные/Korvane.mdb", "file:данные/Korvane.mdb"},  // relative: a plain name could read as a URI
        {"//сервер/склад; 1/Korvane.mdb", "file:////сервер/склад%3B 1/Korvane.mdb"},  // not an authority
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(databaseNameFor(c.path), c.name);
        const QString connection = connectionStringFor(c.path);
        EXPECT_TRUE(connection.startsWith("Driver=SQLite3;Database=" + c.name + ";NoCreat=1;")) << connection.toStdString();
        EXPECT_EQ(databasePathOf(connection), c.path);
    }
}

// Names the plain path carries as they are: blanks at either end, a tab and
// a line break, braces, "=", a "%" with hex digits after it, "?", "#" and
// "file:" in the middle. Each opens through the real driver, a missing one
// is not made, the file put in its place is the one read, and nothing else
// appears beside it.
TEST(Database, OddNamesReachTheFileAsTheyAre) {
    test::LongPaths paths;
    const QStringList names{" ведущий пробел.mdb", "хвост .mdb ", "таб\tи\nперевод.mdb", "{скобки} a=b.mdb",
                            "100%41 ?x=1#якорь.mdb", "file:склад.mdb"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = paths.root() + "/Склад Ивана/" + name;
        ASSERT_TRUE(QDir().mkpath(paths.root() + "/Склад Ивана"));
        ASSERT_EQ(databaseNameFor(path), path);
        const QString connection = connectionStringFor(path);
        Database db(connection);
        EXPECT_EQ(db.open(), DbCode::ConnectFailed);
        EXPECT_EQ(QDir(paths.root() + "/Склад Ивана").entryList(QDir::Files), QStringList());
        ASSERT_TRUE(paths.placeDatabase(path));
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_EQ(db.execute("UPDATE GS SET Nam='Склад «" + name + "»' WHERE ID=1").affected, 1);
        EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"Склад «" + name + "»"});
        EXPECT_EQ(QDir(paths.root() + "/Склад Ивана").entryList(QDir::Files), QStringList{name});
        // Another file put in its place is the one read next.
        const QString other = paths.root() + "/другая.mdb";
        ASSERT_TRUE(paths.placeDatabase(other));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(other, path));
        EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"-"});
        db.close();
        ASSERT_TRUE(QFile::remove(path));
    }
}

// Paths around the two limits. SQLite takes a full path of at most 504 bytes
// (its 512 less room for "-journal"); the driver keeps 511 bytes of the name
// and silently drops the rest. A path without ";" is its own name and opens
// up to SQLite's limit; one with ";" opens while its URI fits the driver.
// Anything longer is refused as too long, and never opens the file a cut
// name would give (here the same path less its last letter).
TEST(Database, PathsOpenUpToTheLongestTheDriverAndSQLiteTake) {
    struct Case {
        const char* label;
        QString marks;
        int bytes;
        bool opens;
    };
    const QList<Case> cases = {
        {"Russian words and blanks, a byte under SQLite's limit", "", 503, true},
        {"at SQLite's limit", "", 504, true},
        {"a byte over SQLite's limit", "", 505, false},
        {"%, #, ? and braces at SQLite's limit", "100% #1 ?x=1 {копия}", 504, true},
        {"a ; at SQLite's limit, its URI at the driver's", "Склад; №1", 504, true},
        {"a ; a byte over SQLite's limit", "Склад; №1", 505, false},
        {"; and %, the URI at the driver's limit", "Склад; 100%", 502, true},
        {"; and %, the URI a byte over the driver's limit", "Склад; 100%", 503, false},
    };
    test::LongPaths paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = paths.fileOfLength(c.bytes, "Korvane.mdb", c.marks);
        const QString folder = QFileInfo(path).path();
        EXPECT_EQ(databasePathTooLong(path), !c.opens);
        const QString connection = connectionStringFor(path);
        Database db(connection);
        // Missing: not made, however long the path.
        EXPECT_EQ(db.open(), DbCode::ConnectFailed);
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_TRUE(paths.placeDatabase(path));
        if (c.opens) {
            ASSERT_EQ(db.open(), DbCode::Ok);
            ASSERT_EQ(db.execute("UPDATE GS SET Nam='Длинный «путь» 😀' WHERE ID=1").affected, 1);
            EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"Длинный «путь» 😀"});
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Korvane.mdb"});
        } else {
            ASSERT_TRUE(paths.placeDatabase(path.chopped(1)));
            EXPECT_EQ(db.open(), DbCode::ConnectFailed);
            EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").error, Database::NotConnected);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Korvane.md", "Korvane.mdb"}));
        }
    }
}

// The full path of a database file is made as the kernel and SQLite follow
// the path: a linked folder first, then the ".." after it, whether or not
// the file or its folder is there yet (taking ".." out by its letters would
// name a file in another folder, here one that holds a database too); past
// a missing folder the names stay as written, a ".." there leading nowhere.
TEST(Database, TheFullPathFollowsALinkedFolderBeforeTheDotDotAfterIt) {
    test::TestEnv env(false);
    const test::LinkedFolders f(env.folder());
    const QString real = f.deep("база данных");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(f.byLetters("база данных")));
    ASSERT_TRUE(test::makeDatabase(f.byLetters("база данных/Korvane.mdb")));
    struct Case {
        QString path;
        QString full;
    };
    const QList<Case> cases = {
        {f.roundabout("база данных/Korvane.mdb"), real + "/Korvane.mdb"},
        {f.roundabout("нет такой папки/Korvane.mdb"), f.deep("нет такой папки/Korvane.mdb")},
        {f.byLetters("нет такой папки/../Korvane.mdb"), f.byLetters("нет такой папки/../Korvane.mdb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(databaseFullPath(c.path).toStdString(), c.full.toStdString());
    }
    // Once the file is there, the connection opens the file the full path names.
    ASSERT_TRUE(test::makeDatabase(real + "/Korvane.mdb"));
    {
        const QString connection = connectionStringFor(f.roundabout("база данных/Korvane.mdb"));
        Database db(connection);
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_EQ(db.execute("UPDATE GS SET Nam='по ссылке «😀»' WHERE ID=1").affected, 1);
    }
    const QString connection = connectionStringFor(databaseFullPath(f.roundabout("база данных/Korvane.mdb")));
    Database db(connection);
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"по ссылке «😀»"});
}

// A folder named in cp1251 (not UTF-8): its path, with the bytes kept as the
// system gives them, is named to the driver by a file URI that escapes each
// such byte, so every way to it opens the file there, never the one in the
// folder beside it named by the U+FFFD that Qt reads those bytes as; its
// length is counted in the bytes SQLite counts; and the file in use is
// looked at by those bytes (a file put in its place is another).
TEST(Database, AFolderNamedInAnotherEncodingOpensByItsBytes) {
    test::TestEnv env(false);
    const test::UndecodedFolder f(env.folder());
    const QString real = resolvedPath(f.link());
    ASSERT_TRUE(test::makeDatabase(f.throughLink("Korvane.mdb")));
    ASSERT_TRUE(test::makeDatabase(f.lookalike() + "/Korvane.mdb"));
    const auto mark = [](const QString& path, const QString& name) {
        const QString connection = connectionStringFor(path);
        Database db(connection);
        return db.open() == DbCode::Ok && db.execute(fillSql("UPDATE GS SET Nam='%1' WHERE ID=1", {name})).affected == 1;
    };
    ASSERT_TRUE(mark(f.throughLink("Korvane.mdb"), "в «старой» папке"));
    ASSERT_TRUE(mark(f.lookalike() + "/Korvane.mdb", "не та папка"));
    // A name longer than the driver keeps, through the link: named by its full path.
    QString roundabout = f.link();
    while (roundabout.toUtf8().size() <= kMaxDatabaseNameBytes) roundabout += "/.";
    // A file whose URI is as long as the driver keeps: each byte that is not
    // UTF-8 takes three there ("%D1").
    QByteArray atLimit = f.realBytes() + '/' + QByteArray(200, 'x');
    ASSERT_EQ(::mkdir(atLimit.constData(), 0755), 0);
    const int room = kMaxDatabaseNameBytes - int(databaseUri(pathFromBytes(atLimit + "//Korvane.mdb")).toUtf8().size());
    atLimit += '/' + QByteArray(room, 'y');
    ASSERT_EQ(::mkdir(atLimit.constData(), 0755), 0);
    ASSERT_TRUE(QFile::copy(f.throughLink("Korvane.mdb"),
                            f.link() + QString::fromLatin1(atLimit.mid(f.realBytes().size())) + "/Korvane.mdb"));
    ASSERT_EQ(databaseNameFor(pathFromBytes(atLimit) + "/Korvane.mdb").toUtf8().size(), kMaxDatabaseNameBytes);
    struct Case {
        const char* label;
        QString path;
        QString full;
    };
    const QList<Case> cases = {
        {"in the folder", real + "/Korvane.mdb", real + "/Korvane.mdb"},
        {"through the link", f.throughLink("Korvane.mdb"), real + "/Korvane.mdb"},
        {"through the link, longer than the driver keeps", roundabout + "/Korvane.mdb", real + "/Korvane.mdb"},
        {"at the driver's limit", pathFromBytes(atLimit) + "/Korvane.mdb", pathFromBytes(atLimit) + "/Korvane.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(databaseFullPath(c.path), c.full);
        EXPECT_FALSE(databasePathTooLong(c.path));
        const QString connection = connectionStringFor(c.path);
        EXPECT_EQ(QString::fromUtf8(connection.toUtf8()), connection) << "the connection string is UTF-8";
        Database db(connection);
        ASSERT_EQ(db.open(), DbCode::Ok);
        EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"в «старой» папке"});
    }
    EXPECT_EQ(databasePathOf(connectionStringFor(real + "/Korvane.mdb")), real + "/Korvane.mdb");
    // Another file put at the path: the connection lets the old one go.
    const QString connection = connectionStringFor(real + "/Korvane.mdb");
    Database db(connection);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const std::uint64_t before = db.generation();
    ASSERT_EQ(::rename(QFile::encodeName(f.lookalike() + "/Korvane.mdb").constData(),
                       QFile::encodeName(f.throughLink("Korvane.mdb")).constData()),
              0);
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_NE(db.generation(), before);
    EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"не та папка"});
}

// A connection string of one's own that names a file longer than the driver
// keeps is refused, not cut: the cut name would be another file.
TEST(Database, ANameLongerThanTheDriverKeepsIsNotCut) {
    test::LongPaths paths;
    const QString path = paths.fileOfLength(504, "Korvane.mdb");
    ASSERT_TRUE(paths.placeDatabase(path));
    // The name below is 520 bytes: the driver would keep it up to ".../Ko".
    ASSERT_TRUE(paths.placeDatabase(path.chopped(9)));
    const QString connection = "Driver=SQLite3;Database=file://localhost" + path + ";NoCreat=1;";
    ASSERT_EQ(databasePathOf(connection), path);
    Database db(connection);
    EXPECT_EQ(db.open(), DbCode::ConnectFailed);
    EXPECT_EQ(db.openErrors(), (QList<int>{DbCode::ConnectFailed, DbCode::ConnectFailed}));
}

// A connection with a lock timeout short enough for the waits to be over
// soon, the schema read and a look-up prepared before any lock; and how a
// statement that meets another program's lock waits for it.
class DatabaseLock : public ::testing::Test {
protected:
    void connect(int timeoutMs, const QString& options = {}) {
        timeoutMs_ = timeoutMs;
        env.shared.driverSql = test::connectionWithTimeout(databaseUri(env.dbPath()), timeoutMs) + options;
        ASSERT_EQ(db.open(), DbCode::Ok);
        ASSERT_EQ(db.query("SELECT ID FROM GS").error, DbCode::Ok);  // the schema is known
        lookup = db.prepare("SELECT Nam FROM GS WHERE Nam=?");
        ASSERT_TRUE(lookup->ok());
    }

    // Runs a statement that meets the lock while waits are on: it waits out
    // the connection's one Timeout, not less and not twice. Once: it is
    // allowed one Timeout, and the driver fails each try at once, so the
    // component tries it again and again within that (a driver waiting a
    // Timeout itself would use it up at the first try). The wait is measured
    // in counted steps of a quarter Timeout, not in time: four tries, on any
    // machine.
    void expectOneTimeout(const std::function<void()>& statement) {
        const test::CountedLockTime counted(timeoutMs_ / 4);
        const long long waitsBefore = Database::lockWaitCount();
        statement();
        EXPECT_EQ(db.lastLockWait().allowedMs, timeoutMs_);
        EXPECT_EQ(db.lastLockWait().tries, 4);
        EXPECT_EQ(db.lastLockWait().waitedMs, timeoutMs_);
        EXPECT_EQ(Database::lockWaitCount(), waitsBefore + 1);
    }

    test::TestEnv env;
    Database db{env.shared.driverSql};
    std::unique_ptr<PreparedQuery> lookup;

private:
    int timeoutMs_ = 0;
};

TEST_F(DatabaseLock, ALockCostsOneTimeoutPerStatementNotTwo) {
    ASSERT_NO_FATAL_FAILURE(connect(400));
    test::FileLocker lock(env.dbPath());
    ASSERT_TRUE(lock.locked());
    // Changes and reads in turn: each waits out the lock once, none twice and
    // none not at all (a lock held for a moment must not fail a list).
    const struct {
        const char* what;
        std::function<int()> run;
    } statements[] = {
        {"update", [&] { return db.execute("UPDATE GS SET Nam='x' WHERE ID=1").error; }},
        {"select", [&] { return db.query("SELECT Nam FROM GS").error; }},
        {"begin immediate", [&] { return db.execute("BEGIN IMMEDIATE").error; }},
        {"prepared", [&] { return lookup->run("-").error; }},
        {"delete", [&] { return db.execute("DELETE FROM GS WHERE ID=1").error; }},
        {"select again", [&] { return db.query("SELECT COUNT(*) FROM Others").error; }},
    };
    for (const auto& s : statements) {
        SCOPED_TRACE(s.what);
        expectOneTimeout([&] { EXPECT_EQ(s.run(), DbCode::ExecuteFailed); });
    }
}

// With the rows stepped out of the file as they are fetched (StepAPI=1, as the
// default connection string has it) the driver runs a direct read once: a
// read under a lock still waits out one timeout, whole, streamed and
// prepared alike, and rides out a lock held for a moment: it tries again
// once the lock has gone.
TEST_F(DatabaseLock, ASteppedReadWaitsOutOneTimeout) {
    ASSERT_NO_FATAL_FAILURE(connect(400, "StepAPI=1;"));
    const auto none = [](const DbRowView&) {};
    {
        test::FileLocker lock(env.dbPath());
        ASSERT_TRUE(lock.locked());
        // Each read fails after one timeout, its Timeout used up by the
        // component's own tries, not by the driver waiting one of its own at
        // the first.
        const auto failsAfterOneTimeout = [&](const char* what, const std::function<int()>& read) {
            SCOPED_TRACE(what);
            expectOneTimeout([&] { EXPECT_EQ(read(), DbCode::ExecuteFailed); });
        };
        failsAfterOneTimeout("select", [&] { return db.query("SELECT Nam FROM GS").error; });
        failsAfterOneTimeout("streamed", [&] { return db.queryRows("SELECT Nam FROM GS", none).error; });
        failsAfterOneTimeout("prepared", [&] { return lookup->run("-").error; });
        failsAfterOneTimeout("select again", [&] { return db.query("SELECT COUNT(*) FROM Others").error; });
    }
    // The other program lets go as soon as the read has met its lock once.
    env.shared.driverSql = test::connectionWithTimeout(databaseUri(env.dbPath()), test::kUntilReleasedMs) + "StepAPI=1;";
    ASSERT_EQ(db.open(), DbCode::Ok);
    ASSERT_EQ(db.query("SELECT ID FROM GS").error, DbCode::Ok);
    test::LockHeldForAMoment other(env.dbPath());
    ASSERT_TRUE(other.locked());
    const long long waitsBefore = Database::lockWaitCount();
    EXPECT_EQ(db.queryRows("SELECT Nam FROM GS WHERE ID=1", none).error, DbCode::Ok);
    EXPECT_TRUE(other.released());
    EXPECT_EQ(db.lastLockWait().tries, 2);
    EXPECT_EQ(Database::lockWaitCount(), waitsBefore + 1);
}

TEST(Database, AReadWaitsOutALockHeldForAMoment) {
    test::TestEnv env;
    env.shared.driverSql = test::connectionWithTimeout(databaseUri(env.dbPath()), test::kUntilReleasedMs);
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    // The preparation comes first, while the connection has not read the schema yet.
    for (const QString what : {"prepare", "read", "change"}) {
        SCOPED_TRACE(what.toStdString());
        // Another program commits for a moment, as a second instance does:
        // it lets go once the statement has met its lock.
        test::LockHeldForAMoment other(env.dbPath());
        ASSERT_TRUE(other.locked());
        if (what == "prepare") {
            auto lookup = db.prepare("SELECT Nam FROM GS WHERE ID=?");
            ASSERT_TRUE(lookup->ok()) << lookup->error();
            EXPECT_EQ(lookup->run("1").fields(0), QStringList{"-"});
        } else if (what == "change") {
            EXPECT_EQ(db.execute("UPDATE GS SET Nam='после' WHERE ID=1").affected, 1);
        } else {
            const QueryResult r = db.query("SELECT Nam FROM GS WHERE ID=1");
            ASSERT_EQ(r.error, DbCode::Ok);
            EXPECT_EQ(r.fields(0), QStringList{"-"});
        }
        EXPECT_TRUE(other.released());
        EXPECT_EQ(db.lastLockWait().tries, 2);
    }
    EXPECT_EQ(env.scalar("SELECT Nam FROM GS WHERE ID=1"), "после");
}

// The test's stand-in for another program says it holds the lock only when it does.
TEST(Database, ASecondLockerOnALockedFileHoldsNoLock) {
    test::TestEnv env;
    test::FileLocker first(env.dbPath());
    ASSERT_TRUE(first.locked());
    test::FileLocker second(env.dbPath());
    EXPECT_FALSE(second.locked());
}

// The mark a sqlite3 shell prints once everything before it has succeeded
// (-bail ends it at the first failure).
bool shellReached(QProcess& shell, const QByteArray& mark) {
    return shell.waitForReadyRead(-1) && shell.readAllStandardOutput().trimmed() == mark;
}

TEST(Database, AReadTransactionHoldsItsViewAgainstALaterLock) {
    test::TestEnv env;
    env.useDatabase();
    env.exec("INSERT INTO GS (ID,Nam,UGR,Par1) VALUES (2,'Полевые 😀','Transistors','Uси,В')");
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    ASSERT_EQ(db.beginRead(), DbCode::Ok);
    auto q = db.prepare("SELECT Par1 FROM GS WHERE Nam=? AND UGR='Transistors'");
    ASSERT_TRUE(q->ok());
    EXPECT_EQ(q->run("Полевые 😀").fields(0), QStringList{"Uси,В"});

    // Another program takes the write lock and changes the row.
    QProcess other;
    other.start("sqlite3", {"-bail", env.dbPath()});
    ASSERT_TRUE(other.waitForStarted(-1));
    other.write("BEGIN IMMEDIATE;\nUPDATE GS SET Par1='Uкэ «новое»' WHERE ID=2;\nSELECT 'changed';\n");
    ASSERT_TRUE(shellReached(other, "changed"));
    EXPECT_EQ(q->run("Полевые 😀").fields(0), QStringList{"Uси,В"});
    // Its commit is refused while the read is open (the shell has no busy
    // timeout), and the read goes on with what it saw.
    other.write(".bail off\nCOMMIT;\nSELECT 'tried';\n");
    ASSERT_TRUE(shellReached(other, "tried"));
    EXPECT_EQ(q->run("Полевые 😀").fields(0), QStringList{"Uси,В"});
    EXPECT_EQ(q->run("нет такой").error, DbCode::NoData);
    db.endRead();
    // Once the read has ended the change goes in and is seen.
    other.write("COMMIT;\nSELECT 'committed';\n");
    ASSERT_TRUE(shellReached(other, "committed"));
    other.write(".quit\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(-1));
    ASSERT_EQ(db.beginRead(), DbCode::Ok);
    EXPECT_EQ(q->run("Полевые 😀").fields(0), QStringList{"Uкэ «новое»"});
    db.endRead();
    db.endRead();  // harmless twice
    // A reconnect leaves the prepared statement harmless, not dangling.
    env.shared.driverSql += " ";
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_EQ(q->run("Полевые 😀").error, Database::NotConnected);
}

// Every kind of statement tells a failure on another program's lock from any
// other failure; with lock waits off the steps that follow fail at once.
TEST_F(DatabaseLock, AFailureOnALockIsToldAndTheStepsAfterItNeedNotWait) {
    ASSERT_NO_FATAL_FAILURE(connect(600));
    struct Outcome {
        int error;
        bool lockedOut;
    };
    const struct {
        const char* what;
        std::function<Outcome()> run;
    } statements[] = {
        {"update", [&] { const auto r = db.execute("UPDATE GS SET Nam='Шоттки' WHERE ID=1"); return Outcome{r.error, r.lockedOut}; }},
        {"select", [&] { const auto r = db.query("SELECT Nam FROM GS"); return Outcome{r.error, r.lockedOut}; }},
        {"prepared", [&] { const auto r = lookup->run("-"); return Outcome{r.error, r.lockedOut}; }},
        {"begin immediate", [&] { const auto r = db.execute("BEGIN IMMEDIATE"); return Outcome{r.error, r.lockedOut}; }},
    };
    // Without a lock a broken statement is no lock failure.
    EXPECT_FALSE(db.execute("UPDATE Nowhere SET X=1").lockedOut);
    EXPECT_FALSE(db.query("SELECT Nope FROM GS").lockedOut);
    {
        test::FileLocker lock(env.dbPath());
        ASSERT_TRUE(lock.locked());
        for (const bool waits : {true, false, true}) {
            db.setLockWaits(waits);
            EXPECT_EQ(db.lockWaits(), waits);
            for (const auto& s : statements) {
                SCOPED_TRACE(std::string(s.what) + (waits ? ", waiting" : ", not waiting"));
                const auto failsOnTheLock = [&] {
                    const Outcome o = s.run();
                    EXPECT_EQ(o.error, DbCode::ExecuteFailed);
                    EXPECT_TRUE(o.lockedOut);
                };
                // Waiting, it waits its one Timeout; not waiting, it is
                // tried once and not again.
                if (waits) {
                    expectOneTimeout(failsOnTheLock);
                } else {
                    const long long waitsBefore = Database::lockWaitCount();
                    failsOnTheLock();
                    EXPECT_EQ(db.lastLockWait().allowedMs, 0);
                    EXPECT_EQ(db.lastLockWait().tries, 1);
                    EXPECT_EQ(Database::lockWaitCount(), waitsBefore);
                }
            }
        }
        db.setLockWaits(false);
        // A reconnect keeps the setting.
        env.shared.driverSql += " ";
        ASSERT_EQ(db.open(), DbCode::Ok);
        EXPECT_FALSE(db.lockWaits());
        EXPECT_TRUE(db.execute("UPDATE GS SET Nam='Шоттки' WHERE ID=1").lockedOut);
        EXPECT_EQ(db.lastLockWait().tries, 1);
        EXPECT_EQ(db.lastLockWait().allowedMs, 0);
    }
    // Once the lock is gone the same steps go through, waits off or on.
    EXPECT_EQ(db.execute("UPDATE GS SET Nam='Шоттки' WHERE ID=1").affected, 1);
    db.setLockWaits(true);
    const QueryResult r = db.query("SELECT Nam FROM GS");
    ASSERT_EQ(r.error, DbCode::Ok);
    EXPECT_FALSE(r.lockedOut);
    EXPECT_EQ(r.fields(0), QStringList{"Шоттки"});
}

// The end of a read that the driver refuses (the ROLLBACK of a read
// transaction, the release of the savepoint that held a read's lock) leaves
// no connection inside it: another program writes at once, the read that
// ended so fails with what was said, and the connection reads on.
TEST(Database, AReadsEndTheDriverRefusesLeavesTheFileFree) {
    test::TestEnv env;
    env.useDatabase();
    env.exec("INSERT INTO GS (ID,Nam,UGR,Par1) VALUES (2,'Полевые «МОП» 😀','Transistors','Uси;В')");
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString select = "SELECT Nam FROM GS WHERE ID=2";
    const auto fileIsFree = [&] {
        test::FileLocker other(env.dbPath());
        return other.locked();
    };
    {
        test::BreakStatements breaking({"ROLLBACK"});
        ASSERT_EQ(db.beginRead(), DbCode::Ok);
        EXPECT_EQ(db.query(select).fields(0), QStringList{"Полевые «МОП» 😀"});
        db.endRead();
        EXPECT_EQ(breaking.broken(), QStringList{"ROLLBACK"});
    }
    EXPECT_TRUE(fileIsFree());
    EXPECT_TRUE(db.isConnected());
    EXPECT_EQ(db.query(select).fields(0), QStringList{"Полевые «МОП» 😀"});

    QueryResult unreleased;
    int rows = 0;
    {
        test::BreakStatements breaking({"RELEASE velmora_read"});
        unreleased = db.queryRows(select, [&rows](const DbRowView&) { ++rows; });
        EXPECT_EQ(breaking.broken(), QStringList{"RELEASE velmora_read"});
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(unreleased.error, DbCode::ExecuteFailed);
    EXPECT_EQ(unreleased.sqlState, "HY000");
    EXPECT_EQ(unreleased.message, QString::fromUtf8(test::kBrokenStatement));
    EXPECT_TRUE(fileIsFree());
    EXPECT_TRUE(db.isConnected());
    EXPECT_EQ(db.query(select).fields(0), QStringList{"Полевые «МОП» 😀"});
    EXPECT_TRUE(db.execute("UPDATE GS SET Par1='Uкэ;В' WHERE ID=2").ok());
    EXPECT_EQ(env.scalar("SELECT Par1 FROM GS WHERE ID=2"), "Uкэ;В");
}

// Any statement the hook breaks fails with what the hook said, and is not run.
TEST(Database, AStatementTheHookBreaksFailsUnrun) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    const QString update = "UPDATE GS SET Nam='сломано' WHERE ID=1";
    const QString select = "SELECT Nam FROM GS WHERE ID=1";
    auto prepared = db.prepare("SELECT Nam FROM GS WHERE Nam=?");
    ASSERT_TRUE(prepared->ok());
    test::BreakStatements breaking({update, select, "SELECT Nam FROM GS WHERE Nam=?"});
    const ExecResult changed = db.execute(update);
    const QueryResult read = db.query(select);
    const QueryResult run = prepared->run("-");
    EXPECT_EQ(breaking.broken().size(), 3);
    for (const auto& [error, state, message] : {std::tuple{changed.error, changed.sqlState, changed.message},
                                                std::tuple{read.error, read.sqlState, read.message},
                                                std::tuple{run.error, run.sqlState, run.message}}) {
        EXPECT_EQ(error, DbCode::ExecuteFailed);
        EXPECT_EQ(state, "HY000");
        EXPECT_EQ(message, QString::fromUtf8(test::kBrokenStatement));
    }
    EXPECT_EQ(env.scalar(select), "-");
    // Broken once each: run again, they go through.
    EXPECT_EQ(prepared->run("-").fields(0), QStringList{"-"});
    EXPECT_EQ(db.execute(update).affected, 1);
    EXPECT_EQ(db.query(select).fields(0), QStringList{"сломано"});
}

// The file at the path is replaced or moved aside while connections to it are
// open (a backup copied over it, another instance's import): asked to open,
// a connection lets the old file go and connects to the one at the path, or
// reports it missing as at connect; a statement outside a transaction does
// the same by itself. Nothing reads the old file on.
TEST(Database, TheFileInUseIsTheFileAtThePath) {
    for (const test::Swap how : {test::Swap::Replaced, test::Swap::MovedAside, test::Swap::Gone}) {
        SCOPED_TRACE(test::swapName(how));
        test::TestEnv env;
        env.useDatabase();
        env.exec("UPDATE Chips SET Nam='старая «база» 😀' WHERE ID=1");
        const QString backup = env.folder() + "Копии склада/Korvane.mdb";
        ASSERT_TRUE(QDir().mkpath(env.folder() + "Копии склада"));
        ASSERT_TRUE(test::makeDatabase(backup));
        {
            const QString connection = connectionStringFor(backup);
            Database arrange(connection);
            ASSERT_EQ(arrange.open(), DbCode::Ok);
            ASSERT_TRUE(arrange.execute("UPDATE Chips SET Nam='копия «новая» 😀' WHERE ID=1").ok());
        }
        const QString select = "SELECT Nam FROM Chips WHERE ID=1";
        Database opening(env.shared.driverSql), reading(env.shared.driverSql);
        ASSERT_EQ(opening.open(), DbCode::Ok);
        ASSERT_EQ(reading.open(), DbCode::Ok);
        EXPECT_EQ(opening.query(select).fields(0), QStringList{"старая «база» 😀"});
        EXPECT_EQ(reading.query(select).fields(0), QStringList{"старая «база» 😀"});
        const std::uint64_t before = opening.generation();

        test::swapDatabaseFile(env.dbPath(), how, backup);
        if (how == test::Swap::Gone) {
            EXPECT_EQ(opening.open(), DbCode::ConnectFailed);
            EXPECT_EQ(opening.openErrors(), (QList<int>{DbCode::ConnectFailed, DbCode::ConnectFailed}));
            EXPECT_FALSE(opening.isConnected());
            EXPECT_EQ(opening.query(select).error, Database::NotConnected);
            EXPECT_EQ(reading.query(select).error, DbCode::ConnectFailed);
            EXPECT_EQ(reading.execute("UPDATE Chips SET Val=3 WHERE ID=1").error, Database::NotConnected);
            EXPECT_EQ(reading.beginRead(), Database::NotConnected);
            EXPECT_FALSE(QFile::exists(env.dbPath())) << "nothing made in its place";
            continue;
        }
        EXPECT_EQ(opening.open(), DbCode::Ok);
        EXPECT_NE(opening.generation(), before);
        EXPECT_EQ(opening.query(select).fields(0), QStringList{"копия «новая» 😀"});
        EXPECT_EQ(reading.query(select).fields(0), QStringList{"копия «новая» 😀"});
        EXPECT_EQ(reading.execute("UPDATE Chips SET Val=3 WHERE ID=1").affected, 1);
        EXPECT_EQ(env.scalar("SELECT Val FROM Chips WHERE ID=1"), "3");
        // A read transaction and a prepared lookup begin on the file at the path too.
        test::swapDatabaseFile(env.dbPath(), test::Swap::Replaced, backup);
        ASSERT_EQ(reading.beginRead(), DbCode::Ok);
        auto lookup = reading.prepare("SELECT Val FROM Chips WHERE Nam=?");
        ASSERT_TRUE(lookup->ok());
        EXPECT_EQ(lookup->run("копия «новая» 😀").fields(0), QStringList{"0"});
        reading.endRead();
        env.exec("UPDATE Chips SET Val=4 WHERE ID=1");
        test::swapDatabaseFile(env.dbPath(), test::Swap::Replaced, backup);
        auto renewed = reading.prepare("SELECT Val FROM Chips WHERE Nam=?");
        ASSERT_TRUE(renewed->ok());
        EXPECT_EQ(renewed->run("копия «новая» 😀").fields(0), QStringList{"0"});
        // The lookup prepared on the old file went with it.
        EXPECT_EQ(lookup->run("копия «новая» 😀").error, Database::NotConnected);
    }
}

// Every component connects afresh after reconnectAll() (an import or new
// settings of this program's): until it has, it is not connected.
TEST(Database, AfterReconnectAllNoComponentCountsAsConnected) {
    test::TestEnv env;
    env.useDatabase();
    Database db(env.shared.driverSql);
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_TRUE(db.isConnected());
    const std::uint64_t before = db.generation();
    Database::reconnectAll();
    EXPECT_FALSE(db.isConnected());
    ASSERT_EQ(db.open(), DbCode::Ok);
    EXPECT_TRUE(db.isConnected());
    EXPECT_NE(db.generation(), before);
    env.shared.driverSql += " ";
    EXPECT_FALSE(db.isConnected());
    // A statement makes it afresh itself.
    EXPECT_EQ(db.query("SELECT Nam FROM GS WHERE ID=1").fields(0), QStringList{"-"});
    EXPECT_TRUE(db.isConnected());
}
