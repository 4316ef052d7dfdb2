#include "AppTestSupport.h"

#include "app/SettingsPage.h"
#include "app/StartupCheck.h"
#include "database/Database.h"
#include "database/LikeExtension.h"
#include "pages/CategoryPage.h"
#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "platform/Widgets.h"
#include "stock/PageCoverPanel.h"
#include "support/AsUnprivileged.h"
#include "support/FileLocker.h"
#include "support/FormProbes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kSettingsMissing = QStringLiteral("Не найден  файл настроек. Используются настройки по умолчанию");
const QString kBasePathEmpty = QStringLiteral("Не найден путь к БД. Используется путь по умолчанию");
const QString kMissingBox = QStringLiteral(" Отсутствует файл базы данных!!!\r\nУкажите путь к папке,содержащей БД.");

// Boxes that note whether the main window was on screen when each box came.
class WatchingBoxes : public MessageBoxes {
public:
    explicit WatchingBoxes(ScriptedMessageBoxes& inner) : inner_(inner) {}
    BoxAnswer show(const BoxRequest& r) override {
        windowVisible.push_back(window && window->isVisible());
        return inner_.show(r);
    }
    using MessageBoxes::show;
    QWidget* window = nullptr;
    std::vector<bool> windowVisible;

private:
    ScriptedMessageBoxes& inner_;
};

struct StartCase {
    const char* name;
    const char* settings;  // nullptr: no Settings.ini; "%DB%" is the folder of the database
    bool databaseInOtherFolder;
    bool databaseExists;
    const char* fallback;  // Mes_O right after the start event
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartupCases : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupCases, findsTheDatabaseAndVisitsEveryPage) {
    const StartCase& c = GetParam();
    Shell s(false);
    QDir(s.env.folder()).mkdir(QStringLiteral("data"));
    const QString dataFolder = s.env.folder() + QStringLiteral("data/");
    const QString dbFolder = c.databaseInOtherFolder ? dataFolder : s.env.folder();
    if (c.databaseExists)
        ASSERT_TRUE(makeDatabase(dbFolder + QStringLiteral("Korvane.mdb")));
    if (c.settings)
        s.settings(QString::fromUtf8(c.settings).replace(QStringLiteral("%DB%"), dataFolder));
    if (!c.databaseExists)
        s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);

    s.window->runStartupActions();
    EXPECT_TRUE(s.window->isVisible());
    EXPECT_EQ(s.env.shared.mesO, c.fallback ? QString::fromUtf8(c.fallback) : QStringLiteral("Строка состояния"));
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), dbFolder);
    EXPECT_EQ(s.env.shared.driverSql,
              c.databaseExists ? connectionStringFor(dbFolder + QStringLiteral("Korvane.mdb")) : QString());

    s.env.clock.advance(80);
    const int result = c.databaseExists ? 0 : 1;
    for (SpyPage* page : s.spyPages)
        EXPECT_EQ(page->results, std::vector<int>{result}) << page->registeredName().toStdString();
    EXPECT_EQ(s.window->pageContainer().currentIndex(), c.databaseExists ? 0 : 6);
    EXPECT_EQ(s.window->pageContainer().currentPageIndex(), c.databaseExists ? 0 : -1);
    EXPECT_EQ(s.window->settingsPage().databasePathBox()->text(), dbFolder);

    s.env.clock.advance(420);
    const QString status = c.databaseExists ? QStringLiteral("БД успешно подключена")
                                            : QStringLiteral("БД не найдена. Укажите путь к БД");
    EXPECT_EQ(s.env.shared.mesO, status);
    s.env.clock.advance(500);
    EXPECT_EQ(s.window->statusLine()->text(), status);
}

