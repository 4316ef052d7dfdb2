#include "TwoInstances.h"

#include "app/SettingsPage.h"
#include "pages/CategoryPage.h"
#include "support/StockRows.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Another program run once on the file, as the `sqlite3` shell: it opens the
// file, runs `sql` and closes it, with SQLite's usual checkpoint at the close
// when it finds itself the last user. Its output, trimmed.
QString otherProgram(const QString& path, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 failed on " << sql.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

const QString kRows = QStringLiteral("SELECT group_concat(ID||':'||Val||':'||Comment, ' | ') FROM "
                                     "(SELECT * FROM Chips WHERE ID>1 ORDER BY ID)");

// Another tool switched the file to WAL. The program lists a page, its
// settings are saved (the check of the saved settings looks at the file),
// another program changes a part and closes. The program keeps its hold on
// the file all along: the other program leaves the log to it, the program's
// next change is what any other reader sees, its list shows the other
// program's changes, and its exit loses none of them.
TEST(OwnFileLock, aSettingsCheckKeepsTheProgramsHoldOnAWalFile) {
    TestEnv file(false);
    ASSERT_TRUE(makeDatabase(file.dbPath()));
    const QString group = QStringLiteral("Логика «ТТЛ» d'Arc 😀");
    otherProgram(file.dbPath(),
                 QStringLiteral("PRAGMA journal_mode=WAL; "
                                "INSERT INTO GS (ID,Nam,UGR) VALUES (2,%1,'Chips'); "
                                "INSERT INTO Chips (ID,Nam,UGR,Val,Comment) VALUES "
                                "(2,'К155ЛА3',%1,12,'ящик №1'),(3,'NE555 «Т»',%1,40,'полка'),"
                                "(4,'КР580ВМ80А',%1,9,'резерв')")
                     .arg(sqlText(group)));
    ASSERT_EQ(otherProgram(file.dbPath(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    const Category c = Category::Chips;
    {
        Instance a(file.folder(), false);
        a.listParts(c);
        ASSERT_EQ(a.page(c).table()->rowCount(), 3);

        a.window->pageEvent(SettingsPage::kSettingsSaved, {});
        a.env.clock.advance(1100);
        a.seeStatus();
        ASSERT_EQ(a.statusLine(), QStringLiteral("БД успешно подключена"));
        otherProgram(file.dbPath(), QStringLiteral("UPDATE Chips SET Comment='правка «Б» 😀' WHERE ID=3"));

        a.command(c, 2, 3);
        ASSERT_EQ(a.chosen, QStringList{QStringLiteral("Обнулить кол-во")});
        a.env.clock.advance(CategoryPage::kStatementDelayMs);
        a.seeStatus();
        EXPECT_EQ(a.statusLine(), QStringLiteral("Изменения успешно внесены (микросхемы)"));
        EXPECT_EQ(otherProgram(file.dbPath(), kRows),
                  QStringLiteral("2:0:ящик №1 | 3:40:правка «Б» 😀 | 4:9:резерв"));

        otherProgram(file.dbPath(), QStringLiteral("UPDATE Chips SET Val=77 WHERE ID=4"));
        a.listParts(c);
        EXPECT_EQ(a.cellsOf(c, 3).value(3), QStringLiteral("правка «Б» 😀"));
        EXPECT_EQ(a.cellsOf(c, 4).value(2), QStringLiteral("77"));

        a.env.boxes.expect(BoxAnswer::No, QStringLiteral("Хотите сохранить\r\nкопию базы данных перед выходом?"));
        a.closeAndRun();
    }
    EXPECT_EQ(otherProgram(file.dbPath(), kRows), QStringLiteral("2:0:ящик №1 | 3:40:правка «Б» 😀 | 4:77:резерв"));
    EXPECT_EQ(otherProgram(file.dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace
}  // namespace velmora::test
