/*
 * Watches the native X11 events for the window manager's request to close one window, and splits
 * such requests by whether a modal box is open in front. The constructor looks up the two atoms
 * that identify the request, once per process, and installs the filter on the application. A
 * blocked request is swallowed and reported through closeAsked_; one that is not blocked goes on
 * to Qt, and its moment stays in letThrough_ until takeMoment() collects it.
 */
#include "platform/CloseBehindBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

struct Atoms {
    bool asked = false;
    quint32 protocols = 0;
    quint32 deleteWindow = 0;
};

Atoms& atoms() {
    static Atoms known;
    return known;
}

// Only atoms the server has already: a window manager that sends the close
// has made both.
quint32 existingAtom(xcb_connection_t* connection, const char* name) {
    // The argument 1 is only_if_exists: a name the server does not know gives atom 0 and is not
    // created. xcb allocates the reply with malloc, so it is released with free().
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

void askServer() {
    Atoms& known = atoms();
    if (known.asked) return;
    // Set before the connection is looked for, so without X11 the atoms stay 0 and the filter lets
    // every event pass. Atoms set earlier by useAtoms() are kept for the same reason.
    known.asked = true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    known.protocols = existingAtom(x11->connection(), "WM_PROTOCOLS");
    known.deleteWindow = existingAtom(x11->connection(), "WM_DELETE_WINDOW");
}

}  // namespace

CloseBehindBox::CloseBehindBox(QWidget& window, std::function<void(const InputTime::Moment& made)> closeAsked)
    : window_(&window), closeAsked_(std::move(closeAsked)) {
    askServer();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

CloseBehindBox::~CloseBehindBox() {
    // The application object may already be gone when this runs.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void CloseBehindBox::useAtoms(quint32 protocols, quint32 deleteWindow) {
    atoms() = {true, protocols, deleteWindow};
}

bool CloseBehindBox::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    const Atoms& known = atoms();
    if (eventType != "xcb_generic_event_t" || known.protocols == 0 || !window_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent with SendEvent, as a window manager's client message is; the
    // mask leaves the bare event type.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != 32 || client->type != known.protocols || client->data.data32[0] != known.deleteWindow)
        return false;
    // internalWinId() only reads the id and gives 0 while there is no native window; winId() would
    // create one.
    if (window_->internalWinId() == 0 || client->window != xcb_window_t(window_->internalWinId())) return false;
    // The protocol gives the time of the user's act that asked for the close
    // (or none), xcb where in the stream of requests it reached the program.
    const InputTime::Moment made = InputTime::ofInput(client->data.data32[1], event->full_sequence);
    // Unblocked, Qt hands it to the window.
    const QWidget* box = QApplication::activeModalWidget();
    // A box whose top-level window is this window does not block it, so that close passes as well.
    if (!box || box->window() == window_) {
        letThrough_ = made;
        return false;
    }
    closeAsked_(made);
    return true;
}

std::optional<InputTime::Moment> CloseBehindBox::takeMoment() { return std::exchange(letThrough_, std::nullopt); }

}  // namespace velmora
