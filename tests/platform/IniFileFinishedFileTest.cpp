#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "paths/ResolvedPath.h"
#include "paths/SystemReason.h"
#include "support/Mounts.h"
#include "support/NoLocks.h"
#include "support/OtherIniWrite.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

const QString kMain = QStringLiteral("Main");
const QString kSettings = QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван» 😀/\r\nBUP=0\r\n");

// The hidden names beside the files of `folder`, sorted.
QStringList hiddenIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return !n.startsWith('.'); }),
                names.end());
    std::sort(names.begin(), names.end());
    return names;
}

// A save with nothing to write is decided on the file as no write leaves it.
// Another instance's save of BUP=1 has put its file in place; its folder's
// flush then fails (a failing disk) and it puts the old file back, BUP=0. The
// user's save of the box they ticked (BUP=1), made meanwhile, finds the key
// as it would write it only in that unfinished file: it waits for the other
// write's end, and then writes it. It is told saved, and the file holds it.
TEST(IniFileFinishedFile, nothingToWriteIsNeverDecidedOnAnotherWritesUnfinishedFile) {
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        SCOPED_TRACE(elsewhereName(where));
        TestEnv env(false);
        env.writeFile(QStringLiteral("Settings.ini"), kSettings);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        OtherIniWrite other(
            where, QStringLiteral("sync"), [&] { return ini.writeString(kMain, QStringLiteral("BUP"), QStringLiteral("1")); },
            systemReason(EIO));
        ASSERT_TRUE(other.waitUntilHeld());
        ASSERT_EQ(ini.readString(kMain, QStringLiteral("BUP")), QStringLiteral("1"));  // what a read sees meanwhile
        other.goOnAtTry(2);
        QString reason;
        EXPECT_TRUE(ini.writeStrings(kMain, {{QStringLiteral("BUP"), QStringLiteral("1")}}, IniFile::Bases{}, &reason))
            << reason.toStdString();
        EXPECT_FALSE(other.letEnd());
        EXPECT_EQ(other.triesHere(), 3);  // the look met the other's lock, then had it, then the write's own
        EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), QString(kSettings).replace("BUP=0", "BUP=1"));
        EXPECT_EQ(hiddenIn(env.folder()), QStringList{QStringLiteral(".Settings.ini-lock")});
    }
}

// The same for whether a save would be taken (asked before its first write):
// in the unfinished file the key is there, and nothing would be written; in
// the file as it stays, the key would take it past the bound, and the save
// is refused before it writes anything.
TEST(IniFileFinishedFile, whetherASaveWouldBeTakenIsNeverDecidedOnAnotherWritesUnfinishedFile) {
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        SCOPED_TRACE(elsewhereName(where));
        TestEnv env(false);
        const QString path = env.folder() + QStringLiteral("Settings.ini");
        const QString copies = QStringLiteral("/копии «склада» ") + QString(QStringLiteral("очень длинный путь 📦/")).repeated(8);
        // "BUP=1\r\n" is seven bytes: four too many.
        ASSERT_TRUE(makeSettingsFileOfWholeLines(path, QStringLiteral("[Main]\r\nBackup_Path=%1\r\n").arg(copies).toUtf8(),
                                                 IniFile::kMaxSize - 3));
        const IniFile ini(path);
        OtherIniWrite other(
            where, QStringLiteral("sync"),
            [&] {
                return ini.writeStrings(kMain, {{QStringLiteral("Backup_Path"), QStringLiteral("/к")},
                                                {QStringLiteral("BUP"), QStringLiteral("1")}},
                                        IniFile::Bases{});
            },
            systemReason(EIO));
        ASSERT_TRUE(other.waitUntilHeld());
        other.goOnAtTry(2);
        QString reason;
        EXPECT_FALSE(ini.wouldTake(kMain, {{QStringLiteral("BUP"), QStringLiteral("1")}}, IniFile::Bases{}, &reason));
        EXPECT_EQ(reason, QStringLiteral("Файл стал бы больше 1 МБ, и его нельзя было бы прочитать"));
        EXPECT_FALSE(other.letEnd());
        EXPECT_EQ(QFileInfo(path).size(), IniFile::kMaxSize - 3);
    }
}

