#include "PageHarness.h"

#include "support/SwapDatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

constexpr int kStatement = CategoryPage::kStatementDelayMs;
constexpr int kRefresh = CategoryPage::kRefreshDelayMs;
constexpr int kZero = 3;  // parts menu: "Обнулить кол-во"

// A page listing one part, and a backup of its file that holds the same part
// with another stock and comment, and one part more.
struct ReplacedFileHarness {
    explicit ReplacedFileHarness(Category c) : h(c) {
        const bool value = h.d.isValueVariant();
        h.addGroup(2, "Реле «РЭС» d'Arc 😀", h.d.table, {"U;В", "I;мА"});
        h.addPart(2, value ? "-" : "РЭС-9 'А' «1»", "Реле «РЭС» d'Arc 😀", 5, "ящик «верх»", {"4700", "0.25"});
        backup = h.env.folder() + "Резервные копии; склад/Korvane.mdb";
        EXPECT_TRUE(QDir().mkpath(h.env.folder() + "Резервные копии; склад"));
        EXPECT_TRUE(QFile::copy(h.env.dbPath(), backup));
        const QString connection = connectionStringFor(backup);
        Database db(connection);
        EXPECT_EQ(db.open(), DbCode::Ok);
        EXPECT_TRUE(db.execute(fillText("UPDATE %1 SET Val=50, Comment='из «копии» 😀' WHERE ID=2", {h.d.table})).ok());
        EXPECT_TRUE(db.execute(fillText("INSERT INTO %1 SELECT 3,Nam,UGR,7,'вторая',Par1*10,Par2,Par3,Par4,Par5,Par6,"
                                        "Par7,Par8,Par9,Par10 FROM %1 WHERE ID=2",
                                        {h.d.table}))
                        .ok());
    }
    // What the file moved aside holds at ID 2, "" when there is none.
    QString asideField(const QString& column) const {
        if (aside.isEmpty()) return {};
        const QString connection = connectionStringFor(aside);
        Database db(connection);
        if (db.open() != DbCode::Ok) return {};
        return db.query(fillText("SELECT %1 FROM %2 WHERE ID=2", {column, h.d.table})).fields(0).value(0);
    }
    void swap(Swap how) {
        this->how = how;
        aside = swapDatabaseFile(h.env.dbPath(), how, backup);
        ASSERT_EQ(aside.isEmpty(), how == Swap::Replaced);
    }
    int idCell() const { return h.d.isValueVariant() ? 13 : 14; }
    QStringList listedIds() const { return h.column(idCell()); }
    // The old part in the menu, and `command` chosen for it.
    void commandOnListedPart(int command) {
        const int row = h.rowWithCell(idCell(), "2");
        ASSERT_GE(row, 0);
        h.openMenuOn(row);
        h.page->pageCommand(command);
    }

    PageHarness h;
    QString backup;
    QString aside;
    Swap how = Swap::Replaced;
};

const Swap kSwaps[] = {Swap::Replaced, Swap::MovedAside, Swap::Gone};
const Category kCategories[] = {Category::Others, Category::Resistors};

// `test` on a named and a value page that has listed its part, once for each
// way the file can be put out of its place.
void forEachPageAndSwap(const std::function<void(ReplacedFileHarness&, Swap)>& test) {
    for (const Category c : kCategories) {
        for (const Swap how : kSwaps) {
            ReplacedFileHarness f(c);
            SCOPED_TRACE(f.h.d.table.toStdString() + ", " + swapName(how));
            f.h.listParts();
            ASSERT_EQ(f.listedIds(), QStringList{"2"});
            test(f, how);
        }
    }
}

