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

// The program's application object. It keeps the user's keys and clicks in
// the order they were made. A layer that takes a key from the
// window system and hands it back later, from the event loop, holds it while
// the rest goes on: Qt's accessibility bridge holds each key until the
// accessibility bus has answered whether a screen reader wanted it, while a
// click passes at once, and would act before the keys typed ahead of it (on
// the row they chose, the list they chose from). So a click or a key that
// comes while such a key is held waits in line behind it, and takes effect,
// as the window system gave it, right after it. A window that the user
// closes while keys wait asks waitingInput() itself.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    // How long a key may stay held without news before what waits behind it
    // goes on: the bridge hands its keys back within its own timeout, and
    // one the screen reader took for itself never comes back.
    static constexpr int kHeldKeyPatienceMs = 500;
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
        KeySignature key;
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    bool keyFromWindowSystem(QObject* receiver, QEvent* event);
    bool keyHandedBack(QObject* receiver, QEvent* event);
    // A key that reached the windows past every layer that may hold keys.
    bool keyPassed(QObject* receiver, QEvent* event);
    void hold(QObject* receiver, const QEvent& event);
    void goOnSoon();
    void goOn();
    void patienceEnded();
    bool heldKeysAhead() const;
    void caughtUpIfEmpty();

    std::deque<Waiting> line_;
    // The keys on their way through the layers, in this call chain.
    std::vector<const QEvent*> passing_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<Delay> patience_;
    bool goOnPosted_ = false;
};

}  // namespace velmora
