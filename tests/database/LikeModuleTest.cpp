#include "database/probe/ProgramRuns.h"
#include "format/PrintQString.h"
#include "paths/ResolvedPath.h"
#include "platform/FileTools.h"
#include "support/LinkedFolders.h"
#include "support/ProgramChild.h"
#include "support/ProgramFolders.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <signal.h>

namespace velmora::test {
namespace {

const char* const kDeep = "Вложенные папки";

struct Copied {
    const char* folder;  // where the program was copied, under the test's folder
    bool moduleBeside;   // the LIKE module copied beside it
    const char* loaded;  // "beside", "private copy" (its folder cannot be named to the driver) or "none"
};

// The program's library, copied away from its build with no seam set, loads
// the LIKE module only from beside the program, never from the build folder
// it came from (where the module still is).
TEST(LikeModule, isLoadedOnlyFromBesideTheProgram) {
    ASSERT_TRUE(QFileInfo::exists(builtLikeModule()));
    const QString moduleName = QFileInfo(builtLikeModule()).fileName();
    const Copied cases[] = {
        {"Программа «Вельмора» без модуля", false, "none"},
        {"Программа «Вельмора» с модулем", true, "beside"},
        {"Склад; копия, вторая", true, "private copy"},
        {"Склад; копия без модуля", false, "none"},
        // Deeper than the driver keeps of the module's path (it would cut it).
        {kDeep, true, "private copy"},
    };
    TestEnv env;
    // The test's usual folder holds a ";": the copies go where the driver can name a folder.
    QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/Вельмора «копии» XXXXXX"));
    ASSERT_TRUE(copies.isValid());
    for (const Copied& c : cases) {
        SCOPED_TRACE(c.folder);
        QString name = QString::fromUtf8(c.folder);
        if (c.folder == kDeep)
            while (name.toUtf8().size() < 520) name += QStringLiteral("/Очень глубоко вложенная папка мастерской");
        const QString folder = copies.path() + QLatin1Char('/') + name + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("velmora");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_LIKE_PROBE), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(QStringLiteral(VELMORA_LIKE_PROBE))));
        if (c.moduleBeside) ASSERT_TRUE(QFile::copy(builtLikeModule(), folder + moduleName));

        QProcess p;
        p.start(program, {env.dbPath()});
        ASSERT_TRUE(p.waitForFinished(-1));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        ASSERT_GE(said.size(), 2);
        const QString loaded = said.at(0);
        const QString loadedBy = std::strcmp(c.loaded, "none") == 0 ? QStringLiteral("plain") : QStringLiteral("folds");
        EXPECT_EQ(said.at(1), loadedBy);
        if (std::strcmp(c.loaded, "beside") == 0) {
            EXPECT_EQ(loaded, folder + moduleName);
        } else if (std::strcmp(c.loaded, "private copy") == 0) {
            // A copy no folder holds, named by the program's descriptor of it.
            EXPECT_TRUE(loaded.startsWith(QStringLiteral("/proc/self/fd/"))) << loaded.toStdString();
            EXPECT_FALSE(loaded.startsWith(folder));
            EXPECT_FALSE(loaded.contains(QLatin1Char(';')) || loaded.contains(QLatin1Char(',')));
            EXPECT_LE(loaded.toUtf8().size(), 511);
        } else {
            EXPECT_EQ(loaded, QString());
        }
    }
}

// A program folder whose name the driver cannot take: in cp1251 (an archive
// made on Windows, unpacked), beside the folder Qt would read that name as.
// The probe started from another folder, which holds a module of its own,
// loads a private copy of the one beside it, and from nowhere else: the
// folder Qt reads the name as holds a file of the module's name that is no
// module.
TEST(LikeModule, aProgramFolderNamedInCp1251LoadsAPrivateCopyOfItsOwnModule) {
    TestEnv env;
    QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/Вельмора «копии» XXXXXX"));
    ASSERT_TRUE(copies.isValid());
    const QString root = QFileInfo(copies.path()).canonicalFilePath();
    const QString temporary = root + QStringLiteral("/временные");
    const QString working = root + QStringLiteral("/Рабочая папка «чужая»");
    ASSERT_TRUE(QDir().mkpath(temporary) && QDir().mkpath(working));
    UndecodedFolder old(root);
    const QString moduleName = QFileInfo(builtLikeModule()).fileName();
    ASSERT_TRUE(FileTools::copyFile(QStringLiteral(VELMORA_LIKE_PROBE), old.inReal(QStringLiteral("velmora"))));
    ASSERT_TRUE(FileTools::copyFile(builtLikeModule(), old.inReal(moduleName)));
    ASSERT_TRUE(FileTools::copyFile(builtLikeModule(), working + QLatin1Char('/') + moduleName));
    QFile notAModule(old.lookalike() + QLatin1Char('/') + moduleName);
    ASSERT_TRUE(notAModule.open(QIODevice::WriteOnly) && notAModule.write("не модуль «LIKE» 😀") > 0);
    notAModule.close();

    StartedProgram run({old.inReal(QStringLiteral("velmora")), working, {}, {env.dbPath()},
                        {{"TMPDIR", temporary.toUtf8()}}});
    ASSERT_TRUE(run.started());
    const QList<QByteArray> said = run.output().split('\n');
    ASSERT_EQ(run.wait(), 0);
    ASSERT_GE(said.size(), 3);
    const QString loaded = QString::fromUtf8(said.at(0));
    EXPECT_EQ(said.at(1), "folds");
    EXPECT_EQ(said.at(2), old.realBytes() + '/');
    // A copy no folder holds, named by the program's descriptor of it:
    // nothing of it is left in the temporary folder.
    EXPECT_TRUE(loaded.startsWith(QStringLiteral("/proc/self/fd/"))) << loaded.toStdString();
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// Where the kernel names no program file (no /proc), the program has no
// folder of its own, and no module: not the one its name was started by
// leads to, nor the working folder's.
TEST(LikeModule, noModuleIsLoadedWhereTheKernelNamesNoProgramFolder) {
    TestEnv env;
    QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/Вельмора «копии» XXXXXX"));
    ASSERT_TRUE(copies.isValid());
    const QString folder = copies.path() + QStringLiteral("/Программа «Вельмора» с модулем");
    const QString working = copies.path() + QStringLiteral("/Рабочая папка «чужая»");
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(working));
    const QString moduleName = QFileInfo(builtLikeModule()).fileName();
    ASSERT_TRUE(FileTools::copyFile(QStringLiteral(VELMORA_LIKE_PROBE), folder + QStringLiteral("/velmora")));
    for (const QString& where : {folder, working})
        ASSERT_TRUE(FileTools::copyFile(builtLikeModule(), where + QLatin1Char('/') + moduleName));

    for (const QString& startedAs : {folder + QStringLiteral("/velmora"), QStringLiteral("velmora")}) {
        SCOPED_TRACE(startedAs.toStdString());
        ProgramStart start{folder + QStringLiteral("/velmora"), working, startedAs, {env.dbPath()}, {}};
        start.hideProc = true;
        StartedProgram run(start);
        ASSERT_TRUE(run.started());
        const QList<QByteArray> said = run.output().split('\n');
        const int code = run.wait();
        if (code == kCannotHideProc) GTEST_SKIP() << "this user may make no mount namespace to hide /proc in";
        ASSERT_EQ(code, 0);
        ASSERT_GE(said.size(), 3);
        EXPECT_EQ(said.at(0), "");
        EXPECT_EQ(said.at(1), "plain");
        EXPECT_EQ(said.at(2), "");
    }
}

