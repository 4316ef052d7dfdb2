#pragma once

#include "DeskHarness.h"

#include "pages/CategoryPage.h"
#include "pages/StockTable.h"

#include <QTest>

namespace velmora::test {

// Lists the groups or the parts of `category`, selects the row that holds
// `rowText`, chooses menu item `item` with the Menu key and lets the form or
// dialog it opens settle. Returns false when no row holds the text.
inline bool chooseFromRowMenu(Desk& desk, Category category, bool groups, const QString& rowText, int item,
                              int settleMs = 1000) {
    if (groups)
        desk.listGroups(category);
    else
        desk.listParts(category);
    StockTable* table = desk.page(category)->table();
    bool found = false;
    for (int i = 0; i < table->rowCount() && !found; ++i) {
        if (!table->rowCells(i).contains(rowText)) continue;
        table->selectRow(i);
        found = true;
    }
    if (!found) return false;
    desk.answer = item;
    QTest::keyClick(table, Qt::Key_Menu);
    desk.shell.env.clock.advance(settleMs);
    return true;
}

}  // namespace velmora::test
