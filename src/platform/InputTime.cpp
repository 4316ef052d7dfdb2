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

qint64 steadyMs() {
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

// The X server's connection where it has the counter.
xcb_connection_t* withServerClock() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || xcb_connection_has_error(connection) || serverTimeCounter(connection) == 0) return nullptr;
    return connection;
}

// One reading of the server's clock, with the sequence of the request that
// asked it.
std::optional<InputTime::Reading> serverReading() {
    xcb_connection_t* connection = withServerClock();
    if (!connection) return std::nullopt;
    const xcb_sync_counter_t counter = serverTimeCounter(connection);
    // On the program's own connection: whatever it asked of the server before
    // (a box to be shown) is done when the answer comes, and every event the
    // server sent before it is in the program's queue.
    const xcb_sync_query_counter_cookie_t cookie = xcb_sync_query_counter(connection, counter);
    xcb_sync_query_counter_reply_t* reply = xcb_sync_query_counter_reply(connection, cookie, nullptr);
    if (!reply) return std::nullopt;
    const InputTime::Reading reading{reply->counter_value.lo, steadyMs(), InputTime::Sequence(cookie.sequence)};
    std::free(reply);
    return reading;
}

// The stamps and sequences read so far, counted on past their wraps.
constexpr qint64 kWrap = qint64(1) << 32;

struct Counted {
    bool started = false;
    InputTime::Stamp stamp = 0;
    qint64 steady = 0;
    InputTime::Sequence sequence = 0;
    InputTime::Moment moment;
    // Bytes written to the window system when the count was last taken.
    quint64 written = 0;
};

Counted& counted() {
    static Counted c;
    return c;
}

InputTime::Moment take(const InputTime::Reading& r) {
    Counted& c = counted();
    if (!c.started) {
        c.started = true;
        // Room below for what reached the program before the first reading.
        c.moment = {qint64(r.stamp), quint64(kWrap) + r.sequence};
    } else {
        // The server's clock only goes on: the stamps' difference is how far,
        // less the wraps between, which the steady clock tells (the nearest
        // whole number of them, since the two clocks drift apart a little).
        const qint64 ahead = qint64(InputTime::Stamp(r.stamp - c.stamp));
        const qint64 elapsed = r.steadyMs - c.steady;
        const qint64 wraps = elapsed > ahead ? (elapsed - ahead + kWrap / 2) / kWrap : 0;
        c.moment.at += ahead + wraps * kWrap;
        c.moment.reached += InputTime::Sequence(r.sequence - c.sequence);
    }
    c.stamp = r.stamp;
    c.steady = r.steadyMs;
    c.sequence = r.sequence;
    return c.moment;
}

}  // namespace

InputTime::Moment InputTime::now() {
    if (source()) return take(source()());
    if (const std::optional<Reading> server = serverReading()) {
        const Moment moment = take(*server);
        // The reading's request has gone out: what the program writes from
        // now on is new.
        if (xcb_connection_t* connection = withServerClock()) counted().written = xcb_total_written(connection);
        return moment;
    }
    // No window system's clock: the order of the calls is the order.
    static quint64 calls = 0;
    return {steadyMs(), ++calls};
}

InputTime::Moment InputTime::ofInput(Stamp stamp, std::optional<Sequence> sequence) {
    const Moment handed = now();
    if (!source() && !withServerClock()) return handed;
    // An input is handed over soon after it was made: within half a wrap of
    // the reading just taken, before or after it.
    const Counted& c = counted();
    Moment input = handed;
    if (stamp != 0) input.at += qint32(stamp - c.stamp);
    if (sequence) input.reached += qint32(*sequence - c.sequence);
    return input;
}

void InputTime::keepUp() {
    if (source() || !counted().started) return;
    xcb_connection_t* connection = withServerClock();
    if (!connection) return;
    // Nothing written since the last count: nothing was sent, so the count
    // is where it was, and an idle program stays asleep.
    Counted& c = counted();
    if (xcb_total_written(connection) == c.written) return;
    // A request without an answer: nothing is waited for. Sent at once, so
    // that the next second finds nothing new where the program did nothing.
    const Sequence sent = Sequence(xcb_no_operation(connection).sequence);
    xcb_flush(connection);
    c.moment.reached += Sequence(sent - c.sequence);
    c.sequence = sent;
    c.written = xcb_total_written(connection);
}

void InputTime::setSource(Source given) {
    source() = std::move(given);
    // Readings of another source are no base for this one's.
    counted() = {};
}

}  // namespace velmora
