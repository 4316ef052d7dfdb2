#include "platform/Application.h"

#include "platform/Clock.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace velmora {

namespace {
const QEvent::Type kGoOn = QEvent::Type(QEvent::registerEventType());

bool isKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
}

// What a click is made of, as the window system gives it to a window. (A
// close the window system asks for looks like one the program makes itself,
// which must come at once: the window that is closed waits for the keys
// itself, see waitingInput().)
bool waitsBehindKeys(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

// A mouse event kept for later as the window system gave it (spontaneous,
// a double click's press marked as such). Qt's mouse events share their
// point with the pointer's own, which the next mouse event moves: the
// positions are kept apart and put back as the event is given.
class HeldMouseEvent final : public QMouseEvent {
public:
    explicit HeldMouseEvent(const QMouseEvent& given)
        : QMouseEvent(given),
          position_(given.position()),
          scenePosition_(given.scenePosition()),
          globalPosition_(given.globalPosition()) {}

    void restorePoint() {
        const QMouseEvent fresh(type(), position_, scenePosition_, globalPosition_, button(), buttons(), modifiers(),
                                source(), pointingDevice());
        m_points = fresh.points();
    }

private:
    QPointF position_;
    QPointF scenePosition_;
    QPointF globalPosition_;
};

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
    // The window system gives its input to windows; what a window hands on
    // to its widgets is already in its turn.
    if (receiver && receiver->isWindowType()) {
        if (isKey(*event))
            return event->spontaneous() ? keyFromWindowSystem(receiver, event) : keyHandedBack(receiver, event);
        if (event->spontaneous() && waitsBehindKeys(*event) && !line_.empty()) {
            hold(receiver, *event);
            return true;
        }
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
        line_.push_back({signatureOf(*static_cast<QKeyEvent*>(event)), nullptr, nullptr});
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
    if (patience_) {
        patience_->stop();
        if (heldKeysAhead()) patience_->start();
    }
    if (at > 0) {
        // Input made before this key waits here yet: the key goes after it.
        line_[at].receiver = receiver;
        line_[at].event = handedBack(*static_cast<QKeyEvent*>(event));
        return true;
    }
    line_.pop_front();
    // What waited behind it follows right after it, as the window system
    // would have given it: inside a menu or a box the key opens, or else
    // as soon as the key has been handled, before any timer of the program.
    goOnSoon();
    const bool result = QApplication::notify(receiver, event);
    // Caught up only now, the key handled (and any box it opened answered).
    goOn();
    return result;
}

void Application::hold(QObject* receiver, const QEvent& event) {
    line_.push_back({{}, receiver,
                     isKey(event) ? handedBack(static_cast<const QKeyEvent&>(event))
                                  : std::make_unique<HeldMouseEvent>(static_cast<const QMouseEvent&>(event))});
    goOnSoon();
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
        if (!next.receiver) continue;
        if (auto* mouse = dynamic_cast<HeldMouseEvent*>(next.event.get())) mouse->restorePoint();
        // Given as the window system gave it: a click still gives the focus.
        QApplication::notify(next.receiver, next.event.get());
    }
    caughtUpIfEmpty();
}

void Application::caughtUpIfEmpty() {
    if (line_.empty()) emit inputCaughtUp();
}

void Application::patienceEnded() {
    line_.erase(std::remove_if(line_.begin(), line_.end(), [](const Waiting& w) { return !w.event; }), line_.end());
    caughtUpIfEmpty();
    goOnSoon();
}

}  // namespace velmora
