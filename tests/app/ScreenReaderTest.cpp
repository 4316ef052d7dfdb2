#include "HeardEvents.h"
#include "RowMenuSteps.h"

#include "app/DatabaseImport.h"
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
#include "platform/StatusLine.h"
#include "platform/Widgets.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/PatientFocusReturn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {
namespace {

QAccessibleInterface* iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

void activate(QWidget* window) {
    window->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window);
}

template <typename T>
T* child(QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The page of `category` in front of the active main window.
CategoryPage* inFront(Desk& desk, Category category) {
    CategoryPage* page = desk.show(category);
    activate(&desk.window());
    return page;
}

// Lets the status line take what was set: one tick and a little.
void statusTick(Shell& shell) { shell.env.clock.advance(1100); }
void statusTick(Desk& desk) { statusTick(desk.shell); }

QStringList since(const QStringList& all, qsizetype from) { return all.mid(from); }

// ---- after a file dialog

// However the window system's activation goes after a file dialog closes
// (late, or never, as after a typed path and Enter), the main window ends
// active with the focus, told to the screen reader, on the button the dialog
// was opened from: "Выбор файла БД", the folder chooser and the import's
// "Выбор базы данных".
TEST(ScreenReader, afterAFileDialogTheWindowIsActiveWithTheFocusOnItsButtonHoweverTheActivationGoes) {
    struct Opener {
        const char* name;
        std::function<QPushButton*(SettingsPage&)> button;
        // Queues the dialog's answer, running `whileOpen` while it is open.
        std::function<void(Desk&, std::function<void()> whileOpen)> queue;
    };
    const std::vector<Opener> openers = {
        {"Выбор файла БД", [](SettingsPage& p) { return p.chooseDatabaseButton(); },
         [](Desk& desk, std::function<void()> whileOpen) {
             desk.shell.env.dialogs.queueFile(desk.shell.env.folder() + QStringLiteral("Korvane.mdb"), whileOpen);
         }},
        {"Выберите папку для хранения копий БД", [](SettingsPage& p) { return p.chooseBackupButton(); },
         [](Desk& desk, std::function<void()> whileOpen) {
             const QString folder = desk.shell.env.folder() + QStringLiteral("Копии «БД» 😀");
             QDir().mkpath(folder);
             desk.shell.env.dialogs.queueFolder(folder, whileOpen);
         }},
        {"Выбор базы данных", [](SettingsPage& p) { return p.importButton(); },
         [](Desk& desk, std::function<void()> whileOpen) {
             const QString source = desk.shell.env.folder() + QStringLiteral("Старая «копия».mdb");
             EXPECT_TRUE(makeDatabase(source));
             desk.shell.env.dialogs.queueFile(source, whileOpen);
         }},
    };
    enum class Timing { Late, Lost };
    const PatientFocusReturn patient;
    for (const Opener& o : openers) {
        for (Timing timing : {Timing::Late, Timing::Lost}) {
            SCOPED_TRACE(std::string(o.name) + (timing == Timing::Late ? ", activation late" : ", activation lost"));
            Desk desk;
            MainWindow& window = desk.window();
            window.pageContainer().selectPage(6);
            activate(&window);
            QPushButton* button = o.button(window.settingsPage());
            button->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), button);

            // While a real dialog is open it is the active window.
            std::unique_ptr<QWidget> dialog;
            o.queue(desk, [&] {
                if (timing != Timing::Late) return;
                dialog = std::make_unique<QWidget>(nullptr, Qt::Dialog);
                dialog->show();
                dialog->activateWindow();
                QCoreApplication::processEvents();
                ASSERT_EQ(QApplication::activeWindow(), dialog.get());
            });
            Listener listener;
            QTest::keyClick(button, Qt::Key_Space);
            ASSERT_EQ(desk.shell.env.dialogs.failures().size(), 0u);
            if (timing == Timing::Late) {
                // The dialog is gone; the activation the program asked for comes afterwards.
                dialog->hide();
                dialog.reset();
            } else {
                // The window system's focus stays on the window, but no
                // activation reaches the program: none of its windows is active.
                QApplication::setActiveWindow(nullptr);
            }
            settle();

            EXPECT_EQ(QApplication::activeWindow(), &window);
            EXPECT_EQ(QApplication::focusWidget(), button);
            const auto focus = listener.focusEvents();
            ASSERT_FALSE(focus.empty()) << "no focus event told";
            EXPECT_EQ(focus.back().object, button);
            desk.shell.env.boxes.clear();
        }
    }
}

