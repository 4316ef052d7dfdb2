#include "platform/Application.h"

#include "support/KeyHoldingLayer.h"
#include "support/ManualClock.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace velmora::test {
namespace {

// Notes the pointer input that reaches it, where it was, and what the first
// box held then: "<what> <x>,<y> <global x>,<global y>: <text>". It takes a
// pen's input and a gesture.
class Pad : public QWidget {
public:
    Pad(QWidget* parent, const QLineEdit& box, QStringList& noted) : QWidget(parent), box_(box), noted_(noted) {}

protected:
    bool event(QEvent* event) override {
        const auto note = [&](const QString& what, const QPointF& at, const QPointF& global) {
            noted_ << QStringLiteral("%1 %2,%3 %4,%5: %6")
                          .arg(what)
                          .arg(at.x())
                          .arg(at.y())
                          .arg(global.x())
                          .arg(global.y())
                          .arg(box_.text());
        };
        switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            note(QStringLiteral("колесо"), wheel->position(), wheel->globalPosition());
            return true;
        }
        case QEvent::TabletPress:
        case QEvent::TabletRelease: {
            auto* pen = static_cast<QTabletEvent*>(event);
            note(event->type() == QEvent::TabletPress ? QStringLiteral("перо вниз") : QStringLiteral("перо вверх"),
                 pen->position(), pen->globalPosition());
            pen->accept();
            return true;
        }
        case QEvent::NativeGesture: {
            const auto* gesture = static_cast<QNativeGestureEvent*>(event);
            note(QStringLiteral("жест"), mapFromGlobal(gesture->globalPosition()), gesture->globalPosition());
            return true;
        }
        case QEvent::Enter: {
            const auto* enter = static_cast<QEnterEvent*>(event);
            note(QStringLiteral("вход"), enter->position(), enter->globalPosition());
            return true;
        }
        case QEvent::Leave:
            noted_ << QStringLiteral("выход: ") + box_.text();
            return true;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            note(QStringLiteral("мышь"), mouse->position(), mouse->globalPosition());
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }

private:
    const QLineEdit& box_;
    QStringList& noted_;
};

// A window with two edit boxes and a button that takes no focus: a click on
// it notes what the first box holds, and so does the window's close, the
// first box's menu asked for from the keyboard and the shortcut Ctrl+S. Below
// them a pad notes the pointer input that reaches it.
class Desk : public QWidget {
public:
    Desk() {
        setGeometry(40, 40, 320, 200);
        first = new QLineEdit(this);
        first->setGeometry(10, 10, 300, 24);
        second = new QLineEdit(this);
        second->setGeometry(10, 44, 300, 24);
        button = new QPushButton(QStringLiteral("Записать «это» 😀"), this);
        button->setGeometry(10, 80, 300, 30);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QPushButton::clicked, [this] { noted << QStringLiteral("нажата: ") + first->text(); });
        first->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(first, &QLineEdit::customContextMenuRequested,
                         [this] { noted << QStringLiteral("меню: ") + first->text(); });
        auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
        QObject::connect(save, &QShortcut::activated, [this] { noted << QStringLiteral("Ctrl+S: ") + first->text(); });
        pad = new Pad(this, *first, noted);
        pad->setGeometry(10, 120, 300, 70);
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

    // Input of another kind from the window system, to the window.
    void give(QEvent&& event) {
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(windowHandle(), &event);
    }
    // Where `at` on the pad is, in the window and on the screen.
    QPointF inWindow(const QPointF& at) const { return pad->mapTo(this, at); }
    QPointF onScreen(const QPointF& at) const { return pad->mapToGlobal(at); }
    QString place(const QPointF& at) const {
        const QPointF global = onScreen(at);
        return QStringLiteral("%1,%2 %3,%4").arg(at.x()).arg(at.y()).arg(global.x()).arg(global.y());
    }

    QLineEdit* first;
    QLineEdit* second;
    QPushButton* button;
    Pad* pad;
    QStringList noted;

protected:
    void closeEvent(QCloseEvent* event) override {
        noted << QStringLiteral("закрыто: ") + first->text();
        QWidget::closeEvent(event);
    }
};

Application& app() { return *Application::instance(); }

// A desk whose keys a layer holds, with the patience on a manual clock.
struct HeldDesk {
    ManualClock clock;
    Desk desk;
    KeyHoldingLayer layer{clock};
};

// The event loop runs until nothing is posted any more.
void settle() {
    for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
}


