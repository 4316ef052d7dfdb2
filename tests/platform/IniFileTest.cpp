#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/FullDisk.h"
#include "support/IniFault.h"
#include "support/OtherIniWrite.h"
#include "support/TestEnv.h"

#include "platform/FileTools.h"
#include "paths/ResolvedPath.h"
#include "support/HeldChild.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

QStringList entriesOf(const QString& folder) {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What `folder` holds once a write of `ini` has been tried: what it held
// before, and the hidden file of the write's lock, which stays, where the
// lock lies there (beside the file the name leads to).
QStringList withLockFileOf(const IniFile& ini, const QString& folder, QStringList entries) {
    const QFileInfo lock(ini.lockPath());
    const QString name = lock.fileName();
    if (lock.dir().canonicalPath() == QDir(folder).canonicalPath() && !entries.contains(name)) entries << name;
    std::sort(entries.begin(), entries.end());
    return entries;
}

const QString kStored = QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nBUP=1\r\n\r\n[Tail]\r\nX=2\r\n");

// A number that does not fit an int reads as the nearest end of the range:
// a value of BUP or IND past 2^32 never wraps round to 1.
TEST(IniFile, integersBeyondTheRangeReadAsItsEnds) {
    TestEnv env(false);
    const struct {
        const char* stored;
        int read;
    } cases[] = {
        {"2147483647", INT_MAX},          {"2147483648", INT_MAX},
        {"4294967297", INT_MAX},          {"4294967296", INT_MAX},
        {"99999999999999999999999", INT_MAX}, {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},         {"-18446744073709551617", INT_MIN},
        {"+12abc", 12},                   {"1 400 000 000", 1},
    };
    for (const auto& c : cases) {
        env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\nBUP=%1\n").arg(QLatin1String(c.stored)));
        EXPECT_EQ(IniFile(env.folder() + QStringLiteral("Settings.ini")).readInt(QStringLiteral("Main"), QStringLiteral("BUP")),
                  c.read)
            << c.stored;
    }
}

TEST(IniFile, severalKeysAreWrittenAsOneWritePerKeyWould) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    ASSERT_TRUE(ini.writeStrings(QStringLiteral("Main"), {{QStringLiteral("Backup_Path"), QStringLiteral("/копии 📦")},
                                                          {QStringLiteral("bup"), QStringLiteral("0")},
                                                          {QStringLiteral("IND"), QStringLiteral("1")}}));
    EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")),
              QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nbup=0\r\nBackup_Path=/копии 📦\r\nIND=1\r\n\r\n"
                             "[Tail]\r\nX=2\r\n"));
    ASSERT_TRUE(ini.writeStrings(QStringLiteral("Новая"), {{QStringLiteral("A"), QStringLiteral("1")}}));
    EXPECT_TRUE(env.readFile(QStringLiteral("Settings.ini")).endsWith(QStringLiteral("X=2\r\n\r\n[Новая]\r\nA=1\r\n")));
}

// Keys written only where the section lacks them: a key the file holds
// keeps its value, an empty one and one spelt in other letters too, and a
// key of that name in another section is no key of this one. The other keys
// are written as always. Asking first gives the same answer. Nothing left to
// write leaves the file the very file it was, and makes no side file.
TEST(IniFile, keysWrittenWhereMissingAreWrittenOnlyWhereTheSectionLacksThem) {
    const QString folder = QStringLiteral("/данные/Склад «Пётр» 📦/");
    const IniFile::Entries entries = {{QStringLiteral("Base_Path"), folder},
                                      {QStringLiteral("BUP"), QStringLiteral("0")},
                                      {QStringLiteral("IND"), QStringLiteral("1")}};
    const QStringList folderAndInd = {QStringLiteral("Base_Path"), QStringLiteral("IND")};
    const QStringList all = {QStringLiteral("Base_Path"), QStringLiteral("BUP"), QStringLiteral("IND")};
    const struct {
        const char* label;
        std::optional<QString> stored;
        QStringList whereMissing;
        QString written;  // "" for the file untouched
    } cases[] = {
        {"no file", std::nullopt, folderAndInd,
         QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=0\r\nIND=1\r\n").arg(folder)},
        {"no section", QStringLiteral("[Tail]\r\nX=2\r\n"), folderAndInd,
         QStringLiteral("[Tail]\r\nX=2\r\n\r\n[Main]\r\nBase_Path=%1\r\nBUP=0\r\nIND=1\r\n").arg(folder)},
        {"an empty key in other letters", QStringLiteral("[Main]\r\nbase_path=\r\nBUP=1\r\n"), folderAndInd,
         QStringLiteral("[Main]\r\nbase_path=\r\nBUP=0\r\nIND=1\r\n")},
        {"the key in another section only",
         QStringLiteral("[Прочее]\r\nBase_Path=/другое/\r\n[Main]\r\nIND=0\r\n"), folderAndInd,
         QStringLiteral("[Прочее]\r\nBase_Path=/другое/\r\n[Main]\r\nIND=0\r\nBase_Path=%1\r\nBUP=0\r\n").arg(folder)},
        {"all held", QStringLiteral("; «склад» 😀\r\n[Main]\r\nBase_Path=\r\nBUP=1\r\nIND=0\r\n"), all, QString()},
        {"all held in other letters, in quotes",
         QStringLiteral("[Main]\r\nBase_Path=\"/данные/Склад «Иван» \"\r\nbup=5\r\nInd=0\r\n\r\n[Tail]\r\nX=2\r\n"), all,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        if (c.stored) env.writeFile(QStringLiteral("Settings.ini"), *c.stored);
        const FileTools::FileId file = FileTools::fileId(ini.path());
        QString reason;
        EXPECT_TRUE(ini.wouldTake(QStringLiteral("Main"), entries, c.whereMissing, &reason)) << reason.toStdString();
        EXPECT_TRUE(ini.writeStrings(QStringLiteral("Main"), entries, c.whereMissing, &reason)) << reason.toStdString();
        // Nothing to write takes no lock: nothing is made beside the file.
        if (c.written.isEmpty()) {
            EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), *c.stored);
            EXPECT_EQ(FileTools::fileId(ini.path()), file);
            EXPECT_EQ(entriesOf(env.folder()), QStringList{QStringLiteral("Settings.ini")});
        } else {
            EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), c.written);
            EXPECT_EQ(entriesOf(env.folder()), withLockFileOf(ini, env.folder(), {QStringLiteral("Settings.ini")}));
        }
    }
}

