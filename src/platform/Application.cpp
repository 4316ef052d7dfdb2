#include "platform/Application.h"

#include "platform/Clock.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <type_traits>

namespace velmora {

namespace {
const QEvent::Type kGoOn = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kGiveUp = QEvent::Type(QEvent::registerEventType());

bool isKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
}

// What the window system gives a window as the user's input, besides keys.
// Not here: the close it asks for looks like one the program makes itself,
// which must come at once (the window that is closed waits for the input
// itself, see waitingInput()); a drag over a window and its drop are answered
// to the program they come from while they are handled; focus, activation,
// exposure, moves and resizes report what the window system has already done.
// A touch passes too: no widget of the program takes touch input, so Qt makes
// a click of it as soon as it has passed, and that click waits (a held touch
// could not keep the widget that took its first point for the points after).
bool waitsBehindKeys(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Enter:
    case QEvent::Leave:
    // The keyboard's menu key: Qt sends it ahead of the key itself, past
    // any layer that holds keys.
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Pen input that no widget takes becomes a click, which Qt makes as soon as
// the pen's event has been handled.
bool isPen(const QEvent* event) { return dynamic_cast<const QTabletEvent*>(event) != nullptr; }

class KeptPoints {
public:
    virtual ~KeptPoints() = default;
    virtual void putPointsBack() = 0;
};

// Pointer input kept for later as the window system gave it (spontaneous, a
// double click's press marked as such). Qt's events of one point share it
// with the device's own point, which the next event of the device moves:
// what the point was is kept apart and put back as the event is given.
template <class E>
class Kept final : public E, public KeptPoints {
public:
    explicit Kept(const E& given)
        : E(given), at_(given.position()), scene_(given.scenePosition()), global_(given.globalPosition()) {
        if constexpr (std::is_same_v<E, QTabletEvent>) {
            pressure_ = given.pressure();
            rotation_ = given.rotation();
        }
    }

    void putPointsBack() override {
        if constexpr (std::is_same_v<E, QMouseEvent>) {
            this->m_points = QMouseEvent(this->type(), at_, scene_, global_, this->button(), this->buttons(),
                                         this->modifiers(), this->source(), this->pointingDevice())
                                 .points();
        } else if constexpr (std::is_same_v<E, QWheelEvent>) {
            this->m_points = QWheelEvent(at_, global_, this->pixelDelta(), this->angleDelta(), this->buttons(),
                                         this->modifiers(), this->phase(), this->inverted(), this->source(),
                                         this->pointingDevice())
                                 .points();
        } else if constexpr (std::is_same_v<E, QTabletEvent>) {
            this->m_points = QTabletEvent(this->type(), this->pointingDevice(), at_, global_, pressure_,
                                          float(this->xTilt()), float(this->yTilt()),
                                          float(this->tangentialPressure()), rotation_, float(this->z()),
                                          this->modifiers(), this->button(), this->buttons())
                                 .points();
        } else if constexpr (std::is_same_v<E, QNativeGestureEvent>) {
            this->m_points = QNativeGestureEvent(this->gestureType(), this->pointingDevice(), this->fingerCount(),
                                                 at_, scene_, global_, this->value(), this->delta(),
                                                 this->m_sequenceId)
                                 .points();
        } else if constexpr (std::is_same_v<E, QEnterEvent>) {
            this->m_points = QEnterEvent(at_, scene_, global_, this->pointingDevice()).points();
        }
    }

private:
    QPointF at_;
    QPointF scene_;
    QPointF global_;
    qreal pressure_ = 0;
    qreal rotation_ = 0;
};

template <class E>
std::unique_ptr<QEvent> keptAs(const QEvent& event) {
    if (const auto* e = dynamic_cast<const E*>(&event)) return std::make_unique<Kept<E>>(*e);
    return nullptr;
}

// Input kept for later as the window system gave it.
std::unique_ptr<QEvent> kept(const QEvent& event) {
    for (auto* keep : {&keptAs<QMouseEvent>, &keptAs<QWheelEvent>, &keptAs<QTabletEvent>,
                       &keptAs<QNativeGestureEvent>, &keptAs<QEnterEvent>})
        if (std::unique_ptr<QEvent> copy = keep(event)) return copy;
    return std::unique_ptr<QEvent>(event.clone());
}

// A key as the layers that hold keys hand it back: a new event, as sent by
// the program, so that no layer takes it for one from the window system again.
std::unique_ptr<QEvent> handedBack(const QKeyEvent& key) {
    auto copy = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                            key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                            key.isAutoRepeat(), key.count());
    copy->setTimestamp(key.timestamp());
    return copy;
}
}  // namespace

