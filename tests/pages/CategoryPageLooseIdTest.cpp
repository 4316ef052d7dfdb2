#include "PageHarness.h"

#include "platform/NumberBox.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/LooseIdTable.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

constexpr int kStatement = CategoryPage::kStatementDelayMs;

struct Command {
    const char* name;
    int command;       // parts menu: 0 take, 1 put, 3 zero, 4 clear the comment, 5 delete
    QString quantity;  // take and put
};

const Command kCommands[] = {
    {"take", 0, "3"}, {"put", 1, "5"}, {"zero", 3, {}}, {"clear the comment", 4, {}}, {"delete", 5, {}},
};

// A page of category `c` on a file whose table declares its ID as `id` says:
// the part "КТ315Б" (4.7 кОм, 0.25) at `first` and "КТ361Г" at `second`,
// listed; `sameShown`: shown alike but for the comment and Par3.
struct LoosePage : PageHarness {
    LoosePage(Category c, const LooseId& id, int first, int second, bool sameShown) : PageHarness(c) {
        rebuildWithLooseId(env, d.table, id);
        addGroup(2, QStringLiteral("Кварцы «HC-49»"), d.table, {"U;В"});
        addPart(first, QStringLiteral("КТ315Б"), QStringLiteral("Кварцы «HC-49»"), 12, QStringLiteral("первый"),
                {"4700", "0.25", "5"});
        addPart(second, QStringLiteral("КТ361Г"), QStringLiteral("Кварцы «HC-49»"), 7, QStringLiteral("второй"),
                {sameShown ? "4700" : "1000", sameShown ? "0.25" : "0.5", "6"});
        listParts();
    }
    // Right-clicks the part with `comment`.
    void openMenuOnPart(const QString& comment) { openMenuOn(rowWithCell(d.isValueVariant() ? 4 : 3, comment)); }
};

// A file made by another tool holds two parts at the listed ID 10. A page
// command reaches the part the user chose by its ID and its key: on a named
// page the marking tells them apart, and only that part changes; on a value
// page the two show alike (group, nominal and rating), no statement can tell
// them apart, so neither changes and the page's error text says so, and the
// list comes back unchanged.
TEST(CategoryPageLooseId, ACommandOnAnIdTwoPartsShareReachesThePartChosenOrNeither) {
    for (const Category c : {Category::Others, Category::Resistors}) {
        for (const LooseId& id : kLooseIds) {
            if (id.keepsItUnique) continue;
            for (const Command& cmd : kCommands) {
                LoosePage h(c, id, 10, 10, true);
                SCOPED_TRACE(h.d.table.toStdString() + ", " + id.label + ": " + cmd.name);
                const bool apart = !h.d.isValueVariant();
                const QString all = fillText(QStringLiteral("SELECT * FROM %1 ORDER BY rowid"), {h.d.table});
                const QString other = fillText(QStringLiteral("SELECT * FROM %1 WHERE Comment='второй'"), {h.d.table});
                const QList<QStringList> before = h.env.rows(all);
                const QList<QStringList> otherBefore = h.env.rows(other);
                ASSERT_EQ(h.rowCount(), 2);
                h.openMenuOnPart(QStringLiteral("первый"));
                h.page->pageCommand(cmd.command);
                if (cmd.command <= 1) {
                    QuantityDialog* dialog = cmd.command == 0 ? static_cast<QuantityDialog*>(h.page->takeDialog())
                                                              : static_cast<QuantityDialog*>(h.page->putDialog());
                    ASSERT_TRUE(dialog->isVisible());
                    dialog->quantityBox()->setText(cmd.quantity);
                    dialog->confirmButton()->click();
                }
                h.env.clock.advance(kStatement);
                const QString outcome =
                    apart ? h.page->texts().changeDone : h.page->texts().listStatus(DbCode::ExecuteFailed);
                EXPECT_EQ(h.status(), outcome);
                EXPECT_EQ(h.env.rows(other), otherBefore);
                if (apart)
                    EXPECT_NE(h.env.rows(all), before);
                else
                    EXPECT_EQ(h.env.rows(all), before);
                h.env.clock.runAll();
                if (!apart) {
                    EXPECT_EQ(h.status(), outcome) << "kept after the refresh";
                    EXPECT_EQ(h.rowCount(), 2);
                }
            }
        }
    }
}

// Where each part has an ID of its own, every command works on a file that
// declares ID as text or without a key: a text "10" is found by the number.
TEST(CategoryPageLooseId, ACommandOnAnIdOfItsOwnWorksWhateverTheColumnDeclares) {
    for (const Category c : {Category::Chips, Category::Capacitors}) {
        for (const LooseId& id : kLooseIds) {
            LoosePage h(c, id, 9, 10, false);
            SCOPED_TRACE(h.d.table.toStdString() + ", " + id.label);
            h.openMenuOnPart(QStringLiteral("второй"));
            h.page->pageCommand(3);
            h.env.clock.advance(kStatement);
            EXPECT_EQ(h.status(), h.page->texts().changeDone);
            EXPECT_EQ(h.partField(10, QStringLiteral("Val")), QStringLiteral("0"));
            EXPECT_EQ(h.partField(9, QStringLiteral("Val")), QStringLiteral("12"));
        }
    }
}

}  // namespace
}  // namespace velmora::test
