#include "ImportTestSupport.h"

#include "app/DatabaseImport.h"
#include "database/StatementMask.h"
#include "paths/ResolvedPath.h"
#include "platform/FileTools.h"
#include "support/HeldChild.h"
#include "support/LinkedFolders.h"
#include "support/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velmora::test {
namespace {

const QString kReplaced = QStringLiteral("Импорт не выполнен: файл БД подменён другой программой во время импорта: %1");
const QString kTakenAway = QStringLiteral("Импорт не выполнен: файл БД убран с места другой программой во время импорта: %1");
const QString kTakenAwayKept =
    QStringLiteral("Импорт не выполнен: файл БД убран с места другой программой во время импорта, он сохранён в %1");
const QString kFolderThere = QStringLiteral("Импорт не выполнен: на месте файла БД находится папка: %1");
const QString kUnkept = QStringLiteral("Импорт не выполнен: не удалось сохранить %1 с места файла БД в %2");

struct PlacedShell : ImportShell {
    PlacedShell() { settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(env.folder())); }
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Every name in "moved_bases" (links, pipes and the like too).
QStringList movedNames(const QString& folder) {
    return QDir(folder + QStringLiteral("moved_bases"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What may lie at the database path, each as a user or another program may
// leave it there.
enum class Thing { File, Link, RelativeLink, LinkToNowhere, RelativeLinkToNowhere, LinkToFolder, Pipe, Socket, Device, Folder };
struct ThingCase {
    Thing thing;
    const char* label;
    const char* noun;  // as the text names it where it cannot be kept
};
const QList<ThingCase> kThings = {
    {Thing::File, "a database", ""},
    {Thing::Link, "a link to a database elsewhere", "ссылку"},
    {Thing::RelativeLink, "a relative link to a database elsewhere", "ссылку"},
    {Thing::LinkToNowhere, "a link leading nowhere", "ссылку"},
    {Thing::RelativeLinkToNowhere, "a relative link leading nowhere", "ссылку"},
    {Thing::LinkToFolder, "a link to a folder", "ссылку"},
    {Thing::Pipe, "a named pipe", "именованный канал"},
    {Thing::Socket, "a socket", "сокет"},
    {Thing::Device, "a device", "устройство"},
    {Thing::Folder, "a folder", ""},
};

bool isLink(Thing t) {
    return t == Thing::Link || t == Thing::RelativeLink || t == Thing::LinkToNowhere ||
           t == Thing::RelativeLinkToNowhere || t == Thing::LinkToFolder;
}

// The file systems the database folder and "moved_bases" may be on.
enum class Disk { Usual, LinksRefused, OtherDisk, NoLinksNorSwaps, MovedBasesOnFat, MovedBasesOnRealFat };
struct DiskCase {
    Disk disk;
    const char* label;
};
const QList<DiskCase> kDisks = {
    {Disk::Usual, "one usual file system"},
    {Disk::LinksRefused, "second names refused (protected_hardlinks, another user's link)"},
    {Disk::OtherDisk, "moved_bases on another file system"},
    {Disk::NoLinksNorSwaps, "no second names, no renaming without replacing, no swapping"},
    {Disk::MovedBasesOnFat, "moved_bases on FAT: no second names, no links, no pipes"},
    {Disk::MovedBasesOnRealFat, "moved_bases on a FAT file system mounted"},
};

// The database folder with `thing` at the path, a database of old rows
// elsewhere for the links to lead to.
struct AtThePath {
    AtThePath(PlacedShell& s, Thing thing) : target(s.env.dbPath()), folder(s.env.folder()) {
        elsewhere = folder + QStringLiteral("Базы «старые» 😀/Korvane.mdb");
        nowhere = folder + QStringLiteral("Сетевой диск «Склад» 🗄/Korvane.mdb");
        QDir().mkpath(QFileInfo(elsewhere).path());
        EXPECT_TRUE(QFile::rename(target, elsewhere));
        fill(elsewhere, QStringLiteral("старая «база»"), 18, 0);
        old = listed(elsewhere);
        const QByteArray at = QFile::encodeName(target);
        switch (thing) {
        case Thing::File: EXPECT_TRUE(QFile::copy(elsewhere, target)); break;
        case Thing::Link: EXPECT_TRUE(QFile::link(elsewhere, target)); break;
        case Thing::RelativeLink:
            EXPECT_EQ(::symlink("Базы «старые» 😀/Korvane.mdb", at.constData()), 0);
            break;
        case Thing::LinkToNowhere: EXPECT_TRUE(QFile::link(nowhere, target)); break;
        case Thing::RelativeLinkToNowhere:
            EXPECT_EQ(::symlink("Сетевой диск «Склад» 🗄/Korvane.mdb", at.constData()), 0);
            break;
        case Thing::LinkToFolder: EXPECT_TRUE(QFile::link(QFileInfo(elsewhere).path(), target)); break;
        case Thing::Pipe: EXPECT_EQ(::mkfifo(at.constData(), 0640), 0); break;
        case Thing::Socket: EXPECT_EQ(::mknod(at.constData(), S_IFSOCK | 0640, 0), 0); break;
        case Thing::Device: EXPECT_EQ(::mknod(at.constData(), S_IFCHR | 0640, makedev(1, 3)), 0); break;
        case Thing::Folder:
            EXPECT_TRUE(QDir().mkpath(target));
            EXPECT_TRUE(QFile::copy(elsewhere, target + QStringLiteral("/внутри.mdb")));
            break;
        }
        mode = modeOf(target);
        linkLeads = isLink(thing) ? whereALinkLeads(target) : QString();
    }
    QString target;
    QString folder;
    QString elsewhere;
    QString nowhere;
    QList<QStringList> old;
    mode_t mode = 0;
    QString linkLeads;
};

// Whatever lies at the database path when the import's moves begin is put
// aside into "moved_bases" on any file system, and the chosen file takes the
// path: a database by a second name or a whole copy; a link as a link that
// leads where it did (a relative one written anew for "moved_bases"), or
// where "moved_bases" takes no links, a whole copy of the database it leads
// to; a pipe, a socket, a device as a second name or one of the same kind.
// Only what "moved_bases" cannot hold (a link leading nowhere or to a
// folder, a pipe, a socket, a device on FAT) is refused, in words that say
// so, and a folder, named as one; nothing is then changed. No program but
// the import touched anything: "подменён" is never said.
TEST(DatabaseImport, whateverLiesAtThePathIsPutAsideOnAnyFileSystem) {
    QTemporaryDir disks(QDir::tempPath() + QStringLiteral("/Другой диск «флешка» XXXXXX"));
    Mount otherDisk;
    const bool mounted = otherDisk.smallDisk(disks.path() + QStringLiteral("/tmpfs"), 64 * 1024);
    Mount fatDisk;
    const bool fatMounted = fatDisk.fat(disks.path() + QStringLiteral("/fat"), disks.path() + QStringLiteral("/fat.img"),
                                        32 * 1024);
    int untried = 0;
    int made = 0;
    for (const DiskCase& d : kDisks) {
        for (const ThingCase& t : kThings) {
            if ((t.thing == Thing::Device && ::geteuid() != 0) || (d.disk == Disk::OtherDisk && !mounted) ||
                (d.disk == Disk::MovedBasesOnRealFat && !fatMounted)) {
                ++untried;
                continue;
            }
            if (t.thing == Thing::Folder && d.disk != Disk::Usual) continue;
            SCOPED_TRACE(std::string(t.label) + ", " + d.label);
            PlacedShell s;
            s.start();
            const AtThePath was(s, t.thing);
            const QString target = was.target;
            if (d.disk == Disk::OtherDisk || d.disk == Disk::MovedBasesOnRealFat) {
                const QString there =
                    disks.path() + (d.disk == Disk::OtherDisk ? QStringLiteral("/tmpfs/%1") : QStringLiteral("/fat/%1")).arg(++made);
                ASSERT_TRUE(QDir().mkpath(there));
                ASSERT_TRUE(QFile::link(there, s.env.folder() + QStringLiteral("moved_bases")));
            }
            const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
            const QList<QStringList> backupRows = listed(backup);
            FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString& to) {
                const bool intoMovedBases = to.contains(QLatin1String("moved_bases"));
                const bool secondName = operation == QLatin1String("move") && from == target && intoMovedBases;
                switch (d.disk) {
                case Disk::Usual:
                case Disk::OtherDisk:
                case Disk::MovedBasesOnRealFat: return true;
                case Disk::LinksRefused: return !secondName;
                case Disk::NoLinksNorSwaps:
                    return !secondName && operation != QLatin1String("noreplace") &&
                           operation != QLatin1String("hardlink") && operation != QLatin1String("exchange");
                case Disk::MovedBasesOnFat:
                    return !secondName && !(operation == QLatin1String("twin") && intoMovedBases) &&
                           !(operation == QLatin1String("hardlink") && intoMovedBases);
                }
                return true;
            });
            s.env.dialogs.queueFile(backup);
            s.requestImport();
            FileTools::setFaultSeam(nullptr);

            const QString moved = s.env.folder() + QStringLiteral("moved_bases/") + dateStamp(s.env.clock.localNow()) +
                                  QStringLiteral("_moved_base.mdb");
            EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
            EXPECT_EQ(listed(was.elsewhere), was.old) << "the database a link leads to is left as it was";
            const bool copiedInstead = d.disk == Disk::MovedBasesOnFat || d.disk == Disk::MovedBasesOnRealFat;
            const bool unkept = copiedInstead && t.thing != Thing::File && t.thing != Thing::Link &&
                                t.thing != Thing::RelativeLink;
            if (t.thing == Thing::Folder || unkept) {
                EXPECT_EQ(s.env.shared.mesO, t.thing == Thing::Folder
                                                 ? fillText(kFolderThere, {target})
                                                 : fillText(kUnkept, {QString::fromUtf8(t.noun), moved}));
                EXPECT_EQ(modeOf(target), was.mode);
                if (isLink(t.thing)) EXPECT_EQ(whereALinkLeads(target), was.linkLeads);
                EXPECT_EQ(movedNames(s.env.folder()), QStringList());
                continue;
            }
            EXPECT_EQ(s.env.shared.mesO, kImported);
            EXPECT_TRUE(S_ISREG(modeOf(target)));
            EXPECT_EQ(listed(target), backupRows);
            EXPECT_EQ(movedNames(s.env.folder()), QStringList{QFileInfo(moved).fileName()});
            EXPECT_EQ(sideFiles(s.env.folder() + QStringLiteral("moved_bases")), QStringList());
            if (t.thing == Thing::File || (copiedInstead && isLink(t.thing))) {
                EXPECT_TRUE(S_ISREG(modeOf(moved)));
                EXPECT_EQ(listed(moved), was.old);
            } else if (isLink(t.thing)) {
                EXPECT_TRUE(S_ISLNK(modeOf(moved)));
                EXPECT_EQ(whereALinkLeads(moved), was.linkLeads);
                if (t.thing == Thing::Link || t.thing == Thing::RelativeLink) EXPECT_EQ(listed(moved), was.old);
                if (t.thing == Thing::LinkToNowhere || t.thing == Thing::RelativeLinkToNowhere) {
                    // The disk it leads to, mounted again: the link leads to its database.
                    ASSERT_TRUE(QDir().mkpath(QFileInfo(was.nowhere).path()));
                    ASSERT_TRUE(QFile::copy(was.elsewhere, was.nowhere));
                    EXPECT_EQ(listed(moved), was.old);
                }
            } else {
                EXPECT_EQ(modeOf(moved), was.mode);
            }
        }
    }
    if (untried > 0)
        GTEST_SKIP() << untried << " cases untried: no tmpfs or FAT (mkfs.fat, fusefat) can be mounted or no device "
                                   "made here (not root?)";
}

// The database folder on a FAT file system, mounted (a USB stick): no second
// names, no renaming without replacing, no swapping. The file in place is
// copied aside whole into "moved_bases" and the chosen file takes the path;
// at a free path, the copy takes it through the claim of its name, and a
// database another program renames onto that claim is never replaced.
TEST(DatabaseImport, aDatabaseFolderOnFatTakesTheImport) {
    QTemporaryDir disks(QDir::tempPath() + QStringLiteral("/Флешка «склада» XXXXXX"));
    Mount fat;
    const QString folder = disks.path() + QStringLiteral("/fat");
    if (!fat.fat(folder, disks.path() + QStringLiteral("/fat.img"), 32 * 1024))
        GTEST_SKIP() << "no FAT file system can be mounted here (mkfs.fat, fusefat, root)";
    struct Case {
        const char* label;
        bool inPlace;
        bool renamedOntoTheClaim;
    };
    int made = 0;
    for (const Case& c : {Case{"a database in place", true, false}, Case{"a free path", false, false},
                          Case{"a free path, another program's database renamed onto its claim", false, true}}) {
        SCOPED_TRACE(c.label);
        ImportShell s;
        const QString base = folder + QStringLiteral("/%1/").arg(++made);
        ASSERT_TRUE(QDir().mkpath(base));
        s.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(base));
        if (!c.inPlace) s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
        const QString target = base + QStringLiteral("Korvane.mdb");
        QList<QStringList> old;
        if (c.inPlace) {
            ASSERT_TRUE(QFile::copy(s.env.dbPath(), target));
            fill(target, QStringLiteral("старая «база»"), 18, 0);
            old = listed(target);
        }
        s.start();
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        // fusefat takes no names beyond ASCII.
        const QString foreign = base + QStringLiteral("foreign.mdb");
        ASSERT_TRUE(QFile::copy(s.env.dbPath(), foreign));
        fill(foreign, QStringLiteral("чужая «база» 😀"), 4, 0);
        const QList<QStringList> foreignRows = listed(foreign);
        bool renamed = false;
        FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString& to) {
            if (c.renamedOntoTheClaim && operation == QLatin1String("claimed") && to == target && !renamed) {
                renamed = true;
                EXPECT_EQ(::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(target).constData()), 0);
            }
            return true;
        });
        s.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\r\nBase_Path=%1\r\n").arg(base));
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);
        EXPECT_EQ(renamed, c.renamedOntoTheClaim);
        EXPECT_EQ(s.env.shared.mesO, c.renamedOntoTheClaim ? fillText(kReplaced, {target}) : kImported);
        EXPECT_EQ(listed(target), c.renamedOntoTheClaim ? foreignRows : listed(backup));
        EXPECT_EQ(integrity(target), QStringLiteral("ok"));
        const QStringList moved = movedNames(base);
        if (c.inPlace) {
            ASSERT_EQ(moved.size(), 1);
            EXPECT_EQ(listed(base + QStringLiteral("moved_bases/") + moved.first()), old);
        } else {
            EXPECT_EQ(moved, QStringList());
        }
        EXPECT_EQ(sideFiles(base), QStringList());
    }
}

