#include "ImportTestSupport.h"
#include "SaveTexts.h"

#include "app/IndexProgressWindow.h"
#include "app/SettingsPage.h"
#include "app/StartupCheck.h"
#include "app/TableReindexer.h"
#include "database/LikeExtension.h"
#include "database/StatementMask.h"
#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/AsUnprivileged.h"
#include "support/TextFit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {
namespace {

// Runs `step` for the cause at `index` of unreadableIniFiles, as a user who
// may not read the file where the cause needs one.
template <typename Step>
std::optional<QStringList> forCause(int index, Step step) {
    if (unreadableIniFiles({}).at(index).unprivileged) return asUnprivileged([&] { return step(index); });
    return step(index);
}

// What is at `path` goes, and `cause` takes its place, made from the bytes
// the file held.
bool makeUnreadable(const QString& path, int index, QString* reason) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const UnreadableIniFile cause = unreadableIniFiles(file.readAll()).at(index);
    file.close();
    *reason = cause.reason;
    return QFile::remove(path) && cause.make(path);
}

// The file of `bytes` back at `path`, whatever the cause put there.
bool putBack(const QString& path, const QByteArray& bytes) {
    IniFile::setFaultSeam(nullptr);
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A second start-up check that finds Settings.ini unreadable, made as a user
// makes one (an import), after a first that read it: folder A in it, a
// database there, another beside the program, and the page showing A, both
// boxes ticked and the backup folder. The check names the file and why, and
// what to do (not a missing database, which doing what that box asks could
// not help); it stays on A: the program's own folder is not taken for the
// one the file names; its status says so (the page's own text, naming the
// file and why, is what stays on the line); nothing says a file or folder is
// missing; the page keeps every box as it showed it.
QStringList checkAfterTheFileTurnedUnreadable(int index) {
    ImportShell s;
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    const QString a = s.env.folder() + QStringLiteral("Папка «БД» 📦/");
    if (!QDir().mkpath(a) || !makeDatabase(a + QStringLiteral("Korvane.mdb"))) return {"not made"};
    s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии «склада»\r\nBUP=1\r\nIND=1\r\n").arg(a));
    s.start();
    SettingsPage& page = s.window->settingsPage();
    const QStringList before = {page.databasePathBox()->text(), page.backupPathBox()->text(),
                                page.bupBox()->isChecked() ? "BUP" : "", page.indBox()->isChecked() ? "IND" : ""};
    if (before != QStringList{a, "/копии «склада»", "BUP", "IND"}) return QStringList{"not loaded"} + before;
    QString reason;
    if (!makeUnreadable(path, index, &reason)) return {"not made unreadable"};
    s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("Копия «склада».mdb"), QStringLiteral("новая")));
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"));
    s.requestImport();
    // Every text set (a screen reader hears each) and every one shown.
    QStringList set = {s.env.shared.mesO};
    QStringList onTheLine;
    for (int ms = 0; ms < 2000; ms += 10) {
        s.env.clock.advance(10);
        if (set.last() != s.env.shared.mesO.text()) set << s.env.shared.mesO;
        if (onTheLine.isEmpty() || onTheLine.last() != s.window->statusLine()->text())
            onTheLine << s.window->statusLine()->text();
    }
    IniFile::setFaultSeam(nullptr);
    const std::vector<BoxRequest>& boxes = s.env.boxes.shown();
    const QString named = QStringLiteral("Не удалось прочитать файл настроек %1:\r\n%2\r\n")
                              .arg(QDir::toNativeSeparators(path), reason);
    QStringList said = {QString::number(boxes.size())};
    if (!boxes.empty()) {
        const QString& text = boxes.back().text;
        said << (text.startsWith(named) ? "named" : text)
             << (text.contains(QStringLiteral("Файл базы данных не найден")) ||
                         text.contains(QStringLiteral("Укажите путь к папке"))
                     ? "asks for the database folder"
                     : "")
             << (text.contains(QStringLiteral("право читать")) && text.contains(QStringLiteral("замените")) &&
                         text.contains(QStringLiteral("перезапустите программу"))
                     ? "says what to do"
                     : "");
    }
    said << QString::number(s.window->startupCheck().lastResult())
         << (s.env.shared.driverSql == connectionStringFor(a + QStringLiteral("Korvane.mdb")) ? "on A"
                                                                                              : s.env.shared.driverSql)
         << (s.window->startupCheck().databaseFolder() == a ? "folder A" : s.window->startupCheck().databaseFolder())
         << (s.window->startupCheck().databasePath() == a + QStringLiteral("Korvane.mdb")
                 ? "path A"
                 : s.window->startupCheck().databasePath())
         << (set.contains(StartupCheck::kUnreadableStatus) ? "its status" : set.join(" | "))
         << (onTheLine.last() == SettingsPage::kUnreadableText.arg(QDir::toNativeSeparators(path), reason) ||
                     onTheLine.last() == StartupCheck::kUnreadableStatus
                 ? "unreadable on the line"
                 : onTheLine.join(" | "));
    // Nothing says the file or a folder is missing, or asks for a path.
    for (const QString& text : set)
        if (text == StartupCheck::kMissingStatus || text.startsWith(QStringLiteral("Не найден"))) said << text;
    const QStringList after = {page.databasePathBox()->text(), page.backupPathBox()->text(),
                               page.bupBox()->isChecked() ? "BUP" : "", page.indBox()->isChecked() ? "IND" : ""};
    said << (after == before ? "boxes as shown" : after.join(" | "));
    return said;
}

