#include "AppTestSupport.h"
#include "SaveTexts.h"

#include "app/SettingsPage.h"
#include "app/ShutdownSequence.h"
#include "app/StartupCheck.h"
#include "paths/ResolvedPath.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/AsUnprivileged.h"
#include "support/HeldChild.h"
#include "support/IniFault.h"
#include "platform/Widgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <QMap>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <tuple>
#include <vector>

namespace velmora::test {
namespace {

QColor background(const QWidget* w) { return w->palette().color(QPalette::Base); }

struct SettingsShell : Shell {
    SettingsShell() : Shell(true) { page = &window->settingsPage(); }
    SettingsPage* page;
};

TEST(SettingsPage, controlsAsLaidOut) {
    SettingsShell s;
    struct Control { const char* name; QRect geometry; const char* text; };
    const std::vector<Control> controls{
        {"DatabasePathBox", {80, 20, 610, 20}, ""},
        {"ChooseDatabaseButton", {700, 20, 105, 20}, "Выбрать путь"},
        {"IndBox", {20, 60, 330, 20}, "Индексировать таблицы перед выходом из программы"},
        {"BupBox", {20, 90, 330, 20}, "Создавать резервную копию перед выходом из программы"},
        {"BackupPathBox", {150, 120, 540, 20}, ""},
        {"ChooseBackupButton", {700, 120, 105, 20}, "Выбрать путь"},
        {"SaveButton", {580, 165, 225, 45}, "Сохранить настройки"},
        {"ImportButton", {580, 220, 225, 30}, "Восстановить базу данных"},
    };
    for (const Control& c : controls) {
        auto* w = s.page->findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        const QString text = w->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(s.page->databasePathBox()->toolTip(), QStringLiteral("Путь к папке БД.Лучше указвать двойной \\ слеш"));
    EXPECT_EQ(s.page->importButton()->toolTip(), QStringLiteral("Импортировать файл БД"));
    EXPECT_EQ(s.page->saveButton()->font().pointSize(), 11);
    EXPECT_EQ(s.page->tabCaption(), QStringLiteral("Настройки"));
}

TEST(SettingsPage, reloadFollowsTheStartupResultStepByStep) {
    SettingsShell s;
    s.settings(QStringLiteral("[Main]\nBUP=5\nIND=1\nBackup_Path=/copies\n"));
    s.window->runStartupActions();
    s.env.clock.advance(20);  // tick 2 reaches the Settings page
    EXPECT_EQ(background(s.page->databasePathBox()), kValidFieldColour);
    EXPECT_EQ(s.page->databasePathBox()->text(), s.env.folder());
    EXPECT_TRUE(s.page->bupBox()->isChecked());
    EXPECT_FALSE(s.page->indBox()->isChecked());
    s.env.clock.advance(499);
    EXPECT_FALSE(s.page->indBox()->isChecked());
    s.env.clock.advance(1);
    EXPECT_TRUE(s.page->indBox()->isChecked());
    EXPECT_TRUE(s.page->backupPathBox()->text().isEmpty());
    s.env.clock.advance(500);
    EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/copies"));

    s.page->startupResult(1);
    EXPECT_EQ(background(s.page->databasePathBox()), kInvalidFieldColour);
}

// The keys whose boxes the user changed, and BUP, stored as 5 and shown
// ticked: not yet stored as shown, the save writes it as its box stores it.
TEST(SettingsPage, saveWritesTheChangedKeysThenSignalsSettingsSaved) {
    SettingsShell s;
    s.settings(QStringLiteral("[Other]\nkeep=me\n[Main]\nBUP=5\n"));
    s.start();
    ASSERT_TRUE(s.page->isLoaded());
    ASSERT_TRUE(s.page->bupBox()->isChecked());
    s.page->databasePathBox()->setText(QStringLiteral("/no/such/folder"));  // typed without a separator
    s.page->backupPathBox()->setText(QStringLiteral("/copies"));
    s.page->indBox()->setChecked(false);
    s.page->saveButton()->click();

    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Base_Path=/no/such/folder")));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Backup_Path=/copies")));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("BUP=1")));
    EXPECT_FALSE(s.settingsLines().join('|').contains(QStringLiteral("IND=")));
    s.page->indBox()->setChecked(true);  // changed before the IND write
    s.env.clock.advance(500);
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Настройки программы сохранены успешно"));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("keep=me")));
    EXPECT_EQ(s.settingsLines().filter(QStringLiteral("BUP=")).size(), 1);

    // SettingsSaved 1000 ms after the press: the check looks in the typed folder.
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.env.clock.advance(499);
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), s.env.folder());
    s.env.clock.advance(1);
    EXPECT_EQ(s.window->startupCheck().databasePath(), QStringLiteral("/no/such/folderKorvane.mdb"));
    s.env.clock.advance(1000);
    EXPECT_EQ(s.page->databasePathBox()->text(), QStringLiteral("/no/such/folder"));
    EXPECT_EQ(background(s.page->databasePathBox()), kInvalidFieldColour);
    EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/copies"));
}

TEST(SettingsPage, noSettingsFileGivesEmptyBoxesAndTheFirstSaveCreatesIt) {
    SettingsShell s;
    s.start();
    EXPECT_FALSE(s.page->bupBox()->isChecked());
    EXPECT_FALSE(s.page->indBox()->isChecked());
    EXPECT_TRUE(s.page->backupPathBox()->text().isEmpty());
    // The folder box shows where the program looks by default. No file holds
    // any key the page shows: the first save stores them all, IND half a
    // second after the rest.
    EXPECT_EQ(s.page->databasePathBox()->text(), s.env.folder());
    s.page->save();
    EXPECT_EQ(s.settingsLines(), (QStringList{"[Main]", "Base_Path=" + s.env.folder(), "Backup_Path=", "BUP=0"}));
    s.env.clock.advance(500);
    EXPECT_EQ(s.settingsLines(),
              (QStringList{"[Main]", "Base_Path=" + s.env.folder(), "Backup_Path=", "BUP=0", "IND=0"}));
    // The check after SettingsSaved finds the folder stored: no default named.
    s.env.shared.mesO = QStringLiteral("Строка состояния");
    s.env.clock.advance(1500);
    EXPECT_EQ(s.page->databasePathBox()->text(), s.env.folder());
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 0);
    EXPECT_FALSE(s.env.shared.mesO.text().contains(QStringLiteral("по умолчанию")));

    // A folder box the user empties is stored empty (the program then looks
    // in its own folder); the keys the file lacks are stored as shown, and
    // the one it holds keeps its line.
    s.settings(QStringLiteral("[Main]\r\nBUP=1\r\n"));
    s.window->runStartupActions();
    s.env.clock.advance(1500);
    ASSERT_TRUE(s.page->isLoaded());
    s.page->databasePathBox()->clear();
    s.page->save();
    s.env.clock.advance(1000);
    EXPECT_EQ(s.settingsLines(), (QStringList{"[Main]", "BUP=1", "Base_Path=", "Backup_Path=", "IND=0"}));
}

