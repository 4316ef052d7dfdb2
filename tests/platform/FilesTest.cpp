#include "database/probe/ProgramRuns.h"
#include "paths/ProgramFolder.h"
#include "paths/ResolvedPath.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "support/HeldChild.h"
#include "support/LinkedFolders.h"
#include "support/Mounts.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

using namespace velmora;

TEST(IniFile, MissingFileSectionOrKeyReadsEmptyOrZero) {
    test::TestEnv env(false);
    IniFile ini(env.folder() + "Settings.ini");
    EXPECT_EQ(ini.readString("Main", "Base_Path"), "");
    EXPECT_EQ(ini.readInt("Main", "BUP"), 0);
    env.writeFile("Settings.ini", "[Other]\r\nBUP=1\r\n[Main]\r\nIND=x1\r\nN=-12abc\r\n");
    EXPECT_EQ(ini.readInt("Main", "BUP"), 0);   // other section
    EXPECT_EQ(ini.readInt("Main", "IND"), 0);   // not a number
    EXPECT_EQ(ini.readInt("Main", "N"), -12);   // the leading number
    EXPECT_EQ(ini.readString("Main", "Missing"), "");
}

TEST(IniFile, WriteCreatesFileAndSectionAndChangesOnlyItsLine) {
    test::TestEnv env(false);
    IniFile ini(env.folder() + "Settings.ini");
    ASSERT_TRUE(ini.writeString("Main", "Base_Path", "/data/базы/"));
    EXPECT_EQ(env.readFile("Settings.ini"), "[Main]\r\nBase_Path=/data/базы/\r\n");
    env.writeFile("Settings.ini", "; comment\r\n[Main]\r\nBase_Path=/a/\r\nBUP=1\r\n\r\n[Tail]\r\nX=2\r\n");
    ASSERT_TRUE(ini.writeString("Main", "BUP", "0"));
    ASSERT_TRUE(ini.writeString("Main", "IND", "1"));
    EXPECT_EQ(env.readFile("Settings.ini"),
              "; comment\r\n[Main]\r\nBase_Path=/a/\r\nBUP=0\r\nIND=1\r\n\r\n[Tail]\r\nX=2\r\n");
    EXPECT_EQ(ini.readString("main", "base_path"), "/a/");  // names are not case-sensitive
    EXPECT_EQ(ini.readInt("Tail", "X"), 2);
}

TEST(FileTools, MoveRefusesAnExistingTarget) {
    test::TestEnv env(false);
    env.writeFile("a.mdb", "A");
    env.writeFile("b.mdb", "B");
    EXPECT_FALSE(FileTools::moveFile(env.folder() + "a.mdb", env.folder() + "b.mdb"));
    EXPECT_TRUE(FileTools::exists(env.folder() + "a.mdb"));
    EXPECT_TRUE(FileTools::moveFile(env.folder() + "a.mdb", env.folder() + "c.mdb"));
    EXPECT_FALSE(FileTools::exists(env.folder() + "a.mdb"));
    EXPECT_EQ(env.readFile("b.mdb"), "B");
    EXPECT_TRUE(FileTools::makeFolder(env.folder() + "x/y/z"));
    EXPECT_TRUE(QDir(env.folder() + "x/y/z").exists());
}

TEST(FileTools, PathsAndDateStamp) {
    EXPECT_EQ(FileTools::join("/base/", "Korvane.mdb"), "/base/Korvane.mdb");
    EXPECT_EQ(FileTools::join("/base", "Korvane.mdb"), "/base/Korvane.mdb");
    EXPECT_EQ(FileTools::withSeparator("/base//"), "/base/");
    EXPECT_TRUE(kernelProgramFolder().endsWith('/'));
    EXPECT_EQ(dateStamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "20260304-05-06-07");
    EXPECT_EQ(dateStamp(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0))), "20261231-23-59-00");
}