// Whether the file lacks a key is asked at the write, under its lock: a key
// another write (another instance, another thread) puts into the file while
// this one waits for the lock is one the file holds, and keeps its value.
TEST(IniFile, whetherAKeyIsMissingIsAskedUnderTheLock) {
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        SCOPED_TRACE(elsewhereName(where));
        TestEnv env(false);
        env.writeFile(QStringLiteral("Settings.ini"), QStringLiteral("[Main]\r\nBUP=1\r\n"));
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        OtherIniWrite other(where, QStringLiteral("commit"), [&] {
            return ini.writeString(QStringLiteral("Main"), QStringLiteral("Base_Path"),
                                   QStringLiteral("/данные/Склад «Иван»/"));
        });
        ASSERT_TRUE(other.waitUntilHeld());
        other.goOnAtTry(2);
        QString reason;
        EXPECT_TRUE(ini.writeStrings(QStringLiteral("Main"),
                                     {{QStringLiteral("Base_Path"), QStringLiteral("/данные/Склад «Пётр» 📦/")},
                                      {QStringLiteral("BUP"), QStringLiteral("0")}},
                                     {QStringLiteral("Base_Path")}, &reason))
            << reason.toStdString();
        EXPECT_TRUE(other.letEnd());
        EXPECT_EQ(other.triesHere(), 2);
        EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")),
                  QStringLiteral("[Main]\r\nBUP=0\r\nBase_Path=/данные/Склад «Иван»/\r\n"));
    }
}

