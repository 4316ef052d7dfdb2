/*
 * Drives the main window without a user: spy pages raise numbered events, and the tests read back
 * what the window did with them. An event makes the window show a menu, which the shell records
 * and answers with a preset choice; the choice then reaches the owning page as a command on a
 * later step of the test clock. The page container keeps two positions, the tab in front and the
 * current page, and much of what is checked here depends on them differing. Delayed work is
 * therefore observed only after the clock has been advanced. The progress window is tested by
 * itself, without the shell.
 */
#include "AppTestSupport.h"

#include "app/IndexProgressWindow.h"
#include "app/SettingsPage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// A left click on a tab, as the mouse makes it.
void clickTab(PageContainer& c, int index) {
    // Both events go straight to the tab bar and are handled before sendEvent returns, so a caller
    // can check the tab at once. The release reports no button as still held, as a real one does.
    QTabBar* bar = c.tabBar();
    const QPoint p = bar->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, bar->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, bar->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(bar, &release);
}

// A separator would appear here as an empty text, so comparing the whole list also pins that there
// is none, along with the order of the items.
QStringList itemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

TEST(MainWindow, windowTabsAndStatusLineAsBuilt) {
    Shell s(true, false);
    MainWindow& w = *s.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Вельмора 1.0"));
    EXPECT_EQ(w.pos(), QPoint(80, 100));
    EXPECT_EQ(w.size(), QSize(883, 600));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);

    PageContainer& c = w.pageContainer();
    EXPECT_EQ(c.geometry(), QRect(0, 0, 883, 550));
    QStringList tabs;
    for (int i = 0; i < c.count(); ++i)
        tabs << c.tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Резисторы", "Конденсаторы", "Диоды", "Транзисторы", "Микросхемы", "Прочие",
                                 "Настройки"}));
    // No page is current until one is selected, though the tabs are already there.
    EXPECT_EQ(c.currentPageIndex(), -1);
    EXPECT_EQ(c.page(6), &w.settingsPage());

    QLabel* status = w.statusLine();
    EXPECT_EQ(status->objectName(), QStringLiteral("StatusLine"));
    EXPECT_EQ(status->pos(), QPoint(5, 550));
    EXPECT_EQ(status->text(), QStringLiteral("Строка состояния"));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Здесь отображаются сообщения о ходе выполнения программы"));
    EXPECT_FALSE(w.indexProgressWindow().isVisible());
}

TEST(MainWindow, statusLineCopiesMesOOnceASecond) {
    Shell s;
    s.env.shared.mesO = QStringLiteral("первый");
    // The first copy comes at exactly 1000 ms: at 999 the line still has the text it was built
    // with.
    s.env.clock.advance(999);
    EXPECT_EQ(s.window->statusLine()->text(), QStringLiteral("Строка состояния"));
    s.env.clock.advance(1);
    EXPECT_EQ(s.window->statusLine()->text(), QStringLiteral("первый"));
    // A text replaced within the same second is never shown.
    s.env.shared.mesO = QStringLiteral("второй");
    s.env.shared.mesO = QStringLiteral("третий, намного более длинный текст строки состояния");
    s.env.clock.advance(1000);
    EXPECT_EQ(s.window->statusLine()->text(), s.env.shared.mesO);
    EXPECT_GT(s.window->statusLine()->width(), 0);
}

