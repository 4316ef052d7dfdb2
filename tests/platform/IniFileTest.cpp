#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/FullDisk.h"
#include "support/IniFault.h"
#include "support/OtherIniWrite.h"
#include "support/TestEnv.h"

#include "platform/FileTools.h"
#include "paths/ResolvedPath.h"
#include "paths/SystemReason.h"
#include "support/AsUnprivileged.h"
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
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// The keys shown as missing from the file at the caller's last read: each is
// written only where the file still lacks it.
IniFile::Bases missingKeys(const QStringList& keys) {
    IniFile::Bases bases;
    for (const QString& key : keys) bases.append({key, std::nullopt});
    return bases;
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
                                                          {QStringLiteral("IND"), QStringLiteral("1")}}, IniFile::Bases{}));
    EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")),
              QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nbup=0\r\nBackup_Path=/копии 📦\r\nIND=1\r\n\r\n"
                             "[Tail]\r\nX=2\r\n"));
    ASSERT_TRUE(ini.writeStrings(QStringLiteral("Новая"), {{QStringLiteral("A"), QStringLiteral("1")}}, IniFile::Bases{}));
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
        EXPECT_TRUE(ini.wouldTake(QStringLiteral("Main"), entries, missingKeys(c.whereMissing), &reason)) << reason.toStdString();
        EXPECT_TRUE(ini.writeStrings(QStringLiteral("Main"), entries, missingKeys(c.whereMissing), &reason)) << reason.toStdString();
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
                                      {QStringLiteral("BUP"), QStringLiteral("0")}}, missingKeys({QStringLiteral("Base_Path")}), &reason))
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

QString systemWords(int error) { return systemReason(error); }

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
                EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1")));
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
                {{QStringLiteral("BUP"), QStringLiteral("0")}, {QStringLiteral("Backup_Path"), copies}}, IniFile::Bases{}, &reason);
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
                                       {QStringLiteral("Backup_Path"), "/копии" + lineBreak + "Base_Path=/nowhere/"}}, IniFile::Bases{},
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

// A folder whose name is in cp1251 bytes (unpacked from a Windows archive)
// is stored by those bytes and read back as the same folder, whether the
// program wrote it or found it written so; the file's other lines keep
// their bytes.
TEST(IniFile, aFolderNamedInBytesThatAreNotUtf8IsStoredAndReadByItsBytes) {
    TestEnv env(false);
    const QString path = env.folder() + QStringLiteral("Settings.ini");
    const QByteArray folder = QByteArray("/srv/\xd1\xea\xeb\xe0\xe4 \xab\xc8\xe2\xe0\xed\xbb/");
    const QString named = pathFromBytes(folder);
    ASSERT_TRUE(holdsUndecodedBytes(named));
    const IniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("Base_Path"), named));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toHex(' '), ("[Main]\r\nBase_Path=" + folder + "\r\n").toHex(' '));
    f.close();
    const IniFile::Value read = ini.read(QStringLiteral("Main"), QStringLiteral("Base_Path"));
    EXPECT_EQ(pathBytes(read.text).toHex(' '), folder.toHex(' '));
    // Written by another program: read by its bytes, and kept as they are
    // when another key is written.
    const QByteArray theirs = "[Main]\r\nBackup_Path=" + folder + "\r\nBUP=0\r\n";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(theirs), theirs.size());
    f.close();
    EXPECT_EQ(pathBytes(ini.readString(QStringLiteral("Main"), QStringLiteral("Backup_Path"))).toHex(' '),
              folder.toHex(' '));
    ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("1")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toHex(' '), QByteArray(theirs).replace("BUP=0", "BUP=1").toHex(' '));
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
    EXPECT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
    EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
}

