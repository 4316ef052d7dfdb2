#include "HeardEvents.h"
#include "ImportTestSupport.h"
#include "RowMenuSteps.h"

#include "app/StartupCheck.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupCreateValues.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/groups/GroupEditSaving.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValues.h"
#include "forms/search/SearchForm.h"
#include "forms/search/SearchFormValues.h"
#include "platform/CloseBehindBox.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/InputTime.h"
#include "stock/GroupRemoval.h"
#include "stock/TakeQuantityDialog.h"
#include "support/FileLocker.h"
#include "support/IniFault.h"
#include "support/KeyHoldingLayer.h"
#include "support/TextFit.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::test {
namespace {

const QString kEmptyGroup = QStringLiteral("Пустая «группа» 'без' 😀");
const QString kNewComment = QStringLiteral("новый «комм.» 'к' 😀");
const QString kNewName = QStringLiteral("Реле «РЭС» 'новые' 😀");
const QString kNewMarking = QStringLiteral("КТ3102 «Б» 'н' 😀");

// The atoms the offscreen windows' close is sent with.
constexpr quint32 kProtocols = 301;
constexpr quint32 kDeleteWindow = 302;

// The main window on Desk's database, plus a group without parts on the
// Others page. What the program has stored is read at the moment the window
// closes for good: there the program ends, and nothing after it runs.
struct CloseDesk : Desk {
    CloseDesk() {
        insertGroup(shell.env, 40, kEmptyGroup, descriptor(Category::Others).table, {});
        // The window on the screen: the window system has told it is exposed.
        QCoreApplication::processEvents();
        QObject::connect(&window(), &MainWindow::closedForGood, [this] {
            ++closed;
            if (atClose) seen = atClose(*this);
        });
    }

    ManualClock& clock() { return shell.env.clock; }
    ScriptedMessageBoxes& boxes() { return shell.env.boxes; }
    QString status() const { return shell.env.shared.mesO; }
    QString shown() const { return window().statusLine()->text(); }

    // The window's close box (or Alt+F4): the window system asks the window to close.
    void closeBox() {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::instance()->notify(window().windowHandle(), &close);
    }
    // The same, as it comes from X11: the client message WM_DELETE_WINDOW,
    // with the moment the user clicked (on the window system's clock,
    // InputTime; 0: none, as some window managers send it), then the close
    // Qt makes of it. It reached the program after the last reading of that
    // clock, unless `sequence` tells another place.
    void closeBoxMadeAt(InputTime::Stamp made, std::optional<InputTime::Sequence> sequence = std::nullopt) {
        ASSERT_FALSE(deleteWindowMessage(made, sequence)) << "the close was not let through to the window";
        closeBox();
    }
    // The close box clicked while a modal box blocks the window: Qt drops
    // the close, so it goes no further than the X11 client message that
    // carries it. `box` stands for the box the user has not answered yet.
    void closeBoxBehind(QDialog& box, InputTime::Stamp made = 0) {
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        EXPECT_TRUE(deleteWindowMessage(made)) << "the close behind the box was not taken";
    }
    // Whether the program took the message for itself. As xcb hands it
    // over: the event, then the sequence it carries.
    bool deleteWindowMessage(InputTime::Stamp made, std::optional<InputTime::Sequence> sequence = std::nullopt) {
        CloseBehindBox::useAtoms(kProtocols, kDeleteWindow);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window().internalWinId());
        message.type = kProtocols;
        message.data.data32[0] = kDeleteWindow;
        message.data.data32[1] = made;
        xcb_generic_event_t event{};
        static_assert(sizeof message <= sizeof event);
        std::memcpy(&event, &message, sizeof message);
        event.full_sequence = sequence.value_or(shell.env.lastSequence());
        qintptr result = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
    }
    InputTime::Stamp inputNow() const { return shell.env.inputNow(); }
    // The window system's events (a window shown, restored, exposed) are
    // handled, and then what the window does once they have been.
    static void windowSystemCatchesUp() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Runs the program until its window has closed, or `ms` have passed.
    void runUntilClosed(int ms = 10000) {
        for (int t = 0; t < ms && closed == 0; t += 10) clock().advance(10);
    }

    QString field(const QString& sql) { return shell.env.scalar(sql); }
    QString partField(int id, const QString& column) { return Desk::partField(Category::Others, id, column); }

    int closed = 0;
    // What the test reads at the close, and what it read.
    std::function<QString(CloseDesk&)> atClose;
    std::optional<QString> seen;
};

const QString kOthers = descriptor(Category::Others).table;
const QString kGroupId = QString::number(10 + descriptor(Category::Others).pageIndex);

// ---- the request lines