INSTANTIATE_TEST_SUITE_P(
    Start, StartupCases,
    ::testing::Values(
        StartCase{"NoSettingsFile", nullptr, false, true,
                  "Не найден  файл настроек. Используются настройки по умолчанию"},
        StartCase{"EmptyBasePath", "[Main]\nBase_Path=\n", false, true,
                  "Не найден путь к БД. Используется путь по умолчанию"},
        StartCase{"BasePathElsewhere", "[Main]\nBase_Path=%DB%\n", true, true, nullptr},
        StartCase{"MissingNoSettings", nullptr, false, false,
                  "Не найден  файл настроек. Используются настройки по умолчанию"},
        StartCase{"MissingInBasePath", "[Main]\nBase_Path=%DB%\n", true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Users keep their database in folders like these; the start-up check, the
// connection and a page's list all work there, and nothing stray is created.
TEST(StartupCheck, aDatabaseFolderWithCyrillicBlanksAndSemicolonsWorks) {
    for (const QString sub : {"Документы/Склад Ивана", "Склад; №1", "л;NoCreat=0;Timeout=1"}) {
        SCOPED_TRACE(sub.toStdString());
        Shell s(false, false);
        const QString folder = s.env.folder() + sub + QStringLiteral("/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(makeDatabase(folder + QStringLiteral("Korvane.mdb")));
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(folder));
        const QStringList before = QDir(s.env.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        s.start();
        s.env.clock.advance(1000);
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
        auto* page = qobject_cast<CategoryPage*>(s.window->categoryPage(Category::Others));
        ASSERT_NE(page, nullptr);
        page->groupsListButton()->click();
        s.env.clock.advance(CategoryPage::kListDelayMs);
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Групп или элементов не не найдено"));
        EXPECT_EQ(QDir(s.env.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Korvane.mdb")});
    }
}

// A program copied away from its LIKE module still starts; the user is told
// that searches now tell Cyrillic capitals from small letters.
TEST(StartupCheck, aMissingLikeModuleIsToldAfterTheConnectedText) {
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "module missing" : "module present");
        if (missing) setLikeExtensionPath(QString());
        Shell s;
        s.window->runStartupActions();
        s.env.clock.advance(1000);
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
        s.env.clock.advance(1000);
        EXPECT_EQ(s.env.shared.mesO, missing ? StartupCheck::kNoFoldingStatus : QStringLiteral("БД успешно подключена"));
        useBuiltLikeModule();
    }
}

TEST(StartupCheck, pageVisitOrderFollowsTheResult) {
    for (bool present : {true, false}) {
        Shell s(present);
        if (!present)
            s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
        std::vector<int> tabs;
        QObject::connect(&s.window->pageContainer(), &QTabWidget::currentChanged,
                         [&tabs](int index) { tabs.push_back(index); });
        s.window->runStartupActions();
        const int before = s.window->pageContainer().currentIndex();
        s.env.clock.advance(80);
        // The visit brings the tabs to the front one by one (the first one
        // may already be in front).
        std::vector<int> expected = present ? std::vector<int>{6, 5, 4, 3, 2, 1, 0}
                                            : std::vector<int>{0, 1, 2, 3, 4, 5, 6};
        if (expected.front() == before)
            expected.erase(expected.begin());
        EXPECT_EQ(tabs, expected) << (present ? "present" : "missing");
    }
}

TEST(StartupCheck, missingFileBoxComesBeforeTheWindowAndTheSecondPassKeepsTheOldConnection) {
    Shell s(true);
    WatchingBoxes boxes(s.env.boxes);
    // A window whose context reports which boxes came while it was hidden.
    AppContext ctx{s.env.clock, boxes, s.env.dialogs, s.env.shared, s.env.folder()};
    MainWindow window(ctx, [](AppContext&, const CategoryDescriptor& d, QWidget* parent) {
        return new PageBase(d.table, d.tabCaption, parent);
    });
    boxes.window = &window;
    window.runStartupActions();
    const QString first = s.env.shared.driverSql;
    EXPECT_EQ(first, connectionStringFor(s.env.dbPath()));
    s.env.clock.advance(1000);

    // The user saves a folder without the database.
    s.env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\nBase_Path=/nowhere/\n"));
    s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
    window.startupCheck().run();
    EXPECT_EQ(s.env.shared.driverSql, first);
    EXPECT_EQ(window.startupCheck().databaseFolder(), QStringLiteral("/nowhere/"));
    EXPECT_EQ(boxes.windowVisible, std::vector<bool>{true});

    Shell missing(false);
    WatchingBoxes boxes2(missing.env.boxes);
    AppContext ctx2{missing.env.clock, boxes2, missing.env.dialogs, missing.env.shared, missing.env.folder()};
    MainWindow hidden(ctx2);
    boxes2.window = &hidden;
    missing.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
    hidden.runStartupActions();
    EXPECT_EQ(boxes2.windowVisible, std::vector<bool>{false});
    EXPECT_TRUE(hidden.isVisible());
    EXPECT_TRUE(missing.env.shared.driverSql.isEmpty());
}

TEST(StartupCheck, aFolderNamedLikeTheDatabaseCountsAsMissing) {
    Shell s(false);
    QDir(s.env.folder()).mkdir(QStringLiteral("Korvane.mdb"));
    s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
    s.start();
    EXPECT_TRUE(s.env.shared.driverSql.isEmpty());
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 6);
}

// A file of the database's name that the driver cannot use is treated like a
// missing one: the same box, covers, status and no connection string.
TEST(StartupCheck, aFileThatIsNotADatabaseCountsAsMissing) {
    for (const ForeignFile& c : foreignFiles()) {
        SCOPED_TRACE(c.label);
        Shell s(false, false);
        s.settings(QStringLiteral("[Main]\nBase_Path=\n"));
        ASSERT_TRUE(c.make(s.env.dbPath()));
        s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
        s.start();
        EXPECT_TRUE(s.env.shared.driverSql.isEmpty());
        s.env.clock.advance(1000);
        EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД не найдена. Укажите путь к БД"));
        EXPECT_EQ(s.window->pageContainer().currentIndex(), 6);
        for (const CategoryDescriptor& d : categories()) {
            auto* page = qobject_cast<CategoryPage*>(s.window->categoryPage(d.category));
            EXPECT_FALSE(page->coverPanel()->isHidden()) << d.table.toStdString();
        }
    }
}

// The check reads such a file through the driver alone, and writes nothing
// into it: an empty file stays empty, junk stays the same junk, and nothing
// is left beside it.
TEST(StartupCheck, aFileThatIsNotADatabaseIsLeftAsItWas) {
    TestEnv env(false);
    for (const ForeignFile& c : foreignFiles()) {
        SCOPED_TRACE(c.label);
        const QString path = env.folder() + QStringLiteral("Чужая «база» 😀; %1.mdb").arg(QString::fromUtf8(c.label));
        ASSERT_TRUE(c.make(path));
        const auto bytes = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        };
        const QByteArray before = bytes();
        const QStringList files = QDir(env.folder()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(StartupCheck::databaseState(path), StartupCheck::FileState::Unusable);
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(QDir(env.folder()).entryList(QDir::Files | QDir::Hidden), files);
    }
}

const QString kBusyBox =
    QStringLiteral("Файл базы данных занят другой программой!!!\r\nНажмите \"ОК\",чтобы проверить его снова.");

// Another program holds the database locked at start-up: it is busy, not
// missing. Given up on, the file is still used, and once the lock is gone the
// pages work without a restart.
TEST(StartupCheck, aLockedDatabaseIsBusyNotMissingAndWorksOnceTheLockIsGone) {
    Shell s(true, false);
    s.settings(QStringLiteral("[Main]\nBase_Path=\n"));
    auto locker = std::make_unique<FileLocker>(s.env.dbPath());
    ASSERT_TRUE(locker->locked());
    s.env.boxes.expect(BoxAnswer::Ok, kBusyBox);      // check again: still locked
    s.env.boxes.expect(BoxAnswer::Cancel, kBusyBox);  // give up waiting
    s.start();
    ASSERT_EQ(s.env.boxes.shown().size(), 2u);
    for (const BoxRequest& box : s.env.boxes.shown()) {
        EXPECT_EQ(box.text, kBusyBox);
        EXPECT_EQ(box.caption, QStringLiteral("БД занята"));
        EXPECT_EQ(box.buttons, BoxButtons::OkCancel);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
    }
    EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(s.env.dbPath()));
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД занята другой программой. Повторите действие,когда она освободится"));
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 0);
    EXPECT_EQ(fieldColour(s.window->settingsPage().databasePathBox()), kValidFieldColour);
    auto* page = qobject_cast<CategoryPage*>(s.window->categoryPage(Category::Diodes));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->coverPanel()->isHidden());

    locker.reset();
    s.env.exec(QStringLiteral("INSERT INTO GS (ID,Nam,UGR) VALUES (2,'Шоттки «быстрые»','Diodes')"));
    page->groupsListButton()->click();
    s.env.clock.advance(CategoryPage::kListDelayMs);
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Список групп/диодов  успешно получен"));
}