namespace {

QByteArray bytesAt(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

// Whatever has the name a file is moved or copied to stays as it was, and so
// does the file moved: a file, a folder, a link that points nowhere, or a file
// another program puts there at the very moment of the move, or while the
// last way holds the name claimed for its rename (a program taking names the
// same way is refused it). The same where the system cannot rename without
// replacing, nor give second names (FAT).
TEST(FileTools, aMoveOrCopyNeverReplacesWhatHasTheName) {
    enum class Holder { Nothing, File, Folder, LinkToNowhere, FileMadeMeanwhile, FileMadeOnceClaimed, FileRenamedOntoClaim };
    enum class System { Full, NoRenameWithoutReplacing, NoSecondNamesEither };
    const std::vector<std::pair<Holder, const char*>> holders = {
        {Holder::Nothing, "a free name"},
        {Holder::File, "a file"},
        {Holder::Folder, "a folder"},
        {Holder::LinkToNowhere, "a link that points nowhere"},
        {Holder::FileMadeMeanwhile, "a file made at the moment of the move"},
        {Holder::FileMadeOnceClaimed, "a file made new between the claim of the name and the rename"},
        {Holder::FileRenamedOntoClaim, "a file renamed onto the claim of the name before the rename"}};
    const std::vector<std::pair<System, const char*>> systems = {
        {System::Full, "renames without replacing"},
        {System::NoRenameWithoutReplacing, "only second names"},
        {System::NoSecondNamesEither, "neither (FAT)"}};
    const QByteArray own = QByteArray("журнал «ремонта» 😀 ") + QByteArray(70000, '\x5a');
    const QByteArray foreign("чужой журнал, «не трогать» 😀");
    for (const bool copying : {false, true}) {
        for (const auto& systemCase : systems) {
            // Plain copies: a lambda below takes them (clang 14 cannot take a structured binding).
            const System system = systemCase.first;
            for (const auto& holderCase : holders) {
                const Holder holder = holderCase.first;
                SCOPED_TRACE(std::string(copying ? "copy, " : "move, ") + systemCase.second + ", " + holderCase.second);
                test::TestEnv env(false);
                const QString folder = env.folder() + QStringLiteral("Перемещённые базы/");
                ASSERT_TRUE(QDir().mkpath(folder));
                const QString from = env.folder() + QStringLiteral("Korvane «склад».mdb-journal");
                const QString to = folder + QStringLiteral("20261212-09-05-07_moved_base.mdb-journal");
                const QString nowhere = env.folder() + QStringLiteral("нет такой папки/журнал");
                put(from, own);
                ASSERT_TRUE(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup));
                if (holder == Holder::File) put(to, foreign);
                if (holder == Holder::Folder) ASSERT_TRUE(QDir().mkpath(to));
                if (holder == Holder::LinkToNowhere) ASSERT_TRUE(QFile::link(nowhere, to));
                int claims = 0;
                bool otherMadeIt = false;
                FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString& at) {
                    if (holder == Holder::FileMadeMeanwhile &&
                        (operation == QLatin1String("move") || operation == QLatin1String("copy")))
                        put(to, foreign);
                    if (operation == QLatin1String("claimed") && at == to) {
                        ++claims;
                        // Another program making the name new, as this one claims it.
                        QFile other(to);
                        if (holder == Holder::FileMadeOnceClaimed &&
                            other.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                            otherMadeIt = true;
                            other.write(foreign);
                        }
                        // Another program's rename, which replaces whatever has the name.
                        if (holder == Holder::FileRenamedOntoClaim) {
                            const QString made = env.folder() + QStringLiteral("чужой «журнал»");
                            put(made, foreign);
                            EXPECT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(to).constData()), 0);
                        }
                    }
                    if (operation == QLatin1String("noreplace")) return system == System::Full;
                    if (operation == QLatin1String("hardlink")) return system != System::NoSecondNamesEither;
                    return true;
                });
                const bool done = copying ? FileTools::copyFile(from, to) : FileTools::moveFile(from, to);
                FileTools::setFaultSeam(nullptr);

                EXPECT_EQ(claims, system == System::NoSecondNamesEither && holder != Holder::File &&
                                          holder != Holder::Folder && holder != Holder::LinkToNowhere &&
                                          holder != Holder::FileMadeMeanwhile);
                // The other program was refused the name, so nothing of it is lost.
                EXPECT_FALSE(otherMadeIt);
                const bool free = holder == Holder::Nothing || (holder == Holder::FileMadeOnceClaimed && !otherMadeIt) ||
                                  (holder == Holder::FileRenamedOntoClaim && system != System::NoSecondNamesEither);
                EXPECT_EQ(done, free);
                const QStringList namesThere = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                      QDir::NoDotAndDotDot);
                EXPECT_EQ(namesThere, QStringList{QFileInfo(to).fileName()});
                if (free) {
                    EXPECT_EQ(bytesAt(to), own);
                    EXPECT_EQ(FileTools::permissionBits(to), 0640);
                    EXPECT_EQ(QFileInfo::exists(from), copying);
                    continue;
                }
                EXPECT_EQ(bytesAt(from), own);
                if (holder == Holder::File || holder == Holder::FileMadeMeanwhile || holder == Holder::FileMadeOnceClaimed ||
                    holder == Holder::FileRenamedOntoClaim)
                    EXPECT_EQ(bytesAt(to), foreign);
                if (holder == Holder::Folder) {
                    EXPECT_TRUE(QFileInfo(to).isDir());
                    EXPECT_TRUE(QDir(to).isEmpty());
                }
                if (holder == Holder::LinkToNowhere) {
                    EXPECT_EQ(QFileInfo(to).symLinkTarget(), nowhere);
                    EXPECT_FALSE(QFileInfo::exists(nowhere));
                }
            }
        }
    }
}