TEST(InputOrder, aClickComesAfterTheKeysTypedBeforeItThatALayerHolds) {
    const QString typed = QStringLiteral("Ёж «1» 'x' 😀");
    Desk desk;
    ManualClock clock;
    KeyHoldingLayer layer(clock);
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
    ManualClock clock;
    KeyHoldingLayer layer(clock);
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
    ManualClock clock;
    KeyHoldingLayer layer(clock);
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
    ManualClock clock;
    KeyHoldingLayer layer(clock);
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
        ManualClock clock;
    KeyHoldingLayer layer(clock);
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
        ManualClock clock;
        Desk desk;
        KeyHoldingLayer layer(clock);
        desk.type(QStringLiteral("а"));
        desk.click(desk.button);
        layer.answerAll();
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: а")});

        desk.type(QStringLiteral("б"));
        desk.click(desk.button);
        layer.answer(2, true);
        QCoreApplication::processEvents();
        clock.advance(Application::kHeldKeyPatienceMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.noted.size(), 1);
        clock.advance(1);
        settle();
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
    ManualClock clock;
    KeyHoldingLayer layer(clock);
    desk.type(QStringLiteral("я"));
    layer.answerAll();
    QCoreApplication::processEvents();
    QObject::disconnect(heard);
    EXPECT_EQ(desk.first->text(), QStringLiteral("я"));
    EXPECT_EQ(caughtUpAt, QList<int>{2});
}



