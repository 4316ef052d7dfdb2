#include "AppTestSupport.h"
#include "SaveTexts.h"

#include "app/SettingsPage.h"
#include "app/StartupCheck.h"
#include "platform/FileTools.h"
#include "support/FullDisk.h"
#include "support/IniFault.h"
#include "support/TextFit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace velmora::test {
namespace {

const QString kNotSaved = QStringLiteral("Настройки не сохранены!");
const QString kQuestion =
    QStringLiteral("Включено резервное копирование. Хотите сохранить\r\nкопию базы данных перед выходом?");

// How "Settings.ini" comes to be unwritable: a step of the write fails as a
// full or failing disk fails it (the seam, at the side file's flush to the
// disk, its close, the rename, or the flush of the folder after it), or the
// program's folder is on a disk that really is full (a small disk of its own,
// where the test may mount one: no `step`).
struct Route {
    const char* name;
    const char* step;
    int error;
};
void PrintTo(const Route& route, std::ostream* os) { *os << route.name; }

const Route kRoutes[] = {
    {"Flush", "flush", EIO},          {"Close", "close", EIO},   {"Seam", "commit", ENOSPC},
    {"FolderFlush", "sync", EIO},     {"FullDisk", nullptr, 0},
};

// The main window with its program folder where the route needs it, the
// database in the test folder.
struct UnwritableShell {
    explicit UnwritableShell(Route route) : route(route) {
        if (!route.step) {
            disk.emplace(env.folder() + QStringLiteral("Программа «Вельмора»"));
            if (!disk->mounted()) return;
            env.ctx.programFolder = disk->folder() + QLatin1Char('/');
        }
        usable = true;
        window = std::make_unique<MainWindow>(env.ctx, [this](AppContext&, const CategoryDescriptor& d, QWidget* p) {
            return new SpyPage(d.table, d.tabCaption, p);
        });
        QObject::connect(&window->settingsPage(), &PageBase::pageEvent,
                         [this](int n, const QVariant&) { settingsSaved += n == SettingsPage::kSettingsSaved; });
    }
    QString settingsPath() const { return env.ctx.programFolder + QStringLiteral("Settings.ini"); }
    void writeSettings(const QString& text) {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    QString settingsText() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // From now on the next write fails; for the seam at `nth` write (0 every one).
    void breakWrites(int nth = 0) {
        if (route.step)
            fault.emplace(QString::fromLatin1(route.step), reason(), nth);
        else
            ASSERT_TRUE(disk->fill());
    }
    // The box said the settings were not saved, naming the file and a reason.
    void expectNotSavedBox(const BoxRequest& box) const {
        EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(box.icon, BoxIcon::Error);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_TRUE(box.text.startsWith(kNotSaved)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(settingsPath()))) << box.text.toStdString();
        const QString reason = box.text.section(QStringLiteral(":\r\n"), -1);
        EXPECT_FALSE(reason.trimmed().isEmpty()) << box.text.toStdString();
        if (route.step) EXPECT_EQ(reason, this->reason());
    }
    // Settings.ini holds the program folder as the database folder, and the
    // window has started with it, the page loaded: what the file held.
    QString started() {
        const QString stored =
            QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=\r\nBUP=0\r\nIND=0\r\n").arg(env.folder());
        writeSettings(stored);
        window->runStartupActions();
        env.clock.advance(1100);
        return stored;
    }
    // The user changes every box of the page, the database folder to `folder`.
    void changeEveryBox(const QString& folder) {
        SettingsPage& page = window->settingsPage();
        page.databasePathBox()->setText(folder);
        page.backupPathBox()->setText(QStringLiteral("/копии"));
        page.bupBox()->setChecked(true);
        page.indBox()->setChecked(true);
    }
    // The system's words for the seam's failure.
    QString reason() const { return QString::fromLocal8Bit(std::strerror(route.error)); }

    Route route;
    TestEnv env;
    std::optional<FullDisk> disk;
    std::optional<IniFault> fault;
    bool usable = false;
    std::unique_ptr<MainWindow> window;
    int settingsSaved = 0;
};

class NotSaved : public ::testing::TestWithParam<Route> {};

// "Сохранить настройки" on a file that cannot be written: the box, no success
// text, no start-up check on the old values, the file as it was.
TEST_P(NotSaved, aSaveThatCannotBeWrittenSaysSoAndActsOnNothing) {
    // The three keys written at the press fail (the IND written after them:
    // see anIndThatCannotBeWrittenTellsWhatWasStored).
    UnwritableShell s(GetParam());
    if (!s.usable) GTEST_SKIP() << "no right to mount a small disk here";
    const QString stored = s.started();
    SettingsPage& page = s.window->settingsPage();
    ASSERT_TRUE(page.isLoaded());
    const QString statusBefore = s.env.shared.mesO;

    s.changeEveryBox(s.env.folder() + QStringLiteral("Склад «Иван» 📦/"));
    s.breakWrites(1);
    s.env.boxes.expect(BoxAnswer::Ok, kNotSaved);
    page.saveButton()->click();
    s.env.clock.advance(3000);

    ASSERT_EQ(s.env.boxes.shown().size(), 1u);
    s.expectNotSavedBox(s.env.boxes.shown().front());
    EXPECT_NE(s.env.shared.mesO, SettingsPage::kSavedText);
    EXPECT_EQ(s.env.shared.mesO, SettingsPage::kNotSavedText);
    EXPECT_NE(s.env.shared.mesO, statusBefore);
    EXPECT_EQ(s.settingsSaved, 0);
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), s.env.folder());
    EXPECT_EQ(s.settingsText(), stored);
    // The status line shows the new text whole.
    s.window->show();
    EXPECT_EQ(s.window->statusLine()->text(), SettingsPage::kNotSavedText);
    for (const ClippedText& c : clippedTexts(s.window.get()))
        EXPECT_NE(c.control, QStringLiteral("StatusLine")) << c.describe().toStdString();
    // No side file of the write is left, whatever it is named.
    const QStringList left = QDir(s.env.ctx.programFolder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.filter(QStringLiteral("Settings.ini.")).isEmpty()) << left.join(',').toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral("Settings.ini-side-")).isEmpty()) << left.join(',').toStdString();
}