// A folder the user may not write (a program installed for all users), and
// a file the user may not write in a folder that would let it be replaced,
// tried by a user whom the permissions stop. A write that changes a line is
// refused at once with the system's words (where no lock file can be made,
// the lock file's): never busy, the file and the folder as they were. A
// write that changes no line needs no right to write at all: it succeeds,
// and makes nothing, not even a lock file.
TEST(IniFile, aFolderOrFileTheUserMayNotWriteIsLeftAlone) {
    const struct {
        const char* label;
        bool folderLocked;
        bool writtenBefore;
    } cases[] = {{"folder", true, true}, {"folder without a lock file", true, false}, {"file", false, true},
                 {"file without a lock file", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OpenTestFolder env;
        const QString folder = env.folder() + QStringLiteral("Программа для всех «Склад» 📦/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const IniFile ini(folder + QStringLiteral("Settings.ini"));
        if (c.writtenBefore)
            ASSERT_TRUE(ini.writeStrings(QStringLiteral("Main"), {{QStringLiteral("BUP"), QStringLiteral("1")},
                                                                  {QStringLiteral("Base_Path"), folder}}, IniFile::Bases{}));
        else
            env.writeFile(QStringLiteral("Программа для всех «Склад» 📦/Settings.ini"),
                          QStringLiteral("[Main]\r\nBUP=1\r\nBase_Path=%1\r\n").arg(folder));
        ASSERT_TRUE(handOver(env.folder()));
        const std::optional<QStringList> found = asUnprivileged([&] {
            const QByteArray locked = pathBytes(c.folderLocked ? folder : ini.path());
            if (::chmod(locked.constData(), c.folderLocked ? 0555 : 0444) != 0) return QStringList{"chmod"};
            const QString before = whatIsAt(ini.path());
            const QStringList entries = entriesOf(folder);
            int tries = 0;
            IniFile::setFaultSeam([&](const QString& step, const QString&) {
                if (step == QStringLiteral("lock")) ++tries;
                return QString();
            });
            QString reason, unchangedReason;
            const bool changed = ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason);
            // At most the lock file, where the folder lets it be made.
            const QStringList afterRefusal = entriesOf(folder);
            const bool atMostTheLock = afterRefusal == entries || afterRefusal == withLockFileOf(ini, folder, entries);
            const bool unchanged = ini.writeStrings(
                QStringLiteral("Main"), {{QStringLiteral("BUP"), QStringLiteral("1")}, {QStringLiteral("base_path"), folder}}, IniFile::Bases{},
                &unchangedReason);
            QString asked;
            const bool taken = ini.wouldTake(QStringLiteral("Main"), {{QStringLiteral("BUP"), QStringLiteral("1")}}, IniFile::Bases{}, &asked);
            IniFile::setFaultSeam(nullptr);
            return QStringList{changed ? "written" : "refused", reason, QString::number(tries),
                               unchanged ? "written" : "refused", unchangedReason, taken ? "taken" : "refused",
                               whatIsAt(ini.path()) == before ? "as it was" : "changed",
                               atMostTheLock ? "at most the lock" : afterRefusal.join('|'),
                               entriesOf(folder) == afterRefusal ? "nothing made" : entriesOf(folder).join('|')};
        });
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 9);
        EXPECT_EQ(found->at(0), QStringLiteral("refused"));
        EXPECT_FALSE(found->at(1).isEmpty());
        EXPECT_NE(found->at(1), IniFile::kBusyReason);
        if (c.folderLocked && !c.writtenBefore)
            EXPECT_TRUE(found->at(1).contains(QStringLiteral(".Settings.ini-lock"))) << found->at(1).toStdString();
        EXPECT_EQ(found->at(2), QStringLiteral("1"));
        EXPECT_EQ(found->at(3), QStringLiteral("written")) << found->at(4).toStdString();
        EXPECT_EQ(found->at(5), QStringLiteral("taken"));
        EXPECT_EQ(found->at(6), QStringLiteral("as it was"));
        EXPECT_EQ(found->at(7), QStringLiteral("at most the lock"));
        EXPECT_EQ(found->at(8), QStringLiteral("nothing made"));
    }
}

