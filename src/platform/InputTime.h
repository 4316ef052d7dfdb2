#pragma once

#include <QtGlobal>

#include <functional>

namespace velmora {

// The clock on which the window system stamps the user's input: the X
// server's milliseconds. Input made while the program was busy reaches it
// late, but keeps the moment the user made it; comparing it with the moment
// the program showed something tells which came first for the user. A
// stamp is 32 bits and wraps every 49 days: compare with before().
class InputTime {
public:
    using Stamp = quint32;

    // Now, on that clock: asked of the X server (its SYNC extension's
    // SERVERTIME counter, one round trip). Where no X server answers (another
    // platform, no such extension), a steady clock of the program's own: the
    // order in which things reach the program stands for the order made.
    static Stamp now();
    // A stamp the window system gave (0: none); where its clock is not the
    // one now() reads, or none was given, the moment it reached the program.
    static Stamp fromWindowSystem(Stamp given);
    // Whether `a` came before `b`: strictly, within half the wrap.
    static bool before(Stamp a, Stamp b) { return qint32(a - b) < 0; }

    // Test seam: the clock now() reads, whose stamps the window system's are
    // taken to be on. Pass nullptr for the real one.
    using Source = std::function<Stamp()>;
    static void setSource(Source source);
};

}  // namespace velmora