TEST(PageContainer, entriesReachOnlyTheSelectedPage) {
    Shell s;
    s.window->show();
    PageContainer& c = s.window->pageContainer();
    c.sendToPages(PageContainer::PageCommandEntry, 3);  // nothing selected yet
    for (SpyPage* p : s.spyPages)
        EXPECT_TRUE(p->commands.empty());

    // Selecting a page brings its tab to the front, makes it current and tells it its own index,
    // here 2.
    c.selectPage(2);
    EXPECT_EQ(s.spy(Category::Diodes)->selections, std::vector<int>{2});
    c.sendToPages(PageContainer::StartupResultEntry, 1);
    EXPECT_EQ(s.spy(Category::Diodes)->results, std::vector<int>{1});

    // Index 7 has no page: the tab stays, no page is current.
    c.selectPage(7);
    EXPECT_EQ(c.currentIndex(), 2);
    // The two positions part here: tab 2 stays in front while the current page is -1. The result 0
    // sent next is dropped, so the Diodes page still has just the 1 from before.
    EXPECT_EQ(c.currentPageIndex(), -1);
    c.sendToPages(PageContainer::StartupResultEntry, 0);
    EXPECT_EQ(s.spy(Category::Diodes)->results, std::vector<int>{1});

    // A tab chosen with the mouse comes to the front but does not become current.
    c.selectPage(4);
    clickTab(c, 1);
    EXPECT_EQ(c.currentIndex(), 1);
    // The click put tab 1 in front, but page 4 is still current, so the command 5 goes to Chips
    // and not to Capacitors.
    c.sendToPages(PageContainer::PageCommandEntry, 5);
    EXPECT_EQ(s.spy(Category::Chips)->commands, std::vector<int>{5});
    EXPECT_TRUE(s.spy(Category::Capacitors)->commands.empty());
}

TEST(PageContainer, theSettingsPageServesDatabaseFolderAndIgnoresCommands) {
    Shell s;
    s.start();
    PageContainer& c = s.window->pageContainer();
    c.selectPage(6);
    c.sendToPages(PageContainer::PageCommandEntry, 0);  // no action on entry 1
    EXPECT_EQ(s.window->settingsPage().databaseFolder(), s.env.folder());
    EXPECT_EQ(s.spy(Category::Others)->databaseFolder(), s.env.folder());
}

// The event numbers a page raises for its two menus, and the parts menu's texts in order. The
// numbers don't follow the tab order: Capacitors is the second tab but raises 12 and 13.
struct MenuCase {
    Category category;
    int partsEvent, groupEvent;
    QStringList partsItems;
};

TEST(MainWindow, twelveMenusWithTheirItemsAndRequests) {
    const QStringList common{"Обнулить кол-во", "Убрать комментарий", "Удалить"};
    const std::vector<MenuCase> cases{
        {Category::Resistors, 0, 1, QStringList{"Взять резистор", "Добавить резистор(ы)", "Править параметры резистора"} + common},
        {Category::Capacitors, 12, 13,
         QStringList{"Взять конденсатор", "Добавить конденсатор(ы)", "Править параметры конденсатора"} + common},
        {Category::Diodes, 2, 3, QStringList{"Взять диод", "Добавить диод(ы)", "Править параметры диода"} + common},
        {Category::Transistors, 4, 5,
         QStringList{"Взять транзистор", "Добавить транзистор(ы)", "Править параметры транзистора"} + common},
        {Category::Chips, 6, 7, QStringList{"Взять микросхему", "Добавить миросхему(ы)", "Править параметры микросхемы"} + common},
        {Category::Others, 8, 9, QStringList{"Взять элемент", "Добавить элемент(ы)", "Править параметры элемента"} + common},
    };
    Shell s;
    for (const MenuCase& mc : cases) {
        QMenu* parts = s.window->menu(mc.category, MainWindow::MenuKind::Parts);
        QMenu* group = s.window->menu(mc.category, MainWindow::MenuKind::Group);
        EXPECT_EQ(itemTexts(parts), mc.partsItems);
        EXPECT_EQ(itemTexts(group), (QStringList{"Править группу", "Удалить группу"}));

        // Emptied for each category, so the comparison below sees just this round's two menus.
        s.shownMenus.clear();
        s.spy(mc.category)->raise(mc.partsEvent, 17);  // the row index that comes along changes nothing
        s.spy(mc.category)->raise(mc.groupEvent);
        // Compared by pointer because the group menus all have the same texts: only identity shows
        // that the menu belongs to this category.
        EXPECT_EQ(s.shownMenus, (std::vector<QMenu*>{parts, group}));
    }
    // A dismissed menu sends nothing.
    s.env.clock.advance(10);
    // Commands arrive on a later clock step, so an empty list proves something only after the
    // clock has moved.
    for (SpyPage* p : s.spyPages)
        EXPECT_TRUE(p->commands.empty());
}

