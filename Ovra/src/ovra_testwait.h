// For the tests of threads, timers and devices: a wait for what the test
// means, which ends as soon as it happens however long a loaded machine
// keeps the thread that does it waiting. The deadline only bounds a thread
// that never does it.
#pragma once

#include <windows.h>

constexpr DWORD OVRA_TEST_WAIT_DEADLINE_MS = 30000;

template <class F>
bool OvraTestWaitFor (F done) {
    for (const DWORD start = GetTickCount(); !done();) {
        if (GetTickCount() - start > OVRA_TEST_WAIT_DEADLINE_MS)
            return false;
        Sleep(1);
    }
    return true;
}
