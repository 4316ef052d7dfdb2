#include "AppTestSupport.h"

#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "platform/Application.h"
#include "platform/NumberBox.h"
#include "stock/GroupRemoval.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/KeyHoldingLayer.h"
#include "support/LockWaits.h"
#include "support/NamedChildren.h"
#include "support/StockRows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <tuple>

namespace velmora::test {
namespace {

// The groups list, by name: the archive, two groups without parts, and the
// group of the two parts.
const QString kArchive = QStringLiteral("Архивные");
const QString kSecond = QStringLiteral("Вторая «В» 😀");
const QString kFirst = QStringLiteral("Первая");
const QString kRelays = QStringLiteral("Реле 'РЭС'");
// The two parts, listed in this order: ID 2 first, then ID 3.
const QString kFirstComment = QStringLiteral("тихое «реле» 😀");
const QString kSecondComment = QStringLiteral("кор'пус ~ на 12 В");

// How a row menu answers the keys typed ahead.
enum class Menus {
    Real,        // the program's own popup menu: its items are chosen with the keys
    AtOnce,      // a menu that answers as soon as it is asked, before any key of its own
};

// The main window on a database whose page of `category` lists two parts
// (named: "РЭС-10" with 3 in stock, then "РЭС-9" with 7; value: the
// smaller nominal with 3, then the larger with 7) and four groups.
struct TypeAheadDesk {
    TypeAheadDesk(Category c, Menus m) : category(c), menus(m), shell(true, false) {
        const QString table = descriptor(c).table;
        const bool value = descriptor(c).isValueVariant();
        insertGroup(shell.env, 2, kArchive, table, {});
        insertGroup(shell.env, 3, kSecond, table, {QStringLiteral("U;В")});
        insertGroup(shell.env, 4, kFirst, table, {});
        insertGroup(shell.env, 5, kRelays, table, {QStringLiteral("U;В"), QStringLiteral("I;мА")});
        insertPart(shell.env, table, 2, value ? QStringLiteral("-") : QStringLiteral("РЭС-10"), kRelays, 3,
                   kFirstComment, {QStringLiteral("1000"), QStringLiteral("0.25")});
        insertPart(shell.env, table, 3, value ? QStringLiteral("-") : QStringLiteral("РЭС-9"), kRelays, 7,
                   kSecondComment, {QStringLiteral("4700"), QStringLiteral("0.5")});
        // Every row a statement changes, in the order the statements reach the file.
        shell.env.exec(QStringLiteral("CREATE TABLE StatementLog (n INTEGER PRIMARY KEY, what TEXT)"));
        shell.env.exec(QStringLiteral("CREATE TRIGGER logPart AFTER UPDATE ON %1 BEGIN INSERT INTO StatementLog(what) "
                                      "VALUES (NEW.ID || ' ' || NEW.Val || ' ' || NEW.Comment); END")
                           .arg(table));
        shell.env.exec(QStringLiteral("CREATE TRIGGER logGroup AFTER UPDATE ON GS BEGIN INSERT INTO "
                                      "StatementLog(what) VALUES ('GS ' || NEW.ID || ' ' || NEW.Nam); END"));
        shell.window->setMenuRunner([this](QMenu& menu, const QPoint& at) {
            ++menusShown;
            if (menus == Menus::Real) return MainWindow::runMenu(menu, at);
            if (answers.empty()) return -1;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        shell.start();
        shell.window->show();
        shell.window->activateWindow();
        QCoreApplication::processEvents();
    }

    CategoryPage* page() const { return static_cast<CategoryPage*>(shell.window->categoryPage(category)); }
    StockTable* table() const { return page()->table(); }
    ManualClock& clock() { return shell.env.clock; }
    TestEnv& env() { return shell.env; }
    const QString& tableName() const { return descriptor(category).table; }

    void list(bool groups) {
        shell.window->pageContainer().selectPage(descriptor(category).pageIndex);
        if (groups) {
            page()->groupsListButton()->click();
            clock().advance(CategoryPage::kListDelayMs);
        } else {
            page()->partsListButton()->click();
            clock().advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
        }
    }
    // The focus on the table, on the row that holds `text`.
    bool selectRowWith(const QString& text) {
        table()->setFocus();
        for (int r = 0; r < table()->rowCount(); ++r) {
            if (!table()->rowCells(r).contains(text)) continue;
            table()->selectRow(r);
            return true;
        }
        return false;
    }

    // A key typed while the program is busy: it waits in the window's queue
    // until the event loop runs, and goes where the focus (or an open menu) is then.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* window = shell.window->windowHandle();
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, modifiers));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    }
    // Item `item` of the selected row's menu, opened with Shift+F10.
    void typeChoice(int item) {
        type(Qt::Key_F10, Qt::ShiftModifier);
        if (menus == Menus::AtOnce) {
            answers.push_back(item);
            return;
        }
        // The menu opens on its first item.
        for (int i = 0; i < item; ++i) type(Qt::Key_Down);
        type(Qt::Key_Return);
    }
    // The next row's menu, only looked at.
    void typeLookAtNextRowsMenu() {
        type(Qt::Key_Down);
        type(Qt::Key_F10, Qt::ShiftModifier);
        if (menus == Menus::AtOnce)
            answers.push_back(-1);
        else
            type(Qt::Key_Escape);
    }
    // A left click on `target` made while the program is busy, queued as the
    // window system sends it: to the main window, or to the row menu's own
    // window where the menu (to open at `menuAt`) held the pointer as the user clicked.
    void click(QWidget* target, QMenu* heldBy = nullptr, const QPoint& menuAt = {}) {
        QWindow* window = heldBy ? heldBy->windowHandle() : shell.window->windowHandle();
        const QPointF global = target->mapToGlobal(QPointF(target->rect().center()));
        const QPointF local = global - QPointF(heldBy ? menuAt : shell.window->mapToGlobal(QPoint()));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, local, local, global,
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global,
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    // The screen is smaller than the window: the window moves so that
    // `target` lies on it, as it does for a user who can click it.
    void bringOnScreen(QWidget* target) {
        const QRect screen = shell.window->screen()->geometry();
        const QPoint at = target->mapToGlobal(target->rect().center());
        shell.window->move(shell.window->pos() + screen.center() - at);
        QCoreApplication::processEvents();
    }
    // Where the selected row's menu opens from the keyboard: below the start of the row.
    QPoint rowMenuAt() const {
        const QRect cell = table()->cellRect(table()->selectedRow(), 0);
        return table()->viewport()->mapToGlobal(QPoint(std::max(cell.left(), 0), cell.bottom() + 1));
    }

    // The same keys and clicks as the window system gives them, while a
    // layer that holds keys (the accessibility bridge, see KeyHoldingLayer)
    // takes each key from its way until the bus answers.
    void typeFromKeyboard(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(shell.window->windowHandle(), key, modifiers);
    }
    void typeChoiceFromKeyboard(int item) {
        typeFromKeyboard(Qt::Key_F10, Qt::ShiftModifier);
        for (int i = 0; i < item; ++i) typeFromKeyboard(Qt::Key_Down);
        typeFromKeyboard(Qt::Key_Return);
    }
    void clickFromWindowSystem(QWidget* on, const QPoint& at) {
        QTest::mouseClick(shell.window->windowHandle(), Qt::LeftButton, Qt::NoModifier, on->mapTo(shell.window.get(), at));
    }
    void clickFromWindowSystem(QWidget* on) { clickFromWindowSystem(on, on->rect().center()); }
    // The window's close box: the window system asks the window to close.
    void closeBox() {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::instance()->notify(shell.window->windowHandle(), &close);
    }

    // The event loop runs: every key waiting is handled, before the delay
    // that hands a choice to its page has ended.
    void runEventLoop() { QCoreApplication::processEvents(); }
    // The rows the statements changed, in the order they reached the file:
    // "<ID> <stock> <comment>" for a part, "GS <ID> <name>" for a group.
    QStringList statements() {
        QStringList done;
        for (const QStringList& row : env().rows(QStringLiteral("SELECT what FROM StatementLog ORDER BY n")))
            done << row.value(0);
        return done;
    }

    QList<QStringList> partRow(int id) {
        return env().rows(QStringLiteral("SELECT * FROM %1 WHERE ID=%2").arg(tableName()).arg(id));
    }
    QString partField(int id, const QString& column) {
        return env().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(column, tableName()).arg(id));
    }
    QList<QStringList> groupRow(int id) { return env().rows(QStringLiteral("SELECT * FROM GS WHERE ID=%1").arg(id)); }