TEST(SettingsPage, aSaveBeforeTheReloadHasFinishedIsCarriedOutOnceItHas) {
    SettingsShell s;
    const QString stored = s.settings(QStringLiteral("[Main]\nBase_Path=\nBackup_Path=/copies\nBUP=1\nIND=1\n"));
    // Before any StartupResult every box is empty: nothing is written from them.
    s.page->save();
    s.env.clock.advance(2000);
    EXPECT_EQ(s.env.readFile(QStringLiteral("Settings.ini")), stored);

    s.window->runStartupActions();
    s.env.clock.advance(700);  // BUP and IND read, Backup_Path not yet
    s.page->bupBox()->setChecked(false);
    s.page->save();
    s.env.clock.advance(1);
    EXPECT_EQ(s.env.readFile(QStringLiteral("Settings.ini")), stored);
    EXPECT_NE(s.env.shared.mesO, QStringLiteral("Настройки программы сохранены успешно"));

    // Written as soon as the last box is read back: the stored path, the ticked box.
    s.env.clock.advance(318);
    EXPECT_EQ(s.env.readFile(QStringLiteral("Settings.ini")), stored);
    s.env.clock.advance(1);
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Backup_Path=/copies")));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("BUP=0")));
    s.env.clock.advance(500);
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Настройки программы сохранены успешно"));
}

TEST(SettingsPage, aSaveKeptForTheReloadIsWrittenBeforeTheExit) {
    SettingsShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBackup_Path=/копии «склада»\nBUP=1\nIND=1\n").arg(s.env.folder()));
    s.window->runStartupActions();
    s.env.clock.advance(300);  // BUP read, IND and Backup_Path not yet
    s.page->bupBox()->setChecked(false);
    s.page->save();
    // The close waits for the save, and the exit sequence reads what it
    // wrote: BUP=0, so no backup question (an unexpected box fails the test);
    // IND=1, so the tables are renumbered on the way out.
    s.window->close();
    EXPECT_FALSE(s.window->isClosedForGood());
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Таблицы успешно проиндексированы!"));
    s.env.clock.advance(60000);
    ASSERT_TRUE(s.window->isClosedForGood());
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Backup_Path=/копии «склада»")));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("BUP=0")));
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
}

TEST(SettingsPage, twoQuickSavesWriteIndAndSignalOnce) {
    SettingsShell s;
    s.start();
    int saved = 0;
    QObject::connect(s.page, &PageBase::pageEvent, [&saved](int n, const QVariant&) { saved += n == 10; });
    s.page->save();
    s.env.clock.advance(300);
    s.page->bupBox()->setChecked(true);
    s.page->save();
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("BUP=1")));
    s.env.clock.advance(700);
    EXPECT_EQ(saved, 1);
    s.env.clock.advance(300);
    EXPECT_EQ(saved, 1);
}

TEST(SettingsPage, choosingFolders) {
    SettingsShell s;
    // The chosen file's own folder, whatever the file is called; a cancel
    // leaves the box as it was.
    const struct {
        std::optional<QString> chosen;
        QString folder;
    } files[] = {
        {QStringLiteral("/data/base/Korvane.mdb"), QStringLiteral("/data/base/")},
        {QStringLiteral("/data/base/other.mdb"), QStringLiteral("/data/base/")},
        {QStringLiteral("/data/Склад «Иван» 📦/копия от 17.05 Korvane.mdb"), QStringLiteral("/data/Склад «Иван» 📦/")},
        {QStringLiteral("/data/base.old/Korvane"), QStringLiteral("/data/base.old/")},
        {QStringLiteral("/x.mdb"), QStringLiteral("/")},
        {std::nullopt, QStringLiteral("/")},
    };
    for (const auto& f : files) s.env.dialogs.queueFile(f.chosen);
    s.env.dialogs.queueFolder(QStringLiteral("/copies"));
    s.env.dialogs.queueFolder(std::nullopt);
    for (const auto& f : files) {
        s.page->chooseDatabaseButton()->click();
        EXPECT_EQ(s.page->databasePathBox()->text(), f.folder) << f.chosen.value_or(QStringLiteral("cancel")).toStdString();
    }
    const OpenFileRequest& r = s.env.dialogs.fileRequests().front();
    EXPECT_EQ(r.title, QStringLiteral("Выбор файла БД"));
    EXPECT_EQ(r.filter, QStringLiteral("Tumrik files|Korvane.mdb"));
    EXPECT_EQ(r.initialName, QStringLiteral("Korvane.mdb"));
    EXPECT_EQ(r.initialFolder, s.env.folder());
    // A folder that holds no database file yet can be chosen.
    EXPECT_FALSE(r.mustExist);

    const QString newFolder = s.env.folder() + QStringLiteral("Новая база «склад» 📦/");
    ASSERT_FALSE(QFileInfo::exists(newFolder + QStringLiteral("Korvane.mdb")));
    s.env.dialogs.queueFile(newFolder + QStringLiteral("Korvane.mdb"));
    s.page->chooseDatabaseButton()->click();
    EXPECT_EQ(s.page->databasePathBox()->text(), newFolder);

    s.page->chooseBackupButton()->click();
    s.page->chooseBackupButton()->click();
    EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/copies"));
    EXPECT_EQ(s.env.dialogs.folderRequests(),
              (std::vector<QString>{"Выберите папку для хранения копий БД", "Выберите папку для хранения копий БД"}));
    EXPECT_FALSE(s.env.readFile(QStringLiteral("Settings.ini")).contains(QStringLiteral("copies")));
}


// The dialogs' message loops let the page's delayed steps run (a reload, the
// check after a save): what the user chose in the dialog is what the box
// shows afterwards.
TEST(SettingsPage, aChoiceMadeWhileDelayedStepsRunIsKept) {
    SettingsShell s;
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBackup_Path=/старые копии\nBUP=1\nIND=0\n").arg(s.env.folder()));
    s.start();
    ASSERT_TRUE(s.page->isLoaded());
    s.page->save();  // the check of the saved settings comes a second later
    s.env.dialogs.queueFile(QStringLiteral("/data/Склад «Б»/other.mdb"), [&] { s.env.clock.advance(1500); });
    s.page->chooseDatabaseButton()->click();
    EXPECT_EQ(s.page->databasePathBox()->text(), QStringLiteral("/data/Склад «Б»/"));
    // A check's result reaches the page while the folder chooser is open:
    // its reload reads the stored backup folder into the box meanwhile.
    s.env.dialogs.queueFolder(QStringLiteral("/новые копии 📦"), [&] {
        s.page->startupResult(0);
        s.env.clock.advance(1500);
        EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/старые копии"));
    });
    s.page->chooseBackupButton()->click();
    s.env.clock.advance(2000);
    EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/новые копии 📦"));
    EXPECT_TRUE(s.page->bupBox()->isChecked());
}