// ---- drop-down lists

// A group list filled or preset while it has the focus announces nothing
// (its name tells the chosen item when it is reached); a choice made with the
// keys is announced once.
TEST(ScreenReader, aListFilledOrPresetAnnouncesNothingAndAChoiceWithTheKeysIsAnnounced) {
    // A page whose forms start at the group list: the list fills while the user is on it.
    constexpr Category kPage = Category::Transistors;
    struct Form {
        const char* name;
        // Opens the form as the user does and lets it fill its list.
        std::function<FormWindow*(Desk&, CategoryPage*)> open;
        bool presets;  // the form chooses the row's group itself
    };
    const std::vector<Form> forms = {
        {"search by parameters",
         [](Desk& desk, CategoryPage* page) -> FormWindow* {
             page->searchButton()->click();
             QCoreApplication::processEvents();
             desk.shell.env.clock.advance(1000);
             SearchForm* search = page->searchForm();
             search->findChild<QAbstractButton*>(QStringLiteral("ParametersRadio"))->click();
             search->findChild<QAbstractButton*>(QStringLiteral("ChoiceFindButton"))->click();
             QCoreApplication::processEvents();
             desk.shell.env.clock.advance(1000);
             return search;
         },
         false},
        {"part adding",
         [](Desk& desk, CategoryPage* page) -> FormWindow* {
             page->putButton()->click();
             QCoreApplication::processEvents();
             desk.shell.env.clock.advance(1000);
             return page->partAddForm();
         },
         false},
        {"part editing",
         [](Desk& desk, CategoryPage* page) -> FormWindow* {
             desk.listParts(kPage);
             if (desk.selectRowWith(kPage, kShortComment) < 0) ADD_FAILURE() << "no row";
             desk.answer = 2;
             QTest::keyClick(page->table(), Qt::Key_Menu);
             desk.shell.env.clock.advance(0);
             QCoreApplication::processEvents();
             desk.shell.env.clock.advance(5000);
             return page->partEditForm();
         },
         true},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        Desk desk;
        CategoryPage* page = desk.show(kPage);
        insertGroup(desk.shell.env, 30, QStringLiteral("Реле «РЭС-9» 😀"), descriptor(kPage).table,
                    {QStringLiteral("U;В")});
        activate(&desk.window());
        Listener listener;
        FormWindow* form = f.open(desk, page);
        ASSERT_TRUE(form->isVisible());
        QCoreApplication::processEvents();
        auto* list = child<QComboBox>(form, QStringLiteral("GroupList"));
        ASSERT_GE(list->count(), 2);
        // Filled (and preset) while the user is on it.
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(listener.announced(list), QStringList{});
        const QString purpose = list->accessibleName();
        if (f.presets) {
            ASSERT_EQ(list->currentText(), kGroup);
            EXPECT_EQ(iface(list)->text(QAccessible::Name), purpose + QStringLiteral(": ") + kGroup);
        }

        const int from = list->currentIndex();
        QTest::keyClick(list, from + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(list->currentIndex(), from);
        EXPECT_EQ(listener.announced(list), QStringList{list->currentText()});
        EXPECT_EQ(iface(list)->text(QAccessible::Name), purpose + QStringLiteral(": ") + list->currentText());
        form->hide();
        desk.shell.env.boxes.clear();
    }
}

// ---- the status line

// Every text set for an action of the user is announced, also when it
// equals the text shown: a list asked for again, a second group removal, an
// import that ends on the text the start-up gave. Each once, though the list
// sets its text on every row of both its runs. The line shows the last text.
TEST(ScreenReader, everyOutcomeIsAnnouncedOnceAlsoWhenItEqualsTheTextShown) {
    Desk desk;
    StatusLine* line = desk.window().statusLine();
    CategoryPage* page = desk.show(Category::Others);
    insertGroup(desk.shell.env, 31, QStringLiteral("Вторая «группа»"), QStringLiteral("Others"), {});
    insertPart(desk.shell.env, QStringLiteral("Others"), 9, QStringLiteral("Ж'ёлудь"), QStringLiteral("Вторая «группа»"),
               3, QStringLiteral("-"), {});
    // Left after both removals, so their lists show rows.
    insertGroup(desk.shell.env, 32, QStringLiteral("Третья 😀"), QStringLiteral("Others"), {});
    activate(&desk.window());
    statusTick(desk);
    Listener listener;

    struct Action {
        const char* name;
        std::function<void()> run;
    };
    const auto press = [&](QPushButton* button) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        desk.shell.env.clock.advance(2000);
    };
    // The groups listed already, the group's row chosen with the arrow keys
    // and removed from its menu, the removal confirmed.
    const auto removeGroup = [&](const QString& group) {
        desk.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("Архивные"));
        ASSERT_GE(desk.selectRowWith(Category::Others, group), 0);
        desk.answer = 1;
        QTest::keyClick(page->table(), Qt::Key_Menu);
        desk.shell.env.clock.advance(3000);
    };
    const std::vector<Action> actions = {
        {"all parts", [&] { press(page->partsListButton()); }},
        {"all groups", [&] { press(page->groupsListButton()); }},
        {"all parts again", [&] { press(page->partsListButton()); }},
        {"all groups again", [&] { press(page->groupsListButton()); }},
        {"a group with parts removed", [&] { removeGroup(kGroup); }},
        {"another group with parts removed", [&] { removeGroup(QStringLiteral("Вторая «группа»")); }},
    };
    std::vector<QStringList> toldFor;
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        const qsizetype before = listener.announced(line).size();
        a.run();
        statusTick(desk);
        const QStringList told = since(listener.announced(line), before);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.back(), line->text());
        EXPECT_EQ(QStringList(told).removeDuplicates(), 0) << told.join(QStringLiteral(" | ")).toStdString();
        toldFor.push_back(told);
    }
    // Each list ends on the text the one before it showed, and says it.
    EXPECT_EQ(toldFor.at(0).back(), toldFor.at(1).back());
    EXPECT_EQ(toldFor.at(1).back(), toldFor.at(2).back());
    // The second removal tells what the first told.
    EXPECT_EQ(toldFor.at(4), toldFor.at(5));
    EXPECT_TRUE(toldFor.at(4).contains(QStringLiteral("Группа (элементы) удалена успешно")));
    EXPECT_EQ(desk.shell.env.boxes.pendingExpectations(), 0u);

    // The import ends on the text the start-up gave; it is announced again.
    const QString connected = QStringLiteral("БД успешно подключена");
    const QString source = desk.shell.env.folder() + QStringLiteral("Старая «копия».mdb");
    ASSERT_TRUE(makeDatabase(source));
    desk.shell.env.dialogs.queueFile(source);
    const qsizetype before = listener.announced(line).size();
    QPushButton* import = desk.window().settingsPage().importButton();
    desk.window().pageContainer().selectPage(6);
    import->setFocus();
    QTest::keyClick(import, Qt::Key_Space);
    desk.shell.env.clock.advance(3000);
    const QStringList told = since(listener.announced(line), before);
    ASSERT_GE(told.size(), 2);
    EXPECT_EQ(told.front(), QStringLiteral("База данных импортирована успешно"));
    EXPECT_EQ(told.back(), connected);
    EXPECT_EQ(line->text(), connected);

    // Nothing more without the user.
    desk.shell.env.clock.advance(5000);
    EXPECT_EQ(listener.announced(line).size(), before + told.size());
}

