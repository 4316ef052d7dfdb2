#include "format/PrintQString.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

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
            EXPECT_EQ(QFileInfo(loaded).fileName(), moduleName);
            EXPECT_FALSE(loaded.startsWith(folder));
            EXPECT_FALSE(loaded.contains(QLatin1Char(';')) || loaded.contains(QLatin1Char(',')));
            EXPECT_LE(loaded.toUtf8().size(), 511);
        } else {
            EXPECT_EQ(loaded, QString());
        }
    }
}

}  // namespace
}  // namespace velmora::test
