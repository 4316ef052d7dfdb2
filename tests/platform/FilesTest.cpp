#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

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