// A search that finds parts sets its count text and, a moment later, the
// list's text: both are announced, in order, each notification keeping its
// own text when it is read later. The line shows the last.
TEST(ScreenReader, textsReplacedAtOnceAreEachAnnouncedInOrderAndKeepTheirText) {
    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        Desk desk;
        CategoryPage* page = inFront(desk, d.category);
        statusTick(desk);
        page->searchButton()->click();
        desk.shell.env.clock.advance(1000);
        SearchForm* search = page->searchForm();
        search->findChild<QAbstractButton*>(QStringLiteral("CommentRadio"))->click();
        search->findChild<QAbstractButton*>(QStringLiteral("ChoiceFindButton"))->click();
        search->findChild<QLineEdit*>(QStringLiteral("CommentBox"))->setText(kShortComment);
        Listener listener;
        QPushButton* find = search->findChild<QPushButton*>(QStringLiteral("TextFindButton"));
        find->setFocus();
        QTest::keyClick(find, Qt::Key_Space);
        desk.shell.env.clock.advance(3000);
        ASSERT_EQ(page->table()->rowCount(), 1);

        StatusLine* line = desk.window().statusLine();
        const QStringList told = listener.announced(line);
        ASSERT_GE(told.size(), 2) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told.front().endsWith(QStringLiteral("найдены"))) << told.front().toStdString();
        EXPECT_EQ(told.back(), line->text());
        EXPECT_EQ(listener.announcedReadNow(line), told);
        desk.shell.env.boxes.clear();
    }
}