// A save's check and read-back take two seconds: the box read back last
// (BUP at the check's result, IND half a second later, the backup folder
// half a second after that) is overwritten with what the file held. A change
// the user made after the save stays in its box, and a save pressed while
// the read-back runs stores it.
TEST(SettingsPage, aChangeMadeWhileTheSaveIsReadBackStaysAndIsSaved) {
    SettingsShell s;
    const QString otherBase = s.env.folder() + QStringLiteral("Склад «Б» 📦/");
    ASSERT_TRUE(QDir().mkpath(otherBase));
    ASSERT_TRUE(makeDatabase(otherBase + QStringLiteral("Korvane.mdb")));
    const QString newCopies = QStringLiteral("/копии «склада» 📦");
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBackup_Path=/старые копии\nBUP=0\nIND=0\n").arg(s.env.folder()));
    s.start();
    PageContainer& pages = s.window->pageContainer();
    pages.selectPage(6);
    s.page->saveButton()->click();
    s.env.clock.advance(800);  // IND written; the check of the saved settings still to come
    ASSERT_TRUE(s.settingsLines().contains(QStringLiteral("IND=0")));
    s.page->indBox()->click();
    s.page->bupBox()->click();
    s.page->databasePathBox()->setText(otherBase);
    s.page->backupPathBox()->setText(newCopies);
    s.env.clock.advance(1100);  // the check has shown the first page; BUP and IND read back
    EXPECT_EQ(pages.currentIndex(), 0);
    pages.selectPage(6);
    const auto expectAsTheUserLeftThem = [&] {
        EXPECT_TRUE(s.page->indBox()->isChecked());
        EXPECT_TRUE(s.page->bupBox()->isChecked());
        EXPECT_EQ(s.page->databasePathBox()->text(), otherBase);
        EXPECT_EQ(s.page->backupPathBox()->text(), newCopies);
    };
    expectAsTheUserLeftThem();
    // The backup folder is still to be read back: the press is kept till then.
    s.page->saveButton()->click();
    s.env.clock.advance(200);
    expectAsTheUserLeftThem();
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, SettingsPage::kSavedText);
    for (const QString& line : {QStringLiteral("Base_Path=") + otherBase, QStringLiteral("Backup_Path=") + newCopies,
                                QStringLiteral("BUP=1"), QStringLiteral("IND=1")})
        EXPECT_TRUE(s.settingsLines().contains(line)) << line.toStdString();
    s.env.clock.advance(2000);  // the check of the second save looks in the new folder
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), otherBase);
    expectAsTheUserLeftThem();

    // Once saved, the boxes show what the file holds again.
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\nBackup_Path=/копии другой программы\nBUP=0\nIND=0\n").arg(otherBase));
    s.page->startupResult(0);
    s.env.clock.advance(1000);
    EXPECT_FALSE(s.page->indBox()->isChecked());
    EXPECT_FALSE(s.page->bupBox()->isChecked());
    EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/копии другой программы"));
}

// A folder whose name holds a line break or a NUL: written as it is, the
// rest of the name would be a line of its own, read as another key
// ("Base_Path=/nowhere/" here). It is refused with a box naming the field,
// the folder shown with its breaks visible; nothing is written. The same for
// the database folder, the backup folder and the folder chosen at exit.
enum class Field { DatabaseBox, BackupBox, ExitChooser };

struct LineBreak {
    const char* name;
    QString text;
    QString shown;
};

const LineBreak kBreaks[] = {
    {"LF", QStringLiteral("\n"), QStringLiteral("⏎")},
    {"CR", QStringLiteral("\r"), QStringLiteral("⏎")},
    {"CRLF", QStringLiteral("\r\n"), QStringLiteral("⏎")},
    {"NUL", QString(QChar(0)), QStringLiteral("␀")},
    {"LineSeparator", QString(QChar(0x2028)), QStringLiteral("⏎")},
};

class UnstorableFolder : public ::testing::TestWithParam<std::tuple<Field, int>> {};

TEST_P(UnstorableFolder, isRefusedAndNothingIsWritten) {
    const auto [field, index] = GetParam();
    const LineBreak& lineBreak = kBreaks[index];
    SettingsShell s;
    const QString bad = s.env.folder() + QStringLiteral("копии «склада»") + lineBreak.text + QStringLiteral("Base_Path=/nowhere/");
    const QString refusal =
        QStringLiteral("Невозможно сохранить %1!\r\nВ нём есть перевод строки или символ NUL:\r\n\"%2\"")
            .arg(field == Field::DatabaseBox ? QStringLiteral("путь к БД") : QStringLiteral("путь к резервной копии"),
                 s.env.folder() + QStringLiteral("копии «склада»") + lineBreak.shown + QStringLiteral("Base_Path=/nowhere/"));
    const auto expectRefusal = [&](const BoxRequest& box) {
        EXPECT_EQ(box.text, refusal);
        EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(box.icon, BoxIcon::Error);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
    };

    if (field == Field::ExitChooser) {
        // Refused as if nothing were chosen: the question, and the chooser again.
        const QString stored = s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=1\r\nIND=0\r\n").arg(s.env.folder()));
        const QString copies = s.env.folder() + QStringLiteral("Копии 📦");
        ASSERT_TRUE(QDir().mkpath(copies));
        s.start();
        s.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Хотите сохранить"));
        s.env.dialogs.queueFolder(bad);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Невозможно сохранить"));
        s.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Ничего не выбрано!"), [&] {
            EXPECT_EQ(s.env.readFile(QStringLiteral("Settings.ini")), stored);
        });
        s.env.dialogs.queueFolder(copies);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
        EXPECT_FALSE(s.window->close());
        s.env.clock.advance(500);
        EXPECT_TRUE(s.window->isClosedForGood());
        ASSERT_EQ(s.env.boxes.shown().size(), 4u);
        expectRefusal(s.env.boxes.shown().at(1));
        EXPECT_EQ(s.env.dialogs.folderRequests().size(), 2u);
        EXPECT_EQ(s.env.readFile(QStringLiteral("Settings.ini")), stored + QStringLiteral("Backup_Path=") + copies + QStringLiteral("\r\n"));
        EXPECT_EQ(QDir(copies).entryList(QDir::Files).size(), 1);
        return;
    }

    const QString stored = s.settings(
        QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/старые копии\r\nBUP=0\r\nIND=0\r\n").arg(s.env.folder()));
    int settingsSaved = 0;
    QObject::connect(s.page, &PageBase::pageEvent, [&settingsSaved](int n, const QVariant&) {
        settingsSaved += n == SettingsPage::kSettingsSaved;
    });
    s.window->show();
    s.window->activateWindow();
    s.start();
    s.window->pageContainer().selectPage(6);
    QLineEdit* box = field == Field::DatabaseBox ? s.page->databasePathBox() : s.page->backupPathBox();
    QLineEdit* other = field == Field::DatabaseBox ? s.page->backupPathBox() : s.page->databasePathBox();
    box->setText(bad);
    other->setText(s.env.folder() + QStringLiteral("другая «папка»/"));
    s.page->indBox()->click();
    s.page->bupBox()->click();
    s.page->saveButton()->setFocus();
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Невозможно сохранить"));
    s.page->saveButton()->click();
    s.env.clock.advance(3000);

    ASSERT_EQ(s.env.boxes.shown().size(), 1u);
    expectRefusal(s.env.boxes.shown().front());
    EXPECT_EQ(s.env.readFile(QStringLiteral("Settings.ini")), stored);
    EXPECT_EQ(s.env.shared.mesO, SettingsPage::kNotSavedText);
    EXPECT_EQ(settingsSaved, 0);
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), s.env.folder());
    // The field is marked and has the keyboard; the boxes keep what the user set.
    EXPECT_EQ(background(box), kInvalidFieldColour);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->text(), bad);
    EXPECT_TRUE(s.page->indBox()->isChecked());

    // Mended, the folder is saved, and the mark is gone from the backup folder.
    box->setText(s.env.folder());
    s.page->saveButton()->click();
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, SettingsPage::kSavedText);
    EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
    if (field == Field::BackupBox)
        EXPECT_EQ(background(box), kValidFieldColour);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnstorableFolder,
    ::testing::Combine(::testing::Values(Field::DatabaseBox, Field::BackupBox, Field::ExitChooser),
                       ::testing::Range(0, int(std::size(kBreaks)))),
    [](const auto& info) {
        const Field field = std::get<0>(info.param);
        return std::string(field == Field::DatabaseBox ? "DatabaseFolder"
                           : field == Field::BackupBox ? "BackupFolder"
                                                       : "FolderChosenAtExit") +
               "_" + kBreaks[std::get<1>(info.param)].name;
    });