// The lock goes while the busy box is open (here after a settings save): the
// check made again finds the database.
TEST(StartupCheck, aLockReleasedWhileTheBusyBoxIsOpenIsFoundAtTheNextCheck) {
    TestEnv env;
    std::unique_ptr<FileLocker> locker;
    BoxesWithAction boxes(env.boxes, [&] { locker.reset(); });
    AppContext ctx{env.clock, boxes, env.dialogs, env.shared, env.folder()};
    MainWindow window(ctx);
    env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\nBase_Path=\n"));
    window.runStartupActions();
    env.clock.advance(1100);
    EXPECT_EQ(env.shared.mesO, QStringLiteral("БД успешно подключена"));

    locker = std::make_unique<FileLocker>(env.dbPath());
    ASSERT_TRUE(locker->locked());
    env.boxes.expect(BoxAnswer::Ok, kBusyBox);
    window.pageEvent(SettingsPage::kSettingsSaved, {});
    EXPECT_FALSE(locker);
    ASSERT_EQ(env.boxes.shown().size(), 1u);
    env.clock.advance(1000);
    EXPECT_EQ(env.shared.mesO, QStringLiteral("БД успешно подключена"));
    EXPECT_EQ(window.pageContainer().currentIndex(), 0);
}

TEST(StartupCheck, categoryPagesCoverThemselvesWhileTheDatabaseIsMissing) {
    Shell s(false, false);
    s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
    s.start();
    for (const CategoryDescriptor& d : categories()) {
        auto* page = qobject_cast<CategoryPage*>(s.window->categoryPage(d.category));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->coverPanel()->isHidden()) << d.table.toStdString();
    }
    // The database appears and the settings are saved: the covers go.
    ASSERT_TRUE(makeDatabase(s.env.dbPath()));
    s.window->pageEvent(SettingsPage::kSettingsSaved, {});
    s.env.clock.advance(1000);
    for (const CategoryDescriptor& d : categories()) {
        auto* page = qobject_cast<CategoryPage*>(s.window->categoryPage(d.category));
        EXPECT_TRUE(page->coverPanel()->isHidden()) << d.table.toStdString();
    }
    EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(s.env.dbPath()));
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 0);
}

