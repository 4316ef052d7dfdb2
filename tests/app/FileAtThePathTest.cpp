#include "TwoInstances.h"

#include "app/SettingsPage.h"
#include "forms/parts/PartEditForm.h"
#include "support/StockRows.h"
#include "support/SwapDatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const Category kChips = Category::Chips;
const QString kGroup = QStringLiteral("Логика «ТТЛ» d'Arc 😀");

// The database folder two instances share, with one Chips part, and a backup
// of it in which that part has another stock and comment, and a second part.
struct SharedDesk {
    SharedDesk() {
        insertGroup(file, 2, kGroup, QStringLiteral("Chips"), {"U;В"});
        insertPart(file, QStringLiteral("Chips"), 2, QStringLiteral("ЛА3 «Т» 😀"), kGroup, 12,
                   QStringLiteral("ящик №1"), {"5"});
        backup = file.folder() + QStringLiteral("Копия склада; 😀.mdb");
        EXPECT_TRUE(QFile::copy(file.dbPath(), backup));
        const QString connection = connectionStringFor(backup);
        Database db(connection);
        EXPECT_EQ(db.open(), DbCode::Ok);
        EXPECT_TRUE(db.execute(QStringLiteral("UPDATE Chips SET Val=40, Comment='из «копии»' WHERE ID=2")).ok());
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO Chips SELECT 3,'NE555',UGR,7,'вторая',Par1,Par2,Par3,Par4,"
                                              "Par5,Par6,Par7,Par8,Par9,Par10 FROM Chips WHERE ID=2"))
                        .ok());
    }
    // A column of the part at ID 2 in the file at the path and in the one
    // an import moved aside.
    QString atPath(const QString& column) {
        return file.scalar(QStringLiteral("SELECT %1 FROM Chips WHERE ID=2").arg(column));
    }
    QString aside(const QString& column) const {
        const QStringList moved = QDir(file.folder() + QStringLiteral("moved_bases")).entryList({"*.mdb"}, QDir::Files);
        if (moved.size() != 1) return QStringLiteral("<%1 files moved aside>").arg(moved.size());
        const QString connection = connectionStringFor(file.folder() + QStringLiteral("moved_bases/") + moved.first());
        Database db(connection);
        if (db.open() != DbCode::Ok) return {};
        return db.query(QStringLiteral("SELECT %1 FROM Chips WHERE ID=2").arg(column)).fields(0).value(0);
    }
    // `instance` imports the backup into the shared folder, moving the file there aside.
    void importFrom(Instance& instance) {
        instance.env.writeFile(QStringLiteral("Setup.ini"), QStringLiteral("[Main]\r\nBase_Path=%1\r\n").arg(file.folder()));
        instance.env.dialogs.queueFile(backup);
        instance.window->settingsPage().importButton()->click();
        ASSERT_EQ(instance.env.shared.mesO, QStringLiteral("База данных импортирована успешно"));
    }

    TestEnv file;
    QString backup;
};

// Another program puts a backup in the place of the shared file (copied
// over it, or imported by another instance, which moves it aside): it runs
// in a process of its own, so nothing of it reaches this one but the files.
void anotherProgramSwaps(SharedDesk& desk, Swap how) { swapDatabaseFile(desk.file.dbPath(), how, desk.backup); }

const Swap kOtherPrograms[] = {Swap::Replaced, Swap::MovedAside};

// A lists; another program puts a backup in the file's place. A's change of
// the part it listed goes into the file now at the path (the part there
// still shows what A listed), not the one moved aside, and A's refresh lists
// the file at the path.
TEST(FileAtThePath, AChangeAfterTheFileWasReplacedGoesIntoTheFileAtThePath) {
    for (const Swap how : kOtherPrograms) {
        SCOPED_TRACE(swapName(how));
        SharedDesk desk;
        Instance a(desk.file.folder(), false);
        a.listParts(kChips);
        ASSERT_EQ(a.page(kChips).table()->rowCount(), 1);
        anotherProgramSwaps(desk, how);
        a.command(kChips, 2, 3);
        ASSERT_EQ(a.chosen, QStringList{QStringLiteral("Обнулить кол-во")});
        a.env.clock.advance(CategoryPage::kStatementDelayMs);
        EXPECT_EQ(desk.atPath(QStringLiteral("Val")), QStringLiteral("0"));
        if (how == Swap::MovedAside) EXPECT_EQ(desk.aside(QStringLiteral("Val")), QStringLiteral("12"));
        EXPECT_EQ(a.env.shared.mesO, a.page(kChips).texts().changeDone);
        a.env.clock.advance(CategoryPage::kRefreshDelayMs);
        a.seeStatus();
        EXPECT_EQ(a.page(kChips).table()->rowCount(), 2);
        EXPECT_EQ(a.cellsOf(kChips, 2).value(3), QStringLiteral("из «копии»"));
        EXPECT_EQ(a.statusLine(), a.page(kChips).texts().listReceived);
    }
}