TEST(StartupCheck, aSettingsFileThatTurnedUnreadableIsNamedAndNothingIsTakenFromIt) {
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    for (int i = 0; i < causes.size(); ++i) {
        SCOPED_TRACE(causes.at(i).label);
        const std::optional<QStringList> said = forCause(i, checkAfterTheFileTurnedUnreadable);
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, (QStringList{"1", "named", "", "says what to do", "1", "on A", "folder A", "path A", "its status",
                                      "unreadable on the line", "boxes as shown"}));
    }
}

// What the start-up check finds when the Settings page's read fails: the
// database, no database (its box), or the database without the LIKE module
// (its text a second later).
enum class Found { Database, NoDatabase, NoLikeModule };

// Settings.ini cannot be read for a moment, right after the start-up check
// read it: the Settings page's read of BUP fails, and its text (the file and
// why) is on the status line for the user to see and stays there; none of
// the check's later texts ("БД успешно подключена", "БД не найдена...", the
// LIKE module's) hides it. The BUP box stays as it was; IND, read when the
// file is readable again, is shown.
QStringList bupReadWhileUnreadable(int index, Found found) {
    struct ModuleBack {
        ~ModuleBack() { useBuiltLikeModule(); }
    } moduleBack;
    if (found == Found::NoLikeModule) setLikeExtensionPath(QString());
    Shell s(found != Found::NoDatabase);
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    const QByteArray bytes =
        s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=1\r\nIND=1\r\n").arg(s.env.folder())).toUtf8();
    if (found == Found::NoDatabase) s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.window->runStartupActions();
    QString reason;
    if (!makeUnreadable(path, index, &reason)) return {"not made unreadable"};
    QStringList onTheLine;
    for (int ms = 0; ms < 3000; ms += 100) {
        s.env.clock.advance(100);
        if (ms == 0 && !putBack(path, bytes)) return {"not put back"};
        if (onTheLine.isEmpty() || onTheLine.last() != s.window->statusLine()->text())
            onTheLine << s.window->statusLine()->text();
    }
    const QString told = SettingsPage::kUnreadableText.arg(QDir::toNativeSeparators(path), reason);
    const SettingsPage& page = s.window->settingsPage();
    return {onTheLine.contains(told) ? "seen" : onTheLine.join(" | "), onTheLine.last() == told ? "stays" : "",
            QString::number(s.window->startupCheck().lastResult()), page.bupBox()->isChecked() ? "BUP" : "",
            page.indBox()->isChecked() ? "IND" : "", QString::number(s.env.boxes.shown().size())};
}