TEST(StartupCheck, aSecondPassDuringTheVisitStillVisitsEveryPageOnce) {
    Shell s(true);
    s.window->runStartupActions();
    s.env.clock.advance(30);
    s.window->startupCheck().run();
    s.env.clock.advance(1000);
    for (SpyPage* page : s.spyPages)
        EXPECT_GE(page->results.size(), 1u);
    EXPECT_EQ(s.spy(Category::Resistors)->results.back(), 0);
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 0);
    EXPECT_EQ(s.window->pageContainer().currentPageIndex(), 0);
}


// A check whose missing-file box is open while another check runs from the
// box's message loop: the later check has the last word, the earlier one
// ends with its box. Here the settings were saved and a file imported right
// after; the import's check finds no file in the saved folder, the user puts
// one there while its box is open, and meanwhile the save's check runs.
TEST(StartupCheck, aCheckRunWhileTheBoxOfAnotherIsOpenHasTheLastWord) {
    Shell s(false);
    const QString folder = s.env.folder() + QStringLiteral("Склад «Иван»/");
    const QString imports = s.env.folder() + QStringLiteral("импорт/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(imports));
    s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(folder));
    s.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\nBase_Path=%1\n").arg(imports));
    const QString source = s.env.folder() + QStringLiteral("копия.mdb");
    ASSERT_TRUE(makeDatabase(source));
    s.env.boxes.expect(BoxAnswer::Ok, kMissingBox);
    s.start();
    SettingsPage& page = s.window->settingsPage();
    ASSERT_TRUE(page.isLoaded());

    page.save();
    s.env.clock.advance(100);
    s.env.dialogs.queueFile(source);
    s.env.boxes.expect(BoxAnswer::Ok, kMissingBox, [&] {
        ASSERT_TRUE(makeDatabase(folder + QStringLiteral("Korvane.mdb")));
        s.env.clock.advance(1000);
    });
    page.importButton()->click();
    s.env.clock.advance(3000);
    EXPECT_EQ(s.env.boxes.shown().size(), 2u);
    for (SpyPage* spy : s.spyPages) {
        ASSERT_FALSE(spy->results.empty());
        EXPECT_EQ(spy->results.back(), 0) << spy->registeredName().toStdString();
    }
    EXPECT_EQ(s.window->startupCheck().lastResult(), 0);
    EXPECT_EQ(s.window->startupCheck().databaseFolder(), folder);
    EXPECT_EQ(s.env.shared.driverSql, connectionStringFor(folder + QStringLiteral("Korvane.mdb")));
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
    EXPECT_EQ(s.window->pageContainer().currentIndex(), 0);
    EXPECT_EQ(page.databasePathBox()->text(), folder);
    EXPECT_EQ(fieldColour(page.databasePathBox()), kValidFieldColour);
}