// A link at the path that another user made, in a folder shared with write
// access for all: the kernel's protected_hardlinks refuses the importing
// user a second name of it, for real. It is put aside as a link that leads
// to the same database, and the chosen file takes the path; nothing is said
// to be replaced.
TEST(DatabaseImport, anotherUsersLinkIsPutAsideWhereTheKernelRefusesItASecondName) {
    QFile protectedHardlinks(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
    if (::geteuid() != 0 || !protectedHardlinks.open(QIODevice::ReadOnly) || protectedHardlinks.readAll().trimmed() != "1")
        GTEST_SKIP() << "the test must be root, to be another user as well, on a system that protects hard links";
    PlacedShell s;
    s.start();
    const AtThePath was(s, Thing::RelativeLink);
    const QString target = was.target;
    const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
    const QList<QStringList> backupRows = listed(backup);
    // The folder may be written by everyone, as a shared one.
    ASSERT_EQ(::chmod(QFile::encodeName(s.env.folder()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(was.elsewhere).constData(), 0666), 0);
    constexpr uid_t kNobody = 65534;
    HeldChild user([&](HeldChild&) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            return 2;
        // Refused for real: a second name of another user's link.
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(target + QStringLiteral(".2")).constData()) == 0)
            return 3;
        s.env.dialogs.queueFile(backup);
        DatabaseImport import(s.env.ctx);
        return import.run() && s.env.shared.mesO == kImported ? 0 : 1;
    });
    ASSERT_TRUE(user.started());
    EXPECT_EQ(user.letEnd(), 0);
    EXPECT_TRUE(S_ISREG(modeOf(target)));
    EXPECT_EQ(listed(target), backupRows);
    const QString moved = s.env.folder() + QStringLiteral("moved_bases/") + dateStamp(s.env.clock.localNow()) +
                          QStringLiteral("_moved_base.mdb");
    EXPECT_TRUE(S_ISLNK(modeOf(moved)));
    EXPECT_EQ(whereALinkLeads(moved), was.linkLeads);
    EXPECT_EQ(listed(moved), was.old);
    EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
}