// Lines another program wrote in its own encoding (a Windows-1251 comment and
// section, a BOM) are written back byte for byte; only the key's line changes.
TEST(IniFile, aWriteKeepsTheBytesOfEveryOtherLine) {
    TestEnv env(false);
    const QString path = env.folder() + QStringLiteral("Settings.ini");
    const QByteArray before = QByteArray("\xEF\xBB\xBF; \xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8\r\n[Main]\r\nBUP=1\r\n"
                                         "IND=0\r\n[\xc4\xf0\xf3\xe3\xee\xe5]\r\nX=\xc0\xc1 \"\xab\xbb\"\r\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(before), before.size());
    f.close();
    ASSERT_TRUE(IniFile(path).writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1")));
    ASSERT_TRUE(IniFile(path).writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"),
                                          QStringLiteral("/копии «склада» 📦/")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray expected = before;
    expected.replace("IND=0\r\n", "IND=1\r\nBackup_Path=" + QStringLiteral("/копии «склада» 📦/").toUtf8() + "\r\n");
    EXPECT_EQ(f.readAll().toHex(' '), expected.toHex(' '));
}

// The file a name leads to, as the system finds it (a link followed): which
// file it is and its bits.
struct FileAtName {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const FileAtName&) const = default;
};
FileAtName fileAt(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, info.st_mode};
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whatever step of a write fails (the side file's write, its flush to the
// disk, its close, the rename, the flush of the folder after it), what was at
// the name stays exactly as it was: the same file with its bytes and bits, a
// link still a link to it, nothing where nothing was. Nothing is left beside
// it, and the system's reason comes back. Once the disk is sound again the
// write lands the same way: the link stays a link, the file keeps its bits.
TEST(IniFile, aWriteThatFailsLeavesTheFileAsItWasAndTellsWhy) {
    const struct {
        const char* step;
        int error;
    } steps[] = {{"read", EIO},  {"open", ENOSPC},  {"write", ENOSPC}, {"flush", EIO},
                 {"close", EIO}, {"commit", EIO}, {"sync", EIO}};
    enum class At { File, Link, Nothing };
    for (const auto& c : steps) {
        for (const At at : {At::File, At::Link, At::Nothing}) {
            SCOPED_TRACE(std::string(c.step) +
                         (at == At::File ? " on a file" : at == At::Link ? " on a link" : " on nothing"));
            TestEnv env(false);
            const QString shared = QStringLiteral("Общие настройки «склада» 📦/");
            ASSERT_TRUE(QDir().mkpath(env.folder() + shared));
            const QString path = env.folder() + QStringLiteral("Settings.ini");
            if (at != At::Nothing) {
                const QString file =
                    at == At::File ? QStringLiteral("Settings.ini") : shared + QStringLiteral("Settings.ini");
                env.writeFile(file, kStored);
                ASSERT_EQ(::chmod(QFile::encodeName(env.folder() + file).constData(), 0640), 0);
                if (at == At::Link) ASSERT_TRUE(QFile::link(file, path));
            }
            const QString before = whatIsAt(path);
            const FileAtName file = fileAt(path);
            const QStringList entries = entriesOf(env.folder());
            const QStringList sharedEntries = entriesOf(env.folder() + shared);
            const IniFile ini(path);
            {
                const IniFault fault(QString::fromLatin1(c.step), systemWords(c.error));
                QString reason;
                EXPECT_FALSE(
                    ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
                EXPECT_EQ(reason, systemWords(c.error));
                EXPECT_TRUE(fault.paths.contains(ini.path()));
                EXPECT_FALSE(ini.writeInt(QStringLiteral("Main"), QStringLiteral("IND"), 1));
            }
            EXPECT_EQ(whatIsAt(path), before);
            EXPECT_EQ(fileAt(path), file);
            EXPECT_EQ(entriesOf(env.folder()), withLockFileOf(ini, env.folder(), entries));
            EXPECT_EQ(entriesOf(env.folder() + shared), withLockFileOf(ini, env.folder() + shared, sharedEntries));

            ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0")));
            EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
            struct stat name {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &name), 0);
            EXPECT_EQ(S_ISLNK(name.st_mode), at == At::Link);
            if (at != At::Nothing) EXPECT_EQ(fileAt(path).mode & 0777, 0640u);
            // The new file where there was none; nothing else.
            const QStringList after = withLockFileOf(
                ini, env.folder(), at == At::Nothing ? entries + QStringList{QStringLiteral("Settings.ini")} : entries);
            EXPECT_EQ(entriesOf(env.folder()), after);
            EXPECT_EQ(entriesOf(env.folder() + shared), withLockFileOf(ini, env.folder() + shared, sharedEntries));
            // The lock of a file reached through a link lies beside the file.
            EXPECT_EQ(QFileInfo(ini.lockPath()).dir().canonicalPath(),
                      QDir(env.folder() + (at == At::Link ? shared : QString())).canonicalPath());
        }
    }
}

// Until the folder is on the disk the old file stays whole under a side name:
// swapped with the new one where the file system can, given a second name
// where it cannot, copied where it keeps no second names either (FAT). Each
// way, a rename or a flush of the folder that fails puts it back as it was,
// and a write that lands leaves nothing beside the file.
TEST(IniFile, theOldFileIsKeptUntilTheRenameIsOnTheDisk) {
    const struct {
        const char* way;
        QStringList lacking;  // what the file system cannot do
        bool sameFile;
    } ways[] = {
        {"swapped", {}, true},
        {"second name", {QStringLiteral("exchange")}, true},
        {"copied", {QStringLiteral("exchange"), QStringLiteral("link")}, false},
    };
    for (const auto& w : ways) {
        for (const QString& failing : {QString(), QStringLiteral("commit"), QStringLiteral("sync")}) {
            SCOPED_TRACE(std::string(w.way) + " " + failing.toStdString());
            TestEnv env(false);
            env.writeFile(QStringLiteral("Settings.ini"), kStored);
            const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
            ASSERT_EQ(::chmod(QFile::encodeName(ini.path()).constData(), 0640), 0);
            const QString before = whatIsAt(ini.path());
            const FileAtName file = fileAt(ini.path());
            const QStringList entries = entriesOf(env.folder());
            IniFile::setFaultSeam([&](const QString& step, const QString&) {
                if (w.lacking.contains(step)) return systemWords(EINVAL);
                return step == failing ? systemWords(EIO) : QString();
            });
            QString reason;
            const QString copies = QStringLiteral("/копии «склада» 😀/");
            const bool written = ini.writeStrings(
                QStringLiteral("Main"),
                {{QStringLiteral("BUP"), QStringLiteral("0")}, {QStringLiteral("Backup_Path"), copies}}, &reason);
            IniFile::setFaultSeam(nullptr);
            EXPECT_EQ(entriesOf(env.folder()), withLockFileOf(ini, env.folder(), entries));
            if (failing.isEmpty()) {
                EXPECT_TRUE(written) << reason.toStdString();
                EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")), copies);
                EXPECT_EQ(fileAt(ini.path()).mode & 0777, 0640u);
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_EQ(reason, systemWords(EIO));
            EXPECT_EQ(whatIsAt(ini.path()), before);
            if (w.sameFile) EXPECT_EQ(fileAt(ini.path()), file);
        }
    }
}

// A line break or a NUL would end its line early, and the rest would be read
// as a key of its own: no write puts one into the file, whoever asks. The
// write fails with a reason and leaves the file as it was.
TEST(IniFile, aLineBreakOrNulIsNeverWritten) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    for (const QString& lineBreak : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"), QString(QChar(0)),
                                     QString(QChar(0x2028)), QString(QChar(0x2029)), QString(QChar(0x0085)),
                                     QStringLiteral("\v"), QStringLiteral("\f")}) {
        SCOPED_TRACE(lineBreak.toUtf8().toHex().toStdString());
        QString reason;
        EXPECT_FALSE(ini.writeStrings(QStringLiteral("Main"),
                                      {{QStringLiteral("BUP"), QStringLiteral("0")},
                                       {QStringLiteral("Backup_Path"), "/копии" + lineBreak + "Base_Path=/nowhere/"}},
                                      &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("перевод строки или символ NUL"))) << reason.toStdString();
        EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), "X" + lineBreak + "Base_Path", QStringLiteral("1")));
        EXPECT_FALSE(ini.writeString("Main]" + lineBreak + "[Main", QStringLiteral("Base_Path"), QStringLiteral("/")));
        EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), kStored);
    }
    // Any other character is written and read back as it was.
    const QString odd = QStringLiteral("/копии\t«склада» 📦 \u00a0\u200b\u202e»");
    ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), odd));
    EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")), odd);
}

