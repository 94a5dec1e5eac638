/*
 * Exercises the process layer's clocks, idle procedures, worker tasks, named threads, timers,
 * watchdog and shutdown, partly through hooks that replace time and reports. Clock code gets
 * injected readings, and the timer fixture pairs a fake clock with ExeTimerSync, so that timer
 * tests need not wait in real time. Events hold threads and tasks at known points while their
 * state is checked. The idle list, the workers and the timer thread are shared by the whole
 * process, so tests take back the procedures and hooks they install, and checks that end the
 * process run in death-test children.
 */
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/w9x/w9xtask.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits for an event with a generous bound, so that a fault fails the test
// instead of hanging it.
bool WaitFor (HANDLE event) {
    return WaitForSingleObject(event, 20000) == WAIT_OBJECT_0;
}

// Holds a log reader open for its lifetime; create it before the code whose messages are to be
// counted.
struct LogReader {
    LogQueue * m_queue = LogQueueCreate(0);
    ~LogReader() { LogQueueDestroy(m_queue); }
    // How many messages since the last call equal text.
    unsigned Count (const wchar_t text[]) {
        // Reads the queue until it is empty, so lines that do not match are used up too. A line
        // counts when it contains text anywhere.
        unsigned count = 0;
        int severity;
        while (const wchar_t * line = LogQueueNext(m_queue, &severity))
            count += wcsstr(line, text) != nullptr;
        return count;
    }
};

// Clock

TEST(ExeClock, OffsetPutsTheClockJustBeforeAWrap) {
    // The values sit on both sides of bit 7 and of the low 16 bits, the two parts of the time that
    // the checks below depend on.
    const uint32_t times[] = { 0, 0x7F, 0x80, 0xFF, 0xFFFF, 0x10000, 0x12345678, 0x8000FF80, 0xFFFFFFFF };
    for (uint32_t t : times) {
        SCOPED_TRACE(testing::Message() << std::hex << t);
        uint32_t offset = ExeClockOffsetFor(t);
        EXPECT_EQ(offset & 1, 1u);
        uint32_t start = t + offset;
        // Bit 7 of the time selects the wrap: set puts the start below 0x80000000, clear puts it
        // below the 32-bit wrap to zero.
        uint32_t base = (t & 0x80) ? 0x7FFF0000 : 0xFFFF0000;
        // The bound is inclusive because the offset is odd. For t = 0xFFFF the start must be even
        // and at least 0xFFFF above the base, so it is exactly 0x10000 above it, on the wrap
        // itself.
        EXPECT_LE(start - base, 0x10000u);
        // Within 65.5 s the clock crosses the signed or the unsigned wrap.
        EXPECT_GE(start - base, t & 0xFFFF);
    }
}

TEST(ExeClock, RunsForwardFromItsOffset) {
    uint32_t a = ExeTimeGetMs();
    uint32_t b = ExeTimeGetMs();
    // The clock may wrap between the two readings, so the sign of the difference is tested, not a
    // < b.
    EXPECT_GE((int32_t)(b - a), 0);
    EXPECT_LT(b - a, 10000u);
}

TEST(ExeMain, TimerPeriodIsClampedToTheDevice) {
    struct Case {
        unsigned min, max, period;
    };
    // The limit of 1 ms is applied before the maximum: { 9, 3 } gives 3, and { 0, 0 } gives 0
    // although the minimum was raised to 1.
    const Case cases[] = { { 0, 65535, 1 }, { 1, 65535, 1 }, { 5, 100, 5 }, { 9, 3, 3 }, { 0, 0, 0 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " " << c.max);
        EXPECT_EQ(ExeTimerPeriodFor(c.min, c.max), c.period);
    }
}

TEST(ExeCommandLine, EmptyWideLineFallsBackToTheAnsiLine) {
    // Starts as true so that the check below proves the function writes false itself.
    bool allocated = true;
    const wchar_t wide[] = L"Zq.exe exit";
    EXPECT_EQ(ExeCaptureCommandLine(wide, "other", &allocated), wide);
    EXPECT_FALSE(allocated);

    const wchar_t * empties[] = { L"", nullptr };
    for (const wchar_t * empty : empties) {
        const wchar_t * line = ExeCaptureCommandLine(empty, "Zq.exe -windowed", &allocated);
        EXPECT_TRUE(allocated);
        EXPECT_STREQ(line, L"Zq.exe -windowed");
        // A converted line belongs to the caller, unlike the wide line above, which came back as
        // the same pointer.
        MemFree(const_cast<wchar_t *>(line));
    }
    EXPECT_NE(OsGetCommandLine(), nullptr);
}

