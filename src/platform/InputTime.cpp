#include "platform/InputTime.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velmora {

namespace {

InputTime::Source& source() {
    static InputTime::Source s;
    return s;
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The server's SERVERTIME counter, looked up once; 0 where there is none.
xcb_sync_counter_t serverTimeCounter(xcb_connection_t* connection) {
    static std::optional<xcb_sync_counter_t> known;
    if (known) return *known;
    known = 0;
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    if (!sync || !sync->present) return 0;
    std::free(xcb_sync_initialize_reply(
        connection, xcb_sync_initialize(connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr));
    xcb_sync_list_system_counters_reply_t* list =
        xcb_sync_list_system_counters_reply(connection, xcb_sync_list_system_counters(connection), nullptr);
    if (!list) return 0;
    // Each entry: the counter (4 bytes), its resolution (8), the name's
    // length (2), the name, padded to 4 bytes. Read by hand: libxcb's
    // iterator takes the name from 2 bytes too far on.
    static const char kName[] = "SERVERTIME";
    constexpr int kHead = 14;
    const auto* entry = reinterpret_cast<const unsigned char*>(list + 1);
    const auto* end = entry + 4 * std::size_t(list->length);
    for (std::uint32_t i = 0; i < list->counters_len && entry + kHead <= end; ++i) {
        std::uint32_t counter = 0;
        std::uint16_t length = 0;
        std::memcpy(&counter, entry, 4);
        std::memcpy(&length, entry + 12, 2);
        if (entry + kHead + length > end) break;
        if (length == sizeof kName - 1 && std::memcmp(entry + kHead, kName, length) == 0) {
            known = counter;
            break;
        }
        entry += (kHead + length + 3) & ~std::size_t(3);
    }
    std::free(list);
    return *known;
}

// The X server's connection where it has the counter.
xcb_connection_t* withServerClock() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || xcb_connection_has_error(connection) || serverTimeCounter(connection) == 0) return nullptr;
    return connection;
}

std::optional<InputTime::Stamp> serverTime() {
    xcb_connection_t* connection = withServerClock();
    if (!connection) return std::nullopt;
    const xcb_sync_counter_t counter = serverTimeCounter(connection);
    // On the program's own connection: whatever it asked of the server before
    // (a box to be shown) is done when the answer comes.
    xcb_sync_query_counter_reply_t* reply =
        xcb_sync_query_counter_reply(connection, xcb_sync_query_counter(connection, counter), nullptr);
    if (!reply) return std::nullopt;
    const InputTime::Stamp stamp = reply->counter_value.lo;
    std::free(reply);
    return stamp;
}

InputTime::Stamp steadyNow() {
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return InputTime::Stamp(steady.elapsed());
}

}  // namespace

InputTime::Stamp InputTime::now() {
    if (source()) return source()();
    if (const std::optional<Stamp> server = serverTime()) return *server;
    return steadyNow();
}

InputTime::Stamp InputTime::fromWindowSystem(Stamp given) {
    if (given == 0) return now();
    if (source() || withServerClock()) return given;
    return now();
}

void InputTime::setSource(Source given) { source() = std::move(given); }

}  // namespace velmora
