// Named threads and the shutdown watchdog.
#include "base/os/win32/exe/exeapi.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <windows.h>

#include <process.h>

#include <new>

namespace {

// Starts named threads and keeps a record of each in one locked list until its procedure returns.
// ExeThreadCreate links the record before the thread may run, and ThreadStart unlinks and frees it
// on the way out, so the list shows what has not ended yet. A separate watchdog thread wakes from
// time to time and hands the list to the report procedure while the key chord is held.
// ExeWatchdogStop ends the watchdog first, then gives the named threads a bounded time to finish
// and reports those still listed.
class ThreadState {
public:
    CritSect m_lock;
    TList<ExeThread> m_list;

    ThreadState()
        : m_list(LinkOffsetOf(&ExeThread::m_link)) { CritSectInit(&m_lock); }
};

// The priority constructs this object before globals that have none, so their constructors can
// already start threads and find the lock and list ready.
ThreadState s_threads __attribute__((init_priority(200)));

// The watchdog wakes this often to look at the key chord.
constexpr DWORD WATCHDOG_PERIOD_MS = 5000;
// How long the stop waits for named threads to end, in steps.
constexpr unsigned DRAIN_LIMIT_MS = 10000;
constexpr unsigned DRAIN_STEP_MS = 10;

volatile unsigned s_watchdogFlags;
HANDLE s_watchdogEvent;
HANDLE s_watchdogThread;
volatile LONG s_watchdogStop;
volatile LONG s_watchdogStarted;
void (*s_drainSleep)(unsigned ms) = ExeSleep;

void DefaultThreadReport (const TList<ExeThread> & threads, const ExeThread *) {
    LogMsg(2, "Check Deadlock");
    for (const ExeThread * t = threads.Head(); t; t = threads.ListNext(t))
        LogMsg(2, L"Thread %s", t->m_name);
}

FExeThreadReportProc s_reportProc = DefaultThreadReport;

unsigned __stdcall ThreadStart(void * arg) {
    ExeThread * thread = (ExeThread *)arg;
    ExeIoCounterIncrement(EXE_IOCOUNTER_THREADS_STARTED);
    ExeIoCounterIncrement(EXE_IOCOUNTER_THREADS_RUNNING);
    unsigned result = thread->m_proc(thread);
    {
        CCritSectLock lock(&s_threads.m_lock);
        s_threads.m_list.ListUnlinkNode(thread);
    }
    thread->~ExeThread();
    MemFree(thread);
    // Counted down last, so that the wait in ExeWatchdogStop also covers the unlinking and freeing
    // of the record.
    ExeIoCounterDecrement(EXE_IOCOUNTER_THREADS_RUNNING);
    return result;
}

bool KeyChordHeld () {
    const int keys[] = { 'D', 'L', VK_MENU, VK_SHIFT, VK_CONTROL };
    for (int key : keys) {
        if (!(GetAsyncKeyState(key) & 0x8000))
            return false;
    }
    return true;
}

unsigned __stdcall WatchdogProc(void *) {
    for (;;) {
        WaitForSingleObject(s_watchdogEvent, WATCHDOG_PERIOD_MS);
        // ExeWatchdogStop sets the flag before the event, so the wake it causes is seen here as
        // the end and not as another look at the keys.
        if (s_watchdogStop)
            return 0;
        CCritSectLock lock(&s_threads.m_lock);
        // The report runs with the list lock held: the list cannot change under it, and a thread
        // that ends meanwhile waits in ThreadStart.
        if ((s_watchdogFlags & EXE_WATCHDOG_FLAG_KEY_REPORT) && KeyChordHeld())
            s_reportProc(s_threads.m_list, nullptr);
    }
}

} // namespace

CritSect * ExeThreadLock () {
    return &s_threads.m_lock;
}

TList<ExeThread> * ExeThreadList () {
    return &s_threads.m_list;
}

void ExeSetThreadReportProc (FExeThreadReportProc proc) {
    s_reportProc = proc ? proc : DefaultThreadReport;
}

void ExeWatchdogSetDrainSleep (void (*sleep)(unsigned ms)) {
    s_drainSleep = sleep ? sleep : ExeSleep;
}

HExeThread ExeThreadCreate (FExeThreadProc proc, uintptr_t param, const wchar_t name[]) {
    void * block = MemAlloc(sizeof(ExeThread), 0, "exethread.cpp", 344);
    ExeThread * thread = new (block) ExeThread;
    thread->m_proc = proc;
    thread->m_param = param;
    thread->m_handle = nullptr;
    unsigned chars = 0;
    for (; name && name[chars] && chars < EXE_THREAD_NAME_CHARS - 1; ++chars)
        thread->m_name[chars] = name[chars];
    thread->m_name[chars] = 0;

    // Suspended until the record is complete and linked: a short thread could otherwise unlink and
    // free the record while it is still being filled in here.
    uintptr_t handle = _beginthreadex(nullptr, 0, ThreadStart, thread, CREATE_SUSPENDED, nullptr);
    if (!handle) {
        LogMsg(2, "%s (%u)", "exethread.cpp", (unsigned)GetLastError());
        FATAL("_beginthreadex");
    }
    thread->m_handle = (void *)handle;
    {
        CCritSectLock lock(&s_threads.m_lock);
        s_threads.m_list.ListLinkTail(thread);
    }
    ResumeThread((HANDLE)handle);
    // Taken from the local variable, as the resumed thread may already have freed its record.
    return (HExeThread)handle;
}

void ExeThreadWait (HExeThread thread) {
    WaitForSingleObject((HANDLE)thread, INFINITE);
    CloseHandle((HANDLE)thread);
}

void ExeWatchdogStart (unsigned set, unsigned clear) {
    // Clearing comes last and wins: from 0, set 3 with clear 1 leaves 2.
    s_watchdogFlags = (s_watchdogFlags | set) & ~clear;
    if (!set || InterlockedExchange(&s_watchdogStarted, 1))
        return;
    s_watchdogEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!s_watchdogEvent)
        ExeFatal("CreateEvent %#x", (unsigned)GetLastError());
    uintptr_t handle = _beginthreadex(nullptr, 0, WatchdogProc, nullptr, 0, nullptr);
    if (!handle)
        ExeFatal("_beginthreadex %#x", (unsigned)GetLastError());
    s_watchdogThread = (HANDLE)handle;
    SetThreadPriority(s_watchdogThread, THREAD_PRIORITY_HIGHEST);
}

void ExeWatchdogStop (unsigned waitMs) {
    if (s_watchdogThread) {
        s_watchdogStop = 1;
        SetEvent(s_watchdogEvent);
        WaitForSingleObject(s_watchdogThread, waitMs);
        CloseHandle(s_watchdogThread);
        s_watchdogStop = 0;
        s_watchdogThread = nullptr;
        s_watchdogStarted = 0;
    }
    if (s_watchdogEvent) {
        CloseHandle(s_watchdogEvent);
        s_watchdogEvent = nullptr;
    }
    // Counts steps, not measured time: at most 10000 / 10 = 1000 sleeps.
    for (unsigned waited = 0; ExeGetIoCounter(EXE_IOCOUNTER_THREADS_RUNNING) && waited < DRAIN_LIMIT_MS; waited += DRAIN_STEP_MS)
        s_drainSleep(DRAIN_STEP_MS);
    CCritSectLock lock(&s_threads.m_lock);
    if (s_threads.m_list.Head()) {
        LogMsg(2, "Deadlock on shutdown");
        s_reportProc(s_threads.m_list, nullptr);
    }
}