// Sees the keys that reached the windows past every layer that holds keys:
// an application filter of the first hour, so that the accessibility
// bridge's, installed once the bus has answered, comes before it.
class Application::Probe : public QObject {
public:
    explicit Probe(Application& app) : app_(app) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return app_.keyPassed(watched, event); }

private:
    Application& app_;
};

Application::Application(int& argc, char** argv) : QApplication(argc, argv), probe_(std::make_unique<Probe>(*this)) {
    installEventFilter(probe_.get());
}

Application::~Application() {
    removeEventFilter(probe_.get());
}

Application* Application::instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

void Application::setClock(Clock* clock) {
    patience_.reset(clock ? new Delay(*clock, kHeldKeyPatienceMs, [this] { patienceEnded(); }) : nullptr);
}

Application::KeySignature Application::signatureOf(const QKeyEvent& key) {
    // Not modifiers(): Qt reads them anew for a copy of a Shift or Ctrl key.
    return {int(key.type()), key.key(), key.nativeScanCode(), key.nativeVirtualKey(), key.nativeModifiers(),
            key.text(), key.isAutoRepeat()};
}

bool Application::notify(QObject* receiver, QEvent* event) {
    if (receiver == this && event->type() == kGoOn) {
        goOnPosted_ = false;
        goOn();
        return true;
    }
    if (receiver == this && event->type() == kGiveUp) {
        // Once more from the event loop: what the answers posted before now
        // post in turn (the keys) comes first too.
        if (++giveUpRound_ < 2)
            postEvent(this, new QEvent(kGiveUp), Qt::LowEventPriority);
        else
            giveUpOnHeldKeys();
        return true;
    }
    // The window system gives its input to windows; what a window hands on
    // to its widgets is already in its turn.
    if (receiver && receiver->isWindowType()) {
        if (isKey(*event))
            return event->spontaneous() ? keyFromWindowSystem(receiver, event) : keyHandedBack(receiver, event);
        if (event->spontaneous() && !line_.empty()) {
            if (event->type() == QEvent::ShortcutOverride) {
                // Qt tries a key as a shortcut before any layer sees it.
                // Behind waiting input it goes on as a plain key instead: it
                // waits its turn and is tried as a shortcut as it is given.
                event->accept();
                return true;
            }
            if (waitsBehindKeys(*event)) {
                hold(receiver, *event);
                return true;
            }
        }
    } else if (event->type() == QEvent::InputMethod && !line_.empty() && giving_ == 0 && receiver &&
               receiver->isWidgetType()) {
        // Text an input method composed of keys that no layer held: it
        // goes to the focus object straight from the window system.
        hold(receiver, *event);
        return true;
    }
    return QApplication::notify(receiver, event);
}

bool Application::keyFromWindowSystem(QObject* receiver, QEvent* event) {
    passing_.push_back(event);
    const bool result = QApplication::notify(receiver, event);
    const auto still = std::find(passing_.begin(), passing_.end(), event);
    if (still != passing_.end()) {
        // Never reached the windows: a layer holds it, to hand it back later.
        passing_.erase(still);
        Waiting held;
        held.serial = nextSerial_++;
        held.key = signatureOf(*static_cast<QKeyEvent*>(event));
        line_.push_back(std::move(held));
        // The patience runs from the newest key held: by its end the bridge
        // has answered for every key before it too.
        if (patience_) {
            patience_->stop();
            patience_->start();
        }
    }
    return result;
}

bool Application::keyPassed(QObject* watched, QEvent* event) {
    if (!watched->isWindowType() || !isKey(*event) || !event->spontaneous()) return false;
    const auto passing = std::find(passing_.begin(), passing_.end(), event);
    if (passing != passing_.end()) passing_.erase(passing);
    if (line_.empty()) return false;
    // Input made before it still waits: so does this key.
    hold(watched, *event);
    return true;
}

