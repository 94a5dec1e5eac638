// The timer thread "ExeTimer": timed procedures called at their due times
// from one priority queue.
#include "base/os/win32/exe/exeapi.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priq.h"
#include "base/rtl/prop.h"

#include <windows.h>

#include <new>

// Calls timed procedures one after another on a single thread, which the first ExeTimerCreate
// starts. TimerTurn takes each due timer off the queue, calls it without the lock and queues it
// again by the delay it returns. Other threads change the queue under the same lock and set the
// wake event when their timer becomes the earliest, so that the thread works out its wait anew.
// ExeTimerDestroy only links a timer into the delete list; FreeDeleted releases it between calls
// or at shutdown.
struct ExeTimer {
    // Queued in s_timerProcs exactly when linked; the priority is the due
    // time.
    TPriorityLink<ExeTimer> m_priority;
    FExeTimerProc m_proc;
    uintptr_t m_param;
    PropContext * m_context;
    TLink<ExeTimer> deleteLink;
    bool m_warned;

    bool Queued () const { return m_priority.IsLinked(); }
    uint32_t Due () const { return m_priority.m_priority; }
};

namespace {

// The timers by due time, earliest first across the wrap of the clock.
class CTimerQueue : public TPriq<ExeTimer> {
public:
    CTimerQueue()
        : TPriq<ExeTimer>(PriqOrderTimer, LinkOffsetOf(&ExeTimer::m_priority)) {}

    ExeTimer * Root () const { return PriqRoot(); }
    // For a timer that is not queued; the due time is stored first because the queue orders by it.
    void Add (ExeTimer * timer, uint32_t due) {
        timer->m_priority.m_priority = due;
        PriqAdd(timer);
    }
    void Remove (ExeTimer * timer) { PriqRemoveAt(timer->m_priority.m_index); }
    void Move (ExeTimer * timer, uint32_t due) { PriqSetPriority(timer, due); }
};

class TimerState {
public:
    CritSect m_lock;
    CTimerQueue m_queue;
    TList<ExeTimer> m_deleteList;

    TimerState()
        : m_deleteList(LinkOffsetOf(&ExeTimer::deleteLink)) { CritSectInit(&m_lock); }
};

TimerState s_timers __attribute__((init_priority(200)));
CTimerQueue & s_timerProcs = s_timers.m_queue;

// Names the procedure and not the timer, so a waiting ExeTimerDestroy also sits out a call of
// another timer that shares the procedure.
volatile FExeTimerProc s_runningProc;
HANDLE s_wakeEvent;
volatile bool s_running;
HExeThread s_thread;
volatile DWORD s_threadId;
unsigned (*s_clock)() = ExeTimeGetMs;

// ExeTimerSync's generations: asked for, and seen by a finished turn.
volatile unsigned s_syncAsked;
volatile unsigned s_syncDone;

void FreeDeleted () {
    while (ExeTimer * timer = s_timers.m_deleteList.Head()) {
        s_timers.m_deleteList.ListUnlinkNode(timer);
        // A timer destroyed during its own call may have been queued again by ApplyResult, so it
        // can sit in both places.
        if (timer->Queued())
            s_timerProcs.Remove(timer);
        timer->~ExeTimer();
        MemFree(timer);
    }
}

// A negative delay other than -1: warned about once per timer.
int CheckedDelay (ExeTimer * timer, int delay) {
    if (delay >= 0)
        return delay;
    if (!timer->m_warned) {
        timer->m_warned = true;
        LogMsg(2, "ExeTimer: negative sleep from %p", (void *)timer->m_proc);
    }
    return EXE_TIMER_NEGATIVE_DELAY;
}

// Queues a timer whose call returned result, with the lock held.
void ApplyResult (ExeTimer * timer, int result, uint32_t now) {
    // Stopping only means not queueing: if ExeTimerSetDelay armed the timer during the call, that
    // due time stays.
    if (result == EXE_TIMER_STOPPED)
        return;
    uint32_t due = now + (uint32_t)CheckedDelay(timer, result);
    if (!timer->Queued()) {
        s_timerProcs.Add(timer, due);
    } else if ((int32_t)(due - timer->Due()) < 0) {
        // Re-armed during its own call: the earlier due time holds.
        s_timerProcs.Move(timer, due);
    }
}

// One turn: frees destroyed timers, calls every due timer and returns the
// wait until the next one.
DWORD TimerTurn () {
    CritSectEnter(&s_timers.m_lock);
    // Read before the timers are looked at: if a caller raises the count from 4 to 5 during this
    // turn, the turn still publishes 4 and the caller waits for the next one.
    unsigned sync = s_syncAsked;
    uint32_t now = s_clock();
    DWORD wait;
    for (;;) {
        FreeDeleted();
        ExeTimer * timer = s_timerProcs.Root();
        if (!timer) {
            wait = INFINITE;
            break;
        }
        // The signed difference survives the wrap of the clock: with now 0xFFFFFFF0 and a due time
        // of 0x10, ahead is 32 and not a time long past.
        int32_t ahead = (int32_t)(timer->Due() - now);
        if (ahead > 0) {
            wait = (DWORD)ahead;
            break;
        }
        // Taken off before the call, so that Queued tells ApplyResult whether the timer was armed
        // again meanwhile.
        s_timerProcs.Remove(timer);
        s_runningProc = timer->m_proc;
        // The procedure runs unlocked, so other threads can change timers while it works. The
        // record stays valid, as FreeDeleted runs on this thread only between calls.
        CritSectLeave(&s_timers.m_lock);

        PropContextSet(timer->m_context);
        int result = timer->m_proc(timer->m_param);
        s_runningProc = nullptr;
        PropContextSet(nullptr);

        CritSectEnter(&s_timers.m_lock);
        // The delay counts from the end of the call: one that starts at 1000, takes 30 ms and
        // returns 100 is due at 1130.
        now = s_clock();
        ApplyResult(timer, result, now);
    }
    s_syncDone = sync;
    CritSectLeave(&s_timers.m_lock);
    return wait;
}

unsigned TimerThreadProc (ExeThread *) {
    s_threadId = GetCurrentThreadId();
    do {
        DWORD wait = TimerTurn();
        // The event resets itself and keeps a signal set after the turn left the lock, so a new
        // earliest timer is not missed.
        WaitForSingleObject(s_wakeEvent, wait);
    } while (s_running);
    s_threadId = 0;
    return 0;
}

} // namespace