// A Settings.ini that holds no ini file (a named pipe, a link to /dev/zero, a
// folder, a file past the bound) cannot be read: the start-up check says so
// with its box, and the page's boxes stay as they were. A save is refused
// with the box that names the file and why, nothing goes on as if saved, and
// what is there stays, the pipe unopened. The close decides nothing from it:
// its box names the file, and the program closes at once.
TEST(SettingsPage, aSaveIntoWhatIsNoIniFileIsRefusedAndReplacesNothing) {
    for (const NotAnIniFile& kind : notIniFiles()) {
        SCOPED_TRACE(kind.label);
        SettingsShell s;
        const QString path = s.env.folder() + QStringLiteral("Settings.ini");
        ASSERT_TRUE(kind.make(path));
        const QString before = whatIsAt(path);
        int saved = 0;
        QObject::connect(s.page, &PageBase::pageEvent,
                         [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"));
        s.start();
        ASSERT_TRUE(s.page->isLoaded());
        EXPECT_EQ(s.window->startupCheck().lastResult(), 1);
        EXPECT_EQ(s.env.boxes.shown().at(0).text,
                  StartupCheck::kUnreadableText.arg(QDir::toNativeSeparators(path), kind.reason));
        EXPECT_EQ(s.page->databasePathBox()->text(), QString());
        const QStringList entries = QDir(s.env.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        s.page->backupPathBox()->setText(QStringLiteral("/копии «склада» 📦/"));
        s.page->bupBox()->setChecked(true);
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Настройки не сохранены!"));
        s.page->saveButton()->click();
        s.env.clock.advance(2000);
        ASSERT_EQ(s.env.boxes.shown().size(), 2u);
        const BoxRequest& box = s.env.boxes.shown().at(1);
        // Said as the ini file tells it: it could not be read, or not written.
        bool whileReading = false;
        QString why;
        EXPECT_FALSE(IniFile(path).wouldTake(QStringLiteral("Main"), {{QStringLiteral("BUP"), QStringLiteral("1")}},
                                             IniFile::Bases{}, &why, &whileReading));
        EXPECT_EQ(box.text, QStringLiteral("Настройки не сохранены!\r\n") +
                                (whileReading ? couldNotRead(path, kind.reason) : couldNotWrite(path, kind.reason)));
        EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(s.env.shared.mesO, SettingsPage::kNotSavedText);
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(whatIsAt(path), before);
        EXPECT_EQ(QDir(s.env.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);

        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"));
        EXPECT_TRUE(s.window->close());
        EXPECT_TRUE(s.window->isClosedForGood());
        ASSERT_EQ(s.env.boxes.shown().size(), 3u);
        EXPECT_EQ(s.env.boxes.shown().at(2).text,
                  ShutdownSequence::kUnreadableText.arg(QDir::toNativeSeparators(path), kind.reason));
    }
}

// A save is two writes (the folders and BUP, then IND a moment later): a
// Settings.ini near the bound that would not take both is refused before the
// first, with the error box, and stays as it was, so the next start reads it
// whole; one that takes both exactly is saved.
TEST(SettingsPage, aSaveTheFileWouldNotTakeWholeWritesNothing) {
    for (const qint64 room : {qint64(4), qint64(10), qint64(14)}) {
        SCOPED_TRACE(room);
        SettingsShell s;
        const QString path = s.env.folder() + QStringLiteral("Settings.ini");
        const QString stored = QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии «склада» 📦/\r\n")
                                   .arg(s.env.folder());
        // The save adds "BUP=1" and "IND=1", seven bytes each.
        ASSERT_TRUE(makeSettingsFileOfWholeLines(path, stored.toUtf8(), IniFile::kMaxSize - room));
        const bool fits = room >= 14;
        s.start();
        ASSERT_TRUE(s.page->isLoaded());
        const QString before = whatIsAt(path);
        int saved = 0;
        QObject::connect(s.page, &PageBase::pageEvent,
                         [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });

        s.page->bupBox()->setChecked(true);
        s.page->indBox()->setChecked(true);
        if (!fits) s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Настройки не сохранены!"));
        s.page->saveButton()->click();
        s.env.clock.advance(600);
        if (fits) {
            EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Настройки программы сохранены успешно"));
            EXPECT_EQ(QFileInfo(path).size(), IniFile::kMaxSize);
            EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("BUP=1")));
            EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("IND=1")));
            continue;
        }
        ASSERT_EQ(s.env.boxes.shown().size(), 1u);
        EXPECT_EQ(s.env.boxes.shown().front().text,
                  QStringLiteral("Настройки не сохранены!\r\nНе удалось записать файл %1:\r\n%2")
                      .arg(QDir::toNativeSeparators(path),
                           QStringLiteral("Файл стал бы больше 1 МБ, и его нельзя было бы прочитать")));
        EXPECT_EQ(s.env.shared.mesO, SettingsPage::kNotSavedText);
        s.env.clock.advance(2000);
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(whatIsAt(path), before);
        EXPECT_EQ(IniFile(path).readString(QStringLiteral("Main"), QStringLiteral("Base_Path")), s.env.folder());
    }
}

// A Setup.ini that cannot be read (no ini file at all: a named pipe, a link
// to /dev/zero, a folder, a file past the bound; an I/O error; a file the
// user may not read, tried by such a user) is no missing one: the import
// stops before its dialog with its status text naming the file and the
// cause, and moves nothing: the database in use stays, nothing goes into
// moved_bases.
TEST(SettingsPage, anImportStopsAtASetupFileItCannotRead) {
    for (const UnreadableIniFile& cause : unreadableIniFiles("[Main]\r\nBase_Path=/\r\n")) {
        SCOPED_TRACE(cause.label);
        const auto import = [&cause] {
            SettingsShell s;
            const QString path = s.env.folder() + QStringLiteral("Setup.ini");
            const QString copy = s.env.folder() + QStringLiteral("Копия «склада» 📦.mdb");
            if (!makeDatabase(copy)) return QStringList{"no copy"};
            {
                const QString connection = connectionStringFor(copy);
                Database db(connection);
                if (db.open() != DbCode::Ok ||
                    !db.execute(QStringLiteral("INSERT INTO Chips (ID, Nam, UGR, Val, Comment) "
                                               "VALUES (2, 'К155ЛА3 \"Ё\"', 'Логика', 5, 'из копии 😀')"))
                         .ok())
                    return QStringList{"no row"};
            }
            s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\n").arg(s.env.folder()));
            s.start();
            if (!cause.make(path)) return QStringList{"not made"};
            const QString before = whatIsAt(path);
            s.page->importButton()->click();
            IniFile::setFaultSeam(nullptr);
            const QString status = s.env.shared.mesO;
            const QString expected = QStringLiteral("Импорт не выполнен: не удалось прочитать файл %1: %2")
                                         .arg(QDir::toNativeSeparators(path), cause.reason);
            const QStringList said = {status == expected ? "named" : status,
                                      QString::number(s.env.dialogs.fileRequests().size()),
                                      s.env.scalar(QStringLiteral("SELECT COUNT(*) FROM Chips WHERE ID=2")),
                                      QFileInfo::exists(s.env.folder() + QStringLiteral("moved_bases")) ? "moved" : "",
                                      whatIsAt(path) == before ? "as it was" : "changed"};
            return said;
        };
        const std::optional<QStringList> said = cause.unprivileged ? asUnprivileged(import) : import();
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, (QStringList{"named", "0", "0", "", "as it was"}));
    }
}

