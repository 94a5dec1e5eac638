// The overlap avoidance: every frame the avoiding floaters are sorted by
// the height of their centre, the lowest stays over its agent and each
// higher one is pushed up until it clears every floater below it.
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/agenttext/attest.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"

#include <algorithm>

namespace {

// All avoiding floaters, oldest first.
CAgentTextAvoid * s_first;
CAgentTextAvoid * s_last;
unsigned s_avoidCount;
// This frame's order, lowest centre first.
CAgentTextAvoid * s_sortedFirst;
CAgentTextAvoid * s_sortedLast;
// The overlap tests of the last frame's avoidance.
unsigned s_avoidTests;

float Centre (const AtRect & r) {
    return r.bottom + (r.top - r.bottom) * 0.5f;
}

bool Overlap (const AtRect & a, const AtRect & b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.bottom, b.bottom) < std::min(a.top, b.top);
}

void SortedUnlink (CAgentTextAvoid * t) {
    if (t->m_sortPrev)
        t->m_sortPrev->m_sortNext = t->m_sortNext;
    else if (s_sortedFirst == t)
        s_sortedFirst = t->m_sortNext;
    if (t->m_sortNext)
        t->m_sortNext->m_sortPrev = t->m_sortPrev;
    else if (s_sortedLast == t)
        s_sortedLast = t->m_sortPrev;
    t->m_sortPrev = t->m_sortNext = nullptr;
}

void SortedInsert (CAgentTextAvoid * t) {
    const float centre = Centre(t->m_rect);
    CAgentTextAvoid * before = s_sortedFirst;
    while (before && !(Centre(before->m_rect) > centre))
        before = before->m_sortNext;
    t->m_sortNext = before;
    t->m_sortPrev = before ? before->m_sortPrev : s_sortedLast;
    if (t->m_sortPrev)
        t->m_sortPrev->m_sortNext = t;
    else
        s_sortedFirst = t;
    if (before)
        before->m_sortPrev = t;
    else
        s_sortedLast = t;
}

void Place (CAgentTextAvoid * t) {
    if (t->m_frameId)
        FrameSetPos(t->m_frameId, t->m_pos);
}

} // namespace

CAgentTextAvoid::CAgentTextAvoid(FrameId frameId, unsigned agent)
    : CAgentText(frameId, agent), m_keyFrameId(frameId) {
    m_prev = s_last;
    if (s_last)
        s_last->m_next = this;
    else
        s_first = this;
    s_last = this;
    ++s_avoidCount;
}

CAgentTextAvoid::~CAgentTextAvoid() {
    ASSERT(s_avoidCount);
    SortedUnlink(this);
    if (m_prev)
        m_prev->m_next = m_next;
    else
        s_first = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    else
        s_last = m_prev;
    --s_avoidCount;
}

unsigned AgentTextAvoidCount () {
    return s_avoidCount;
}

void AgentTextAvoidDeleteAll () {
    for (CAgentTextAvoid * t = s_first; t;) {
        CAgentTextAvoid * next = t->m_next;
        // A floater with a frame is deleted by its frame.
        if (!t->m_frameId || !FrameIsValid(t->m_frameId))
            delete t;
        t = next;
    }
}

void AgentTextAvoidUpdate () {
    // Every frame sorts afresh.
    while (s_sortedFirst)
        SortedUnlink(s_sortedFirst);
    for (CAgentTextAvoid * t = s_first; t; t = t->m_next) {
        t->Update();
        if (!(t->m_flags & AT_FLAG_OFFSCREEN))
            SortedInsert(t);
    }
    // Each floater, lowest first, is pushed up onto the lower floaters it
    // overlaps until it clears them all. Pushes are upward only, and a
    // floater that overlaps a lower one at some height overlaps it at
    // every height up to that one's top: the place is the lowest height at
    // or above its own where it clears every lower floater. Only the lower
    // floaters of some height that share some of its width can meet it;
    // taken by their bottoms, one sweep finds that place, each of them
    // pushing at most once. (A walk that restarts after every push finds
    // the same place but costs the cube of the count for a crowd on one
    // spot.) The list is kept from frame to frame: no allocation once it
    // has grown.
    static TArray<CAgentTextAvoid *> s_below;
    s_avoidTests = 0;
    for (CAgentTextAvoid * n = s_sortedFirst; n; n = n->m_sortNext) {
        s_below.ArraySetCount(0);
        for (CAgentTextAvoid * p = n->m_sortPrev; p; p = p->m_sortPrev)
            if (p->m_rect.bottom < p->m_rect.top && std::max(p->m_rect.left, n->m_rect.left) < std::min(p->m_rect.right, n->m_rect.right))
                s_below.ArrayAdd(p);
        CAgentTextAvoid ** below = s_below.Ptr();
        std::sort(below, below + s_below.Count(), [] (const CAgentTextAvoid * a, const CAgentTextAvoid * b) { return a->m_rect.bottom < b->m_rect.bottom; });
        for (unsigned i = 0; i < s_below.Count(); ++i) {
            const CAgentTextAvoid * p = below[i];
            ++s_avoidTests;
            // The rest start at or above this floater's top.
            if (!(p->m_rect.bottom < n->m_rect.top))
                break;
            if (Overlap(p->m_rect, n->m_rect)) {
                const float up = p->m_rect.top - n->m_rect.bottom;
                n->m_rect.bottom += up;
                n->m_rect.top += up;
                n->m_pos.y += up;
            }
        }
        Place(n);
    }
}

unsigned AgentTextAvoidGetTests () {
    return s_avoidTests;
}
