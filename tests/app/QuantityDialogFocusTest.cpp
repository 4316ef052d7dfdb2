#include "HeardEvents.h"
#include "RowMenuSteps.h"

#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartEditForm.h"
#include "platform/Widgets.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/NumberBox.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "stock/TestInput.h"
#include "support/PatientFocusReturn.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora::test {
namespace {

// The part whose row the dialogs are opened from: "Простой", ID 3, 7 in stock.
constexpr int kPartId = 3;
constexpr int kStock = 7;

void activate(QWidget* window) {
    window->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window);
}

// The row that shows `text`, -1 where none does.
int rowWith(StockTable* table, const QString& text) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->rowCells(row).contains(text)) return row;
    return -1;
}

// A key as the keyboard gives it: to the control that has the focus.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, k, modifiers);
}

// The main window's own popup menu, run as the program runs it: item `item`
// is chosen with the arrow keys and Enter once the menu shows.
void chooseInNextMenu(int item) {
    QTimer::singleShot(0, [item] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < item; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// The real main window on Others (or `category`), its parts listed, the row
// of "Простой" selected, the table holding the focus.
struct RowDesk {
    explicit RowDesk(Category c = Category::Others, bool groups = false) : category(c) {
        desk.window().setMenuRunner(MainWindow::runMenu);
        if (groups)
            desk.listGroups(category);
        else
            desk.listParts(category);
        activate(&desk.window());
        table()->setFocus();
        const int row = rowWith(table(), groups ? kGroup : kShortComment);
        EXPECT_GE(row, 0);
        table()->selectRow(row);
    }
    CategoryPage* page() const { return desk.page(category); }
    StockTable* table() const { return page()->table(); }
    ManualClock& clock() { return desk.shell.env.clock; }
    // Shift+F10 on the row, item `item` of its menu chosen.
    void choose(int item) {
        chooseInNextMenu(item);
        key(Qt::Key_F10, Qt::ShiftModifier);
        // The choice reaches the page from the event loop.
        clock().advance(0);
        QCoreApplication::processEvents();
    }
    // Whatever the window system and the program's steps do next: the
    // activation, the change's statement and the list read again.
    void letItSettle() {
        QCoreApplication::processEvents();
        clock().advance(3000);
        settle();
    }
    QString stock(int id = kPartId) { return desk.partField(category, id, QStringLiteral("Val")); }

    PatientFocusReturn patient;
    Desk desk;
    Category category;
};

// Where the keyboard is: the main window active, the table focused, the row
// current and selected; a screen reader was told of that row last; and the
// next row command, Shift+F10 and an item, acts on that row's part.
void expectBackOnTheRow(RowDesk& d, const Listener& listener, const QString& rowText, int id) {
    StockTable* table = d.table();
    const int row = rowWith(table, rowText);
    ASSERT_GE(row, 0);
    EXPECT_EQ(QApplication::activeWindow(), &d.desk.window());
    EXPECT_EQ(QApplication::focusWidget(), table);
    EXPECT_EQ(table->currentIndex().row(), row);
    EXPECT_EQ(table->selectedRow(), row);

    const auto focus = listener.focusEvents();
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().object, table);
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(table)->child(focus.back().child);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);

    // "Обнулить кол-во" on the row the keyboard is on.
    const QString other = d.stock(id == 2 ? 3 : 2);
    d.choose(3);
    d.clock().advance(CategoryPage::kStatementDelayMs + 1);
    EXPECT_EQ(d.stock(id), QStringLiteral("0"));
    EXPECT_EQ(d.stock(id == 2 ? 3 : 2), other);
}

enum class Kind { Take, Put };

// A way of closing a quantity dialog, from its box that has the focus.
struct Closing {
    const char* name;
    bool confirms;
    std::function<void(RowDesk&, QuantityDialog*)> close;
};