// A request of the user's on one of the program's request lines, asked
// right before the close (or `closeAfterMs` after its press), and what the
// file then holds of it.
struct LineCase {
    const char* line;
    // Asks for the request, up to its press, and expects the boxes it shows.
    std::function<void(CloseDesk&)> ask;
    int closeAfterMs;
    // Read at the close: what the request changes.
    std::function<QString(CloseDesk&)> stored;
    QString expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

PartAddForm* openAddForm(CloseDesk& d) {
    CategoryPage* page = d.show(Category::Others);
    page->putButton()->click();
    d.clock().advance(1000);
    PartAddForm* form = page->partAddForm();
    auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
    groups->setCurrentIndex(groups->findText(kGroup));
    emit groups->activated(groups->currentIndex());
    d.clock().advance(1000);
    return form;
}

void setText(QWidget* form, const char* box, const QString& text) {
    auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->setText(text);
}

void press(QWidget* form, const char* button) {
    auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

std::vector<LineCase> lineCases() {
    return {
        {"part editing: a comment changed, \"Внести изменения\"",
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 2, 2000));
             PartEditForm* form = d.page(Category::Others)->partEditForm();
             setText(form, "CommentBox", kNewComment);
             press(form, "SaveButton");
         },
         0, [](CloseDesk& d) { return d.partField(3, QStringLiteral("Comment")); }, kNewComment},
        {"group editing: a rename confirmed with \"Да\", the close 50 ms later",
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, true, kGroup, 0));
             GroupEditForm* form = d.page(Category::Others)->groupEditForm();
             setText(form, "GroupNameBox", kNewName);
             d.boxes().expect(BoxAnswer::Yes, QStringLiteral("Изменено имя группы"));
             press(form, "ApplyButton");
             d.clock().advance(GroupEditSaving::kStepMs + GroupEditSaving::kMemberStepMs);
             ASSERT_EQ(d.boxes().shown().size(), 1u);
         },
         50,
         [](CloseDesk& d) {
             return d.field(QStringLiteral("SELECT Nam FROM GS WHERE ID=%1").arg(kGroupId)) + QLatin1Char('|') +
                    d.partField(3, QStringLiteral("UGR"));
         },
         kNewName + QLatin1Char('|') + kNewName},
        {"group removal: \"Удалить группу\" on a group without parts",
         [](CloseDesk& d) { ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, true, kEmptyGroup, 1, 0)); }, 0,
         [](CloseDesk& d) { return d.field(QStringLiteral("SELECT COUNT(*) FROM GS WHERE ID=40")); },
         QStringLiteral("0")},
        {"part adding",
         [](CloseDesk& d) {
             PartAddForm* form = openAddForm(d);
             setText(form, "MarkingBox", kNewMarking);
             setText(form, "ParameterBox1", QStringLiteral("1"));
             setText(form, "QuantityBox", QStringLiteral("5"));
             setText(form, "CommentBox", kNewComment);
             d.boxes().expect(BoxAnswer::Ok, partAddValues(Category::Others).successText);
             press(form, "AddButton");
         },
         0,
         [](CloseDesk& d) {
             return d.field(QStringLiteral("SELECT Val || ' ' || Comment FROM %1 WHERE Nam=%2").arg(kOthers, sqlText(kNewMarking)));
         },
         QStringLiteral("5 ") + kNewComment},
        {"group creation",
         [](CloseDesk& d) {
             CategoryPage* page = d.show(Category::Others);
             page->createGroupButton()->click();
             setText(page->groupCreateForm(), "GroupNameBox", kNewName);
             d.boxes().expect(BoxAnswer::Ok, groupCreateValues(Category::Others).successText);
             press(page->groupCreateForm(), "AddButton");
         },
         0, [](CloseDesk& d) { return d.field(QStringLiteral("SELECT UGR FROM GS WHERE Nam=%1").arg(sqlText(kNewName))); },
         kOthers},
        {"the search by marking",
         [](CloseDesk& d) {
             CategoryPage* page = d.show(Category::Others);
             page->searchButton()->click();
             d.clock().advance(1000);
             SearchForm* form = page->searchForm();
             form->findChild<QRadioButton*>(QStringLiteral("MarkingRadio"))->click();
             press(form, "ChoiceFindButton");
             setText(form, "MarkingBox", QStringLiteral("Прост"));
             press(form, "TextFindButton");
         },
         0,
         [](CloseDesk& d) {
             const SearchForm* form = d.page(Category::Others)->searchForm();
             return form->isVisible() ? QStringLiteral("the form still shows") : d.status();
         },
         searchFormValues(Category::Others).foundStatus},
        {"the search by marking finding nothing: \"Совпадений нет\", an outcome, not a failure",
         [](CloseDesk& d) {
             CategoryPage* page = d.show(Category::Others);
             page->searchButton()->click();
             d.clock().advance(1000);
             SearchForm* form = page->searchForm();
             form->findChild<QRadioButton*>(QStringLiteral("MarkingRadio"))->click();
             press(form, "ChoiceFindButton");
             setText(form, "MarkingBox", QStringLiteral("Нет «такого» 😀"));
             d.boxes().expect(BoxAnswer::Ok, searchFormValues(Category::Others).notFoundBox);
             press(form, "TextFindButton");
         },
         0,
         [](CloseDesk& d) {
             QStringList captions;
             for (const BoxRequest& b : d.boxes().shown()) captions << b.caption;
             return captions.join(QLatin1Char('|'));
         },
         QStringLiteral("Совпадений нет")},
        {"the settings save: the re-indexing turned off",
         [](CloseDesk& d) {
             d.shell.settings(QStringLiteral("[Main]\r\nBase_Path=%1\r\nBUP=0\r\nIND=1\r\n").arg(d.shell.env.folder()));
             SettingsPage& settings = d.window().settingsPage();
             settings.startupResult(0);
             d.clock().advance(1100);
             d.window().pageContainer().selectPage(6);
             ASSERT_TRUE(settings.indBox()->isChecked());
             settings.indBox()->click();
             settings.saveButton()->click();
         },
         0, [](CloseDesk& d) { return d.shell.settingsLines().filter(QStringLiteral("IND=")).join(','); },
         QStringLiteral("IND=0")},
        {"a quantity taken",
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 0));
             TakeQuantityDialog* dialog = d.page(Category::Others)->takeDialog();
             setText(dialog, "QuantityBox", QStringLiteral("3"));
             press(dialog, "TakeButton");
         },
         0, [](CloseDesk& d) { return d.partField(3, QStringLiteral("Val")); }, QStringLiteral("4")},
        {"the page's \"Обнулить кол-во\"",
         [](CloseDesk& d) { ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 3, 0)); }, 0,
         [](CloseDesk& d) { return d.partField(3, QStringLiteral("Val")); }, QStringLiteral("0")},
    };
}