// A save with nothing changed writes nothing: a box changed and changed back
// is as shown. The file another program changed since the page loaded stays
// as that program left it, and the save ends as any does: its success text,
// SettingsSaved, and the boxes then show what the file holds.
TEST(SettingsPage, aSaveWithNothingChangedWritesNothing) {
    SettingsShell s;
    s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии «склада»\r\nBUP=0\r\nIND=0\r\n")
                   .arg(s.env.folder()));
    int saved = 0;
    QObject::connect(s.page, &PageBase::pageEvent,
                     [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
    s.start();
    ASSERT_TRUE(s.page->isLoaded());
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    s.settings(QStringLiteral("; другая программа 😀\r\n[Main]\r\nBase_Path=%1\r\n"
                              "Backup_Path=/копии другой программы\r\nBUP=1\r\nIND=1\r\n")
                   .arg(s.env.folder()));
    const QString before = whatIsAt(path);
    const FileTools::FileId file = FileTools::fileId(path);
    s.page->bupBox()->click();
    s.page->bupBox()->click();
    s.page->backupPathBox()->setText(QStringLiteral("/копии «нового» склада"));
    s.page->backupPathBox()->setText(QStringLiteral("/копии «склада»"));
    s.page->saveButton()->click();
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, SettingsPage::kSavedText);
    s.env.clock.advance(500);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(whatIsAt(path), before);
    EXPECT_EQ(FileTools::fileId(path), file);
    s.env.clock.advance(1500);
    EXPECT_TRUE(s.page->bupBox()->isChecked());
    EXPECT_TRUE(s.page->indBox()->isChecked());
    EXPECT_EQ(s.page->backupPathBox()->text(), QStringLiteral("/копии другой программы"));
}

// One running copy of the program with its program folder, so its
// Settings.ini, in `programFolder` (its own test folder when none is given):
// its own clock, boxes and main window, spies for the category pages.
struct Instance {
    explicit Instance(const QString& programFolder = {}) : env(programFolder.isEmpty()) {
        if (!programFolder.isEmpty()) env.ctx.programFolder = programFolder;
        window = std::make_unique<MainWindow>(env.ctx, [](AppContext&, const CategoryDescriptor& d, QWidget* parent) {
            return new SpyPage(d.table, d.tabCaption, parent);
        });
        page = &window->settingsPage();
    }
    void start() {
        window->runStartupActions();
        env.clock.advance(1100);
    }
    TestEnv env;
    std::unique_ptr<MainWindow> window;
    SettingsPage* page = nullptr;
};

enum class Key { BasePath, BackupPath, Bup, Ind };

QString keyName(Key key) {
    switch (key) {
    case Key::BasePath: return QStringLiteral("Base_Path");
    case Key::BackupPath: return QStringLiteral("Backup_Path");
    case Key::Bup: return QStringLiteral("BUP");
    case Key::Ind: return QStringLiteral("IND");
    }
    return {};
}

// What changes a key beside the page under test: a save in another instance's
// settings page, another instance's exit sequence storing the backup folder
// the user chose, or another process writing the file.
enum class Other { Save, Exit, Process };

// Two instances of the program on one Settings.ini (or one and another
// process), each changing one setting at about the same time: each change
// stays, since a save writes only the keys the user changed on its page. The
// exit sequence's backup folder survives a save that did not change it. Where
// both changed one key, the one written last holds it. Each page, once its
// save's check has read the file back, shows what the file holds.
TEST(SettingsPage, twoInstancesChangingSettingsAtOnceBothKeepTheirChanges) {
    const struct {
        const char* label;
        Other other;
        Key otherKey;
        Key key;  // the one the page under test changes
    } cases[] = {
        {"save BUP, save Backup_Path", Other::Save, Key::Bup, Key::BackupPath},
        {"save IND, save Base_Path", Other::Save, Key::Ind, Key::BasePath},
        {"save Backup_Path, save IND", Other::Save, Key::BackupPath, Key::Ind},
        {"save Base_Path, save BUP", Other::Save, Key::BasePath, Key::Bup},
        {"save Backup_Path, save Backup_Path", Other::Save, Key::BackupPath, Key::BackupPath},
        {"exit's Backup_Path, save BUP", Other::Exit, Key::BackupPath, Key::Bup},
        {"exit's Backup_Path, save IND", Other::Exit, Key::BackupPath, Key::Ind},
        {"process's Backup_Path, save IND", Other::Process, Key::BackupPath, Key::Ind},
        {"process's BUP, save Base_Path", Other::Process, Key::Bup, Key::BasePath},
        {"process's Backup_Path, save Backup_Path", Other::Process, Key::BackupPath, Key::BackupPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Instance a;
        Instance b(a.env.folder());
        const QString path = a.env.folder() + QStringLiteral("Settings.ini");
        a.env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=\r\n"
                                                                       "BUP=1\r\nIND=0\r\n")
                                                            .arg(a.env.folder()));
        QMap<Key, QString> expected = {{Key::BasePath, a.env.folder()}, {Key::BackupPath, QString()},
                                       {Key::Bup, QStringLiteral("1")}, {Key::Ind, QStringLiteral("0")}};
        // The value each side gives a key: a database folder of its own, a
        // backup folder of its own, the check boxes turned over.
        const auto valueFor = [&](const QString& side, Key key) {
            switch (key) {
            case Key::BasePath: {
                const QString folder = a.env.folder() + QStringLiteral("Склад «%1» 📦/").arg(side);
                if (!QFileInfo::exists(folder + QStringLiteral("Korvane.mdb"))) {
                    EXPECT_TRUE(QDir().mkpath(folder));
                    EXPECT_TRUE(makeDatabase(folder + QStringLiteral("Korvane.mdb")));
                }
                return folder;
            }
            case Key::BackupPath: return a.env.folder() + QStringLiteral("Копии «%1» 😀").arg(side);
            case Key::Bup: return QStringLiteral("0");
            case Key::Ind: return QStringLiteral("1");
            }
            return QString();
        };
        const auto change = [&](Instance& i, Key key, const QString& value) {
            switch (key) {
            case Key::BasePath: i.page->databasePathBox()->setText(value); break;
            case Key::BackupPath: i.page->backupPathBox()->setText(value); break;
            case Key::Bup: i.page->bupBox()->click(); break;
            case Key::Ind: i.page->indBox()->click(); break;
            }
        };
        const QString otherValue = valueFor(QStringLiteral("А"), c.otherKey);
        const QString value = valueFor(QStringLiteral("Б"), c.key);
        expected[c.otherKey] = otherValue;
        expected[c.key] = value;  // written last

        b.start();
        ASSERT_TRUE(b.page->isLoaded());
        switch (c.other) {
        case Other::Save:
            a.start();
            change(a, c.otherKey, otherValue);
            change(b, c.key, value);
            a.page->saveButton()->click();
            b.page->saveButton()->click();
            a.env.clock.advance(500);
            b.env.clock.advance(500);
            EXPECT_EQ(a.env.shared.mesO, SettingsPage::kSavedText);
            EXPECT_EQ(b.env.shared.mesO, SettingsPage::kSavedText);
            a.env.clock.advance(2500);
            break;
        case Other::Exit: {
            a.start();
            change(b, c.key, value);
            ASSERT_TRUE(QDir().mkpath(otherValue));
            a.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Хотите сохранить"));
            a.env.dialogs.queueFolder(otherValue);
            a.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
            EXPECT_FALSE(a.window->close());
            a.env.clock.advance(500);
            EXPECT_TRUE(a.window->isClosedForGood());
            EXPECT_EQ(QDir(otherValue).entryList(QDir::Files).size(), 1);
            b.page->saveButton()->click();
            b.env.clock.advance(500);
            EXPECT_EQ(b.env.shared.mesO, SettingsPage::kSavedText);
            break;
        }
        case Other::Process: {
            HeldChild other([&](HeldChild&) {
                return IniFile(path).writeString(QStringLiteral("Main"), keyName(c.otherKey), otherValue) ? 0 : 1;
            });
            ASSERT_TRUE(other.started());
            ASSERT_EQ(other.letEnd(), 0);
            change(b, c.key, value);
            b.page->saveButton()->click();
            b.env.clock.advance(500);
            EXPECT_EQ(b.env.shared.mesO, SettingsPage::kSavedText);
            break;
        }
        }
        b.env.clock.advance(2500);

        const IniFile settings(path);
        for (auto k = expected.cbegin(); k != expected.cend(); ++k)
            EXPECT_EQ(settings.readString(QStringLiteral("Main"), keyName(k.key())), k.value())
                << keyName(k.key()).toStdString();
        std::vector<Instance*> running{&b};
        if (c.other == Other::Save) running.push_back(&a);
        for (Instance* i : running) {
            EXPECT_EQ(i->page->databasePathBox()->text(), expected[Key::BasePath]);
            EXPECT_EQ(i->page->backupPathBox()->text(), expected[Key::BackupPath]);
            EXPECT_EQ(i->page->bupBox()->isChecked(), expected[Key::Bup] == QStringLiteral("1"));
            EXPECT_EQ(i->page->indBox()->isChecked(), expected[Key::Ind] == QStringLiteral("1"));
        }
    }
}


