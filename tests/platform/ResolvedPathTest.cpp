#include "paths/ResolvedPath.h"
#include "support/LinkedFolders.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {

// The file the kernel reaches at `path`, following every link: its device
// and number, or nothing when the path leads nowhere.
QString kernelFinds(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return QStringLiteral("(nowhere)");
    return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
}

// Restores the current folder when it ends.
struct CurrentFolder {
    explicit CurrentFolder(const QString& folder) : before(QDir::currentPath()) { EXPECT_TRUE(QDir::setCurrent(folder)); }
    ~CurrentFolder() { QDir::setCurrent(before); }
    QString before;
};

}  // namespace

// A path resolves as the kernel resolves it: a linked folder is followed
// before the ".." after it (taking ".." out by its letters would lead
// elsewhere); past a missing name the rest stays as written, a ".." there
// leading nowhere; a link at the end is followed, a file is no folder.
// Whatever leads somewhere is the very file the kernel opens there.
TEST(ResolvedPath, aPathLeadsWhereTheKernelFollowsIt) {
    test::TestEnv env(false);
    const test::LinkedFolders f(env.folder());
    const QString w = f.w();
    ASSERT_TRUE(QDir().mkpath(f.deep(QStringLiteral("база данных"))));
    QFile file(f.deep(QStringLiteral("база данных/Korvane.mdb")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(file.fileName(), w + QStringLiteral("/ярлык «базы»")));
    ASSERT_TRUE(QFile::link(QStringLiteral("глубина/внутри"), w + QStringLiteral("/близкая ссылка")));
    struct Case {
        QString path;
        QString resolved;
    };
    const QList<Case> cases = {
        {f.roundabout(QStringLiteral("база данных")), f.deep(QStringLiteral("база данных"))},
        {f.roundabout(QStringLiteral("база данных/")), f.deep(QStringLiteral("база данных"))},
        {f.roundabout(QStringLiteral("база данных/Korvane.mdb")), f.deep(QStringLiteral("база данных/Korvane.mdb"))},
        {w + QStringLiteral("/близкая ссылка/../база данных"), f.deep(QStringLiteral("база данных"))},
        {w + QStringLiteral("/./глубина//внутри/."), f.deep(QStringLiteral("внутри"))},
        {w + QStringLiteral("/ссылка"), f.deep(QStringLiteral("внутри"))},
        {w + QStringLiteral("/ярлык «базы»"), f.deep(QStringLiteral("база данных/Korvane.mdb"))},
        // Missing names stay as written, after the folder the rest leads to.
        {f.roundabout(QStringLiteral("нет такой папки/Korvane.mdb")), f.deep(QStringLiteral("нет такой папки/Korvane.mdb"))},
        {f.roundabout(QStringLiteral("нет/./такой/../папки")), f.deep(QStringLiteral("нет/./такой/../папки"))},
        {w + QStringLiteral("/нет такой папки/../глубина"), w + QStringLiteral("/нет такой папки/../глубина")},
        {f.deep(QStringLiteral("база данных/Korvane.mdb/..")), f.deep(QStringLiteral("база данных/Korvane.mdb/.."))},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(resolvedPath(c.path), c.resolved);
        EXPECT_EQ(kernelFinds(c.path), kernelFinds(c.resolved));
    }
    {
        const CurrentFolder here(w);
        EXPECT_EQ(resolvedPath(QStringLiteral("ссылка/../база данных")), f.deep(QStringLiteral("база данных")));
        EXPECT_EQ(resolvedPath(QStringLiteral("нет/..")), w + QStringLiteral("/нет/.."));
        EXPECT_EQ(resolvedPath(QString()), w);
    }
}

// A file's folder is the folder its path leads to, whatever way it is
// written; the file's own name stays, a link there not followed.
TEST(ResolvedPath, aFilesFolderIsTheFolderItsPathLeadsTo) {
    test::TestEnv env(false);
    const test::LinkedFolders f(env.folder());
    const QString w = f.w();
    ASSERT_TRUE(QDir().mkpath(f.deep(QStringLiteral("база данных"))));
    ASSERT_TRUE(QFile::link(f.deep(QStringLiteral("база данных/Korvane.mdb")), w + QStringLiteral("/ярлык «базы»")));
    struct Case {
        QString path;
        QString folder;
        QString name;
    };
    const QList<Case> cases = {
        {f.roundabout(QStringLiteral("база данных/Korvane.mdb")), f.deep(QStringLiteral("база данных")),
         QStringLiteral("Korvane.mdb")},
        {f.roundabout(QStringLiteral("база данных/.Korvane.mdb.import")), f.deep(QStringLiteral("база данных")),
         QStringLiteral(".Korvane.mdb.import")},
        {f.roundabout(QStringLiteral("нет такой папки/Korvane.mdb")), f.deep(QStringLiteral("нет такой папки")),
         QStringLiteral("Korvane.mdb")},
        {w + QStringLiteral("/ярлык «базы»"), w, QStringLiteral("ярлык «базы»")},
        {QStringLiteral("/Korvane.mdb"), QStringLiteral("/"), QStringLiteral("Korvane.mdb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(resolvedFolderOf(c.path), c.folder);
        EXPECT_EQ(lastNameOf(c.path), c.name);
        EXPECT_EQ(resolvedFilePath(c.path), c.folder == QStringLiteral("/") ? c.folder + c.name : c.folder + '/' + c.name);
    }
    const CurrentFolder here(f.deep(QStringLiteral("база данных")));
    EXPECT_EQ(resolvedFolderOf(QStringLiteral("Korvane.mdb")), f.deep(QStringLiteral("база данных")));
    EXPECT_EQ(resolvedFilePath(QStringLiteral("../../ссылка/../база данных/Korvane.mdb")),
              f.deep(QStringLiteral("база данных/Korvane.mdb")));
}
