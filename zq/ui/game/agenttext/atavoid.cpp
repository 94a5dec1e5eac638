// The overlap avoidance: every frame the avoiding floaters are sorted by
// the height of their centre, the lowest stays over its agent and each
// higher one is pushed up until it clears every floater below it.
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/agenttext/attest.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"

#include <algorithm>
#include <limits>

namespace {

// All avoiding floaters, oldest first.
CAgentTextAvoid * s_first;
CAgentTextAvoid * s_last;
unsigned s_avoidCount;
// The overlap tests of the last frame's avoidance.
unsigned s_avoidTests;

float Centre (const AtRect & r) {
    return r.bottom + (r.top - r.bottom) * 0.5f;
}

bool Overlap (const AtRect & a, const AtRect & b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.bottom, b.bottom) < std::min(a.top, b.top);
}

// A centre to sort by: one that is not a number goes last.
float SortKey (const AtRect & r) {
    const float c = Centre(r);
    return c == c ? c : std::numeric_limits<float>::infinity();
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
    // The floaters on screen, lowest centre first, the older first of two
    // at one height; and by their left edges. The lists are kept from
    // frame to frame: no allocation once they have grown.
    struct Entry {
        CAgentTextAvoid * t;
        float key;
        unsigned age;
    };
    static TArray<Entry> s_order;
    static TArray<CAgentTextAvoid *> s_byLeft;
    static TArray<CAgentTextAvoid *> s_below;
    s_order.ArraySetCount(0);
    s_byLeft.ArraySetCount(0);
    unsigned age = 0;
    float widest = 0;
    for (CAgentTextAvoid * t = s_first; t; t = t->m_next, ++age) {
        t->Update();
        if (t->m_flags & AT_FLAG_OFFSCREEN)
            continue;
        s_order.ArrayAdd({ t, SortKey(t->m_rect), age });
        // Only a floater of some height and a width can push another.
        const AtRect & r = t->m_rect;
        if (r.bottom < r.top && r.left < r.right && r.right - r.left < std::numeric_limits<float>::infinity()) {
            s_byLeft.ArrayAdd(t);
            widest = std::max(widest, r.right - r.left);
        }
    }
    Entry * order = s_order.Ptr();
    std::sort(order, order + s_order.Count(), [] (const Entry & a, const Entry & b) { return a.key < b.key || (a.key == b.key && a.age < b.age); });
    for (unsigned i = 0; i < s_order.Count(); ++i)
        order[i].t->m_rank = i;
    CAgentTextAvoid ** byLeft = s_byLeft.Ptr();
    const auto leftOf = [] (const CAgentTextAvoid * t) { return t->m_rect.left; };
    std::sort(byLeft, byLeft + s_byLeft.Count(), [&] (const CAgentTextAvoid * a, const CAgentTextAvoid * b) { return leftOf(a) < leftOf(b); });
    // Each floater, lowest first, is pushed up onto the lower floaters it
    // overlaps until it clears them all. Pushes are upward only, and a
    // floater that overlaps a lower one at some height overlaps it at
    // every height up to that one's top: the place is the lowest height at
    // or above its own where it clears every lower floater. Only the lower
    // floaters of some height that share some of its width can meet it:
    // their left edges lie within the widest floater's width of its own,
    // found by halving in the list by left edges; taken by their bottoms,
    // one sweep finds that place, each of them pushing at most once. (A
    // walk that restarts after every push finds the same place but costs
    // the cube of the count for a crowd on one spot.)
    s_avoidTests = 0;
    for (unsigned i = 0; i < s_order.Count(); ++i) {
        CAgentTextAvoid * n = order[i].t;
        s_below.ArraySetCount(0);
        const float left = n->m_rect.left, right = n->m_rect.right;
        if (left < right) {
            // Every floater whose left edge is past left - widest ends
            // before left; every one from right on starts after right.
            CAgentTextAvoid ** from = std::upper_bound(byLeft, byLeft + s_byLeft.Count(), left - widest, [&] (float x, const CAgentTextAvoid * t) { return x < leftOf(t); });
            CAgentTextAvoid ** to = std::lower_bound(from, byLeft + s_byLeft.Count(), right, [&] (const CAgentTextAvoid * t, float x) { return leftOf(t) < x; });
            for (CAgentTextAvoid ** q = from; q < to; ++q) {
                CAgentTextAvoid * p = *q;
                if (p->m_rank < i && std::max(p->m_rect.left, left) < std::min(p->m_rect.right, right))
                    s_below.ArrayAdd(p);
            }
        }
        CAgentTextAvoid ** below = s_below.Ptr();
        std::sort(below, below + s_below.Count(), [] (const CAgentTextAvoid * a, const CAgentTextAvoid * b) { return a->m_rect.bottom < b->m_rect.bottom; });
        for (unsigned k = 0; k < s_below.Count(); ++k) {
            const CAgentTextAvoid * p = below[k];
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