QStringList linesOf(const QString& text) {
    return text.split(QStringLiteral("\n"), Qt::SkipEmptyParts).replaceInStrings(QStringLiteral("\r"), QString());
}

// No Settings.ini and no database beside the program: whatever the user does
// before it, the first save stores every key the page shows, in the page's
// order (IND half a second after the rest): what the user set, and the rest
// as the boxes show it. The check after it looks where the file now says.
TEST(SettingsPage, theFirstSaveStoresEveryKeyThePageShows) {
    const struct {
        const char* label;
        const char* folder;  // typed into the folder box; none: the program's
        const char* backup;
        bool bup, ind;  // ticked
    } cases[] = {
        {"a folder typed, the backup box ticked", "Склад «Иван» 📦/", "", true, false},
        {"nothing changed", nullptr, "", false, false},
        {"a backup folder typed, IND ticked", nullptr, "/копии «склада» 😀", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Shell s(false);
        SettingsPage* page = &s.window->settingsPage();
        s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
        s.start();
        ASSERT_TRUE(page->isLoaded());
        ASSERT_FALSE(QFileInfo::exists(s.env.folder() + QStringLiteral("Settings.ini")));
        QString folder = s.env.folder();
        if (c.folder) {
            folder += QString::fromUtf8(c.folder);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(makeDatabase(folder + QStringLiteral("Korvane.mdb")));
            page->databasePathBox()->setText(folder);
        }
        page->backupPathBox()->setText(QString::fromUtf8(c.backup));
        if (c.bup) page->bupBox()->click();
        if (c.ind) page->indBox()->click();
        page->saveButton()->click();
        const QStringList three = {QStringLiteral("[Main]"), QStringLiteral("Base_Path=") + folder,
                                   QStringLiteral("Backup_Path=") + QString::fromUtf8(c.backup),
                                   QStringLiteral("BUP=") + QString::number(c.bup)};
        EXPECT_EQ(s.settingsLines(), three);
        s.env.clock.advance(499);
        EXPECT_EQ(s.settingsLines(), three);
        s.env.clock.advance(1);
        EXPECT_EQ(s.settingsLines(), three + QStringList{QStringLiteral("IND=") + QString::number(c.ind)});
        EXPECT_EQ(s.env.shared.mesO, SettingsPage::kSavedText);
        if (!c.folder) s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
        s.env.clock.advance(2000);
        EXPECT_EQ(s.window->startupCheck().databaseFolder(), folder);
        EXPECT_EQ(s.window->startupCheck().lastResult(), c.folder ? 0 : 1);
        EXPECT_EQ(page->databasePathBox()->text(), folder);
    }
}

// The file holds no Base_Path while two instances run on one program folder:
// both pages show the folder the program looks in by default. A stores
// another folder; then B's user ticks a box and saves. The file holds a
// folder by then, and B left its box as shown: B does not write it, A's
// folder stays, and B's page, once its save's check has read the file back,
// shows A's folder.
TEST(SettingsPage, aFolderAnotherInstanceStoredSinceTheReloadIsKept) {
    Instance a;
    Instance b(a.env.folder());
    const QString otherBase = a.env.folder() + QStringLiteral("Склад «А» 📦/");
    ASSERT_TRUE(QDir().mkpath(otherBase));
    ASSERT_TRUE(makeDatabase(otherBase + QStringLiteral("Korvane.mdb")));
    a.env.writeFile(QStringLiteral("Settings.ini"),
                    QStringLiteral("; склад «Иван» 😀\r\n[Main]\r\nBackup_Path=/копии «склада»\r\nBUP=0\r\nIND=0\r\n"));
    a.start();
    b.start();
    ASSERT_TRUE(a.page->isLoaded());
    ASSERT_TRUE(b.page->isLoaded());
    ASSERT_EQ(b.page->databasePathBox()->text(), a.env.folder());

    a.page->databasePathBox()->setText(otherBase);
    a.page->saveButton()->click();
    a.env.clock.advance(3000);
    ASSERT_EQ(a.window->startupCheck().databaseFolder(), otherBase);
    b.page->bupBox()->click();
    b.page->saveButton()->click();
    b.env.clock.advance(500);
    EXPECT_EQ(b.env.shared.mesO, SettingsPage::kSavedText);
    EXPECT_EQ(linesOf(a.env.readFile(QStringLiteral("Settings.ini"))),
              (QStringList{QStringLiteral("; склад «Иван» 😀"), QStringLiteral("[Main]"),
                           QStringLiteral("Backup_Path=/копии «склада»"), QStringLiteral("BUP=1"),
                           QStringLiteral("IND=0"), QStringLiteral("Base_Path=") + otherBase}));
    b.env.clock.advance(2500);
    EXPECT_EQ(b.window->startupCheck().databaseFolder(), otherBase);
    EXPECT_EQ(b.page->databasePathBox()->text(), otherBase);
    EXPECT_TRUE(b.page->bupBox()->isChecked());
    EXPECT_EQ(a.page->databasePathBox()->text(), otherBase);
}

// Settings.ini is deleted while the program runs, its Base_Path leading to
// a folder other than the program's: a save of a ticked box stores every key
// the page shows, the folder as its box shows it, so the next start finds
// the database there.
TEST(SettingsPage, aSaveAfterTheFileWasDeletedStoresEveryKeyAgain) {
    TestEnv disk(false);
    const QString program = disk.folder() + QStringLiteral("Программа «Вельмора» 📦/");
    const QString base = disk.folder() + QStringLiteral("Склад «Б» 😀/");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(makeDatabase(base + QStringLiteral("Korvane.mdb")));
    const QString settings = program + QStringLiteral("Settings.ini");
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии «склада»\r\nBUP=0\r\nIND=1\r\n")
                    .arg(base)
                    .toUtf8());
    }
    Instance first(program);
    first.start();
    ASSERT_TRUE(first.page->isLoaded());
    ASSERT_EQ(first.page->databasePathBox()->text(), base);

    ASSERT_TRUE(QFile::remove(settings));
    first.page->bupBox()->click();
    first.page->saveButton()->click();
    first.env.clock.advance(500);
    EXPECT_EQ(first.env.shared.mesO, SettingsPage::kSavedText);
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(linesOf(QString::fromUtf8(f.readAll())),
              (QStringList{QStringLiteral("[Main]"), QStringLiteral("Base_Path=") + base,
                           QStringLiteral("Backup_Path=/копии «склада»"), QStringLiteral("BUP=1"),
                           QStringLiteral("IND=1")}));
    first.env.clock.advance(2500);
    EXPECT_EQ(first.window->startupCheck().databaseFolder(), base);
    EXPECT_TRUE(first.env.boxes.shown().empty());

    Instance next(program);
    next.start();
    EXPECT_EQ(next.window->startupCheck().databaseFolder(), base);
    EXPECT_EQ(next.window->startupCheck().lastResult(), 0);
    EXPECT_TRUE(next.env.boxes.shown().empty());
}

