#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/FullDisk.h"
#include "support/IniFault.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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

// Whatever step of a write fails, the file stays as it was, nothing is left
// beside it, and the system's reason comes back.
TEST(IniFile, aWriteThatFailsLeavesTheFileAsItWasAndTellsWhy) {
    for (const char* step : {"read", "open", "write", "commit"}) {
        SCOPED_TRACE(step);
        TestEnv env(false);
        env.writeFile(QStringLiteral("Settings.ini"), kStored);
        const QStringList before = entriesOf(env.folder());
        const IniFile ini(env.folder() + QStringLiteral("Settings.ini"));
        const IniFault fault(QString::fromLatin1(step), QStringLiteral("No space left on device"));
        QString reason;
        EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
        EXPECT_EQ(reason, QStringLiteral("No space left on device"));
        EXPECT_TRUE(fault.paths.contains(ini.path()));
        EXPECT_FALSE(ini.writeInt(QStringLiteral("Main"), QStringLiteral("IND"), 1));
        EXPECT_EQ(env.readFile(QStringLiteral("Settings.ini")), kStored);
        EXPECT_EQ(entriesOf(env.folder()), before);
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
    EXPECT_EQ(entriesOf(disk.folder()), before);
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
// Permissions do not stop root: run as root, the seam above stands for both.
TEST(IniFile, aFolderOrFileTheUserMayNotWriteIsLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    for (const bool folderLocked : {true, false}) {
        SCOPED_TRACE(folderLocked ? "folder" : "file");
        TestEnv env(false);
        const QString folder = env.folder() + QStringLiteral("Программа/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const IniFile ini(folder + QStringLiteral("Settings.ini"));
        ASSERT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("1")));
        const QString stored = env.readFile(QStringLiteral("Программа/Settings.ini"));
        const QString locked = folderLocked ? folder : ini.path();
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QString reason;
        EXPECT_FALSE(ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason));
        EXPECT_FALSE(reason.isEmpty());
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(env.readFile(QStringLiteral("Программа/Settings.ini")), stored);
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("Settings.ini")});
    }
}

// A pipe, a link to a device, a folder or a file past the bound, at the name
// of either ini file: read at once as no file, every write refused with its
// reason, and nothing there replaced or left beside it.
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
            EXPECT_EQ(entriesOf(env.folder()), entries);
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

}  // namespace
}  // namespace velmora::test
