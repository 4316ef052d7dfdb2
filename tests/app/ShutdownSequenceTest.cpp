#include "AppTestSupport.h"

#include "app/IndexProgressWindow.h"
#include "app/ShutdownSequence.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kQuestion =
    QStringLiteral("Включено резервное копирование. Хотите сохранить\r\nкопию базы данных перед выходом?");
const QString kNothingChosen = QStringLiteral(
    "Ничего не выбрано! Вы точно хотите создавать\r\nрезервную копию?\r\nНажмите \"Да\",чтобы снова выбрать папку "
    "для \r\nрезервного копирвоания,нажмите \"Нет\",чтобы \r\nзакрыть программу.");

struct ShutdownShell : Shell {
    ShutdownShell() {
        env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 0)));
        QObject::connect(window.get(), &MainWindow::closedForGood, [this] { ++closedSignals; });
    }
    // The user's close; true when the window let it through.
    bool userClose() { return window->close(); }
    QString copies() const { return env.folder() + QStringLiteral("copies"); }
    int closedSignals = 0;
};

TEST(ShutdownSequence, withoutBackupAndReindexingTheWindowClosesAtOnce) {
    for (const char* settings : {static_cast<const char*>(nullptr), "[Main]\nBUP=0\nIND=0\n", "[Main]\nBUP=2\nIND=7\n"}) {
        ShutdownShell s;
        if (settings)
            s.settings(QString::fromUtf8(settings));
        s.start();
        EXPECT_TRUE(s.userClose());
        EXPECT_TRUE(s.window->isClosedForGood());
        EXPECT_EQ(s.closedSignals, 1);
        EXPECT_EQ(s.window->closeAnswer(), 0);
        EXPECT_TRUE(s.env.boxes.shown().empty());
        EXPECT_FALSE(s.window->indexProgressWindow().isVisible());
    }
}

TEST(ShutdownSequence, backupRefusedClosesRightAfterTheAnswer) {
    ShutdownShell s;
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
    s.start();
    s.env.boxes.expect(BoxAnswer::No, kQuestion);
    EXPECT_TRUE(s.userClose());
    const BoxRequest& q = s.env.boxes.shown().at(0);
    EXPECT_EQ(q.caption, QStringLiteral("Копия БД"));
    EXPECT_EQ(q.buttons, BoxButtons::YesNo);
    EXPECT_EQ(q.icon, BoxIcon::Question);
    EXPECT_EQ(q.defaultButton, 0);
    EXPECT_FALSE(QFileInfo::exists(s.copies()));
}

TEST(ShutdownSequence, backupIntoTheStoredFolder) {
    ShutdownShell s;
    QDir().mkpath(s.copies());
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
    s.start();
    s.env.exec(QStringLiteral("UPDATE Chips SET Nam='копия' WHERE ID=1"));
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    EXPECT_TRUE(s.userClose());
    const QString backup = s.copies() + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb");
    ASSERT_TRUE(QFileInfo(backup).isFile());
    QFile a(backup), b(s.env.dbPath());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Успешно"));
    EXPECT_EQ(s.env.boxes.shown().at(1).icon, BoxIcon::Information);
}

TEST(ShutdownSequence, emptyBackupPathAsksForTheFolderAndStoresIt) {
    ShutdownShell s;
    QDir().mkpath(s.copies());
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\n"));
    s.start();
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.dialogs.queueFolder(s.copies());
    EXPECT_FALSE(s.userClose());  // the copy waits 500 ms: the close is refused
    EXPECT_FALSE(s.window->isClosedForGood());
    EXPECT_EQ(s.env.dialogs.folderRequests(), std::vector<QString>{"Выберите папку для резервного копирования"});
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Backup_Path=") + s.copies()));

    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    s.env.clock.advance(499);
    EXPECT_EQ(s.env.boxes.shown().size(), 1u);
    s.env.clock.advance(1);
    EXPECT_TRUE(QFileInfo(s.copies() + QStringLiteral("/20240517-09-30-01_Tumrik_Backup.mdb")).isFile());
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_EQ(s.closedSignals, 1);
}

TEST(ShutdownSequence, declinedFolderChoiceGoesOnWithoutBackup) {
    ShutdownShell s;
    s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\n"));
    s.start();
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.dialogs.queueFolder(std::nullopt);
    s.env.boxes.expect(BoxAnswer::Yes, kNothingChosen);
    s.env.dialogs.queueFolder(std::nullopt);
    s.env.boxes.expect(BoxAnswer::No, kNothingChosen);
    EXPECT_TRUE(s.userClose());
    EXPECT_EQ(s.env.dialogs.folderRequests().size(), 2u);
    const BoxRequest& box = s.env.boxes.shown().at(1);
    EXPECT_EQ(box.text, kNothingChosen);
    EXPECT_EQ(box.caption, QStringLiteral("Не указана папка"));
    EXPECT_EQ(box.icon, BoxIcon::None);
    EXPECT_FALSE(s.env.readFile(QStringLiteral("Settings.ini")).contains(QStringLiteral("Backup_Path")));
}

TEST(ShutdownSequence, backupFailuresAreBoxed) {
    // The backup folder does not exist: the failure box, then the IND step.
    {
        ShutdownShell s;
        s.settings(QStringLiteral("[Main]\nBUP=1\nIND=0\nBackup_Path=%1\n").arg(s.copies()));
        s.start();
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok,
                           QStringLiteral("Резервное копирование БД не выполнено.\r\nОшибка неясной этиологии."));
        EXPECT_TRUE(s.userClose());
        EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(s.env.boxes.shown().at(1).icon, BoxIcon::Error);
    }
    // The database file is gone: the error box, then the window closes without re-indexing.
    {
        ShutdownShell s;
        QDir().mkpath(s.copies());
        s.settings(QStringLiteral("[Main]\nBUP=1\nIND=1\nBackup_Path=%1\n").arg(s.copies()));
        s.start();
        ASSERT_TRUE(QFile::remove(s.env.dbPath()));
        s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Невозможно копировать! Не указан файл БД"));
        EXPECT_TRUE(s.userClose());
        EXPECT_EQ(s.env.boxes.shown().at(1).caption, QStringLiteral("Ошибка"));
        EXPECT_TRUE(s.window->isClosedForGood());
        EXPECT_EQ(s.window->indexProgressWindow().operation(), QStringLiteral("Таблица 0 из 0"));
        EXPECT_TRUE(QDir(s.copies()).isEmpty());
    }
}

TEST(ShutdownSequence, backupFileNames) {
    ShutdownShell s;
    s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 5)));
    EXPECT_EQ(s.window->shutdownSequence().backupFileName(QStringLiteral("/mnt/Copies")),
              QStringLiteral("/mnt/Copies/20240517-09-30-05_Tumrik_Backup.mdb"));
    EXPECT_EQ(s.window->shutdownSequence().backupFileName(QStringLiteral("/mnt/Copies/")),
              QStringLiteral("/mnt/Copies/20240517-09-30-05_Tumrik_Backup.mdb"));
}

}  // namespace
}  // namespace velmora::test