// An immutable file (chattr +i), which no user may change, root neither: a
// write that changes no line succeeds and touches nothing; one that changes
// a line is refused with the system's words, the file as it was.
TEST(IniFile, anImmutableFileIsLeftAloneAndAWriteOfNothingSucceeds) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
    const int fd = ::open(pathBytes(ini.path()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    const int why = errno;
    if (!immutable) {
        ::close(fd);
        GTEST_SKIP() << "no file here can be made immutable: " << std::strerror(why);
    }
    const QString before = whatIsAt(ini.path());
    const QStringList entries = entriesOf(env.folder());
    QString reason;
    EXPECT_TRUE(ini.writeStrings(QStringLiteral("Main"), {{QStringLiteral("BUP"), QStringLiteral("1")}}, IniFile::Bases{}, &reason))
        << reason.toStdString();
    EXPECT_EQ(entriesOf(env.folder()), entries);
    EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
    EXPECT_EQ(reason, systemReason(EPERM));
    flags &= ~FS_IMMUTABLE_FL;
    EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
    EXPECT_EQ(whatIsAt(ini.path()), before);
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
                                           {QStringLiteral("IND"), QStringLiteral("1")}}, IniFile::Bases{},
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
        EXPECT_EQ(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason), within) << reason.toStdString();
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
        EXPECT_EQ(ini.wouldTake(QStringLiteral("Main"), c.entries, IniFile::Bases{}, &asked), c.taken);
        EXPECT_EQ(whatIsAt(ini.path()), before);
        EXPECT_EQ(ini.writeStrings(QStringLiteral("Main"), c.entries, IniFile::Bases{}, &reason), c.taken);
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
                                      {QStringLiteral("IND"), QStringLiteral("1")}}, IniFile::Bases{},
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
                                             {QStringLiteral("IND"), QStringLiteral("1")}}, IniFile::Bases{},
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


// A key the caller shows as it read it is written where the file still holds
// what that read found and that is not what the caller shows (BUP stored as 5
// and shown ticked, an empty Base_Path shown as the program's folder), and
// where the file lacks it; where another instance or program changed it since
// (or added it), theirs stays. A file that holds every key as it would be
// written is not touched at all, and nothing is made beside it.
TEST(IniFile, aKeyLeftAsShownIsWrittenWhereTheFileStillHoldsWhatWasRead) {
    const QString folder = QStringLiteral("/данные/Склад «Иван» 📦/");
    const struct {
        const char* label;
        QString stored;
        QString key;
        std::optional<QString> base;
        QString value;
        QString written;  // "" for the file untouched
        bool kept;
    } cases[] = {
        {"BUP stored as 5, shown ticked", QStringLiteral("[Main]\r\nBUP=5\r\nIND=0\r\n"), QStringLiteral("BUP"),
         QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("[Main]\r\nBUP=1\r\nIND=0\r\n"), false},
        {"IND stored as 5 in other letters", QStringLiteral("[main]\r\nind = 5 ; «да»\r\n"), QStringLiteral("IND"),
         QStringLiteral("5 ; «да»"), QStringLiteral("1"), QStringLiteral("[main]\r\nIND=1\r\n"), false},
        {"an empty Base_Path shown as the folder", QStringLiteral("[Main]\r\nBase_Path=\r\nBUP=0\r\n"),
         QStringLiteral("Base_Path"), QString(), folder,
         QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=0\r\n").arg(folder), false},
        {"changed by another since the read", QStringLiteral("[Main]\r\nBUP=0\r\n"), QStringLiteral("BUP"),
         QStringLiteral("5"), QStringLiteral("1"), QString(), true},
        {"added by another since the read", QStringLiteral("[Main]\r\nBase_Path=/другой склад/\r\n"),
         QStringLiteral("Base_Path"), std::nullopt, folder, QString(), true},
        {"removed since the read", QStringLiteral("[Main]\r\nIND=0\r\n"), QStringLiteral("BUP"), QStringLiteral("5"),
         QStringLiteral("1"), QStringLiteral("[Main]\r\nIND=0\r\nBUP=1\r\n"), false},
        {"stored as shown", QStringLiteral("[Main]\r\nBUP=1\r\n"), QStringLiteral("BUP"), QStringLiteral("1"),
         QStringLiteral("1"), QString(), false},
        {"stored in quotes as shown", QStringLiteral("[Main]\r\nBackup_Path=\"/копии «склада» \"\r\n"),
         QStringLiteral("Backup_Path"), QStringLiteral("/копии «склада» "), QStringLiteral("/копии «склада» "),
         QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        env.writeFile(QStringLiteral("Settings.ini"), c.stored);
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        const FileTools::FileId file = FileTools::fileId(ini.path());
        const IniFile::Bases bases = {{c.key, c.base}};
        QString reason;
        QStringList kept;
        EXPECT_TRUE(ini.wouldTake(QStringLiteral("Main"), {{c.key, c.value}}, bases, &reason)) << reason.toStdString();
        EXPECT_TRUE(ini.writeStrings(QStringLiteral("Main"), {{c.key, c.value}}, bases, &reason, &kept))
            << reason.toStdString();
        EXPECT_EQ(kept, c.kept ? QStringList{c.key} : QStringList());
        if (c.written.isEmpty()) {
            EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), c.stored);
            EXPECT_EQ(FileTools::fileId(ini.path()), file);
            EXPECT_EQ(entriesOf(env.folder()), QStringList{QStringLiteral("Settings.ini")});
        } else {
            EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), c.written);
        }
    }
}

