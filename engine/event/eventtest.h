// For the event system's tests: an injected clock, counter and platform,
// a log of handler calls, and a fixture that leaves no context behind.
#pragma once

#include "engine/event/eventlocal.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace evtest {

// The injected platform.
struct Fake {
    unsigned ms = 1000;
    uint64_t counter = 1000000;
    unsigned counterStep = 0; // added after every read of the counter
    unsigned counterReads = 0;
    uint64_t fileTime = 0x01D0000012345678ull;
    unsigned idleAdds = 0;
    unsigned idleRemoves = 0;
    unsigned shutdowns = 0;
    std::vector<unsigned> sleeps;
    unsigned hideResult = 1;
    unsigned hides = 0;
    unsigned shows = 0;
};

inline Fake & F () {
    static Fake s_fake;
    return s_fake;
}

inline const EventPlatformOps & FakeOps () {
    static const EventPlatformOps s_ops = {
        [] () { return F().ms; },
        [] () { return F().fileTime; },
        [] () {
            ++F().counterReads;
            uint64_t value = F().counter;
            F().counter += F().counterStep;
            return value;
        },
        [] (uint64_t ticks) { return (unsigned)ticks; }, // one tick per microsecond
        [] (unsigned ms) { F().sleeps.push_back(ms); },
        [] (FExeIdleProc) { ++F().idleAdds; },
        [] (FExeIdleProc) { ++F().idleRemoves; },
        [] () { ++F().shutdowns; },
        [] () { ++F().hides; return F().hideResult; },
        [] () { ++F().shows; },
    };
    return s_ops;
}

// Calls pass(ms) and then done() until done holds: false once the file
// tests' deadline has passed. For waits on a loopback server, which
// answers in real time: ms is the real time since the last pass, at most
// 5 ms, so a context clock that pass moves by ms runs no faster than the
// real one however fast the passes come, and the client's own timeouts
// (the connection's, the login's) do not run out before as long a real
// wait as they stand for, whatever the machine's load.
template <class P, class D>
bool PumpRealTime (P pass, D done) {
    DWORD last = GetTickCount();
    for (const DWORD start = last; GetTickCount() - start < FILE_TEST_DEADLINE_MS;) {
        const DWORD now = GetTickCount();
        pass(now - last < 5 ? (unsigned)(now - last) : 5u);
        last = now;
        if (done())
            return true;
        Sleep(2);
    }
    return false;
}

// One handler call.
struct Call {
    std::string tag;
    uint32_t mode;
    uint32_t id;
    std::vector<uint8_t> data;

    uint32_t Word (unsigned index) const {
        uint32_t value = 0;
        if (4 * index + 4 <= data.size())
            std::memcpy(&value, data.data() + 4 * index, 4);
        return value;
    }
    float Float (unsigned index) const {
        float value = 0;
        if (4 * index + 4 <= data.size())
            std::memcpy(&value, data.data() + 4 * index, 4);
        return value;
    }
};

inline std::vector<Call> & Calls () {
    static std::vector<Call> s_calls;
    return s_calls;
}

inline void Log (const char tag[], const EventHdr & hdr, const void * data) {
    const uint8_t * bytes = static_cast<const uint8_t *>(data);
    Calls().push_back({ tag, hdr.mode, hdr.id, std::vector<uint8_t>(bytes, bytes + hdr.bytes) });
}

// The calls of one id, in order.
inline std::vector<Call> CallsOf (unsigned id) {
    std::vector<Call> found;
    for (const Call & c : Calls())
        if (c.id == id && c.tag != "timer")
            found.push_back(c);
    return found;
}

inline std::vector<std::string> Tags () {
    std::vector<std::string> tags;
    for (const Call & c : Calls())
        tags.push_back(c.tag);
    return tags;
}

// Runs f with the context's property context current.
template <class T>
void In (EventContext * context, T f) {
    PropContext * previous = PropContextGet();
    PropContextSet(context->m_property);
    f();
    PropContextSet(previous);
}

// The records of a queue, taken and released.
struct Record {
    unsigned id;
    bool source;
    std::vector<uint8_t> data;
};

inline std::vector<Record> Drain (CEventQueue * queue) {
    std::vector<Record> records;
    CEventQueueReader reader;
    queue->TakeAll(&reader);
    unsigned id;
    unsigned bytes;
    bool source;
    while (const void * data = reader.Next(&id, &bytes, &source)) {
        const uint8_t * b = static_cast<const uint8_t *>(data);
        records.push_back({ id, source, std::vector<uint8_t>(b, b + bytes) });
    }
    reader.Release();
    return records;
}

class EventTest : public testing::Test {
protected:
    void SetUp () override {
        F() = Fake();
        Calls().clear();
        EventSetPlatformOps(&FakeOps());
        EventResetForTest();
    }

    void TearDown () override {
        // Whatever a test leaves running is made to quit.
        if (EventContextCount()) {
            EventSetFrameRateLimit(0);
            EventQuitAll();
            for (unsigned round = 0; round < 100 && EventContextCount(); ++round) {
                EventIdleProc(F().ms, 1);
                EventIdleProc(F().ms, 2);
                F().ms += 1;
            }
        }
        EXPECT_EQ(EventContextCount(), 0u);
        PropContextSet(nullptr);
        EventResetForTest();
        EventSetPlatformOps(nullptr);
    }

    static EventContext * Create (uint32_t flags, FEventHandler handler = DefaultCreate, unsigned bytes = 0, const void * data = nullptr, const wchar_t recordFile[] = nullptr) {
        return EventContextCreateEx(flags, handler, bytes, data, recordFile, nullptr, nullptr, 0);
    }

    static void DefaultCreate (const EventHdr & hdr, const void * data) { Log("create", hdr, data); }

    static unsigned Idle (unsigned now, unsigned thread = 1) {
        F().ms = now;
        return EventIdleProc(now, thread);
    }
};

} // namespace evtest