// A request asked right before the close box: the close waits, the status
// line says so at once, and the window closes once the request is carried
// out, with what it changed in the file.
TEST(CloseWaits, theCloseComesOnceEveryRequestAskedBeforeItIsCarriedOut) {
    for (const LineCase& c : lineCases()) {
        SCOPED_TRACE(c.line);
        CloseDesk d;
        Listener listener;
        d.atClose = c.stored;
        c.ask(d);
        d.clock().advance(c.closeAfterMs);
        ASSERT_EQ(d.closed, 0);
        ASSERT_NE(c.stored(d), c.expected) << "carried out before the close";
        const qsizetype told = listener.announced(d.window().statusLine()).size();
        d.closeBox();

        EXPECT_EQ(d.closed, 0);
        EXPECT_TRUE(d.window().isCloseWaiting());
        EXPECT_EQ(d.shown(), MainWindow::kClosingText);
        for (const ClippedText& cut : clippedTexts(d.window().statusLine())) ADD_FAILURE() << cut.describe().toStdString();
        // Told at once, after whatever the second before the close had set.
        const QStringList toldNow = listener.announced(d.window().statusLine()).mid(told);
        EXPECT_EQ(toldNow.count(MainWindow::kClosingText), 1);
        EXPECT_EQ(toldNow.value(toldNow.size() - 1), MainWindow::kClosingText);
        d.runUntilClosed();
        EXPECT_EQ(d.closed, 1);
        EXPECT_EQ(d.seen, c.expected);
        EXPECT_TRUE(d.window().isClosedForGood());
        EXPECT_EQ(d.boxes().pendingExpectations(), 0u);
    }
}

// ---- a request that fails while the close waits

// "Добавить группу" with the name of a group there, in other letters' case:
// refused with its box.
void createGroupNamedAsOneThere(CloseDesk& d) {
    CategoryPage* page = d.show(Category::Others);
    page->createGroupButton()->click();
    setText(page->groupCreateForm(), "GroupNameBox", kGroup.toUpper());
    d.boxes().expect(BoxAnswer::Ok, QStringLiteral("В базе данных уже есть группа"));
    press(page->groupCreateForm(), "AddButton");
}

struct FailureCase {
    const char* line;
    // Asks for the request that will fail, and expects its boxes.
    std::function<void(CloseDesk&)> ask;
    // Whatever made it fail is over: the close that follows can come.
    std::function<void(CloseDesk&)> over;
    // The text its failure leaves on the status line; none: the one that
    // stood before the close.
    std::function<QString(CloseDesk&)> failure;
};

std::vector<FailureCase> failureCases() {
    auto locker = std::make_shared<std::unique_ptr<FileLocker>>();
    auto iniFault = std::make_shared<std::unique_ptr<IniFault>>();
    return {
        {"the page's \"Обнулить кол-во\" while another program holds the database",
         [locker](CloseDesk& d) {
             // Held throughout: the statement gives up after its timeout, short here.
             QString& driver = d.shell.env.shared.driverSql;
             ASSERT_TRUE(driver.contains(QStringLiteral("Timeout=2000;")));
             driver.replace(QStringLiteral("Timeout=2000;"), QStringLiteral("Timeout=50;"));
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 3, 0));
             *locker = std::make_unique<FileLocker>(d.shell.env.dbPath());
             ASSERT_TRUE((*locker)->locked());
         },
         [locker](CloseDesk&) { locker->reset(); },
         [](CloseDesk& d) { return d.page(Category::Others)->texts().listStatus(DbCode::ExecuteFailed); }},
        {"part editing: the part renumbered by another program meanwhile",
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 2, 2000));
             PartEditForm* form = d.page(Category::Others)->partEditForm();
             setText(form, "CommentBox", kNewComment);
             press(form, "SaveButton");
             d.shell.env.exec(QStringLiteral("UPDATE %1 SET ID=30 WHERE ID=3").arg(kOthers));
         },
         {}, [](CloseDesk&) { return partEditValues(Category::Others).notFound; }},
        {"group creation: the name taken, its box", createGroupNamedAsOneThere, {}, {}},
        {"the settings save: its IND write refused by the disk",
         [iniFault](CloseDesk& d) {
             SettingsPage& settings = d.window().settingsPage();
             d.window().pageContainer().selectPage(6);
             settings.backupPathBox()->setText(d.shell.env.folder() + QStringLiteral("копии «склада»"));
             settings.indBox()->click();
             // The second write (IND) fails as a full disk fails it.
             *iniFault = std::make_unique<IniFault>(QStringLiteral("commit"), QStringLiteral("Нет места на устройстве"), 2);
             d.boxes().expect(BoxAnswer::Ok, QStringLiteral("Нет места на устройстве"));
             settings.saveButton()->click();
         },
         // The folders and BUP were stored: the start-up check runs on them,
         // and its text follows the save's.
         [iniFault](CloseDesk&) { iniFault->reset(); },
         [](CloseDesk&) { return QStringLiteral("БД успешно подключена"); }},
    };
}

// The close waits; the request fails: the window stays with the failure as
// it shows without a close (its box answered, its text on the status line at
// once, in place of the close's), and a later close ends the program.
TEST(CloseWaits, aRequestThatFailsWhileTheCloseWaitsStopsTheClose) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.line);
        CloseDesk d;
        c.ask(d);
        const QString before = d.status();
        d.closeBox();
        ASSERT_TRUE(d.window().isCloseWaiting());
        ASSERT_EQ(d.shown(), MainWindow::kClosingText);
        d.clock().advance(5000);

        EXPECT_EQ(d.closed, 0);
        EXPECT_FALSE(d.window().isCloseWaiting());
        EXPECT_TRUE(d.window().isVisible());
        EXPECT_EQ(d.shown(), c.failure ? c.failure(d) : before);
        EXPECT_EQ(d.boxes().pendingExpectations(), 0u);

        if (c.over) c.over(d);
        d.closeBox();
        d.runUntilClosed();
        EXPECT_EQ(d.closed, 1);
    }
}

// "Обнулить кол-во" on "Простой" while another program holds the database
// (`locker`): the change fails on the lock, after a short timeout, with the
// text returned.
QString zeroFailingOnALock(CloseDesk& d, std::unique_ptr<FileLocker>& locker) {
    QString& driver = d.shell.env.shared.driverSql;
    EXPECT_TRUE(driver.contains(QStringLiteral("Timeout=2000;")));
    driver.replace(QStringLiteral("Timeout=2000;"), QStringLiteral("Timeout=50;"));
    EXPECT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 3, 0));
    locker = std::make_unique<FileLocker>(d.shell.env.dbPath());
    EXPECT_TRUE(locker->locked());
    d.clock().advance(CategoryPage::kStatementDelayMs);
    const QString failure = d.page(Category::Others)->texts().listStatus(DbCode::ExecuteFailed);
    EXPECT_EQ(d.status(), failure);
    return failure;
}