namespace {

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// A copy is written to the disk whole under a side name of its own in the
// folder of its name, and takes that name only then: a stop of the machine in
// the middle leaves no part of a file under a name someone turns to. A copy
// that fails leaves nothing. Moved onto another file system, a file is copied
// so, then removed: with a link to a folder on another disk as its folder too.
TEST(FileTools, aCopyTakesItsNameOnlyWholeAndOnTheDisk) {
    test::TestEnv env(false);
    const QString disk = env.folder() + QStringLiteral("Другой диск «флешка»/");
    test::Mount other;
    const bool otherDisk = other.smallDisk(disk, 4096);
    const QString linked = env.folder() + QStringLiteral("Ссылка на диск");
    if (otherDisk) ASSERT_TRUE(QFile::link(disk, linked));
    struct Case {
        const char* label;
        bool moving;
        QString from;  // folders
        QString to;
        bool failsAtSync = false;
    };
    const QString here = env.folder() + QStringLiteral("Здесь/");
    const QString copies = env.folder() + QStringLiteral("Копии «склада»/");
    const QList<Case> cases = {
        {"a copy", false, here, copies},
        {"a copy whose sync fails", false, here, copies, true},
        {"a copy onto another disk", false, here, disk},
        {"a move onto another disk", true, here, disk},
        {"a move onto another disk through a link to its folder", true, here, linked + QLatin1Char('/')},
        {"a move back from another disk", true, disk, here},
        {"a move onto another disk whose sync fails", true, here, disk, true},
    };
    const QByteArray own = QByteArray("база «склада» 😀 ") + QByteArray(3 * 1024 * 1024 + 17, '\x42');
    bool untried = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if ((c.from == disk || c.to.startsWith(disk) || c.to.startsWith(linked)) && !otherDisk) {
            untried = true;
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(c.from));
        ASSERT_TRUE(QDir().mkpath(c.to));
        const QString from = c.from + QStringLiteral("Korvane «склад».mdb");
        const QString to = c.to + QStringLiteral("20261212-09-05-07_moved_base.mdb");
        put(from, own);
        ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0640), 0);
        QStringList synced;
        FileTools::setFaultSeam([&](const QString& operation, const QString& path, const QString&) {
            if (operation != QLatin1String("sync") || QFileInfo(path).isDir()) return true;
            synced << QFileInfo(path).fileName();
            // What is written to the disk is whole, in the folder the name
            // leads into, and does not have the name yet.
            const auto folderOf = [](const QString& file) {
                return QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
            };
            EXPECT_EQ(folderOf(path), folderOf(to));
            EXPECT_EQ(bytesAt(path), own);
            EXPECT_FALSE(FileTools::nameTaken(to));
            return !c.failsAtSync;
        });
        const bool done = c.moving ? FileTools::moveFile(from, to) : FileTools::copyFile(from, to);
        FileTools::setFaultSeam(nullptr);
        ASSERT_EQ(synced.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Kv[0-9a-z]{4}\\.part$")).match(synced.first()).hasMatch())
            << synced.first().toStdString();
        EXPECT_EQ(done, !c.failsAtSync);
        EXPECT_EQ(bytesAt(from), c.moving && done ? QByteArray("(none)") : own);
        EXPECT_EQ(namesIn(c.to), done ? QStringList{QFileInfo(to).fileName()} : QStringList());
        if (done) {
            EXPECT_EQ(bytesAt(to), own);
            EXPECT_EQ(FileTools::permissionBits(to), 0640);
        }
        QFile::remove(from);
        QFile::remove(to);
    }
    if (untried) GTEST_SKIP() << "no tmpfs can be mounted here (not root?): the moves onto another disk were not tried";
}

// A lock of a file of its own is held by one descriptor at a time, whether
// the other is of this process or of another; it goes with the descriptor or
// with the process that held it, and the file stays.
TEST(FileTools, aLockIsHeldByOneDescriptorAtATime) {
    test::TestEnv env(false);
    const QString path = env.folder() + QStringLiteral("Папка «склада»/.Korvane.mdb.import");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    int first = -1;
    int second = -1;
    ASSERT_EQ(FileTools::lock(path, first), FileTools::Lock::Held);
    EXPECT_EQ(FileTools::lock(path, second), FileTools::Lock::Busy);
    EXPECT_EQ(second, -1);
    FileTools::unlock(first);
    ASSERT_EQ(FileTools::lock(path, second), FileTools::Lock::Held);

    // Another process: refused while this one holds it; once it is let go,
    // holding it until that process ends.
    const auto other = [&](test::HeldChild& self) {
        if (second >= 0) ::close(second);  // shared with this process, and so is the lock
        int fd = -1;
        const FileTools::Lock got = FileTools::lock(path, fd);
        self.hold();
        return int(got);
    };
    {
        test::HeldChild refused(other);
        EXPECT_EQ(FileTools::Lock(refused.letEnd()), FileTools::Lock::Busy);
    }
    FileTools::unlock(std::exchange(second, -1));
    {
        test::HeldChild holding(other);
        ASSERT_TRUE(holding.waitUntilHeld());
        EXPECT_EQ(FileTools::lock(path, first), FileTools::Lock::Busy);
        EXPECT_EQ(FileTools::Lock(holding.letEnd()), FileTools::Lock::Held);
    }
    ASSERT_EQ(FileTools::lock(path, first), FileTools::Lock::Held);
    FileTools::unlock(first);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // Nothing to lock: a folder has the name.
    const QString folder = env.folder() + QStringLiteral("Папка «склада»/.занято");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(FileTools::lock(folder, first), FileTools::Lock::Failed);
    EXPECT_EQ(first, -1);
}

