#include "platform/Application.h"

#include "support/KeyHoldingLayer.h"
#include "support/ManualClock.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace velmora::test {
namespace {

// A window with two edit boxes and a button that takes no focus: a click on
// it notes what the first box holds, and so does the window's close.
class Desk : public QWidget {
public:
    Desk() {
        setGeometry(40, 40, 320, 120);
        first = new QLineEdit(this);
        first->setGeometry(10, 10, 300, 24);
        second = new QLineEdit(this);
        second->setGeometry(10, 44, 300, 24);
        button = new QPushButton(QStringLiteral("Записать «это» 😀"), this);
        button->setGeometry(10, 80, 300, 30);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QPushButton::clicked, [this] { noted << QStringLiteral("нажата: ") + first->text(); });
        show();
        activateWindow();
        QCoreApplication::processEvents();
        first->setFocus();
    }

    // Typed on the keyboard: each key from the window system to the window.
    void type(const QString& text) {
        for (const char32_t c : text.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            qt_handleKeyEvent(windowHandle(), QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
            qt_handleKeyEvent(windowHandle(), QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        }
    }
    // A click from the window system on `target`.
    void click(QWidget* target) {
        QTest::mouseClick(windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          target->mapTo(this, target->rect().center()));
    }

    QLineEdit* first;
    QLineEdit* second;
    QPushButton* button;
    QStringList noted;

protected:
    void closeEvent(QCloseEvent* event) override {
        noted << QStringLiteral("закрыто: ") + first->text();
        QWidget::closeEvent(event);
    }
};

Application& app() { return *Application::instance(); }

// The clock the patience runs on, for one test.
struct Patience {
    Patience() { app().setClock(&clock); }
    ~Patience() { app().setClock(nullptr); }
    ManualClock clock;
};

TEST(InputOrder, aClickComesAfterTheKeysTypedBeforeItThatALayerHolds) {
    const QString typed = QStringLiteral("Ёж «1» 'x' 😀");
    Desk desk;
    KeyHoldingLayer layer;
    desk.type(typed);
    desk.click(desk.button);
    // Nothing yet: the click waits for the keys.
    EXPECT_TRUE(desk.noted.isEmpty());
    EXPECT_EQ(app().waitingInput(), 2 * int(typed.toUcs4().size()) + 3);

    layer.answerAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(desk.first->text(), typed);
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: ") + typed});
    EXPECT_EQ(app().waitingInput(), 0);
}

// A window the program closes itself (as Escape closes a form) closes at
// once, even with the user's input waiting: that input comes after.
TEST(InputOrder, aCloseTheProgramMakesItselfIsNotKeptWaiting) {
    Desk desk;
    KeyHoldingLayer layer;
    desk.type(QStringLiteral("а"));
    desk.click(desk.button);
    desk.close();
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("закрыто: ")});
    EXPECT_FALSE(desk.isVisible());
    layer.answerAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(app().waitingInput(), 0);
}

TEST(InputOrder, keysTypedAfterAClickStayAfterItAndTheClickStillGivesTheFocus) {
    Desk desk;
    KeyHoldingLayer layer;
    desk.type(QStringLiteral("аб"));
    desk.click(desk.button);
    desk.type(QStringLiteral("вг"));
    desk.click(desk.second);
    desk.type(QStringLiteral("де"));
    // The bus answers one key at a time, each handed back before the next answer.
    layer.answerInTurn();
    for (int turn = 0; turn < 100 && layer.held() + app().waitingInput() > 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: аб")});
    EXPECT_EQ(desk.first->text(), QStringLiteral("абвг"));
    // The click on the second box gave it the focus, as a click does.
    EXPECT_EQ(desk.second->text(), QStringLiteral("де"));
    EXPECT_TRUE(desk.second->hasFocus());
    EXPECT_EQ(app().waitingInput(), 0);
}

TEST(InputOrder, keysHandedBackAllAtOnceStillComeBeforeTheClickBetweenThem) {
    // The bus answered every key before the event loop ran: all are posted
    // back together, the click made between them waits for the first two.
    Desk desk;
    KeyHoldingLayer layer;
    desk.type(QStringLiteral("аб"));
    desk.click(desk.button);
    desk.type(QStringLiteral("в"));
    layer.answerAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: аб")});
    EXPECT_EQ(desk.first->text(), QStringLiteral("абв"));
}

TEST(InputOrder, aKeyTheScreenReaderTookLetsTheClickGoWhenTheNextKeyComesOrThePatienceEnds) {
    {
        SCOPED_TRACE("the next key comes back");
        Desk desk;
        KeyHoldingLayer layer;
        desk.type(QStringLiteral("а"));
        desk.type(QStringLiteral("б"));
        desk.click(desk.button);
        layer.answer(2, true);  // the screen reader took "а"
        QCoreApplication::processEvents();
        EXPECT_TRUE(desk.noted.isEmpty());
        layer.answerAll();
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: б")});
    }
    {
        SCOPED_TRACE("no key comes back");
        Patience patience;
        Desk desk;
        KeyHoldingLayer layer;
        desk.type(QStringLiteral("а"));
        desk.click(desk.button);
        layer.answerAll();
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: а")});

        desk.type(QStringLiteral("б"));
        desk.click(desk.button);
        layer.answer(2, true);
        QCoreApplication::processEvents();
        patience.clock.advance(Application::kHeldKeyPatienceMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.noted.size(), 1);
        patience.clock.advance(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.noted, (QStringList{QStringLiteral("нажата: а"), QStringLiteral("нажата: а")}));
        EXPECT_EQ(app().waitingInput(), 0);
    }
}

// Counts the keys that reach a widget.
class KeyCount : public QObject {
public:
    explicit KeyCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        keys += event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        return false;
    }
    int keys = 0;
};

// What waits for the input to catch up (the main window's close) hears so
// once, after the last key was handled: never while that key is on its way,
// where what it does (a box it opens) would come after.
TEST(InputOrder, theInputCatchesUpOnceTheLastKeyHandedBackIsHandled) {
    Desk desk;
    const KeyCount count(desk.first);
    QList<int> caughtUpAt;
    const QMetaObject::Connection heard =
        QObject::connect(&app(), &Application::inputCaughtUp, [&] { caughtUpAt << count.keys; });
    KeyHoldingLayer layer;
    desk.type(QStringLiteral("я"));
    layer.answerAll();
    QCoreApplication::processEvents();
    QObject::disconnect(heard);
    EXPECT_EQ(desk.first->text(), QStringLiteral("я"));
    EXPECT_EQ(caughtUpAt, QList<int>{2});
}

TEST(InputOrder, withNoLayerHoldingKeysNothingWaits) {
    Desk desk;
    desk.type(QStringLiteral("аб"));
    EXPECT_EQ(desk.first->text(), QStringLiteral("аб"));
    desk.click(desk.button);
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: аб")});
    desk.click(desk.second);
    EXPECT_TRUE(desk.second->hasFocus());
    EXPECT_EQ(app().waitingInput(), 0);
}

}  // namespace
}  // namespace velmora::test
