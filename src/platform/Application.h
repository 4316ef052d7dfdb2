#pragma once

#include <QApplication>
#include <QPointer>

#include <deque>
#include <memory>
#include <vector>

class QKeyEvent;

namespace velmora {

class Clock;
class Delay;

// The program's application object. It keeps the user's input in the order
// it was made. A layer that takes a key from the window system and hands it
// back later, from the event loop, holds it while the rest goes on: Qt's
// accessibility bridge holds each key until the accessibility bus has
// answered whether a screen reader wanted it, while every other kind of input
// passes at once and would act before the keys typed ahead of it (on the row
// they chose, the page they chose from). So whatever the window system gives
// a window as the user's input (a click, a wheel turn, a pen, a gesture, the
// pointer coming and going, the keyboard's menu key, a shortcut, text an input
// method composed) waits in line behind such a key, and takes
// effect, as the window system gave it, right after it. A window that the
// user closes while input waits asks waitingInput() itself.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    // How long Qt's bridge waits for the bus's answer about a key before it
    // hands back every key it holds.
    static constexpr int kBridgeWaitMs = 100;
    // How long a key may stay held without news before what waits behind it
    // goes on: one the screen reader took for itself never comes back. The
    // bridge's wait runs on a coarse timer of its D-Bus thread, which Qt fires
    // up to 5 % late and on whole milliseconds: by this time every key the
    // bridge held has been answered, or handed back for want of an answer.
    static constexpr int kHeldKeyPatienceMs = kBridgeWaitMs + kBridgeWaitMs / 20 + 5;
    // The clock the patience runs on; nullptr: no patience (the keys handed
    // back alone let the line go on).
    void setClock(Clock* clock);

    // How many events are in line: keys some layer holds, and the input
    // waiting behind them.
    int waitingInput() const { return int(line_.size()); }

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // Nothing waits in line any more, and the last input given from the line
    // has been handled.
    void inputCaughtUp();

private:
    class Probe;
    // A key as the layer that held it hands it back.
    struct KeySignature {
        int type;
        int key;
        quint32 scanCode;
        quint32 virtualKey;
        quint32 nativeModifiers;
        QString text;
        bool autoRepeat;
        bool operator==(const KeySignature&) const = default;
    };
    static KeySignature signatureOf(const QKeyEvent& key);
    // Input in line: a key some layer holds (no event: it comes back by
    // itself), or input held here (its event, given to its window in its turn).
    struct Waiting {
        quint64 serial = 0;
        KeySignature key;
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        // Text an input method composed: it goes where the keys typed before
        // it left the focus.
        bool toFocus = false;
        // A click Qt made of the pen input just before it, for want of a
        // widget that takes that input: given only if none took it.
        bool standsIn = false;
    };

    bool keyFromWindowSystem(QObject* receiver, QEvent* event);
    bool keyHandedBack(QObject* receiver, QEvent* event);
    // A key that reached the windows past every layer that may hold keys.
    bool keyPassed(QObject* receiver, QEvent* event);
    void hold(QObject* receiver, QEvent& event);
    void give(Waiting& next);
    bool deliver(QObject* receiver, QEvent* event);
    void goOnSoon();
    void goOn();
    void patienceEnded();
    void giveUpOnHeldKeys();
    bool heldKeysAhead() const;
    void caughtUpIfEmpty();

    std::deque<Waiting> line_;
    quint64 nextSerial_ = 1;
    // The keys on their way through the layers, in this call chain.
    std::vector<const QEvent*> passing_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<Delay> patience_;
    bool goOnPosted_ = false;
    // The held keys older than this are given up once what was posted
    // before the patience ended has been handled; 0: none.
    quint64 giveUpBefore_ = 0;
    int giveUpRound_ = 0;
    // Input from the line (or a key handed back) is being handled now.
    int giving_ = 0;
    // Whether the last pen input given from the line was taken.
    bool lastTaken_ = false;
};

}  // namespace velmora