// The close made while the change's statement waited for another program's
// lock reaches the window only after the change has failed (the program was
// busy): coming at once after the failure, before it could be seen, the
// close shows it and the window stays; a close a moment later, once it has
// been on the status line, ends the program.
TEST(CloseWaits, aCloseThatComesRightAfterAFailureShowsItAndTheWindowStays) {
    for (const bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "a second after the failure" : "at once after the failure");
        CloseDesk d;
        std::unique_ptr<FileLocker> locker;
        const QString failure = zeroFailingOnALock(d, locker);
        if (shownBefore) d.clock().advance(1000);
        ASSERT_EQ(d.shown() == failure, shownBefore);

        d.closeBox();
        d.clock().advance(0);
        EXPECT_EQ(d.closed, shownBefore ? 1 : 0);
        if (shownBefore) continue;
        EXPECT_EQ(d.shown(), failure);
        EXPECT_FALSE(d.window().isCloseWaiting());
        d.closeBox();
        d.clock().advance(0);
        EXPECT_EQ(d.closed, 1);
    }
}

// A close made while the box that tells a request's failure is open was
// made after the user was shown the failure: it comes once the box is
// answered. The quantity refused there stays refused.
TEST(CloseWaits, aCloseMadeWhileAFailuresBoxIsOpenComesOnceItIsAnswered) {
    CloseDesk d;
    ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 0));
    TakeQuantityDialog* dialog = d.page(Category::Others)->takeDialog();
    setText(dialog, "QuantityBox", QStringLiteral("8"));  // 7 in stock
    d.boxes().expect(BoxAnswer::Ok, QStringLiteral("Вы не можете взять больше"), [&d] {
        d.clock().advance(300);  // the user reads the box
        QDialog box;
        d.closeBoxBehind(box);
        EXPECT_TRUE(d.window().isCloseWaiting());
        d.clock().advance(1000);
        EXPECT_EQ(d.closed, 0);
        box.hide();
    });
    press(dialog, "TakeButton");
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
    EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
}

// A failure the user has seen and answered does not stop a close made after
// it, however soon: the box answered, the dialog closed, the close box a
// fifth of a second later ends the program.
TEST(CloseWaits, aCloseMadeAfterTheUserHasSeenAFailureEndsTheProgram) {
    const struct {
        const char* label;
        std::function<void(CloseDesk&)> fail;
    } cases[] = {
        {"the take refused, the dialog closed",
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 0));
             TakeQuantityDialog* dialog = d.page(Category::Others)->takeDialog();
             setText(dialog, "QuantityBox", QStringLiteral("8"));
             d.boxes().expect(BoxAnswer::Ok, QStringLiteral("Вы не можете взять больше"));
             press(dialog, "TakeButton");
             ASSERT_TRUE(dialog->isVisible());
             press(dialog, "CancelButton");
         }},
        {"group creation: the name taken",
         [](CloseDesk& d) {
             createGroupNamedAsOneThere(d);
             d.clock().advance(1000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CloseDesk d;
        c.fail(d);
        ASSERT_EQ(d.boxes().shown().size(), 1u);
        d.clock().advance(200);
        d.closeBoxMadeAt(d.inputNow());
        d.runUntilClosed();
        EXPECT_EQ(d.closed, 1);
    }
}

// What decides is when the user made the close, not when it reached the
// window. A close made while the program was busy with the step that then
// failed (waiting for another program's lock) reaches the window only after
// the failure: made before the failure was shown (its box, or its text on
// the status line), it shows the failure and the window stays; one made
// once it was shown ends the program.
TEST(CloseWaits, aCloseMadeBeforeAFailureWasShownStaysHoweverLateItArrives) {
    // The settings save, its write held up two seconds by another instance's
    // lock, then refused; the close box was clicked 0.1 s after the press.
    {
        SCOPED_TRACE("the settings save refused on another instance's lock");
        CloseDesk d;
        Listener listener;
        SettingsPage& settings = d.window().settingsPage();
        d.window().pageContainer().selectPage(6);
        settings.bupBox()->click();
        const InputTime::Stamp pressed = d.inputNow();
        IniFile::setFaultSeam([&d](const QString& step, const QString&) {
            if (step != QStringLiteral("lock")) return QString();
            d.shell.env.busyMs += IniFile::kLockWaitMs;
            return IniFile::kBusyReason;
        });
        d.boxes().expect(BoxAnswer::Ok, IniFile::kBusyReason, [&] {
            QDialog box;
            d.closeBoxBehind(box, pressed + 100);
            d.clock().advance(1000);
            box.hide();
        });
        settings.saveButton()->click();
        IniFile::setFaultSeam(nullptr);
        d.clock().advance(3000);
        EXPECT_EQ(d.closed, 0);
        EXPECT_FALSE(d.window().isCloseWaiting());
        EXPECT_EQ(d.shown(), SettingsPage::kNotSavedText);
        // The failure stopped the close before it was told to come: the
        // closing text was neither shown nor said.
        EXPECT_FALSE(listener.announced(d.window().statusLine()).contains(MainWindow::kClosingText));
        EXPECT_NE(d.status(), MainWindow::kClosingText);
        d.closeBoxMadeAt(d.inputNow());
        d.runUntilClosed();
        EXPECT_EQ(d.closed, 1);
    }
    // "Обнулить кол-во" failing on another program's lock: its text is on
    // the status line at the next second; a close made before that moment
    // stays, whenever it reaches the window.
    for (const int madeAfterShown : {-1, 0}) {
        SCOPED_TRACE(madeAfterShown < 0 ? "made a moment before the text was shown" : "made as it was shown");
        CloseDesk d;
        std::unique_ptr<FileLocker> locker;
        const QString failure = zeroFailingOnALock(d, locker);
        ASSERT_NE(d.shown(), failure);
        // The next second shows it.
        InputTime::Stamp shownAt = 0;
        for (int ms = 0; ms < 1000 && d.shown() != failure; ++ms) {
            d.clock().advance(1);
            shownAt = d.inputNow();
        }
        ASSERT_EQ(d.shown(), failure);
        d.clock().advance(700);
        d.closeBoxMadeAt(shownAt + madeAfterShown);
        d.clock().advance(0);
        EXPECT_EQ(d.closed, madeAfterShown < 0 ? 0 : 1);
        EXPECT_FALSE(d.window().isCloseWaiting());
    }
}

// A take refused with its box, answered, the dialog closed: the user closes
// the program 25 days later, past half the wrap of the window system's
// 32-bit clock, whether time passed for the program too or only the X
// server's clock was moved on; or answers the box itself 25 days after it
// appeared. The failure was seen long before: the program ends.
TEST(CloseWaits, aCloseMadeAnyTimeAfterAFailureWasSeenEndsTheProgram) {
    constexpr std::int64_t k25Days = 25LL * 24 * 60 * 60 * 1000;
    const struct {
        const char* label;
        bool programClockToo;
        bool answeredLate;
    } cases[] = {
        {"25 days later", true, false},
        {"25 days later on the X server's clock alone", false, false},
        {"the box answered 25 days after it appeared", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CloseDesk d;
        const auto daysPass = [&d, &c] { (c.programClockToo ? d.shell.env.busyMs : d.shell.env.serverShiftMs) += k25Days; };
        ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 0));
        TakeQuantityDialog* dialog = d.page(Category::Others)->takeDialog();
        setText(dialog, "QuantityBox", QStringLiteral("8"));
        d.boxes().expect(BoxAnswer::Ok, QStringLiteral("Вы не можете взять больше"), [&] {
            if (c.answeredLate) daysPass();
        });
        press(dialog, "TakeButton");
        press(dialog, "CancelButton");
        if (!c.answeredLate) daysPass();
        d.clock().advance(1000);
        d.closeBoxMadeAt(d.inputNow());
        d.runUntilClosed();
        EXPECT_EQ(d.closed, 1);
        EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
    }
}