// A opens the editing form on the part it listed; another program puts a
// backup in the file's place. A's save goes into the file at the path, never
// the one moved aside.
TEST(FileAtThePath, ASaveAfterTheFileWasReplacedGoesIntoTheFileAtThePath) {
    for (const Swap how : kOtherPrograms) {
        SCOPED_TRACE(swapName(how));
        SharedDesk desk;
        Instance a(desk.file.folder(), false);
        a.listParts(kChips);
        a.command(kChips, 2, 2);
        PartEditForm* form = a.page(kChips).partEditForm();
        ASSERT_TRUE(form->isVisible());
        a.env.clock.advance(1300);
        ASSERT_TRUE(form->isPreset());
        anotherProgramSwaps(desk, how);
        auto* comment = form->findChild<QLineEdit*>(QStringLiteral("CommentBox"));
        ASSERT_NE(comment, nullptr);
        const QString typed = QStringLiteral("Исправлено «ёж» 'x' 😀");
        comment->setText(typed);
        form->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        a.env.clock.advance(PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs);
        a.seeStatus();
        EXPECT_EQ(desk.atPath(QStringLiteral("Comment")), typed);
        EXPECT_EQ(desk.atPath(QStringLiteral("Val")), QStringLiteral("40"));
        if (how == Swap::MovedAside) EXPECT_EQ(desk.aside(QStringLiteral("Comment")), QStringLiteral("ящик №1"));
        EXPECT_EQ(a.statusLine(), QStringLiteral("Параметры микросхемы успешно исправлены"));
    }
}

// Another instance's import through its own window, the whole way: A's next
// change goes into the imported file.
TEST(FileAtThePath, AChangeAfterAnotherInstancesImportGoesIntoTheImportedFile) {
    SharedDesk desk;
    Instance a(desk.file.folder(), false);
    a.listParts(kChips);
    {
        Instance b(desk.file.folder(), false);
        desk.importFrom(b);
    }
    a.command(kChips, 2, 3);
    a.env.clock.advance(CategoryPage::kStatementDelayMs);
    EXPECT_EQ(desk.atPath(QStringLiteral("Val")), QStringLiteral("0"));
    EXPECT_EQ(desk.aside(QStringLiteral("Val")), QStringLiteral("12"));
    EXPECT_EQ(a.env.shared.mesO, a.page(kChips).texts().changeDone);
}

// A change chosen just before this instance imports a backup itself runs after
// the import: it writes into neither file, says it could not connect, and the
// refresh lists the imported file.
TEST(FileAtThePath, AChangeScheduledBeforeThisInstancesOwnImportWritesNothing) {
    SharedDesk desk;
    Instance a(desk.file.folder(), false);
    a.listParts(kChips);
    a.command(kChips, 2, 3);
    desk.importFrom(a);
    a.env.clock.advance(CategoryPage::kStatementDelayMs);
    EXPECT_EQ(desk.atPath(QStringLiteral("Val")), QStringLiteral("40"));
    EXPECT_EQ(desk.aside(QStringLiteral("Val")), QStringLiteral("12"));
    a.env.clock.advance(CategoryPage::kRefreshDelayMs);
    EXPECT_EQ(a.page(kChips).table()->rowCount(), 2);
    EXPECT_EQ(a.cellsOf(kChips, 2).value(2), QStringLiteral("40"));
    EXPECT_EQ(a.env.shared.mesO, a.page(kChips).texts().listStatus(DbCode::ConnectFailed));
}

}  // namespace
}  // namespace velmora::test
