#include "HeardEvents.h"
#include "RowMenuSteps.h"

#include "app/SettingsPage.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/Accessibility.h"
#include "platform/NumberBox.h"
#include "platform/StatusLine.h"
#include "platform/Widgets.h"
#include "stock/TakeQuantityDialog.h"
#include "stock/TestInput.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace velmora::test {
namespace {

// The window takes keys and focus as the one the user works in.
void activate(QWidget* window) {
    window->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window);
}

QAccessibleInterface* iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

template <typename T>
T* child(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The status line is a status bar; each new text, and only a new one, is
// told to assistive technology as a notification of that status bar, wherever
// the focus is.
TEST(AssistiveTechnology, statusLineIsAStatusBarThatAnnouncesEachNewText) {
    Desk desk;
    StatusLine* line = desk.window().statusLine();
    ASSERT_NE(iface(line), nullptr);
    EXPECT_EQ(iface(line)->role(), QAccessible::StatusBar);

    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        Listener listener;
        // A take of 5 from the part with 12, chosen from the keyboard.
        ASSERT_TRUE(chooseFromRowMenu(desk, d.category, false, kLongComment, 0));
        TakeQuantityDialog* take = desk.page(d.category)->takeDialog();
        ASSERT_TRUE(take->isVisible());
        take->quantityBox()->setText(QStringLiteral("5"));
        take->confirmButton()->click();
        desk.shell.env.clock.advance(3000);
        ASSERT_EQ(desk.partField(d.category, 2, QStringLiteral("Val")), "7");

        const QString outcome = line->text();
        const QStringList announced = listener.announced(line);
        ASSERT_FALSE(announced.empty());
        EXPECT_EQ(announced.back(), outcome);
        ASSERT_FALSE(listener.of(line, QAccessible::NameChanged).empty());
        EXPECT_EQ(listener.of(line, QAccessible::NameChanged).back().name, outcome);
        EXPECT_EQ(iface(line)->text(QAccessible::Name), outcome);

        // The same text again is no news.
        desk.shell.env.clock.advance(5000);
        EXPECT_EQ(listener.announced(line).size(), announced.size());
        desk.shell.env.boxes.clear();
    }
}

