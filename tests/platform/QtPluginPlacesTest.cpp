#include "support/AsUnprivileged.h"
#include "support/ProgramChild.h"
#include "support/ProgramFolders.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

const QByteArray kProgram = QByteArrayLiteral(VELMORA_PROGRAM);
const QByteArray kPlugin = QByteArrayLiteral(VELMORA_MARKING_PLUGIN);
const QByteArray kPluginName = "libvelmora_marking.so";
const QByteArray kCp1251 = QByteArray::fromHex("d1eaebe0e420abf1f2e0f0fbe9bb");  // "Склад «старый»"

// Where the marking plugin lies in a folder Qt would take plugins from.
QByteArray pluginIn(const QByteArray& folder) { return folder + "/platformthemes/" + kPluginName; }

bool plantPlugin(const QByteArray& folder) {
    return ProgramFolders::makeFolder(folder + "/platformthemes") && ProgramFolders::copy(kPlugin, pluginIn(folder));
}

// A qt.conf in `folder` that sends Qt for its plugins to `plugins`.
bool plantQtConf(const QByteArray& folder, const QByteArray& plugins) {
    QFile conf(QFile::decodeName(folder + "/qt.conf"));
    return conf.open(QIODevice::WriteOnly) && conf.write("[Paths]\nPlugins=" + plugins + "\n") > 0;
}

// The program and an empty database beside it in `folder`.
bool placeProgram(const QByteArray& folder, const QByteArray& database) {
    return ProgramFolders::makeFolder(folder) && ProgramFolders::copy(kProgram, folder + "/velmora") &&
           ProgramFolders::copy(database, folder + "/Korvane.mdb", 0644);
}

// The lines the plugins wrote: where each was loaded from.
QList<QByteArray> marks(const QByteArray& file) {
    QFile read(QFile::decodeName(file));
    if (!read.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = read.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

}  // namespace

// Qt takes its plugins and its qt.conf only from its own install (or a
// folder QT_PLUGIN_PATH names), and from the program's folder only where it
// names that folder rightly: never from a folder whose name is the program
// folder's read as Qt reads a name that is not UTF-8 (a look-alike beside
// it), from the working folder, or from where a qt.conf in either sends it.
// The real program is started as a user starts it, on the desktop Ubuntu
// names, and ended once it has opened its database; a plugin Qt loads
// while it starts tells where it was loaded from.
TEST(QtPluginPlaces, qtLoadsNothingFromALookAlikeOrTheWorkingFolderAndWhatItDidBesideARightlyNamedFolder) {
    ProgramFolders folders;
    ASSERT_TRUE(folders.ready());
    const QByteArray root = folders.root();
    TestEnv env;
    const QByteArray database = QFile::encodeName(env.dbPath());
    const QByteArray loader = dynamicLoaderOf(kProgram);
    ASSERT_FALSE(loader.isEmpty());
    // Where a qt.conf sends Qt: plugins of its own, beside Qt's platforms.
    const QByteArray elsewhere = root + "/Подставные модули Qt";
    ASSERT_TRUE(plantPlugin(elsewhere));
    const QByteArray platforms = QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)) + "/platforms";
    ASSERT_EQ(::symlink(platforms.constData(), (elsewhere + "/platforms").constData()), 0);
    const QByteArray working = root + "/Рабочая папка «чужая»";
    ASSERT_TRUE(plantPlugin(working) && plantQtConf(working, elsewhere));
    // A name that holds the separator of Qt's lists of folders.
    const QByteArray listed = root + "/Рабочая папка: вторая";
    ASSERT_TRUE(plantPlugin(listed) && plantQtConf(listed, elsewhere));

    const QByteArray cp1251 = root + "/старый диск/" + kCp1251;
    const QByteArray lookalike = QFile::encodeName(QFile::decodeName(cp1251));
    const QByteArray withFile = root + "/диск с копией/" + kCp1251;
    const QByteArray withFileLookalike = QFile::encodeName(QFile::decodeName(withFile));
    for (const QByteArray& folder : {cp1251, withFile}) ASSERT_TRUE(placeProgram(folder, database));
    for (const QByteArray& folder : {lookalike, withFileLookalike})
        ASSERT_TRUE(plantPlugin(folder) && plantQtConf(folder, elsewhere));
    // The program's name in the look-alike too: Qt's reading then leads there.
    ASSERT_TRUE(ProgramFolders::copy(kProgram, withFileLookalike + "/velmora"));
    ASSERT_TRUE(plantPlugin(cp1251));
    const QByteArray beside = root + "/Программа «Вельмора» с модулями";
    ASSERT_TRUE(placeProgram(beside, database) && plantPlugin(beside));
    const QByteArray withConf = root + "/Программа «Вельмора» с qt.conf";
    ASSERT_TRUE(placeProgram(withConf, database) && plantQtConf(withConf, elsewhere));
    const QByteArray plain = root + "/Программа «Вельмора»";
    ASSERT_TRUE(placeProgram(plain, database));

    const struct {
        const char* label;
        QByteArray folder;               // the program's
        QByteArray from;                 // the working folder
        bool throughLoader;
        QList<QByteArray> loaded;        // the plugins that should load
    } cases[] = {
        {"a folder named in cp1251, from another working folder", cp1251, working, false, {}},
        {"a folder named in cp1251, from itself", cp1251, cp1251, false, {}},
        {"a folder named in cp1251, from a working folder with \":\" in its name", cp1251, listed, false, {}},
        {"a folder named in cp1251 whose look-alike holds the program's name", withFile, working, false, {}},
        {"the same, from itself", withFile, withFile, false, {}},
        {"a rightly named folder with plugins", beside, working, false, {pluginIn(beside)}},
        {"a rightly named folder with a qt.conf", withConf, working, false, {pluginIn(elsewhere)}},
        {"a rightly named folder, through the dynamic loader", plain, working, true, {}},
        {"a folder named in cp1251, through the dynamic loader", cp1251, working, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray mark = root + "/отметки";
        ::unlink(mark.constData());
        const QByteArray program = c.folder + "/velmora";
        const QList<QByteArray> arguments =
            c.throughLoader ? QList<QByteArray>{loader, program} : QList<QByteArray>{program};
        OpenWatch opens(c.folder);
        ProgramChild run({c.throughLoader ? loader : program,
                          arguments,
                          c.from,
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
                           {"VELMORA_TEST_PLUGIN_MARK", mark},
                           {"TMPDIR", root}},
                          {}});
        ASSERT_TRUE(run.started());
        EXPECT_TRUE(opens.opened("Korvane.mdb", run.endedDescriptor()))
            << "the program ended before it opened its database";
        run.kill();
        EXPECT_EQ(marks(mark), c.loaded);
    }
}