// Two files swap names in one step, neither name ever without a file and
// nothing replaced; where the system cannot, nothing changes and the caller
// is told so. A name that leads nowhere swaps with nothing.
TEST(FileTools, twoFilesSwapNamesInOneStep) {
    test::TestEnv env(false);
    const QString a = env.folder() + QStringLiteral("Копия «склада».part");
    const QString b = env.folder() + QStringLiteral("Korvane «склад» 😀.mdb");
    put(a, "новая");
    put(b, "прежняя");
    const FileTools::FileId ida = FileTools::fileId(a);
    const FileTools::FileId idb = FileTools::fileId(b);
    ASSERT_EQ(FileTools::exchangeFiles(a, b), FileTools::Exchange::Done);
    EXPECT_EQ(bytesAt(a), "прежняя");
    EXPECT_EQ(bytesAt(b), "новая");
    EXPECT_EQ(FileTools::fileId(a), idb);
    EXPECT_EQ(FileTools::fileId(b), ida);
    EXPECT_EQ(FileTools::exchangeFiles(a, env.folder() + QStringLiteral("нет такого")), FileTools::Exchange::Failed);
    for (const char* refused : {"exchange", "move"}) {
        SCOPED_TRACE(refused);
        FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString&) {
            return operation != QLatin1String(refused);
        });
        EXPECT_EQ(FileTools::exchangeFiles(a, b), QLatin1String(refused) == QLatin1String("exchange")
                                                      ? FileTools::Exchange::Unsupported
                                                      : FileTools::Exchange::Failed);
        FileTools::setFaultSeam(nullptr);
        EXPECT_EQ(bytesAt(a), "прежняя");
        EXPECT_EQ(bytesAt(b), "новая");
    }
    // A plain rename over a name that must still hold the file looked at.
    put(env.folder() + QStringLiteral("третья"), "третья");
    EXPECT_FALSE(FileTools::replaceFile(env.folder() + QStringLiteral("третья"), b, &idb));
    EXPECT_EQ(bytesAt(b), "новая");
    EXPECT_TRUE(FileTools::replaceFile(env.folder() + QStringLiteral("третья"), b, &ida));
    EXPECT_EQ(bytesAt(b), "третья");
}

// What one look at a name finds: nothing, a file (its number, bits and
// group), a folder, a link (the link itself, what it leads to deciding the
// rest), a link that leads nowhere.
TEST(FileTools, aLookAtANameFindsWhatHasIt) {
    test::TestEnv env(false);
    const QString file = env.folder() + QStringLiteral("Korvane «склад».mdb");
    put(file, "склад");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const QString folder = env.folder() + QStringLiteral("Папка «склада»");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = env.folder() + QStringLiteral("ярлык");
    ASSERT_TRUE(QFile::link(file, link));
    const QString toFolder = env.folder() + QStringLiteral("ярлык папки");
    ASSERT_TRUE(QFile::link(folder, toFolder));
    const QString nowhere = env.folder() + QStringLiteral("ярлык в никуда");
    ASSERT_TRUE(QFile::link(env.folder() + QStringLiteral("нет такого"), nowhere));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);

    const FileTools::Found missing = FileTools::lookAt(env.folder() + QStringLiteral("нет такого"));
    EXPECT_FALSE(missing.taken);
    EXPECT_FALSE(missing.file());
    const FileTools::Found found = FileTools::lookAt(file);
    EXPECT_TRUE(found.file());
    EXPECT_EQ(found.id, FileTools::fileId(file));
    EXPECT_EQ(found.bits, 0640);
    EXPECT_EQ(found.group, qint64(info.st_gid));
    const FileTools::Found inTheWay = FileTools::lookAt(folder);
    EXPECT_TRUE(inTheWay.taken && inTheWay.folder);
    const FileTools::Found linked = FileTools::lookAt(link);
    EXPECT_TRUE(linked.file());
    EXPECT_EQ(linked.id, FileTools::fileId(link));
    EXPECT_NE(linked.id, FileTools::fileId(file));
    EXPECT_EQ(linked.bits, 0640);
    EXPECT_TRUE(FileTools::lookAt(toFolder).folder);
    const FileTools::Found dangling = FileTools::lookAt(nowhere);
    EXPECT_TRUE(dangling.file());
    EXPECT_EQ(dangling.bits, -1);
    EXPECT_EQ(dangling.group, -1);
}