// A read tells a file it could not read (the user may not, an I/O error, a
// loop of links) from one that is not there or lacks the section or the key;
// a key with an empty value is there.
TEST(IniFile, aReadTellsAFileItCannotReadFromAMissingKey) {
    OpenTestFolder env;
    const QString folder = env.folder() + QStringLiteral("Настройки «склада» 📦/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("Settings.ini");
    const IniFile ini(path);
    const auto read = [&](const QString& key) { return ini.read(QStringLiteral("Main"), key); };
    EXPECT_EQ(read(QStringLiteral("BUP")).state, IniFile::Value::State::Absent);
    env.writeFile(QStringLiteral("Настройки «склада» 📦/Settings.ini"),
                  QStringLiteral("[Другое]\r\nBUP=1\r\n[Main]\r\nBase_Path=\r\nBackup_Path=\"/копии 😀 \"\r\nIND=5x\r\n"));
    EXPECT_EQ(read(QStringLiteral("BUP")).state, IniFile::Value::State::Absent);
    EXPECT_EQ(ini.read(QStringLiteral("Нет такого"), QStringLiteral("BUP")).state, IniFile::Value::State::Absent);
    EXPECT_TRUE(read(QStringLiteral("base_path")).found());
    EXPECT_EQ(read(QStringLiteral("base_path")).text, QString());
    EXPECT_EQ(read(QStringLiteral("Backup_Path")).text, QStringLiteral("/копии 😀 "));
    EXPECT_EQ(read(QStringLiteral("IND")).number(), 5);
    {
        const IniFault fault(QStringLiteral("opening"), systemWords(EIO));
        const IniFile::Value failed = read(QStringLiteral("IND"));
        EXPECT_TRUE(failed.unreadable());
        EXPECT_EQ(failed.reason, systemWords(EIO));
        EXPECT_EQ(ini.readInt(QStringLiteral("Main"), QStringLiteral("IND"), -3), -3);
    }
    const QString loop = env.folder() + QStringLiteral("петля.ini");
    ASSERT_TRUE(QFile::link(loop, loop));
    const IniFile::Value looped = IniFile(loop).read(QStringLiteral("Main"), QStringLiteral("IND"));
    EXPECT_TRUE(looped.unreadable());
    EXPECT_EQ(looped.reason, systemWords(ELOOP));

    // A file the user may not read, and one in a folder the user may not enter.
    ASSERT_TRUE(handOver(env.folder()));
    const std::optional<QStringList> found = asUnprivileged([&] {
        QStringList said;
        for (const QByteArray& locked : {pathBytes(path), pathBytes(folder)}) {
            if (::chmod(locked.constData(), 0) != 0) return QStringList{"chmod"};
            const IniFile::Value v = read(QStringLiteral("IND"));
            said << (v.unreadable() ? v.reason : QStringLiteral("read"));
            ::chmod(locked.constData(), locked == pathBytes(path) ? 0644 : 0755);
        }
        return said;
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (QStringList{systemReason(EACCES), systemReason(EACCES)}));
}

// Where each link leads is followed as the kernel follows it, as far as it
// follows it: 40 links in all, those of the folders on the way counted with
// the name's own. A write through a chain the kernel follows lands in the
// file at its end, every link staying a link; one past that is refused for
// the loop it may be, and nothing is made anywhere, as for a loop itself.
TEST(IniFile, linksAreFollowedAsFarAsTheKernelFollowsThem) {
    const struct {
        const char* label;
        int folderLinks;  // a folder link that leads to one that leads on
        int nameLinks;    // links from the name to the file
        bool loop;
    } cases[] = {
        {"39 links", 0, 39, false},          {"40 links", 0, 40, false},
        {"41 links", 0, 41, false},          {"20 of folders, 20 of the name", 20, 20, false},
        {"20 of folders, 21 of the name", 20, 21, false}, {"a loop", 0, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        const QByteArray root = pathBytes(env.folder());
        const QByteArray files = root + "Склад «цепочка» 📦";
        ASSERT_EQ(::mkdir(files.constData(), 0755), 0);
        ASSERT_TRUE(writeBytes(files + "/Settings.ini", kStored.toUtf8()));
        // The folder links: "папка 1" -> "папка 2" -> ... -> the folder.
        QByteArray folder = files;
        for (int i = c.folderLinks; i >= 1; --i) {
            const QByteArray link = root + "папка " + QByteArray::number(i);
            ASSERT_EQ(::symlink(folder.constData(), link.constData()), 0);
            folder = link;
        }
        // The name's links, in the folder reached through the folder links:
        // "ссылка 1" -> "ссылка 2" -> ... -> Settings.ini (or round).
        for (int i = 1; i <= c.nameLinks; ++i) {
            const QByteArray next = c.loop && i == c.nameLinks ? QByteArray("ссылка 1")
                                    : i == c.nameLinks         ? QByteArray("Settings.ini")
                                                               : "ссылка " + QByteArray::number(i + 1);
            ASSERT_EQ(::symlink(next.constData(), (files + "/ссылка " + QByteArray::number(i)).constData()), 0);
        }
        const QByteArray start = folder + "/ссылка 1";
        const IniFile ini(pathFromBytes(start));
        const int opened = ::open(start.constData(), O_RDONLY | O_CLOEXEC);
        const bool kernelFollows = opened >= 0;
        if (opened >= 0) ::close(opened);
        const QList<QByteArray> before = namesIn(files);
        const QList<QByteArray> rootBefore = namesIn(root);
        QString reason;
        const bool written = ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason);
        EXPECT_EQ(written, kernelFollows) << reason.toStdString();
        EXPECT_EQ(written, !c.loop && c.folderLinks + c.nameLinks <= 40);
        for (int i = 1; i <= c.nameLinks; ++i) EXPECT_TRUE(isLink(files + "/ссылка " + QByteArray::number(i))) << i;
        EXPECT_EQ(namesIn(root), rootBefore);
        QFile end(pathFromBytes(files + "/Settings.ini"));
        ASSERT_TRUE(end.open(QIODevice::ReadOnly));
        if (written) {
            EXPECT_EQ(QString::fromUtf8(end.readAll()), QString(kStored).replace(QStringLiteral("BUP=1\r\n"),
                                                                                 QStringLiteral("BUP=1\r\nIND=1\r\n")));
            QList<QByteArray> expected = before + QList<QByteArray>{".Settings.ini-lock"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(namesIn(files), expected);
        } else {
            EXPECT_EQ(reason, systemWords(ELOOP));
            EXPECT_EQ(QString::fromUtf8(end.readAll()), kStored);
            EXPECT_EQ(namesIn(files), before);
            EXPECT_EQ(ini.lockPath(), QString());
        }
    }
}

// A link on the way to the file repointed to another folder while a write is
// under way: before the write holds its lock, the write starts over and goes
// where the path now leads; once it holds it, it stays in the folder it
// resolved, reading, writing and renaming there. Either way the file written
// gets its own lines and the new key, and the other file stays as it was.
TEST(IniFile, aFolderLinkRepointedDuringAWriteNeverMovesIt) {
    const struct {
        const char* step;
        bool startsOver;
    } steps[] = {{"lock", true}, {"read", false}, {"opening", true}, {"open", false}, {"commit", false}, {"sync", false}};
    for (const auto& c : steps) {
        SCOPED_TRACE(c.step);
        TestEnv env(false);
        const QString conf = env.folder() + QStringLiteral("conf «общий» 📦/");
        const QString a = QStringLiteral("[Main]\r\nBackup_Path=/копии А\r\nBUP=0\r\n");
        const QString b = QStringLiteral("[Main]\r\nBackup_Path=/копии Б 😀\r\nIND=0\r\n");
        for (const QString& side : {QStringLiteral("А"), QStringLiteral("Б")}) {
            ASSERT_TRUE(QDir().mkpath(conf + side));
            env.writeFile(QStringLiteral("conf «общий» 📦/") + side + QStringLiteral("/Settings.ini"),
                          side == QStringLiteral("А") ? a : b);
        }
        const QString program = env.folder() + QStringLiteral("Программа/");
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QFile::link(QStringLiteral("А"), conf + QStringLiteral("current")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../conf «общий» 📦/current/Settings.ini"),
                                program + QStringLiteral("Settings.ini")));
        const IniFile ini(program + QStringLiteral("Settings.ini"));
        int repointed = 0;
        IniFile::setFaultSeam([&](const QString& step, const QString&) {
            if (step == QString::fromLatin1(c.step) && repointed++ == 0) {
                const QString made = conf + QStringLiteral("новая");
                EXPECT_TRUE(QFile::link(QStringLiteral("Б"), made));
                EXPECT_EQ(::rename(pathBytes(made).constData(), pathBytes(conf + QStringLiteral("current")).constData()),
                          0);
            }
            return QString();
        });
        QString reason;
        const bool written =
            ini.writeString(QStringLiteral("Main"), QStringLiteral("Base_Path"), QStringLiteral("/склад «Ё»/"), &reason);
        IniFile::setFaultSeam(nullptr);
        EXPECT_TRUE(written) << reason.toStdString();
        EXPECT_EQ(repointed > 0, true);
        const QString added = QStringLiteral("Base_Path=/склад «Ё»/\r\n");
        EXPECT_EQ(env.readFile(QStringLiteral("conf «общий» 📦/А/Settings.ini")), c.startsOver ? a : a + added);
        EXPECT_EQ(env.readFile(QStringLiteral("conf «общий» 📦/Б/Settings.ini")), c.startsOver ? b + added : b);
        EXPECT_TRUE(isLink(pathBytes(program + QStringLiteral("Settings.ini"))));
    }
}

// Something other than a lock file at the lock file's name (a sync tool or a
// restore can leave a folder or a link there), or a lock file the user may not
// open: the write is refused with a reason that names the lock file, never
// done unguarded; the ini file and what is at the lock's name stay as they
// were.
TEST(IniFile, aLockThatCannotBeTakenRefusesTheWrite) {
    enum class At { Folder, Link, LinkToNothing, Pipe, NotOpenable };
    for (const At at : {At::Folder, At::Link, At::LinkToNothing, At::Pipe, At::NotOpenable}) {
        SCOPED_TRACE(int(at));
        OpenTestFolder env;
        env.writeFile(QStringLiteral("Settings.ini"), kStored);
        env.writeFile(QStringLiteral("копия «пользователя».ini"), QStringLiteral("; копия 😀\r\n"));
        const QString lock = env.folder() + QStringLiteral(".Settings.ini-lock");
        switch (at) {
        case At::Folder: ASSERT_TRUE(QDir().mkpath(lock + QStringLiteral("/внутри «папки»"))); break;
        case At::Link: ASSERT_TRUE(QFile::link(QStringLiteral("копия «пользователя».ini"), lock)); break;
        case At::LinkToNothing: ASSERT_TRUE(QFile::link(QStringLiteral("нет такого"), lock)); break;
        case At::Pipe: ASSERT_EQ(::mkfifo(pathBytes(lock).constData(), 0666), 0); break;
        case At::NotOpenable:
            env.writeFile(QStringLiteral(".Settings.ini-lock"), QString());
            ASSERT_TRUE(handOver(env.folder()));
            ASSERT_EQ(::chmod(pathBytes(lock).constData(), 0444), 0);
            ASSERT_EQ(::lchown(pathBytes(lock).constData(), 0, 0) == 0, ::geteuid() == 0);
            break;
        }
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        const QString before = whatIsAt(ini.path());
        const QString lockBefore = whatIsAt(lock);
        const QStringList entries = entriesOf(env.folder());
        const auto write = [&] {
            QString reason;
            const bool written =
                ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason);
            return QStringList{written ? "written" : "refused", reason};
        };
        const std::optional<QStringList> said = at == At::NotOpenable ? asUnprivileged(write) : write();
        ASSERT_TRUE(said);
        EXPECT_EQ(said->at(0), QStringLiteral("refused"));
        EXPECT_TRUE(said->at(1).contains(lock)) << said->at(1).toStdString();
        EXPECT_NE(said->at(1), IniFile::kBusyReason);
        EXPECT_EQ(whatIsAt(ini.path()), before);
        EXPECT_EQ(whatIsAt(lock), lockBefore);
        EXPECT_EQ(entriesOf(env.folder()), entries);
        EXPECT_EQ(env.readFile(QStringLiteral("копия «пользователя».ini")), QStringLiteral("; копия 😀\r\n"));
    }
}

// Names as long as the file system takes (255 bytes), in UTF-8 and in cp1251
// as on an old Windows disk: a link to such a file, or the file itself, is
// written; the lock file and the side files get names that fit, each of its
// own file only (two names that differ past where they are cut share
// neither), and a side file a stopped write left is removed by the next one.
TEST(IniFile, namesAsLongAsTheFileSystemTakesAreWritten) {
    // A name of `size` bytes: Cyrillic letters or cp1251 bytes, then "a"s, and `last`.
    const auto named = [](qsizetype size, bool utf8, char last) {
        QByteArray name;
        const QByteArray letter = utf8 ? QByteArray("ж") : QByteArray("\xe6");
        while (name.size() + letter.size() < size - 8) name += letter;
        while (name.size() < size - 1) name += 'a';
        return name + last;
    };
    for (const bool utf8 : {true, false}) {
        for (const qsizetype size : {qsizetype(242), qsizetype(243), qsizetype(248), qsizetype(249), qsizetype(255)}) {
            SCOPED_TRACE(std::string(utf8 ? "UTF-8 " : "cp1251 ") + std::to_string(size));
            TestEnv env(false);
            const QByteArray folder = pathBytes(env.folder());
            const QByteArray name = named(size, utf8, 'A');
            const QByteArray twin = named(size, utf8, 'B');
            ASSERT_EQ(name.size(), size);
            for (const QByteArray& n : {name, twin}) ASSERT_TRUE(writeBytes(folder + n, kStored.toUtf8()));
            ASSERT_EQ(::symlink(name.constData(), (folder + "Settings.ini").constData()), 0);
            const IniFile viaLink(env.folder() + QStringLiteral("Settings.ini"));
            const IniFile direct(pathFromBytes(folder + twin));
            const QByteArray lock = pathBytes(viaLink.lockPath());
            EXPECT_LE(lock.mid(lock.lastIndexOf('/') + 1).size(), 255);
            EXPECT_NE(lock, pathBytes(direct.lockPath()));
            EXPECT_NE(IniFile::sidePrefix(name, 255), IniFile::sidePrefix(twin, 255));

            // A write stopped after it made its side file leaves it; the next removes it.
            HeldChild stopped([&](HeldChild& self) {
                IniFile::setFaultSeam([&](const QString& step, const QString&) {
                    if (step == QStringLiteral("commit")) self.hold();
                    return QString();
                });
                return viaLink.writeString(QStringLiteral("Main"), QStringLiteral("Backup_Path"), QStringLiteral("/к")) ? 0 : 1;
            });
            ASSERT_TRUE(stopped.waitUntilHeld());
            stopped.kill();
            EXPECT_EQ(namesIn(folder).size(), 5);  // the two files, the link, the lock, the side file
            QString reason;
            EXPECT_TRUE(viaLink.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason))
                << reason.toStdString();
            EXPECT_TRUE(direct.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason))
                << reason.toStdString();
            EXPECT_EQ(viaLink.readInt(QStringLiteral("Main"), QStringLiteral("IND")), 1);
            EXPECT_EQ(direct.readInt(QStringLiteral("Main"), QStringLiteral("BUP")), 0);
            EXPECT_EQ(direct.readInt(QStringLiteral("Main"), QStringLiteral("IND")), 0);
            EXPECT_TRUE(isLink(folder + "Settings.ini"));
            const QByteArray twinLock = pathBytes(direct.lockPath());
            QList<QByteArray> expected = {name, twin, "Settings.ini", lock.mid(lock.lastIndexOf('/') + 1),
                                          twinLock.mid(twinLock.lastIndexOf('/') + 1)};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(namesIn(folder), expected);
        }
    }
}