// A pen: its input reaches the window as Qt gives it, and, where no widget
// takes it, the click Qt makes of it follows at once, from the pen.
QPointingDevice& pen() {
    static QPointingDevice device(QStringLiteral("Перо «П» 😀"), 7001, QInputDevice::DeviceType::Stylus,
                                  QPointingDevice::PointerType::Pen,
                                  QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    return device;
}
void penAt(Desk& desk, QEvent::Type type, const QPointF& at) {
    const bool down = type == QEvent::TabletPress;
    QTabletEvent event(type, &pen(), desk.inWindow(at), desk.onScreen(at), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
    event.setAccepted(false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(desk.windowHandle(), &event);
    if (event.isAccepted()) return;
    desk.give(QMouseEvent(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, desk.inWindow(at),
                          desk.inWindow(at), desk.onScreen(at), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, &pen()));
}

// Input of one kind given by the window system behind keys typed before it.
struct InputKind {
    const char* name;
    std::function<void(Desk&)> give;
    // What the input does, made after "аб": noted in this order.
    std::function<QStringList(Desk&)> done;
};

void PrintTo(const InputKind& k, std::ostream* os) { *os << k.name; }

const QPointF kLeft(20, 10);
const QPointF kRight(250, 50);

std::vector<InputKind> inputKinds() {
    return {
        // Two turns at two places: each keeps its own.
        {"Wheel",
         [](Desk& d) {
             for (const QPointF& at : {kLeft, kRight})
                 d.give(QWheelEvent(d.inWindow(at), d.onScreen(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                                    Qt::NoScrollPhase, false));
         },
         [](Desk& d) {
             return QStringList{QStringLiteral("колесо %1: аб").arg(d.place(kLeft)),
                                QStringLiteral("колесо %1: аб").arg(d.place(kRight))};
         }},
        // Taken by the pad: the click Qt made of it is not given.
        {"PenOnThePad",
         [](Desk& d) {
             penAt(d, QEvent::TabletPress, kLeft);
             penAt(d, QEvent::TabletRelease, kRight);
         },
         [](Desk& d) {
             return QStringList{QStringLiteral("перо вниз %1: аб").arg(d.place(kLeft)),
                                QStringLiteral("перо вверх %1: аб").arg(d.place(kRight))};
         }},
        {"Gesture",
         [](Desk& d) {
             for (const QPointF& at : {kLeft, kRight})
                 d.give(QNativeGestureEvent(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                            d.inWindow(at), d.inWindow(at), d.onScreen(at), 0.25, {}, 1));
         },
         [](Desk& d) {
             return QStringList{QStringLiteral("жест %1: аб").arg(d.place(kLeft)),
                                QStringLiteral("жест %1: аб").arg(d.place(kRight))};
         }},
        // The pointer comes onto the window over the pad, and leaves it.
        {"EnterAndLeave",
         [](Desk& d) {
             d.give(QEnterEvent(d.inWindow(kLeft), d.inWindow(kLeft), d.onScreen(kLeft)));
             d.give(QEvent(QEvent::Leave));
         },
         [](Desk& d) {
             return QStringList{QStringLiteral("вход %1: аб").arg(d.place(kLeft)), QStringLiteral("выход: аб")};
         }},
        // The keyboard's menu key: Qt asks for the focused box's menu ahead of the key.
        {"MenuKey",
         [](Desk& d) {
             const QPoint at = d.first->mapTo(&d, QPoint(5, 5));
             d.give(QContextMenuEvent(QContextMenuEvent::Keyboard, at, d.mapToGlobal(at)));
         },
         [](Desk&) { return QStringList{QStringLiteral("меню: аб")}; }},
        // Qt tries a key as a shortcut before any layer sees it.
        {"Shortcut",
         [](Desk& d) {
             qt_handleKeyEvent(d.windowHandle(), QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, {});
             qt_handleKeyEvent(d.windowHandle(), QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, {});
         },
         [](Desk&) { return QStringList{QStringLiteral("Ctrl+S: аб")}; }},
        // Text an input method composed goes to the focused box from the input method itself.
        {"ComposedText",
         [](Desk& d) {
             QInputMethodEvent composed;
             composed.setCommitString(QStringLiteral("ё"));
             QCoreApplication::sendEvent(d.first, &composed);
         },
         [](Desk&) { return QStringList{QStringLiteral("в поле: абё")}; }},
    };
}

class HeldInput : public ::testing::TestWithParam<InputKind> {};

// Every kind of input the window system gives a window waits behind the keys
// a layer holds, as a click does, and comes as it was given, where it was made.
TEST_P(HeldInput, comesAfterTheKeysTypedBeforeItThatALayerHolds) {
    const InputKind& kind = GetParam();
    HeldDesk held;
    Desk& desk = held.desk;
    desk.type(QStringLiteral("аб"));
    desk.noted.clear();
    kind.give(desk);
    // The keys come back once the bus answers.
    held.layer.answerAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (kind.name == std::string("ComposedText")) desk.noted << QStringLiteral("в поле: ") + desk.first->text();
    EXPECT_EQ(desk.noted.mid(desk.noted.size() - kind.done(desk).size()), kind.done(desk));
    EXPECT_EQ(desk.first->text().left(2), QStringLiteral("аб"));
    EXPECT_EQ(app().waitingInput(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HeldInput, ::testing::ValuesIn(inputKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputOrder, withNoLayerHoldingKeysNothingWaits) {
    Desk desk;
    desk.type(QStringLiteral("аб"));
    EXPECT_EQ(desk.first->text(), QStringLiteral("аб"));
    desk.click(desk.button);
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: аб")});
    desk.click(desk.second);
    EXPECT_TRUE(desk.second->hasFocus());
    EXPECT_EQ(app().waitingInput(), 0);
    // Nor any other kind of input.
    for (const InputKind& kind : inputKinds()) {
        SCOPED_TRACE(kind.name);
        Desk other;
        other.type(QStringLiteral("аб"));
        kind.give(other);
        if (kind.name == std::string("ComposedText")) other.noted << QStringLiteral("в поле: ") + other.first->text();
        EXPECT_EQ(other.noted, kind.done(other));
        EXPECT_EQ(app().waitingInput(), 0);
    }
}

// A key the screen reader keeps never comes back: what waits behind it goes
// on once the bridge has surely given its answer, no later, and no sooner.
TEST(InputOrder, inputBehindAKeyTheScreenReaderKeptGoesOnOnceTheBridgeHasAnswered) {
    // Qt's bridge waits 100 ms for the bus's answer, on a coarse timer that
    // may fire up to 5 % late, on whole milliseconds.
    const int bridgeAnsweredWithinMs = 106;
    const int noLaterThanMs = 110;
    HeldDesk held;
    Desk& desk = held.desk;
    desk.type(QStringLiteral("а"));
    desk.click(desk.button);
    held.layer.answer(2, true);
    int waited = 0;
    for (; waited <= 1000 && desk.noted.isEmpty(); ++waited) {
        held.clock.advance(1);
        settle();
    }
    EXPECT_GT(waited, bridgeAnsweredWithinMs);
    EXPECT_LE(waited, noLaterThanMs);
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: ")});
    EXPECT_EQ(app().waitingInput(), 0);
}

// The bus's answer came while the program was busy: it waits, posted, when
// the patience ends, and is still taken as the answer it is.
TEST(InputOrder, anAnswerPostedBeforeThePatienceEndsComesBeforeWhatWaitsBehindItsKey) {
    HeldDesk held;
    Desk& desk = held.desk;
    desk.type(QStringLiteral("я"));
    desk.click(desk.button);
    held.layer.answerArrives();
    held.layer.answerArrives();
    held.clock.advance(Application::kHeldKeyPatienceMs);
    settle();
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: я")});
    EXPECT_EQ(desk.first->text(), QStringLiteral("я"));
    EXPECT_EQ(app().waitingInput(), 0);
}

// A click waits behind a key the screen reader kept; the next key handed back
// shows that that key never will be, and the click goes on at once, before it.
TEST(InputOrder, theNextKeyHandedBackLetsWhatWaitsBehindAKeptKeyGoOnAtOnce) {
    HeldDesk held;
    Desk& desk = held.desk;
    desk.type(QStringLiteral("а"));
    desk.click(desk.button);
    desk.type(QStringLiteral("б"));
    held.layer.answer(2, true);
    held.layer.answerAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(desk.noted, QStringList{QStringLiteral("нажата: ")});
    EXPECT_EQ(desk.first->text(), QStringLiteral("б"));
    EXPECT_EQ(app().waitingInput(), 0);
    EXPECT_EQ(held.clock.pending(), 0u);
}

}  // namespace
}  // namespace velmora::test