// A save that fails (its write at the press, its IND write, a folder the
// file cannot hold) sets its status text, shows its box, and only then ends
// as failed: whatever waits for it (the main window's close) learns of the
// failure once the user has been told. One that stored nothing stops its
// delayed steps; one whose IND failed after the rest was stored still
// raises SettingsSaved (its start-up check a request of its own), and ends
// as failed after it.
TEST(SettingsPage, aFailedSaveEndsOnlyAfterItsBox) {
    const struct {
        const char* label;
        int failingWrite;  // 0: the folder is refused
        const char* box;
        QString status;
        int saved;
        std::vector<std::pair<bool, bool>> ends;
        QString lastStatus;
    } cases[] = {
        {"the press's write", 1, "Настройки не сохранены!", SettingsPage::kNotSavedText, 0, {{true, true}},
         SettingsPage::kNotSavedText},
        {"the IND write", 2, "Настройки сохранены не полностью!", kPartlySavedStatus, 1,
         {{false, true}, {true, true}}, QStringLiteral("БД успешно подключена")},
        {"a folder with a line break", 0, "Невозможно сохранить", SettingsPage::kNotSavedText, 0, {{true, true}},
         SettingsPage::kNotSavedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsShell s;
        s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=\r\nBUP=0\r\nIND=0\r\n").arg(s.env.folder()));
        s.start();
        ASSERT_TRUE(s.page->isLoaded());
        int saved = 0;
        QObject::connect(s.page, &PageBase::pageEvent,
                         [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
        bool boxShown = false;
        std::vector<std::pair<bool, bool>> ends;  // failed, after the box
        QObject::connect(&s.env.shared.requests, &UserRequests::ended,
                         [&](bool failed) { ends.emplace_back(failed, boxShown); });
        std::optional<IniFault> fault;
        if (c.failingWrite) fault.emplace(QStringLiteral("commit"), QStringLiteral("Ошибка ввода-вывода «диска»"), c.failingWrite);
        s.page->backupPathBox()->setText(c.failingWrite ? QStringLiteral("/копии «склада» 😀")
                                                        : QStringLiteral("/копии\n«склада»"));
        s.page->indBox()->click();
        s.env.boxes.expect(BoxAnswer::Ok, QString::fromUtf8(c.box), [&] {
            EXPECT_TRUE(ends.empty());
            EXPECT_EQ(s.env.shared.mesO, c.status);
            boxShown = true;
        });
        s.page->saveButton()->click();
        s.env.clock.advance(3000);
        EXPECT_EQ(s.env.boxes.shown().size(), 1u);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(s.env.shared.mesO, c.lastStatus);
    }
}


// A value the page shows otherwise than the file stores it (BUP or IND stored
// as 5 and shown ticked, an empty Base_Path shown as the program's folder) is
// not yet stored as shown: a save, with or without another change, stores it
// as its box shows it, says it saved, and the close then does what the page
// showed (the backup question, the renumbering). Where another instance or
// program changed that key since the page read it, theirs stays.
TEST(SettingsPage, aKeyStoredOtherwiseThanShownIsStoredAsShown) {
    const struct {
        const char* label;
        const char* bup;
        const char* ind;
        bool emptyBase;
        const char* typed;                    // a backup folder the user types, or none
        std::pair<const char*, QString> other;  // a key another program writes after the read ("%1" as below)
        QString line;                         // the key's line after the save ("%1": the program folder)
        const char* closeBox;                 // the first box at the close, or none
    } cases[] = {
        {"BUP=5", "5", "0", false, nullptr, {}, QStringLiteral("BUP=1"), "Хотите сохранить"},
        {"BUP=5 and a backup folder typed", "5", "0", false, "/копии «склада» 😀", {}, QStringLiteral("BUP=1"),
         "Хотите сохранить"},
        {"IND=5", "0", "5", false, nullptr, {}, QStringLiteral("IND=1"), "Таблицы успешно проиндексированы!"},
        {"Base_Path empty", "0", "0", true, nullptr, {}, QStringLiteral("Base_Path=%1"), nullptr},
        {"BUP=5, changed by another since", "5", "0", false, nullptr, {"BUP", QStringLiteral("0")},
         QStringLiteral("BUP=0"), nullptr},
        {"Base_Path empty, stored by another since", "0", "0", true, "/копии", {"Base_Path", QStringLiteral("%1./")},
         QStringLiteral("Base_Path=%1./"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsShell s;
        const QString base = c.emptyBase ? QString() : s.env.folder();
        s.settings(QStringLiteral("; склад «Иван» 📦\r\n[Main]\r\nBase_Path=%1\r\nBackup_Path=\r\nBUP=%2\r\nIND=%3\r\n")
                       .arg(base, QString::fromLatin1(c.bup), QString::fromLatin1(c.ind)));
        int saved = 0;
        QObject::connect(s.page, &PageBase::pageEvent,
                         [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
        s.start();
        ASSERT_TRUE(s.page->isLoaded());
        EXPECT_EQ(s.page->databasePathBox()->text(), s.env.folder());
        EXPECT_EQ(s.page->bupBox()->isChecked(), std::strcmp(c.bup, "0") != 0);
        EXPECT_EQ(s.page->indBox()->isChecked(), std::strcmp(c.ind, "0") != 0);
        if (c.other.first)
            ASSERT_TRUE(IniFile(s.env.folder() + QStringLiteral("Settings.ini"))
                            .writeString(QStringLiteral("Main"), QString::fromLatin1(c.other.first),
                                         c.other.second.contains(QStringLiteral("%1")) ? c.other.second.arg(s.env.folder())
                                                                                       : c.other.second));
        if (c.typed) s.page->backupPathBox()->setText(QString::fromUtf8(c.typed));
        s.page->saveButton()->click();
        s.env.clock.advance(500);
        EXPECT_EQ(s.env.shared.mesO, SettingsPage::kSavedText);
        EXPECT_TRUE(s.settingsLines().contains(c.line.contains(QStringLiteral("%1")) ? c.line.arg(s.env.folder()) : c.line))
            << s.settingsLines().join(" | ").toStdString();
        EXPECT_EQ(s.settingsLines().first(), QStringLiteral("; склад «Иван» 📦"));
        if (c.typed)
            EXPECT_TRUE(s.settingsLines().contains(QStringLiteral("Backup_Path=") + QString::fromUtf8(c.typed)));
        // The check after the save finds the folder stored: no default named.
        s.env.clock.advance(500);
        EXPECT_EQ(saved, 1);
        s.env.clock.advance(1);
        EXPECT_FALSE(s.env.shared.mesO.text().contains(QStringLiteral("по умолчанию")));
        s.env.clock.advance(2000);
        EXPECT_TRUE(s.env.boxes.shown().empty());
        if (c.closeBox) s.env.boxes.expect(BoxAnswer::No, QString::fromUtf8(c.closeBox));
        s.window->close();
        s.env.clock.advance(60000);
        EXPECT_TRUE(s.window->isClosedForGood());
        EXPECT_EQ(s.env.boxes.shown().size(), c.closeBox ? 1u : 0u);
    }
}

// The program unpacked into a folder named in cp1251 (as an archive made on
// Windows unpacks), Base_Path empty: the page shows that folder, a save
// stores it by its bytes, and the check after the save finds the database
// there, with no box and no default named.
TEST(SettingsPage, aProgramFolderNamedInCp1251IsStoredByItsBytes) {
    SettingsShell s;
    // "Программа «Склад»" in cp1251.
    const QByteArray folder =
        pathBytes(s.env.folder()) + QByteArray("\xcf\xf0\xee\xe3\xf0\xe0\xec\xec\xe0 \xab\xd1\xea\xeb\xe0\xe4\xbb/");
    ASSERT_EQ(::mkdir(folder.chopped(1).constData(), 0755), 0);
    ASSERT_EQ(::link(pathBytes(s.env.dbPath()).constData(), (folder + "Korvane.mdb").constData()), 0);
    const QByteArray stored = "[Main]\r\nBase_Path=\r\nBackup_Path=\r\nBUP=0\r\nIND=0\r\n";
    {
        const int fd = ::open((folder + "Settings.ini").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, stored.constData(), size_t(stored.size())), stored.size());
        ::close(fd);
    }
    s.env.ctx.programFolder = pathFromBytes(folder);
    s.start();
    ASSERT_TRUE(s.page->isLoaded());
    EXPECT_EQ(pathBytes(s.page->databasePathBox()->text()).toHex(' '), folder.toHex(' '));
    s.page->saveButton()->click();
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, SettingsPage::kSavedText);
    const int fd = ::open((folder + "Settings.ini").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    QByteArray now(4096, Qt::Uninitialized);
    now.truncate(::read(fd, now.data(), size_t(now.size())));
    ::close(fd);
    EXPECT_EQ(now.toHex(' '), QByteArray(stored).replace("Base_Path=", "Base_Path=" + folder).toHex(' '));
    s.env.clock.advance(3000);
    EXPECT_TRUE(s.env.boxes.shown().empty());
    EXPECT_EQ(s.window->startupCheck().lastResult(), 0);
    EXPECT_EQ(pathBytes(s.window->startupCheck().databasePath()).toHex(' '), (folder + "Korvane.mdb").toHex(' '));
    EXPECT_FALSE(s.env.shared.mesO.text().contains(QStringLiteral("по умолчанию")));
}

// A save with nothing to write needs no right to write: a Settings.ini the
// user may not write, in a folder the user may or may not write, tried by
// such a user. "Сохранить настройки" with every key stored as shown ends as
// a save does (its success text, SettingsSaved), the file as it was and
// nothing made beside it; a change the file cannot take gets the box naming
// the file and the system's reason.
TEST(SettingsPage, aSaveWithNothingToWriteNeedsNoRightToWrite) {
    for (const bool folderLocked : {false, true}) {
        SCOPED_TRACE(folderLocked ? "a folder the user may not write" : "a file the user may not write");
        const std::optional<QStringList> said = asUnprivileged([folderLocked] {
            SettingsShell s;
            const QString path = s.env.folder() + QStringLiteral("Settings.ini");
            s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии «склада» 😀\r\nBUP=1\r\nIND=0\r\n")
                           .arg(s.env.folder()));
            int saved = 0;
            QObject::connect(s.page, &PageBase::pageEvent,
                             [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
            s.start();
            const QByteArray locked = pathBytes(folderLocked ? s.env.folder() : path);
            if (::chmod(pathBytes(path).constData(), 0444) != 0 || (folderLocked && ::chmod(locked.constData(), 0555) != 0))
                return QStringList{"chmod"};
            const QString before = whatIsAt(path);
            const QStringList entries = QDir(s.env.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            s.page->bupBox()->click();
            s.page->bupBox()->click();
            s.page->saveButton()->click();
            s.env.clock.advance(1000);
            QStringList said = {s.env.shared.mesO.text() == SettingsPage::kSavedText ? "saved" : s.env.shared.mesO.text(),
                                QString::number(saved), whatIsAt(path) == before ? "as it was" : "changed",
                                QDir(s.env.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                                        entries ? "nothing made" : "made",
                                QString::number(s.env.boxes.shown().size())};
            s.env.clock.advance(2000);
            s.page->indBox()->click();
            s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Настройки не сохранены!"));
            s.page->saveButton()->click();
            s.env.clock.advance(1000);
            said << (s.env.shared.mesO.text() == SettingsPage::kNotSavedText ? "not saved" : s.env.shared.mesO.text())
                 << (s.env.boxes.shown().empty() ? QString() : s.env.boxes.shown().back().text)
                 << (whatIsAt(path) == before ? "as it was" : "changed");
            ::chmod(pathBytes(s.env.folder()).constData(), 0700);
            return said;
        });
        ASSERT_TRUE(said);
        ASSERT_EQ(said->size(), 8) << said->join(" | ").toStdString();
        EXPECT_EQ(said->mid(0, 5), (QStringList{"saved", "1", "as it was", "nothing made", "0"}));
        EXPECT_EQ(said->at(5), QStringLiteral("not saved"));
        EXPECT_TRUE(said->at(6).startsWith(QStringLiteral("Настройки не сохранены!\r\nНе удалось записать файл ")))
            << said->at(6).toStdString();
        EXPECT_TRUE(said->at(6).contains(QStringLiteral("Settings.ini:\r\n"))) << said->at(6).toStdString();
        EXPECT_TRUE(said->at(6).endsWith(systemReason(EACCES)) ||
                    said->at(6).contains(QStringLiteral(".Settings.ini-lock")))
            << said->at(6).toStdString();
        EXPECT_EQ(said->at(7), QStringLiteral("as it was"));
    }
}

}  // namespace
}  // namespace velmora::test