// A result box says its text; the status line, set to the same text, shows
// it without saying it again, while the box is open or after.
TEST(ScreenReader, aTextABoxHasShownIsNotAnnouncedAgain) {
    for (const CategoryDescriptor& d : categories()) {
        SCOPED_TRACE(d.table.toStdString());
        Desk desk;
        CategoryPage* page = inFront(desk, d.category);
        page->putButton()->click();
        desk.shell.env.clock.advance(1000);
        PartAddForm* form = page->partAddForm();
        auto* groups = child<QComboBox>(form, QStringLiteral("GroupList"));
        const int g = groups->findText(kGroup);
        ASSERT_GE(g, 0);
        groups->setCurrentIndex(g);
        emit groups->activated(g);
        desk.shell.env.clock.advance(1000);
        if (d.isValueVariant()) {
            child<QLineEdit>(form, QStringLiteral("NominalBox"))->setText(QStringLiteral("3.3"));
            child<QLineEdit>(form, QStringLiteral("RatingBox"))->setText(QStringLiteral("2"));
        } else {
            child<QLineEdit>(form, QStringLiteral("MarkingBox"))->setText(QStringLiteral("«Ё'1» 😀"));
        }
        child<QLineEdit>(form, QStringLiteral("QuantityBox"))->setText(QStringLiteral("5"));
        child<QLineEdit>(form, QStringLiteral("ParameterBox%1").arg(d.isValueVariant() ? 3 : 1))
            ->setText(QStringLiteral("1"));

        Listener listener;
        // The box stays open over two ticks of the status line.
        desk.shell.env.boxes.expect(BoxAnswer::Ok, QStringLiteral("успешно"),
                                    [&] { desk.shell.env.clock.advance(2500); });
        QPushButton* add = child<QPushButton>(form, QStringLiteral("AddButton"));
        add->setFocus();
        QTest::keyClick(add, Qt::Key_Space);
        desk.shell.env.clock.advance(3000);
        ASSERT_EQ(desk.shell.env.boxes.shown().size(), 1u);
        const QString boxText = desk.shell.env.boxes.shown().back().text;
        ASSERT_TRUE(boxText.contains(QStringLiteral("успешно")));

        StatusLine* line = desk.window().statusLine();
        EXPECT_EQ(line->text(), boxText);
        EXPECT_FALSE(listener.announced(line).contains(boxText)) << listener.announced(line).join(" | ").toStdString();
        desk.shell.env.boxes.clear();
    }
}