void ExeTimerCreate (HExeTimer * timer, FExeTimerProc proc, int firstDelay, uintptr_t param, PropContext * context) {
    void * block = MemAlloc(sizeof(ExeTimer), 0, "exetimer.cpp", 315);
    ExeTimer * record = new (block) ExeTimer;
    record->m_proc = proc;
    record->m_param = param;
    record->m_context = context;
    record->m_warned = false;

    bool earliest = false;
    {
        CCritSectLock lock(&s_timers.m_lock);
        uint32_t due = s_clock() + (uint32_t)firstDelay;
        *timer = record;
        if (!s_thread) {
            s_running = true;
            s_wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
            if (!s_wakeEvent)
                ExeFatal("CreateEvent %u", (unsigned)GetLastError());
            // Started under the lock: two creators cannot both start it, and its first turn waits
            // until the record is queued.
            s_thread = ExeThreadCreate(TimerThreadProc, 0, L"ExeTimer");
        }
        if (firstDelay != EXE_TIMER_STOPPED) {
            s_timerProcs.Add(record, due);
            earliest = s_timerProcs.Root() == record;
        }
    }
    // A timer that is not the earliest needs no wake, since the thread's present wait ends before
    // it is due.
    if (earliest)
        SetEvent(s_wakeEvent);
}

// With EXE_TIMER_FLAG_EARLIER_ONLY a queued timer can only move forward: one due in 500 ms ignores
// a delay of 800 but takes 200, and a stop leaves it queued. A timer not in the queue is added
// either way.
void ExeTimerSetDelay (HExeTimer timer, int delay, unsigned flags) {
    bool earliest = false;
    {
        CCritSectLock lock(&s_timers.m_lock);
        if (delay != EXE_TIMER_STOPPED) {
            uint32_t due = s_clock() + (uint32_t)CheckedDelay(timer, delay);
            if (!timer->Queued()) {
                s_timerProcs.Add(timer, due);
            } else if (!(flags & EXE_TIMER_FLAG_EARLIER_ONLY) || (int32_t)(due - timer->Due()) <= 0) {
                s_timerProcs.Move(timer, due);
            }
            earliest = s_timerProcs.Root() == timer;
        } else if (!(flags & EXE_TIMER_FLAG_EARLIER_ONLY) && timer->Queued()) {
            s_timerProcs.Remove(timer);
        }
    }
    if (earliest)
        SetEvent(s_wakeEvent);
}

void ExeTimerDestroy (HExeTimer timer, unsigned flags) {
    ASSERT(!timer->deleteLink.IsLinked());
    // Copied before linking, as the timer thread may free the record once the lock is left.
    FExeTimerProc proc = timer->m_proc;
    {
        CCritSectLock lock(&s_timers.m_lock);
        s_timers.m_deleteList.ListLinkTail(timer);
    }
    if (!(flags & EXE_TIMER_FLAG_WAIT))
        return;
    if (ExeGetFailWaitCall())
        FATAL("AssertCanWait");
    // On the timer thread the call in progress is the caller's own: it
    // cannot end while the caller waits for it.
    if (GetCurrentThreadId() == s_threadId)
        return;
    while (s_runningProc == proc)
        Sleep(1);
}

void ExeTimerShutdown (unsigned waitMs) {
    s_running = false;
    if (s_thread) {
        SetEvent(s_wakeEvent);
        WaitForSingleObject((HANDLE)s_thread, waitMs);
        CloseHandle((HANDLE)s_thread);
        s_thread = nullptr;
    }
    if (s_wakeEvent) {
        CloseHandle(s_wakeEvent);
        s_wakeEvent = nullptr;
    }
    {
        CCritSectLock lock(&s_timers.m_lock);
        // Frees what was destroyed after the thread's last turn. A timer still queued after this
        // was not destroyed, and trips the assert below.
        FreeDeleted();
    }
    ASSERT(!s_timerProcs.Root());
    struct {
        unsigned Count () const { return W9xIdleProcCount(); }
    } s_idleProcs;
    ASSERT(!s_idleProcs.Count());
}

void ExeTimerSetClock (unsigned (*clock)()) {
    CCritSectLock lock(&s_timers.m_lock);
    s_clock = clock ? clock : ExeTimeGetMs;
}

void ExeTimerSync () {
    unsigned asked;
    {
        CCritSectLock lock(&s_timers.m_lock);
        ASSERT(s_thread);
        asked = s_syncAsked + 1;
        s_syncAsked = asked;
    }
    SetEvent(s_wakeEvent);
    // The signed difference holds across the wrap: asked 0 against done 0xFFFFFFFF gives -1 and
    // waits on. One turn can satisfy several callers.
    while ((int)(s_syncDone - asked) < 0)
        Sleep(1);
}
