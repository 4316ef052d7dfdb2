#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "paths/ResolvedPath.h"
#include "paths/SystemReason.h"
#include "support/AsUnprivileged.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

const QString kMain = QStringLiteral("Main");
const IniFile::Entries kInd = {{QStringLiteral("IND"), QStringLiteral("1")}};

// What the names in `folder` and in the folders below it are, with where each
// link points and what each file holds: to tell that nothing was made or
// changed anywhere.
QString everythingIn(const QString& folder) {
    QStringList seen;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        seen << e.fileName() + ' ' + whatIsAt(e.filePath());
        if (e.isDir() && !e.isSymLink()) seen << everythingIn(e.filePath() + '/');
    }
    return seen.join('\n');
}

// What lies at an ini file's name that the kernel finds no file at. Missing
// only where the name itself is absent from the folder it is looked for in:
// a name that is there and leads nowhere (a link to a share not mounted, to
// a file not there, round in a loop, through a file) is a file that cannot
// be read, with its reason.
struct AtTheName {
    const char* label;
    QString name;  // the ini file's path in the test's folder
    std::function<bool(const QString& folder)> make;
    bool missing;
    QString reason;  // cannot be read: why ("%1" the test's folder)
};

QList<AtTheName> namesLeadingNowhere() {
    const auto link = [](const QString& target, const QString& name) {
        return [target, name](const QString& folder) { return QFile::link(target.arg(folder), folder + name); };
    };
    const QString unmounted = QStringLiteral("/mnt/не подключён «склад» 📦/Settings.ini");
    const QString nowhere = QStringLiteral("Ссылка ведёт на %1, а там ничего нет");
    return {
        {"nothing has the name", QStringLiteral("Settings.ini"), [](const QString&) { return true; }, true, {}},
        {"its folder is not there", QStringLiteral("нет «папки»/Settings.ini"), [](const QString&) { return true; },
         true, {}},
        {"a link to a share not mounted", QStringLiteral("Settings.ini"), link(unmounted, QStringLiteral("Settings.ini")),
         false, nowhere.arg(unmounted)},
        {"a link to a file not there, in a folder that is (the share's empty mount point)",
         QStringLiteral("Settings.ini"),
         [](const QString& folder) {
             return QDir().mkpath(folder + QStringLiteral("точка «монтирования»")) &&
                    QFile::link(folder + QStringLiteral("точка «монтирования»/Settings.ini"),
                                folder + QStringLiteral("Settings.ini"));
         },
         false, nowhere.arg(QStringLiteral("%1точка «монтирования»/Settings.ini"))},
        {"a link to a link that leads nowhere", QStringLiteral("Settings.ini"),
         [=](const QString& folder) {
             return QFile::link(unmounted, folder + QStringLiteral("вторая ссылка")) &&
                    QFile::link(QStringLiteral("вторая ссылка"), folder + QStringLiteral("Settings.ini"));
         },
         false, nowhere.arg(QStringLiteral("вторая ссылка"))},
        {"a folder on the way that is a link to a share not mounted",
         QStringLiteral("сетевая «папка»/Settings.ini"),
         link(QStringLiteral("/mnt/не подключён «склад» 📦"), QStringLiteral("сетевая «папка»")), false,
         nowhere.arg(QStringLiteral("/mnt/не подключён «склад» 📦"))},
        {"a link through a file", QStringLiteral("Settings.ini"),
         [](const QString& folder) {
             QFile copy(folder + QStringLiteral("копия «склада».ini"));
             return copy.open(QIODevice::WriteOnly) && copy.write("[Main]\r\nIND=0\r\n") > 0 &&
                    QFile::link(QStringLiteral("копия «склада».ini/Settings.ini"), folder + QStringLiteral("Settings.ini"));
         },
         false, systemReason(ENOTDIR)},
        {"a loop of links", QStringLiteral("Settings.ini"), link(QStringLiteral("Settings.ini"), QStringLiteral("Settings.ini")),
         false, systemReason(ELOOP)},
    };
}

// Each read tells a name that leads nowhere from a missing file, with the
// reason, as start-up, the settings page, the close and the import read it;
// and a write never goes through it: nothing is made where it points or
// beside it, not even a lock file. A missing file reads as missing, and a
// write makes it where its folder is there.
TEST(IniFileNowhere, aNameThatLeadsNowhereIsAFileThatCannotBeRead) {
    for (const AtTheName& c : namesLeadingNowhere()) {
        SCOPED_TRACE(c.label);
        TestEnv env(false);
        ASSERT_TRUE(c.make(env.folder()));
        const IniFile ini(env.folder() + c.name);
        const QString reason = c.reason.contains(QStringLiteral("%1")) ? c.reason.arg(env.folder()) : c.reason;
        const IniFile::Value read = ini.read(kMain, QStringLiteral("IND"));
        EXPECT_EQ(read.state, c.missing ? IniFile::Value::State::Absent : IniFile::Value::State::Unreadable);
        EXPECT_EQ(read.reason, c.missing ? QString() : reason);
        EXPECT_FALSE(read.fileThere);
        EXPECT_FALSE(ini.readable());
        EXPECT_EQ(ini.readInt(kMain, QStringLiteral("IND"), -7), -7);
        if (c.missing) continue;
        EXPECT_EQ(ini.lockPath(), QString());
        const QString before = everythingIn(env.folder());
        QString refused;
        EXPECT_FALSE(ini.writeString(kMain, QStringLiteral("IND"), QStringLiteral("1"), &refused));
        EXPECT_EQ(refused, reason);
        EXPECT_EQ(everythingIn(env.folder()), before);
    }
}

