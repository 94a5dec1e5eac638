// The two worker threads: the task queue, the idle procedures and the
// workers' clock.
#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/w9x/w9xtask.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <windows.h>

#include <malloc.h>

#include <new>

namespace {

// Runs queued tasks on two worker threads, which also call the registered idle procedures.
// W9xTaskQueue links a record to the pending list and sets the signal event; a worker moves the
// record to the running list, performs the task, drops its reference, wakes the waiters and frees
// the record. One lock guards both lists, the key counter and the stopping flag, and a second one
// guards the idle procedures. The idle token lets one worker at a time make idle passes.
// W9xWorkersInitialize creates the events before the threads that wait on them, and
// W9xWorkersDestroy drains both lists before it stops the threads.
struct Waiter {
    HANDLE m_event;
    TLink<Waiter> m_link;
};

struct TaskRecord {
    CW9xTask * m_task;
    uintptr_t m_arg;
    unsigned m_key;
    TList<Waiter> m_waiters;
    // Shared by the pending and the running list, so a record stands in one of them at a time.
    TLink<TaskRecord> m_link;

    TaskRecord()
        : m_waiters(LinkOffsetOf(&Waiter::m_link)) {}
};

constexpr unsigned WORKERS = 2;

// Agreement of the performance counter and the millisecond clock.
constexpr uint32_t CLOCK_DRIFT_MS = 100;

class WorkerState {
public:
    CritSect m_lock;
    TList<TaskRecord> m_pending;
    TList<TaskRecord> m_running;
    unsigned m_keyCounter = 0;
    bool m_destroying = false;
    HANDLE m_workers[WORKERS] = {};

    CritSect m_idleLock;
    TArray<FExeIdleProc> m_idleProcs;

