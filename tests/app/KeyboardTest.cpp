#include "DeskHarness.h"

#include "app/IndexProgressWindow.h"
#include "app/SettingsPage.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "stock/TestInput.h"

#include <QComboBox>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace velmora::test {
namespace {

struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const MenuKey kMenuKeys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};


// The Menu key and Shift+F10 open the selected part's menu at its row, and
// the item chosen there acts on that part as after a right click.
TEST(Keyboard, menuKeysOpenTheSelectedPartsMenuAtItsRow) {
    for (const CategoryDescriptor& d : categories()) {
        for (const MenuKey& k : kMenuKeys) {
            SCOPED_TRACE(caseName(d.category, k.name));
            Desk desk;
            desk.listParts(d.category);
            StockTable* table = desk.page(d.category)->table();
            const int target = desk.selectRowWith(d.category, kShortComment);
            ASSERT_GE(target, 0);

            desk.answer = 3;  // "Обнулить кол-во"
            QTest::keyClick(table, k.key, k.modifiers);
            ASSERT_EQ(desk.menus.size(), 1u);
            EXPECT_EQ(desk.menus.front(), desk.window().menu(d.category, MainWindow::MenuKind::Parts));
            const QPoint at = table->viewport()->mapFromGlobal(desk.positions.front());
            const QRect rowRect = table->cellRect(target, 0);
            EXPECT_TRUE(table->viewport()->rect().contains(at)) << at.x() << "," << at.y();
            EXPECT_GE(at.y(), rowRect.top());
            EXPECT_LE(at.y(), rowRect.bottom() + 1);

            desk.shell.env.clock.advance(CategoryPage::kStatementDelayMs + 1);
            EXPECT_EQ(desk.partField(d.category, 3, QStringLiteral("Val")), "0");
            EXPECT_EQ(desk.partField(d.category, 2, QStringLiteral("Val")), "12");
        }
    }
}

// In the groups list the same keys open the group menu of the selected group;
// with no row selected they open nothing; the mouse keeps its rule (the
// first right click on another row only selects it) and its menu at the pointer.
TEST(Keyboard, menuKeysOpenTheGroupMenuAndNothingWithoutASelection) {
    for (const CategoryDescriptor& d : categories()) {
        for (const MenuKey& k : kMenuKeys) {
            SCOPED_TRACE(caseName(d.category, k.name));
            Desk desk;
            desk.listGroups(d.category);
            StockTable* table = desk.page(d.category)->table();
            table->setFocus();
            QTest::keyClick(table, k.key, k.modifiers);
            EXPECT_TRUE(desk.menus.empty());

            ASSERT_GE(desk.selectRowWith(d.category, kGroup), 0);
            desk.answer = 0;  // "Править группу"
            QTest::keyClick(table, k.key, k.modifiers);
            ASSERT_EQ(desk.menus.size(), 1u);
            EXPECT_EQ(desk.menus.front(), desk.window().menu(d.category, MainWindow::MenuKind::Group));
            desk.shell.env.clock.advance(1);
            GroupEditForm* form = desk.page(d.category)->groupEditForm();
            EXPECT_TRUE(form->isVisible());

            desk.listParts(d.category);
            desk.page(d.category)->clickTableRow(1, 0);
            EXPECT_EQ(desk.menus.size(), 1u);
            desk.page(d.category)->clickTableRow(1, 0);
            ASSERT_EQ(desk.menus.size(), 2u);
            EXPECT_EQ(desk.positions.back(), QCursor::pos());
        }
    }
}

// The arrow keys walk the rows; Tab and Shift+Tab leave the table at once,
// without scrolling it or changing the selected row.
TEST(Keyboard, arrowsMoveWithinTheTableAndTabLeavesIt) {
    Desk desk;
    for (const CategoryDescriptor& d : categories()) {
        for (Qt::Key leave : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(caseName(d.category, leave == Qt::Key_Tab ? "Tab" : "Shift+Tab"));
            desk.listParts(d.category);
            StockTable* table = desk.page(d.category)->table();
            ASSERT_EQ(table->rowCount(), 2);
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Home);
            EXPECT_EQ(table->selectedRow(), 0);
            QTest::keyClick(table, Qt::Key_Down);
            EXPECT_EQ(table->selectedRow(), 1);
            QTest::keyClick(table, Qt::Key_Right);
            QTest::keyClick(table, Qt::Key_Up);
            EXPECT_EQ(table->selectedRow(), 0);
            EXPECT_EQ(desk.window().focusWidget(), table);

            const int scrolled = table->horizontalScrollBar()->value();
            QTest::keyClick(table, leave);
            QWidget* focused = desk.window().focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_NE(focused, table);
            EXPECT_FALSE(table->isAncestorOf(focused)) << focused->objectName().toStdString();
            EXPECT_EQ(table->selectedRow(), 0);
            EXPECT_EQ(table->horizontalScrollBar()->value(), scrolled);
        }
    }
}

