#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmora::test {

// Key presses delivered to a widget the way the keyboard delivers them.
inline void pressKey(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

inline void typeKeys(QWidget* w, const QString& keys) {
    for (const QChar c : keys) pressKey(w, c.toUpper().unicode(), QString(c));
}

}  // namespace velmora::test

namespace velmora::test {

// Counts the emissions of one signal (with whatever arguments).
class SignalCount {
public:
    template <class Sender, class Signal>
    SignalCount(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &receiver_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject receiver_;
    int count_ = 0;
};

}  // namespace velmora::test