// A file made beside a path goes into the folder the path leads to, as the
// kernel follows it (a linked folder first, then ".."), not where taking
// ".." out by its letters leads: a copy's side file and the copy itself, and
// a lock file, which takes the read and write bits of that folder. Both
// spellings of the folder share the one lock.
TEST(FileTools, aFileBesideAPathIsMadeInTheFolderThePathLeadsTo) {
    test::TestEnv env(false);
    const test::LinkedFolders f(env.folder());
    const QString real = f.deep(QStringLiteral("база данных"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0750), 0);
    // Where the letters lead, a folder with other bits, which must stay empty.
    const QString byLetters = f.byLetters(QStringLiteral("база данных"));
    ASSERT_TRUE(QDir().mkpath(byLetters));
    ASSERT_EQ(::chmod(QFile::encodeName(byLetters).constData(), 0700), 0);

    const QString from = env.folder() + QStringLiteral("журнал «склада»");
    put(from, "журнал «склада» 😀");
    const QString journal = f.roundabout(QStringLiteral("база данных/Korvane.mdb-journal"));
    ASSERT_TRUE(FileTools::copyFile(from, journal));
    EXPECT_EQ(bytesAt(real + QStringLiteral("/Korvane.mdb-journal")), "журнал «склада» 😀");
    // A copy through the other spelling meets the name taken.
    EXPECT_FALSE(FileTools::copyFile(from, real + QStringLiteral("/Korvane.mdb-journal")));

    int held = -1;
    int other = -1;
    ASSERT_EQ(FileTools::lock(f.roundabout(QStringLiteral("база данных/.Korvane.mdb.import")), held),
              FileTools::Lock::Held);
    EXPECT_EQ(FileTools::lock(real + QStringLiteral("/.Korvane.mdb.import"), other), FileTools::Lock::Busy);
    FileTools::unlock(held);
    EXPECT_EQ(FileTools::permissionBits(real + QStringLiteral("/.Korvane.mdb.import")), 0640);
    EXPECT_EQ(QDir(byLetters).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".Korvane.mdb.import"), QStringLiteral("Korvane.mdb-journal")}));
}

