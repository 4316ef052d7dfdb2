#include "AppTestSupport.h"
#include "ImportTestSupport.h"

#include "app/SettingsPage.h"
#include "app/StartupCheck.h"
#include "database/Database.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kBom = QString(QChar(0xFEFF));
const QString kQuestion =
    QStringLiteral("Включено резервное копирование. Хотите сохранить\r\nкопию базы данных перед выходом?");
const QString kBackedUp = QStringLiteral("Резервное копирование БД выполнено успешно");
const QString kRenumbered = QStringLiteral("Таблицы успешно проиндексированы!");

// A main window whose Settings.ini was saved by an editor: the user's own
// database in a folder of their own, told apart from the one beside the
// program by its Chips rows.
struct EditedShell : Shell {
    EditedShell() {
        env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 0)));
        QObject::connect(window.get(), &MainWindow::closedForGood, [this] { ++closed; });
        EXPECT_TRUE(QDir().mkpath(userFolder));
        EXPECT_TRUE(QDir().mkpath(copies));
        EXPECT_TRUE(makeDatabase(userDatabase()));
        const QString connection = connectionStringFor(userDatabase());
        Database db(connection);
        EXPECT_EQ(db.open(), DbCode::Ok);
        // Numbers with gaps, which the renumbering closes.
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR, Val, Comment) VALUES "
                                              "(5, 'К155ЛА3 «пользователя»', '-', 3, 'склад ''Ивана'' 😀'), "
                                              "(9, 'КР580ВМ80А', '-', 1, '')"))
                        .ok());
    }
    QString userDatabase() const { return userFolder + QStringLiteral("Korvane.mdb"); }
    QList<QStringList> userChips() const {
        return rowsIn(userDatabase(), QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID"));
    }
    // Settings.ini as an editor saves `lines`: a byte-order mark first, CRLF or LF.
    void edited(const QStringList& lines, bool crlf = true) {
        const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        settings(kBom + lines.join(eol) + eol);
    }
    QByteArray settingsBytes() const {
        QFile f(env.folder() + QStringLiteral("Settings.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const QString userFolder = env.folder() + QStringLiteral("Склад «Иван» 📦/");
    const QString copies = env.folder() + QStringLiteral("Копии «склада»/");
    int closed = 0;
};

// A Settings.ini saved by Notepad as "UTF-8 with BOM" is the user's: the
// start-up check opens the database its Base_Path names, and the Settings
// page shows that folder and its boxes as the file holds them. A save keeps
// the mark, one [Main], and every line it does not write as it was; the
// check that follows still finds the user's database.
TEST(IniFilesAsUsersKeepThem, aSettingsFileWithAByteOrderMarkIsTheUsers) {
    for (const bool crlf : {true, false}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        EditedShell s;
        s.edited({QStringLiteral("[Main]"), QStringLiteral("Base_Path=") + s.userFolder,
                  QStringLiteral("Backup_Path=") + s.copies, QStringLiteral("; копии «склада» 😀"),
                  QStringLiteral("BUP=0"), QStringLiteral("IND=1")},
                 crlf);
        const QByteArray before = s.settingsBytes();
        s.start();
        EXPECT_TRUE(s.env.boxes.shown().empty());
        EXPECT_EQ(s.window->startupCheck().lastResult(), 0);
        EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(s.userDatabase()));
        SettingsPage& page = s.window->settingsPage();
        ASSERT_TRUE(page.isLoaded());
        EXPECT_EQ(page.databasePathBox()->text(), s.userFolder);
        EXPECT_EQ(page.backupPathBox()->text(), s.copies);
        EXPECT_FALSE(page.bupBox()->isChecked());
        EXPECT_TRUE(page.indBox()->isChecked());

        page.bupBox()->setChecked(true);
        page.saveButton()->click();
        s.env.clock.advance(2000);
        EXPECT_TRUE(s.env.shared.mesO.text() == SettingsPage::kSavedText ||
                    s.env.shared.mesO.text() == QStringLiteral("БД успешно подключена"))
            << s.env.shared.mesO.text().toStdString();
        EXPECT_TRUE(s.env.boxes.shown().empty());
        const QByteArray eol = crlf ? "\r\n" : "\n";
        EXPECT_EQ(s.settingsBytes(), QByteArray(before).replace("BUP=0" + eol, "BUP=1" + eol));
        EXPECT_EQ(s.settingsBytes().count("[Main]"), 1);
        EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(s.userDatabase()));
    }
}

// The close of a program whose Settings.ini has a byte-order mark and asks
// for both (BUP=1, IND=1): the backup is offered and made of the user's
// database into the folder the file names, and that database is renumbered.
TEST(IniFilesAsUsersKeepThem, theCloseDoesWhatASettingsFileWithAByteOrderMarkAsks) {
    EditedShell s;
    s.edited({QStringLiteral("[Main]"), QStringLiteral("Base_Path=") + s.userFolder,
              QStringLiteral("Backup_Path=") + s.copies, QStringLiteral("BUP=1"), QStringLiteral("IND=1")});
    s.start();
    ASSERT_EQ(s.env.shared.driverSql, connectionStringFor(s.userDatabase()));
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.boxes.expect(BoxAnswer::Ok, kBackedUp);
    s.env.boxes.expect(BoxAnswer::Ok, kRenumbered);
    s.window->close();
    s.env.clock.advance(10000);
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_EQ(s.closed, 1);
    const QStringList backups = QDir(s.copies).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(rowsIn(s.copies + backups.first(), QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID")),
              (QList<QStringList>{{"1", "-"}, {"5", "К155ЛА3 «пользователя»"}, {"9", "КР580ВМ80А"}}));
    EXPECT_EQ(s.userChips(), (QList<QStringList>{{"1", "-"}, {"2", "К155ЛА3 «пользователя»"}, {"3", "КР580ВМ80А"}}));
    EXPECT_EQ(rowsIn(s.env.dbPath(), QStringLiteral("SELECT ID, Nam FROM Chips ORDER BY ID")),
              (QList<QStringList>{{"1", "-"}}));
}

// "Восстановить базу данных" with a Setup.ini saved with a byte-order mark:
// the chosen copy goes into the folder its Base_Path names, and the database
// beside the program is neither replaced nor moved aside.
TEST(IniFilesAsUsersKeepThem, anImportGoesWhereASetupFileWithAByteOrderMarkSays) {
    for (const bool crlf : {true, false}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        ImportShell s;
        s.start();
        const QString target = s.env.folder() + QStringLiteral("Восстановленный «склад» 📦/");
        ASSERT_TRUE(QDir().mkpath(target));
        const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        s.env.writeFile(QStringLiteral("Setup.ini"), kBom + QStringLiteral("[Main]") + eol + QStringLiteral("Base_Path=") +
                                                         target + eol);
        s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("копия «склада».mdb"), QStringLiteral("новая «😀»")));
        s.requestImport();
        EXPECT_FALSE(s.env.shared.mesO.text().startsWith(QStringLiteral("Импорт не выполнен")))
            << s.env.shared.mesO.text().toStdString();
        EXPECT_EQ(chipsMarking(target + QStringLiteral("Korvane.mdb")), QStringLiteral("новая «😀»"));
        EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
        EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    }
}

