#pragma once

#include "database/StatementMask.h"
#include "model/Category.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "support/StockRows.h"
#include "support/TestEnv.h"

#include <QPushButton>
#include <QVariant>

#include <memory>

namespace velmora::test {

// One category page on a fresh database with the manual clock; records the
// page events it raises.
class PageHarness {
public:
    struct Event {
        int number;
        int value;
        bool operator==(const Event&) const = default;
    };

    explicit PageHarness(Category c, bool useDatabase = true) : d(descriptor(c)) {
        if (useDatabase) env.useDatabase();
        page = std::make_unique<CategoryPage>(env.ctx, d);
        QObject::connect(page.get(), &PageBase::pageEvent,
                         [this](int n, const QVariant& v) { events.push_back({n, v.toInt()}); });
    }

    TestEnv env;
    const CategoryDescriptor& d;
    std::unique_ptr<CategoryPage> page;
    std::vector<Event> events;

    const QString& status() const { return env.shared.mesO; }
    StockTable* table() const { return page->table(); }
    int rowCount() const { return table()->rowCount(); }
    QList<QStringList> tableRows() const {
        QList<QStringList> rows;
        for (int r = 0; r < rowCount(); ++r) rows << table()->rowCells(r);
        return rows;
    }
    // One column of the table, top to bottom.
    QStringList column(int c) const {
        QStringList out;
        for (const QStringList& row : tableRows()) out << row.value(c);
        return out;
    }

    // Both list buttons, waiting out their delays.
    void listParts() {
        page->partsListButton()->click();
        env.clock.advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
    }
    void listGroups() {
        page->groupsListButton()->click();
        env.clock.advance(CategoryPage::kListDelayMs);
    }
    // Selects the row and right-clicks it again: the click that asks for the menu.
    void openMenuOn(int row) {
        page->clickTableRow(0, row);
        page->clickTableRow(1, row);
    }
    int rowWithCell(int c, const QString& text) const {
        for (int r = 0; r < rowCount(); ++r)
            if (table()->rowCells(r).value(c) == text) return r;
        return -1;
    }

    // GS row; definitions missing from `defs` are "-", "NULL" stays SQL NULL.
    void addGroup(int id, const QString& name, const QString& category, QStringList defs) {
        insertGroup(env, id, name, category, std::move(defs));
    }
    // Part row of this page's table; parameters missing from `pars` are 0, "NULL" stays NULL.
    void addPart(int id, const QString& nam, const QString& ugr, int val, const QString& comment,
                 QStringList pars) {
        insertPart(env, d.table, id, nam, ugr, val, comment, std::move(pars));
    }
    QString partField(int id, const QString& column) {
        return env.scalar(fillText(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3"),
                                   {column, d.table, QString::number(id)}));
    }
};

}  // namespace velmora::test