// A folder named in cp1251 (not UTF-8), reached by its name kept as the
// system gives it (resolvedPath through a link): every file tool works in it,
// and none in the folder beside it named by the U+FFFD that Qt reads the
// bytes as.
TEST(FileTools, everyToolWorksInTheFolderANameThatIsNotUtf8Names) {
    test::TestEnv env(false);
    const test::UndecodedFolder f(env.folder());
    const QString real = resolvedPath(f.link());
    ASSERT_EQ(pathBytes(real), f.realBytes());
    const QString from = env.folder() + QStringLiteral("журнал «склада»");
    put(from, "журнал «склада» 😀");
    // Each is done in the folder and seen there through the link.
    EXPECT_TRUE(FileTools::makeFolder(real + QStringLiteral("/moved_bases/вложенная")));
    EXPECT_TRUE(QFileInfo(f.throughLink(QStringLiteral("moved_bases/вложенная"))).isDir());
    EXPECT_TRUE(FileTools::isFolder(real + QStringLiteral("/moved_bases")));
    EXPECT_TRUE(FileTools::mayWrite(real));
    EXPECT_TRUE(FileTools::copyFile(from, real + QStringLiteral("/копия")));
    EXPECT_EQ(bytesAt(f.throughLink(QStringLiteral("копия"))), "журнал «склада» 😀");
    EXPECT_TRUE(FileTools::exists(real + QStringLiteral("/копия")));
    EXPECT_TRUE(FileTools::lookAt(real + QStringLiteral("/копия")).file());
    EXPECT_EQ(FileTools::fileId(real + QStringLiteral("/копия")), FileTools::fileId(f.throughLink(QStringLiteral("копия"))));
    EXPECT_TRUE(FileTools::linkFile(real + QStringLiteral("/копия"), real + QStringLiteral("/moved_bases/второе имя")));
    EXPECT_TRUE(FileTools::moveFile(real + QStringLiteral("/копия"), real + QStringLiteral("/перенесена")));
    const QString another = env.folder() + QStringLiteral("другой «склад»");
    put(another, "другой «склад»");
    EXPECT_EQ(FileTools::exchangeFiles(real + QStringLiteral("/перенесена"), another), FileTools::Exchange::Done);
    EXPECT_EQ(bytesAt(f.throughLink(QStringLiteral("перенесена"))), "другой «склад»");
    const QString side = FileTools::makeSideFile(real, 0600);
    ASSERT_FALSE(side.isEmpty());
    EXPECT_TRUE(side.startsWith(real + QLatin1Char('/')));
    EXPECT_EQ(FileTools::permissionBits(side), 0600);
    EXPECT_TRUE(FileTools::setPermissionBits(side, 0640));
    EXPECT_TRUE(FileTools::syncToDisk(side));
    EXPECT_TRUE(FileTools::replaceFile(side, real + QStringLiteral("/перенесена")));
    EXPECT_EQ(bytesAt(f.throughLink(QStringLiteral("перенесена"))), QByteArray());
    EXPECT_EQ(FileTools::permissionBits(f.throughLink(QStringLiteral("перенесена"))), 0640);
    int held = -1;
    int other = -1;
    ASSERT_EQ(FileTools::lock(real + QStringLiteral("/.Korvane.mdb.import"), held), FileTools::Lock::Held);
    EXPECT_EQ(FileTools::lock(f.throughLink(QStringLiteral(".Korvane.mdb.import")), other), FileTools::Lock::Busy);
    FileTools::unlock(held);
    EXPECT_TRUE(FileTools::remove(real + QStringLiteral("/moved_bases/второе имя")));
    EXPECT_EQ(QDir(f.link()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".Korvane.mdb.import"), QStringLiteral("moved_bases"),
                           QStringLiteral("перенесена")}));
    EXPECT_EQ(QDir(f.throughLink(QStringLiteral("moved_bases"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("вложенная")});
    EXPECT_EQ(QDir(f.lookalike()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A twin of what has a name and is no regular file nor folder, made in
// another folder: a link leads where the link led (a relative one written
// anew for its folder, one level down or anywhere else), also where that is
// nowhere yet; a named pipe, a socket and a device are of the same kind and
// bits. A file, a folder and a taken name are refused.
TEST(FileTools, aTwinLeadsWhereTheLinkLedOrIsOfTheSameKind) {
    test::TestEnv env(false);
    const QString w = QFileInfo(env.folder()).canonicalFilePath();
    const QString folder = w + QStringLiteral("/база «склада»");
    const QString inside = folder + QStringLiteral("/moved_bases");
    const QString elsewhere = w + QStringLiteral("/другой диск/отложенные");
    ASSERT_TRUE(QDir().mkpath(inside));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(w + QStringLiteral("/Базы «старые»")));
    put(w + QStringLiteral("/Базы «старые»/Korvane.mdb"), "старая база 😀");
    struct Case {
        const char* label;
        QByteArray target;  // of a link; empty: a pipe, "sock" a socket
    };
    const QList<Case> cases = {
        {"a link", (w + QStringLiteral("/Базы «старые»/Korvane.mdb")).toUtf8()},
        {"a relative link", QStringLiteral("../Базы «старые»/Korvane.mdb").toUtf8()},
        {"a relative link leading nowhere", QStringLiteral("../Сетевой диск «Склад»/Korvane.mdb").toUtf8()},
        {"a relative link in the folder itself", QStringLiteral("Korvane-копия.mdb").toUtf8()},
        {"a named pipe", {}},
        {"a socket", "sock"},
    };
    int made = 0;
    for (const Case& c : cases) {
        for (const QString& into : {inside, elsewhere}) {
            SCOPED_TRACE(std::string(c.label) + (into == inside ? ", into moved_bases" : ", into another folder"));
            const QString from = folder + QStringLiteral("/Korvane %1.mdb").arg(++made);
            const QByteArray name = QFile::encodeName(from);
            if (c.target.isEmpty())
                ASSERT_EQ(::mkfifo(name.constData(), 0640), 0);
            else if (c.target == "sock")
                ASSERT_EQ(::mknod(name.constData(), S_IFSOCK | 0604, 0), 0);
            else
                ASSERT_EQ(::symlink(c.target.constData(), name.constData()), 0);
            const QString twin = into + QStringLiteral("/%1_moved_base.mdb").arg(made);
            ASSERT_TRUE(FileTools::makeTwin(from, twin));
            EXPECT_FALSE(FileTools::makeTwin(from, twin)) << "a taken name";
            struct stat was {}, is {};
            ASSERT_EQ(::lstat(name.constData(), &was), 0);
            ASSERT_EQ(::lstat(QFile::encodeName(twin).constData(), &is), 0);
            EXPECT_EQ(was.st_mode, is.st_mode);
            if (!S_ISLNK(was.st_mode)) continue;
            EXPECT_EQ(test::whereALinkLeads(twin), test::whereALinkLeads(from));
            // Where it leads nowhere yet, the file that comes there is the one it opens.
            const QString destination = test::whereALinkLeads(from);
            if (!QFileInfo::exists(destination)) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(destination).path()));
                put(destination, "пришла позже");
            }
            EXPECT_EQ(bytesAt(twin), bytesAt(from));
            EXPECT_EQ(QFileInfo(twin).canonicalFilePath(), QFileInfo(destination).canonicalFilePath());
        }
    }
    put(folder + QStringLiteral("/файл"), "файл");
    EXPECT_FALSE(FileTools::makeTwin(folder + QStringLiteral("/файл"), inside + QStringLiteral("/файл")));
    EXPECT_FALSE(FileTools::makeTwin(inside, elsewhere + QStringLiteral("/папка")));
    EXPECT_FALSE(QFileInfo::exists(inside + QStringLiteral("/файл")));
}

