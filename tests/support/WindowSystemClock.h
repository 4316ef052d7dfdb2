#pragma once

#include "platform/InputTime.h"

#include <cstdint>

namespace velmora::test {

// The window system's clock as the program reads it (InputTime), in a
// test's hands: the X server's milliseconds (32 bits on the wire), the
// program's own steady clock, and the count of the program's requests, one
// more at every reading.
struct WindowSystemClock {
    WindowSystemClock(std::int64_t startMs, std::uint32_t startSequence)
        : serverMs(startMs), sequence(startSequence) {
        InputTime::setSource(
            [this] { return InputTime::Reading{InputTime::Stamp(serverMs), steadyMs, ++sequence}; });
    }
    ~WindowSystemClock() { InputTime::setSource(nullptr); }
    WindowSystemClock(const WindowSystemClock&) = delete;
    WindowSystemClock& operator=(const WindowSystemClock&) = delete;

    // Time passes for both clocks.
    void pass(std::int64_t ms) {
        serverMs += ms;
        steadyMs += ms;
    }
    // The stamp the window system gives an input made now, `ms` from now.
    InputTime::Stamp stamp(std::int64_t ms = 0) const { return InputTime::Stamp(serverMs + ms); }

    std::int64_t serverMs;
    std::int64_t steadyMs = 0;
    std::uint32_t sequence;
};

}  // namespace velmora::test
