#include "paths/ResolvedPath.h"
#include "support/LinkedFolders.h"
#include "support/LongPaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

using namespace velmora;

namespace {

// The file the kernel reaches at `path`, following every link: its device
// and number, or nothing when the path leads nowhere.
QString kernelFindsBytes(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return QStringLiteral("(nowhere)");
    return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
}
QString kernelFinds(const QString& path) { return kernelFindsBytes(path.toUtf8()); }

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

// A name's bytes are kept as the file system gives them: a folder named in
// cp1251 (not UTF-8), reached through a link, resolves to its own bytes, never
// to the folder beside it named by the U+FFFD that Qt reads them as; and a
// name kept so goes back to the system as those very bytes.
TEST(ResolvedPath, aNameThatIsNotUtf8KeepsItsBytes) {
    test::TestEnv env(false);
    const test::UndecodedFolder f(env.folder());
    ASSERT_TRUE(QDir().mkpath(f.throughLink(QStringLiteral("база данных"))));
    const QString resolved = resolvedPath(f.throughLink(QStringLiteral("база данных")));
    EXPECT_EQ(pathBytes(resolved), f.realBytes() + "/база данных");
    EXPECT_EQ(resolved, f.inReal(QStringLiteral("база данных")));
    EXPECT_NE(resolved, f.lookalike() + QStringLiteral("/база данных"));
    EXPECT_TRUE(holdsUndecodedBytes(resolved));
    EXPECT_EQ(kernelFinds(f.throughLink(QStringLiteral("база данных"))),
              kernelFindsBytes(pathBytes(resolved)));
    EXPECT_EQ(resolvedFolderOf(f.throughLink(QStringLiteral("Korvane.mdb"))), f.real());
    EXPECT_EQ(resolvedFilePath(f.throughLink(QStringLiteral("Korvane.mdb"))), f.inReal(QStringLiteral("Korvane.mdb")));
    // Past a missing name in it, the rest stays as written, the bytes kept.
    EXPECT_EQ(pathBytes(resolvedPath(f.real() + QStringLiteral("/нет/../Korvane.mdb"))),
              f.realBytes() + "/нет/../Korvane.mdb");
}

// Bytes to a name and back: every byte string comes back whole; UTF-8 reads
// as the text it is (the path of a Cyrillic folder is its plain text), and
// only what is not UTF-8 stands for its bytes.
TEST(ResolvedPath, bytesAndNamesGoBothWaysWhole) {
    struct Case {
        const char* label;
        QByteArray bytes;
        QString text;  // null: not UTF-8
    };
    const QList<Case> cases = {
        {"Russian, blanks, quotes, an emoji", QStringLiteral("/склад «Ёж» 'x' 😀").toUtf8(),
         QStringLiteral("/склад «Ёж» 'x' 😀")},
        {"cp1251", QByteArray::fromHex("2fd1eaebe0e4"), {}},
        {"a UTF-8 letter cut off at the end", QByteArray::fromHex("2fd0"), {}},
        {"a surrogate written as UTF-8", QByteArray::fromHex("2feda080"), {}},
        {"an overlong slash", QByteArray::fromHex("2fc0af"), {}},
        {"past U+10FFFF", QByteArray::fromHex("f4908080"), {}},
        {"a lone continuation byte between letters", QStringLiteral("я").toUtf8() + '\x80' + QStringLiteral("я").toUtf8(),
         {}},
        {"the character whose low surrogate is U+DC80", QStringLiteral("\U00010080").toUtf8(),
         QStringLiteral("\U00010080")},
    };
    QByteArray every;
    for (int b = 1; b < 256; ++b) every += char(b);
    for (const Case& c : cases + QList<Case>{{"every byte", every, {}}}) {
        SCOPED_TRACE(c.label);
        const QString name = pathFromBytes(c.bytes);
        EXPECT_EQ(pathBytes(name), c.bytes);
        EXPECT_EQ(holdsUndecodedBytes(name), c.text.isNull());
        if (!c.text.isNull()) EXPECT_EQ(name, c.text);
    }
}

// A path far longer than the system takes whole (PATH_MAX) resolves all the
// same: the links and ".." past the first 4096 bytes are followed, the
// deepest folder found, and a missing name there keeps the rest as written.
TEST(ResolvedPath, aPathOfAnyLengthResolves) {
    test::TestEnv env(false);
    const test::DeepFolders deep(env.folder() + QStringLiteral("глубоко"), 3 * PATH_MAX, QStringLiteral("папка «Ё»"));
    ASSERT_GT(deep.depth(), 100);
    const QString bottom = deep.path();
    const QString up = bottom.left(bottom.lastIndexOf(QLatin1Char('/')));
    // A link at the bottom, relative, leading to the folder above it.
    ASSERT_TRUE(deep.putLink(QStringLiteral("ссылка наверх"), ".."));
    struct Case {
        QString path;
        QString resolved;
    };
    const QList<Case> cases = {
        {bottom, bottom},
        {bottom + QStringLiteral("/../папка «Ё»/./"), bottom},
        {bottom + QStringLiteral("/ссылка наверх/.."), up.left(up.lastIndexOf(QLatin1Char('/')))},
        {bottom + QStringLiteral("/ссылка наверх/папка «Ё»"), bottom},
        {bottom + QStringLiteral("/нет/../ссылка наверх"), bottom + QStringLiteral("/нет/../ссылка наверх")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.right(80).toStdString());
        EXPECT_EQ(resolvedPath(c.path), c.resolved);
    }
}