// Another program (or the user in a file manager) takes the database away
// from the path while the import runs. Once the file has its name in
// "moved_bases" it is kept there, and the text
// says that it was taken away and where it is kept; before that, the text
// says it was taken away and nothing is made. Nothing is then at the path,
// and "возвращён на место" is never said.
TEST(DatabaseImport, aDatabaseTakenAwayFromThePathIsKeptAndNamed) {
    struct Case {
        const char* label;
        bool secondNames;
        bool swapping;
        bool beforeItsName;  // taken away right before it got its name in "moved_bases"
        bool movedElsewhere;  // moved away by the other program, not deleted
    };
    const QList<Case> cases = {
        {"deleted right before the swap", true, true, false, false},
        {"moved elsewhere right before the swap", true, true, false, true},
        {"deleted right before the rename, no swapping", true, false, false, false},
        {"deleted right before the swap, copied aside (no second names)", false, true, false, false},
        {"deleted right before the rename, copied aside, no swapping", false, false, false, false},
        {"deleted right before it got its second name", true, true, true, false},
        {"deleted right before it was copied aside", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlacedShell s;
        s.start();
        const QString target = s.env.dbPath();
        fill(target, QStringLiteral("старая «база»"), 18, 0);
        const QList<QStringList> old = listed(target);
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        const QString away = s.env.folder() + QStringLiteral("унесённая «база».mdb");
        bool taken = false;
        const auto takeAway = [&] {
            if (taken) return;
            taken = true;
            if (c.movedElsewhere)
                EXPECT_TRUE(QFile::rename(target, away));
            else
                EXPECT_TRUE(QFile::remove(target));
        };
        FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString& to) {
            const bool aside = from == target && to.endsWith(QLatin1String("_moved_base.mdb"));
            if (c.beforeItsName && aside && (operation == QLatin1String("move") || operation == QLatin1String("copy")))
                if (c.secondNames || operation == QLatin1String("copy")) takeAway();
            if (!c.beforeItsName && operation == QLatin1String("move") && from.endsWith(QLatin1String(".part")) &&
                to == target)
                takeAway();
            if (operation == QLatin1String("exchange")) return c.swapping;
            return c.secondNames || !(operation == QLatin1String("move") && aside);
        });
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);
        EXPECT_TRUE(taken);
        const QString moved = s.env.folder() + QStringLiteral("moved_bases/") + dateStamp(s.env.clock.localNow()) +
                              QStringLiteral("_moved_base.mdb");
        EXPECT_FALSE(FileTools::nameTaken(target));
        EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
        if (c.beforeItsName) {
            EXPECT_EQ(s.env.shared.mesO, fillText(kTakenAway, {target}));
            EXPECT_FALSE(FileTools::nameTaken(moved));
            continue;
        }
        EXPECT_EQ(s.env.shared.mesO, fillText(kTakenAwayKept, {moved}));
        EXPECT_EQ(listed(moved), old);
        if (c.movedElsewhere) EXPECT_EQ(listed(away), old);
    }
}