TEST(SettingsPage, aReadBackThatCannotReadTheFileIsSeenOnTheStatusLine) {
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    for (const Found found : {Found::Database, Found::NoDatabase, Found::NoLikeModule}) {
        SCOPED_TRACE(found == Found::Database ? "the database" : found == Found::NoDatabase ? "no database"
                                                                                            : "no LIKE module");
        for (int i = 0; i < causes.size(); ++i) {
            SCOPED_TRACE(causes.at(i).label);
            const std::optional<QStringList> said =
                forCause(i, [found](int index) { return bupReadWhileUnreadable(index, found); });
            ASSERT_TRUE(said);
            EXPECT_EQ(*said, (QStringList{"seen", "stays", found == Found::NoDatabase ? "1" : "0", "", "IND",
                                          found == Found::NoDatabase ? "1" : "0"}));
        }
    }
}

// With a readable file the Part's texts stand: a read-back that could read
// the file leaves the check's texts alone, also where an earlier pass's
// read-back could not read it.
TEST(SettingsPage, aReadableFileKeepsTheStartupTexts) {
    Shell s;
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    const QByteArray bytes =
        s.settings(QStringLiteral("[Main]\r\nBase_Path=\r\nBUP=1\r\nIND=0\r\n")).toUtf8();
    s.window->runStartupActions();
    QString reason;
    ASSERT_TRUE(makeUnreadable(path, 2, &reason));  // a folder
    s.env.clock.advance(100);
    ASSERT_TRUE(putBack(path, bytes));
    s.env.clock.advance(2000);
    ASSERT_TRUE(s.env.shared.mesO.text().startsWith(QStringLiteral("Не удалось прочитать файл настроек")));
    // The next pass, with the file readable all along.
    s.env.dialogs.queueFile(makeSource(s.env, QStringLiteral("Копия.mdb"), QStringLiteral("новая")));
    s.window->settingsPage().importButton()->click();
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("Не найден путь к БД. Используется путь по умолчанию"));
    s.env.clock.advance(500);
    EXPECT_EQ(s.env.shared.mesO, QStringLiteral("БД успешно подключена"));
    EXPECT_TRUE(s.window->settingsPage().bupBox()->isChecked());
}

// The texts the status line gets for an unreadable settings file and for a
// save stored in part show whole.
TEST(StatusLine, theTextsOfUnreadableOrPartlySavedSettingsFit) {
    Shell s;
    s.start();
    s.window->show();
    for (const QString& text : {StartupCheck::kUnreadableStatus, kPartlySavedStatus}) {
        s.env.shared.mesO = text;
        s.env.clock.advance(1000);
        ASSERT_EQ(s.window->statusLine()->text(), text);
        for (const ClippedText& c : clippedTexts(s.window.get()))
            EXPECT_NE(c.control, QStringLiteral("StatusLine")) << c.describe().toStdString();
    }
}

// The renumbering at the close finds Settings.ini unreadable (an I/O error
// as it begins) where it looks for the database the file names: its box
// names the file, and the status line keeps what it said; it is not blanked.
TEST(TableReindexer, settingsUnreadableAtItsStartLeaveTheStatusLineAsItWas) {
    Shell s(false);
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    s.settings(QStringLiteral("[Main]\r\nBUP=0\r\nIND=1\r\n"));
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    s.start();
    const QString before = s.window->statusLine()->text();
    ASSERT_EQ(before, StartupCheck::kMissingStatus);
    const IndexProgressWindow& progress = s.window->indexProgressWindow();
    IniFile::setFaultSeam([&](const QString& step, const QString& at) {
        return step == QStringLiteral("opening") && at == path && progress.isVisible() ? qt_error_string(EIO) : QString();
    });
    QString atTheBox;
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"),
                       [&] { atTheBox = s.window->statusLine()->text(); });
    s.window->close();
    IniFile::setFaultSeam(nullptr);
    EXPECT_TRUE(s.window->isClosedForGood());
    ASSERT_EQ(s.env.boxes.shown().size(), 2u);
    EXPECT_EQ(s.env.boxes.shown().back().text,
              fillText(TableReindexer::kUnreadableText, {QDir::toNativeSeparators(path), qt_error_string(EIO)}));
    EXPECT_EQ(atTheBox, before);
    EXPECT_EQ(s.env.shared.mesO, before);
}

}  // namespace
}  // namespace velmora::test