// The IND write, half a second after the press, cannot be written once the
// folders and BUP are stored: the box names what the file holds and what
// not, with the system's reason; the status line says so; SettingsSaved
// still comes, so the program looks for the database in the folder the file
// now names (none there: its box says so, and the page shows that folder).
TEST_P(NotSaved, anIndThatCannotBeWrittenTellsWhatWasStored) {
    UnwritableShell s(GetParam());
    if (!s.usable) GTEST_SKIP() << "no right to mount a small disk here";
    s.started();
    SettingsPage& page = s.window->settingsPage();
    ASSERT_TRUE(page.isLoaded());

    const QString folder = s.env.folder() + QStringLiteral("Склад «Иван» 📦/");
    s.changeEveryBox(folder);
    // A full disk takes the press's write of the same size as the file, and
    // refuses the longer one after it.
    if (GetParam().step) s.breakWrites(2);
    QString statusAtBox;
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Настройки сохранены не полностью!"),
                       [&] { statusAtBox = s.env.shared.mesO; });
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    page.saveButton()->click();
    if (!GetParam().step) ASSERT_TRUE(s.disk->fill());
    s.env.clock.advance(3000);

    ASSERT_EQ(s.env.boxes.shown().size(), 2u);
    const BoxRequest& box = s.env.boxes.shown().front();
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral(
        "Настройки сохранены не полностью!\r\nСохранено: «Путь к БД», «Путь к резервной копии», «Создавать резервную "
        "копию перед выходом из программы».\r\nНе сохранено: «Индексировать таблицы перед выходом из программы».\r\n"
        "Не удалось записать файл ")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(s.settingsPath()))) << box.text.toStdString();
    const QString reason = box.text.section(QStringLiteral(":\r\n"), -1);
    EXPECT_FALSE(reason.trimmed().isEmpty()) << box.text.toStdString();
    if (GetParam().step) EXPECT_EQ(reason, s.reason());
    EXPECT_EQ(statusAtBox, kPartlySavedStatus);
    EXPECT_EQ(s.settingsSaved, 1);
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), folder);
    EXPECT_EQ(s.window->startupCheck().lastResult(), 1);
    EXPECT_EQ(page.databasePathBox()->text(), folder);
    EXPECT_TRUE(page.indBox()->isChecked());
    EXPECT_EQ(s.settingsText(),
              QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии\r\nBUP=1\r\nIND=0\r\n").arg(folder));
    const QStringList left = QDir(s.env.ctx.programFolder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.filter(QStringLiteral("Settings.ini-side-")).isEmpty()) << left.join(',').toStdString();
}

// The backup folder chosen at exit cannot be stored: the box says so, and
// the copy still goes into the folder the user chose.
TEST_P(NotSaved, aBackupFolderThatCannotBeStoredStillGetsTheCopy) {
    UnwritableShell s(GetParam());
    if (!s.usable) GTEST_SKIP() << "no right to mount a small disk here";
    const QString copies = s.env.folder() + QStringLiteral("Копии «склада»/");
    ASSERT_TRUE(QDir().mkpath(copies));
    const QString stored = QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=1\r\nIND=0\r\n").arg(s.env.folder());
    s.writeSettings(stored);
    s.env.clock.setLocalTime(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 0)));
    s.window->runStartupActions();
    s.env.clock.advance(1100);
    s.breakWrites();
    s.env.boxes.expect(BoxAnswer::Yes, kQuestion);
    s.env.dialogs.queueFolder(QDir::toNativeSeparators(copies.chopped(1)));
    s.env.boxes.expect(BoxAnswer::Ok, kNotSaved);
    EXPECT_FALSE(s.window->close());
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Резервное копирование БД выполнено успешно"));
    s.env.clock.advance(500);
    EXPECT_TRUE(s.window->isClosedForGood());
    s.expectNotSavedBox(s.env.boxes.shown().at(1));
    EXPECT_EQ(s.env.dialogs.folderRequests().size(), 1u);
    EXPECT_EQ(QDir(copies).entryList(QDir::Files), QStringList{QStringLiteral("20240517-09-30-01_Tumrik_Backup.mdb")});
    EXPECT_EQ(s.settingsText(), stored);
}

INSTANTIATE_TEST_SUITE_P(Settings, NotSaved, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::test