// A close that carries no time (a window manager's close key sending
// CurrentTime), made while "Обнулить кол-во" waited for another program's
// lock: it reached the program before the failure was shown, though the
// status line's overdue tick shows the failure before the program handles
// the close. The failure stops it and shows; РЭС-10 kept its stock. One sent
// after the failure was shown ends the program.
TEST(CloseWaits, aCloseWithoutATimeThatReachedTheProgramBeforeAFailureWasShownStays) {
    for (const bool queuedBefore : {true, false}) {
        SCOPED_TRACE(queuedBefore ? "queued while the change waited" : "sent once the failure showed");
        CloseDesk d;
        const InputTime::Sequence reached = d.shell.env.lastSequence();
        std::unique_ptr<FileLocker> locker;
        const QString failure = zeroFailingOnALock(d, locker);
        for (int ms = 0; ms < 1000 && d.shown() != failure; ++ms) d.clock().advance(1);
        ASSERT_EQ(d.shown(), failure);
        d.closeBoxMadeAt(0, queuedBefore ? std::optional(reached) : std::nullopt);
        d.clock().advance(0);
        EXPECT_EQ(d.closed, queuedBefore ? 0 : 1);
        if (!queuedBefore) continue;
        EXPECT_EQ(d.shown(), failure);
        EXPECT_FALSE(d.window().isCloseWaiting());
        locker.reset();
        EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
        d.closeBoxMadeAt(0);
        d.runUntilClosed();
        EXPECT_EQ(d.closed, 1);
    }
}

// A request whose box tells its failure and that sets a status text after
// the box: a group renamed to a name another group holds, a part's marking
// changed to one another part bears. The failure was shown when its box
// appeared: a close made behind the box half a second after it appeared,
// or a quarter second after it was answered, ends the program.
TEST(CloseWaits, aCloseMadeAfterAFailuresBoxAppearedEndsTheProgramWhateverTextFollowsIt) {
    const struct {
        const char* label;
        QString box;
        std::function<void(CloseDesk&)> press;
    } cases[] = {
        {"the group renamed to a taken name", QStringLiteral("Выбранное имя зарезервировано"),
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, true, kGroup, 0));
             GroupEditForm* form = d.page(Category::Others)->groupEditForm();
             setText(form, "GroupNameBox", kEmptyGroup);
             press(form, "ApplyButton");
         }},
        {"the part's marking changed to one another part bears", partEditValues(Category::Others).duplicateFound,
         [](CloseDesk& d) {
             ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 2, 2000));
             PartEditForm* form = d.page(Category::Others)->partEditForm();
             setText(form, "MarkingBox", QStringLiteral("Д'Арк «Ёж»"));
             press(form, "SaveButton");
         }},
    };
    for (const auto& c : cases) {
        for (const bool behindTheBox : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (behindTheBox ? ", the close behind its box" : ", the close after it"));
            CloseDesk d;
            d.boxes().expect(BoxAnswer::Ok, c.box, [&] {
                if (!behindTheBox) return;
                d.clock().advance(500);
                QDialog box;
                d.closeBoxBehind(box, d.inputNow());
                EXPECT_TRUE(d.window().isCloseWaiting());
                d.clock().advance(500);
                box.hide();
            });
            c.press(d);
            for (int ms = 0; ms < 3000 && d.boxes().pendingExpectations() > 0; ++ms) d.clock().advance(1);
            ASSERT_EQ(d.boxes().pendingExpectations(), 0u);
            if (!behindTheBox) {
                // A quarter second after the answer, and before the text
                // set after the box has been on the status line (made a
                // millisecond before a tick that has just shown it).
                const QString after = d.status();
                for (int ms = 0; ms < 250 && d.shown() != after; ++ms) d.clock().advance(1);
                EXPECT_EQ(d.closed, 0);
                d.closeBoxMadeAt(d.inputNow() - 1);
            }
            d.runUntilClosed();
            EXPECT_EQ(d.closed, 1);
            EXPECT_EQ(d.partField(3, QStringLiteral("Nam")), QStringLiteral("Простой"));
        }
    }
}

