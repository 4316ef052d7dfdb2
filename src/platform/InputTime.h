#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace velmora {

// The clock on which the window system stamps the user's input: the X
// server's milliseconds. Input made while the program was busy reaches it
// late, but keeps the moment the user made it; comparing it with the moment
// the program showed something tells which came first for the user.
//
// The server's stamps are 32 bits and wrap every 49.7 days, so a moment is
// kept as a Moment: the stamp counted on past every wrap (read against the
// program's own steady clock, which tells how many wraps lay between two
// readings however far apart they are), and where in the stream of the
// program's requests it reached the program (the request count the server
// had handled, which every event carries). An input without a stamp
// (CurrentTime, as some window managers send a close) is still ordered by
// where it reached the program: what the server sent the program before a
// reading reached the program before it.
class InputTime {
public:
    // As the window system gives it; 0 is none.
    using Stamp = quint32;
    // The request count an event carries (xcb's full sequence).
    using Sequence = quint32;

    struct Moment {
        qint64 at = 0;         // made: ms, counted on past the stamps' wraps
        quint64 reached = 0;   // reached the program: requests the window system had handled
    };

    // Now, on that clock: asked of the X server (its SYNC extension's
    // SERVERTIME counter, one round trip, so whatever it sent the program
    // before is in the program's queue). Where no X server answers, a steady
    // clock of the program's own, and the order of the calls as where they
    // reached it: the order in which things reach the program stands for the
    // order made.
    static Moment now();
    // An input the window system hands the program now: made at `stamp`
    // (0: none given, so made when it reached the program), reached at
    // `sequence` (none: now).
    static Moment ofInput(Stamp stamp, std::optional<Sequence> sequence = std::nullopt);
    // Whether an input at `input` came before something shown at
    // `shown`: made before it, or reached the program before it.
    static bool before(const Moment& input, const Moment& shown) {
        return input.at < shown.at || input.reached < shown.reached;
    }
    // Of two inputs, whether `a` was made before `b`.
    static bool earlier(const Moment& a, const Moment& b) {
        return a.at < b.at || (a.at == b.at && a.reached < b.reached);
    }
    // Counts the requests sent since the last count without waiting for an
    // answer, where the program has written to the window system since:
    // called every second, so the count never misses a wrap of the 32-bit
    // sequence, and an idle program, which sends nothing, is not woken.
    static void keepUp();

    // Test seam: what a reading of the window system gives (its stamp, the
    // program's steady clock in ms, and the sequence of the request that
    // asked), in place of the X server. Pass nullptr for the real one.
    struct Reading {
        Stamp stamp = 0;
        qint64 steadyMs = 0;
        Sequence sequence = 0;
    };
    using Source = std::function<Reading()>;
    static void setSource(Source source);
};

}  // namespace velmora
