#include "paths/ProgramFolder.h"
#include "support/AsUnprivileged.h"
#include "support/ProgramChild.h"
#include "support/ProgramFolders.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

const QByteArray kProbe = QByteArrayLiteral(VELMORA_FOLDER_PROBE);
const QByteArray kCp1251 = QByteArray::fromHex("d1eaebe0e420abf1f2e0f0fbe9bb");  // "Склад «старый»"

// A name of `bytes` bytes, in Russian.
QByteArray nameOf(int bytes) {
    QByteArray name;
    while (name.size() + 2 <= bytes) name += "я";
    if (name.size() < bytes) name += 'a';
    return name;
}

}  // namespace

// The folder the program takes for its own is the folder of the file that
// runs as the program, by its bytes, however it was started: every way
// 58c903b found it is found as it found it, and started through the dynamic
// loader (as a program on a noexec mount, or without its x bit, is started),
// the program's folder, never the loader's. Each start is made as the test's
// user and as one with no privilege.
TEST(ProgramFolder, isTheFolderOfTheFileThatRunsAsTheProgramHoweverItIsStarted) {
    ProgramFolders folders;
    ASSERT_TRUE(folders.ready());
    const QByteArray root = folders.root();
    const QByteArray loader = dynamicLoaderOf(kProbe);
    ASSERT_FALSE(loader.isEmpty());
    const QByteArray russian = root + "/Программа «Вельмора» 😀 учёт и склад";
    const QByteArray cp1251 = root + '/' + kCp1251;
    const QByteArray lineBreak = root + "/Склад\nвторой";
    const QByteArray longNames = root + '/' + nameOf(255) + '/' + nameOf(255);
    QByteArray deep = root + "/Глубоко";
    while (deep.size() < 3000) deep += "/Очень глубоко вложенная папка мастерской";
    const QByteArray noBit = root + "/Без права на запуск";
    const QByteArray removed = root + "/Удалённая программа";
    const QByteArray working = root + "/Рабочая папка «другая»";
    for (const QByteArray& folder : {russian, cp1251, lineBreak, longNames, deep, noBit, removed, working}) {
        ASSERT_TRUE(ProgramFolders::makeFolder(folder)) << folder.toStdString();
        ASSERT_TRUE(ProgramFolders::copy(kProbe, folder + "/velmora", folder == noBit ? 0644 : 0755));
    }
    ASSERT_EQ(::symlink((cp1251 + "/velmora").constData(), (working + "/Вельмора").constData()), 0);

    const struct {
        const char* label;
        QByteArray file;            // what is executed
        QList<QByteArray> started;  // the name it is started by, and the loader's argument
        QByteArray folder;          // the program's folder, as it should take it ("": none)
        bool removedMeanwhile = false;
    } cases[] = {
        {"by its full path, a folder named in Russian", russian + "/velmora", {russian + "/velmora"}, russian},
        {"a folder named in cp1251", cp1251 + "/velmora", {cp1251 + "/velmora"}, cp1251},
        {"by a relative name of a link in the working folder", "./Вельмора", {"./Вельмора"}, cp1251},
        {"a line break in a folder's name", lineBreak + "/velmora", {lineBreak + "/velmora"}, lineBreak},
        {"names of 255 bytes", longNames + "/velmora", {longNames + "/velmora"}, longNames},
        {"3000 bytes deep", deep + "/velmora", {deep + "/velmora"}, deep},
        {"removed since the start", removed + "/velmora", {removed + "/velmora"}, removed, true},
        {"through the loader, by its full path", loader, {loader, russian + "/velmora"}, russian},
        {"through the loader, by a relative name of a link", loader, {loader, "./Вельмора"}, cp1251},
        {"through the loader, a file without its x bit", loader, {loader, noBit + "/velmora"}, noBit},
        {"through the loader, a line break in a folder's name", loader, {loader, lineBreak + "/velmora"}, lineBreak},
    };
    for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(kUnprivileged)}) {
        if (user && ::geteuid() != 0) continue;  // the test's own user has no privilege to drop
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (user ? ", unprivileged" : ""));
            if (c.removedMeanwhile && ::access(c.file.constData(), F_OK) != 0)
                ASSERT_TRUE(ProgramFolders::copy(kProbe, c.file));
            QList<QByteArray> arguments = c.started;
            if (c.removedMeanwhile) arguments.append("wait");
            arguments.append("folder");
            ProgramChild run({c.file, arguments, working, {}, user});
            ASSERT_TRUE(run.started());
            if (c.removedMeanwhile) {
                ASSERT_EQ(run.line(), QByteArray("waiting"));
                ASSERT_EQ(::unlink(c.file.constData()), 0);
                ASSERT_TRUE(run.send(""));
            }
            const std::optional<QByteArray> folder = run.line();
            EXPECT_EQ(run.wait(), 0);
            ASSERT_TRUE(folder.has_value());
            EXPECT_EQ(QByteArray::fromHex(*folder), c.folder.isEmpty() ? QByteArray() : c.folder + '/');
        }
    }
}

// The folder is read from the kernel once, by the first call (main's): a
// program file moved to another folder since, or removed, leaves the
// program with the folder it was started in.
TEST(ProgramFolder, isReadOnceForTheWholeProcess) {
    ProgramFolders folders;
    ASSERT_TRUE(folders.ready());
    const QByteArray first = folders.root() + "/Папка «первая»";
    const QByteArray second = folders.root() + "/Папка «вторая»";
    for (const QByteArray& folder : {first, second}) ASSERT_TRUE(ProgramFolders::makeFolder(folder));
    ASSERT_TRUE(ProgramFolders::copy(kProbe, first + "/velmora"));
    ProgramChild run({first + "/velmora", {first + "/velmora", "folder", "wait", "folder"}, folders.root(), {}, {}});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.line(), (first + '/').toHex());
    ASSERT_EQ(run.line(), QByteArray("waiting"));
    ASSERT_EQ(::rename((first + "/velmora").constData(), (second + "/velmora").constData()), 0);
    ASSERT_TRUE(run.send(""));
    EXPECT_EQ(run.line(), (first + '/').toHex());
    EXPECT_EQ(run.wait(), 0);
}