// A list made after the file was replaced or moved aside shows the file at
// the path, or says it cannot connect as when the file is missing at start.
TEST(CategoryPageFileAtThePath, AListShowsTheFileAtThePath) {
    forEachPageAndSwap([](ReplacedFileHarness& f, Swap how) {
        f.swap(how);
        f.h.listParts();
        if (how == Swap::Gone) {
            EXPECT_EQ(f.h.rowCount(), 0);
            EXPECT_EQ(f.h.status(), f.h.page->texts().listStatus(DbCode::ConnectFailed));
            return;
        }
        EXPECT_EQ(f.listedIds(), (QStringList{"2", "3"}));
        EXPECT_EQ(f.h.status(), f.h.page->texts().listReceived);
        f.h.listGroups();
        EXPECT_EQ(f.h.rowCount(), 1);
    });
}

// A change chosen after the file was replaced or moved aside goes into the
// file at the path (the part there still shows what was listed), never into
// the one moved aside; with no file there it says it cannot connect.
TEST(CategoryPageFileAtThePath, AChangeGoesIntoTheFileAtThePath) {
    forEachPageAndSwap([](ReplacedFileHarness& f, Swap how) {
        f.swap(how);
        f.commandOnListedPart(kZero);
        f.h.env.clock.advance(kStatement);
        EXPECT_EQ(f.asideField("Val"), how == Swap::Replaced ? "" : "5");
        if (how == Swap::Gone) {
            EXPECT_EQ(f.h.status(), f.h.page->texts().listStatus(DbCode::ConnectFailed));
            f.h.env.clock.advance(kRefresh);
            EXPECT_EQ(f.h.rowCount(), 0);
            EXPECT_FALSE(QFile::exists(f.h.env.dbPath()));
            return;
        }
        EXPECT_EQ(f.h.partField(2, "Val"), "0");
        EXPECT_EQ(f.h.status(), f.h.page->texts().changeDone);
        f.h.env.clock.advance(kRefresh);
        EXPECT_EQ(f.listedIds(), (QStringList{"2", "3"}));
        EXPECT_EQ(f.h.status(), f.h.page->texts().listReceived);
    });
}

// A change scheduled before the file was replaced or moved aside writes
// nothing, into neither file, and says it could not connect; the refresh
// that follows lists the file at the path.
TEST(CategoryPageFileAtThePath, AChangeScheduledBeforeTheFileWasReplacedWritesNothing) {
    forEachPageAndSwap([](ReplacedFileHarness& f, Swap how) {
        f.commandOnListedPart(kZero);
        f.swap(how);
        f.h.env.clock.advance(kStatement);
        EXPECT_EQ(f.asideField("Val"), how == Swap::Replaced ? "" : "5");
        if (how != Swap::Gone) EXPECT_EQ(f.h.partField(2, "Val"), "50");
        EXPECT_EQ(f.h.status(), f.h.page->texts().listStatus(DbCode::ConnectFailed));
        f.h.env.clock.advance(kRefresh);
        EXPECT_EQ(f.listedIds(), how == Swap::Gone ? QStringList() : (QStringList{"2", "3"}));
        // The failure stays in view over the refreshed list.
        EXPECT_EQ(f.h.status(), f.h.page->texts().listStatus(DbCode::ConnectFailed));
    });
}

// A change scheduled before a list made the page's connection afresh (the
// file was replaced meanwhile) does not write through the new connection:
// its row was listed from the old file.
TEST(CategoryPageFileAtThePath, AChangeScheduledBeforeAListThatReconnectedWritesNothing) {
    for (const Category c : kCategories) {
        ReplacedFileHarness f(c);
        SCOPED_TRACE(f.h.d.table.toStdString());
        f.h.listParts();
        f.commandOnListedPart(kZero);
        f.swap(Swap::Replaced);
        f.h.page->partsListButton()->click();
        f.h.env.clock.advance(kStatement + CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
        EXPECT_EQ(f.h.partField(2, "Val"), "50");
        EXPECT_EQ(f.listedIds(), (QStringList{"2", "3"}));
        // Chosen again on the new list, it goes through.
        f.commandOnListedPart(kZero);
        f.h.env.clock.advance(kStatement);
        EXPECT_EQ(f.h.partField(2, "Val"), "0");
        EXPECT_EQ(f.h.status(), f.h.page->texts().changeDone);
    }
}

}  // namespace
}  // namespace velmora::test