// Another program removes the hidden lock file, or puts another file in its
// place, while a write holds its lock (once it has read the file, before or
// after it made its side file): a second write then makes or finds the new
// one and takes its lock. The first holds a lock no longer its file's and
// keeps no one out: before its rename it sees that, and starts over behind
// the second, so each lands with its key.
TEST(IniFileFinishedFile, aWriteWhoseLockFileAnotherProgramTookAwayStartsOver) {
    struct Case {
        Elsewhere where;
        const char* step;
        bool replaced;
    };
    QList<Case> cases;
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread})
        for (const char* step : {"open", "commit"})
            for (const bool replaced : {false, true}) cases.append({where, step, replaced});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(elsewhereName(c.where)) + ", at " + c.step + (c.replaced ? ", replaced" : ", removed"));
        TestEnv env(false);
        env.writeFile(QStringLiteral("Settings.ini"), kSettings);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        OtherIniWrite other(c.where, QString::fromLatin1(c.step), [&] {
            return ini.writeString(kMain, QStringLiteral("Backup_Path"), QStringLiteral("/копии «Ивана» 🗄/"));
        });
        ASSERT_TRUE(other.waitUntilHeld());
        const QString lock = env.folder() + QStringLiteral(".Settings.ini-lock");
        ASSERT_TRUE(QFile::remove(lock));
        if (c.replaced) {
            env.writeFile(QStringLiteral(".Settings.ini-lock.новый"), QString());
            ASSERT_EQ(::rename(pathBytes(lock + QStringLiteral(".новый")).constData(), pathBytes(lock).constData()), 0);
        }
        QString reason;
        EXPECT_TRUE(ini.writeString(kMain, QStringLiteral("IND"), QStringLiteral("1"), &reason)) << reason.toStdString();
        EXPECT_TRUE(other.letEnd());
        EXPECT_EQ(ini.readString(kMain, QStringLiteral("IND")), QStringLiteral("1"));
        EXPECT_EQ(ini.readString(kMain, QStringLiteral("Backup_Path")), QStringLiteral("/копии «Ивана» 🗄/"));
        EXPECT_EQ(ini.readString(kMain, QStringLiteral("Base_Path")), QStringLiteral("/данные/Склад «Иван» 😀/"));
        EXPECT_EQ(hiddenIn(env.folder()), QStringList{QStringLiteral(".Settings.ini-lock")});
    }
}

// The import's lock: a lock whose file another program took away or replaced
// is no longer held (stillLocked), and the next take gets the new file.
TEST(IniFileFinishedFile, theImportsLockIsHeldOnlyWhileItsFileIsAtTheName) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        TestEnv env(false);
        const QString path = env.folder() + QStringLiteral("База «склада»/.Korvane.mdb.import");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        int first = -1;
        ASSERT_EQ(FileTools::lock(path, first), FileTools::Lock::Held);
        EXPECT_TRUE(FileTools::stillLocked(first, path));
        ASSERT_TRUE(QFile::remove(path));
        if (replaced) {
            QFile made(path);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        }
        EXPECT_FALSE(FileTools::stillLocked(first, path));
        int second = -1;
        EXPECT_EQ(FileTools::lock(path, second), FileTools::Lock::Held);
        EXPECT_TRUE(FileTools::stillLocked(second, path));
        FileTools::unlock(first);
        FileTools::unlock(second);
    }
}

// A name of 255 bytes (Cyrillic, blanks, quotes) ending in `number` and the
// same tail: two such names below share their first 240 bytes but for the
// number, and the first eight hex digits of their hashes.
QByteArray longName(const char* number) {
    QByteArray head = QStringLiteral("Склад «Иван» очень длинное имя файла настроек ").repeated(10).toUtf8().left(233);
    while (!head.isEmpty() && uchar(head.back()) >= 0x80) head.chop(1);
    head += QByteArray(233 - head.size(), 'a');
    return head + number + "-settings.ini!!";
}