// The settings saved with a database folder that holds no database, the
// close 0.2 s after the press: the start-up check's box that follows the
// save tells the user the database is not there, after the close was made.
// The window stays, so the folder can be put right; a later close ends it.
TEST(CloseWaits, theStartupChecksBoxAfterASaveStopsACloseMadeBeforeIt) {
    CloseDesk d;
    SettingsPage& settings = d.window().settingsPage();
    settings.startupResult(0);
    d.clock().advance(1100);
    d.window().pageContainer().selectPage(6);
    const QString empty = d.shell.env.folder() + QStringLiteral("пустая «папка» 😀/");
    ASSERT_TRUE(QDir().mkpath(empty));
    settings.databasePathBox()->setText(empty);
    d.boxes().expect(BoxAnswer::Ok, QStringLiteral("Отсутствует файл базы данных"));
    settings.saveButton()->click();
    d.clock().advance(200);
    d.closeBoxMadeAt(d.inputNow());
    EXPECT_TRUE(d.window().isCloseWaiting());
    d.clock().advance(3000);
    EXPECT_EQ(d.boxes().pendingExpectations(), 0u);
    EXPECT_EQ(d.closed, 0);
    EXPECT_FALSE(d.window().isCloseWaiting());
    EXPECT_TRUE(d.window().isVisible());
    EXPECT_NE(d.shown(), MainWindow::kClosingText);
    d.closeBoxMadeAt(d.inputNow());
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
}

// The close's own keys, held by a screen reader's bridge (the Alt of
// Alt+F4), make the close wait for them, but are no action the user has
// begun: the status line does not say the program will close after one;
// the backup question comes once the keys are handed back.
TEST(CloseWaits, theClosingTextIsShownOnlyWhileARequestIsUnderWay) {
    CloseDesk d;
    d.shell.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=1\nIND=0\n").arg(d.shell.env.folder()));
    Listener listener;
    KeyHoldingLayer screenReader(d.clock());
    QTest::keyPress(d.window().windowHandle(), Qt::Key_Alt);
    ASSERT_EQ(screenReader.held(), 1);
    const QString before = d.shown();
    d.closeBox();
    EXPECT_EQ(d.closed, 0);
    EXPECT_TRUE(d.window().isCloseWaiting());
    EXPECT_EQ(d.shown(), before);
    EXPECT_EQ(d.boxes().shown().size(), 0u);
    d.boxes().expect(BoxAnswer::No, QStringLiteral("Хотите сохранить"));
    screenReader.answerAll();
    QCoreApplication::processEvents();
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
    EXPECT_FALSE(listener.announced(d.window().statusLine()).contains(MainWindow::kClosingText));
    EXPECT_NE(d.status(), MainWindow::kClosingText);
}

// ---- the import, and the close box clicked behind its box

struct ImportCase {
    const char* label;
    BoxAnswer answer;    // to the busy box
    bool spoilsTheCopy;  // after it: the copy found spoilt, "не удалось скопировать"
    bool closes;
    bool imported;
};

// Another import holds the folder: the import waits in its "БД занята" box,
// and the user clicks the main window's close box behind it. The close comes
// once the box is answered and the import has ended, unless the import
// failed (then the window stays with its text); "Отмена" gives it up, and
// the close comes. The answer decides what follows, and the import goes on
// in the run of the answer: the closing text is neither shown nor said.
TEST(CloseWaits, theCloseBoxBehindTheImportsBusyBoxComesOnceTheImportHasEnded) {
    const ImportCase cases[] = {
        {"\"ОК\" once the other import is done", BoxAnswer::Ok, false, true, true},
        {"\"Отмена\"", BoxAnswer::Cancel, false, true, false},
        {"\"ОК\", and the copy then found spoilt", BoxAnswer::Ok, true, false, false},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.label);
        CloseDesk d;
        d.shell.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(d.shell.env.folder()));
        const QString source = makeSource(d.shell.env, QStringLiteral("копия «склада» 😀.mdb"), QStringLiteral("новая"));
        d.shell.env.dialogs.queueFile(source);
        int other = -1;
        ASSERT_EQ(FileTools::lock(d.shell.env.folder() + QStringLiteral(".Korvane.mdb.import"), other),
                  FileTools::Lock::Held);
        d.atClose = [](CloseDesk& desk) { return chipsMarking(desk.shell.env.dbPath()); };
        Listener listener;
        d.boxes().expect(c.answer, StartupCheck::kBusyText, [&] {
            QDialog box;
            d.closeBoxBehind(box);
            EXPECT_TRUE(d.window().isCloseWaiting());
            EXPECT_NE(d.shown(), MainWindow::kClosingText);
            d.clock().advance(1000);
            box.hide();
            d.clock().advance(1000);
            EXPECT_EQ(d.closed, 0);
            FileTools::unlock(std::exchange(other, -1));
            if (c.spoilsTheCopy)
                for (const QString& side : QDir(d.shell.env.folder()).entryList({QStringLiteral("Kv*.part")}))
                    d.shell.env.writeFile(side, QStringLiteral("не база"));
        });
        d.window().settingsPage().importButton()->click();
        EXPECT_EQ(d.closed, 0);
        d.runUntilClosed(3000);

        EXPECT_EQ(d.closed, c.closes ? 1 : 0);
        EXPECT_FALSE(listener.announced(d.window().statusLine()).contains(MainWindow::kClosingText));
        EXPECT_EQ(chipsMarking(d.shell.env.dbPath()), c.imported ? QStringLiteral("новая") : QStringLiteral("-"));
        if (c.closes) EXPECT_EQ(d.seen, chipsMarking(d.shell.env.dbPath()));
        if (!c.closes) {
            EXPECT_TRUE(d.window().isVisible());
            EXPECT_TRUE(d.shown().startsWith(QStringLiteral("Импорт не выполнен: не удалось скопировать файл")))
                << d.shown().toStdString();
            d.closeBox();
            d.runUntilClosed();
            EXPECT_EQ(d.closed, 1);
        }
        FileTools::unlock(other);
    }
}