// Nor can a line hold blanks at either end of a value, or quotes around it:
// the read takes them off, so a folder named with a trailing blank would be
// read back as another folder. Such a value is refused like a line break, or
// read back as it was written.
TEST(IniFile, aValueIsReadBackAsWrittenOrNotWrittenAtAll) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    for (const QString& value : {QStringLiteral("/копии «склада» "), QStringLiteral("/копии/\t"),
                                 QStringLiteral(" /копии/"), QStringLiteral("\"/копии «1»\""),
                                 QStringLiteral("'/копии'")}) {
        SCOPED_TRACE(value.toStdString());
        if (ini.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), value))
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")).toStdString(),
                      value.toStdString());
        else
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")),
                      QStringLiteral("/данные/Склад «Иван»/"));
    }
}

// A real full disk: the file stays whole and the system says why; once
// there is room again the write goes through.
TEST(IniFile, aFullDiskLeavesTheFileWhole) {
    TestEnv env(false);
    FullDisk disk(env.folder() + QStringLiteral("диск"));
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk here";
    const QString path = disk.folder() + QStringLiteral("/Settings.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kStored.toUtf8());
    }
    ASSERT_TRUE(disk.fill());
    const QStringList before = entriesOf(disk.folder());
    const IniFile ini(path);
    QString reason;
    EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"),
                                 QStringLiteral("/очень длинный путь к копиям ").repeated(20), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")), QStringLiteral("/данные/Склад «Иван»/"));
    EXPECT_EQ(entriesOf(disk.folder()), withLockFileOf(ini, disk.folder(), before));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), kStored);
    f.close();

    disk.release();
    EXPECT_TRUE(ini.writeInt(QStringLiteral("Main"), QStringLiteral("BUP"), 0, &reason));
    EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
}

// A folder the user may not write (a program installed for all users), and
// a file the user may not write in a folder that would let it be replaced.
// In such a folder no lock file can be made where no write made one before:
// the write fails for its side file as it does without one, at once.
// Permissions do not stop root: run as root, the seam above stands for both.
TEST(IniFile, aFolderOrFileTheUserMayNotWriteIsLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    const struct {
        const char* label;
        bool folderLocked;
        bool writtenBefore;
    } cases[] = {{"folder", true, true}, {"folder without a lock file", true, false}, {"file", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        const QString folder = env.folder() + QStringLiteral("Программа для всех/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const IniFile ini(folder + QStringLiteral("Settings.ini"));
        if (c.writtenBefore)
            ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("1")));
        else
            env.writeFile(QStringLiteral("Программа для всех/Settings.ini"), kStored);
        const QStringList entries = entriesOf(folder);
        const QString stored = env.readFile(QStringLiteral("Программа для всех/Settings.ini"));
        const QString locked = c.folderLocked ? folder : ini.path();
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        int tries = 0;
        IniFile::setFaultSeam([&](const QString& step, const QString&) {
            if (step == QStringLiteral("lock")) ++tries;
            return QString();
        });
        QString reason;
        EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
        IniFile::setFaultSeam(nullptr);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_NE(reason, IniFile::kBusyReason);
        EXPECT_EQ(tries, 1);
        EXPECT_EQ(env.readFile(QStringLiteral("Программа для всех/Settings.ini")), stored);
        EXPECT_EQ(entriesOf(folder), entries);
    }
}

// A pipe, a link to a device, a folder or a file past the bound, at the name
// of either ini file: read at once, as a file that cannot be read (the old
// reads give their fallback), every write refused with its reason, and
// nothing there replaced or left beside it, not even a lock file.
TEST(IniFile, whatIsNoRegularFileOfASaneSizeReadsAsMissingAndIsNeverWritten) {
    for (const NotAnIniFile& kind : notIniFiles()) {
        for (const QString& name : {QStringLiteral("Settings.ini"), QStringLiteral("Setup.ini")}) {
            SCOPED_TRACE(std::string(kind.label) + " as " + name.toStdString());
            TestEnv env(false);
            const QString path = env.folder() + name;
            ASSERT_TRUE(kind.make(path));
            const QString before = whatIsAt(path);
            const QStringList entries = entriesOf(env.folder());
            const IniFile ini(path);

            EXPECT_FALSE(ini.readable());
            const IniFile::Value read = ini.read(QStringLiteral("Main"), QStringLiteral("Base_Path"));
            EXPECT_TRUE(read.unreadable());
            EXPECT_EQ(read.reason, kind.reason);
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")), QString());
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path"), QStringLiteral("нет")),
                      QStringLiteral("нет"));
            EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
            EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("IND"), -7), -7);

            QString reason;
            EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
            EXPECT_EQ(reason, kind.reason);
            reason.clear();
            EXPECT_FALSE(ini.writeStrings(QStringLiteral("Main"),
                                          {{QStringLiteral("Base_Path"), QStringLiteral("/копии «склада» 📦/")},
                                           {QStringLiteral("IND"), QStringLiteral("1")}},
                                          &reason));
            EXPECT_EQ(reason, kind.reason);
            EXPECT_EQ(whatIsAt(path), before);
            // No lock file, here or where a link at the name leads (/dev).
            EXPECT_EQ(entriesOf(env.folder()), entries);
            EXPECT_FALSE(QFileInfo::exists(ini.lockPath())) << ini.lockPath().toStdString();
        }
    }
}