// Settings.ini is a link to a file on a share that is not mounted: no missing
// file, but one that cannot be read. The start-up check says so, naming the
// file and where the link leads, and does not open the database beside the
// program for the one the file names.
TEST(IniFilesAsUsersKeepThem, aSettingsLinkThatLeadsNowhereIsNoMissingFile) {
    Shell s;
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    const QString share = QStringLiteral("/mnt/не подключён «склад» 📦/Settings.ini");
    ASSERT_TRUE(QFile::link(share, path));
    const QString reason = QStringLiteral("Ссылка ведёт на %1, а там ничего нет").arg(share);
    s.env.boxes.expect(BoxAnswer::Ok, reason);
    s.start();
    ASSERT_EQ(s.env.boxes.shown().size(), 1u);
    EXPECT_TRUE(s.env.boxes.shown().front().text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(s.window->startupCheck().lastResult(), 1);
    EXPECT_EQ(s.env.shared.driverSql, QString());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), share);
}

// Setup.ini is such a link: the import stops with its reason, and moves
// nothing: the database in use stays, nothing goes into moved_bases.
TEST(IniFilesAsUsersKeepThem, aSetupLinkThatLeadsNowhereStopsTheImport) {
    ImportShell s;
    s.start();
    const QString path = s.env.folder() + QStringLiteral("Setup.ini");
    const QString share = QStringLiteral("/mnt/не подключён «склад» 📦/Setup.ini");
    ASSERT_TRUE(QFile::link(share, path));
    s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("копия «склада».mdb"), QStringLiteral("новая «😀»")));
    s.requestImport();
    EXPECT_TRUE(s.env.shared.mesO.text().contains(QDir::toNativeSeparators(path)))
        << s.env.shared.mesO.text().toStdString();
    EXPECT_TRUE(s.env.shared.mesO.text().endsWith(QStringLiteral("Ссылка ведёт на %1, а там ничего нет").arg(share)))
        << s.env.shared.mesO.text().toStdString();
    EXPECT_NE(s.env.shared.mesO, kImported);
    EXPECT_EQ(chipsMarking(s.env.dbPath()), QStringLiteral("-"));
    EXPECT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")));
    EXPECT_EQ(QDir(s.env.folder()).entryList(QDir::Files).filter(QStringLiteral(".mdb")),
              QStringList{QStringLiteral("Korvane.mdb")});
}

}  // namespace
}  // namespace velmora::test
