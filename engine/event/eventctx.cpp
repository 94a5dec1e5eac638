// Event contexts, one step of a context, and the dispatcher that steps the
// due contexts on the worker threads.
#include "engine/event/eventlocal.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <atomic>
#include <malloc.h>
#include <thread>

namespace {

unsigned PlatformTimeGetMs () {
    return TimeGetMsRaw();
}

const EventPlatformOps s_platformOps = {
    PlatformTimeGetMs,
    ExeTimeGetFileTime,
    OsTimeGetCounter,
    OsTimeCounterToMicroseconds,
    ExeSleep,
    ExeIdleProcAdd,
    ExeIdleProcRemove,
    ExeShutdown,
    OsInputHideCursor,
    OsInputShowCursor,
};

const EventPlatformOps * s_ops = &s_platformOps;

// The number of live contexts (under the dispatcher's lock).
unsigned s_contextCount;

// The shutdown that the last context's end asks for comes once its whole
// property context is gone, the records of the slots destroyed after the
// event slot's too: the main thread's own teardown starts as soon as it
// comes and must not meet the end of the context's. Set on the thread that
// destroys a context's property context through DestroyContextProperty.
thread_local bool s_destroyingProperty;
thread_local bool s_shutdownAfterProperty;

bool ScheduleBefore (const TPriq<EventContext> &, const EventContext * a, const EventContext * b);

// The dispatcher's state. The lock guards the heap, every context's due
// time, ticket, heap position and pinned thread, the last frame counters,
// the context count, the frame period and the contexts posts may reach.
// The quit-all flag and the shutdown callback are atomic: steps read the
// flag without the lock.
struct Dispatcher {
    CritSect m_lock;
    volatile long m_ticket = 0;
    std::atomic<uint32_t> m_quitAll{ 0 };
    std::atomic<void (*)()> m_shutdownCallback{ nullptr };
    TArray<EventContext *> m_live;
    unsigned m_frameLimit = 0;
    uint64_t m_framePeriodUs = 0;
    TPriq<EventContext> m_heap{ ScheduleBefore };