TEST(MainWindow, aMenuChoiceArrivesAfterTheRequestingChainAtTheOwningPage) {
    Shell s;
    s.start();
    PageContainer& c = s.window->pageContainer();
    ASSERT_EQ(c.currentPageIndex(), 0);  // Resistors, after the visit

    // The user clicks the Diodes tab and right-clicks a part row there.
    clickTab(c, 2);
    // The click leaves Resistors current, which sets up the case: a command sent simply to the
    // current page would land there.
    ASSERT_EQ(c.currentIndex(), 2);
    s.menuAnswer = 0;
    SpyPage* diodes = s.spy(Category::Diodes);
    diodes->raise(2);
    EXPECT_TRUE(diodes->commands.empty()) << "the command must not run inside the request";
    // Advancing by 0 runs what is already due without letting time pass.
    s.env.clock.advance(0);
    EXPECT_EQ(diodes->commands, std::vector<int>{0});
    EXPECT_TRUE(s.spy(Category::Resistors)->commands.empty());
    // The page that asked for the menu has become the current one, which is how the command
    // reached it.
    EXPECT_EQ(c.currentPageIndex(), 2);

    // The Others group menu while the Settings tab is in front.
    c.selectPage(6);
    s.menuAnswer = 1;
    s.spy(Category::Others)->raise(9);
    s.env.clock.advance(0);
    EXPECT_EQ(s.spy(Category::Others)->commands, std::vector<int>{1});
    // The choice also moves the front tab from Settings, 6, to the page that owns the menu, 5.
    EXPECT_EQ(c.currentIndex(), 5);
}

// A choice made before the close still reaches its page, and then the
// window closes; nothing reaches the pages after that.
TEST(MainWindow, nothingReachesThePagesAfterTheWindowHasClosed) {
    Shell s;
    s.start();
    // The choice is still waiting when close() is called, so the close has to let it through
    // first.
    s.menuAnswer = 3;
    s.spy(Category::Chips)->raise(6);
    int closed = 0;
    QObject::connect(s.window.get(), &MainWindow::closedForGood, [&closed] { ++closed; });
    s.window->close();  // no Settings.ini: closes once the choice is carried out
    EXPECT_EQ(closed, 0);
    s.env.clock.advance(0);
    EXPECT_EQ(s.spy(Category::Chips)->commands, std::vector<int>{3});
    s.env.clock.advance(0);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(s.window->isClosedForGood());
    EXPECT_FALSE(s.window->isVisible());
    s.env.shared.mesO = QStringLiteral("после закрытия");
    // Two status line periods pass, yet the new text isn't copied: the copying has ended with the
    // window.
    s.env.clock.advance(2000);
    EXPECT_EQ(s.spy(Category::Chips)->commands, std::vector<int>{3});
    EXPECT_NE(s.window->statusLine()->text(), s.env.shared.mesO);
    s.spy(Category::Chips)->raise(6);
    // The one menu is that from before the close; the event raised just now shows none.
    EXPECT_EQ(s.shownMenus.size(), 1u);
}

TEST(IndexProgressWindow, showsPositionAndOperation) {
    IndexProgressWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Индексация БД"));
    EXPECT_EQ(w.operation(), QStringLiteral("Таблица 0 из 0"));
    EXPECT_FALSE(w.isVisible());
    w.setShown(1);
    EXPECT_TRUE(w.isVisible());
    // Positions are held to 0..100: 150 becomes 100 and -5 becomes 0, while 100 itself passes
    // unchanged.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{40, 40}, {150, 100}, {-5, 0}, {100, 100}}) {
        w.setPosition(in);
        EXPECT_EQ(w.position(), out) << in;
    }
    // Taken before the text changes, to show that the label widens for a longer operation.
    const int before = w.operationLabel()->width();
    w.setOperation(QStringLiteral("Правка индексов....."));
    EXPECT_EQ(w.operation(), QStringLiteral("Правка индексов....."));
    EXPECT_GT(w.operationLabel()->width(), before);
    w.setShown(0);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace velmora::test