const std::vector<Closing>& closings() {
    static const std::vector<Closing> all = {
        {"1, its button clicked", true,
         [](RowDesk&, QuantityDialog* q) {
             typeKeys(q->quantityBox(), QStringLiteral("1"));
             QTest::mouseClick(q->confirmButton(), Qt::LeftButton);
         }},
        {"1, Tab, Space", true,
         [](RowDesk&, QuantityDialog*) {
             typeKeys(QApplication::focusWidget(), QStringLiteral("1"));
             key(Qt::Key_Tab);
             key(Qt::Key_Space);
         }},
        {"1, Tab, Enter", true,
         [](RowDesk&, QuantityDialog*) {
             typeKeys(QApplication::focusWidget(), QStringLiteral("1"));
             key(Qt::Key_Tab);
             key(Qt::Key_Return);
         }},
        {"Отмена clicked", false, [](RowDesk&, QuantityDialog* q) { QTest::mouseClick(q->cancelButton(), Qt::LeftButton); }},
        {"Tab, Tab, Space (Отмена)", false,
         [](RowDesk&, QuantityDialog*) {
             key(Qt::Key_Tab);
             key(Qt::Key_Tab);
             key(Qt::Key_Space);
         }},
        {"Tab, Tab, Enter (Отмена)", false,
         [](RowDesk&, QuantityDialog*) {
             key(Qt::Key_Tab);
             key(Qt::Key_Tab);
             key(Qt::Key_Return);
         }},
        {"Escape (nothing), then the close box", false,
         [](RowDesk&, QuantityDialog* q) {
             key(Qt::Key_Escape);
             ASSERT_TRUE(q->isVisible());
             q->close();
         }},
        {"refused: a negative quantity, its error box answered; then Отмена by Space", false,
         [](RowDesk& d, QuantityDialog* q) {
             typeKeys(q->quantityBox(), QStringLiteral("-3"));
             d.desk.shell.env.boxes.expect(BoxAnswer::Ok, kQuantityNotValidText);
             key(Qt::Key_Tab);
             key(Qt::Key_Space);
             ASSERT_EQ(d.desk.shell.env.boxes.shown().size(), 1u);
             QCoreApplication::processEvents();
             // The error box gave the focus back to the box it was about.
             ASSERT_EQ(QApplication::focusWidget(), q->quantityBox());
             key(Qt::Key_Tab);
             key(Qt::Key_Tab);
             key(Qt::Key_Space);
         }},
        {"refused: more than the limit, its error box answered; then the close box", false,
         [](RowDesk& d, QuantityDialog* q) {
             typeKeys(q->quantityBox(), QStringLiteral("99999999"));
             d.desk.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Вы не можете"));
             QTest::mouseClick(q->confirmButton(), Qt::LeftButton);
             ASSERT_EQ(d.desk.shell.env.boxes.shown().size(), 1u);
             q->close();
         }},
    };
    return all;
}

// Opens the take or put dialog on the row and closes it as `closing` says.
void openAndClose(RowDesk& d, Kind kind, const Closing& closing, Listener& listener) {
    d.choose(kind == Kind::Take ? 0 : 1);
    QuantityDialog* dialog = kind == Kind::Take ? static_cast<QuantityDialog*>(d.page()->takeDialog())
                                                : static_cast<QuantityDialog*>(d.page()->putDialog());
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_EQ(QApplication::activeWindow(), dialog);
    ASSERT_EQ(QApplication::focusWidget(), dialog->quantityBox());
    listener.clear();
    closing.close(d, dialog);
    ASSERT_FALSE(dialog->isVisible());
    d.letItSettle();
    const int change = closing.confirms ? (kind == Kind::Take ? -1 : 1) : 0;
    EXPECT_EQ(d.stock(), QString::number(kStock + change));
    EXPECT_TRUE(d.desk.shell.env.boxes.failures().empty());
    EXPECT_EQ(d.desk.shell.env.boxes.pendingExpectations(), 0u);
}

// However a quantity dialog opened from a row's menu is closed (its buttons
// by a click, Space or Enter, the close box; confirmed, cancelled, or refused
// with its error box first), take and put alike, the keyboard is back on
// that row once the list is read again: the table has the focus, the row is
// current and selected, a screen reader is told of it, and the next row
// command acts on that part.
TEST(QuantityDialogFocus, theKeyboardIsBackOnTheRowHoweverTheDialogCloses) {
    for (Kind kind : {Kind::Take, Kind::Put}) {
        for (const Closing& closing : closings()) {
            SCOPED_TRACE(std::string(kind == Kind::Take ? "take, " : "put, ") + closing.name);
            RowDesk d;
            Listener listener;
            openAndClose(d, kind, closing, listener);
            expectBackOnTheRow(d, listener, kShortComment, kPartId);
        }
    }
}

