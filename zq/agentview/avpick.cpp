// Picking and target cycling.
#include "zq/agentview/avpick.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include "engine/gr/grtrans.h"
#include "engine/map/map.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"

#include <cmath>

namespace {

constexpr float TWO_PI = 6.28318531f;

// Plain pointers kept from one pick to the next, so a record must go through AvPickForget before
// it is destroyed.
TArray<AvAgent *> s_underCursor;

// The mask belongs to the records in s_cycleList; origin and facing are taken afresh by Begin at
// each step.
struct Cycle {
    AvAgent * current = nullptr;
    uint32_t mask = 0;
    MathVec2 origin = {};
    float facing = 0;
};
Cycle s_cycle;
// The records already visited, in the order walked. A record linked here is passed over by
// BestOutside.
TList<AvAgent> s_cycleList(LinkOffsetOf(&AvAgent::m_selectLink));

// fmod keeps the sign of its argument, so a negative remainder is moved up one turn: -1 becomes
// about 5.28.
float Wrap2Pi (float a) {
    a = std::fmod(a, TWO_PI);
    return a < 0 ? a + TWO_PI : a;
}

void Restart (uint32_t mask) {
    s_cycle.current = nullptr;
    s_cycle.mask = mask;
    while (AvAgent * record = s_cycleList.Head())
        record->m_selectLink.LinkUnlink();
}

// The step's start: a new mask restarts, and the focus record gives the
// origin; false without one.
bool Begin (uint32_t mask) {
    if (mask != s_cycle.mask)
        Restart(mask);
    AvAgent * focus = ManagerFindAgent(ManagerGetFocusAgent());
    if (!focus)
        return false;
    s_cycle.origin = { focus->GetPosition().x, focus->GetPosition().y };
    s_cycle.facing = Wrap2Pi(focus->GetAngle());
    return true;
}

// The candidate's score, or false when it does not qualify.
bool Score (AvAgent * record, float * score) {
    float w = 0;
    if (!record->FilterTest(s_cycle.mask, &w))
        return false;
    const float dx = record->GetPosition().x - s_cycle.origin.x;
    const float dy = record->GetPosition().y - s_cycle.origin.y;
    // The difference is folded to at most half a turn, so left and right count alike: facing 0
    // with a bearing of 1.57 wraps to 4.71 and folds back to 1.57.
    float a = Wrap2Pi(s_cycle.facing - Wrap2Pi(std::atan2(dy, dx)));
    if (a > TWO_PI / 2)
        a = TWO_PI - a;
    *score = a * AV_CYCLE_BEARING + std::sqrt(dx * dx + dy * dy) + w * AV_CYCLE_WEIGHT;
    return *score <= AV_CYCLE_MAX_SCORE;
}

// Depends on the origin, facing and mask of the latest Begin, as Score does.
bool Qualifies (AvAgent * record) {
    float score;
    return Score(record, &score);
}

// The best qualifying record not in the cycle list: the smallest score
// (largest with farthest), equal scores to the later id.
AvAgent * BestOutside (bool farthest) {
    AvAgent * best = nullptr;
    float bestScore = 0;
    for (unsigned id = 0; id < ManagerGetCount(); ++id) {
        AvAgent * record = ManagerFindAgent(id);
        float score;
        if (!record || record->m_selectLink.IsLinked() || !Score(record, &score))
            continue;
        if (!best || (farthest ? score >= bestScore : score <= bestScore)) {
            best = record;
            bestScore = score;
        }
    }
    return best;
}

AgentId Current () {
    return s_cycle.current ? s_cycle.current->GetAgent() : 0;
}

// Walks from start (excluded) in one direction: the first qualifying
// record is returned, the others met are unlinked.
AvAgent * WalkFrom (AvAgent * start, bool forward) {
    AvAgent * record = start;
    while (record) {
        // Read before the record may be unlinked, which would lose its neighbours.
        AvAgent * next = forward ? s_cycleList.ListNext(record) : s_cycleList.ListPrev(record);
        if (record != start) {
            if (Qualifies(record))
                return record;
            record->m_selectLink.LinkUnlink();
        }
        record = next;
    }
    return nullptr;
}

// Tries three sources in turn: the visited list beyond the current record, the best record not yet
// visited, then the list from its other end. After A, B and C with none left outside, forward
// gives A and then B; a step back from C gives B.
AgentId Step (uint32_t mask, bool forward) {
    if (!Begin(mask))
        return 0;
    if (s_cycle.current) {
        if (AvAgent * found = WalkFrom(s_cycle.current, forward)) {
            s_cycle.current = found;
            return Current();
        }
    }
    // Backward takes the farthest and links it at the head, so the list keeps one order for both
    // directions.
    if (AvAgent * best = BestOutside(!forward)) {
        if (forward)
            s_cycleList.ListLinkTail(best);
        else
            s_cycleList.ListLinkHead(best);
        s_cycle.current = best;
        return Current();
    }
    AvAgent * found = nullptr;
    if (s_cycle.current) {
        // WalkFrom has just unlinked all that lay beyond the current record, so the current one is
        // met last here. It is returned again if it alone qualifies; if none does, the current
        // target becomes null.
        for (AvAgent * record = forward ? s_cycleList.Head() : s_cycleList.ListTail(); record;) {
            AvAgent * next = forward ? s_cycleList.ListNext(record) : s_cycleList.ListPrev(record);
            if (Qualifies(record)) {
                found = record;
                break;
            }
            record->m_selectLink.LinkUnlink();
            record = next;
        }
    }
    if (found) {
        if (forward)
            s_cycleList.ListLinkTail(found);
        else
            s_cycleList.ListLinkHead(found);
    }
    s_cycle.current = found;
    return Current();
}

// The record's position through the view and the projection.
MathVec3 Project (const AvAgent * record) {
    MathVec3 p = record->GetPosition();
    GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &p);
    GrTransformPoints(GR_TRANSFORM_PROJECTION, false, 1, &p);
    return p;
}