bool Application::keyHandedBack(QObject* receiver, QEvent* event) {
    const KeySignature key = signatureOf(*static_cast<QKeyEvent*>(event));
    const auto mine = std::find_if(line_.begin(), line_.end(),
                                   [&key](const Waiting& w) { return !w.event && w.key == key; });
    // A key the program sends itself.
    if (mine == line_.end()) return QApplication::notify(receiver, event);
    // The keys held before it that were not handed back never will be: the
    // screen reader took them for itself.
    std::size_t at = std::size_t(mine - line_.begin());
    for (std::size_t i = 0; i < at;) {
        if (!line_[i].event) {
            line_.erase(line_.begin() + std::ptrdiff_t(i));
            --at;
        } else {
            ++i;
        }
    }
    if (at > 0) {
        // Input made before this key waits here yet: the key goes after it,
        // and that input goes on now.
        line_[at].receiver = receiver;
        line_[at].event = handedBack(*static_cast<QKeyEvent*>(event));
        if (patience_ && !heldKeysAhead()) patience_->stop();
        goOnSoon();
        return true;
    }
    line_.pop_front();
    if (patience_ && !heldKeysAhead()) patience_->stop();
    // What waited behind it follows right after it, as the window system
    // would have given it: inside a menu or a box the key opens, or else
    // as soon as the key has been handled, before any timer of the program.
    goOnSoon();
    const bool result = deliver(receiver, event);
    // Caught up only now, the key handled (and any box it opened answered).
    goOn();
    return result;
}

void Application::hold(QObject* receiver, QEvent& event) {
    Waiting w;
    w.serial = nextSerial_++;
    w.receiver = receiver;
    if (isKey(event)) {
        w.event = handedBack(static_cast<const QKeyEvent&>(event));
    } else {
        w.event = kept(event);
        w.toFocus = event.type() == QEvent::InputMethod;
        if (isPen(&event)) {
            // Not taken yet: Qt makes its click of it now, to wait behind it.
            event.ignore();
        } else if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&event); mouse && !line_.empty()) {
            const Waiting& before = line_.back();
            const auto* pointer = dynamic_cast<const QPointerEvent*>(before.event.get());
            w.standsIn = pointer && (before.standsIn || isPen(pointer)) &&
                         pointer->pointingDevice() == mouse->pointingDevice();
        }
    }
    line_.push_back(std::move(w));
    goOnSoon();
}

bool Application::deliver(QObject* receiver, QEvent* event) {
    ++giving_;
    const bool result = QApplication::notify(receiver, event);
    --giving_;
    return result;
}

void Application::give(Waiting& next) {
    QObject* to = next.receiver;
    if (next.toFocus) {
        // Where the keys before it left the focus, as a key goes.
        if (auto* widget = qobject_cast<QWidget*>(to); widget && widget->window()->focusWidget())
            to = widget->window()->focusWidget();
    }
    if (!to || (next.standsIn && lastTaken_)) return;
    QEvent* event = next.event.get();
    if (auto* points = dynamic_cast<KeptPoints*>(event)) points->putPointsBack();
    const bool pen = isPen(event);
    if (pen) event->setAccepted(false);
    // Given as the window system gave it: a click still gives the focus.
    deliver(to, event);
    if (pen) lastTaken_ = event->isAccepted();
}

bool Application::heldKeysAhead() const {
    return std::any_of(line_.begin(), line_.end(), [](const Waiting& w) { return !w.event; });
}

void Application::goOnSoon() {
    if (goOnPosted_ || line_.empty() || !line_.front().event) return;
    goOnPosted_ = true;
    postEvent(this, new QEvent(kGoOn));
}

void Application::goOn() {
    while (!line_.empty() && line_.front().event) {
        Waiting next = std::move(line_.front());
        line_.pop_front();
        // Whatever this one opens (a menu, a box) gets the next from its own
        // event loop, as it would have.
        goOnSoon();
        give(next);
    }
    caughtUpIfEmpty();
}

void Application::caughtUpIfEmpty() {
    if (line_.empty()) emit inputCaughtUp();
}

void Application::patienceEnded() {
    // The answers posted before now are handled first, and the keys they
    // hand back: an answer that came while the program was busy is still an
    // answer.
    if (giveUpBefore_ == 0) {
        giveUpRound_ = 0;
        postEvent(this, new QEvent(kGiveUp), Qt::LowEventPriority);
    }
    giveUpBefore_ = nextSerial_;
}

void Application::giveUpOnHeldKeys() {
    const quint64 before = giveUpBefore_;
    giveUpBefore_ = 0;
    line_.erase(std::remove_if(line_.begin(), line_.end(),
                               [before](const Waiting& w) { return !w.event && w.serial < before; }),
                line_.end());
    goOn();
}

}  // namespace velmora