// What a stopped write leaves is removed only where it is a regular file:
// a link, a named pipe or a folder of exactly a side file's name is someone
// else's, and stays as it is, and so does what a link leads to.
TEST(IniFile, onlyRegularFilesNamedAsSideFilesAreRemoved) {
    TestEnv env(false);
    env.writeFile(QStringLiteral("Settings.ini"), kStored);
    env.writeFile(QStringLiteral("копия «пользователя».ini"), QStringLiteral("; копия 😀\r\n"));
    const QString folder = env.folder();
    ASSERT_TRUE(QFile::link(QStringLiteral("копия «пользователя».ini"), folder + QStringLiteral(".Settings.ini-side-LinkAB")));
    ASSERT_TRUE(QFile::link(QStringLiteral("нет такого"), folder + QStringLiteral(".Settings.ini-side-Nowher")));
    ASSERT_EQ(::mkfifo(pathBytes(folder + QStringLiteral(".Settings.ini-side-PipeAB")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".Settings.ini-side-DirABC")));
    env.writeFile(QStringLiteral(".Settings.ini-side-LeftAB"), QStringLiteral("[Main]\r\nнедописано"));
    QStringList expected = entriesOf(folder);
    expected.removeOne(QStringLiteral(".Settings.ini-side-LeftAB"));
    expected << QStringLiteral(".Settings.ini-lock");
    std::sort(expected.begin(), expected.end());
    const IniFile ini(folder + QStringLiteral("Settings.ini"));
    QString reason;
    ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QStringLiteral("1"), &reason))
        << reason.toStdString();
    EXPECT_EQ(entriesOf(folder), expected);
    EXPECT_TRUE(isLink(pathBytes(folder + QStringLiteral(".Settings.ini-side-LinkAB"))));
    EXPECT_EQ(env.readFile(QStringLiteral("копия «пользователя».ini")), QStringLiteral("; копия 😀\r\n"));
}

}  // namespace
}  // namespace velmora::test
