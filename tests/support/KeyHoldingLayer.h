#pragma once

#include "platform/Application.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

namespace velmora::test {

// Holds every key the window system gives, as Qt's accessibility bridge does
// while a screen reader listens: the key is taken from its way, and a copy of
// it is posted back to the same window once the accessibility bus answers
// that the screen reader does not want it; one the screen reader takes never
// comes back, and a bus that gives no answer in time gets every key back.
// Clicks and closes pass it at once. Installed after the application, so it
// sees each key before the application's own look at it. Given the test's
// clock, the application's patience with held keys runs on it, as it runs on
// the program's clock.
class KeyHoldingLayer : public QObject {
public:
    KeyHoldingLayer() { QCoreApplication::instance()->installEventFilter(this); }
    explicit KeyHoldingLayer(Clock& patience) : KeyHoldingLayer() {
        Application::instance()->setClock(&patience);
        patient_ = true;
    }
    ~KeyHoldingLayer() override {
        QCoreApplication::instance()->removeEventFilter(this);
        if (patient_) Application::instance()->setClock(nullptr);
    }

    bool eventFilter(QObject* target, QEvent* event) override {
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        held_.emplace_back(target, std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(),
                                                               key->nativeScanCode(), key->nativeVirtualKey(),
                                                               key->nativeModifiers(), key->text(),
                                                               key->isAutoRepeat(), key->count()));
        return true;
    }

    int held() const { return int(held_.size()); }
    // The bus answers for the oldest `count` keys held: each goes back to its
    // window, or, `taken` by the screen reader, is gone.
    void answer(int count, bool taken = false) {
        for (; count > 0 && !held_.empty(); --count) {
            auto [target, key] = std::move(held_.front());
            held_.pop_front();
            if (!taken && target) QCoreApplication::postEvent(target, key.release());
        }
    }
    void answerAll() { answer(held()); }
    // The bus's answer for the oldest key held arrives as the bridge gets
    // it: as a call posted to the program, which hands the key back (or
    // drops it) once it is handled.
    void answerArrives(bool taken = false) {
        QMetaObject::invokeMethod(
            this, [this, taken] { answer(1, taken); }, Qt::QueuedConnection);
    }
    // The bus answers one key at a time, each from the event loop once the
    // one before has been posted back, as its answers come while the
    // program runs (inside a menu a key has opened, too).
    void answerInTurn() {
        if (held_.empty()) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                answer(1);
                answerInTurn();
            },
            Qt::QueuedConnection);
    }

private:
    std::deque<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> held_;
    bool patient_ = false;
};

}  // namespace velmora::test