// A close box clicked behind a box that no request of the user's asked
// (the folder chooser of the settings page) comes once the box is answered,
// not when a change asked before it is carried out meanwhile. While the box
// is open the closing text waits; answered while the change is still under
// way, the close is told then, and comes once the change is carried out.
TEST(CloseWaits, theCloseBoxBehindAnyBoxComesOnceTheBoxIsAnswered) {
    for (const bool answeredFirst : {false, true}) {
        SCOPED_TRACE(answeredFirst ? "the box answered while the change is under way" : "the change carried out first");
        CloseDesk d;
        ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 3, 0));  // "Обнулить кол-во"
        QDialog box;
        d.closeBoxBehind(box);
        EXPECT_TRUE(d.window().isCloseWaiting());
        EXPECT_NE(d.shown(), MainWindow::kClosingText);
        if (answeredFirst) {
            box.hide();
            d.clock().advance(0);
            EXPECT_EQ(d.closed, 0);
            EXPECT_EQ(d.shown(), MainWindow::kClosingText);
            d.clock().advance(2000);
            EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("0"));
            EXPECT_EQ(d.closed, 1);
            continue;
        }
        d.clock().advance(2000);
        EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("0"));
        EXPECT_EQ(d.closed, 0);
        box.hide();
        d.clock().advance(0);
        EXPECT_EQ(d.closed, 1);
    }
}

// Once the exit sequence has begun, a close box clicked behind its own box
// does nothing: one question, one close.
TEST(CloseWaits, theCloseBoxBehindTheExitSequencesBoxDoesNothing) {
    CloseDesk d;
    d.shell.settings(QStringLiteral("[Main]\nBase_Path=%1\nBUP=1\nIND=0\n").arg(d.shell.env.folder()));
    d.boxes().expect(BoxAnswer::No, QStringLiteral("Хотите сохранить"), [&d] {
        QDialog box;
        d.closeBoxBehind(box);
        EXPECT_FALSE(d.window().isCloseWaiting());
        EXPECT_NE(d.shown(), MainWindow::kClosingText);
        box.hide();
        d.clock().advance(1000);
    });
    d.closeBox();
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
    EXPECT_EQ(d.boxes().shown().size(), 1u);
}

// ---- a failure told by its text while the window is not on the screen

// "Обнулить кол-во" on "Простой" while another program holds the database,
// the main window minimized (or hidden) before the change fails: its text
// goes to the status line of a window not on the screen, and the second's
// ticks that follow show it to nobody. A close made 6 s later from outside
// the window (as a taskbar sends it, with the window system's time or
// without one) was made before the user could see the failure: the window
// stays, and comes back on the screen with it; "Простой" keeps its 7. Once
// the window is on the screen with the text, the failure is shown, and a
// later close ends the program.
TEST(CloseWaits, aFailureToldByItsTextCountsAsShownOnlyOnceTheWindowIsOnTheScreenWithIt) {
    const struct {
        const char* label;
        std::function<void(QWidget&)> away;
    } ways[] = {
        {"minimized", [](QWidget& w) { w.setWindowState(w.windowState() | Qt::WindowMinimized); }},
        {"hidden", [](QWidget& w) { w.hide(); }},
    };
    for (const auto& way : ways) {
        for (const bool timed : {true, false}) {
            SCOPED_TRACE(std::string(way.label) + (timed ? ", the close with a time" : ", the close without a time"));
            CloseDesk d;
            std::unique_ptr<FileLocker> locker;
            QString& driver = d.shell.env.shared.driverSql;
            ASSERT_TRUE(driver.contains(QStringLiteral("Timeout=2000;")));
            driver.replace(QStringLiteral("Timeout=2000;"), QStringLiteral("Timeout=50;"));
            ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 3, 0));
            locker = std::make_unique<FileLocker>(d.shell.env.dbPath());
            ASSERT_TRUE(locker->locked());
            way.away(d.window());
            d.windowSystemCatchesUp();
            d.clock().advance(CategoryPage::kStatementDelayMs);
            const QString failure = d.page(Category::Others)->texts().listStatus(DbCode::ExecuteFailed);
            ASSERT_EQ(d.status(), failure);
            d.clock().advance(6000);
            ASSERT_EQ(d.shown(), failure);
            EXPECT_TRUE(d.window().failureShown().waits());

            d.closeBoxMadeAt(timed ? d.inputNow() : 0);
            d.clock().advance(0);
            EXPECT_EQ(d.closed, 0);
            EXPECT_FALSE(d.window().isCloseWaiting());
            EXPECT_EQ(d.shown(), failure);
            // Back on the screen, where the failure waits to be seen.
            EXPECT_TRUE(d.window().isVisible());
            EXPECT_FALSE(d.window().isMinimized());
            d.windowSystemCatchesUp();
            EXPECT_FALSE(d.window().failureShown().waits());
            locker.reset();
            EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
            d.clock().advance(200);
            d.closeBoxMadeAt(timed ? d.inputNow() : 0);
            d.runUntilClosed();
            EXPECT_EQ(d.closed, 1);
        }
    }
}