// A Settings.ini that cannot be read (no ini file at all: a named pipe, a
// link to /dev/zero, a folder, a file past the bound whose Base_Path names
// another folder; an I/O error; a file the user may not read, tried by such
// a user) is no missing one: the program's own folder is not taken for the
// folder it names. The check tells the user with its box naming the file and
// the cause, and counts the database as not found, though one lies beside
// the program; the Settings page leaves its boxes as they were and says why.
TEST(StartupCheck, aSettingsFileThatCannotBeReadIsNoMissingOne) {
    for (const UnreadableIniFile& cause : unreadableIniFiles("[Main]\r\nBase_Path=\r\nBUP=1\r\nIND=1\r\n")) {
        SCOPED_TRACE(cause.label);
        const auto start = [&cause] {
            Shell s;
            const QString path = s.env.folder() + QStringLiteral("Settings.ini");
            if (!cause.make(path)) return QStringList{"not made"};
            const QString before = whatIsAt(path);
            s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"));
            s.window->runStartupActions();
            const int result = s.window->startupCheck().lastResult();
            const QString driver = s.env.shared.driverSql;
            s.env.clock.advance(1100);
            IniFile::setFaultSeam(nullptr);
            const SettingsPage& page = s.window->settingsPage();
            const QString expected = StartupCheck::kUnreadableText.arg(QDir::toNativeSeparators(path), cause.reason);
            QStringList said = {QString::number(s.env.boxes.shown().size()),
                                s.env.boxes.shown().empty() || s.env.boxes.shown().front().text == expected
                                    ? "named" : s.env.boxes.shown().front().text,
                                QString::number(result), driver, page.isLoaded() ? "loaded" : "",
                                page.databasePathBox()->text(), page.bupBox()->isChecked() ? "BUP" : "",
                                page.indBox()->isChecked() ? "IND" : "",
                                whatIsAt(path) == before ? "as it was" : "changed"};
            return said;
        };
        const std::optional<QStringList> said = cause.unprivileged ? asUnprivileged(start) : start();
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, (QStringList{"1", "named", "1", "", "loaded", "", "", "", "as it was"}));
    }
}

}  // namespace
}  // namespace velmora::test
