// The byte rates of the connections: the bytes received and written, in
// windows of a second, and the rate over the last complete windows.
#include "net/msg/msglocal.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/time.h"

namespace {

struct Rates {
    CritSect lock;
    unsigned windowStart = 0; // ms; 0 before the first count
    uint64_t current[2] = {};
    uint64_t done[MSG_PERF_WINDOWS][2] = {};
    unsigned doneCount = 0;
    unsigned next = 0;
    Rates() { CritSectInit(&lock); }
};

Rates & R () {
    static Rates s_rates;
    return s_rates;
}

// Under the lock: closes every window that has ended by now (those
// without traffic count as empty).
void Roll (Rates & r, unsigned now) {
    if (!r.windowStart) {
        r.windowStart = now ? now : 1;
        return;
    }
    unsigned ended = (now - r.windowStart) / MSG_PERF_WINDOW_MS;
    if (!ended)
        return;
    r.windowStart += ended * MSG_PERF_WINDOW_MS;
    if (ended > MSG_PERF_WINDOWS)
        ended = MSG_PERF_WINDOWS;
    for (unsigned i = 0; i < ended; ++i) {
        for (unsigned d = 0; d < 2; ++d) {
            r.done[r.next][d] = i == 0 ? r.current[d] : 0;
            if (i == 0)
                r.current[d] = 0;
        }
        r.next = (r.next + 1) % MSG_PERF_WINDOWS;
        if (r.doneCount < MSG_PERF_WINDOWS)
            ++r.doneCount;
    }
}

} // namespace

void IMsgPerfCount (unsigned direction, unsigned bytes, unsigned nowMs) {
    if (direction > MSG_PERF_SENT)
        return;
    Rates & r = R();
    CCritSectLock lock(&r.lock);
    Roll(r, nowMs);
    r.current[direction] += bytes;
}

uint32_t IMsgPerfGetRate (unsigned direction, unsigned nowMs) {
    if (direction > MSG_PERF_SENT)
        return 0;
    Rates & r = R();
    CCritSectLock lock(&r.lock);
    Roll(r, nowMs);
    if (!r.doneCount)
        return 0;
    uint64_t bytes = 0;
    for (unsigned i = 0; i < r.doneCount; ++i)
        bytes += r.done[i][direction];
    return (uint32_t)(bytes * 1000 / ((uint64_t)r.doneCount * MSG_PERF_WINDOW_MS));
}

void IMsgPerfReset () {
    Rates & r = R();
    CCritSectLock lock(&r.lock);
    r.windowStart = 0;
    r.doneCount = 0;
    r.next = 0;
    for (unsigned d = 0; d < 2; ++d) {
        r.current[d] = 0;
        for (unsigned i = 0; i < MSG_PERF_WINDOWS; ++i)
            r.done[i][d] = 0;
    }
}

uint32_t MsgPerfGetRate (unsigned direction) {
    return IMsgPerfGetRate(direction, TimeGetMsRaw());
}