// The renumbering at exit, 51 resistors to renumber: its texts count up
// four times a second. A screen reader hears that the pass has begun, the
// first count and the last, the pass's failure once, and then the box that
// ends the pass (which speaks for itself), with nothing announced behind it
// while it is open or after it. The status line still shows every count.
TEST(ScreenReader, theRenumberingAtExitTellsItsFirstAndLastCountBeforeItsBoxAndNothingAfterIt) {
    const QString success = QStringLiteral("Таблицы успешно проиндексированы!");
    const struct {
        const char* name;
        int rows;         // resistors to renumber
        QString failure;  // told before the box, empty for none
        QString box;
        QString caption;
    } cases[] = {
        {"renumbered", 51, {}, success, QStringLiteral("Завершено")},
        {"one row renumbered: its count is the first and the last", 1, {}, success, QStringLiteral("Завершено")},
        {"a table refused after the counts", 51, QStringLiteral("Ошибка 1005 (индексирование)"),
         QStringLiteral("Индесирование БД не выполнено.\r\nВозможно отсутствует файл БД."), QStringLiteral("Ошибка")},
    };
    const QString firstCount = QStringLiteral("1 шт индексов исправлено");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = c.rows;
        const QString lastCount = QStringLiteral("%1 шт индексов исправлено").arg(rows);
        Shell shell(true, false);
        shell.settings(QStringLiteral("[Main]\nBUP=0\nIND=1\n"));
        insertGroup(shell.env, 2, QStringLiteral("Постоянные «МЛТ» 😀"), QStringLiteral("Resistors"),
                    {QStringLiteral("R;Ом,кОм,МОм")});
        // IDs 3, 4, ... after the row at 1: each one moves down by one.
        for (int i = 0; i < rows; ++i)
            insertPart(shell.env, QStringLiteral("Resistors"), i + 3, QStringLiteral("МЛТ-0,25 «%1» 😀").arg(i),
                       QStringLiteral("Постоянные «МЛТ» 😀"), i, QStringLiteral("Ж'ёлтый"), {QString::number(i * 100)});
        if (!c.failure.isEmpty()) {
            // Renumbered after the resistors, and refused.
            insertPart(shell.env, QStringLiteral("Others"), 3, QStringLiteral("Реле «РЭС-9»"), QStringLiteral("-"), 1,
                       QStringLiteral("-"), {});
            shell.env.exec(
                QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON Others BEGIN SELECT RAISE(ABORT, 'нет'); END"));
        }
        shell.start();
        shell.window->show();
        activate(shell.window.get());
        statusTick(shell);
        StatusLine* line = shell.window->statusLine();

        Listener listener;
        std::size_t boxAt = 0;  // the events heard before the box
        QString shownWithTheBox;
        // A real box runs the event loop while it is open: the status line ticks behind it.
        shell.env.boxes.expect(BoxAnswer::Ok, c.box, [&] {
            boxAt = listener.events.size();
            shell.env.clock.advance(2500);
            shownWithTheBox = line->text();
        });
        EXPECT_FALSE(shell.window->close());
        QStringList counts;  // as set, every 10 ms
        for (int step = 0; step < 5000 && !shell.window->isClosedForGood(); ++step) {
            const QString now = shell.env.shared.mesO;
            if (now.endsWith(QStringLiteral("шт индексов исправлено")) && (counts.isEmpty() || counts.last() != now))
                counts << now;
            shell.env.clock.advance(10);
        }
        ASSERT_TRUE(shell.window->isClosedForGood());
        ASSERT_EQ(shell.env.boxes.shown().size(), 1u);
        EXPECT_EQ(shell.env.boxes.shown().front().caption, c.caption);
        EXPECT_EQ(shell.env.boxes.failures().size(), 0u);
        EXPECT_EQ(shell.env.scalar(QStringLiteral("SELECT MAX(ID) FROM Resistors")), QString::number(rows + 1));

        // On screen, every count as before.
        ASSERT_EQ(counts.size(), rows);
        EXPECT_EQ(counts.last(), lastCount);
        EXPECT_EQ(shownWithTheBox, c.failure.isEmpty() ? lastCount : c.failure);

        // Heard: nothing after the box ...
        ASSERT_GT(boxAt, 0u);
        for (std::size_t i = boxAt; i < listener.events.size(); ++i) {
            const HeardEvent& e = listener.events[i];
            EXPECT_FALSE(e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification)
                << "announced after the box: " << e.name.toStdString();
        }
        // ... and before it: the pass under way (the table pass's first text,
        // its other tables being progress too), the first count, the last
        // count, the failure once.
        std::vector<HeardEvent> before(listener.events.begin(), listener.events.begin() + std::ptrdiff_t(boxAt));
        QStringList told;
        for (const HeardEvent& e : before)
            if (e.object == line && e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification)
                told << e.name;
        QStringList expected{QStringLiteral("Получен индекс %1 таблицы Resistors").arg(rows + 2), firstCount};
        if (rows > 1) expected << lastCount;
        if (!c.failure.isEmpty()) expected << c.failure;
        EXPECT_EQ(told, expected) << told.join(QStringLiteral(" | ")).toStdString();
    }
}

// ---- focus and caret