namespace {

// A folder of the test's own for programs copied away from the build: no
// ";" nor "," in its path, so the private copy of the LIKE module can go to
// the temporary folder given the program here, and leave with the folder.
struct ProgramsFolder {
    QTemporaryDir made{QDir::tempPath() + QStringLiteral("/Вельмора «папка программы» XXXXXX")};
    QString path() const { return QFileInfo(made.path()).canonicalFilePath(); }
    QString temporary() const { return path() + QStringLiteral("/временные"); }
    // The program's own environment: its temporary folder in here.
    QList<QPair<QByteArray, QByteArray>> environment() const {
        return {{"TMPDIR", temporary().toUtf8()}, {"QT_QPA_PLATFORM", "offscreen"}};
    }
    bool ready() const { return made.isValid() && QDir().mkpath(temporary()); }
};

// `from` copied to `folder`/`name` (a folder whose name keeps its bytes).
bool besides(const QString& from, const QString& folder, const QString& name) {
    return FileTools::exists(folder + QLatin1Char('/') + name) ||
           FileTools::copyFile(from, folder + QLatin1Char('/') + name);
}

}  // namespace

// The folder the program takes for its own is the one the kernel names for
// its file, by the bytes of its name, however it was started and from
// whichever working folder. The program here is the probe of the program's
// library, which prints that folder's bytes.
TEST(ProgramFolder, isTheFolderOfTheProgramFileByItsBytesHoweverItIsStarted) {
    ProgramsFolder programs;
    ASSERT_TRUE(programs.ready());
    test::TestEnv env;
    // "Склад «старый»" in cp1251, beside a folder named as Qt reads it.
    test::UndecodedFolder old(programs.path());
    const QString working = programs.path() + QStringLiteral("/Рабочая папка «другая» 😀");
    const QString russian = programs.path() + QStringLiteral("/Программа «Вельмора» 😀 учёт и склад");
    // Longer than the kernel's first answer is read into.
    QString deep = programs.path() + QStringLiteral("/Глубоко");
    while (deep.toUtf8().size() < 1100) deep += QStringLiteral("/Очень глубоко вложенная папка мастерской");
    for (const QString& folder : {working, russian, deep}) ASSERT_TRUE(QDir().mkpath(folder));
    const QString probe = QStringLiteral(VELMORA_LIKE_PROBE);
    ASSERT_TRUE(besides(probe, old.real(), QStringLiteral("velmora")));
    ASSERT_TRUE(besides(probe, old.lookalike(), QStringLiteral("velmora")));
    ASSERT_TRUE(besides(probe, russian, QStringLiteral("velmora")));
    ASSERT_TRUE(besides(probe, deep, QStringLiteral("velmora")));
    ASSERT_EQ(::symlink(pathBytes(old.inReal(QStringLiteral("velmora"))).constData(),
                        (working + QStringLiteral("/Вельмора")).toUtf8().constData()),
              0);

    const struct {
        const char* label;
        QString started;  // the name the program is started by, from the working folder
        QString folder;   // its folder, as it should take it
    } cases[] = {
        {"a folder named in cp1251, by its full path", old.inReal(QStringLiteral("velmora")), old.real()},
        {"the same, through a link to the folder", old.throughLink(QStringLiteral("velmora")), old.real()},
        {"the same, by a relative name of a link in the working folder", QStringLiteral("./Вельмора"), old.real()},
        {"a folder named in Russian with blanks", russian + QStringLiteral("/velmora"), russian},
        {"a folder deeper than the kernel's first answer", deep + QStringLiteral("/velmora"), deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::StartedProgram run({c.started, working, c.started, {env.dbPath()}, programs.environment()});
        ASSERT_TRUE(run.started());
        const QList<QByteArray> said = run.output().split('\n');
        ASSERT_EQ(run.wait(), 0);
        ASSERT_GE(said.size(), 3);
        EXPECT_EQ(said.at(2), pathBytes(c.folder) + '/');
    }
}

namespace {

// What programs do to the files of the folders watched, as the kernel tells it
// (inotify): an open, a read, a change, a file made, of each name there.
class FolderWatch {
public:
    struct Event {
        QString folder;
        QByteArray name;
        std::uint32_t mask;
    };
    FolderWatch() : fd_(::inotify_init1(IN_CLOEXEC)) {}
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool add(const QString& folder) {
        const int watch = ::inotify_add_watch(fd_, pathBytes(folder).constData(), IN_ALL_EVENTS);
        if (watch < 0) return false;
        folders_.insert(watch, folder);
        return true;
    }
    // Takes what the kernel tells until `enough` is said of an event (true),
    // or the program whose end `ended` tells has ended (false). With `ended`
    // -1: only what the kernel has told so far.
    bool takeUntil(int ended, const std::function<bool(const Event&)>& enough) {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            pollfd looks[2] = {{fd_, POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(looks, ended < 0 ? 1 : 2, ended < 0 ? 0 : -1) < 0 && errno != EINTR) return false;
            if (!(looks[0].revents & POLLIN)) {
                if (ended < 0 || (looks[1].revents & POLLIN)) return false;
                continue;
            }
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                events_.append({folders_.value(e->wd), QByteArray(e->len ? e->name : ""), e->mask});
                if (enough && enough(events_.back())) return true;
            }
        }
    }
    const QList<Event>& events() const { return events_; }

private:
    int fd_;
    QHash<int, QString> folders_;
    QList<Event> events_;
};

}  // namespace