// Another program's file that the import's swap brought out of the path, and
// that cannot go back there, is kept under a name that nobody removes by
// hand: in "moved_bases", or where that takes none, beside the path; never
// under the copy's side name.
TEST(DatabaseImport, anotherProgramsFileIsNeverLeftUnderASideName) {
    for (const bool movedBasesTakesIt : {true, false}) {
        SCOPED_TRACE(movedBasesTakesIt ? "kept in moved_bases" : "moved_bases takes nothing more");
        PlacedShell s;
        s.start();
        const QString target = s.env.dbPath();
        fill(target, QStringLiteral("старая «база»"), 18, 0);
        const QString backup = makeBackup(s.env.folder() + QStringLiteral("Резервные копии/"));
        const QString foreign = s.env.folder() + QStringLiteral("чужая «база».mdb");
        ASSERT_TRUE(makeDatabase(foreign));
        fill(foreign, QStringLiteral("чужая «база» 😀"), 4, 0);
        const QList<QStringList> foreignRows = listed(foreign);
        int exchanges = 0;
        bool put = false;
        FileTools::setFaultSeam([&](const QString& operation, const QString& from, const QString& to) {
            if (operation == QLatin1String("move") && from.endsWith(QLatin1String(".part")) && to == target && !put) {
                put = true;
                EXPECT_EQ(::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(target).constData()), 0);
            }
            // The swap back cannot be made.
            if (operation == QLatin1String("exchange")) return ++exchanges == 1;
            if (put && operation == QLatin1String("move") && from.endsWith(QLatin1String(".part")) &&
                to.contains(QLatin1String("moved_bases")))
                return movedBasesTakesIt;
            return true;
        });
        s.env.dialogs.queueFile(backup);
        s.requestImport();
        FileTools::setFaultSeam(nullptr);
        EXPECT_EQ(s.env.shared.mesO, fillText(kReplaced, {target}));
        const QString name = dateStamp(s.env.clock.localNow()) + QStringLiteral("_moved_base");
        const QString kept = movedBasesTakesIt ? s.env.folder() + QStringLiteral("moved_bases/") + name + QStringLiteral("_2.mdb")
                                               : s.env.folder() + name + QStringLiteral(".mdb");
        EXPECT_EQ(listed(kept), foreignRows);
        EXPECT_EQ(sideFiles(s.env.folder()), QStringList());
    }
}

}  // namespace
}  // namespace velmora::test