// The same in every category, confirmed and cancelled.
TEST(QuantityDialogFocus, inEveryCategory) {
    const Closing& confirmed = closings().at(1);
    const Closing& cancelled = closings().at(4);
    for (const CategoryDescriptor& c : categories()) {
        for (Kind kind : {Kind::Take, Kind::Put}) {
            for (const Closing* closing : {&confirmed, &cancelled}) {
                SCOPED_TRACE(caseName(c.category, kind == Kind::Take ? "take" : "put") + ", " + closing->name);
                RowDesk d(c.category);
                Listener listener;
                openAndClose(d, kind, *closing, listener);
                expectBackOnTheRow(d, listener, kShortComment, kPartId);
            }
        }
    }
}

// Every other dialog and form a row's menu opens, and the command that opens
// none, gives the keyboard back to that row in the same way, once the list is
// read again where the command changed something: the part and group editing
// forms saved or closed, the group removal's box answered Cancel, the stock
// set to zero. A group removed leaves no row: the table keeps the focus.
TEST(QuantityDialogFocus, everyFormAndBoxOfARowMenuGivesTheKeyboardBackToItsRow) {
    struct Case {
        const char* name;
        bool groups;
        int item;
        // Closes what the item opened; returns the text of the row to be back on ("" none).
        std::function<QString(RowDesk&)> close;
    };
    const auto form = [](RowDesk& d, FormWindow* f) {
        // Its fields preset.
        d.clock().advance(2000);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), f);
    };
    const std::vector<Case> cases = {
        {"part editing, a comment saved", false, 2,
         [&](RowDesk& d) {
             PartEditForm* f = d.page()->partEditForm();
             form(d, f);
             f->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(QStringLiteral("Новый «комментарий» 😀"));
             QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("SaveButton")), Qt::LeftButton);
             return QStringLiteral("Новый «комментарий» 😀");
         }},
        {"part editing, Escape", false, 2,
         [&](RowDesk& d) {
             form(d, d.page()->partEditForm());
             key(Qt::Key_Escape);
             return kShortComment;
         }},
        {"group editing, saved unchanged", true, 0,
         [&](RowDesk& d) {
             GroupEditForm* f = d.page()->groupEditForm();
             form(d, f);
             d.desk.shell.env.boxes.expect(BoxAnswer::Yes, QStringLiteral("Внимание!"));
             QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("ApplyButton")), Qt::LeftButton);
             return kGroup;
         }},
        {"group editing, the close box", true, 0,
         [&](RowDesk& d) {
             form(d, d.page()->groupEditForm());
             d.page()->groupEditForm()->close();
             return kGroup;
         }},
        {"group removal, its box answered Cancel", true, 1,
         [](RowDesk& d) {
             d.desk.shell.env.boxes.expect(BoxAnswer::Cancel, QStringLiteral("Внимание!"));
             d.clock().advance(1000);
             return kGroup;
         }},
        {"group removal, its box answered OK: the group is gone", true, 1,
         [](RowDesk& d) {
             d.desk.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Внимание!"));
             d.clock().advance(3000);
             return QString();
         }},
        {"Обнулить кол-во", false, 3, [](RowDesk&) { return kShortComment; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowDesk d(Category::Others, c.groups);
        Listener listener;
        d.choose(c.item);
        const QString back = c.close(d);
        d.letItSettle();
        EXPECT_EQ(d.desk.shell.env.boxes.pendingExpectations(), 0u);
        EXPECT_TRUE(d.desk.shell.env.boxes.failures().empty());
        if (back.isEmpty()) {
            EXPECT_EQ(QApplication::activeWindow(), &d.desk.window());
            EXPECT_EQ(QApplication::focusWidget(), d.table());
            EXPECT_EQ(rowWith(d.table(), kGroup), -1);
            continue;
        }
        if (c.groups) {
            const int row = rowWith(d.table(), back);
            ASSERT_GE(row, 0);
            EXPECT_EQ(QApplication::activeWindow(), &d.desk.window());
            EXPECT_EQ(QApplication::focusWidget(), d.table());
            EXPECT_EQ(d.table()->currentIndex().row(), row);
            EXPECT_EQ(d.table()->selectedRow(), row);
            const auto focus = listener.focusEvents();
            ASSERT_FALSE(focus.empty());
            EXPECT_EQ(focus.back().object, d.table());
            EXPECT_GE(focus.back().child, 0);
        } else {
            expectBackOnTheRow(d, listener, back, kPartId);
        }
    }
}

}  // namespace
}  // namespace velmora::test