// Two long names that the hidden names' hash once told apart by 32 bits
// only: their side files shared a prefix, and a write of one removed the
// side file of a write of the other under way (it then failed with "No such
// file or directory"). Now they share no hidden name, and both writes land.
TEST(IniFileFinishedFile, twoLongNamesNeverShareTheirHiddenFiles) {
    const QByteArray a = longName("0033351");
    const QByteArray b = longName("0057800");
    ASSERT_EQ(a.size(), 255);
    ASSERT_EQ(QCryptographicHash::hash(a, QCryptographicHash::Sha256).toHex().left(8),
              QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().left(8));
    EXPECT_NE(IniFile::sidePrefix(a, 255), IniFile::sidePrefix(b, 255));
    EXPECT_NE(IniFile::lockName(a, 255), IniFile::lockName(b, 255));
    EXPECT_EQ(IniFile::sidePrefix(a, 255).size(), 1 + 209 + 1 + IniFile::kHashDigits + 6);
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        SCOPED_TRACE(elsewhereName(where));
        TestEnv env(false);
        const QByteArray folder = pathBytes(env.folder());
        for (const QByteArray& name : {a, b}) {
            QFile f(pathFromBytes(folder + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kSettings.toUtf8());
        }
        const IniFile first(pathFromBytes(folder + a));
        const IniFile second(pathFromBytes(folder + b));
        OtherIniWrite other(where, QStringLiteral("commit"), [&] {
            return first.writeString(kMain, QStringLiteral("IND"), QStringLiteral("1"));
        });
        ASSERT_TRUE(other.waitUntilHeld());
        QString reason;
        EXPECT_TRUE(second.writeString(kMain, QStringLiteral("BUP"), QStringLiteral("1"), &reason))
            << reason.toStdString();
        EXPECT_TRUE(other.letEnd());
        EXPECT_EQ(first.readString(kMain, QStringLiteral("IND")), QStringLiteral("1"));
        EXPECT_EQ(second.readString(kMain, QStringLiteral("BUP")), QStringLiteral("1"));
    }
}

// A side file another program takes away before the rename (a clean-up
// tool, or a write of another file whose side files would share its names)
// fails nothing: the write makes it again.
TEST(IniFileFinishedFile, aSideFileTakenAwayBeforeTheRenameIsMadeAgain) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kSettings);
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    int taken = 0;
    IniFile::setFaultSeam([&](const QString& step, const QString&) {
        if (step == QStringLiteral("commit") && taken == 0)
            for (const QString& name : hiddenIn(env.folder()))
                if (name.startsWith(QStringLiteral(".Settings.ini-side-")))
                    taken += QFile::remove(env.folder() + name);
        return QString();
    });
    QString reason;
    const bool written = ini.writeString(kMain, QStringLiteral("IND"), QStringLiteral("1"), &reason);
    IniFile::setFaultSeam(nullptr);
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(written) << reason.toStdString();
    EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), kSettings + QStringLiteral("IND=1\r\n"));
    EXPECT_EQ(hiddenIn(env.folder()), QStringList{QStringLiteral(".Settings.ini-lock")});
}

// A file system that keeps no locks (NFS without its lock service): a write
// that would change the file is refused with that reason, naming the lock
// file, at once; never taken for another copy's write. One with nothing to
// write succeeds: no write can run there. The import's lock fails too.
TEST(IniFileFinishedFile, aFileSystemThatKeepsNoLocksRefusesAWriteWithItsOwnReason) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kSettings);
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    // One write made the lock file before.
    ASSERT_TRUE(ini.writeString(kMain, QStringLiteral("BUP"), QStringLiteral("0")));
    ASSERT_TRUE(ini.writeString(kMain, QStringLiteral("IND"), QStringLiteral("0")));
    const QString before = whatIsAt(ini.path());
    const std::optional<QStringList> said = withoutLocks([&] {
        QString changed, same;
        const bool written = ini.writeString(kMain, QStringLiteral("IND"), QStringLiteral("1"), &changed);
        const bool nothing = ini.writeString(kMain, QStringLiteral("BUP"), QStringLiteral("0"), &same);
        int import = -1;
        const FileTools::Lock imported = FileTools::lock(env.folder() + QStringLiteral(".Korvane.mdb.import"), import);
        return QStringList{written ? "written" : "refused", changed, nothing ? "written" : "refused", same,
                           imported == FileTools::Lock::Failed ? "import refused" : "import not refused"};
    });
    ASSERT_TRUE(said);
    ASSERT_EQ(said->size(), 5) << said->join('|').toStdString();
    EXPECT_EQ(said->at(0), QStringLiteral("refused"));
    EXPECT_EQ(said->at(1), QStringLiteral("Не удалось взять блокировку файла %1: %2")
                               .arg(ini.lockPath(), systemReason(ENOLCK)));
    EXPECT_EQ(said->at(2), QStringLiteral("written")) << said->at(3).toStdString();
    EXPECT_EQ(said->at(4), QStringLiteral("import refused"));
    EXPECT_EQ(whatIsAt(ini.path()), before);
}