// Every form and dialog of every page, and the main window with the Settings page.
std::vector<QWidget*> windowsOf(Desk& desk) {
    std::vector<QWidget*> windows{&desk.window(), &desk.window().indexProgressWindow()};
    for (const CategoryDescriptor& d : categories())
        for (FormWindow* form : desk.page(d.category)->findChildren<FormWindow*>()) windows.push_back(form);
    return windows;
}

void showWindow(QWidget* window) {
    if (auto* form = qobject_cast<FormWindow*>(window))
        form->setShown(1);
    else
        window->show();
}

// Enter presses the focused button in every window (Space already did); Enter
// in an edit box or a list presses no button, the quantity box included.
TEST(Keyboard, enterPressesTheFocusedButtonInEveryWindow) {
    Desk desk;
    int buttonsPressed = 0;
    std::set<QString> kinds;
    const auto pressAll = [&](QWidget* window, QMap<QPushButton*, int>& clicks) {
        for (QPushButton* b : clicks.keys()) {
            if (!b->isVisible() || !b->isEnabled()) continue;
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                b->setFocus();
                ASSERT_EQ(window->focusWidget(), b) << b->objectName().toStdString();
                const int before = clicks.value(b);
                QTest::keyClick(b, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                EXPECT_EQ(clicks.value(b), before + 1) << b->objectName().toStdString();
                ++buttonsPressed;
            }
        }
    };
    for (QWidget* window : windowsOf(desk)) {
        showWindow(window);
        SCOPED_TRACE(window->objectName().toStdString());
        kinds.insert(window->objectName());
        // Only the press is looked at here: what each button does is tested where it is built.
        QMap<QPushButton*, int> clicks;
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->window() != window) continue;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            clicks[b] = 0;
            QObject::connect(b, &QAbstractButton::clicked, [&clicks, b] { ++clicks[b]; });
        }
        if (window == &desk.window()) {
            // Every tab page in turn: the six category pages and the Settings page.
            for (int p = 0; p < desk.window().pageContainer().count(); ++p) {
                desk.window().pageContainer().selectPage(p);
                pressAll(window, clicks);
            }
        } else {
            pressAll(window, clicks);
        }
        int all = 0;
        for (int n : clicks) all += n;
        for (QWidget* field : window->findChildren<QWidget*>()) {
            if (field->window() != window || !field->isVisible() || !field->isEnabled()) continue;
            if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field)) continue;
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        }
        int after = 0;
        for (int n : clicks) after += n;
        EXPECT_EQ(after, all);
        if (auto* form = qobject_cast<FormWindow*>(window)) form->setShown(0);
    }
    // The main window, seven kinds of form on each of the six pages, the progress window.
    EXPECT_EQ(kinds.size(), 9u);
    EXPECT_GT(buttonsPressed, 100);
    desk.shell.env.boxes.clear();
}

// Escape hides every form as its close box does, wherever the focus is in it;
// in the quantity dialogs it does nothing.
TEST(Keyboard, escapeHidesEveryFormButTheQuantityDialogs) {
    Desk desk;
    std::set<QString> kinds;
    for (QWidget* window : windowsOf(desk)) {
        auto* form = qobject_cast<FormWindow*>(window);
        if (!form) continue;
        SCOPED_TRACE(form->objectName().toStdString());
        kinds.insert(form->objectName());
        const bool quantity = qobject_cast<QuantityDialog*>(form) != nullptr;
        form->setShown(1);
        QWidget* focused = form->focusWidget() ? form->focusWidget() : form;
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_EQ(form->isVisible(), quantity);
        if (quantity) {
            auto* dialog = static_cast<QuantityDialog*>(form);
            dialog->cancelButton()->setFocus();
            QTest::keyClick(dialog->cancelButton(), Qt::Key_Escape);
            EXPECT_TRUE(form->isVisible());
            form->setShown(0);
        }
    }
    EXPECT_EQ(kinds.size(), 8u);
}

