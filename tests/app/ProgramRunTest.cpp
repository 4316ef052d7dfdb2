#include "app/MainWindow.h"
#include "app/ProgramRun.h"
#include "database/Database.h"
#include "support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The working folder holds settings and a database of its own, each of
// which a program that took that folder for its own would use.
struct ForeignWorkingFolder {
    TestEnv foreign;
    QString was = QDir::currentPath();
    ForeignWorkingFolder() {
        foreign.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\nBase_Path=%1\n").arg(foreign.folder()));
        QDir::setCurrent(foreign.folder());
    }
    ~ForeignWorkingFolder() { QDir::setCurrent(was); }
};

// Where the kernel named no folder for the program, the program says so in
// its error box and ends: no window, nothing connected, not even to the
// working folder's files.
TEST(ProgramRun, withoutAFolderTheProgramSaysSoInABoxAndEnds) {
    ForeignWorkingFolder working;
    TestEnv env;
    env.boxes.expect(BoxAnswer::Ok, ProgramRun::kNoFolderText);
    ProgramRun run(env.clock, env.boxes, env.dialogs, QString());
    EXPECT_FALSE(run.start());
    EXPECT_EQ(run.window(), nullptr);
    EXPECT_EQ(run.context().shared.driverSql, QString());
    ASSERT_EQ(env.boxes.shown().size(), 1u);
    const BoxRequest& box = env.boxes.shown().front();
    EXPECT_EQ(box.text, QStringLiteral("Не удалось определить папку программы, в которой хранятся её настройки и база "
                                       "данных. Работа программы будет завершена."));
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(box.icon, BoxIcon::Error);
}

// In its folder the program opens its main window and runs its start-up
// check there: the database beside it, whatever the working folder holds.
TEST(ProgramRun, inItsFolderTheMainWindowOpensOnItsOwnFiles) {
    ForeignWorkingFolder working;
    TestEnv env;
    ProgramRun run(env.clock, env.boxes, env.dialogs, env.folder());
    ASSERT_TRUE(run.start());
    ASSERT_NE(run.window(), nullptr);
    EXPECT_TRUE(run.window()->isVisible());
    EXPECT_EQ(run.context().programFolder, env.folder());
    EXPECT_EQ(run.context().shared.driverSql, connectionStringFor(env.dbPath()));
    EXPECT_TRUE(env.boxes.shown().empty());
}

}  // namespace
}  // namespace velmora::test