// The failure's text on the status line of a minimized window; the user
// restores the window 4 s after the change failed: the failure is shown
// from then. A close made a moment before that, reaching the window only
// after it, stays; one made a moment after ends the program. Left on the
// screen all along, the failure is shown at the next second, and a close
// made 3.5 s later ends the program, as it always did.
TEST(CloseWaits, aFailureOnAMinimizedWindowIsShownWhenTheUserRestoresIt) {
    const struct {
        const char* label;
        bool minimized;
        int closeMadeAfterRestoringMs;
        bool stays;
    } cases[] = {
        {"restored, the close made a moment before", true, -1, true},
        {"restored, the close made as it came back", true, 0, false},
        {"restored, the close made a moment after", true, 1, false},
        {"never minimized, the close at the same moment", false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CloseDesk d;
        if (c.minimized) {
            d.window().setWindowState(Qt::WindowMinimized);
            d.windowSystemCatchesUp();
        }
        std::unique_ptr<FileLocker> locker;
        const QString failure = zeroFailingOnALock(d, locker);
        d.clock().advance(4000);
        ASSERT_EQ(d.shown(), failure);
        EXPECT_EQ(d.window().failureShown().waits(), c.minimized);
        d.window().setWindowState(Qt::WindowNoState);
        d.windowSystemCatchesUp();
        EXPECT_FALSE(d.window().failureShown().waits());
        const InputTime::Stamp restored = d.inputNow();
        d.clock().advance(500);
        d.closeBoxMadeAt(restored + c.closeMadeAfterRestoringMs);
        d.clock().advance(0);
        EXPECT_EQ(d.closed, c.stays ? 0 : 1);
        locker.reset();
        EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
    }
}

// A box has a window of its own: over a minimized main window it is on the
// screen, and a failure it tells counts from when it appeared, as with the
// window on the screen. A close made behind it comes once it is answered,
// and the main window stays minimized: nothing waits there to be seen.
TEST(CloseWaits, aFailuresBoxOverAMinimizedWindowCountsFromItsOwnShowing) {
    CloseDesk d;
    ASSERT_TRUE(chooseFromRowMenu(d, Category::Others, false, kShortComment, 0));
    TakeQuantityDialog* dialog = d.page(Category::Others)->takeDialog();
    setText(dialog, "QuantityBox", QStringLiteral("8"));  // 7 in stock
    d.window().setWindowState(Qt::WindowMinimized);
    d.windowSystemCatchesUp();
    d.boxes().expect(BoxAnswer::Ok, QStringLiteral("Вы не можете взять больше"), [&d] {
        d.clock().advance(300);
        QDialog box;
        d.closeBoxBehind(box, d.inputNow());
        EXPECT_TRUE(d.window().isCloseWaiting());
        d.clock().advance(1000);
        box.hide();
    });
    press(dialog, "TakeButton");
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
    EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("7"));
}

// ---- the closing text behind a box

// "Простой" added again with a quantity past the merge limit: the close box
// clicked behind the merge question. The answer decides what follows, so
// the close is not told while the question is open; "ОК", and the merge
// limit's box tells the failure: the window stays, the closing text taken
// back, "Простой" keeps its stock; a later close ends the program.
TEST(CloseWaits, aCloseBehindTheMergeQuestionIsNotToldWhileTheQuestionIsOpen) {
    CloseDesk d;
    d.shell.env.exec(QStringLiteral("UPDATE %1 SET Val=9999998 WHERE ID=3").arg(kOthers));
    PartAddForm* form = openAddForm(d);
    setText(form, "MarkingBox", QStringLiteral("Простой"));
    setText(form, "ParameterBox1", QStringLiteral("1000"));
    setText(form, "QuantityBox", QStringLiteral("5"));
    d.boxes().expect(BoxAnswer::Ok, QString(), [&d] {
        d.clock().advance(300);
        QDialog box;
        d.closeBoxBehind(box, d.inputNow());
        EXPECT_TRUE(d.window().isCloseWaiting());
        EXPECT_NE(d.shown(), MainWindow::kClosingText);
        EXPECT_NE(d.status(), MainWindow::kClosingText);
        box.hide();
    });
    d.boxes().expect(BoxAnswer::Ok, PartAddForm::kMergeLimitText);
    press(form, "AddButton");
    for (int ms = 0; ms < 3000 && d.boxes().pendingExpectations() > 0; ++ms) d.clock().advance(1);
    ASSERT_EQ(d.boxes().pendingExpectations(), 0u);
    d.clock().advance(2000);
    EXPECT_EQ(d.closed, 0);
    EXPECT_FALSE(d.window().isCloseWaiting());
    EXPECT_NE(d.shown(), MainWindow::kClosingText);
    EXPECT_EQ(d.partField(3, QStringLiteral("Val")), QStringLiteral("9999998"));
    d.closeBoxMadeAt(d.inputNow());
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
}

// The close box clicked while the import's file dialog is open; the file
// chosen is no database, and the import says so by its text. The close,
// made before that failure was shown, stays; it was never told to come.
TEST(CloseWaits, aCloseDuringTheImportsFileDialogIsNotToldWhenTheImportThenFails) {
    CloseDesk d;
    Listener listener;
    d.shell.settings(QStringLiteral("[Main]\nBase_Path=%1\n").arg(d.shell.env.folder()));
    const QString junk = QStringLiteral("мусор «не база» 😀.mdb");
    d.shell.env.writeFile(junk, QStringLiteral("не база"));
    d.shell.env.dialogs.queueFile(d.shell.env.folder() + junk, [&d] {
        QDialog dialog;
        d.closeBoxBehind(dialog, d.inputNow());
        EXPECT_TRUE(d.window().isCloseWaiting());
        EXPECT_NE(d.shown(), MainWindow::kClosingText);
        d.clock().advance(500);
        dialog.hide();
    });
    const QString before = d.shown();
    d.window().settingsPage().importButton()->click();
    d.clock().advance(3000);
    EXPECT_EQ(d.closed, 0);
    EXPECT_FALSE(d.window().isCloseWaiting());
    EXPECT_NE(d.shown(), before);
    EXPECT_NE(d.shown(), MainWindow::kClosingText);
    EXPECT_FALSE(listener.announced(d.window().statusLine()).contains(MainWindow::kClosingText));
    EXPECT_EQ(chipsMarking(d.shell.env.dbPath()), QStringLiteral("-"));
    d.closeBoxMadeAt(d.inputNow());
    d.runUntilClosed();
    EXPECT_EQ(d.closed, 1);
}

}  // namespace
}  // namespace velmora::test