    WorkerState()
        : m_pending(LinkOffsetOf(&TaskRecord::m_link)), m_running(LinkOffsetOf(&TaskRecord::m_link)) {
        CritSectInit(&m_lock);
        CritSectInit(&m_idleLock);
    }
};

// The low init_priority constructs the locks and lists before file-scope objects of default
// priority, whose constructors may already register idle procedures.
WorkerState s_state __attribute__((init_priority(200)));
HANDLE s_destroyEvent;
HANDLE s_signalEvent;
HANDLE s_shutdownEvent;
// Number of token holders and claimants minus one: the worker whose increment yields 0 holds the
// token, the other takes its increment back.
volatile LONG s_idleToken = -1;

// Releases a reference with the worker lock held.
void ReleaseLocked (CW9xTask * task) {
    // The exchange returns the count before the decrement, so 1 means that this was the last
    // reference. Destroy then runs with the worker lock still held.
    long prevCount = InterlockedExchangeAdd(&task->m_refCount, -1);
    ASSERT(prevCount);
    if (prevCount == 1)
        task->Destroy(1);
}

// Needs the worker lock. Running tasks are searched too, so a key stays valid until Run and Finish
// are both done.
TaskRecord * FindTask (unsigned key) {
    for (TaskRecord * r = s_state.m_pending.Head(); r; r = s_state.m_pending.ListNext(r))
        if (r->m_key == key)
            return r;
    for (TaskRecord * r = s_state.m_running.Head(); r; r = s_state.m_running.ListNext(r))
        if (r->m_key == key)
            return r;
    return nullptr;
}

// Runs the oldest pending task; false when there is none.
bool RunOneTask () {
    CritSectEnter(&s_state.m_lock);
    TaskRecord * record = s_state.m_pending.Head();
    if (!record) {
        CritSectLeave(&s_state.m_lock);
        return false;
    }
    // The record is moved, not dropped: FindTask and the drain loop in W9xWorkersDestroy must
    // still see a task that is being performed.
    s_state.m_running.ListLinkTail(record);
    // Run is entered with the lock held and leaves it itself; that is why no CritSectLeave stands
    // here and the lock is entered anew after Finish.
    record->m_task->Run(record->m_arg, &s_state.m_lock, record->m_key);
    record->m_task->Finish(record->m_arg);

    CritSectEnter(&s_state.m_lock);
    s_state.m_running.ListUnlinkNode(record);
    // The reference goes before the waiters wake, so that a waiter sees
    // the task wholly finished (a file closed by its last request, say).
    ReleaseLocked(record->m_task);
    while (Waiter * waiter = record->m_waiters.Head()) {
        record->m_waiters.ListUnlinkNode(waiter);
        // The waiter is unlinked before its event is set, because it lives on the stack of
        // W9xWaitTask and may vanish once that thread wakes.
        SetEvent(waiter->m_event);
    }
    CritSectLeave(&s_state.m_lock);
    // The record came from MemAlloc and placement new, so it is destroyed by hand and then freed.
    // It is in neither list by now, so the lock isn't needed.
    record->~TaskRecord();
    MemFree(record);
    return true;
}

uint64_t ReadCounter () {
    LARGE_INTEGER value;
    BOOL result = QueryPerformanceCounter(&value);
    ASSERT(result);
    return (uint64_t)value.QuadPart;
}

unsigned WorkerProc (ExeThread * thread) {
    const unsigned threadId = (unsigned)thread->m_param + 1;
    // Each worker keeps its own clock on its stack, so the clock needs no lock.
    W9xClock clock;
    LARGE_INTEGER frequency;
    BOOL result = QueryPerformanceFrequency(&frequency);
    ASSERT(result);
    W9xClockInit(&clock, (uint64_t)frequency.QuadPart, ReadCounter(), ExeTimeGetMs());

    bool holding = false;
    bool tookSignal = false;
    for (;;) {
        DWORD wait = INFINITE;
        bool takeTask = true;
        if (!holding) {
            // From -1 the first worker gets 0 and holds the token; a second one gets 1, backs out
            // and goes on to the queue without an idle pass.
            if (InterlockedIncrement(&s_idleToken) == 0)
                holding = true;
            else
                InterlockedDecrement(&s_idleToken);
        }
        if (holding) {
            wait = W9xIdlePass(W9xClockNow(&clock, ReadCounter(), ExeTimeGetMs()), threadId);
            if (wait) {
                // The token goes back before a task is run or the worker sleeps, so that the other
                // worker can make idle passes meanwhile.
                InterlockedDecrement(&s_idleToken);
                holding = false;
            } else {
                // The idle procedures want to run again at once: the queue
                // is left to the other worker. A signal this worker took
                // for a queued task is passed on to it, or the task would
                // wait for the next one.
                takeTask = false;
                if (tookSignal)
                    SetEvent(s_signalEvent);
            }
        }
        // After a task the wait is 0, so the loop looks at the queue again before it sleeps. The
        // signal event merges several SetEvent calls into one wake-up, and tasks behind the first
        // would otherwise be left lying.
        if (takeTask && RunOneTask())
            wait = 0;

        DWORD signaled;
        // With no wait wanted, the destroy event is merely polled, so a busy worker still notices
        // the stop.
        if (!wait) {
            signaled = WaitForSingleObject(s_destroyEvent, 0);
        } else {
            HANDLE events[2] = { s_destroyEvent, s_signalEvent };
            signaled = WaitForMultipleObjects(2, events, FALSE, wait);
        }
        if (signaled == WAIT_OBJECT_0)
            return 0;
        tookSignal = signaled == WAIT_OBJECT_0 + 1;
    }
}

} // namespace

void W9xWorkersInitialize () {
    if (s_state.m_workers[0] && s_state.m_workers[1])
        return;
    s_state.m_destroying = false;
    if (s_destroyEvent)
        ResetEvent(s_destroyEvent);
    else
        s_destroyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT(s_destroyEvent);
    if (!s_signalEvent)
        s_signalEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT(s_signalEvent);
    if (s_shutdownEvent)
        ResetEvent(s_shutdownEvent);
    else
        s_shutdownEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT(s_shutdownEvent);
    for (unsigned index = 0; index < WORKERS; ++index) {
        if (!s_state.m_workers[index])
            s_state.m_workers[index] = ExeThreadCreate(WorkerProc, index, L"W9xWorker");
    }
}

