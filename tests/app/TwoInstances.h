#pragma once

#include "AppTestSupport.h"

#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "support/FormProbes.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// One running copy of the program: its own program folder whose Settings.ini
// points at the shared database folder, its own clock, boxes and main window.
struct Instance {
    Instance(const QString& databaseFolder, bool renumberAtExit)
        : env(false), watched(env.boxes), ctx{env.clock, watched, env.dialogs, env.shared, env.folder()} {
        env.writeFile(QStringLiteral("Settings.ini"),
                      QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=1\r\nIND=%2\r\n")
                          .arg(databaseFolder, renumberAtExit ? QStringLiteral("1") : QStringLiteral("0")));
        window = std::make_unique<MainWindow>(ctx);
        window->setMenuRunner([this](QMenu& menu, const QPoint&) {
            const QList<QAction*> items = menu.actions();
            chosen << (menuAnswer >= 0 && menuAnswer < items.size() ? items.at(menuAnswer)->text() : QString());
            return menuAnswer;
        });
        window->runStartupActions();
        env.clock.advance(1100);
    }
    CategoryPage& page(Category c) const { return *static_cast<CategoryPage*>(window->categoryPage(c)); }
    QString statusLine() const { return window->statusLine()->text(); }
    // Lets the status line copy the newest text.
    void seeStatus() { env.clock.advance(1000); }

    void listParts(Category c) {
        page(c).partsListButton()->click();
        env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
    }
    void listGroups(Category c) {
        page(c).groupsListButton()->click();
        env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
    }
    int idCell(Category c) const { return descriptor(c).isValueVariant() ? 13 : 14; }
    // The listed row whose ID cell holds `id`, -1 for none.
    int rowOf(Category c, int id) const {
        StockTable* t = page(c).table();
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->rowCells(r).value(idCell(c)) == QString::number(id)) return r;
        return -1;
    }
    QStringList cellsOf(Category c, int id) const {
        const int r = rowOf(c, id);
        return r < 0 ? QStringList() : page(c).table()->rowCells(r);
    }
    // The first cell of each listed row, in the order of the IDs given.
    QStringList firstCells(Category c, std::initializer_list<int> ids) const {
        QStringList out;
        for (int id : ids) out << cellsOf(c, id).value(0);
        return out;
    }
    // Selects the listed row of `id`, right-clicks it and picks the parts
    // menu's item `item`; the choice reaches the page from the event loop.
    void command(Category c, int id, int item) {
        const int r = rowOf(c, id);
        ASSERT_GE(r, 0) << "no listed row with ID " << id;
        menuAnswer = item;
        page(c).clickTableRow(0, r);
        page(c).clickTableRow(1, r);
        env.clock.advance(0);
    }
    // The user's close, run through the shut-down sequence to its end.
    void closeAndRun() {
        window->close();
        for (int step = 0; step < 5000 && !window->isClosedForGood(); ++step) env.clock.advance(10);
        EXPECT_TRUE(window->isClosedForGood());
    }

    TestEnv env;
    WatchedBoxes watched;
    AppContext ctx;
    std::unique_ptr<MainWindow> window;
    int menuAnswer = -1;
    QStringList chosen;  // the menu items picked, by their texts
};

}  // namespace velmora::test