// The real program, unpacked into a folder and started from another one
// that holds a settings file, a database, a LIKE module, a qt.conf and
// Qt's plugin folders of its own: it opens its own Settings.ini, the
// database that names (or the one beside it), and the LIKE module beside
// it, and nothing at all in the working folder nor in the database the
// working folder's settings name. Seen from outside, as the kernel tells
// of each open; the program is ended as soon as it has opened all it should.
TEST(ProgramFolder, theProgramOpensTheFilesBesideItselfAndNoneInTheWorkingFolder) {
    ProgramsFolder programs;
    ASSERT_TRUE(programs.ready());
    const QString root = programs.path();
    test::UndecodedFolder withSettings(root + QStringLiteral("/с настройками"));
    test::UndecodedFolder withoutSettings(root + QStringLiteral("/без настроек"));
    const QString russian = root + QStringLiteral("/Программа «Вельмора» 😀 учёт и склад");
    const QString base = root + QStringLiteral("/База «основная» 2026");
    const QString working = root + QStringLiteral("/Рабочая папка «чужая»");
    const QString foreignBase = root + QStringLiteral("/Чужая база");
    const QString foreignPlugins = root + QStringLiteral("/Чужие модули Qt");
    for (const QString& folder : {russian, base, working, foreignBase, foreignPlugins + QStringLiteral("/platforms")})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString database = root + QStringLiteral("/Korvane.mdb");
    ASSERT_TRUE(test::makeDatabase(database));

    // The working folder's own files, each of which the program would take
    // for its own if it looked there.
    for (const QString& folder : {working, base, foreignBase})
        ASSERT_TRUE(besides(database, folder, QStringLiteral("Korvane.mdb")));
    ASSERT_TRUE(besides(test::builtLikeModule(), working, QStringLiteral("libvelmora_like.so")));
    ASSERT_TRUE(IniFile(working + QStringLiteral("/Settings.ini"))
                    .writeString(QStringLiteral("Main"), QStringLiteral("Base_Path"), foreignBase + QLatin1Char('/')));
    ASSERT_TRUE(IniFile(working + QStringLiteral("/qt.conf"))
                    .writeString(QStringLiteral("Paths"), QStringLiteral("Plugins"), foreignPlugins));
    for (const char* plugins : {"platforms", "platformthemes", "styles", "accessible"})
        ASSERT_TRUE(QDir().mkpath(working + QLatin1Char('/') + QLatin1String(plugins)));

    const struct {
        const char* label;
        QString folder;
        bool settings;  // a Settings.ini beside the program names `base`
    } cases[] = {
        {"a folder named in cp1251, with its settings", withSettings.real(), true},
        {"a folder named in cp1251, with the database beside the program", withoutSettings.real(), false},
        {"a folder named in Russian with blanks, with its settings", russian, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [from, name] : {std::pair{QStringLiteral(VELMORA_PROGRAM), QStringLiteral("velmora")},
                                         std::pair{test::builtLikeModule(), QStringLiteral("libvelmora_like.so")}})
            ASSERT_TRUE(besides(from, c.folder, name));
        if (c.settings)
            ASSERT_TRUE(IniFile(c.folder + QStringLiteral("/Settings.ini"))
                            .writeString(QStringLiteral("Main"), QStringLiteral("Base_Path"), base + QLatin1Char('/')));
        else
            ASSERT_TRUE(besides(database, c.folder, QStringLiteral("Korvane.mdb")));
        const QString databaseFolder = c.settings ? base : c.folder;

        FolderWatch watch;
        for (const QString& folder : {c.folder, base, working, foreignBase, foreignPlugins})
            ASSERT_TRUE(watch.add(folder));
        // What the program should open, by folder and name.
        QSet<QPair<QString, QByteArray>> owed{{c.folder, "libvelmora_like.so"}, {databaseFolder, "Korvane.mdb"}};
        if (c.settings) owed.insert({c.folder, "Settings.ini"});
        const QStringList foreign{working, foreignBase, foreignPlugins};
        const auto enough = [&](const FolderWatch::Event& e) {
            if (foreign.contains(e.folder)) return true;
            if (e.mask & IN_OPEN) owed.remove({e.folder, e.name});
            return owed.isEmpty();
        };
        const QString program = c.folder + QStringLiteral("/velmora");
        test::StartedProgram run({program, working, {}, {}, programs.environment()});
        ASSERT_TRUE(run.started());
        const bool stillRunning = watch.takeUntil(run.endedDescriptor(), enough);
        run.kill();
        watch.takeUntil(-1, nullptr);
        EXPECT_TRUE(stillRunning) << "the program ended before it opened what it should";
        EXPECT_TRUE(owed.isEmpty()) << "not opened: " << owed.size();
        for (const FolderWatch::Event& e : watch.events())
            EXPECT_FALSE(foreign.contains(e.folder))
                << "touched in " << e.folder.toStdString() << ": \"" << e.name.toStdString() << "\", event "
                << e.mask;
    }
}
