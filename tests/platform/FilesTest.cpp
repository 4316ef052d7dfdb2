#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
// another program puts there at the very moment of the move. The same where
// the system cannot rename without replacing, nor give second names (FAT).
TEST(FileTools, aMoveOrCopyNeverReplacesWhatHasTheName) {
    enum class Holder { Nothing, File, Folder, LinkToNowhere, FileMadeMeanwhile };
    enum class System { Full, NoRenameWithoutReplacing, NoSecondNamesEither };
    const std::vector<std::pair<Holder, const char*>> holders = {
        {Holder::Nothing, "a free name"},
        {Holder::File, "a file"},
        {Holder::Folder, "a folder"},
        {Holder::LinkToNowhere, "a link that points nowhere"},
        {Holder::FileMadeMeanwhile, "a file made at the moment of the move"}};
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
            if (copying && system != System::Full) continue;  // a copy makes its file new in one way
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
                FileTools::setFaultSeam([&](const QString& operation, const QString&, const QString&) {
                    if (holder == Holder::FileMadeMeanwhile &&
                        (operation == QLatin1String("move") || operation == QLatin1String("copy")))
                        put(to, foreign);
                    if (operation == QLatin1String("noreplace")) return system == System::Full;
                    if (operation == QLatin1String("hardlink")) return system != System::NoSecondNamesEither;
                    return true;
                });
                const bool done = copying ? FileTools::copyFile(from, to) : FileTools::moveFile(from, to);
                FileTools::setFaultSeam(nullptr);

                EXPECT_EQ(done, holder == Holder::Nothing);
                const QStringList namesThere = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                      QDir::NoDotAndDotDot);
                EXPECT_EQ(namesThere, QStringList{QFileInfo(to).fileName()});
                if (holder == Holder::Nothing) {
                    EXPECT_EQ(bytesAt(to), own);
                    EXPECT_EQ(FileTools::permissionBits(to), 0640);
                    EXPECT_EQ(QFileInfo::exists(from), copying);
                    continue;
                }
                EXPECT_EQ(bytesAt(from), own);
                if (holder == Holder::File || holder == Holder::FileMadeMeanwhile) EXPECT_EQ(bytesAt(to), foreign);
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
