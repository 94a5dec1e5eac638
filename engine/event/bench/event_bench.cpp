// Benchmark of the event system. Not a test: it prints figures.
//
// Run it:
//   ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/event_bench.exe'
//
// 1. The frame-rate limiter on the real clock: the period between the
//    frames of a game context limited to 60 frames a second (its goal is
//    16666 us), as the mean and the worst early and late frame.
// 2. The cost of one step of a game context with a few handlers and one
//    posted message per step, on an injected clock.
// 3. Queue throughput: records appended and read per second, and the
//    chunks held afterwards.
// 4. The bytes a recording grows by per live frame (goal: 5 + 5 + 9).
#include "engine/event/eventlocal.h"

#include "base/rtl/prop.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Now () {
    static LARGE_INTEGER s_frequency;
    if (!s_frequency.QuadPart)
        QueryPerformanceFrequency(&s_frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)s_frequency.QuadPart;
}

// The platform's own services, but no worker threads: the benchmark calls
// the dispatcher itself.
EventPlatformOps s_ops;
unsigned s_fakeMs;

std::vector<double> s_frameTimes;
unsigned s_frames;

void CountFrame (const EventHdr &, const void *) {
    s_frameTimes.push_back(Now());
    ++s_frames;
}

void Nothing (const EventHdr &, const void *) {
}

EventContext * StartGame (unsigned handlers) {
    EventContext * context = EventContextCreateEx(EVENT_CTX_INTERACTIVE, Nothing, 0, nullptr, nullptr, nullptr, nullptr, 0);
    PropContextSet(context->m_property);
    EventRegister(EVENT_FRAME, CountFrame, 0);
    for (unsigned index = 0; index < handlers; ++index) {
        EventRegister(EVENT_TICK, Nothing, 0);
        EventRegister(EVENT_MESSAGE, Nothing, 0);
    }
    PropContextSet(nullptr);
    return context;
}

void EndAll () {
    EventSetFrameRateLimit(0);
    EventQuitAll();
    while (EventContextCount())
        EventIdleProc(s_ops.timeGetMs(), 1);
    EventResetForTest();
}

void FrameLimiter () {
    s_ops = EventOps();
    s_ops.idleProcAdd = [] (FExeIdleProc) {};
    s_ops.idleProcRemove = [] (FExeIdleProc) {};
    s_ops.shutdown = [] () {};
    EventSetPlatformOps(&s_ops);
    EventSetFrameRateLimit(60);
    StartGame(0);
    s_frameTimes.clear();
    double end = Now() + 3.0;
    while (Now() < end)
        EventIdleProc(s_ops.timeGetMs(), 1);
    std::vector<double> periods;
    for (size_t index = 2; index < s_frameTimes.size(); ++index)
        periods.push_back((s_frameTimes[index] - s_frameTimes[index - 1]) * 1e6);
    EndAll();
    if (periods.empty())
        return;
    double sum = 0;
    for (double p : periods)
        sum += p;
    auto [low, high] = std::minmax_element(periods.begin(), periods.end());
    printf("frame limiter (60/s, goal 16666 us): %zu frames, mean %.1f us, shortest %.1f us, longest %.1f us\n", periods.size(), sum / (double)periods.size(), *low, *high);
}

void StepCost () {
    s_ops = EventOps();
    s_ops.timeGetMs = [] () { return s_fakeMs; };
    s_ops.idleProcAdd = [] (FExeIdleProc) {};
    s_ops.idleProcRemove = [] (FExeIdleProc) {};
    s_ops.shutdown = [] () {};
    EventSetPlatformOps(&s_ops);
    s_fakeMs = 1000;
    EventContext * context = StartGame(4);
    const unsigned steps = 200000;
    uint32_t payload[4] = { 1, 2, 3, 4 };
    double start = Now();
    for (unsigned step = 0; step < steps; ++step) {
        (void)EventPost(context, 0, 1, payload, sizeof(payload));
        EventIdleProc(++s_fakeMs, 1);
    }
    double seconds = Now() - start;
    EndAll();
    printf("step of a game context (tick, 1 message, frame; 9 handlers): %.2f us per step\n", seconds * 1e6 / steps);
}

void QueueThroughput () {
    CEventQueue queue;
    uint8_t payload[64] = {};
    const unsigned rounds = 2000;
    const unsigned perRound = 500;
    double start = Now();
    unsigned read = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        for (unsigned index = 0; index < perRound; ++index)
            queue.Append(EVENT_MESSAGE, 12 + index % 52, payload);
        CEventQueueReader reader;
        queue.TakeAll(&reader);
        unsigned id;
        unsigned bytes;
        bool source;
        while (reader.Next(&id, &bytes, &source))
            ++read;
        reader.Release();
    }
    double seconds = Now() - start;
    unsigned spare = 0;
    for (EventQueueChunk * chunk = queue.m_free.Head(); chunk; chunk = queue.m_free.ListNext(chunk))
        ++spare;
    printf("queue: %.1f million records a second appended and read (12 to 63 bytes); %u spare chunks kept\n", read / seconds / 1e6, spare);
}

void RecordingGrowth () {
    EventRecorder recorder;
    uint32_t elapsed = 16;
    uint32_t pair[2] = { 0, 0 };
    const unsigned frames = 1000;
    for (unsigned frame = 0; frame < frames; ++frame) {
        recorder.Record(EVENT_TICK, sizeof(elapsed), &elapsed, true);
        recorder.Record(EVENT_FRAME, sizeof(elapsed), &elapsed, true);
        recorder.Record(EVENT_FRAME_RECORD, sizeof(pair), pair, true);
    }
    printf("recording: %.1f bytes per live frame without input (goal 19)\n", (double)recorder.m_total / frames);
}

} // namespace

int main () {
    FrameLimiter();
    StepCost();
    QueueThroughput();
    RecordingGrowth();
    return 0;
}
