/*
 * Keeps one FIFO per task kind and decides which kind runs next: lowest head stamp first, lowest
 * kind number among equal stamps. Adding leaves the active kind alone; the choice is made lazily
 * in CurrentStamp, then again by Advance when the active queue empties or its head moves to
 * another stamp. Each queue's headStamp mirrors its first live task, and count totals the live
 * tasks of all queues, so both must be updated before Advance reads them.
 */
#include "engine/map/terrain/trntask.h"

#include "base/rtl/err.h"

namespace ITerrain {

namespace {

// The queue's array is compacted once its dead front outgrows the live part.
void Compact (TaskQueue * q) {
    // With four tasks and head at 2, two are dead and two live, so the front is dropped; an
    // emptied queue is cleared too.
    if (q->head && q->head >= q->Count()) {
        q->tasks.ArrayRemoveRange(0, q->head);
        q->head = 0;
    }
}

} // namespace

void TaskMgr::Add(unsigned kind, uint32_t stamp, uint32_t x, uint32_t y) {
    ASSERT(kind < TASKS && kind != TASK_DECIMATE);
    TaskQueue & q = m_queue[kind];
    if (!q.Count())
        q.headStamp = stamp;
    q.tasks.ArrayAdd({ stamp, { x, y }, 0, 0 });
    ++count;
}

void TaskMgr::AddDecimate(uint32_t stamp) {
    TaskQueue & q = m_queue[TASK_DECIMATE];
    if (!q.Count())
        q.headStamp = stamp;
    q.tasks.ArrayAdd({ stamp, { 0, 0 }, 0, 0 });
    ++count;
}

void TaskMgr::Select() {
    unsigned best = TASK_NONE;
    for (unsigned kind = 0; kind < TASKS; ++kind) {
        const TaskQueue & q = m_queue[kind];
        // An empty queue keeps a stale headStamp, so Count is tested first.
        if (!q.Count() || (kind == TASK_BUILD && q.headStamp == 0xFFFFFFFF))
            continue;
        if (best == TASK_NONE || q.headStamp < m_queue[best].headStamp)
            best = kind;
    }
    ASSERT(best != TASK_NONE);
    m_activeTask = best;
    currentStamp = m_queue[best].headStamp;
}

void TaskMgr::Advance() {
    ASSERT(m_activeTask < TASKS);
    // Later kinds of the same stamp go before a new selection.
    for (unsigned kind = m_activeTask + 1; kind < TASKS; ++kind) {
        if (m_queue[kind].Count() && m_queue[kind].headStamp == currentStamp) {
            m_activeTask = kind;
            return;
        }
    }
    if (!count) {
        currentStamp = 0;
        m_activeTask = TASK_NONE;
        return;
    }
    Select();
}

uint32_t TaskMgr::CurrentStamp() {
    if (count && m_activeTask == TASK_NONE)
        Select();
    return currentStamp;
}

Task * TaskMgr::Active() {
    if (m_activeTask >= TASKS || !m_queue[m_activeTask].Count())
        return nullptr;
    TaskQueue & q = m_queue[m_activeTask];
    return &q.tasks[q.head];
}

void TaskMgr::RemoveHead(unsigned kind) {
    ASSERT(kind < TASKS);
    TaskQueue & q = m_queue[kind];
    if (!q.Count())
        return;
    ++q.head;
    --count;
    if (q.Count())
        q.headStamp = q.tasks[q.head].stamp;
    Compact(&q);
    if (kind == m_activeTask && (!q.Count() || q.headStamp != currentStamp))
        Advance();
}

void TaskMgr::CancelCoord(unsigned kind, uint32_t x, uint32_t y) {
    ASSERT(kind < TASKS && kind != TASK_DECIMATE);
    TaskQueue & q = m_queue[kind];
    bool removed = false;
    // Backwards, so a removal shifts no index still to be visited; the dead front is left alone.
    for (unsigned i = q.tasks.Count(); i-- > q.head;) {
        if (q.tasks[i].coord[0] == x && q.tasks[i].coord[1] == y) {
            q.tasks.ArrayRemoveAt(i);
            --count;
            removed = true;
        }
    }
    if (!removed)
        return;
    if (q.Count())
        q.headStamp = q.tasks[q.head].stamp;
    if (kind == m_activeTask && (!q.Count() || q.headStamp != currentStamp))
        Advance();
}

void TaskMgr::Destroy() {
    for (TaskQueue & q : m_queue) {
        q.tasks.ArraySetCount(0);
        q.head = 0;
    }
    count = 0;
    currentStamp = 0;
    m_activeTask = TASK_NONE;
}

} // namespace ITerrain