    Dispatcher() {
        CritSectInit(&m_lock);
        m_heap.m_array.m_growth = 64;
        m_heap.PriqSetLinkOffset(LinkOffsetOf(&EventContext::m_schedule));
    }
};

Dispatcher & Disp () {
    static Dispatcher * s_dispatcher = new Dispatcher;
    return *s_dispatcher;
}

// Earlier due time first, then the smaller ticket; both compared by the
// sign of their 32-bit difference.
bool ScheduleBefore (const TPriq<EventContext> &, const EventContext * a, const EventContext * b) {
    int32_t due = (int32_t)(a->m_due - b->m_due);
    if (due)
        return due < 0;
    return (int32_t)(a->m_ticket - b->m_ticket) < 0;
}

uint32_t TakeTicket () {
    return (uint32_t)__atomic_fetch_add(&Disp().m_ticket, 1, __ATOMIC_SEQ_CST);
}

bool TimeBefore (uint32_t a, uint32_t b) {
    return (int32_t)(a - b) < 0;
}

// Repositions a context after its due time or ticket changed (lock held).
void Reposition (EventContext * context) {
    if (!context->m_schedule.IsLinked())
        return;
    Dispatcher & d = Disp();
    d.m_heap.PriqRemoveAt(context->m_schedule.m_index);
    d.m_heap.PriqAdd(context);
}

// Every context in the heap becomes due at t (lock held).
void WakeAll (unsigned t) {
    Dispatcher & d = Disp();
    unsigned count = d.m_heap.Count();
    if (!count)
        return;
    EventContext ** contexts = (EventContext **)alloca(count * sizeof(EventContext *));
    for (unsigned index = 0; index < count; ++index)
        contexts[index] = d.m_heap.m_array[index];
    d.m_heap.PriqClear();
    for (unsigned index = 0; index < count; ++index) {
        contexts[index]->m_due = t;
        d.m_heap.PriqAdd(contexts[index]);
    }
}

bool MarkerAwaited (EventContext * context) {
    CCritSectLock lock(&context->m_markerLock);
    return context->m_awaitedMarker && !context->m_markers.BitArrayTest(context->m_awaitedMarker);
}

int64_t FrameRemainingUs (const EventContext * context) {
    const EventPlatformOps & ops = *s_ops;
    uint64_t now = ops.counter();
    return (int64_t)Disp().m_framePeriodUs - (int64_t)ops.counterToMicroseconds(now - context->m_lastFrameCounter);
}

// The due time of a context after a step that left it alive (lock held).
uint32_t NextDue (EventContext * c) {
    Dispatcher & d = Disp();
    uint32_t now = c->m_now;
    // A replay at a marker waits for its signal, which wakes it, in the game
    // context too.
    if (!d.m_quitAll && MarkerAwaited(c))
        return now + EVENT_INTERVAL_MS;
    if (c->m_flags & EVENT_CTX_INTERACTIVE) {
        if (!d.m_framePeriodUs)
            return now;
        int64_t remaining = FrameRemainingUs(c);
        return remaining <= 0 ? now : now + (uint32_t)(remaining / 1000);
    }
    if (d.m_quitAll)
        return now;
    if (c->m_flags & EVENT_CTX_WAITING)
        return now + c->m_frame.interval;
    if (MarkerAwaited(c))
        return now + EVENT_INTERVAL_MS;
    if (!c->m_streamQueue.IsEmpty())
        return now;
    if (c->m_player)
        return now + EVENT_INTERVAL_MS;
    if (!c->m_eventQueue.IsEmpty())
        return now;
    if (EventTimerNode * timer = c->m_timers.PriqRoot()) {
        uint32_t until = timer->m_link.m_priority - c->m_timeBase;
        if (until < c->m_frame.interval)
            return now + until;
    }
    return now + c->m_frame.interval;
}

void * EventContextAlloc () {
    Dispatcher & d = Disp();
    bool first;
    {
        CCritSectLock lock(&d.m_lock);
        first = !s_contextCount++;
        if (first)
            TimeUseContext();
    }
    if (first)
        s_ops->idleProcAdd(EventIdleProc);
    EventContext * context = new EventContext;
    context->m_lastFrameCounter = s_ops->counter();
    return context;
}

void EventContextFree (void * value) {
    EventContext * context = static_cast<EventContext *>(value);
    Dispatcher & d = Disp();
    // No post reaches the context from here on; those in progress finish
    // before it goes.
    {
        CCritSectLock lock(&d.m_lock);
        for (unsigned i = 0; i < d.m_live.Count(); ++i) {
            if (d.m_live[i] == context) {
                d.m_live.ArrayRemoveAtFast(i);
                break;
            }
        }
    }
    while (context->m_posts.load())
        std::this_thread::yield();
    if (context->m_flags & EVENT_CTX_INTERACTIVE) {
        void (*callback)() = d.m_shutdownCallback.exchange(nullptr);
        if (callback)
            callback();
        CCritSectLock lock(&d.m_lock);
        if (!d.m_quitAll) {
            d.m_quitAll = 1;
            WakeAll(context->m_now);
        }
    }
    {
        CCritSectLock lock(&d.m_lock);
        if (context->m_schedule.IsLinked())
            d.m_heap.PriqRemoveAt(context->m_schedule.m_index);
    }
    delete context;
    bool last;
    {
        CCritSectLock lock(&d.m_lock);
        ASSERT(s_contextCount);
        last = !--s_contextCount;
        if (last)
            TimeUseSystem();
    }
    if (last) {
        s_ops->idleProcRemove(EventIdleProc);
        if (s_destroyingProperty)
            s_shutdownAfterProperty = true;
        else
            s_ops->shutdown();
    }
}

// Destroys an event context's property context, then asks for the
// shutdown when it held the last context.
void DestroyContextProperty (PropContext * property) {
    s_destroyingProperty = true;
    s_shutdownAfterProperty = false;
    PropContextDestroy(property);
    s_destroyingProperty = false;
    if (s_shutdownAfterProperty) {
        s_shutdownAfterProperty = false;
        s_ops->shutdown();
    }
}

const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_EVENT, EventContextAlloc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_EVENT, EventContextFree);

// Inserts a new context into the schedule unless every context is
// quitting; false then.
bool Schedule (EventContext * context) {
    Dispatcher & d = Disp();
    CCritSectLock lock(&d.m_lock);
    if (d.m_quitAll)
        return false;
    d.m_heap.PriqAdd(context);
    d.m_live.ArrayAdd(context);
    return true;
}

} // namespace

