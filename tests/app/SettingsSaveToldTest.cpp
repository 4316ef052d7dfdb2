#include "AppTestSupport.h"
#include "SaveTexts.h"

#include "app/SettingsPage.h"
#include "app/ShutdownSequence.h"
#include "app/StartupCheck.h"
#include "database/StatementMask.h"
#include "paths/ResolvedPath.h"
#include "platform/IniFile.h"
#include "platform/NotIniFiles.h"
#include "support/AsUnprivileged.h"
#include "support/IniFault.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {
namespace {

const QString kPartly = QStringLiteral("Настройки сохранены не полностью!");
const QString kNotSaved = QStringLiteral("Настройки не сохранены!");
// The ways the IND write, half a second after the press, fails once the
// press has stored the folders and BUP: the write itself fails (a failing
// disk), or the file cannot be read for a moment (an I/O error, the right to
// read it taken away, tried by a user who then may not read it), and is
// readable again by the time the user has answered the box.
// The user may also leave the box open past the moment SettingsSaved was
// due: it comes once the box is answered.
struct IndFailure {
    const char* label;
    int cause;  // the unreadableIniFiles cause, -1 for the write's own failure
    bool boxHeld = false;
};
void PrintTo(const IndFailure& f, std::ostream* os) { *os << f.label; }

// What a save whose IND write fails did, in words.
QStringList saveWithIndFailing(const IndFailure& f) {
    // Each request's end, as it ends: also those the window's end ends.
    bool answered = false;
    QStringList ends;
    Shell s;
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    const QString old = s.env.folder() + QStringLiteral("Склад «прежний»/");
    const QString chosen = s.env.folder() + QStringLiteral("Склад 'новый' 📦/");
    for (const QString& folder : {old, chosen})
        if (!QDir().mkpath(folder) || !makeDatabase(folder + QStringLiteral("Korvane.mdb"))) return {"not made"};
    s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/старые копии\r\nBUP=0\r\nIND=0\r\n").arg(old));
    SettingsPage& page = s.window->settingsPage();
    int saved = 0;
    QObject::connect(&page, &PageBase::pageEvent,
                     [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
    QObject::connect(&s.env.shared.requests, &UserRequests::ended, [&](bool failed) {
        ends << QStringLiteral("%1 %2").arg(failed ? "failed" : "done", answered ? "after the box" : "before it");
    });
    s.start();
    if (s.window->startupCheck().databaseFolder() != old) return {"not started"};

    page.databasePathBox()->setText(chosen);
    page.backupPathBox()->setText(QStringLiteral("/копии «склада» 😀"));
    page.bupBox()->click();
    page.indBox()->click();
    std::optional<IniFault> fault;
    if (f.cause < 0) fault.emplace(QStringLiteral("commit"), QStringLiteral("Ошибка ввода-вывода «диска»"), 2);
    QString statusAtBox;
    QString reason = QStringLiteral("Ошибка ввода-вывода «диска»");
    s.env.boxes.expect(BoxAnswer::Ok, kPartly, [&] {
        statusAtBox = s.env.shared.mesO;
        if (f.boxHeld) {
            s.env.clock.advance(1000);
            if (saved != 0) statusAtBox = QStringLiteral("SettingsSaved behind the box");
        }
        IniFile::setFaultSeam(nullptr);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        answered = true;
    });
    page.saveButton()->click();
    // The folders and BUP are in the file now; then it cannot be read.
    if (f.cause >= 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {"not read"};
        const UnreadableIniFile cause = unreadableIniFiles(file.readAll()).at(f.cause);
        file.close();
        reason = cause.reason;
        if (!cause.make(path)) return {"not made unreadable"};
    }
    QStringList onTheLine;
    for (int ms = 0; ms < 3000; ms += 100) {
        s.env.clock.advance(100);
        if (onTheLine.isEmpty() || onTheLine.last() != s.window->statusLine()->text())
            onTheLine << s.window->statusLine()->text();
    }
    fault.reset();
    const std::vector<BoxRequest>& boxes = s.env.boxes.shown();
    const QString told = kPartly +
                         QStringLiteral("\r\nСохранено: «Путь к БД», «Путь к резервной копии», «Создавать резервную "
                                        "копию перед выходом из программы».\r\nНе сохранено: «Индексировать таблицы "
                                        "перед выходом из программы».\r\n") +
                         (f.cause < 0 ? couldNotWrite(path, reason) : couldNotRead(path, reason));
    QStringList said = {QString::number(boxes.size()),
                        boxes.empty() ? QString() : boxes.front().text == told ? "told" : boxes.front().text,
                        boxes.empty() ? QString() : boxes.front().caption,
                        statusAtBox,
                        onTheLine.contains(kPartlySavedStatus) ? "seen" : onTheLine.join(" | "),
                        QString::number(saved),
                        ends.join(", "),
                        s.window->startupCheck().databaseFolder() == chosen ? "new folder" : "old folder",
                        s.env.shared.driverSql == connectionStringFor(chosen + QStringLiteral("Korvane.mdb"))
                            ? "new database" : s.env.shared.driverSql,
                        s.settingsLines().join(" | "),
                        page.databasePathBox()->text() == chosen ? "box new folder" : page.databasePathBox()->text(),
                        page.indBox()->isChecked() ? "IND ticked" : "IND not ticked"};
    // What was not stored is stored by the next save, and it says so.
    page.saveButton()->click();
    s.env.clock.advance(600);
    said << s.env.shared.mesO.text() << s.settingsLines().filter(QStringLiteral("IND")).join(" | ");
    return said;
}

// The IND write fails after the press stored the folders and BUP. The box
// names what the file holds and what it does not, with why; the status line
// says the settings were saved in part; SettingsSaved still comes, so the
// program goes on with the database folder the file now names; the save
// ends as failed only after the box, so a close made before it stays. The
// IND box keeps what the user set, and the next save stores it.
TEST(SettingsPage, aSaveTellsWhatItStoredWhenIndFailsAfterTheRest) {
    const IndFailure failures[] = {{"the write fails", -1},
                                   {"the write fails, the box held open for a second", -1, true},
                                   {"an I/O error", 4},
                                   {"a file the user may not read", 5}};
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    ASSERT_EQ(QString::fromUtf8(causes.at(4).label), QStringLiteral("an I/O error"));
    ASSERT_TRUE(causes.at(5).unprivileged);
    for (const IndFailure& f : failures) {
        SCOPED_TRACE(f.label);
        const std::optional<QStringList> said =
            f.cause == 5 ? asUnprivileged([&f] { return saveWithIndFailing(f); })
                         : std::optional<QStringList>(saveWithIndFailing(f));
        ASSERT_TRUE(said);
        const QString chosen = QStringLiteral("Склад 'новый' 📦/");
        ASSERT_EQ(said->size(), 14) << said->join(" ¦ ").toStdString();
        EXPECT_EQ(said->mid(0, 9), (QStringList{"1", "told", "Ошибка", kPartlySavedStatus, "seen", "1",
                                                "done after the box, failed after the box", "new folder",
                                                "new database"}));
        const QStringList lines = said->at(9).split(QStringLiteral(" | "));
        EXPECT_TRUE(lines.size() == 5 && lines.at(1).startsWith(QStringLiteral("Base_Path=")) &&
                    lines.at(1).endsWith(chosen))
            << said->at(9).toStdString();
        EXPECT_EQ(lines.mid(2), (QStringList{"Backup_Path=/копии «склада» 😀", "BUP=1", "IND=0"}));
        EXPECT_EQ(said->mid(10), (QStringList{"box new folder", "IND ticked", SettingsPage::kSavedText, "IND=1"}));
    }
}

// The causes of unreadableIniFiles where a regular file is at the name and
// reading it fails: one past the bound, an I/O error, no right to read it.
QList<int> filesThatCannotBeRead() {
    QList<int> indexes;
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    for (int i = 0; i < causes.size(); ++i) {
        const QString label = QString::fromUtf8(causes.at(i).label);
        if (label == QLatin1String("a file past the bound") || label == QLatin1String("an I/O error") ||
            causes.at(i).unprivileged)
            indexes << i;
    }
    return indexes;
}

// A save whose file cannot be read when "Сохранить настройки" is pressed
// says that: the file could not be read, why, and what to do; not that it
// could not be written. Nothing is written and nothing goes on as saved.
QStringList saveIntoUnreadable(int index) {
    Shell s;
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBackup_Path=/копии\r\nBUP=0\r\nIND=0\r\n").arg(s.env.folder()));
    SettingsPage& page = s.window->settingsPage();
    int saved = 0;
    QObject::connect(&page, &PageBase::pageEvent,
                     [&saved](int n, const QVariant&) { saved += n == SettingsPage::kSettingsSaved; });
    s.start();
    const UnreadableIniFile cause =
        unreadableIniFiles(s.env.readFile(QStringLiteral("Settings.ini")).toUtf8()).at(index);
    if (!QFile::remove(path) || !cause.make(path)) return {"not made"};
    const QString before = whatIsAt(path);
    page.bupBox()->click();
    page.backupPathBox()->setText(QStringLiteral("/копии «склада» 😀"));
    s.env.boxes.expect(BoxAnswer::Ok, kNotSaved);
    page.saveButton()->click();
    s.env.clock.advance(2000);
    IniFile::setFaultSeam(nullptr);
    const std::vector<BoxRequest>& boxes = s.env.boxes.shown();
    const QString told = kNotSaved + QStringLiteral("\r\n") + couldNotRead(path, cause.reason);
    return {QString::number(boxes.size()), boxes.empty() ? QString() : boxes.front().text == told ? "told" : boxes.front().text,
            s.env.shared.mesO.text(), QString::number(saved), whatIsAt(path) == before ? "as it was" : "changed"};
}

TEST(SettingsPage, aSaveIntoAFileThatCannotBeReadSaysItCouldNotReadIt) {
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    ASSERT_EQ(filesThatCannotBeRead().size(), 3);
    for (const int i : filesThatCannotBeRead()) {
        SCOPED_TRACE(causes.at(i).label);
        const std::optional<QStringList> said = causes.at(i).unprivileged
                                                    ? asUnprivileged([i] { return saveIntoUnreadable(i); })
                                                    : std::optional<QStringList>(saveIntoUnreadable(i));
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, (QStringList{"1", "told", SettingsPage::kNotSavedText, "0", "as it was"}));
    }
}

// The backup folder chosen at the close cannot be stored because the file
// cannot be read by then: the box says it could not be read, not written;
// the close then names the file it cannot read and ends.
QStringList closeWithUnreadableAtTheChooser(int index) {
    Shell s;
    const QString path = s.env.folder() + QStringLiteral("Settings.ini");
    const QString copies = s.env.folder() + QStringLiteral("Копии «склада» 😀");
    if (!QDir().mkpath(copies)) return {"no folder"};
    s.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=1\r\nIND=0\r\n").arg(s.env.folder()));
    s.start();
    QString reason;
    bool made = false;
    s.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Включено резервное копирование"));
    s.env.dialogs.queueFolder(copies, [&] {
        const UnreadableIniFile cause =
            unreadableIniFiles(s.env.readFile(QStringLiteral("Settings.ini")).toUtf8()).at(index);
        reason = cause.reason;
        made = QFile::remove(path) && cause.make(path);
    });
    s.env.boxes.expect(BoxAnswer::Ok, kNotSaved);
    s.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Не удалось прочитать файл настроек"));
    s.window->close();
    s.env.clock.advance(600);
    IniFile::setFaultSeam(nullptr);
    if (!made) return {"not made"};
    const std::vector<BoxRequest>& boxes = s.env.boxes.shown();
    QStringList said = {QString::number(boxes.size()), s.window->isClosedForGood() ? "closed" : "open"};
    if (boxes.size() == 3) {
        said << (boxes.at(1).text == kNotSaved + QStringLiteral("\r\n") + couldNotRead(path, reason) ? "told"
                                                                                                   : boxes.at(1).text);
        said << (boxes.at(2).text ==
                         ShutdownSequence::kUnreadableText.arg(QDir::toNativeSeparators(path), reason)
                     ? "named"
                     : boxes.at(2).text);
    }
    return said;
}

TEST(ShutdownSequence, aBackupFolderThatCannotBeStoredForAnUnreadableFileSaysItCouldNotReadIt) {
    const QList<UnreadableIniFile> causes = unreadableIniFiles({});
    ASSERT_EQ(filesThatCannotBeRead().size(), 3);
    for (const int i : filesThatCannotBeRead()) {
        SCOPED_TRACE(causes.at(i).label);
        const std::optional<QStringList> said =
            causes.at(i).unprivileged ? asUnprivileged([i] { return closeWithUnreadableAtTheChooser(i); })
                                      : std::optional<QStringList>(closeWithUnreadableAtTheChooser(i));
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, (QStringList{"3", "closed", "told", "named"}));
    }
}

}  // namespace
}  // namespace velmora::test