TEST(ExeCounters, UnkeptCountersReadZeroAndIdsAreChecked) {
    for (unsigned id = 0; id < NUM_IOPERF_COUNTERS; ++id) {
        // These four counters are kept, and their values depend on the tests that ran before.
        if (id == EXE_IOCOUNTER_THREADS_RUNNING || id == EXE_IOCOUNTER_THREADS_STARTED || id == EXE_IOCOUNTER_LOOKUPS_PENDING || id == EXE_IOCOUNTER_LOOKUPS_STARTED)
            continue;
        EXPECT_EQ(ExeGetIoCounter(id), 0u) << id;
    }
    EXPECT_EQ(AssertionOf([] { ExeGetIoCounter(NUM_IOPERF_COUNTERS); }), "id < NUM_IOPERF_COUNTERS");
}

// The workers' clock, with injected counter and millisecond readings
// (a counter of 1000 ticks per second).

TEST(W9xClock, FollowsTheCounterWhileTheClocksAgree) {
    struct Step {
        uint64_t counter;
        uint32_t ms;
        uint32_t expected;
    };
    struct Case {
        const char * name;
        uint32_t start;
        Step steps[4];
    };
    // In "agree" the first step reads 50 ms by the counter and 60 by the millisecond clock; 10
    // apart is within 100, so the counter wins. In "ahead" the counter says 5000 against 200
    // elapsed, so the result is 1000 + 200. In "behind" the clocks drop to 1300 after 1500 was
    // returned, so 1500 is held until the millisecond clock passes it.
    const Case cases[] = {
        // The counter's finer reading wins while within 100 ms.
        { "agree", 0xFFFFFF00, { { 50, 0xFFFFFF00 + 60, 0xFFFFFF00 + 50 }, { 500, 0xFFFFFF00 + 450, 0xFFFFFF00 + 500 }, { 1500, 0xFFFFFF00 + 1550, 0xFFFFFF00 + 1500 }, { 2600, 0xFFFFFF00 + 2600, 0xFFFFFF00 + 2600 } } },
        // A counter jump forward: the millisecond clock is followed.
        { "ahead", 1000, { { 100, 1100, 1100 }, { 5000, 1200, 1200 }, { 5050, 1250, 1250 }, { 5100, 1300, 1300 } } },
        // A jump backward: the clock holds its last value, never less.
        { "behind", 1000, { { 500, 1500, 1500 }, { 520, 1300, 1500 }, { 530, 1310, 1500 }, { 1000, 1800, 1800 } } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        W9xClock clock;
        W9xClockInit(&clock, 1000, 0, c.start);
        // The clock keeps state from one step to the next, so the steps of a case depend on their
        // order.
        for (const Step & s : c.steps)
            EXPECT_EQ(W9xClockNow(&clock, s.counter, s.ms), s.expected) << s.counter;
    }
}

// Idle procedures

std::atomic<DWORD> s_passThread;
// Atomic because the workers run idle passes of their own and may call the registered procedures
// while a test does.
std::atomic<unsigned> s_passCalls;
std::atomic<unsigned> s_passFailWait;

// IdleA, IdleB and IdleC do the same; the removal test tells them apart by address.
unsigned IdleA (unsigned, unsigned) {
    return EXE_IDLE_NO_WISH;
}
unsigned IdleB (unsigned, unsigned) {
    return EXE_IDLE_NO_WISH;
}
unsigned IdleC (unsigned, unsigned) {
    return EXE_IDLE_NO_WISH;
}
unsigned IdleCounting (unsigned, unsigned threadId) {
    // A worker may make this call as well, so calls from other threads than the test's are not
    // counted.
    if (GetCurrentThreadId() == s_passThread) {
        ++s_passCalls;
        s_passFailWait = ExeGetFailWaitCall();
        // 7 is the id the test passes to W9xIdlePass; the workers' own ids are 1 and 2.
        EXPECT_EQ(threadId, 7u);
    }
    return 40;
}
unsigned IdleTwenty (unsigned, unsigned) {
    return 20;
}

TEST(ExeIdle, RemovingMovesTheLastProcedureIntoTheGap) {
    ExeIdleProcAdd(IdleA);
    ExeIdleProcAdd(IdleB);
    ExeIdleProcAdd(IdleC);
    // The list A, B, C becomes C, B: the last entry fills the gap, so removal does not keep the
    // calling order.
    ExeIdleProcRemove(IdleA);
    FExeIdleProc procs[4] = {};
    ASSERT_EQ(W9xIdleProcSnapshot(procs, 4), 2u);
    EXPECT_EQ(procs[0], IdleC);
    EXPECT_EQ(procs[1], IdleB);

    // IdleA is no longer in the list, so this must change nothing.
    ExeIdleProcRemove(IdleA);
    EXPECT_EQ(W9xIdleProcSnapshot(procs, 4), 2u);
    ExeIdleProcRemove(IdleB);
    ExeIdleProcRemove(IdleC);
    EXPECT_EQ(W9xIdleProcSnapshot(procs, 4), 0u);
}

TEST(ExeIdle, PassReturnsTheSmallestWishAndCallsEachEntry) {
    // The exact results below need a list with no entries from elsewhere.
    ASSERT_EQ(W9xIdleProcCount(), 0u);
    EXPECT_EQ(W9xIdlePass(0, 7), EXE_IDLE_NO_WISH);

    s_passThread = GetCurrentThreadId();
    s_passCalls = 0;
    ExeIdleProcAdd(IdleCounting);
    ExeIdleProcAdd(IdleTwenty);
    ExeIdleProcAdd(IdleCounting);
    // Puts this thread in the state of a worker that may not wait; the pass must lift that for the
    // procedures and restore it afterwards.
    ExeSetFailWaitCall(1);
    // The wishes are 40, 20 and 40, so the pass returns 20. IdleCounting was added twice and is
    // called twice.
    EXPECT_EQ(W9xIdlePass(0, 7), 20u);
    EXPECT_EQ(s_passCalls, 2u);
    // Inside the pass the thread may wait; after it, it may not.
    EXPECT_EQ(s_passFailWait, 0u);
    EXPECT_EQ(ExeGetFailWaitCall(), 1u);
    ExeSetFailWaitCall(0);
    // One removal takes out one entry, so a procedure added twice is removed twice.
    ExeIdleProcRemove(IdleCounting);
    ExeIdleProcRemove(IdleCounting);
    ExeIdleProcRemove(IdleTwenty);
    s_passThread = 0;
}

// Tasks

class CTestTask : public CW9xTask {
public:
    std::vector<unsigned> m_order; // arguments, in the order runs began
    std::vector<DWORD> m_threads;
    HANDLE m_gate = nullptr; // when set, Run waits for it
    HANDLE m_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<unsigned> m_finished{ 0 };
    bool m_destroyed = false;

    ~CTestTask() { CloseHandle(m_entered); }

    // Frees nothing, because the tests keep their tasks on the stack; it just records that the
    // last reference went.
    void Destroy (unsigned flags) override {
        EXPECT_EQ(flags, 1u);
        m_destroyed = true;
    }
    // Entered with workerLock held, and has to leave it itself. The vectors are filled before
    // that, so two workers cannot append at once and m_order shows the order in which runs began.
    // Tests read them after waiting for the tasks.
    void Run (uintptr_t arg, CritSect * workerLock, unsigned) override {
        m_order.push_back((unsigned)arg);
        m_threads.push_back(GetCurrentThreadId());
        CritSectLeave(workerLock);
        // Set once the lock is free, so a test woken by it finds the task running and can use the
        // queue.
        SetEvent(m_entered);
        if (m_gate)
            WaitForSingleObject(m_gate, INFINITE);
    }
    void Finish (uintptr_t) override { ++m_finished; }
};

TEST(W9xTask, TasksRunInQueueOrderAndReleaseTheirReference) {
    ExeInitialize();
    CTestTask task;
    unsigned keys[8];
    for (unsigned i = 0; i < 8; ++i) {
        keys[i] = W9xTaskQueue(&task, i);
        EXPECT_NE(keys[i], 0u);
        if (i) {
            EXPECT_NE(keys[i], keys[i - 1]);
        }
    }
    // The checks below need these waits: a wait may report a task finished only after its Finish
    // call.
    for (unsigned key : keys)
        EXPECT_EQ(ExeWaitTask(nullptr, key, EXE_WAIT_INFINITE), 1u);
    EXPECT_EQ(task.m_finished, 8u);
    EXPECT_EQ(task.m_order, (std::vector<unsigned>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
    // Only the creator's reference is left; releasing it destroys.
    EXPECT_EQ(task.m_refCount, 1);
    EXPECT_FALSE(task.m_destroyed);
    W9xTaskRelease(&task);
    EXPECT_TRUE(task.m_destroyed);
    // The count is already zero, and releasing once more must trip the assertion on the previous
    // count.
    EXPECT_EQ(AssertionOf([&] { W9xTaskRelease(&task); }), "prevCount");
}

TEST(W9xTask, KeyCounterSkipsZeroAndWaitsReportState) {
    ExeInitialize();
    // A key that was never issued counts as finished, so even the unlimited wait returns at once.
    EXPECT_EQ(ExeWaitTask(nullptr, 0x7654321, 0), 1u);
    EXPECT_EQ(ExeWaitTask(nullptr, 0x7654321, EXE_WAIT_INFINITE), 1u);

    CTestTask task;
    task.m_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The next key would be 0xFFFFFFFF + 1 = 0, which is skipped, so the task gets 1.
    W9xTaskSetKeyCounter(0xFFFFFFFF);
    unsigned key = W9xTaskQueue(&task, 1);
    EXPECT_EQ(key, 1u);
    ASSERT_TRUE(WaitFor(task.m_entered));
    // The gate holds the task in Run, so both the poll and the 20 ms wait must report it
    // unfinished.
    EXPECT_EQ(ExeWaitTask(nullptr, key, 0), 0u);
    EXPECT_EQ(ExeWaitTask(nullptr, key, 20), 0u);
    SetEvent(task.m_gate);
    EXPECT_EQ(ExeWaitTask(nullptr, key, EXE_WAIT_INFINITE), 1u);
    // The gate is a manual-reset event and stays open, so this second run does not block.
    EXPECT_EQ(W9xTaskQueue(&task, 2), 2u);
    EXPECT_EQ(ExeWaitTask(nullptr, 2, EXE_WAIT_INFINITE), 1u);
    CloseHandle(task.m_gate);
}

std::atomic<DWORD> s_spinThread;
std::atomic<unsigned> s_spinCalls;

unsigned IdleSpinning (unsigned, unsigned threadId) {
    EXPECT_TRUE(threadId == 1 || threadId == 2);
    s_spinThread = GetCurrentThreadId();
    ++s_spinCalls;
    // Asking to be called again at once keeps the worker that holds the idle token busy with idle
    // passes.
    return 0;
}

TEST(W9xTask, AnIdleProcedureThatRunsAtOnceLeavesTasksToTheOtherWorker) {
    s_spinCalls = 0;
    ExeIdleProcAdd(IdleSpinning);
    // The task that wakes the worker which then keeps the token is
    // served by the other worker all the same.
    CTestTask wake;
    EXPECT_EQ(ExeWaitTask(nullptr, W9xTaskQueue(&wake, 0), 20000), 1u);
    // Waits for repeated calls, so that one worker is known to be spinning before its thread id is
    // taken.
    while (s_spinCalls < 3)
        ExeSleep(1);
    DWORD spinner = s_spinThread;
    CTestTask task;
    unsigned last = 0;
    for (unsigned i = 0; i < 20; ++i)
        last = W9xTaskQueue(&task, i);
    // Waiting for the last key is enough: the tasks are taken in queue order, and the spinning
    // worker should take none of them.
    EXPECT_EQ(ExeWaitTask(nullptr, last, EXE_WAIT_INFINITE), 1u);
    ExeIdleProcRemove(IdleSpinning);
    // The token must have stayed with the same worker throughout, otherwise the comparison of
    // thread ids below would mean nothing.
    EXPECT_EQ(s_spinThread, spinner);
    for (DWORD thread : task.m_threads)
        EXPECT_NE(thread, spinner);
}

// Named threads

struct ThreadProbe {
    wchar_t name[EXE_THREAD_NAME_CHARS];
    uintptr_t param;
    HANDLE gate;
    HANDLE entered;
};

// Copies the name because the thread record is listed just while this procedure runs. Both arrays
// have EXE_THREAD_NAME_CHARS elements, so the copy fits.
unsigned ProbeProc (ExeThread * thread) {
    ThreadProbe * probe = (ThreadProbe *)thread->m_param;
    wcscpy(probe->name, thread->m_name);
    probe->param = thread->m_param;
    // Set after the name and parameter are stored, so whoever waits for it may read them.
    if (probe->entered)
        SetEvent(probe->entered);
    if (probe->gate)
        WaitForSingleObject(probe->gate, INFINITE);
    return 5;
}

TEST(ExeThread, NamesAreCutTo15CharactersAndThreadsAreCounted) {
    // Workers and earlier threads count as well, so the test compares with these starting values.
    unsigned started = ExeGetIoCounter(EXE_IOCOUNTER_THREADS_STARTED);
    unsigned running = ExeGetIoCounter(EXE_IOCOUNTER_THREADS_RUNNING);
    ThreadProbe probe = {};
    // Keeps the thread alive while the running counter is read.
    probe.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HExeThread thread = ExeThreadCreate(ProbeProc, (uintptr_t)&probe, L"ABCDEFGHIJKLMNOPQRST");
    while (ExeGetIoCounter(EXE_IOCOUNTER_THREADS_STARTED) == started)
        ExeSleep(1);
    EXPECT_EQ(ExeGetIoCounter(EXE_IOCOUNTER_THREADS_RUNNING), running + 1);
    SetEvent(probe.gate);
    DWORD code = 0;
    // The exit code is fetched before ExeThreadWait, because that call closes the handle.
    WaitForSingleObject((HANDLE)thread, INFINITE);
    GetExitCodeThread((HANDLE)thread, &code);
    ExeThreadWait(thread);
    EXPECT_EQ(code, 5u);
    // 15 characters and the terminator fill the 16 elements.
    EXPECT_STREQ(probe.name, L"ABCDEFGHIJKLMNO");
    EXPECT_EQ(probe.param, (uintptr_t)&probe);
    EXPECT_EQ(ExeGetIoCounter(EXE_IOCOUNTER_THREADS_STARTED), started + 1);
    CloseHandle(probe.gate);
}

TEST(ExeThread, InitializingTwiceFromTwoThreadsStartsTwoWorkers) {
    // Two threads race for the first start and a third call follows; none of them may add workers
    // beyond the two.
    std::thread a(ExeInitialize), b(ExeInitialize);
    a.join();
    b.join();
    ExeInitialize();
    unsigned workers = 0;
    // Held while the list is walked, since threads add and remove their own records.
    CCritSectLock lock(ExeThreadLock());
    for (ExeThread * t = ExeThreadList()->Head(); t; t = ExeThreadList()->ListNext(t))
        workers += wcscmp(t->m_name, L"W9xWorker") == 0;
    EXPECT_EQ(workers, 2u);
}

std::atomic<unsigned> s_drainSleeps;
// Returns at once, so the ten seconds of draining take no real time.
void CountingSleep (unsigned ms) {
    EXPECT_EQ(ms, 10u);
    ++s_drainSleeps;
}

std::vector<std::wstring> s_reported;
// Called with the thread lock held, so it only copies the names; the records may be gone once the
// lock is released.
void RecordingReport (const TList<ExeThread> & threads, const ExeThread * deadlocked) {
    EXPECT_EQ(deadlocked, nullptr);
    for (const ExeThread * t = threads.Head(); t; t = threads.ListNext(t))
        s_reported.push_back(t->m_name);
}

TEST(ExeWatchdog, AThreadThatNeverEndsIsReportedAsADeadlock) {
    ExeWatchdogStart(EXE_WATCHDOG_FLAG_KEY_REPORT, 0);
    ThreadProbe probe = {};
    probe.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    probe.entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HExeThread stuck = ExeThreadCreate(ProbeProc, (uintptr_t)&probe, L"Stuck");
    // From here on the thread is in the list, so the drain loop must find it.
    ASSERT_TRUE(WaitFor(probe.entered));
    s_drainSleeps = 0;
    s_reported.clear();
    ExeWatchdogSetDrainSleep(CountingSleep);
    ExeSetThreadReportProc(RecordingReport);
    LogReader log;
    ExeWatchdogStop(EXE_WAIT_INFINITE);
    ExeWatchdogSetDrainSleep(nullptr);
    ExeSetThreadReportProc(nullptr);

    // 10 s in steps of 10 ms, then the report.
    EXPECT_EQ(s_drainSleeps, 1000u);
    EXPECT_EQ(log.Count(L"Deadlock on shutdown"), 1u);
    // Other threads, such as the workers, may be in the report too, so the name is searched for.
    EXPECT_NE(std::find(s_reported.begin(), s_reported.end(), L"Stuck"), s_reported.end());
    SetEvent(probe.gate);
    // The thread may still be using the gate, so the events are closed after it has ended.
    ExeThreadWait(stuck);
    CloseHandle(probe.gate);
    CloseHandle(probe.entered);
}

// Timers, on an injected clock that starts just before the 32-bit wrap.

std::atomic<uint32_t> s_now;
// Called on the timer thread while tests move the time, hence the atomic s_now.
unsigned FakeClock () {
    return s_now;
}

struct TimerProbe {
    std::atomic<unsigned> calls{ 0 };
    // The default equals EXE_TIMER_STOPPED, so a probe fires once unless the test sets another
    // result.
    std::atomic<int> result{ -1 };
    // Shared by several probes and filled on the timer thread; read it after a sync.
    std::vector<int> * order = nullptr;
    int tag = 0;
    PropContext * seenContext = nullptr;
    HExeTimer self = nullptr;
    HANDLE done = nullptr;
};

int ProbeTimer (uintptr_t param) {
    TimerProbe * probe = (TimerProbe *)param;
    ++probe->calls;
    probe->seenContext = PropContextGet();
    if (probe->order)
        probe->order->push_back(probe->tag);
    return probe->result;
}

class ExeTimerTest : public testing::Test {
protected:
    void SetUp () override {
        // 0x100 ms before the 32-bit wrap, so a delay of 256 ms or more reaches or crosses it.
        s_now = 0xFFFFFF00;
        ExeTimerSetClock(FakeClock);
    }
    void TearDown () override { ExeTimerSetClock(nullptr); }

    // Moves the clock and lets the timer thread make a turn.
    void Advance (uint32_t ms) {
        // The time moves first, so that the turn waited for below already sees it.
        s_now += ms;
        ExeTimerSync();
    }
};

TEST_F(ExeTimerTest, FiresAtTheDueTimeAndReArmsByResult) {
    TimerProbe probe;
    probe.result = 100;
    PropContext * context = PropContextCreate(PROP_FLAG_NO_CREATORS);
    HExeTimer timer = nullptr;
    ExeTimerCreate(&timer, ProbeTimer, 0, (uintptr_t)&probe, context);
    EXPECT_NE(timer, nullptr);
    ExeTimerSync();
    EXPECT_EQ(probe.calls, 1u);
    EXPECT_EQ(probe.seenContext, context);
    // The first call re-armed the timer for 0xFFFFFF00 + 100 = 0xFFFFFF64; this stops at
    // 0xFFFFFF63, one ms short.
    Advance(99); // across the wrap
    EXPECT_EQ(probe.calls, 1u);
    probe.result = EXE_TIMER_STOPPED;
    Advance(1);
    EXPECT_EQ(probe.calls, 2u);
    Advance(100000);
    EXPECT_EQ(probe.calls, 2u);
    // A stopped timer still exists and can be armed again.
    ExeTimerSetDelay(timer, 50, 0);
    Advance(50);
    EXPECT_EQ(probe.calls, 3u);
    // Waits out a call in progress, because the context and the probe are about to go.
    ExeTimerDestroy(timer, EXE_TIMER_FLAG_WAIT);
    PropContextDestroy(context);
}

TEST_F(ExeTimerTest, StoppedAndDestroyedTimersAreNotCalled) {
    TimerProbe stopped, destroyed;
    HExeTimer a, b;
    ExeTimerCreate(&a, ProbeTimer, EXE_TIMER_STOPPED, (uintptr_t)&stopped, nullptr);
    ExeTimerCreate(&b, ProbeTimer, 10, (uintptr_t)&destroyed, nullptr);
    // b is destroyed while it waits, and its due time passes after: the
    // thread may look at any moment, so the clock moves only once it is
    // gone (moving it first let a thread that looked in between call it).
    ExeTimerSync();
    ExeTimerDestroy(b, 0);
    s_now += 20;
    Advance(1000000);
    EXPECT_EQ(stopped.calls, 0u);
    EXPECT_EQ(destroyed.calls, 0u);
    ExeTimerDestroy(a, 0);

    // A timer far from due is not freed before the thread's next turn.
    HExeTimer c;
    ExeTimerCreate(&c, ProbeTimer, 1000000, (uintptr_t)&stopped, nullptr);
    ExeTimerSync();
    ExeTimerDestroy(c, 0);
    // The timer is still linked for deletion, as the thread has had no reason to wake, so the
    // second destroy is caught.
    EXPECT_EQ(AssertionOf([&] { ExeTimerDestroy(c, 0); }), "!timer->deleteLink.IsLinked()");
    ExeTimerSync();
}

TEST_F(ExeTimerTest, TimersFireInDueOrderAcrossTheWrap) {
    std::vector<int> order;
    TimerProbe probes[4];
    // The due times are 0x200, 0xFFFFFF10, 0x20 and 0xFFFFFFF0. Compared directly, 0x20 would come
    // first; by signed difference the order is 0x10, 0xF0, 0x120, 0x300.
    const int delays[4] = { 0x300, 0x10, 0x120, 0xF0 }; // the wrap is 0x100 away
    HExeTimer timers[4];
    for (int i = 0; i < 4; ++i) {
        probes[i].order = &order;
        probes[i].tag = delays[i];
        ExeTimerCreate(&timers[i], ProbeTimer, delays[i], (uintptr_t)&probes[i], nullptr);
    }
    // The clock now reads 0x100, past three of the due times but not past 0x200.
    Advance(0x200);
    EXPECT_EQ(order, (std::vector<int>{ 0x10, 0xF0, 0x120 }));
    Advance(0x100);
    EXPECT_EQ(order, (std::vector<int>{ 0x10, 0xF0, 0x120, 0x300 }));
    for (HExeTimer timer : timers)
        ExeTimerDestroy(timer, 0);
}

TEST_F(ExeTimerTest, EarlierOnlyMovesATimerOnlyEarlier) {
    struct Case {
        int dueIn;
        int delay;
        unsigned flags;
        int firesAt; // -1: stays stopped
    };
    const Case cases[] = {
        { 1000, 5000, EXE_TIMER_FLAG_EARLIER_ONLY, 1000 },
        { 9000, 5000, EXE_TIMER_FLAG_EARLIER_ONLY, 5000 },
        { 1000, 5000, 0, 5000 },
        { 1000, EXE_TIMER_STOPPED, EXE_TIMER_FLAG_EARLIER_ONLY, 1000 },
        { 1000, EXE_TIMER_STOPPED, 0, -1 },
        { EXE_TIMER_STOPPED, 5000, EXE_TIMER_FLAG_EARLIER_ONLY, 5000 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.dueIn << " " << c.delay << " " << c.flags);
        TimerProbe probe;
        HExeTimer timer;
        ExeTimerCreate(&timer, ProbeTimer, c.dueIn, (uintptr_t)&probe, nullptr);
        ExeTimerSetDelay(timer, c.delay, c.flags);
        if (c.firesAt >= 0) {
            // Checks one ms before the expected time and then on it. Due times are relative to the
            // current clock, so it need not be reset between cases.
            Advance((uint32_t)c.firesAt - 1);
            EXPECT_EQ(probe.calls, 0u);
            Advance(1);
            EXPECT_EQ(probe.calls, 1u);
        } else {
            Advance(1000000);
            EXPECT_EQ(probe.calls, 0u);
        }
        ExeTimerDestroy(timer, 0);
    }
}

TEST_F(ExeTimerTest, NegativeResultsWaitTwoMinutesAndWarnOnce) {
    LogReader log;
    TimerProbe probe;
    probe.result = -5;
    HExeTimer timer;
    ExeTimerCreate(&timer, ProbeTimer, 0, (uintptr_t)&probe, nullptr);
    ExeTimerSync();
    EXPECT_EQ(probe.calls, 1u);
    Advance(EXE_TIMER_NEGATIVE_DELAY - 1);
    EXPECT_EQ(probe.calls, 1u);
    Advance(1);
    EXPECT_EQ(probe.calls, 2u);
    // A negative delay set from outside gets the same two minutes as a negative result, and adds
    // no second warning.
    ExeTimerSetDelay(timer, -7, 0);
    Advance(EXE_TIMER_NEGATIVE_DELAY);
    EXPECT_EQ(probe.calls, 3u);
    EXPECT_EQ(log.Count(L"ExeTimer: negative sleep from"), 1u);
    ExeTimerDestroy(timer, 0);
}

int SelfDestroyingTimer (uintptr_t param) {
    TimerProbe * probe = (TimerProbe *)param;
    ++probe->calls;
    // This runs on the timer thread, where the wait is skipped; otherwise the call would wait for
    // itself to end.
    ExeTimerDestroy(probe->self, EXE_TIMER_FLAG_WAIT);
    SetEvent(probe->done);
    // The timer is already destroyed, so this result must not arm it again.
    return 10;
}

TEST_F(ExeTimerTest, DestroyWithWaitFromItsOwnProcedureReturns) {
    TimerProbe probe;
    probe.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ExeTimerCreate(&probe.self, SelfDestroyingTimer, 0, (uintptr_t)&probe, nullptr);
    // probe.self is usable in the procedure because ExeTimerCreate stores the handle before the
    // timer can fire.
    EXPECT_TRUE(WaitFor(probe.done));
    Advance(100);
    EXPECT_EQ(probe.calls, 1u);
    CloseHandle(probe.done);
}

struct BlockingTimer {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> returned{ false };
    ~BlockingTimer() {
        CloseHandle(entered);
        CloseHandle(release);
    }
};

int BlockingTimerProc (uintptr_t param) {
    BlockingTimer * b = (BlockingTimer *)param;
    SetEvent(b->entered);
    WaitForSingleObject(b->release, INFINITE);
    // Set after the release, just before returning, so the destroyer can tell whether it waited
    // for this point.
    b->returned = true;
    return EXE_TIMER_STOPPED;
}

TEST_F(ExeTimerTest, DestroyWithWaitWaitsForACallInProgress) {
    BlockingTimer blocking;
    HExeTimer timer;
    ExeTimerCreate(&timer, BlockingTimerProc, 0, (uintptr_t)&blocking, nullptr);
    ASSERT_TRUE(WaitFor(blocking.entered));
    // The call is let go only once the destroyer is on its way in.
    std::atomic<bool> sawReturn{ false };
    std::thread destroyer([&] {
        SetEvent(blocking.release);
        ExeTimerDestroy(timer, EXE_TIMER_FLAG_WAIT);
        // Read right after the destroy: it is true if ExeTimerDestroy came back after the
        // procedure had passed its last step.
        sawReturn = blocking.returned.load();
    });
    destroyer.join();
    EXPECT_TRUE(sawReturn);

    // A worker outside its idle pass may not wait for a timer.
    HExeTimer other;
    TimerProbe probe;
    ExeTimerCreate(&other, ProbeTimer, EXE_TIMER_STOPPED, (uintptr_t)&probe, nullptr);
    ExeSetFailWaitCall(1);
    EXPECT_EQ(AssertionOf([&] { ExeTimerDestroy(other, EXE_TIMER_FLAG_WAIT); }), "AssertCanWait");
    ExeSetFailWaitCall(0);
}

// Shutdown

TEST(ExeShutdown, ShutdownBeforeRunMakesRunReturn) {
    // The request is remembered, so ExeRun returns instead of blocking for a second one.
    ExeShutdown();
    ExeRun();
    SUCCEED();
}

// Writes the failed expression to stderr, where the death tests match the child's output.
void ReportToStderr (const char expr[], const char *, int) {
    fprintf(stderr, "failed: %s\n", expr);
    fflush(stderr);
}

TEST(ExeShutdownDeathTest, LeftoverIdleProcedureOrTimerFailsTheCheck) {
    // The child process registers the procedure, so the leftover does not reach this process's
    // list.
    EXPECT_EXIT(
        {
            ErrSetAssertReportProc(ReportToStderr);
            ExeIdleProcAdd(IdleA);
            ExeTimerShutdown(EXE_WAIT_INFINITE);
        },
        testing::ExitedWithCode(1), "failed: !s_idleProcs.Count");
    // The delay is long enough that the timer is still registered when the shutdown check runs.
    EXPECT_EXIT(
        {
            ErrSetAssertReportProc(ReportToStderr);
            HExeTimer timer;
            TimerProbe probe;
            ExeTimerCreate(&timer, ProbeTimer, 100000, (uintptr_t)&probe, nullptr);
            ExeTimerShutdown(EXE_WAIT_INFINITE);
        },
        testing::ExitedWithCode(1), "failed: !s_timerProcs.Root");
}

} // namespace

namespace {

// A failed check ends the process at once: the exit-time teardown, whose
// own check would fail on the registered idle procedure, never runs.
TEST(ExeShutdownDeathTest, AFailedCheckEndsWithoutTheExitTimeTeardown) {
    // The pattern is anchored at both ends, so a second message from a teardown check would make
    // the match fail.
    EXPECT_EXIT(
        {
            ErrSetAssertReportProc(ReportToStderr);
            ExeIdleProcAdd(IdleA);
            FATAL("stop here");
        },
        testing::ExitedWithCode(1), "^failed: stop here\n$");
}

} // namespace

namespace {

TEST(ExeWindow, TopmostPopupIsHiddenAndLowered) {
    struct Case {
        DWORD style, exStyle;
        bool hidden;
    };
    // A window must be both a pop-up and topmost to be hidden; the other two rows each lack one of
    // these.
    const Case cases[] = {
        { WS_POPUP, WS_EX_TOPMOST, true },
        { WS_POPUP, 0, false },
        { WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.exStyle);
        HWND window = CreateWindowExW(c.exStyle, L"STATIC", L"", c.style | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // ExeHideTopmostWindow works on the active window, so the new one has to be active first.
        SetActiveWindow(window);
        ASSERT_EQ(GetActiveWindow(), window);
        ExeHideTopmostWindow();
        EXPECT_EQ(!IsWindowVisible(window), c.hidden);
        if (c.hidden) {
            EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        }
        DestroyWindow(window);
    }
}

} // namespace