// The module is loaded from the folder the program took for its own when it
// started (main's one reading), not from the one its file was moved to
// before the first connection, which holds a module too.
TEST(LikeModule, comesFromTheFolderTheProgramTookAtItsStart) {
    TestEnv env;
    ProgramFolders folders;
    ASSERT_TRUE(folders.ready());
    const QByteArray moduleName = QFileInfo(builtLikeModule()).fileName().toUtf8();
    const QByteArray first = folders.root() + "/Программа «Вельмора» 😀";
    const QByteArray second = folders.root() + "/Перенесённая «Вельмора»";
    for (const QByteArray& folder : {first, second}) {
        ASSERT_TRUE(ProgramFolders::makeFolder(folder));
        ASSERT_TRUE(ProgramFolders::copy(QFile::encodeName(builtLikeModule()), folder + '/' + moduleName, 0644));
    }
    ASSERT_TRUE(ProgramFolders::copy(VELMORA_FOLDER_PROBE, first + "/velmora"));
    const QByteArray connect = "connect=" + env.dbPath().toUtf8();
    ProgramChild run({first + "/velmora", {first + "/velmora", "folder", "wait", connect}, folders.root(), {}, {}});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.line(), (first + '/').toHex());
    ASSERT_EQ(run.line(), QByteArray("waiting"));
    ASSERT_EQ(::rename((first + "/velmora").constData(), (second + "/velmora").constData()), 0);
    ASSERT_TRUE(run.send(""));
    EXPECT_EQ(run.line(), first + '/' + moduleName);
    EXPECT_EQ(run.line(), QByteArray("folds"));
    EXPECT_EQ(run.wait(), 0);
}

// The private copy of a program in a folder the driver cannot name leaves
// nothing behind in the temporary folder, however the program ends: killed,
// or ended by the system as a session ends it.
TEST(LikeModule, aPrivateCopyLeavesNothingBehindWhateverEndsTheProgram) {
    TestEnv env;
    ProgramFolders folders;
    ASSERT_TRUE(folders.ready());
    const QByteArray moduleName = QFileInfo(builtLikeModule()).fileName().toUtf8();
    const QByteArray folder = folders.root() + "/Склад; копия, вторая";
    const QByteArray temporary = folders.root() + "/временные «файлы»";
    for (const QByteArray& f : {folder, temporary}) ASSERT_TRUE(ProgramFolders::makeFolder(f));
    ASSERT_TRUE(ProgramFolders::copy(QFile::encodeName(builtLikeModule()), folder + '/' + moduleName, 0644));
    ASSERT_TRUE(ProgramFolders::copy(VELMORA_FOLDER_PROBE, folder + "/velmora"));
    const QByteArray connect = "connect=" + env.dbPath().toUtf8();
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProgramChild run({folder + "/velmora", {folder + "/velmora", connect, "wait"}, folders.root(),
                          {{"TMPDIR", temporary}}, {}});
        ASSERT_TRUE(run.started());
        const std::optional<QByteArray> loaded = run.line();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_TRUE(loaded->startsWith("/proc/self/fd/")) << loaded->toStdString();
        EXPECT_EQ(run.line(), QByteArray("folds"));
        ASSERT_EQ(run.line(), QByteArray("waiting"));
        ASSERT_EQ(::kill(run.pid(), signal), 0);
        EXPECT_EQ(run.wait(), 128 + signal);
        const QDir left(QFile::decodeName(temporary));
        EXPECT_EQ(left.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

}  // namespace
}  // namespace velmora::test
