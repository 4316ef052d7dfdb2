#include "paths/PathWalk.h"
#include "paths/ResolvedPath.h"
#include "paths/SystemReason.h"
#include "platform/IniFile.h"
#include "support/AsUnprivileged.h"
#include "support/LinkedFolders.h"
#include "support/LongPaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// A folder of links in front of one ini file, "<w>/папка/Settings.ini", named
// in Russian with blanks and quotes: links whose targets ask for a folder
// past the file ("Settings.ini/." and "Settings.ini/"), one with "." on its
// way, an absolute one to "<w>/папка/внутри/", and a chain of 41 links to
// "<w>/папка", "звено 1" -> "звено 2" -> ... -> "звено 41" -> "папка".
struct LinksBeforeAFile {
    explicit LinksBeforeAFile(const QString& base) {
        const QString made = base + QStringLiteral("склад «ссылки» 📦");
        EXPECT_TRUE(QDir().mkpath(made + QStringLiteral("/папка/внутри")));
        w = pathBytes(QFileInfo(made).canonicalFilePath());
        rewrite();
        const auto link = [this](const QByteArray& target, const QByteArray& name) {
            EXPECT_EQ(::symlink(target.constData(), (w + '/' + name).constData()), 0) << name.constData();
        };
        link("папка/Settings.ini/.", "ссылка «с точкой»");
        link("папка/Settings.ini/", "ссылка «с косой»");
        link("./папка/./Settings.ini", "ссылка «прямая»");
        link(w + "/папка/внутри/", "ссылка «внутрь»");
        for (int i = 1; i <= kChain; ++i)
            link(i == kChain ? QByteArray("папка") : "звено " + QByteArray::number(i + 1), "звено " + QByteArray::number(i));
    }
    // The ini file as it was made.
    void rewrite() const {
        QFile file(pathFromBytes(w + "/папка/Settings.ini"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kText.toUtf8());
    }
    QByteArray text() const {
        QFile file(pathFromBytes(w + "/папка/Settings.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static constexpr int kChain = 41;
    static inline const QString kText = QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван» 😀/\r\nBUP=1\r\n");
    QByteArray w;
};

// The words the program gives for a failure of the system.
QString systemWords(int error) { return systemReason(error); }

}  // namespace

// Both walks of the program, the one that tells where a path leads and the
// one that finds where an ini file is written, go where the kernel goes, and
// stop where it stops: a "." or a separator after a file's name asks for a
// folder there (written so, or in a link's target), and the 41st link is
// one too many. Where the kernel finds nothing, the path stays as written,
// and a write there is refused with the kernel's reason, nothing changed.
TEST(PathWalk, bothWalksGoWhereTheKernelGoes) {
    test::TestEnv env(false);
    const LinksBeforeAFile f(env.folder());
    const struct {
        const char* label;
        QByteArray path;     // in <w>
        QByteArray leadsTo;  // in <w>; "" for nowhere
    } cases[] = {
        {"a dot after the file", "папка/Settings.ini/.", ""},
        {"a separator after the file", "папка/Settings.ini/", ""},
        {"a link with a dot after the file", "ссылка «с точкой»", ""},
        {"a link with a separator after the file", "ссылка «с косой»", ""},
        {"a link with dots on its way", "ссылка «прямая»", "папка/Settings.ini"},
        {"an absolute link to a folder, then \"..\"", "ссылка «внутрь»/../Settings.ini", "папка/Settings.ini"},
        {"40 links", "звено 2/Settings.ini", "папка/Settings.ini"},
        {"41 links", "звено 1/Settings.ini", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray path = f.w + '/' + c.path;
        struct stat info {};
        const bool kernelFollows = ::stat(path.constData(), &info) == 0;
        const int kernelError = kernelFollows ? 0 : errno;
        ASSERT_EQ(kernelFollows, !c.leadsTo.isEmpty());

        const QString resolved = resolvedPath(pathFromBytes(path));
        EXPECT_EQ(kernelFindsBytes(pathBytes(resolved)), kernelFindsBytes(path));
        EXPECT_EQ(pathBytes(resolved), kernelFollows ? f.w + '/' + c.leadsTo : path);

        const QList<QString> before = QDir(pathFromBytes(f.w + "/папка")).entryList(QDir::AllEntries | QDir::Hidden);
        const IniFile ini(pathFromBytes(path));
        QString reason;
        const bool written = ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason);
        EXPECT_EQ(written, kernelFollows) << reason.toStdString();
        if (written) {
            EXPECT_EQ(f.text(), QString(LinksBeforeAFile::kText + QStringLiteral("IND=1\r\n")).toUtf8());
            EXPECT_EQ(pathBytes(ini.lockPath()), f.w + "/папка/.Settings.ini-lock");
            f.rewrite();
        } else {
            EXPECT_EQ(reason, systemWords(kernelError));
            EXPECT_EQ(f.text(), LinksBeforeAFile::kText.toUtf8());
            EXPECT_EQ(QDir(pathFromBytes(f.w + "/папка")).entryList(QDir::AllEntries | QDir::Hidden), before);
            EXPECT_EQ(ini.lockPath(), QString());
        }
    }
}

// The walk hands back the folder a path leads into, held open: it stays that
// folder when a link on the way is repointed after the look. A name that
// leads nowhere part of the way through a link leaves the walk where it
// stood before that name, failed with the kernel's reason.
TEST(PathWalk, theFolderReachedIsHandedBackOpen) {
    test::TestEnv env(false);
    const LinksBeforeAFile f(env.folder());
    PathWalk walk = PathWalk::toLastNameOf(f.w + "/ссылка «внутрь»/../Settings.ini");
    ASSERT_TRUE(walk.ok()) << std::strerror(walk.error());
    EXPECT_EQ(walk.lastName(), QByteArray("Settings.ini"));
    EXPECT_TRUE(walk.lastExists());
    EXPECT_TRUE(S_ISREG(walk.lastMode()));
    EXPECT_EQ(walk.path(), f.w + "/папка");
    // Another program points the link elsewhere: the folder held stays.
    const QByteArray link = f.w + "/ссылка «внутрь»";
    ASSERT_EQ(::symlink("звено 41", (link + " новая").constData()), 0);
    ASSERT_EQ(::rename((link + " новая").constData(), link.constData()), 0);
    const Descriptor folder = walk.takeFolder();
    EXPECT_FALSE(walk.inFolder());
    struct stat held {}, there {};
    ASSERT_EQ(::fstat(folder.get(), &held), 0);
    ASSERT_EQ(::stat((f.w + "/папка").constData(), &there), 0);
    EXPECT_EQ(held.st_dev, there.st_dev);
    EXPECT_EQ(held.st_ino, there.st_ino);

    PathWalk partWay(f.w);
    for (const QByteArray& name : f.w.split('/')) ASSERT_TRUE(partWay.enter(name)) << name.constData();
    EXPECT_FALSE(partWay.enter("ссылка «с точкой»"));
    EXPECT_EQ(partWay.error(), ENOTDIR);
    EXPECT_EQ(partWay.path(), f.w);
    ASSERT_EQ(::fstat(partWay.folder(), &held), 0);
    ASSERT_EQ(::stat(f.w.constData(), &there), 0);
    EXPECT_EQ(held.st_ino, there.st_ino);
    EXPECT_FALSE(partWay.enter("папка"));
}

// A relative path leads from the working folder itself, as for the kernel,
// never from the root by the working folder's name: in a working folder
// removed meanwhile it leads nowhere (taken from the root, it would lead to
// a folder there), and no ini file is written there; in one inside a folder
// the user may no longer search, it leads where its links lead.
TEST(PathWalk, aRelativePathLeadsFromTheWorkingFolderItself) {
    test::TestEnv env(false);
    const QString base = QFileInfo(env.folder()).canonicalFilePath() + QLatin1Char('/');
    {
        const QString gone = base + QStringLiteral("убранная «папка»");
        ASSERT_TRUE(QDir().mkpath(gone));
        env.writeFile(QStringLiteral("Settings.ini"), LinksBeforeAFile::kText);
        const CurrentFolder here(gone);
        ASSERT_TRUE(QDir().rmdir(gone));
        // From the root, this is the file beside the removed folder.
        const QString fromRoot = base.mid(1) + QStringLiteral("Settings.ini");
        for (const QString& path : {fromRoot, QStringLiteral("."), QStringLiteral("Settings.ini"), QString()}) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(kernelFinds(resolvedPath(path)), kernelFinds(path));
            EXPECT_EQ(resolvedPath(path), path);
        }
        EXPECT_EQ(kernelFinds(resolvedFolderOf(QStringLiteral("Korvane.mdb"))), kernelFinds(QStringLiteral(".")));
        for (const QString& path : {fromRoot, QStringLiteral("Settings.ini")}) {
            SCOPED_TRACE(path.toStdString());
            const IniFile ini(path);
            EXPECT_EQ(ini.lockPath(), QString());
            QString reason;
            EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason));
            EXPECT_EQ(reason, systemWords(ENOENT));
        }
        EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), LinksBeforeAFile::kText);
    }
    const LinksBeforeAFile f(env.folder());
    const QString closed = base + QStringLiteral("закрытая «папка»");
    ASSERT_TRUE(QDir().mkpath(closed + QStringLiteral("/рабочая")));
    ASSERT_TRUE(QFile::link(pathFromBytes(f.w + "/папка/внутри"), closed + QStringLiteral("/рабочая/ссылка")));
    ASSERT_TRUE(test::handOver(env.folder()));
    const QString relative = QStringLiteral("ссылка/../Settings.ini");
    const std::optional<QStringList> found = test::asUnprivileged([&] {
        if (!QDir::setCurrent(closed + QStringLiteral("/рабочая")) || ::chmod(pathBytes(closed).constData(), 0) != 0)
            return QStringList{QStringLiteral("not arranged")};
        const QString resolved = resolvedPath(relative);
        QString reason;
        const bool written =
            IniFile(relative).writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason);
        ::chmod(pathBytes(closed).constData(), 0755);
        return QStringList{resolved, kernelFinds(relative), written ? QStringLiteral("written") : reason};
    });
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 3) << found->join(' ').toStdString();
    EXPECT_EQ(found->at(0), pathFromBytes(f.w + "/папка/Settings.ini"));
    EXPECT_EQ(found->at(1), kernelFinds(found->at(0)));
    EXPECT_EQ(found->at(2), QStringLiteral("written"));
    EXPECT_EQ(f.text(), QString(LinksBeforeAFile::kText + QStringLiteral("IND=1\r\n")).toUtf8());
}