// The working folder made unsearchable, or removed, by another program
// while Qt starts (here a plugin of the user's, from QT_PLUGIN_PATH, does it
// at that moment) does not stop the program: it goes on and opens its
// database. Run by a user whom the rights stop.
TEST(QtPluginPlaces, aWorkingFolderLockedOrRemovedWhileQtStartsDoesNotStopTheProgram) {
    ProgramFolders folders;
    ASSERT_TRUE(folders.ready());
    const QByteArray root = folders.root();
    TestEnv env;
    const QByteArray program = root + "/Программа «Вельмора»";
    ASSERT_TRUE(placeProgram(program, QFile::encodeName(env.dbPath())));
    const QByteArray users = root + "/Модули пользователя";
    ASSERT_TRUE(plantPlugin(users));
    const QByteArray marksFolder = root + "/отметки";
    ASSERT_TRUE(ProgramFolders::makeFolder(marksFolder));
    ASSERT_EQ(::chmod(marksFolder.constData(), 0777), 0);
    const uid_t user = ::geteuid() == 0 ? kUnprivileged : ::geteuid();
    for (const char* act : {"lock", "remove"}) {
        SCOPED_TRACE(act);
        const QByteArray working = root + "/Рабочая папка " + act;
        ASSERT_TRUE(ProgramFolders::makeFolder(working));
        ASSERT_EQ(::chown(working.constData(), user, gid_t(user)), 0);
        const QByteArray mark = marksFolder + '/' + act;
        OpenWatch opens(program);
        ProgramChild run({program + "/velmora",
                          {program + "/velmora"},
                          working,
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"QT_PLUGIN_PATH", users},
                           {"VELMORA_TEST_PLUGIN_MARK", mark},
                           {"VELMORA_TEST_PLUGIN_FOLDER", working},
                           {"VELMORA_TEST_PLUGIN_ACT", act},
                           {"TMPDIR", marksFolder}},
                          user});
        ASSERT_TRUE(run.started());
        EXPECT_TRUE(opens.opened("Korvane.mdb", run.endedDescriptor()))
            << "the program ended before it opened its database";
        EXPECT_TRUE(run.running());
        run.kill();
        EXPECT_EQ(marks(mark), QList<QByteArray>{pluginIn(users)});
        ::chmod(working.constData(), 0755);
    }
}