// s is 1 or -1 and mirrors the screen, so one search serves both directions. With records at -0.5,
// 0.2 and 0.7 and the current at 0.2, s = 1 finds 0.7; from there nothing is ahead and the
// smallest key, -0.5, wraps around.
AgentId ScreenStep (uint32_t mask, float s) {
    if (!Begin(mask))
        return 0;
    float currentX = 0;
    if (s_cycle.current) {
        const MathVec3 p = Project(s_cycle.current);
        currentX = p.z >= 0 ? p.x / p.z : 0;
    }
    AvAgent * ahead = nullptr;
    AvAgent * wrap = nullptr;
    float aheadKey = 0, wrapKey = 0;
    for (unsigned id = 0; id < ManagerGetCount(); ++id) {
        AvAgent * record = ManagerFindAgent(id);
        if (!record || record == s_cycle.current || !Qualifies(record))
            continue;
        const MathVec3 p = Project(record);
        // Drops what is not in front of the view, before the divisions by z.
        if (p.z <= 0)
            continue;
        const float h = p.x / p.z, v = p.y / p.z;
        if (h < -1 || h > 1 || v < -1 || v > 1)
            continue;
        const float key = s * h;
        if (s * (h - currentX) > 0) {
            if (!ahead || key < aheadKey) {
                ahead = record;
                aheadKey = key;
            }
        } else if (!wrap || key < wrapKey) {
            wrap = record;
            wrapKey = key;
        }
    }
    if (AvAgent * found = ahead ? ahead : wrap) {
        // Moved to the tail so that CycleTargetPrevious can walk back through the screen picks.
        // When nothing is found the current target stays, unlike in Step.
        found->m_selectLink.LinkUnlink();
        s_cycleList.ListLinkTail(found);
        s_cycle.current = found;
    }
    return Current();
}

} // namespace

AgentId CycleTargetScreenNext (uint32_t mask) {
    return ScreenStep(mask, 1);
}

AgentId CycleTargetScreenPrevious (uint32_t mask) {
    return ScreenStep(mask, -1);
}

AgentId AvPickAgent (uint32_t mask, const MathVec2 & point) {
    MathVec3 nearPoint, farPoint;
    GrTransformUnproject(&nearPoint, point.x, point.y, false);
    GrTransformUnproject(&farPoint, point.x, point.y, true);
    MathVec3 r = MathSub3(farPoint, nearPoint);
    const float length = std::sqrt(MathDot3(r, r));
    // Points that coincide give no direction, and the division below needs a length above zero.
    if (!(length > 0))
        return 0;
    return AvPickAgentRay(mask, nearPoint, MathScale3(r, 1 / length));
}