// The bound is the file's size in bytes: a file of exactly that many is read
// and written like any other, one byte more is not an ini file.
TEST(IniFile, aFileOfTheBoundIsReadAndOneByteMoreIsNot) {
    for (const qint64 size : {IniFile::kMaxSize - 1, IniFile::kMaxSize, IniFile::kMaxSize + 1}) {
        SCOPED_TRACE(size);
        TestEnv env(false);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        ASSERT_TRUE(makeSettingsFile(ini.path(), size));
        const bool within = size <= IniFile::kMaxSize;
        EXPECT_EQ(ini.readable(), within);
        EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), within ? 1 : 0);
        EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")),
                  within ? QStringLiteral("/данные/Склад «Иван» 📦/") : QString());
        const QString before = whatIsAt(ini.path());
        QString reason;
        EXPECT_EQ(ini.writeInt(QStringLiteral("Main"), QStringLiteral("BUP"), 0, &reason), within) << reason.toStdString();
        if (within)
            EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
        else
            EXPECT_EQ(whatIsAt(ini.path()), before);
    }
}

// The program never writes a file it would not read again: a write that
// leaves the file at the bound is taken, one that would take it one byte past
// is refused before anything is written, and so is a write of several keys
// of which only the first would fit. Asking first gives the same answer and
// writes nothing.
TEST(IniFile, aWriteThatWouldTakeTheFilePastTheBoundIsRefusedWhole) {
    const QString old = QStringLiteral("/копии «Ивана» 📦/");
    const QByteArray head = (QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nBackup_Path=") + old +
                             QStringLiteral("\r\nBUP=1\r\n")).toUtf8();
    const qint64 size = IniFile::kMaxSize - 4;
    const struct {
        const char* label;
        IniFile::Entries entries;
        bool taken;
    } cases[] = {
        {"to the bound", {{QStringLiteral("Backup_Path"), old + QStringLiteral("«ы")}}, true},
        {"one byte past", {{QStringLiteral("Backup_Path"), old + QStringLiteral("«ы!")}}, false},
        {"a new key past", {{QStringLiteral("IND"), QStringLiteral("1")}}, false},
        {"the second of two past",
         {{QStringLiteral("BUP"), QStringLiteral("0")}, {QStringLiteral("IND"), QStringLiteral("1")}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        ASSERT_TRUE(makeSettingsFileOfWholeLines(ini.path(), head, size));
        const QString before = whatIsAt(ini.path());
        QString asked, reason;
        EXPECT_EQ(ini.wouldTake(QStringLiteral("Main"), c.entries, &asked), c.taken);
        EXPECT_EQ(whatIsAt(ini.path()), before);
        EXPECT_EQ(ini.writeStrings(QStringLiteral("Main"), c.entries, &reason), c.taken);
        EXPECT_EQ(asked, reason);
        EXPECT_TRUE(ini.readable());
        if (c.taken) {
            EXPECT_EQ(QFileInfo(ini.path()).size(), IniFile::kMaxSize);
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), c.entries.front().first), c.entries.front().second);
        } else {
            EXPECT_EQ(reason, QStringLiteral("Файл стал бы больше 1 МБ, и его нельзя было бы прочитать"));
            EXPECT_EQ(whatIsAt(ini.path()), before);
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")), old);
        }
    }
}