// Tab into an empty edit box: its focus event goes out before any caret or
// selection move of it, so a screen reader reads the box's name. The symbol
// and unit boxes of the group creation form, and the adding form's marking.
TEST(ScreenReader, tabIntoAnEmptyBoxTellsItsFocusBeforeItsCaret) {
    struct Case {
        const char* name;
        // Opens the form; returns the control before the box and the box.
        std::function<std::pair<QWidget*, QLineEdit*>(Desk&, CategoryPage*)> arrange;
    };
    const auto parameterBox = [](CategoryPage* page, const char* box) -> std::pair<QWidget*, QLineEdit*> {
        GroupCreateForm* form = page->groupCreateForm();
        auto* check = child<QAbstractButton>(form, QStringLiteral("ParameterCheckBox2"));
        if (!check->isChecked()) check->click();
        auto* frame = child<QWidget>(form, QStringLiteral("ParameterDefinitionBox2"));
        auto* symbol = child<QLineEdit>(frame, QStringLiteral("SymbolBox"));
        auto* target = child<QLineEdit>(frame, QString::fromLatin1(box));
        return {target == symbol ? static_cast<QWidget*>(check) : symbol, target};
    };
    const std::vector<Case> cases = {
        {"group creation: symbol",
         [&](Desk&, CategoryPage* page) {
             page->createGroupButton()->click();
             return parameterBox(page, "SymbolBox");
         }},
        {"group creation: unit",
         [&](Desk&, CategoryPage* page) {
             page->createGroupButton()->click();
             return parameterBox(page, "UnitBox");
         }},
        {"part adding: marking",
         [&](Desk& desk, CategoryPage* page) -> std::pair<QWidget*, QLineEdit*> {
             page->putButton()->click();
             desk.shell.env.clock.advance(1000);
             PartAddForm* form = page->partAddForm();
             // The marking is the first control: Tab comes round to it from the last.
             return {child<QPushButton>(form, QStringLiteral("AddButton")),
                     child<QLineEdit>(form, QStringLiteral("MarkingBox"))};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        CategoryPage* page = inFront(desk, Category::Others);
        const auto [before, box] = c.arrange(desk, page);
        ASSERT_TRUE(box->isVisible() && box->isEnabled());
        ASSERT_TRUE(box->text().isEmpty());
        activate(box->window());
        before->setFocus();
        Listener listener;
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(box->hasFocus());
        settle();

        const auto told = listener.about(box);
        ASSERT_FALSE(told.empty()) << "nothing told of the box";
        EXPECT_EQ(told.front().type, QAccessible::Focus);
        EXPECT_EQ(told.front().name, box->accessibleName());
        desk.shell.env.boxes.clear();
    }
}

// Tab into the table tells the table and then its selected row, so a screen
// reader reads the row, as the arrow keys do.
TEST(ScreenReader, tabIntoTheTableTellsItsSelectedRow) {
    for (int selected : {-1, 1}) {
        SCOPED_TRACE(selected < 0 ? "no row selected" : "the second row selected");
        Desk desk;
        desk.listParts(Category::Others);
        StockTable* table = desk.page(Category::Others)->table();
        ASSERT_EQ(table->rowCount(), 2);
        if (selected >= 0) table->selectRow(selected);
        activate(&desk.window());
        desk.page(Category::Others)->partsListButton()->setFocus();
        Listener listener;
        table->setFocus(Qt::TabFocusReason);
        settle();

        const int row = selected < 0 ? 0 : selected;
        ASSERT_EQ(table->selectedRow(), row);
        const auto focus = listener.focusEvents();
        ASSERT_EQ(focus.size(), 2u);
        EXPECT_EQ(focus.at(0).object, table);
        EXPECT_EQ(focus.at(0).child, -1);
        EXPECT_EQ(focus.at(1).object, table);
        QAccessibleInterface* cell = iface(table)->child(focus.at(1).child);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        EXPECT_EQ(focus.at(1).name, table->rowCells(row).at(0));
    }
}

// Back from the row menu: dismissed, the table is told again with its row;
// after a command that empties the table for its reload, nothing of the
// table is told while it is empty; the outcome is, and once the rows are
// back, the row the keyboard was on, current again, once.
TEST(ScreenReader, backFromTheRowMenuTheTableIsToldUnlessEmptiedForTheReload) {
    struct Case {
        const char* name;
        int item;  // chosen, -1 dismissed
    };
    for (const Case& c : {Case{"dismissed", -1}, Case{"quantity set to zero", 3}, Case{"take: its dialog opens", 0}}) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.listParts(Category::Others);
        CategoryPage* page = desk.page(Category::Others);
        StockTable* table = page->table();
        activate(&desk.window());
        table->setFocus(Qt::TabFocusReason);
        table->selectRow(1);
        settle();
        statusTick(desk);
        // A popup menu takes the keys from the table while it is open and
        // gives them back as it closes, with no activation of its own.
        desk.window().setMenuRunner([&](QMenu&, const QPoint&) {
            QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
            QCoreApplication::sendEvent(table, &out);
            QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
            QCoreApplication::sendEvent(table, &in);
            return c.item;
        });
        Listener listener;
        QTest::keyClick(table, Qt::Key_Menu);
        desk.shell.env.clock.advance(0);
        settle();
        ASSERT_EQ(table->rowCount(), c.item == 3 ? 0 : 2);

        std::vector<HeardEvent> tableFocus;
        for (const HeardEvent& e : listener.focusEvents())
            if (e.object == table) tableFocus.push_back(e);
        if (c.item == 0) {
            // The dialog's box has the focus; the table is no news.
            ASSERT_TRUE(page->takeDialog()->isVisible());
            EXPECT_TRUE(tableFocus.empty());
            ASSERT_FALSE(listener.focusEvents().empty());
            EXPECT_EQ(listener.focusEvents().back().object, page->takeDialog()->quantityBox());
            page->takeDialog()->cancelButton()->click();
        } else if (c.item < 0) {
            ASSERT_EQ(tableFocus.size(), 2u);
            EXPECT_EQ(tableFocus.at(0).child, -1);
            EXPECT_EQ(tableFocus.at(1).name, table->rowCells(1).at(0));
        } else {
            EXPECT_TRUE(tableFocus.empty()) << tableFocus.front().name.toStdString();
            desk.shell.env.clock.advance(3000);
            settle();
            EXPECT_EQ(desk.partField(Category::Others, 3, QStringLiteral("Val")), "0");
            EXPECT_EQ(listener.announced(desk.window().statusLine()).value(0),
                      QStringLiteral("Изменения успешно внесены (элементы)"));
            ASSERT_EQ(table->rowCount(), 2);
            EXPECT_EQ(table->currentIndex().row(), 1);
            tableFocus.clear();
            for (const HeardEvent& e : listener.focusEvents())
                if (e.object == table) tableFocus.push_back(e);
            ASSERT_EQ(tableFocus.size(), 1u);
            EXPECT_EQ(tableFocus.at(0).name, table->rowCells(1).at(0));
        }
        desk.shell.env.boxes.clear();
    }
}

// ---- windows kept above

// Every form and dialog is a dialog of the main window, so the window
// manager keeps it above that window; where there is none, raising the main
// window raises the shown ones again, the one used last on top. With a take
// and a put dialog open on one row, closing the put dialog leaves the take
// dialog above the main window.
TEST(ScreenReader, everyDialogIsKeptAboveTheWindowItCameFrom) {
    Desk desk;
    MainWindow& window = desk.window();
    activate(&window);
    const QList<FormWindow*> all = window.findChildren<FormWindow*>();
    ASSERT_GE(all.size(), 6u * 7u);
    for (FormWindow* form : all) {
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_EQ(form->windowType(), Qt::Dialog);
        form->show();
        ASSERT_NE(form->windowHandle(), nullptr);
        EXPECT_EQ(form->windowHandle()->transientParent(), window.windowHandle());
        form->hide();
    }

    // The take dialog, then the put dialog on the same row.
    ASSERT_TRUE(chooseFromRowMenu(desk, Category::Others, false, kShortComment, 0));
    TakeQuantityDialog* take = desk.page(Category::Others)->takeDialog();
    activate(&window);
    ASSERT_TRUE(chooseFromRowMenu(desk, Category::Others, false, kShortComment, 1));
    PutQuantityDialog* put = desk.page(Category::Others)->putDialog();
    ASSERT_TRUE(take->isVisible() && put->isVisible());

    struct RaiseLog : QObject {
        std::vector<QObject*> raised;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::ZOrderChange) raised.push_back(o);
            return false;
        }
    } log;
    for (QObject* o : {static_cast<QObject*>(&window), static_cast<QObject*>(take), static_cast<QObject*>(put)})
        o->installEventFilter(&log);
    window.raise();
    EXPECT_EQ(log.raised, (std::vector<QObject*>{&window, take, put}));

    put->cancelButton()->click();
    ASSERT_FALSE(put->isVisible());
    log.raised.clear();
    window.raise();
    EXPECT_EQ(log.raised, (std::vector<QObject*>{&window, take}));
    take->cancelButton()->click();
    desk.shell.env.boxes.clear();
}

}  // namespace
}  // namespace velmora::test