AgentId AvPickAgentRay (uint32_t mask, const MathVec3 & o, const MathVec3 & r) {
    float limit = AV_PICK_LIMIT;
    float terrain;
    // Terrain in the way shortens the ray, so nothing beyond it is picked.
    if (MapIntersectTerrain(o, r, &terrain) && terrain < limit)
        limit = terrain;
    float minimum = 500;
    if (AvAgent * focus = ManagerFindAgent(ManagerGetFocusAgent())) {
        const MathVec3 d = MathSub3(focus->GetPosition(), o);
        // Hits must score beyond nine tenths of the distance to the focus agent, which passes over
        // records well in front of it: a focus 1000 away sets 900.
        minimum = 0.9f * std::sqrt(MathDot3(d, d));
    }
    const bool shown = ManagerAgentsShown();
    // The flag outlives the array: this loop takes it from records that no longer qualify, and the
    // loop below refills the array from the flags left. Entering and staying use different slacks.
    for (AvAgent * record : s_underCursor) {
        if (!(ManagerIsVisible(record) && record->FilterTest(mask, nullptr) && shown && record->IntersectCylinder(o, r, limit, AV_PICK_SLACK_STAY)))
            record->SetFlag(AV_FLAG_UNDER_CURSOR, false);
    }
    s_underCursor.ArraySetCount(0);

    float bestHit = limit, bestModel = limit;
    AvAgent * hitWinner = nullptr;
    AvAgent * modelWinner = nullptr;
    const TArray<HGrModel> & frameModels = ManagerGetFrameModels();
    for (unsigned id = 0; id < ManagerGetCount(); ++id) {
        AvAgent * record = ManagerFindAgent(id);
        float w = 0;
        if (!record || !ManagerIsVisible(record) || !record->FilterTest(mask, &w))
            continue;
        if (shown) {
            if (record->TestFlags(AV_FLAG_UNDER_CURSOR)) {
                s_underCursor.ArrayAdd(record);
            } else if (record->IntersectCylinder(o, r, limit, AV_PICK_SLACK_ENTER)) {
                s_underCursor.ArrayAdd(record);
                record->SetFlag(AV_FLAG_UNDER_CURSOR, true);
            }
        }
        float d = bestHit;
        if (record->HitTest(o, r, &d)) {
            // The filter's weight counts as extra distance, so a lighter record can win from
            // farther off. Equal scores go to the later id.
            const float s = std::min(w * AV_PICK_WEIGHT + d, limit);
            if (s > minimum && s <= bestHit) {
                bestHit = s;
                hitWinner = record;
            }
        }
        // A hit beats any drawn model at the end, so the model test is needed only while there is
        // no hit.
        if (hitWinner)
            continue;
        d = bestModel;
        bool any = false;
        const unsigned end = record->m_drawnModelStart + record->m_drawnModelCount;
        // The record's range indexes the frame's model list; the second bound stops it at the end
        // of that list.
        for (unsigned i = record->m_drawnModelStart; i < end && i < frameModels.Count(); ++i)
            any |= record->IntersectDrawnModel(frameModels[i], o, r, &d);
        if (any) {
            const float s = std::min(w * AV_PICK_WEIGHT + d, limit);
            // The focus minimum does not apply to drawn models; a score above 20 is enough.
            if (s > 20 && s <= bestModel) {
                bestModel = s;
                modelWinner = record;
            }
        }
    }
    AvAgent * winner = hitWinner ? hitWinner : modelWinner;
    return winner ? winner->GetAgent() : 0;
}

void AvPickForget (AvAgent * record) {
    for (unsigned i = 0; i < s_underCursor.Count(); ++i) {
        if (s_underCursor[i] == record) {
            // The order of the array carries no meaning, so the last entry fills the gap.
            s_underCursor[i] = s_underCursor[s_underCursor.Count() - 1];
            s_underCursor.ArraySetCount(s_underCursor.Count() - 1);
            return;
        }
    }
}

unsigned AvPickUnderCursorCount () {
    return s_underCursor.Count();
}

AgentId CycleTargetNearest (uint32_t mask) {
    // Begin restarts only on a changed mask, so the visited list is emptied here even when the
    // mask is the same.
    Restart(mask);
    if (!Begin(mask))
        return 0;
    AvAgent * best = nullptr;
    float bestScore = AV_CYCLE_MAX_SCORE;
    for (unsigned id = 0; id < ManagerGetCount(); ++id) {
        AvAgent * record = ManagerFindAgent(id);
        float score;
        // Strict, so equal scores go to the earlier id, and a score exactly at the maximum is not
        // taken although Score accepts it.
        if (record && Score(record, &score) && score < bestScore) {
            best = record;
            bestScore = score;
        }
    }
    if (best)
        s_cycleList.ListLinkTail(best);
    s_cycle.current = best;
    return Current();
}

AgentId CycleTargetNext (uint32_t mask) {
    return Step(mask, true);
}

AgentId CycleTargetPrevious (uint32_t mask) {
    return Step(mask, false);
}

void CycleTargetReset () {
    Restart(0);
}

// The record must be in the cycle list. If it is the current target, a later qualifying record
// takes over, or else an earlier one, or none.
void CycleTargetRemove (AvAgent * record) {
    ASSERT(record->m_selectLink.IsLinked());
    if (record == s_cycle.current) {
        AvAgent * found = WalkFrom(record, true);
        if (!found)
            found = WalkFrom(record, false);
        s_cycle.current = found;
    }
    // Comes last because WalkFrom finds the neighbours through this very link.
    record->m_selectLink.LinkUnlink();
}