// Another program puts a named pipe at the name between the look at what is
// there and the open: the open does not wait for a writer, and what was
// opened is looked at again. The read finds no file, the write is refused,
// and the pipe stays.
TEST(IniFile, aPipePutInPlaceJustBeforeTheOpenIsNotWaitedFor) {
    TestEnv env(false);
    const QString path = env.folder() + QStringLiteral("Settings.ini");
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    int swaps = 0;
    struct Seam {
        ~Seam() { IniFile::setFaultSeam(nullptr); }
    } const seam;
    IniFile::setFaultSeam([&](const QString& step, const QString& at) {
        if (step == QStringLiteral("opening") && at == path && QFileInfo(at).isFile()) {
            ++swaps;
            QFile::remove(at);
            ::mkfifo(QFile::encodeName(at).constData(), 0600);
        }
        return QString();
    });
    const IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")), QString());
    ASSERT_EQ(swaps, 1);
    QFile::remove(path);
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    QString reason;
    EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
    EXPECT_EQ(swaps, 2);
    EXPECT_EQ(reason, QStringLiteral("Это именованный канал, а не обычный файл"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Two writes of one file at one moment: two instances of the program (one's
// exit sequence writing Backup_Path while the other saves its settings
// page), or two threads of one. Each reads the file, changes it and puts it
// back in one step, so the second reads what the first put back: both
// changes land.
TEST(IniFile, twoWritesAtOneMomentBothLand) {
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        SCOPED_TRACE(elsewhereName(where));
        TestEnv env(false);
        const QString folder = QStringLiteral("Программа «Склад» 📦/");
        ASSERT_TRUE(QDir().mkpath(env.folder() + folder));
        env.writeFile(folder + QStringLiteral("Settings.ini"), kStored);
        const IniFile ini(env.folder() + folder + QStringLiteral("Settings.ini"));
        // The first is held between its read and its rename.
        OtherIniWrite first(where, QStringLiteral("commit"), [&] {
            return ini.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), QStringLiteral("/копии «склада» 😀/"));
        });
        ASSERT_TRUE(first.waitUntilHeld());
        // It goes on once the second has met it.
        first.goOnAtTry(2);
        QString reason;
        EXPECT_TRUE(ini.writeStrings(QStringLiteral("Main"),
                                     {{QStringLiteral("Base_Path"), QStringLiteral("/данные/Склад «Пётр» ")},
                                      {QStringLiteral("BUP"), QStringLiteral("0")},
                                      {QStringLiteral("IND"), QStringLiteral("1")}},
                                     &reason))
            << reason.toStdString();
        EXPECT_TRUE(first.letEnd());
        EXPECT_EQ(first.triesHere(), 2);
        EXPECT_EQ(env.readFile(folder + QStringLiteral("Settings.ini")),
                  QStringLiteral("[Main]\r\nBase_Path=\"/данные/Склад «Пётр» \"\r\nBUP=0\r\n"
                                 "Backup_Path=/копии «склада» 😀/\r\nIND=1\r\n\r\n[Tail]\r\nX=2\r\n"));
    }
}

// What holds the lock may be another instance stopped in the middle of its
// write, or (in a test) a descriptor of this process. A write that finds it
// held tries again for IniFile::kLockWaitMs: let go meanwhile, it writes;
// never let go, it fails with the reason the error box shows, the file as
// it was, and this instance goes on.
TEST(IniFile, aWriteWaitsABoundedWhileForTheLockHeldElsewhere) {
    const struct {
        const char* label;
        bool instance;  // else a descriptor of this process
        bool letGo;     // at the write's second try
    } cases[] = {
        {"a stopped instance", true, false},
        {"a descriptor let go", false, true},
        {"a descriptor held on", false, false},
    };
    const QString backup = QStringLiteral("/копии «Ивана» 🗄/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        env.writeFile(QStringLiteral("Settings.ini"), kStored);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        std::optional<OtherIniWrite> stopped;
        int descriptor = -1;
        if (c.instance) {
            stopped.emplace(Elsewhere::Process, QStringLiteral("commit"), [&] {
                return ini.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), backup);
            });
            ASSERT_TRUE(stopped->waitUntilHeld());
        } else {
            // The lock file the write takes: hidden, beside the ini file.
            ASSERT_EQ(FileTools::lock(env.folder() + QStringLiteral(".Settings.ini-lock"), descriptor),
                      FileTools::Lock::Held);
        }
        // The stopped instance counts the tries itself, and owns the seam.
        int tries = 0;
        if (!stopped)
            IniFile::setFaultSeam([&](const QString& step, const QString&) {
                if (step == QStringLiteral("lock") && ++tries == 2 && c.letGo) {
                    FileTools::unlock(descriptor);
                    descriptor = -1;
                }
                return QString();
            });
        QString reason;
        QElapsedTimer waited;
        waited.start();
        const bool written = ini.writeString(QStringLiteral("Main"), QStringLiteral("Base_Path"),
                                             QStringLiteral("/данные/Склад «Пётр»/"), &reason);
        const qint64 took = waited.elapsed();
        if (stopped)
            tries = stopped->triesHere();
        else
            IniFile::setFaultSeam(nullptr);
        FileTools::unlock(descriptor);
        EXPECT_EQ(written, c.letGo) << reason.toStdString();
        if (c.letGo) {
            EXPECT_EQ(tries, 2);
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")),
                      QStringLiteral("/данные/Склад «Пётр»/"));
        } else {
            EXPECT_EQ(reason, IniFile::kBusyReason);
            EXPECT_GE(tries, 2);
            // It waited the while, however long the machine took for it.
            EXPECT_GE(took, IniFile::kLockWaitMs);
            EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), kStored);
        }
        if (stopped) {
            // The stopped instance, going on, writes into the file as it was.
            EXPECT_TRUE(stopped->letEnd());
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")), backup);
            EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Base_Path")),
                      QStringLiteral("/данные/Склад «Иван»/"));
        }
    }
}

// Every spelling of one folder shares one lock: the lock file is made in the
// folder the path leads into as the system resolves it (a linked folder
// first, then ".."), not where "..", taken off the text, would lead.
TEST(IniFile, everySpellingOfOneFolderSharesTheLock) {
    TestEnv env(false);
    const QString folder = env.folder() + QStringLiteral("Склад «Б» 📦/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("внутри папки")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("внутри папки"), env.folder() + QStringLiteral("ссылка на склад")));
    env.writeFile(QStringLiteral("Склад «Б» 📦/Settings.ini"), kStored);
    const IniFile direct(folder + QStringLiteral("Settings.ini"));
    const IniFile linked(env.folder() + QStringLiteral("ссылка на склад/../Settings.ini"));
    const QStringList outside = entriesOf(env.folder());

    OtherIniWrite first(Elsewhere::Thread, QStringLiteral("commit"), [&] {
        return direct.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), QStringLiteral("/копии «Б»/"));
    });
    ASSERT_TRUE(first.waitUntilHeld());
    first.goOnAtTry(2);
    QString reason;
    EXPECT_TRUE(linked.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason))
        << reason.toStdString();
    EXPECT_TRUE(first.letEnd());
    EXPECT_EQ(first.triesHere(), 2);
    EXPECT_EQ(direct.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")), QStringLiteral("/копии «Б»/"));
    EXPECT_EQ(direct.readInt(QStringLiteral("Main"), QStringLiteral("IND")), 1);
    EXPECT_EQ(entriesOf(folder), withLockFileOf(direct, folder, {QStringLiteral("Settings.ini"), QStringLiteral("внутри папки")}));
    EXPECT_EQ(entriesOf(env.folder()), outside);
}


