// Frame timers: one-shot, advanced by each frame pass.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

#include <cmath>

namespace {

struct TimerState {
    TPool<FrameTimerNode> m_pool;
    TList<CTimer> m_active{ (uint32_t)LinkOffsetOf(&CTimer::m_activeLink) };
};

TimerState & TimerModule () {
    static TimerState s_state;
    return s_state;
}

unsigned NodeLinkOffset () {
    return (unsigned)offsetof(FrameTimerNode, link);
}

void FreeNode (FrameTimerNode * node) {
    node->link.LinkUnlink();
    node->link.~TLink<FrameTimerNode>();
    TimerModule().m_pool.PoolFree(node);
}

} // namespace

CTimer::CTimer() {
    m_list.ListInit(NodeLinkOffset());
}

bool CTimer::HasTimers() const {
    for (FrameTimerNode * node = m_list.Head(); node; node = m_list.ListNext(node))
        if (!node->marker)
            return true;
    return false;
}

void CTimer::Set(uint32_t code, float seconds) {
    ASSERT(seconds >= 0);
    ASSERT(seconds < (float)HUGE_VAL);
    FrameTimerNode * node = TimerModule().m_pool.PoolAlloc(sizeof(FrameTimerNode), "IFrame::CTimer::Node");
    node->code = code;
    node->seconds = seconds;
    node->elapsed = 0;
    new (&node->link) TLink<FrameTimerNode>();
    node->marker = false;
    m_list.ListLinkHead(node);
    TimerModule().m_active.ListLinkHead(this);
}

void CTimer::Kill(uint32_t code) {
    FrameTimerNode * next;
    for (FrameTimerNode * node = m_list.Head(); node; node = next) {
        next = m_list.ListNext(node);
        if (!node->marker && node->code == code)
            FreeNode(node);
    }
    if (!HasTimers())
        m_activeLink.LinkUnlink();
}

void CTimer::Teardown() {
    while (FrameTimerNode * node = m_list.Head()) {
        if (node->marker)
            node->link.LinkUnlink();
        else
            FreeNode(node);
    }
    m_activeLink.LinkUnlink();
}

void FrameSetTimer (FrameId frameId, uint32_t code, float seconds) {
    ASSERT(frameId);
    ASSERT(seconds >= 0);
    ASSERT(seconds < (float)((double)((float)(1e+300 * 1e+300))));
    CMsg::Lookup(frameId)->timer.Set(code, seconds);
}

void FrameKillTimer (FrameId frameId, uint32_t code) {
    IFrameLookup(frameId)->timer.Kill(code);
}

// Advances one frame's timers; the marker keeps the walk's place while
// handlers set, kill and destroy.
static void UpdatePart (CTimer * part, float seconds) {
    FrameTimerNode marker = {};
    marker.marker = true;
    new (&marker.link) TLink<FrameTimerNode>();
    part->m_list.ListLinkHead(&marker);
    Frame * frame = FrameFromTimer(part);
    while (FrameTimerNode * node = part->m_list.ListNext(&marker)) {
        part->m_list.ListLink(&marker, LIST_LINK_AFTER, node);
        if (node->marker)
            continue;
        node->elapsed = node->elapsed + seconds;
        if (node->seconds > node->elapsed)
            continue;
        FrameMsgTimer msg = { node->code, node->elapsed };
        FreeNode(node);
        if (!part->HasTimers())
            part->m_activeLink.LinkUnlink();
        frame->msg.Send(FRAME_MSG_TIMER, &msg, nullptr);
        if (!marker.link.IsLinked())
            return;
    }
    marker.link.LinkUnlink();
}

void IFrameTimersUpdate (float seconds) {
    TList<CTimer> & active = TimerModule().m_active;
    CTimer marker;
    active.ListLinkHead(&marker);
    while (CTimer * part = active.ListNext(&marker)) {
        active.ListLink(&marker, LIST_LINK_AFTER, part);
        if (part->m_list.Head())
            UpdatePart(part, seconds);
    }
    marker.m_activeLink.LinkUnlink();
}