// A drop-down list is read by its purpose and its chosen item, never by a
// label that hides the item, and a choice made with the arrow keys in the
// closed list is told at once.
TEST(AssistiveTechnology, dropDownListsTellTheirPurposeAndChosenItem) {
    Desk desk;
    struct Case {
        Category category;
        const char* form;
        const char* list;
        QString purpose;
    };
    const QString group = QStringLiteral("Тип элемента (группа)");
    std::vector<Case> cases;
    for (const CategoryDescriptor& d : categories()) {
        for (const char* form : {"part adding", "part editing", "search"})
            cases.push_back({d.category, form, "GroupList", {}});
        if (d.isValueVariant())
            for (const char* form : {"part adding", "part editing", "search"})
                cases.push_back({d.category, form, "NominalUnitList", {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(caseName(c.category, c.form) + " " + c.list);
        CategoryPage* page = desk.page(c.category);
        FormWindow* form = page->searchForm();
        if (QLatin1String(c.form) == QLatin1String("part adding")) form = page->partAddForm();
        if (QLatin1String(c.form) == QLatin1String("part editing")) form = page->partEditForm();
        auto* list = child<QComboBox>(form, QString::fromLatin1(c.list));
        ASSERT_NE(list, nullptr);
        if (form == page->searchForm()) {
            // The lists come with the parameter panel.
            form->show();
            child<QAbstractButton>(form, QStringLiteral("ParametersRadio"))->click();
            child<QAbstractButton>(form, QStringLiteral("ChoiceFindButton"))->click();
        }
        // Filled as the form fills it on opening.
        if (list->count() < 2) list->addItems({QStringLiteral("Реле «РЭС-9»"), QStringLiteral("Ёмкости 😀")});
        list->setCurrentIndex(0);
        const QString purpose = list->accessibleName();
        ASSERT_FALSE(purpose.isEmpty());
        EXPECT_EQ(iface(list)->text(QAccessible::Name), purpose + QStringLiteral(": ") + list->currentText());
        EXPECT_EQ(iface(list)->text(QAccessible::Value), list->currentText());
        for (const auto& relation : iface(list)->relations(QAccessible::Label))
            ADD_FAILURE() << "read by the label " << relation.first->text(QAccessible::Name).toStdString();

        Listener listener;
        form->show();
        activate(form);
        list->setFocus();
        ASSERT_TRUE(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex(), 1);
        const QString now = purpose + QStringLiteral(": ") + list->itemText(1);
        EXPECT_EQ(iface(list)->text(QAccessible::Name), now);
        const auto named = listener.of(list, QAccessible::NameChanged);
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(named.back().name, now);
        // Announced once, as the new item alone.
        EXPECT_EQ(listener.announced(list), QStringList{list->itemText(1)});
        // A choice the program makes while the focus is elsewhere is no news.
        list->clearFocus();
        list->setCurrentIndex(0);
        EXPECT_EQ(listener.announced(list).size(), 1);
        form->hide();
        desk.shell.env.boxes.clear();
    }
    EXPECT_EQ(child<QComboBox>(desk.page(Category::Others)->partAddForm(), QStringLiteral("GroupList"))->accessibleName(),
              group);
}

// Tab into a listed table with no row selected selects the first row, so
// the Menu key acts on it and Down goes to the second; no key lands in the
// hidden ID column.
TEST(AssistiveTechnology, tabIntoTheTableSelectsAFirstRowAndKeysStayOutOfTheIdColumn) {
    for (const CategoryDescriptor& d : categories()) {
        for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason}) {
            SCOPED_TRACE(caseName(d.category, reason == Qt::TabFocusReason ? "Tab" : "Shift+Tab"));
            Desk desk;
            desk.listParts(d.category);
            StockTable* table = desk.page(d.category)->table();
            ASSERT_EQ(table->rowCount(), 2);
            ASSERT_EQ(table->selectedRow(), -1);
            activate(&desk.window());
            desk.page(d.category)->partsListButton()->setFocus();
            table->setFocus(reason);
            EXPECT_EQ(table->selectedRow(), 0);
            EXPECT_EQ(table->currentIndex().row(), 0);

            desk.answer = -1;
            QTest::keyClick(table, Qt::Key_Menu);
            EXPECT_EQ(desk.menus.size(), 1u);
            QTest::keyClick(table, Qt::Key_Down);
            EXPECT_EQ(table->selectedRow(), 1);

            const int id = table->columnCount() - 1;
            ASSERT_EQ(table->headerText(id), QStringLiteral("ID"));
            QTest::keyClick(table, Qt::Key_End);
            EXPECT_EQ(table->currentIndex().column(), id - 1);
            QTest::keyClick(table, Qt::Key_Right);
            EXPECT_EQ(table->currentIndex().column(), id - 1);
            QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
            EXPECT_EQ(table->currentIndex().column(), id - 1);
            EXPECT_EQ(table->selectedRow(), 1);
            QTest::keyClick(table, Qt::Key_Left);
            EXPECT_EQ(table->currentIndex().column(), id - 2);
        }
    }
}

// After a field's error box the focus is on the field the box was about, its
// text selected, whatever form it is in; the box was closed from the keyboard.
TEST(AssistiveTechnology, afterAFieldsErrorBoxTheFocusIsOnThatField) {
    struct Case {
        const char* name;
        // Opens the form, fills it so that one check fails, and returns the
        // button that runs the checks.
        std::function<QAbstractButton*(Desk&, CategoryPage*)> arrange;
    };
    const auto field = [](QWidget* form, const char* name, const QString& text) {
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(box, nullptr) << name;
        if (box) box->setText(text);
    };
    const std::vector<Case> cases = {
        {"group creation: a name too short",
         [&](Desk&, CategoryPage* page) -> QAbstractButton* {
             page->createGroupButton()->click();
             field(page->groupCreateForm(), "GroupNameBox", QStringLiteral("Ё"));
             return page->groupCreateForm()->findChild<QPushButton*>(QStringLiteral("AddButton"));
         }},
        {"group editing: a name too short",
         [&](Desk& desk, CategoryPage* page) -> QAbstractButton* {
             EXPECT_TRUE(chooseFromRowMenu(desk, page->descriptor().category, true, kGroup, 0));
             field(page->groupEditForm(), "GroupNameBox", QStringLiteral("Ж"));
             return page->groupEditForm()->findChild<QPushButton*>(QStringLiteral("ApplyButton"));
         }},
        {"part editing: an empty marking",
         [&](Desk& desk, CategoryPage* page) -> QAbstractButton* {
             EXPECT_TRUE(chooseFromRowMenu(desk, page->descriptor().category, false, kShortComment, 2, 5000));
             field(page->partEditForm(), "MarkingBox", QString());
             return page->partEditForm()->findChild<QPushButton*>(QStringLiteral("SaveButton"));
         }},
        {"search: an empty comment",
         [&](Desk& desk, CategoryPage* page) -> QAbstractButton* {
             page->searchButton()->click();
             desk.shell.env.clock.advance(1000);
             SearchForm* search = page->searchForm();
             search->findChild<QAbstractButton*>(QStringLiteral("CommentRadio"))->click();
             search->findChild<QAbstractButton*>(QStringLiteral("ChoiceFindButton"))->click();
             field(search, "CommentBox", QString());
             return search->findChild<QPushButton*>(QStringLiteral("TextFindButton"));
         }},
        {"taking: a negative quantity",
         [&](Desk& desk, CategoryPage* page) -> QAbstractButton* {
             EXPECT_TRUE(chooseFromRowMenu(desk, page->descriptor().category, false, kShortComment, 0));
             page->takeDialog()->quantityBox()->setText(QStringLiteral("-5"));
             return page->takeDialog()->confirmButton();
         }},
    };
    for (const CategoryDescriptor& d : categories()) {
        for (const Case& c : cases) {
            // The value variant has no marking to leave empty.
            if (d.isValueVariant() && QString::fromLatin1(c.name).startsWith(QStringLiteral("part editing"))) continue;
            SCOPED_TRACE(caseName(d.category, c.name));
            Desk desk;
            CategoryPage* page = desk.show(d.category);
            activate(&desk.window());
            QAbstractButton* button = c.arrange(desk, page);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isVisible());
            desk.shell.env.boxes.clear();
            desk.shell.env.boxes.expect(BoxAnswer::Ok);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            desk.shell.env.clock.advance(1000);
            ASSERT_EQ(desk.shell.env.boxes.shown().size(), 1u);

            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), button->window());
            QWidget* focused = button->window()->focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_NE(focused, button);
            EXPECT_EQ(focused->window(), button->window());
            EXPECT_EQ(focused->palette().color(QPalette::Base), kInvalidFieldColour)
                << focused->objectName().toStdString();
            if (auto* box = qobject_cast<QLineEdit*>(focused)) EXPECT_EQ(box->selectedText(), box->text());
            desk.shell.env.boxes.clear();
        }
    }
}