// The names in a folder as the file system gives their bytes (Qt would turn a
// byte that is not UTF-8 into U+FFFD), sorted.
QList<QByteArray> namesIn(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool writeBytes(const QByteArray& name, const QByteArray& bytes) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool isLink(const QByteArray& name) {
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Two program folders whose Settings.ini are links to one file (one link
// relative, one absolute; the file's folder named in UTF-8, or in cp1251 as
// on an old Windows disk): a write through one held between its read and
// its rename, one through the other. Both take the lock of the file they
// lead to, which lies beside it, so both keys land; the links stay links,
// and nothing is made beside them.
TEST(IniFile, writesThroughTwoLinksToOneFileShareItsLock) {
    const struct {
        const char* label;
        QByteArray folder;
    } shared[] = {
        {"UTF-8", QByteArray("Общие настройки «склада» 📦")},
        {"cp1251", QByteArray("\xce\xe1\xf9\xe8\xe5 \xed\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8")},
    };
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        for (const auto& f : shared) {
            SCOPED_TRACE(std::string(elsewhereName(where)) + ", " + f.label);
            TestEnv env(false);
            const QByteArray root = pathBytes(env.folder());
            const QByteArray file = root + f.folder + "/Settings.ini";
            ASSERT_EQ(::mkdir((root + f.folder).constData(), 0755), 0);
            ASSERT_TRUE(writeBytes(file, kStored.toUtf8()));
            const QString a = env.folder() + QStringLiteral("Программа «А» 📦/");
            const QString b = env.folder() + QStringLiteral("Программа Б/");
            ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
            ASSERT_EQ(::symlink(("../" + f.folder + "/Settings.ini").constData(), pathBytes(a + "Settings.ini").constData()), 0);
            ASSERT_EQ(::symlink(file.constData(), pathBytes(b + "Settings.ini").constData()), 0);
            const IniFile first(a + QStringLiteral("Settings.ini"));
            const IniFile second(b + QStringLiteral("Settings.ini"));
            const QByteArray lock = root + f.folder + "/.Settings.ini-lock";
            EXPECT_EQ(pathBytes(resolvedPath(first.lockPath())), lock);
            EXPECT_EQ(pathBytes(resolvedPath(second.lockPath())), lock);

            OtherIniWrite held(where, QStringLiteral("commit"), [&] {
                return first.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"),
                                         QStringLiteral("/копии «склада» 😀/"));
            });
            ASSERT_TRUE(held.waitUntilHeld());
            held.goOnAtTry(2);
            QString reason;
            EXPECT_TRUE(second.writeStrings(QStringLiteral("Main"),
                                            {{QStringLiteral("BUP"), QStringLiteral("0")},
                                             {QStringLiteral("IND"), QStringLiteral("1")}},
                                            &reason))
                << reason.toStdString();
            EXPECT_TRUE(held.letEnd());
            EXPECT_EQ(held.triesHere(), 2);
            EXPECT_EQ(first.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path")),
                      QStringLiteral("/копии «склада» 😀/"));
            EXPECT_EQ(first.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
            EXPECT_EQ(second.readInt(QStringLiteral("Main"), QStringLiteral("IND")), 1);
            EXPECT_TRUE(isLink(pathBytes(first.path())));
            EXPECT_TRUE(isLink(pathBytes(second.path())));
            EXPECT_EQ(namesIn(pathBytes(a)), QList<QByteArray>{"Settings.ini"});
            EXPECT_EQ(namesIn(pathBytes(b)), QList<QByteArray>{"Settings.ini"});
            EXPECT_EQ(namesIn(root + f.folder), (QList<QByteArray>{".Settings.ini-lock", "Settings.ini"}));
        }
    }
}

// Another program repoints the link at the name between the write's look at
// where it leads and its lock: the write looks again once it holds the lock,
// lets it go and takes the lock of the file the link now leads to, so a write
// of that file held meanwhile is waited for and both keys land; the file the
// link led to first stays as it was. A link repointed at every look, on and
// on, is given up after a bounded number of turns, both files as they were.
TEST(IniFile, aLinkRepointedBeforeTheLockIsLookedAtAgain) {
    const QString copies = QStringLiteral("/копии «склада» 😀/");
    for (const Elsewhere where : {Elsewhere::Process, Elsewhere::Thread}) {
        SCOPED_TRACE(elsewhereName(where));
        TestEnv env(false);
        for (const QString& folder : {QStringLiteral("Склад «А»"), QStringLiteral("Склад Б 📦")}) {
            ASSERT_TRUE(QDir().mkpath(env.folder() + folder));
            env.writeFile(folder + QStringLiteral("/Settings.ini"), kStored);
        }
        const QString link = env.folder() + QStringLiteral("Settings.ini");
        const auto pointTo = [&](const QString& folder) {
            // As a program repoints a link: a new one renamed over the old.
            const QString made = env.folder() + QStringLiteral("новая ссылка");
            ASSERT_TRUE(QFile::link(folder + QStringLiteral("/Settings.ini"), made));
            ASSERT_EQ(::rename(pathBytes(made).constData(), pathBytes(link).constData()), 0);
        };
        pointTo(QStringLiteral("Склад «А»"));
        const IniFile ini(link);
        {
            OtherIniWrite other(where, QStringLiteral("commit"), [&] {
                return IniFile(env.folder() + QStringLiteral("Склад Б 📦/Settings.ini"))
                    .writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), copies);
            });
            ASSERT_TRUE(other.waitUntilHeld());
            other.beforeEachTryHere([&](int nth) {
                if (nth == 1) pointTo(QStringLiteral("Склад Б 📦"));
            });
            other.goOnAtTry(2);
            QString reason;
            EXPECT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason))
                << reason.toStdString();
            EXPECT_TRUE(other.letEnd());
            EXPECT_EQ(other.triesHere(), 2);
        }
        EXPECT_EQ(env.readFile(QStringLiteral("Склад Б 📦/Settings.ini")),
                  QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nBUP=1\r\nBackup_Path=%1\r\nIND=1\r\n"
                                 "\r\n[Tail]\r\nX=2\r\n")
                      .arg(copies));
        EXPECT_EQ(env.readFile(QStringLiteral("Склад «А»/Settings.ini")), kStored);
        EXPECT_TRUE(isLink(pathBytes(link)));

        const QString storedInB = env.readFile(QStringLiteral("Склад Б 📦/Settings.ini"));
        int tries = 0;
        IniFile::setFaultSeam([&](const QString& step, const QString&) {
            if (step == QStringLiteral("lock"))
                pointTo(++tries % 2 ? QStringLiteral("Склад «А»") : QStringLiteral("Склад Б 📦"));
            return QString();
        });
        QString reason;
        EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
        IniFile::setFaultSeam(nullptr);
        EXPECT_EQ(reason, IniFile::kRelinkedReason);
        EXPECT_EQ(tries, IniFile::kRelinkTries);
        EXPECT_EQ(env.readFile(QStringLiteral("Склад «А»/Settings.ini")), kStored);
        EXPECT_EQ(env.readFile(QStringLiteral("Склад Б 📦/Settings.ini")), storedInB);
    }
}

