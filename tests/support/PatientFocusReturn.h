#pragma once

#include "platform/FocusReturn.h"

namespace velmora::test {

// While it lives, a window given the keyboard back waits for the window
// system's late answer until the test's own events end the wait: however slow
// the machine, no span of wall time decides where the focus ends.
struct PatientFocusReturn {
    PatientFocusReturn() { setFocusReturnWait(24 * 60 * 60 * 1000); }
    ~PatientFocusReturn() { setFocusReturnWait(0); }
    PatientFocusReturn(const PatientFocusReturn&) = delete;
    PatientFocusReturn& operator=(const PatientFocusReturn&) = delete;
};

}  // namespace velmora::test
