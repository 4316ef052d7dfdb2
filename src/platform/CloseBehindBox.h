#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include "platform/InputTime.h"

#include <functional>
#include <optional>

namespace velmora {

// The window system's close of a window while a modal box blocks it (the
// user clicks the window's close box behind the box). Qt drops such a close
// before any event reaches the program, so it would be forgotten; this
// filter sees it on its way in, the X11 client message WM_DELETE_WINDOW to
// the window's own X window, takes it and hands it on with the moment the
// user made it (the message's time, and where it reached the program:
// InputTime::ofInput). A close that is not blocked reaches the window as
// always; its moment is kept for the window to take when the close reaches
// it (takeMoment()).
class CloseBehindBox : public QAbstractNativeEventFilter {
public:
    // Installed on the application while it lives.
    CloseBehindBox(QWidget& window, std::function<void(const InputTime::Moment& made)> closeAsked);
    ~CloseBehindBox() override;
    CloseBehindBox(const CloseBehindBox&) = delete;
    CloseBehindBox& operator=(const CloseBehindBox&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The moment the user made the close let through to the window last,
    // once: a close that reached the window some other way has none. Two
    // let through before the first reaches the window both get the later
    // moment.
    std::optional<InputTime::Moment> takeMoment();

    // The atoms WM_PROTOCOLS and WM_DELETE_WINDOW where no X server runs (a
    // test's offscreen platform gives its windows ids of its own); on X11
    // they are asked of the server.
    static void useAtoms(quint32 protocols, quint32 deleteWindow);

private:
    QPointer<QWidget> window_;
    std::function<void(const InputTime::Moment& made)> closeAsked_;
    std::optional<InputTime::Moment> letThrough_;
};

}  // namespace velmora