bool EventContextPostBegin (EventContext * context) {
    Dispatcher & d = Disp();
    CCritSectLock lock(&d.m_lock);
    for (EventContext * live : d.m_live) {
        if (live == context) {
            context->m_posts.fetch_add(1);
            return true;
        }
    }
    return false;
}

void EventContextPostEnd (EventContext * context) {
    context->m_posts.fetch_sub(1);
}

namespace {

EventContext * ActiveOrNull () {
    PropContext * property = PropContextGet();
    return property ? static_cast<EventContext *>(property->m_slots[PROP_SLOT_EVENT]) : nullptr;
}

} // namespace

//===========================================================================
EventContext::EventContext() {
    m_link.LinkUnlink();
    m_children.ListInit(LinkOffsetOf(&EventContext::m_link));
    for (TList<EventHandlerNode> & list : m_handler)
        list.ListInit(LinkOffsetOf(&EventHandlerNode::m_link));
    m_timers.m_before = TPriq<EventTimerNode>::PriqOrderTimer;
    m_timers.m_array.m_growth = 64;
    m_timers.PriqSetLinkOffset(LinkOffsetOf(&EventTimerNode::m_link));
    CritSectInit(&m_markerLock);
}

EventContext::~EventContext() {
    delete m_player;
    m_player = nullptr;
    m_recorder.Clear();
    CritSectDelete(&m_markerLock);
    EventHandlersDestroy(this);
    m_link.LinkUnlink();
}

//===========================================================================
void EventSetPlatformOps (const EventPlatformOps * ops) {
    s_ops = ops ? ops : &s_platformOps;
}

const EventPlatformOps & EventOps () {
    return *s_ops;
}

void EventResetForTest () {
    Dispatcher & d = Disp();
    CCritSectLock lock(&d.m_lock);
    ASSERT(!s_contextCount);
    d.m_quitAll = 0;
    d.m_frameLimit = 0;
    d.m_framePeriodUs = 0;
    d.m_shutdownCallback.store(nullptr);
    EventInputResetForTest();
}

bool EventQuitAllIsSet () {
    return Disp().m_quitAll != 0;
}

unsigned EventContextCount () {
    CCritSectLock lock(&Disp().m_lock);
    return s_contextCount;
}

//===========================================================================
EventContext * EventContextCreateEx (uint32_t flags, FEventHandler createHandler, unsigned paramBytes, const void * paramData, const wchar_t recordFilename[], CEventPlayer * player, const EventSecret secrets[], unsigned secretCount) {
    PropContext * property = PropContextCreate((flags & EVENT_CTX_INTERACTIVE) ? PROP_FLAG_INTERACTIVE : 0);
    ASSERT(property);
    PropContext * previous = PropContextGet();
    PropContextSet(property);
    EventContext * context = static_cast<EventContext *>(property->m_slots[PROP_SLOT_EVENT]);
    ASSERT(context);

    context->m_frame.interval = EVENT_INTERVAL_MS;
    context->m_flags = flags;
    context->m_postFlags = flags;
    context->m_property = property;
    context->m_now = context->m_startTime = s_ops->timeGetMs();
    context->m_mapId = 0;
    if (!(flags & EVENT_CTX_PLAYBACK))
        context->m_eventQueue.m_flags |= EVENT_QUEUE_MARK_SOURCE;
    context->m_ticket = TakeTicket();
    context->m_due = context->m_now;
    if (recordFilename && recordFilename[0]) {
        StrCopy(context->m_recordFile, recordFilename, EVENT_RECORD_FILE_CHARS);
        context->m_recorder.m_limit = EVENT_RECORD_LIMIT;
        ASSERT(secretCount <= EVENT_MAX_SECRETS);
        for (unsigned index = 0; index < secretCount; ++index)
            context->m_secrets[index] = secrets[index];
        context->m_secretCount = secretCount;
    }
    if (player) {
        context->m_player = player;
        player->Attach(context);
    }
    EventRegister(EVENT_CLOCK_START, createHandler, 0);
    if (!(flags & EVENT_CTX_PLAYBACK)) {
        uint64_t fileTime = s_ops->fileTime();
        EventClockStart start = { (uint32_t)fileTime, (uint32_t)(fileTime >> 32), context->m_now, paramBytes };
        bool queued = context->m_eventQueue.Append(EVENT_CLOCK_START, sizeof(start), &start, paramBytes, paramData);
        ASSERT(queued);
    }
    PropContextSet(previous);

    // Every context is quitting: this one would never run, and its
    // destruction lets the shutdown that the quit asks for come.
    if (!Schedule(context)) {
        DestroyContextProperty(property);
        return nullptr;
    }
    return context;
}