// Whether a write failed at reading what is at the name (nothing written) or
// otherwise, as the settings page tells the user: "could not read" for a
// file it cannot read or a name that leads nowhere, "could not write" for a
// file it may read and not write, a lock it cannot have, a write that
// failed, a missing folder. Asked first, wouldTake tells the same.
TEST(IniFileNowhere, aWriteTellsAFailedReadFromAnyOtherFailure) {
    struct Case {
        const char* label;
        std::function<bool(const QString& folder, const QString& path)> make;
        bool unprivileged;
        bool whileReading;
        bool taken;          // wouldTake's answer
        QString reason;      // "" for any; "%1" the lock file's path
        QString step = {};   // the seam fails this step with EIO
    };
    const auto chmodded = [](const char* relative, mode_t mode) {
        return [relative, mode](const QString& folder, const QString&) {
            return ::chmod(pathBytes(folder + QString::fromUtf8(relative)).constData(), mode) == 0;
        };
    };
    const auto none = [](const QString&, const QString&) { return true; };
    const QList<Case> cases = {
        {"the user may not read the file", chmodded("склад «Иван»/Settings.ini", 0), true, true, false,
         systemReason(EACCES)},
        {"an I/O error as it is read", none, false, true, false, systemReason(EIO), QStringLiteral("opening")},
        {"a folder at the name",
         [](const QString&, const QString& path) { return QFile::remove(path) && QDir().mkpath(path); }, false, true,
         false, systemReason(EISDIR)},
        {"a link to a share not mounted",
         [](const QString&, const QString& path) {
             return QFile::remove(path) && QFile::link(QStringLiteral("/mnt/нет «склада»/Settings.ini"), path);
         },
         false, true, false, QStringLiteral("Ссылка ведёт на /mnt/нет «склада»/Settings.ini, а там ничего нет")},
        {"a folder on the way the user may not enter", chmodded("склад «Иван»", 0), true, true, false,
         systemReason(EACCES)},
        {"the user may read the file but not write it", chmodded("склад «Иван»/Settings.ini", 0444), true, false, false,
         systemReason(EACCES)},
        {"a folder the user may not write, with no lock file", chmodded("склад «Иван»", 0555), true, false, true,
         QStringLiteral("Не удалось взять блокировку файла %1: ") + systemReason(EACCES)},
        {"a folder at the lock file's name",
         [](const QString& folder, const QString&) {
             return QDir().mkpath(folder + QStringLiteral("склад «Иван»/.Settings.ini-lock"));
         },
         false, false, true, QStringLiteral("Не удалось взять блокировку файла %1: ") + systemReason(EISDIR)},
        {"the side file cannot be written", none, false, false, true, systemReason(EIO), QStringLiteral("write")},
        {"the folder's flush fails", none, false, false, true, systemReason(EIO), QStringLiteral("sync")},
        {"its folder is not there",
         [](const QString& folder, const QString&) {
             return QDir(folder + QStringLiteral("склад «Иван»")).removeRecursively();
         },
         false, false, false, systemReason(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenTestFolder env;
        ASSERT_TRUE(QDir().mkpath(env.folder() + QStringLiteral("склад «Иван»")));
        const QString path = env.folder() + QStringLiteral("склад «Иван»/Settings.ini");
        env.writeFile(QStringLiteral("склад «Иван»/Settings.ini"), QStringLiteral("[Main]\r\nBUP=1\r\nIND=0\r\n"));
        const QString lock = IniFile(path).lockPath();
        if (c.unprivileged) ASSERT_TRUE(handOver(env.folder()));
        const auto tried = [&] {
            if (!c.make(env.folder(), path)) return QStringList{"not made"};
            if (!c.step.isEmpty())
                IniFile::setFaultSeam([&c](const QString& step, const QString&) {
                    return step == c.step ? systemReason(EIO) : QString();
                });
            const IniFile ini(path);
            QString asked, refused;
            bool askedWhileReading = true, whileReading = true;
            const bool taken = ini.wouldTake(kMain, kInd, IniFile::Bases{}, &asked, &askedWhileReading);
            const bool written = ini.writeStrings(kMain, kInd, IniFile::Bases{}, &refused, nullptr, &whileReading);
            IniFile::setFaultSeam(nullptr);
            return QStringList{taken ? "taken" : "refused", asked, askedWhileReading ? "reading" : "",
                               written ? "written" : "refused", refused, whileReading ? "reading" : ""};
        };
        const std::optional<QStringList> said = c.unprivileged ? asUnprivileged(tried) : tried();
        ASSERT_TRUE(said);
        ASSERT_EQ(said->size(), 6) << said->join('|').toStdString();
        const QString reason = c.reason.contains(QStringLiteral("%1")) ? c.reason.arg(lock) : c.reason;
        const QString reading = c.whileReading ? QStringLiteral("reading") : QString();
        EXPECT_EQ(said->at(0), c.taken ? QStringLiteral("taken") : QStringLiteral("refused"));
        if (!c.taken) {
            EXPECT_EQ(said->at(1), reason);
            EXPECT_EQ(said->at(2), reading);
        }
        EXPECT_EQ(said->at(3), QStringLiteral("refused"));
        EXPECT_EQ(said->at(4), reason);
        EXPECT_EQ(said->at(5), reading);
    }
}

}  // namespace
}  // namespace velmora::test
