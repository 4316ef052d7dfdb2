#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "support/HeldChild.h"
#include "support/LinkedFolders.h"
#include "support/Mounts.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
    ASSERT_TRUE(ini.writeInt("Main", "BUP", 0));
    ASSERT_TRUE(ini.writeInt("Main", "IND", 1));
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
    EXPECT_TRUE(FileTools::programFolder().endsWith('/'));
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
