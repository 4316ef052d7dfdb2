#pragma once

#include "platform/Accessibility.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace velmora::test {

// What assistive technology is told, as the events reach it.
struct HeardEvent {
    QObject* object;  // for a notification, the control it is about
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;     // as read when the event went out
    int child;        // a cell of a table, or -1
    QAccessible::Id id;
};

namespace heard_detail {
inline std::vector<HeardEvent>*& sink() {
    static std::vector<HeardEvent>* events = nullptr;
    return events;
}
inline void hear(QAccessibleEvent& event) {
    if (!sink()) return;
    QAccessibleInterface* iface = event.accessibleInterface();
    if (!iface) return;
    QObject* object = event.object();
    if (!object && iface->parent()) object = iface->parent()->object();
    sink()->push_back({object, event.type(), iface->role(), iface->text(QAccessible::Name), event.child(),
                       QAccessible::uniqueId(iface)});
}
}  // namespace heard_detail

// Records every event assistive technology is told while it lives, in order:
// the program's own and Qt's, past the program's screening.
struct Listener {
    Listener() {
        heard_detail::sink() = &events;
        setAccessibilityObserver(heard_detail::hear);
    }
    ~Listener() {
        setAccessibilityObserver(nullptr);
        heard_detail::sink() = nullptr;
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::vector<HeardEvent> of(QObject* object, QAccessible::Event type) const {
        std::vector<HeardEvent> found;
        for (const HeardEvent& e : events)
            if (e.object == object && e.type == type) found.push_back(e);
        return found;
    }
    std::vector<HeardEvent> about(QObject* object) const {
        std::vector<HeardEvent> found;
        for (const HeardEvent& e : events)
            if (e.object == object) found.push_back(e);
        return found;
    }
    // The notifications shown about `object`, as a screen reader speaks them.
    QStringList announced(QObject* object) const {
        QStringList texts;
        for (const HeardEvent& e : of(object, QAccessible::ObjectShow))
            if (e.role == QAccessible::Notification) texts << e.name;
        return texts;
    }
    // The same notifications read again now, as a screen reader reads one a
    // while after it showed.
    QStringList announcedReadNow(QObject* object) const {
        QStringList texts;
        for (const HeardEvent& e : of(object, QAccessible::ObjectShow)) {
            if (e.role != QAccessible::Notification) continue;
            QAccessibleInterface* notice = QAccessible::accessibleInterface(e.id);
            texts << (notice ? notice->text(QAccessible::Name) : QStringLiteral("<gone>"));
        }
        return texts;
    }
    // The focus events told, each as the object and the cell it names.
    std::vector<HeardEvent> focusEvents() const {
        std::vector<HeardEvent> found;
        for (const HeardEvent& e : events)
            if (e.type == QAccessible::Focus) found.push_back(e);
        return found;
    }
    void clear() { events.clear(); }

    std::vector<HeardEvent> events;
};

// The event loop has run what is queued and is about to wait for more, as it
// does between a user's keys.
inline void settle() {
    QCoreApplication::processEvents();
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    QCoreApplication::processEvents();
}

}  // namespace velmora::test