void W9xWorkersDestroy (unsigned waitMs) {
    CritSectEnter(&s_state.m_lock);
    // Polls every 10 ms until both lists are empty; waitMs does not limit this part. The loop ends
    // with the lock held, so m_destroying is set before another task can be queued.
    while (s_state.m_pending.Head() || s_state.m_running.Head()) {
        CritSectLeave(&s_state.m_lock);
        Sleep(10);
        CritSectEnter(&s_state.m_lock);
    }
    s_state.m_destroying = true;
    CritSectLeave(&s_state.m_lock);
    SetEvent(s_destroyEvent);
    for (unsigned index = WORKERS; index--;) {
        if (HANDLE worker = s_state.m_workers[index]) {
            // The limit counts per worker: with waitMs 500 the two waits can take up to 1000 ms
            // together.
            WaitForSingleObject(worker, waitMs);
            CloseHandle(worker);
            s_state.m_workers[index] = nullptr;
        }
    }
    ExeRunTeardownProc(EXE_TEARDOWN_SOCKETS, waitMs);
    HANDLE * events[] = { &s_destroyEvent, &s_shutdownEvent, &s_signalEvent };
    for (HANDLE * event : events) {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
}

void W9xRun () {
    SetEvent(s_signalEvent);
    // The shutdown event is reset by hand, so a W9xShutdown that came before this wait still ends
    // it.
    WaitForSingleObject(s_shutdownEvent, INFINITE);
}

void W9xShutdown () {
    // A request before the layer has started must still end ExeRun.
    if (!s_shutdownEvent)
        ExeInitialize();
    SetEvent(s_shutdownEvent);
}

unsigned W9xTaskQueue (CW9xTask * task, uintptr_t arg) {
    void * block = MemAlloc(sizeof(TaskRecord), 0, "w9xthread.cpp", 165);
    TaskRecord * record = new (block) TaskRecord;
    record->m_task = task;
    record->m_arg = arg;
    unsigned key;
    {
        CCritSectLock lock(&s_state.m_lock);
        const bool s_destroying = s_state.m_destroying;
        ASSERT(!s_destroying);
        // The worker layer's reference is taken before the record is linked and the lock left; a
        // worker could otherwise finish the task and release a reference never added.
        InterlockedIncrement(&task->m_refCount);
        key = ++s_state.m_keyCounter;
        // After key 0xFFFFFFFF the counter wraps to 0, and the task gets key 1 instead.
        if (!key)
            key = s_state.m_keyCounter = 1;
        record->m_key = key;
        s_state.m_pending.ListLinkTail(record);
    }
    SetEvent(s_signalEvent);
    return key;
}

void W9xTaskAddRef (CW9xTask * task) {
    InterlockedIncrement(&task->m_refCount);
}

void W9xTaskRelease (CW9xTask * task) {
    CCritSectLock lock(&s_state.m_lock);
    ReleaseLocked(task);
}

void W9xTaskSetKeyCounter (unsigned value) {
    CCritSectLock lock(&s_state.m_lock);
    s_state.m_keyCounter = value;
}

// Returns 1 when the task has finished or its key is unknown, 0 when it is still live at ms 0 or
// when the wait times out. The first argument is ignored.
unsigned W9xWaitTask (void *, unsigned key, unsigned ms) {
    CritSectEnter(&s_state.m_lock);
    TaskRecord * record = FindTask(key);
    if (!record) {
        CritSectLeave(&s_state.m_lock);
        return 1;
    }
    if (!ms) {
        CritSectLeave(&s_state.m_lock);
        return 0;
    }
    Waiter waiter;
    waiter.m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT(waiter.m_event);
    // Linked under the same lock hold as the lookup, so the task can't finish unnoticed in
    // between.
    record->m_waiters.ListLinkTail(&waiter);
    CritSectLeave(&s_state.m_lock);

    unsigned result = 1;
    if (WaitForSingleObject(waiter.m_event, ms) != WAIT_OBJECT_0) {
        // The finishing worker may have unlinked it already.
        CCritSectLock lock(&s_state.m_lock);
        // The waiter is on this stack and must be out of the record's list before the function
        // returns.
        waiter.m_link.LinkUnlink();
        result = 0;
    }
    CloseHandle(waiter.m_event);
    return result;
}

unsigned ExeWaitTask (void * file, unsigned key, unsigned ms) {
    return ExeApiGet().waitTask(file, key, ms);
}

void ExeIdleProcAdd (FExeIdleProc proc) {
    ExeInitialize();
    CCritSectLock lock(&s_state.m_idleLock);
    s_state.m_idleProcs.ArrayAdd(proc);
}

void ExeIdleProcRemove (FExeIdleProc proc) {
    CCritSectLock lock(&s_state.m_idleLock);
    for (unsigned index = 0; index < s_state.m_idleProcs.Count(); ++index) {
        // Only the first match is removed, so a procedure added twice stays registered once.
        if (s_state.m_idleProcs[index] == proc) {
            s_state.m_idleProcs.ArrayRemoveAtFast(index);
            return;
        }
    }
}

unsigned W9xIdleProcCount () {
    CCritSectLock lock(&s_state.m_idleLock);
    return s_state.m_idleProcs.Count();
}

unsigned W9xIdleProcSnapshot (FExeIdleProc procs[], unsigned capacity) {
    CCritSectLock lock(&s_state.m_idleLock);
    unsigned count = s_state.m_idleProcs.Count();
    for (unsigned index = 0; index < count && index < capacity; ++index)
        procs[index] = s_state.m_idleProcs[index];
    return count;
}

unsigned W9xIdlePass (unsigned now, unsigned threadId) {
    PropContextSet(nullptr);
    unsigned count;
    FExeIdleProc * procs;
    {
        CCritSectLock lock(&s_state.m_idleLock);
        count = s_state.m_idleProcs.Count();
        // Allocated with one spare entry so that the size is never 0; alloca memory lasts until
        // the function returns, beyond this block.
        procs = (FExeIdleProc *)alloca((count + 1) * sizeof(FExeIdleProc));
        for (unsigned index = 0; index < count; ++index)
            procs[index] = s_state.m_idleProcs[index];
    }
    ExeSetFailWaitCall(0);
    unsigned result = EXE_IDLE_NO_WISH;
    // The lock is free here, so a procedure may add or remove procedures. One removed after the
    // copy was made can still be called in this pass.
    for (unsigned index = 0; index < count; ++index) {
        unsigned wish = procs[index](now, threadId);
        if (wish < result)
            result = wish;
    }
    ExeSetFailWaitCall(1);
    PropContextSet(nullptr);
    return result;
}

void W9xClockInit (W9xClock * clock, uint64_t frequency, uint64_t counter, uint32_t ms) {
    clock->frequency = frequency;
    clock->baseCounter = counter;
    clock->baseTime = ms;
    clock->last = ms;
}

uint32_t W9xClockNow (W9xClock * clock, uint64_t counter, uint32_t ms) {
    // Milliseconds since the base: at 1,000,000 counts per second, 1,500,000 counts give 1500.
    uint32_t elapsed = (uint32_t)((counter - clock->baseCounter) * 1000 / clock->frequency);
    uint32_t d = ms - clock->baseTime;
    // The unsigned differences test both directions: for elapsed 1500 and d 1480 the first is 20,
    // while the second wraps to a huge value.
    if (elapsed - d <= CLOCK_DRIFT_MS || d - elapsed <= CLOCK_DRIFT_MS) {
        uint32_t result = clock->baseTime + elapsed;
        clock->last = result;
        if (elapsed > 1000 && d > 1000) {
            // Both bases move on by exactly one second, which keeps the product above small and
            // leaves the difference between the clocks as it was, so slow drift still adds up to
            // the limit.
            clock->baseCounter += clock->frequency;
            clock->baseTime += 1000;
        }
        return result;
    }
    // The clocks disagree: follow the millisecond clock, never backwards.
    if (clock->last - ms < 0x7FFFFFFF)
        ms = clock->last;
    clock->baseCounter = counter;
    clock->baseTime = ms;
    clock->last = ms;
    return ms;
}