// A condition button tells its new comparison; the two path buttons of the
// Settings page are told apart; a window opens with its focus mark drawn.
TEST(AssistiveTechnology, smallerCues) {
    Desk desk;
    auto* settings = desk.window().findChild<SettingsPage*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(iface(settings->chooseDatabaseButton())->text(QAccessible::Name), QStringLiteral("Выбрать путь к БД"));
    EXPECT_EQ(iface(settings->chooseBackupButton())->text(QAccessible::Name),
              QStringLiteral("Выбрать путь к резервной копии"));
    EXPECT_EQ(settings->chooseDatabaseButton()->text(), QStringLiteral("Выбрать путь"));
    EXPECT_EQ(settings->chooseBackupButton()->text(), QStringLiteral("Выбрать путь"));

    // The focus mark: drawn as after a key press from the moment a window shows.
    activate(&desk.window());
    const auto marked = [](QWidget* w) {
        QStyleOption option;
        option.initFrom(w);
        return bool(option.state & QStyle::State_KeyboardFocusChange);
    };
    QWidget* focused = desk.window().focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(marked(focused)) << focused->objectName().toStdString();
    CategoryPage* page = desk.show(Category::Resistors);
    page->searchButton()->click();
    desk.shell.env.clock.advance(1000);
    SearchForm* search = page->searchForm();
    ASSERT_TRUE(search->isVisible());
    EXPECT_TRUE(marked(search)) << "the radio buttons of the criterion choice";

    // The condition button, pressed with Space, announces its new comparison.
    child<QAbstractButton>(search, QStringLiteral("ParametersRadio"))->click();
    child<QAbstractButton>(search, QStringLiteral("ChoiceFindButton"))->click();
    auto* condition = child<QPushButton>(search, QStringLiteral("ConditionButton1"));
    ASSERT_TRUE(condition && condition->isEnabled() && condition->isVisible());
    Listener listener;
    activate(search);
    condition->setFocus();
    QTest::keyClick(condition, Qt::Key_Space);
    QTest::keyClick(condition, Qt::Key_Space);
    EXPECT_EQ(listener.announced(condition),
              (QStringList{QStringLiteral("Сопротивление: условие <="), QStringLiteral("Сопротивление: условие =")}));
    desk.shell.env.boxes.clear();
}

// The row menu opens on its first item: a screen reader speaks it at once,
// and Enter chooses it.
TEST(AssistiveTechnology, theRowMenuOpensOnItsFirstItem) {
    Desk desk;
    QMenu* menu = desk.window().menu(Category::Others, MainWindow::MenuKind::Parts);
    ASSERT_NE(menu, nullptr);
    QAction* highlighted = nullptr;
    QTimer::singleShot(0, menu, [&] {
        highlighted = menu->activeAction();
        QTest::keyClick(menu, Qt::Key_Return);
    });
    EXPECT_EQ(MainWindow::runMenu(*menu, QPoint(200, 200)), 0);
    EXPECT_EQ(highlighted, menu->actions().first());
}

}  // namespace
}  // namespace velmora::test