// The quantity dialogs: Enter in the box presses neither button and shows no
// box; Enter on the focused take or put button takes or puts, as a click does.
TEST(Keyboard, quantityDialogsTakeEnterOnlyOnAFocusedButton) {
    for (const CategoryDescriptor& d : categories()) {
        for (int command : {0, 1}) {
            SCOPED_TRACE(caseName(d.category, command == 0 ? "take" : "put"));
            Desk desk;
            desk.listParts(d.category);
            CategoryPage* page = desk.page(d.category);
            ASSERT_GE(desk.selectRowWith(d.category, kShortComment), 0);
            desk.answer = command;
            QTest::keyClick(page->table(), Qt::Key_Menu);
            desk.shell.env.clock.advance(1);
            QuantityDialog* dialog = command == 0 ? static_cast<QuantityDialog*>(page->takeDialog())
                                                  : static_cast<QuantityDialog*>(page->putDialog());
            ASSERT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->focusWidget(), dialog->quantityBox());
            // The preset "0" is selected: what is typed replaces it.
            QTest::keyClicks(dialog->quantityBox(), QStringLiteral("5"));
            EXPECT_EQ(dialog->quantityBox()->text(), QStringLiteral("5"));
            QTest::keyClick(dialog->quantityBox(), Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(desk.shell.env.boxes.shown().empty());

            QPushButton* confirm = dialog->confirmButton();
            confirm->setFocus();
            QTest::keyClick(confirm, Qt::Key_Return);
            EXPECT_FALSE(dialog->isVisible());
            desk.shell.env.clock.advance(CategoryPage::kStatementDelayMs + 1);
            EXPECT_EQ(desk.partField(d.category, 3, QStringLiteral("Val")), command == 0 ? "2" : "12");
        }
    }
}

struct FirstFocus {
    const char* form;
    const char* field;
};

// Each form opens, through the page as a user opens it, with the focus on its
// first field to fill, and typing goes there.
TEST(Keyboard, formsOpenWithTheFocusOnTheirFirstField) {
    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        Desk desk;
        CategoryPage* page = desk.show(d.category);
        std::vector<std::pair<FormWindow*, QString>> seen;

        // The part forms start at the top left: the marking stands left of the
        // group list; Diodes and Transistors keep their order of creation,
        // the group list first.
        const bool markingFirst = d.category == Category::Chips || d.category == Category::Others;
        const QString partFirst = markingFirst ? QStringLiteral("MarkingBox") : QStringLiteral("GroupList");
        page->createGroupButton()->click();
        seen.emplace_back(page->groupCreateForm(), QStringLiteral("GroupNameBox"));
        page->putButton()->click();
        desk.shell.env.clock.advance(1000);
        seen.emplace_back(page->partAddForm(), partFirst);

        desk.listParts(d.category);
        ASSERT_GE(desk.selectRowWith(d.category, kShortComment), 0);
        desk.answer = 2;
        QTest::keyClick(page->table(), Qt::Key_F10, Qt::ShiftModifier);
        desk.shell.env.clock.advance(1000);
        seen.emplace_back(page->partEditForm(), partFirst);

        desk.listGroups(d.category);
        ASSERT_GE(desk.selectRowWith(d.category, kGroup), 0);
        desk.answer = 0;
        QTest::keyClick(page->table(), Qt::Key_Menu);
        desk.shell.env.clock.advance(1000);
        seen.emplace_back(page->groupEditForm(), QStringLiteral("GroupNameBox"));

        for (const auto& [form, field] : seen) {
            SCOPED_TRACE(form->objectName().toStdString());
            ASSERT_TRUE(form->isVisible());
            ASSERT_NE(form->focusWidget(), nullptr);
            EXPECT_EQ(form->focusWidget()->objectName(), field);
        }
        auto* name = qobject_cast<QLineEdit*>(page->groupCreateForm()->focusWidget());
        ASSERT_NE(name, nullptr);
        typeKeys(name, QStringLiteral("Ёлка «Ж»"));
        EXPECT_EQ(name->text(), QStringLiteral("Ёлка «Ж»"));
        desk.shell.env.boxes.clear();
    }
}

// After "Найти" of the criterion choice (pressed here with Enter) the focus
// is on the first field of the panel it shows.
TEST(Keyboard, searchPanelsTakeTheFocusOnTheirFirstField) {
    struct Case {
        const char* radio;
        const char* field;
    };
    const Case cases[] = {{"MarkingRadio", "MarkingBox"}, {"ParametersRadio", "GroupList"}, {"CommentRadio", "CommentBox"}};
    for (const CategoryDescriptor& d : categories()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(caseName(d.category, c.radio));
            Desk desk;
            CategoryPage* page = desk.show(d.category);
            page->searchButton()->click();
            SearchForm* form = page->searchForm();
            ASSERT_TRUE(form->isVisible());
            auto* radio = form->findChild<QRadioButton*>(QString::fromLatin1(c.radio));
            if (!radio) {
                EXPECT_TRUE(d.isValueVariant());  // no search by marking there
                continue;
            }
            radio->click();
            auto* find = form->findChild<QPushButton*>(QStringLiteral("ChoiceFindButton"));
            find->setFocus();
            QTest::keyClick(find, Qt::Key_Return);
            desk.shell.env.clock.advance(1000);
            ASSERT_NE(form->focusWidget(), nullptr);
            EXPECT_EQ(form->focusWidget()->objectName(), QString::fromLatin1(c.field));
            EXPECT_TRUE(form->focusWidget()->isVisible());
        }
    }
}

}  // namespace
}  // namespace velmora::test