void EventContextCreate (FEventHandler createHandler, unsigned paramBytes, const void * paramData, const wchar_t recordFilename[], const EventSecret secrets[], unsigned secretCount) {
    ASSERT(!PropContextGet());
    ASSERT(createHandler);
    EventContextCreateEx(EVENT_CTX_INTERACTIVE, createHandler, paramBytes, paramData, recordFilename, nullptr, secrets, secretCount);
}

bool EventContextCreatePlayback (FEventHandler createHandler, const wchar_t recordFilename[]) {
    ASSERT(PropIsDefault());
    ASSERT(createHandler);
    ASSERT(recordFilename);
    CEventPlayer * player = EventFilePlayerCreate(recordFilename);
    if (!player)
        return false;
    return EventContextCreateEx(EVENT_CTX_INTERACTIVE | EVENT_CTX_PLAYBACK | EVENT_CTX_END_WITH_PLAYBACK, createHandler, 0, nullptr, nullptr, player, nullptr, 0) != nullptr;
}

EventContext * EventContextGetActive () {
    PropContext * property = PropContextGet();
    ASSERT(PropContextGet());
    return static_cast<EventContext *>(property->m_slots[PROP_SLOT_EVENT]);
}

bool EventIsPlayback () {
    EventContext * context = ActiveOrNull();
    ASSERT(context);
    return (context->m_flags & EVENT_CTX_PLAYBACK) != 0;
}

void EventContextSetMapId (unsigned mapId) {
    EventContext * context = ActiveOrNull();
    ASSERT(context);
    context->m_mapId = mapId;
}

void EventSetFrameRateLimit (unsigned framesPerSecond) {
    Dispatcher & d = Disp();
    CCritSectLock lock(&d.m_lock);
    d.m_frameLimit = framesPerSecond;
    d.m_framePeriodUs = framesPerSecond ? 1000000u / framesPerSecond : 0;
}

void EventSetShutdownCallback (void (*callback)()) {
    Disp().m_shutdownCallback.store(callback);
}

void EventQuitAll () {
    if (PropContextGet()) {
        EventContext * context = ActiveOrNull();
        ASSERT(context);
        if (context->m_flags & EVENT_CTX_PLAYBACK)
            return;
    }
    Dispatcher & d = Disp();
    bool none;
    {
        CCritSectLock lock(&d.m_lock);
        d.m_quitAll = 1;
        none = !s_contextCount;
        if (!none)
            WakeAll(s_ops->timeGetMs());
    }
    if (none)
        s_ops->shutdown();
}

void EventPostQuit () {
    EventContext * context = ActiveOrNull();
    ASSERT(context);
    context->m_eventQueue.Append(EVENT_QUIT, 0, nullptr);
    Dispatcher & d = Disp();
    CCritSectLock lock(&d.m_lock);
    context->m_due = context->m_now;
    Reposition(context);
}

void EventContextWake (EventContext * context, unsigned t) {
    Dispatcher & d = Disp();
    CCritSectLock lock(&d.m_lock);
    if ((int32_t)(t - context->m_due) > 0)
        return;
    context->m_ticket = TakeTicket();
    context->m_due = t;
    Reposition(context);
}

//===========================================================================
void EventProcessQueue (EventContext * context) {
    CEventQueueReader reader;
    context->m_eventQueue.TakeAll(&reader);
    unsigned id;
    unsigned bytes;
    bool source;
    while (const void * data = reader.Next(&id, &bytes, &source))
        EventRaise(context, id, bytes, data, source, false);
    reader.Release();
}

