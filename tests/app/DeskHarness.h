/*
 * Builds a main window over a database seeded with one group and two parts per category, and
 * drives it through button clicks, key presses and a manually advanced clock. The constructor
 * seeds the rows before starting the shell, so tests begin with a shown window and then list,
 * select and read back rows by category.
 */
#pragma once

#include "AppTestSupport.h"

#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "support/StockRows.h"

#include <QPushButton>
#include <QTest>

#include <string>

#include <vector>

namespace velmora::test {

// The apostrophe ends an SQL literal unless escaped, and the emoji takes two QChars, so quoting
// and length mistakes show up.
inline const QString kGroup = QStringLiteral("Г'руппа «Ёж» 😀");
inline const QString kShortComment = QStringLiteral("ок");
// Far wider than the comment column.
inline const QString kLongComment =
    QStringLiteral("Комментарий «в кавычках» с 'апострофом' и 😀, ") + QString(QStringLiteral("длинный текст ")).repeated(12);

// The real main window; every category page lists two parts of one group.
struct Desk {
    Desk() : shell(true, false) {
        for (const CategoryDescriptor& d : categories()) {
            insertGroup(shell.env, 10 + d.pageIndex, kGroup, d.table, {QStringLiteral("U;В")});
            insertPart(shell.env, d.table, 2, QStringLiteral("Д'Арк «Ёж»"), kGroup, 12, kLongComment,
                       {QStringLiteral("4700"), QStringLiteral("0.25")});
            insertPart(shell.env, d.table, 3, QStringLiteral("Простой"), kGroup, 7, kShortComment,
                       {QStringLiteral("1000"), QStringLiteral("1")});
        }
        // The lambda captures this, so a Desk must stay at its address; answer is read when a menu
        // opens, so set it beforehand.
        shell.window->setMenuRunner([this](QMenu& menu, const QPoint& at) {
            menus.push_back(&menu);
            positions.push_back(at);
            return answer;
        });
        shell.start();
        shell.window->show();
    }

    MainWindow& window() const { return *shell.window; }
    CategoryPage* page(Category c) const { return static_cast<CategoryPage*>(window().categoryPage(c)); }
    CategoryPage* show(Category c) {
        window().pageContainer().selectPage(descriptor(c).pageIndex);
        return page(c);
    }
    void listParts(Category c) {
        show(c)->partsListButton()->click();
        // Parts need both delays to elapse, where listGroups waits for the first only.
        shell.env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
    }
    void listGroups(Category c) {
        show(c)->groupsListButton()->click();
        shell.env.clock.advance(CategoryPage::kListDelayMs);
    }
    // Selects, with the arrow keys only, the row whose cells hold `text`.
    int selectRowWith(Category c, const QString& text) {
        StockTable* table = page(c)->table();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_PageUp);
        // The row is checked before each Down, so a match in the third row takes two presses.
        // Without a match the selection has still moved.
        for (int i = 0; i < table->rowCount(); ++i) {
            if (table->rowCells(table->selectedRow()).contains(text)) return table->selectedRow();
            QTest::keyClick(table, Qt::Key_Down);
        }
        return -1;
    }
    QString partField(Category c, int id, const QString& column) {
        // Column and table go into the SQL unquoted, so pass only known names.
        return shell.env.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3")
                                    .arg(column, descriptor(c).table, QString::number(id)));
    }

    Shell shell;
    // Recorded pointers are not owned here.
    std::vector<QMenu*> menus;
    std::vector<QPoint> positions;
    int answer = -1;
};

inline std::string caseName(Category c, const char* what) {
    return (descriptor(c).table + QLatin1Char(' ') + QString::fromUtf8(what)).toStdString();
}

}  // namespace velmora::test