// A write stopped (killed, the machine switched off) at any step of its own
// leaves the file whole, the old one or the new one, and at most a side file
// of its own beside it. The next write removes that, and only that: a copy
// the user made beside the file, and whatever only looks like a side file,
// stays as it is. What is left is the file, with the stopped write's key
// where it had renamed, and the lock file.
TEST(IniFile, theNextWriteRemovesWhatAStoppedWriteLeft) {
    const struct {
        const char* step;
        int left;      // side files it leaves
        bool renamed;  // its new file at the name
    } steps[] = {
        {"read", 0, false},     {"open", 0, false},     {"write", 1, false},
        {"flush", 1, false},    {"close", 1, false},    {"commit", 1, false},
        {"exchange", 1, false}, {"link", 1, false},     {"sync", 1, true},
    };
    const QString copies = QStringLiteral("/копии «склада» 😀/");
    for (const auto& c : steps) {
        SCOPED_TRACE(c.step);
        TestEnv env(false);
        const QString at = QStringLiteral("Программа «Склад» 📦/");
        const QString folder = env.folder() + at;
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".Settings.ini-side-Folder")));
        env.writeFile(at + QStringLiteral("Settings.ini"), kStored);
        const QStringList users = {QStringLiteral("Settings.ini.backup"), QStringLiteral("Settings.ini.old123"),
                                   QStringLiteral(".Settings.ini-side-ABC"), QStringLiteral(".Settings.ini-side-ABCDEFG"),
                                   QStringLiteral("Settings.ini-side-ABCDEF"), QStringLiteral(".Settings.ini-side-AB-DEF"),
                                   QStringLiteral(".Setup.ini-side-ABCDEF")};
        for (const QString& name : users) env.writeFile(at + name, QStringLiteral("копия пользователя «%1» 😀\n").arg(name));
        const IniFile ini(folder + QStringLiteral("Settings.ini"));

        HeldChild stopped([&](HeldChild& self) {
            IniFile::setFaultSeam([&](const QString& step, const QString&) {
                // The second name is given only where the file system cannot swap.
                if (step == QStringLiteral("exchange") && std::strcmp(c.step, "link") == 0)
                    return systemWords(EINVAL);
                if (step == QString::fromLatin1(c.step)) self.hold();
                return QString();
            });
            return ini.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), copies) ? 0 : 1;
        });
        ASSERT_TRUE(stopped.waitUntilHeld());
        stopped.kill();
        const QString written = QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nBUP=1\r\n%1"
                                               "\r\n[Tail]\r\nX=2\r\n");
        const QString backupLine = QStringLiteral("Backup_Path=") + copies + QStringLiteral("\r\n");
        EXPECT_EQ(env.readFile(at + QStringLiteral("Settings.ini")), c.renamed ? written.arg(backupLine) : kStored);
        QStringList expected = users + QStringList{QStringLiteral("Settings.ini"), QStringLiteral(".Settings.ini-lock"),
                                                   QStringLiteral(".Settings.ini-side-Folder")};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entriesOf(folder).size(), expected.size() + c.left) << entriesOf(folder).join(' ').toStdString();

        QString reason;
        ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason))
            << reason.toStdString();
        EXPECT_EQ(entriesOf(folder), expected);
        EXPECT_EQ(env.readFile(at + QStringLiteral("Settings.ini")),
                  written.arg((c.renamed ? backupLine : QString()) + QStringLiteral("IND=1\r\n")));
        for (const QString& name : users)
            EXPECT_EQ(env.readFile(at + name), QStringLiteral("копия пользователя «%1» 😀\n").arg(name));
    }
}

}  // namespace
}  // namespace velmora::test
