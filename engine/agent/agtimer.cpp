// The worlds' timer queues: the simulation advances from one timer's target
// time to the next in integer milliseconds.
#include "engine/agent/agint.h"

#include "base/rtl/log.h"

#include <cstddef>

namespace {

// The signed difference keeps the order across the clock's wrap: 0x10 comes after 0xFFFFFFF0, as
// the difference is 0x20. It holds while the targets lie less than 2^31 ms apart.
bool TimerBefore (const TPriq<AgentTimer> &, const AgentTimer * a, const AgentTimer * b) {
    const int32_t d = (int32_t)(a->GetTargetMs() - b->GetTargetMs());
    if (d)
        return d < 0;
    return a->m_tieBreak < b->m_tieBreak;
}

// Measured on a real object because AgentTimer has a virtual method, and offsetof is not
// guaranteed for such types.
uint32_t LinkOffset () {
    static const AgentTimer s_probe;
    return (uint32_t)(reinterpret_cast<const char *>(&s_probe.m_link) - reinterpret_cast<const char *>(&s_probe));
}

// Counts a firing of the timer at time t; the count of the firings at
// that time.
uint32_t CountFiring (AgentTimer * timer, uint32_t t) {
    if (timer->m_reps && timer->m_repsTime == t)
        return ++timer->m_reps;
    timer->m_repsTime = t;
    return timer->m_reps = 1;
}

unsigned s_fired;

// The timer has to be the queue's root. It leaves the queue before OnTimer so that the callback
// can set it again, and nothing here touches it afterwards.
void Fire (AgentTimerQueue & queue, AgentTimer * timer) {
    ++s_fired;
    queue.m_priq.PriqRemoveAt(0);
    if (CountFiring(timer, queue.m_time) >= AGENT_TIMER_REPS_MAX) {
        // A timer that keeps firing at one time moves on by 1 ms.
        LogMsg(2, "AgentTimer: %u firings at %u; the timer moves 1 ms on", timer->m_reps, queue.m_time);
        timer->m_link.m_priority = queue.m_time + 1;
        queue.m_priq.PriqAdd(timer);
        return;
    }
    timer->OnTimer();
}

} // namespace

void AgentTimerQueueInit (AgentTimerQueue & queue) {
    queue.m_priq.PriqInit(TimerBefore);
    queue.m_priq.PriqSetLinkOffset(LinkOffset());
}

// The timer must not be queued, nor its target lie in the past. One that has fired
// AGENT_TIMER_REPS_ADD times at the current time goes 1 ms later, so that the clock can move on.
void AgentTimerQueueAdd (AgentTimerQueue & queue, AgentTimer * timer) {
    ASSERT(!timer->IsQueued());
    const int32_t ahead = (int32_t)(timer->GetTargetMs() - queue.m_time);
    ASSERT(ahead >= 0);
    if (!ahead && timer->m_repsTime == queue.m_time && timer->m_reps >= AGENT_TIMER_REPS_ADD) {
        LogMsg(2, "AgentTimer: %u firings at %u; the timer is added 1 ms on", timer->m_reps, queue.m_time);
        timer->m_link.m_priority = queue.m_time + 1;
    }
    queue.m_priq.PriqAdd(timer);
}

unsigned AgentTimerGetFiredCount () {
    return s_fired;
}

void AgentTimerQueueRemove (AgentTimer * timer) {
    if (timer->m_link.m_queue)
        timer->m_link.m_queue->PriqRemoveAt(timer->m_link.m_index);
}

// Returns the milliseconds to the next target, or -1 for an empty queue. From time 100 with
// targets 130 and 150, an advance of 40 fires the first at 130, stops at 140 and returns 10. A
// callback must not advance the same queue again.
int AgentTimerQueueAdvance (AgentTimerQueue & queue, uint32_t elapsedMs) {
    ASSERT(!queue.m_advancing);
    queue.m_advancing = true;
    uint32_t remaining = elapsedMs;
    for (;;) {
        AgentNotifyDispatch();
        // Deferred commands run at the sync world's current time first.
        const bool sync = &queue == &AgentCtx().world[WORLD_SYNC].timerQueue;
        AgentTimer * timer = queue.m_priq.PriqRoot();
        if (!timer) {
            if (sync && AgentUpdateQueueDispatch())
                continue;
            break;
        }
        if (timer->GetTargetMs() == queue.m_time) {
            Fire(queue, timer);
            continue;
        }
        const uint32_t delay = timer->GetTargetMs() - queue.m_time;
        ASSERT((int32_t)delay > 0);
        // Commands run once no timer is due at this time, and before the clock moves. They may add
        // or remove timers, so the root and its delay are read afresh.
        if (sync && AgentUpdateQueueDispatch())
            continue;
        if (delay > remaining)
            break;
        queue.m_time += delay;
        remaining -= delay;
        Fire(queue, timer);
    }
    queue.m_time += remaining;
    queue.m_advancing = false;
    const AgentTimer * root = queue.m_priq.PriqRoot();
    return root ? (int)(root->GetTargetMs() - queue.m_time) : -1;
}

void AgentTimerQueueSetTime (AgentTimerQueue & queue, uint32_t t) {
    const uint32_t shift = t - queue.m_time;
    // Every target moves by the same amount, so the order stands.
    for (AgentTimer * timer : queue.m_priq.m_array)
        timer->m_link.m_priority += shift;
    queue.m_time = t;
}

uint32_t AgentGetTime () {
    return AgentCtx().world[WORLD_SYNC].timerQueue.m_time;
}

void AgentTimerSet (AgentTimer * timer, uint32_t targetMs) {
    AgentTimerQueue & queue = AgentCtx().world[WORLD_SYNC].timerQueue;
    // The priority must not change while the timer is queued, or the heap's order would break, so
    // it is removed first.
    if (timer->IsQueued())
        AgentTimerQueueRemove(timer);
    timer->m_link.m_priority = targetMs;
    AgentTimerQueueAdd(queue, timer);
}