bool EventContextStep (EventContext * context, unsigned now) {
    int32_t difference = (int32_t)(now - context->m_now);
    uint32_t elapsed = difference <= 0 ? 0 : (difference >= (int32_t)EVENT_INTERVAL_MS ? EVENT_INTERVAL_MS : (uint32_t)difference);
    context->m_now = now;
    PropContextSet(context->m_property);

    bool live = !(context->m_flags & EVENT_CTX_PLAYBACK);
    // A replaying context leaves the window input alone.
    if ((context->m_flags & EVENT_CTX_INTERACTIVE) && live)
        EventPumpOsInput(&context->m_eventQueue);

    if (Disp().m_quitAll) {
        EventRaise(context, EVENT_QUIT, 0, nullptr, live, false);
    } else if (context->m_player || !context->m_streamQueue.IsEmpty()) {
        EventReplayPass(context);
    } else if (!live) {
        EventRaise(context, EVENT_QUIT, 0, nullptr, false, false);
    } else if (!(context->m_flags & EVENT_CTX_CLOCK_STARTED)) {
        EventProcessQueue(context);
    } else {
        EventRaise(context, EVENT_TICK, sizeof(elapsed), &elapsed, true, false);
        EventProcessQueue(context);
        if (!(context->m_flags & EVENT_CTX_QUITTING)) {
            EventRaise(context, EVENT_FRAME, sizeof(elapsed), &elapsed, true, false);
            EventRaise(context, EVENT_FRAME_RECORD, 2 * sizeof(uint32_t), &context->m_frame, true, false);
        }
    }

    if (context->m_flags & EVENT_CTX_QUITTING) {
        if ((context->m_flags & EVENT_CTX_INTERACTIVE) && context->m_recordFile[0])
            context->m_recorder.Save(context->m_recordFile);
        DestroyContextProperty(context->m_property);
        return false;
    }
    return true;
}

//===========================================================================
unsigned EventIdleProc (unsigned now, unsigned threadId) {
    ASSERT(threadId);
    const EventPlatformOps & ops = *s_ops;
    uint32_t callTicket = TakeTicket();
    Dispatcher & d = Disp();
    CritSectEnter(&d.m_lock);
    unsigned wait = EXE_IDLE_NO_WISH;
    bool nextDueSet = false;
    uint32_t nextDue = 0;
    bool isInteractive = false;
    uint32_t t = now;
    for (;;) {
        EventContext * c = d.m_heap.PriqRoot();
        if (!c)
            break;
        if (c->m_flags & EVENT_CTX_INTERACTIVE) {
            if (c->m_pinnedThread && c->m_pinnedThread != threadId) {
                wait = 1;
                break;
            }
            if (!c->m_pinnedThread)
                c->m_pinnedThread = threadId;
            isInteractive = true;
            wait = 0;
        } else {
            t = ops.timeGetMs();
        }

        // Rescheduled during this call, or not due yet.
        if ((int32_t)(callTicket - c->m_ticket) <= 0 || TimeBefore(t, c->m_due)) {
            wait = TimeBefore(t, c->m_due) ? c->m_due - t : 0;
            if (isInteractive && !d.m_framePeriodUs)
                wait = 0;
            break;
        }

        bool spin = false;
        if (isInteractive && d.m_framePeriodUs) {
            int64_t remaining = FrameRemainingUs(c);
            if (remaining > 250) {
                wait = 1;
                break;
            }
            spin = remaining > 0;
        }

        d.m_heap.PriqRemoveAt(c->m_schedule.m_index);
        CritSectLeave(&d.m_lock);
        // The last microseconds of the frame are spun out without the lock
        // that every post and wake needs; the context, out of the heap and
        // pinned to this thread, is this thread's alone meanwhile.
        if (isInteractive && d.m_framePeriodUs) {
            while (spin && FrameRemainingUs(c) > 0) {
            }
            c->m_lastFrameCounter = ops.counter();
        }
        bool alive = EventGuardedStep(c, t);
        CritSectEnter(&d.m_lock);
        if (alive) {
            c->m_ticket = TakeTicket();
            c->m_due = NextDue(c);
            d.m_heap.PriqAdd(c);
        }
        if (!isInteractive) {
            if (EventContext * top = d.m_heap.PriqRoot()) {
                nextDue = top->m_due;
                nextDueSet = true;
            }
        }
    }
    CritSectLeave(&d.m_lock);
    PropContextSet(nullptr);

    // An early game context waits 1 ms, whether its frame is more than
    // 250 us away or its due time lies ahead: giving up the time slice
    // alone would keep the thread running a whole core while it waits.
    if (isInteractive && wait) {
        ops.sleep(1);
        wait = 0;
    }
    if (nextDueSet) {
        if (!TimeBefore(t, nextDue)) {
            wait = 0;
        } else {
            uint32_t until = nextDue - t;
            if (until < wait)
                wait = until;
            if (wait > 16)
                wait = 16;
        }
    }
    unsigned sleep = wait;
    ASSERT(!isInteractive || !sleep);
    return wait;
}