// A save with nothing to write on a write-protected medium (a CD, a share
// mounted read-only): it needs no right to write there, and no write can run
// there, so it succeeds and makes nothing, whether a write made the lock file
// before the medium was sealed or none ever did. A write that would change a
// line is refused with the system's words.
TEST(IniFileFinishedFile, aWriteOfNothingOnAWriteProtectedMediumSucceeds) {
    for (const bool lockFileThere : {false, true}) {
        SCOPED_TRACE(lockFileThere ? "a lock file made before" : "no lock file");
        TestEnv env(false);
        const QString folder = env.folder() + QStringLiteral("Компакт-диск «склада» 💿");
        ReadOnlyPlace medium(folder, ReadOnlyPlace::Folder);
        const IniFile ini(folder + QStringLiteral("/Settings.ini"));
        if (lockFileThere) {
            ASSERT_TRUE(ini.writeStrings(kMain, {{QStringLiteral("Base_Path"), QStringLiteral("/данные/Склад «Иван» 😀/")},
                                                 {QStringLiteral("BUP"), QStringLiteral("0")}},
                                         IniFile::Bases{}));
        } else {
            QFile f(ini.path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kSettings.toUtf8());
        }
        ASSERT_TRUE(medium.seal());
        const QString before = whatIsAt(folder);
        const QString file = whatIsAt(ini.path());
        QString reason;
        EXPECT_TRUE(ini.writeStrings(kMain, {{QStringLiteral("BUP"), QStringLiteral("0")}}, IniFile::Bases{}, &reason))
            << reason.toStdString();
        EXPECT_TRUE(ini.wouldTake(kMain, {{QStringLiteral("BUP"), QStringLiteral("0")}}, IniFile::Bases{}, &reason))
            << reason.toStdString();
        EXPECT_FALSE(ini.writeString(kMain, QStringLiteral("BUP"), QStringLiteral("1"), &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_NE(reason, IniFile::kBusyReason);
        EXPECT_EQ(whatIsAt(folder), before);
        EXPECT_EQ(whatIsAt(ini.path()), file);
    }
}

// What a stopped write left is removed only where its name is exactly of the
// side files' form: the file's own prefix and six letters or digits, nothing
// more or less; another file's side file, a name with a suffix of its own
// (a copy the user made) or in other letters stays.
TEST(IniFileFinishedFile, onlyNamesExactlyOfTheSideFilesFormAreRemoved) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kSettings);
    const QStringList staying = {
        QStringLiteral(".Settings.ini-side-AbC123.bak"), QStringLiteral(".Settings.ini-side-AbC12"),
        QStringLiteral(".Settings.ini-side-AbC1234"),    QStringLiteral(".Settings.ini-side-AbC-12"),
        QStringLiteral(".Settings.ini-side-Ab«ё»1"),     QStringLiteral("Settings.ini-side-AbC123"),
        QStringLiteral(".settings.ini-side-AbC123"),     QStringLiteral(".Settings.ini.bak-side-AbC123"),
        QStringLiteral(".Settings.ini-side-AbC123 "),
    };
    for (const QString& name : staying) env.writeFile(name, QStringLiteral("копия «пользователя» 😀\r\n"));
    env.writeFile(QStringLiteral(".Settings.ini-side-LeftAB"), QStringLiteral("[Main]\r\nнедописано"));
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    QString reason;
    ASSERT_TRUE(ini.writeString(kMain, QStringLiteral("IND"), QStringLiteral("1"), &reason)) << reason.toStdString();
    for (const QString& name : staying)
        EXPECT_EQ(env.readFile(name), QStringLiteral("копия «пользователя» 😀\r\n")) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(env.folder() + QStringLiteral(".Settings.ini-side-LeftAB")));
}

}  // namespace
}  // namespace velmora::test