    Category category;
    Menus menus;
    Shell shell;
    int menusShown = 0;
    std::deque<int> answers;
};

// What a command does on the row it was chosen on, through the dialog or
// form it opens; and what the row then holds.
struct CommandCase {
    const char* name;
    bool groups;         // the group menu of the groups list, else the parts menu
    QString chosenOn;    // a cell of the row the command is chosen on
    int item;            // in its menu
    int nextId;          // the part (or group) of the row below it
    QString refusal;     // the one box the command gives; empty: none
    // Carries the command on (its dialog or form) once it has reached the page.
    std::function<void(TypeAheadDesk&)> complete;
    // The chosen row's part (or group) afterwards; checks the stored rows.
    std::function<void(TypeAheadDesk&)> check;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The dialog shows the stock of the row the command was chosen on, `shown`;
// `quantity` is entered and confirmed.
void confirmQuantity(QuantityDialog* dialog, const QString& shown, const QString& quantity) {
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->currentQuantity(), shown);
    dialog->quantityBox()->setText(quantity);
    dialog->confirmButton()->click();
}

// The part editing form shows the comment `shown`; `comment` is saved instead.
void saveComment(TypeAheadDesk& d, const QString& shown, const QString& comment) {
    PartEditForm* form = d.page()->partEditForm();
    ASSERT_TRUE(form->isVisible());
    d.clock().advance(1300);
    auto* box = namedChild<QLineEdit>(form, QStringLiteral("CommentBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), shown);
    box->setText(comment);
    namedChild<QPushButton>(form, QStringLiteral("SaveButton"))->click();
}

// The group editing form shows the name `shown`; the group is renamed `name`.
void renameGroup(TypeAheadDesk& d, const QString& shown, const QString& name) {
    GroupEditForm* form = d.page()->groupEditForm();
    ASSERT_TRUE(form->isVisible());
    auto* box = namedChild<QLineEdit>(form, QStringLiteral("GroupNameBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), shown);
    box->setText(name);
    namedChild<QPushButton>(form, QStringLiteral("ApplyButton"))->click();
}

std::vector<CommandCase> commandCases() {
    const QString newComment = QStringLiteral("в ящике «Б» 'верхнем'");
    const QString newName = QStringLiteral("Вторая «В» 2");
    return {
        {"Take", false, kFirstComment, 0, 3, {},
         [](TypeAheadDesk& d) { confirmQuantity(d.page()->takeDialog(), QStringLiteral("3"), QStringLiteral("2")); },
         [](TypeAheadDesk& d) { EXPECT_EQ(d.partField(2, QStringLiteral("Val")), QStringLiteral("1")); }},
        {"Put", false, kFirstComment, 1, 3, {},
         [](TypeAheadDesk& d) { confirmQuantity(d.page()->putDialog(), QStringLiteral("3"), QStringLiteral("5")); },
         [](TypeAheadDesk& d) { EXPECT_EQ(d.partField(2, QStringLiteral("Val")), QStringLiteral("8")); }},
        {"EditPart", false, kFirstComment, 2, 3, {},
         [newComment](TypeAheadDesk& d) { saveComment(d, kFirstComment, newComment); },
         [newComment](TypeAheadDesk& d) {
             EXPECT_EQ(d.partField(2, QStringLiteral("Comment")), newComment);
             EXPECT_EQ(d.partField(2, QStringLiteral("Val")), QStringLiteral("3"));
         }},
        {"ZeroStock", false, kFirstComment, 3, 3, {}, {},
         [](TypeAheadDesk& d) { EXPECT_EQ(d.partField(2, QStringLiteral("Val")), QStringLiteral("0")); }},
        {"ClearComment", false, kFirstComment, 4, 3, {}, {},
         [](TypeAheadDesk& d) { EXPECT_EQ(d.partField(2, QStringLiteral("Comment")), QStringLiteral("-")); }},
        {"DeletePart", false, kFirstComment, 5, 3, {}, {},
         [](TypeAheadDesk& d) { EXPECT_TRUE(d.partRow(2).isEmpty()); }},
        {"EditGroup", true, kSecond, 0, 4, {},
         [newName](TypeAheadDesk& d) { renameGroup(d, kSecond, newName); },
         [newName](TypeAheadDesk& d) {
             EXPECT_EQ(d.env().scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=3")), newName);
         }},
        // The archive is never removed: its refusal, and nothing else.
        {"RemoveGroup", true, kArchive, 1, 3, QStringLiteral("Удаление группы \"Архивные\" запрещено."), {},
         [](TypeAheadDesk& d) {
             EXPECT_EQ(d.env().scalar(QStringLiteral("SELECT Nam FROM GS WHERE ID=2")), kArchive);
         }},
    };
}

using TypeAheadCase = std::tuple<CommandCase, Category, Menus>;

class TypedAheadRowMenus : public ::testing::TestWithParam<TypeAheadCase> {};

// A command chosen on a row acts on that row, though the keys typed after it
// have already asked for the next row's menu when it reaches the page.
TEST_P(TypedAheadRowMenus, theCommandActsOnTheRowItWasChosenOn) {
    const CommandCase& c = std::get<0>(GetParam());
    TypeAheadDesk d(std::get<1>(GetParam()), std::get<2>(GetParam()));
    d.list(c.groups);
    ASSERT_TRUE(d.selectRowWith(c.chosenOn));
    const auto rowOf = [&](int id) { return c.groups ? d.groupRow(id) : d.partRow(id); };
    const QList<QStringList> nextBefore = rowOf(c.nextId);
    const QList<QStringList> groupsBefore = d.env().rows(QStringLiteral("SELECT * FROM GS ORDER BY ID"));
    ASSERT_FALSE(nextBefore.isEmpty());

    if (!c.refusal.isEmpty()) d.env().boxes.expect(BoxAnswer::Ok, c.refusal);
    d.typeChoice(c.item);
    d.typeLookAtNextRowsMenu();
    d.runEventLoop();
    EXPECT_EQ(d.menusShown, 2);
    d.clock().advance(0);
    if (c.complete) c.complete(d);
    d.clock().advance(5000);

    c.check(d);
    // The row whose menu was only looked at is as it was.
    EXPECT_EQ(rowOf(c.nextId), nextBefore);
    if (!c.groups) EXPECT_EQ(d.env().rows(QStringLiteral("SELECT * FROM GS ORDER BY ID")), groupsBefore);
    // No box but the refusal that the command itself gives.
    QStringList boxes;
    for (const BoxRequest& box : d.env().boxes.shown()) boxes << box.caption + QStringLiteral(": ") + box.text;
    EXPECT_EQ(boxes, c.refusal.isEmpty() ? QStringList() : QStringList{QStringLiteral("Запрещено: ") + c.refusal});
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, TypedAheadRowMenus,
    ::testing::Combine(::testing::ValuesIn(commandCases()), ::testing::Values(Category::Others, Category::Resistors),
                       ::testing::Values(Menus::Real, Menus::AtOnce)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               descriptor(std::get<1>(info.param)).table.toStdString() +
               (std::get<2>(info.param) == Menus::Real ? "_RealMenu" : "_MenuAnsweredAtOnce");
    });

// Two commands typed ahead, each on its own row, while neither has reached
// the page: each acts on the row it was chosen on, whatever the menus did.
TEST(TypedAheadRowMenus, twoChoicesTypedAheadActEachOnItsOwnRow) {
    for (Category category : {Category::Others, Category::Resistors}) {
        for (Menus menus : {Menus::Real, Menus::AtOnce}) {
            SCOPED_TRACE(descriptor(category).table.toStdString() + (menus == Menus::Real ? " real" : " at once"));
            TypeAheadDesk d(category, menus);
            d.list(false);
            ASSERT_TRUE(d.selectRowWith(kFirstComment));
            d.typeChoice(3);  // "Обнулить кол-во"
            d.type(Qt::Key_Down);
            d.typeChoice(4);  // "Убрать комментарий"
            d.runEventLoop();
            EXPECT_EQ(d.menusShown, 2);
            d.clock().advance(5000);
            EXPECT_EQ(d.partField(2, QStringLiteral("Val")), QStringLiteral("0"));
            EXPECT_EQ(d.partField(2, QStringLiteral("Comment")), kFirstComment);
            EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
            EXPECT_EQ(d.partField(3, QStringLiteral("Comment")), QStringLiteral("-"));
            EXPECT_TRUE(d.env().boxes.shown().empty());
        }
    }
}

// A group removal typed ahead while the removal before it waits for another
// program's lock: the archive's refusal, and the group whose menu was only
// looked at stays.
TEST(TypedAheadRowMenus, aRemovalTypedAheadBehindOneWaitingForALockRemovesTheGroupChosen) {
    for (Menus menus : {Menus::Real, Menus::AtOnce}) {
        SCOPED_TRACE(menus == Menus::Real ? "real menus" : "menus answered at once");
        TypeAheadDesk d(Category::Others, menus);
        // The removal's wait for the lock ends when the lock is let go, however slow the machine.
        QString waitsForLocks = d.env().shared.driverSql;
        ASSERT_TRUE(waitsForLocks.contains(QStringLiteral("Timeout=2000;")));
        d.env().shared.driverSql =
            waitsForLocks.replace(QStringLiteral("Timeout=2000;"),
                                  QStringLiteral("Timeout=%1;").arg(kUntilReleasedMs));
        d.list(true);
        ASSERT_TRUE(d.selectRowWith(kFirst));
        d.typeChoice(1);  // "Удалить группу"
        d.runEventLoop();
        d.clock().advance(0);

        // Another program holds the file while the removal reads the group's parts.
        LockHeldForAMoment lock(d.env().dbPath());
        ASSERT_TRUE(lock.locked());
        // What the user types meanwhile waits in the queue: the archive's
        // removal, then the next group's menu only looked at.
        d.type(Qt::Key_Up);
        d.type(Qt::Key_Up);
        d.typeChoice(1);
        d.typeLookAtNextRowsMenu();
        d.clock().advance(GroupRemoval::kQueryDelayMs);
        EXPECT_TRUE(lock.released());
        d.env().boxes.expect(BoxAnswer::Ok, QStringLiteral("Удаление группы \"Архивные\" запрещено."));
        d.runEventLoop();
        EXPECT_EQ(d.menusShown, 3);
        d.clock().advance(5000);

        EXPECT_EQ(d.env().rows(QStringLiteral("SELECT Nam FROM GS WHERE UGR='Others' ORDER BY ID")),
                  (QList<QStringList>{{kArchive}, {kSecond}, {kRelays}}));
        ASSERT_EQ(d.env().boxes.shown().size(), 1u);
        EXPECT_EQ(d.env().boxes.shown().front().caption, QStringLiteral("Запрещено"));
    }
}

// A click on the other list's button typed ahead of the choice: the command
// is carried out on the row it was chosen on all the same, read as a command
// of the menu it was chosen in, and the list the user asked for follows.
TEST(TypedAheadRowMenus, aChoiceIsCarriedOutThoughTheOtherListWasAskedForBehindIt) {
    for (bool groups : {false, true}) {
        for (Menus menus : {Menus::Real, Menus::AtOnce}) {
            SCOPED_TRACE(std::string(groups ? "group menu" : "parts menu") +
                         (menus == Menus::Real ? ", real" : ", at once"));
            TypeAheadDesk d(Category::Others, menus);
            d.list(groups);
            ASSERT_TRUE(d.selectRowWith(groups ? kSecond : kFirstComment));
            d.typeChoice(groups ? 1 : 3);  // "Удалить группу", "Обнулить кол-во"
            QPushButton* other = groups ? d.page()->partsListButton() : d.page()->groupsListButton();
            const QPoint at = other->rect().center();
            QCoreApplication::postEvent(other, new QMouseEvent(QEvent::MouseButtonPress, at, other->mapToGlobal(at),
                                                               Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(other, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                               other->mapToGlobal(at), Qt::LeftButton,
                                                               Qt::NoButton, {}));
            d.runEventLoop();
            EXPECT_EQ(d.page()->listMode(), groups ? CategoryPage::PartsList : CategoryPage::GroupsList);
            d.clock().advance(5000);

            if (groups) {
                EXPECT_TRUE(d.groupRow(3).isEmpty());
                EXPECT_EQ(d.env().scalar(QStringLiteral("SELECT COUNT(*) FROM GS WHERE UGR='Others'")),
                          QStringLiteral("3"));
            } else {
                EXPECT_EQ(d.partField(2, QStringLiteral("Val")), QStringLiteral("0"));
                EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
            }
            // The list asked for last is the one shown.
            ASSERT_GT(d.table()->rowCount(), 0);
            EXPECT_EQ(d.table()->rowCells(0).contains(kArchive), !groups);
            EXPECT_TRUE(d.env().boxes.shown().empty());
        }
    }
}

// Two choices typed ahead of one dialog or form, each on its own row: the
// one made last owns it, on its own row, and its press changes that row alone.
struct SameWindowCase {
    const char* name;
    bool groups;
    QString firstRow;  // a cell of each row, the second listed just below the first
    int item;
    // Checks the dialog or form shows the second row, and presses it.
    std::function<void(TypeAheadDesk&)> complete;
    QStringList statements;  // what reaches the file
};

void PrintTo(const SameWindowCase& c, std::ostream* os) { *os << c.name; }

std::vector<SameWindowCase> sameWindowCases() {
    const QString newComment = QStringLiteral("в ящике «Б» 'верхнем' 😀");
    const QString newName = QStringLiteral("Первая «П» 2");
    return {
        {"Take", false, kFirstComment, 0,
         [](TypeAheadDesk& d) { confirmQuantity(d.page()->takeDialog(), QStringLiteral("7"), QStringLiteral("2")); },
         {QStringLiteral("3 5 ") + kSecondComment}},
        {"Put", false, kFirstComment, 1,
         [](TypeAheadDesk& d) { confirmQuantity(d.page()->putDialog(), QStringLiteral("7"), QStringLiteral("5")); },
         {QStringLiteral("3 12 ") + kSecondComment}},
        {"EditPart", false, kFirstComment, 2,
         [newComment](TypeAheadDesk& d) { saveComment(d, kSecondComment, newComment); },
         {QStringLiteral("3 7 ") + newComment}},
        {"EditGroup", true, kSecond, 0,
         [newName](TypeAheadDesk& d) { renameGroup(d, kFirst, newName); },
         {QStringLiteral("GS 4 ") + newName}},
    };
}

class TwoChoicesOfOneWindow : public ::testing::TestWithParam<std::tuple<SameWindowCase, Category>> {};

TEST_P(TwoChoicesOfOneWindow, theChoiceMadeLastOwnsItOnItsOwnRow) {
    const SameWindowCase& c = std::get<0>(GetParam());
    TypeAheadDesk d(std::get<1>(GetParam()), Menus::Real);
    d.list(c.groups);
    ASSERT_TRUE(d.selectRowWith(c.firstRow));
    const int secondRow = d.table()->selectedRow() + 1;
    // The second menu opens inside the run of the first, whose item is chosen.
    d.typeChoice(c.item);
    d.type(Qt::Key_Down);
    d.typeChoice(c.item);
    d.runEventLoop();
    EXPECT_EQ(d.menusShown, 2);
    d.clock().advance(0);
    EXPECT_EQ(d.table()->selectedRow(), secondRow);
    c.complete(d);
    d.clock().advance(5000);

    EXPECT_EQ(d.statements(), c.statements);
    EXPECT_TRUE(d.env().boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(TypedAhead, TwoChoicesOfOneWindow,
                         ::testing::Combine(::testing::ValuesIn(sameWindowCases()),
                                            ::testing::Values(Category::Others, Category::Resistors)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    descriptor(std::get<1>(info.param)).table.toStdString();
                         });

// Choices typed ahead reach the file in the order they were made, each on
// its own row, the nested menu's included; a menu dismissed between them
// leaves nothing.
TEST(TypedAheadRowMenus, theStatementsOfChoicesTypedAheadReachTheFileInTheOrderMade) {
    const struct {
        const char* name;
        std::function<void(TypeAheadDesk&)> type;
    } cases[] = {
        {"zero on row 1, clear the comment on row 2",
         [](TypeAheadDesk& d) {
             d.typeChoice(3);  // "Обнулить кол-во"
             d.type(Qt::Key_Down);
             d.typeChoice(4);  // "Убрать комментарий"
         }},
        {"the same with row 2's menu dismissed between",
         [](TypeAheadDesk& d) {
             d.typeChoice(3);
             d.typeLookAtNextRowsMenu();
             d.typeChoice(4);
         }},
    };
    for (const auto& c : cases) {
        for (Category category : {Category::Others, Category::Resistors}) {
            SCOPED_TRACE(std::string(c.name) + ", " + descriptor(category).table.toStdString());
            TypeAheadDesk d(category, Menus::Real);
            d.list(false);
            ASSERT_TRUE(d.selectRowWith(kFirstComment));
            c.type(d);
            d.runEventLoop();
            d.clock().advance(5000);
            EXPECT_EQ(d.statements(), (QStringList{QStringLiteral("2 0 ") + kFirstComment, QStringLiteral("3 7 -")}));
            EXPECT_TRUE(d.env().boxes.shown().empty());
        }
    }
}

// A choice typed ahead, then a click on a page button queued behind it: the
// choice is carried out on its row and the button does what it does,
// whether the click was made before the menu opened (it goes to the main
// window) or while the menu held the pointer (it goes to the menu's window).
TEST(TypedAheadRowMenus, aChoiceIsCarriedOutThoughAClickOnAPageButtonIsQueuedBehindIt) {
    const struct {
        const char* name;
        QPushButton* (CategoryPage::*button)() const;
        std::function<void(TypeAheadDesk&)> check;
    } buttons[] = {
        {"Все группы", &CategoryPage::groupsListButton,
         [](TypeAheadDesk& d) {
             EXPECT_EQ(d.page()->listMode(), CategoryPage::GroupsList);
             ASSERT_GT(d.table()->rowCount(), 0);
             EXPECT_TRUE(d.table()->rowCells(0).contains(kArchive));
         }},
        {"Все элементы", &CategoryPage::partsListButton,
         [](TypeAheadDesk& d) {
             EXPECT_EQ(d.page()->listMode(), CategoryPage::PartsList);
             ASSERT_EQ(d.table()->rowCount(), 2);
             EXPECT_TRUE(d.table()->rowCells(0).contains(kFirstComment));
         }},
        {"search", &CategoryPage::searchButton,
         [](TypeAheadDesk& d) { EXPECT_TRUE(d.page()->searchForm()->isVisible()); }},
    };
    for (const auto& b : buttons) {
        for (bool menuHeldThePointer : {false, true}) {
            SCOPED_TRACE(std::string(b.name) + (menuHeldThePointer ? ", clicked while the menu held the pointer"
                                                                   : ", clicked before the menu opened"));
            TypeAheadDesk d(Category::Others, Menus::Real);
            d.list(false);
            QPushButton* button = (d.page()->*b.button)();
            d.bringOnScreen(button);
            ASSERT_TRUE(d.selectRowWith(kFirstComment));
            QMenu* menu = d.shell.window->menu(Category::Others, PageMenu::Parts);
            menu->winId();  // its window, as after its first showing

            d.typeChoice(3);  // "Обнулить кол-во"
            d.click(button, menuHeldThePointer ? menu : nullptr, d.rowMenuAt());
            d.runEventLoop();
            d.clock().advance(5000);

            EXPECT_EQ(d.statements(), QStringList{QStringLiteral("2 0 ") + kFirstComment});
            EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
            b.check(d);
            EXPECT_TRUE(d.env().boxes.shown().empty());
        }
    }
}

// A click that reaches a closed menu, the window system having sent it there
// while the menu held the pointer, goes where it was aimed, unless a box has
// opened since and stands in its way.
TEST(TypedAheadRowMenus, aClickThatReachesAClosedMenuGoesWhereItWasAimedUnlessABoxStandsInTheWay) {
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "a box open" : "no box");
        TypeAheadDesk d(Category::Others, Menus::Real);
        d.list(false);
        QPushButton* button = d.page()->groupsListButton();
        d.bringOnScreen(button);
        ASSERT_TRUE(d.selectRowWith(kFirstComment));
        QMenu* menu = d.shell.window->menu(Category::Others, PageMenu::Parts);
        menu->winId();
        // A box aside, not over the button.
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.setGeometry(0, 0, 40, 40);
        if (box) modal.show();
        ASSERT_FALSE(modal.geometry().contains(button->mapToGlobal(button->rect().center())));

        d.click(button, menu, d.rowMenuAt());
        d.runEventLoop();
        d.clock().advance(5000);

        EXPECT_EQ(d.page()->listMode(), box ? CategoryPage::PartsList : CategoryPage::GroupsList);
        EXPECT_EQ(d.table()->rowCells(0).contains(kArchive), !box);
        EXPECT_EQ(d.menusShown, 0);
        EXPECT_TRUE(d.statements().isEmpty());
    }
}

// With a screen reader listening, Qt's accessibility bridge holds each key
// until the bus answers, while a click passes at once. A click made after a
// choice typed ahead still comes after it: the choice acts on its own row,
// and the click then does what it does.
TEST(TypedAheadRowMenus, aClickMadeBehindAChoiceWhoseKeysAScreenReaderHoldsComesAfterIt) {
    struct Target {
        const char* name;
        std::function<void(TypeAheadDesk&)> click;
        std::function<void(TypeAheadDesk&)> rightAfter;  // as soon as the keys and the click have been handled
        std::function<void(TypeAheadDesk&)> atTheEnd;
    };
    const auto button = [](QPushButton* (CategoryPage::*which)() const) {
        return [which](TypeAheadDesk& d) {
            QPushButton* b = (d.page()->*which)();
            d.bringOnScreen(b);
            d.clickFromWindowSystem(b);
        };
    };
    const Target targets[] = {
        {"the next row",
         [](TypeAheadDesk& d) {
             const QRect cell = d.table()->cellRect(1, 1);
             d.clickFromWindowSystem(d.table()->viewport(), cell.center());
         },
         [](TypeAheadDesk& d) { EXPECT_EQ(d.table()->selectedRow(), 1); }, {}},
        {"Все группы", button(&CategoryPage::groupsListButton), {},
         [](TypeAheadDesk& d) {
             EXPECT_EQ(d.page()->listMode(), CategoryPage::GroupsList);
             ASSERT_GT(d.table()->rowCount(), 0);
             EXPECT_TRUE(d.table()->rowCells(0).contains(kArchive));
         }},
        {"Все элементы", button(&CategoryPage::partsListButton), {},
         [](TypeAheadDesk& d) {
             EXPECT_EQ(d.page()->listMode(), CategoryPage::PartsList);
             EXPECT_EQ(d.table()->rowCount(), 2);
         }},
        {"Выбрать", button(&CategoryPage::searchButton), {},
         [](TypeAheadDesk& d) { EXPECT_TRUE(d.page()->searchForm()->isVisible()); }},
        {"another page's tab",
         [](TypeAheadDesk& d) {
             QTabBar* tabs = d.shell.window->pageContainer().tabBar();
             d.clickFromWindowSystem(tabs, tabs->tabRect(descriptor(Category::Chips).pageIndex).center());
         },
         {},
         [](TypeAheadDesk& d) {
             EXPECT_EQ(d.shell.window->pageContainer().currentIndex(), descriptor(Category::Chips).pageIndex);
         }},
    };
    for (const Target& t : targets) {
        for (Category category : {Category::Others, Category::Resistors}) {
            SCOPED_TRACE(std::string(t.name) + ", " + descriptor(category).table.toStdString());
            TypeAheadDesk d(category, Menus::Real);
            d.list(false);
            ASSERT_TRUE(d.selectRowWith(kFirstComment));
            KeyHoldingLayer screenReader(d.clock());

            d.typeChoiceFromKeyboard(3);  // "Обнулить кол-во"
            t.click(d);
            screenReader.answerAll();
            d.runEventLoop();
            if (t.rightAfter) t.rightAfter(d);
            d.clock().advance(5000);

            EXPECT_EQ(d.statements(), QStringList{QStringLiteral("2 0 ") + kFirstComment});
            EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
            if (t.atTheEnd) t.atTheEnd(d);
            EXPECT_TRUE(d.env().boxes.shown().empty());
        }
    }
}

// A turn of the wheel over the page tabs made behind such a choice: the
// choice acts on the row it was chosen on, never on the row chosen on the
// page the wheel turns to, and the page turns after it.
TEST(TypedAheadRowMenus, aWheelTurnOverTheTabsBehindAChoiceWhoseKeysAScreenReaderHoldsComesAfterIt) {
    TypeAheadDesk d(Category::Others, Menus::Real);
    // A chip listed and chosen on its own page, the page before Others.
    const QString chips = descriptor(Category::Chips).table;
    insertGroup(d.env(), 6, QStringLiteral("Логика «ТТЛ»"), chips, {});
    insertPart(d.env(), chips, 2, QStringLiteral("К155ЛА3"), QStringLiteral("Логика «ТТЛ»"), 5,
               QStringLiteral("4И-НЕ 'сер.' 😀"), {});
    auto* chipPage = static_cast<CategoryPage*>(d.shell.window->categoryPage(Category::Chips));
    d.shell.window->pageContainer().selectPage(descriptor(Category::Chips).pageIndex);
    chipPage->partsListButton()->click();
    d.clock().advance(CategoryPage::kListDelayMs + CategoryPage::kSecondRunDelayMs);
    ASSERT_EQ(chipPage->table()->rowCount(), 1);
    chipPage->table()->selectRow(0);

    d.list(false);
    ASSERT_TRUE(d.selectRowWith(kFirstComment));
    KeyHoldingLayer screenReader(d.clock());
    d.typeChoiceFromKeyboard(3);  // "Обнулить кол-во"
    // One turn away from the user over the tab of Others, as the window system gives it.
    QTabBar* tabs = d.shell.window->pageContainer().tabBar();
    const QPoint at = tabs->mapTo(d.shell.window.get(), tabs->tabRect(descriptor(Category::Others).pageIndex).center());
    QWheelEvent turn(at, d.shell.window->mapToGlobal(QPointF(at)), {}, {0, QWheelEvent::DefaultDeltasPerStep},
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QCoreApplication::instance()->notify(d.shell.window->windowHandle(), &turn);
    EXPECT_EQ(d.shell.window->pageContainer().currentIndex(), descriptor(Category::Others).pageIndex);

    screenReader.answerAll();
    d.runEventLoop();
    d.clock().advance(5000);

    EXPECT_EQ(d.statements(), QStringList{QStringLiteral("2 0 ") + kFirstComment});
    EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
    EXPECT_EQ(d.env().scalar(QStringLiteral("SELECT Val FROM %1 WHERE ID=2").arg(chips)), QStringLiteral("5"));
    EXPECT_EQ(d.shell.window->pageContainer().currentIndex(), descriptor(Category::Chips).pageIndex);
    EXPECT_TRUE(d.env().boxes.shown().empty());
}

// Keys typed after such a click stay after it too: the second menu opens on
// the row the click chose.
TEST(TypedAheadRowMenus, keysTypedAfterAClickBehindHeldKeysStayAfterIt) {
    for (Category category : {Category::Others, Category::Resistors}) {
        SCOPED_TRACE(descriptor(category).table.toStdString());
        TypeAheadDesk d(category, Menus::Real);
        d.list(false);
        ASSERT_TRUE(d.selectRowWith(kFirstComment));
        KeyHoldingLayer screenReader(d.clock());

        d.typeChoiceFromKeyboard(3);  // "Обнулить кол-во" on the first row
        d.clickFromWindowSystem(d.table()->viewport(), d.table()->cellRect(1, 1).center());
        d.typeChoiceFromKeyboard(4);  // "Убрать комментарий" on the row clicked
        // The bus answers each key in its turn.
        screenReader.answerInTurn();
        for (int turn = 0; turn < 100 && screenReader.held() + Application::instance()->waitingInput() > 0; ++turn)
            d.runEventLoop();
        d.clock().advance(5000);

        EXPECT_EQ(d.statements(), (QStringList{QStringLiteral("2 0 ") + kFirstComment, QStringLiteral("3 7 -")}));
        EXPECT_TRUE(d.env().boxes.shown().empty());
    }
}

// The close box behind a choice typed ahead: the choice is carried out, its
// statement written, and then the program closes; with the keys held for a
// screen reader or not.
TEST(TypedAheadRowMenus, theCloseBoxBehindAChoiceTypedAheadClosesOnlyOnceTheChoiceIsCarriedOut) {
    for (bool screenReaderListens : {false, true}) {
        SCOPED_TRACE(screenReaderListens ? "keys held for a screen reader" : "no screen reader");
        TypeAheadDesk d(Category::Others, Menus::Real);
        d.list(false);
        ASSERT_TRUE(d.selectRowWith(kFirstComment));
        int closed = 0;
        QObject::connect(d.shell.window.get(), &MainWindow::closedForGood, [&closed] { ++closed; });

        std::optional<KeyHoldingLayer> screenReader;
        if (screenReaderListens) {
            screenReader.emplace(d.clock());
            d.typeChoiceFromKeyboard(3);
            d.closeBox();
            screenReader->answerAll();
        } else {
            d.typeChoice(3);
            QCoreApplication::postEvent(d.shell.window->windowHandle(), new QCloseEvent);
        }
        d.runEventLoop();
        EXPECT_EQ(closed, 0);
        d.clock().advance(5000);

        EXPECT_EQ(d.statements(), QStringList{QStringLiteral("2 0 ") + kFirstComment});
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(d.shell.window->isClosedForGood());
        EXPECT_TRUE(d.env().boxes.shown().empty());
    }
}

}  // namespace
}  // namespace velmora::test
