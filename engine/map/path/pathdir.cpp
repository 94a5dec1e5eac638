// The direction walk: straight through the trapezoids of the path maps,
// sliding along the walls it meets.
#include "engine/map/path/pathlocal.h"

#include "engine/event/event.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Walks from a start point in one direction for a given distance and writes the points where the
// path bends, changes map or ends to the caller's array. PathDir locates the start, fills a Walker
// and then alternates two phases: Straight crosses trapezoids until the distance is spent or Cross
// sets a barrier, and Slide follows the barriers that NextBarrier finds until the direction is
// free again. Both phases share the current point, map, trapezoid and remaining distance. The edge
// lines must match the current trapezoid whenever Straight starts. A phase that returns false
// makes PathDir report no points.
constexpr unsigned BOUND = 500;
constexpr unsigned OUTLINE_BOUND = 20;
// The bounds above nest (cycles of slides of barriers of outline steps):
// one walk's steps of every kind together are bounded too, so that a
// damaged map cannot hold the caller for billions of steps.
constexpr unsigned TOTAL_BOUND = 50000;
constexpr float INF = std::numeric_limits<float>::infinity();

// The edges are numbered clockwise with y growing upward, so (e + 2) % 4 is the opposite edge.
// EDGE_NONE is one past the last edge and must not index lines.
enum Edge : int {
    EDGE_TOP = 0,
    EDGE_RIGHT = 1,
    EDGE_BOTTOM = 2,
    EDGE_LEFT = 3,
    EDGES = 4,
    EDGE_NONE = 4
};

// Shared by all walks in the process: after the first bound message the later ones are dropped.
std::atomic<bool> s_boundLogged{ false };

// A start point and the full, not normalised, extent of an edge, so that a fraction of 0 to 1
// along it covers the edge.
struct Line {
    float x;
    float y;
    float dx;
    float dy;
};

// A stretch of wall. from and to run clockwise around the trapezoid, which puts the walkable
// inside to the right of vec; Slide relies on this to tell whether the direction points away from
// the wall.
struct Barrier {
    // 0 moving towards to, 1 towards from.
    uint32_t side;
    MathVec2 from;
    MathVec2 to;
    MathVec2 vec;
    uint32_t edge;
    uint32_t map;
    PathTrapezoid * trapezoid;
};

// The state of one walk. PathDir sets the path, data, position, direction and output before the
// first Straight; SetBarrier must have run before Slide.
struct Walker {
    PathState * m_path;
    const PathStaticData * data;
    Barrier barrier = {};
    // The end of a walk is tested with == 0, which works because the final steps assign a literal
    // 0 or subtract an equal value. Ray parameters are subtracted from it as distances, so dir has
    // to have a length of about 1.
    float remaining = 0;
    MathVec2 dir = {};
    Line lines[EDGES] = {};
    int exitEdge = EDGE_NONE;
    // Index into data->map, also written out as the plane of each point.
    uint32_t map = 0;
    AgentPoint * out = nullptr;
    unsigned count = 0;
    unsigned limit = 0;
    AgentPoint startCopy = {};
    MathVec2 cur = {};
    PathTrapezoid * m_trapezoid = nullptr;
    MapRect rect = {};
    // Not reset between phases, so it covers the whole walk.
    unsigned steps = 0;

    // Counts one step of any loop; false once the walk's budget is spent.
    bool Step () {
        if (++steps <= TOTAL_BOUND)
            return true;
        LogBound(TOTAL_BOUND);
        return false;
    }

    void LogBound (unsigned bound) {
        // During a replay the first test ends the expression, so the flag is not used up. exchange
        // returns the old value, which lets one thread through even when several hit a bound
        // together.
        if (PathIsReplaying() || s_boundLogged.exchange(true))
            return;
        LogMsg(1, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)  value < %d", (int)PathMapGetMissionId(), MathFloatBits(startCopy.x), MathFloatBits(startCopy.y), (int)startCopy.plane, MathFloatBits(dir.x), MathFloatBits(dir.y), (int)bound);
    }

    void Emit () {
        // Points beyond the limit are dropped silently while the walk itself goes on.
        if (count >= limit)
            return;
        // A point at the same place as the last one adds no entry. If the map has changed the last
        // entry is rewritten, so it names the map being entered; if only the trapezoid differs, it
        // stays as it was.
        if (count && out[count - 1].x == cur.x && out[count - 1].y == cur.y) {
            if (out[count - 1].plane != map)
                out[count - 1] = { cur.x, cur.y, map, PathPackTrapezoid(m_trapezoid) };
            return;
        }
        out[count++] = { cur.x, cur.y, map, PathPackTrapezoid(m_trapezoid) };
    }

    // Lays the four edges clockwise, each starting where the one before it ends. Has to run again
    // after m_trapezoid changes, or Intersect works on the edges of the old trapezoid.
    void SetLines () {
        const PathTrapezoid & t = *m_trapezoid;
        lines[EDGE_TOP] = { t.topLeft, t.topY, t.topRight - t.topLeft, 0 };
        lines[EDGE_RIGHT] = { t.topRight, t.topY, t.bottomRight - t.topRight, t.bottomY - t.topY };
        lines[EDGE_BOTTOM] = { t.bottomRight, t.bottomY, t.bottomLeft - t.bottomRight, 0 };
        lines[EDGE_LEFT] = { t.bottomLeft, t.bottomY, t.topLeft - t.bottomLeft, t.topY - t.bottomY };
    }

    // The ray from the current point meets edge e at t (along the ray) and
    // u (along the edge); false when parallel.
    bool Intersect (int e, float * t, float * u) const {
        const Line & l = lines[e];
        // The cross product of ray and edge; it is 0 for an edge of no length too. From (0,0) with
        // direction (1,0), a right edge from (10,5) to (10,-5) gives den -10, t = 10 and u = 0.5,
        // which is the middle of the edge.
        float den = dir.x * l.dy - dir.y * l.dx;
        if (den == 0)
            return false;
        float sx = l.x - cur.x;
        float sy = l.y - cur.y;
        *t = (sx * l.dy - sy * l.dx) / den;
        *u = (sx * dir.y - sy * dir.x) / den;
        return true;
    }

    const PathPortal * Portal (uint16_t index, uint32_t inMap) const {
        // A null result means a wall to both callers. A portal that is returned has a pair, so
        // they use it without a test.
        if (index == PATH_NO_PORTAL || inMap >= data->map.size())
            return nullptr;
        const PathMap & m = data->map[inMap];
        if (index >= m.portals.size())
            return nullptr;
        const PathPortal * p = &m.portals[index];
        // An unpaired portal, or one into a switched-off map, is a wall.
        if (!p->pair || (m_path->mapFlags[p->targetMap] & 1))
            return nullptr;
        return p;
    }

    void SetBarrier (MathVec2 from, MathVec2 to, int edge) {
        barrier.from = from;
        barrier.to = to;
        barrier.vec = { to.x - from.x, to.y - from.y };
        barrier.edge = edge;
        barrier.map = map;
        barrier.trapezoid = m_trapezoid;
        float len = std::sqrt(barrier.vec.x * barrier.vec.x + barrier.vec.y * barrier.vec.y);
        // The sign tells which end the direction leads to. For a top barrier from (0,100) to
        // (50,100) and direction (0.6,0.8) it is 0.6, so side 0 slides towards (50,100). A head-on
        // hit or a barrier of no length gives 0 and therefore side 1.
        float dot = len > 0 ? (barrier.vec.x * dir.x + barrier.vec.y * dir.y) / len : 0;
        barrier.side = dot > 0 ? 0 : 1;
    }

    // Enters n; returns whether it did.
    void Enter (PathTrapezoid * n, uint32_t newMap) {
        m_trapezoid = n;
        map = newMap;
        SetLines();
    }

    static void Overlap (float l0, float r0, float l1, float r1, float * lo, float * hi) {
        *lo = std::fmax(l0, l1);
        *hi = std::fmin(r0, r1);
    }

    // Crosses the exit edge: 1 entered a neighbour, 0 met a barrier.
    int Cross (int e) {
        PathTrapezoid & t = *m_trapezoid;
        float x = cur.x;
        if (e == EDGE_TOP || e == EDGE_BOTTOM) {
            bool top = e == EDGE_TOP;
            PathTrapezoid * n0 = top ? t.above[0] : t.below[0];
            PathTrapezoid * n1 = top ? t.above[1] : t.below[1];
            float left = top ? t.topLeft : t.bottomLeft;
            float right = top ? t.topRight : t.bottomRight;
            float y = top ? t.topY : t.bottomY;
            auto bar = [&] (float a, float b) {
                // Top barriers run left to right, bottom ones right to left.
                if (top)
                    SetBarrier({ a, y }, { b, y }, e);
                else
                    SetBarrier({ b, y }, { a, y }, e);
                return 0;
            };
            auto enter = [&] (PathTrapezoid * n) {
                float ny = top ? n->bottomY : n->topY;
                // A neighbour whose edge is not at the same height is only logged; it is entered
                // all the same.
                if (std::fabs(ny - y) >= 0.01f && !PathIsReplaying())
                    LogMsg(1, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)", (int)PathMapGetMissionId(), MathFloatBits(startCopy.x), MathFloatBits(startCopy.y), (int)startCopy.plane, MathFloatBits(dir.x), MathFloatBits(dir.y));
                Enter(n, map);
                return 1;
            };
            // The first slot empty means that the whole edge is wall.
            if (!n0)
                return bar(left, right);
            float lo0;
            float hi0;
            Overlap(left, right, top ? n0->bottomLeft : n0->topLeft, top ? n0->bottomRight : n0->topRight, &lo0, &hi0);
            // The neighbour may cover only part of the edge. With an edge from 0 to 100 and a
            // neighbour from 20 to 60, x = 10 meets the barrier 0 to 20, x = 80 the barrier 60 to
            // 100, and x = 20 enters.
            if (!n1) {
                if (x < lo0)
                    return bar(left, lo0);
                if (x > hi0)
                    return bar(hi0, right);
                return enter(n0);
            }
            float lo1;
            float hi1;
            Overlap(left, right, top ? n1->bottomLeft : n1->topLeft, top ? n1->bottomRight : n1->topRight, &lo1, &hi1);
            if (x < lo0)
                return bar(left, lo0);
            if (x > hi1)
                return bar(hi1, right);
            // Exactly where the two neighbours touch, the horizontal direction decides; the test
            // below would otherwise take the left one.
            if (x == hi0 && x == lo1)
                return enter(dir.x > 0 ? n1 : n0);
            if (x <= hi0)
                return enter(n0);
            if (x >= lo1)
                return enter(n1);
            // Between the two neighbours there is a gap, and the gap alone is the barrier.
            return bar(hi0, lo1);
        }
        bool leftSide = e == EDGE_LEFT;
        const PathPortal * portal = Portal(leftSide ? t.portalLeft : t.portalRight, map);
        if (portal) {
            const PathPortal & pair = *portal->pair;
            for (uint32_t i = 0; i < pair.trapezoidCount; ++i) {
                // Leaving on the left means entering through the candidate's right edge, and the
                // other way round. The first candidate that fits is taken.
                PathTrapezoid * n = pair.first[i];
                float ax = leftSide ? n->topRight : n->bottomLeft;
                float ay = leftSide ? n->topY : n->bottomY;
                float bx = leftSide ? n->bottomRight : n->topLeft;
                float by = leftSide ? n->bottomY : n->topY;
                float sx = bx - ax;
                float sy = by - ay;
                float len = sx * sx + sy * sy;
                // Projects the current point onto that edge as a fraction of its length. The
                // tolerance is relative: on an edge of length 100 a point up to 1 unit past either
                // end still fits. An edge of no length gives 0 and is accepted.
                float u = len > 0 ? ((cur.x - ax) * sx + (cur.y - ay) * sy) / len : 0;
                if (u >= -0.01f && u <= 1.01f) {
                    Enter(n, pair.ownMap);
                    // Follows Enter so that the point carries the new map and trapezoid.
                    Emit();
                    return 1;
                }
            }
        }
        // Reached without a usable portal, and also when no trapezoid behind the portal lies next
        // to the point. The whole side is then the barrier.
        if (leftSide)
            SetBarrier({ t.bottomLeft, t.bottomY }, { t.topLeft, t.topY }, e);
        else
            SetBarrier({ t.topRight, t.topY }, { t.bottomRight, t.bottomY }, e);
        return 0;
    }

    // Returns true either with remaining at 0 or with a barrier set for Slide, and false when a
    // bound is spent or no exit edge is found.
    bool Straight () {
        // After a slide the walk did not come in through an edge, so no edge may be skipped on the
        // first round.
        exitEdge = EDGE_NONE;
        for (unsigned crossings = 0;; ++crossings) {
            if (crossings > BOUND) {
                LogBound(BOUND);
                return false;
            }
            if (!Step())
                return false;
            // PathDir keeps dir.y away from 0, so its sign leaves just one horizontal edge to
            // test.
            int order[3] = { dir.y > 0 ? EDGE_TOP : EDGE_BOTTOM, EDGE_LEFT, EDGE_RIGHT };
            // The edge just entered through: after leaving by the top (0) it is the bottom (2). It
            // lies at the current point and must not be taken as the exit.
            int skip = exitEdge == EDGE_NONE ? EDGE_NONE : (exitEdge + 2) % 4;
            float best = -INF;
            int tie[3];
            unsigned ties = 0;
            for (int e : order) {
                float t;
                float u;
                if (e == skip || !Intersect(e, &t, &u) || u < -0.001f || u > 1.001f)
                    continue;
                // The exit is the farthest hit along the ray. Hits within 0.01 of the best count
                // as ties, which happens when the ray runs into a corner; three tested edges
                // cannot overfill tie.
                if (t > best + 0.01f) {
                    best = t;
                    tie[0] = e;
                    ties = 1;
                } else if (t >= best - 0.01f) {
                    tie[ties++] = e;
                }
            }
            // Rounding can leave the point slightly outside, so that the ray passes by every edge.
            // The edge missed by the smallest fraction of its length is used instead.
            if (!ties) {
                float least = INF;
                for (int e : order) {
                    float t;
                    float u;
                    if (e == skip || !Intersect(e, &t, &u))
                        continue;
                    float miss = u < -0.001f ? -0.001f - u : u > 1.001f ? u - 1.001f
                                                                        : 0;
                    if (miss < least) {
                        least = miss;
                        best = t;
                        tie[0] = e;
                        ties = 1;
                    }
                }
            }
            if (!ties)
                return false;
            int e = tie[0];
            if (ties > 1) {
                // The tied edges are weighed in edge order.
                for (unsigned i = 1; i < ties; ++i)
                    for (unsigned j = i; j > 0 && tie[j - 1] > tie[j]; --j)
                        std::swap(tie[j - 1], tie[j]);
                const PathTrapezoid & tr = *m_trapezoid;
                // Finds the corner nearest to the current point, first by height and then by x.
                // Each tied edge is then taken as pointing away from that corner, and the one that
                // agrees best with the direction wins.
                bool useTop = std::fabs(tr.topY - cur.y) < std::fabs(tr.bottomY - cur.y);
                float cy = useTop ? tr.topY : tr.bottomY;
                float l = useTop ? tr.topLeft : tr.bottomLeft;
                float r = useTop ? tr.topRight : tr.bottomRight;
                float cx = std::fabs(l - cur.x) < std::fabs(r - cur.x) ? l : r;
                float bestDot = -INF;
                e = EDGE_NONE;
                for (unsigned i = 0; i < ties; ++i) {
                    int te = tie[i];
                    // In a trapezoid of no height the sides have no real slope to weigh.
                    if (te == skip || (tr.topY == tr.bottomY && (te == EDGE_LEFT || te == EDGE_RIGHT)))
                        continue;
                    const Line & ln = lines[te];
                    float len = std::sqrt(ln.dx * ln.dx + ln.dy * ln.dy);
                    float ux = len > 0 ? ln.dx / len : 0;
                    float uy = len > 0 ? ln.dy / len : 0;
                    // An edge that does not start at the corner points towards it and is turned
                    // round. At a top right corner the top edge becomes (-1,0) and an upright
                    // right edge stays (0,-1); direction (0.6,0.8) scores -0.6 and -0.8, so the
                    // top is the exit.
                    if (!(std::fabs(ln.x - cx) <= 0.01f && std::fabs(ln.y - cy) <= 0.01f)) {
                        ux = -ux;
                        uy = -uy;
                    }
                    float dot = ux * dir.x + uy * dir.y;
                    if (dot > bestDot) {
                        bestDot = dot;
                        e = te;
                    }
                }
                // Every tied edge skipped: no exit edge.
                if (e == EDGE_NONE)
                    return false;
                float u;
                // best may belong to another tied edge. The result needs no test, as an edge gets
                // into tie only after it has intersected.
                Intersect(e, &best, &u);
            }
            exitEdge = e;
            // The exit point.
            const PathTrapezoid & tr = *m_trapezoid;
            float t = best;
            MathVec2 exit;
            bool clamped = false;
            // The height is copied from the edge and x is held between its ends, so rounding does
            // not carry the point off the trapezoid.
            if (e == EDGE_TOP || e == EDGE_BOTTOM) {
                float l = e == EDGE_TOP ? tr.topLeft : tr.bottomLeft;
                float r = e == EDGE_TOP ? tr.topRight : tr.bottomRight;
                float x = cur.x + t * dir.x;
                float cx = std::fmin(std::fmax(x, l), r);
                clamped = cx != x;
                exit = { cx, e == EDGE_TOP ? tr.topY : tr.bottomY };
            } else {
                exit = { cur.x + t * dir.x, cur.y + t * dir.y };
                // A hit beyond the end of a side snaps to the corner. The distance is then
                // measured again from the clamped point.
                if (exit.y > tr.topY) {
                    exit = { e == EDGE_LEFT ? tr.topLeft : tr.topRight, tr.topY };
                    clamped = true;
                } else if (exit.y < tr.bottomY) {
                    exit = { e == EDGE_LEFT ? tr.bottomLeft : tr.bottomRight, tr.bottomY };
                    clamped = true;
                }
            }
            if (clamped)
                t = std::hypot(exit.x - cur.x, exit.y - cur.y);
            else if (t < 0)
                t = 0;
            // The distance ends inside this trapezoid. When both are equal the point goes on to
            // the edge, but the edge is not crossed.
            if (t > remaining) {
                cur = { cur.x + remaining * dir.x, cur.y + remaining * dir.y };
                remaining = 0;
            } else {
                cur = exit;
                remaining -= t;
            }
            if (remaining == 0) {
                // An end point more than 1024 outside the map rectangle is not written, though the
                // walk still counts as successful.
                if (cur.x >= rect.x0 - 1024 && cur.x < rect.x1 + 1024 && cur.y >= rect.y0 - 1024 && cur.y < rect.y1 + 1024)
                    Emit();
                return true;
            }
            if (!Cross(e)) {
                // The point of contact; Cross has already filled the barrier that Slide starts
                // from.
                Emit();
                return true;
            }
        }
    }

    // The outline search: the barrier after the current one's end.
    bool NextBarrier (Barrier * next) {
        // A copy, so the walker's barrier stays as it is while the search moves through
        // trapezoids. The side is kept for the whole search.
        Barrier c = barrier;
        PathTrapezoid * t = c.trapezoid;
        int s = (int)c.side;
        int e;
        switch (c.edge) {
            case EDGE_TOP:
                e = s == 0 ? EDGE_RIGHT : EDGE_LEFT;
                break;
            case EDGE_BOTTOM:
                e = s == 0 ? EDGE_LEFT : EDGE_RIGHT;
                break;
            case EDGE_RIGHT:
                // Side 0 goes on clockwise, from right to bottom. A bottom that is a single point
                // with nothing below is passed over and the left edge comes next; side 1 does the
                // same the other way round at the top.
                if (s == 0)
                    e = (!t->below[0] && t->bottomRight == t->bottomLeft) ? EDGE_LEFT : EDGE_BOTTOM;
                else
                    e = (!t->above[0] && t->topRight == t->topLeft) ? EDGE_LEFT : EDGE_TOP;
                break;
            default:
                if (s == 0)
                    e = (!t->above[0] && t->topRight == t->topLeft) ? EDGE_RIGHT : EDGE_TOP;
                else
                    e = (!t->below[0] && t->bottomRight == t->bottomLeft) ? EDGE_RIGHT : EDGE_BOTTOM;
                break;
        }
        // The edge to look at next after passing through an edge, by side. It keeps the search on
        // the same wall: with side 0 the wall is on the left, so going up through the top leads to
        // the left edge of the trapezoid above.
        static const int NEXT[4][2] = { { EDGE_LEFT, EDGE_RIGHT }, { EDGE_TOP, EDGE_BOTTOM }, { EDGE_RIGHT, EDGE_LEFT }, { EDGE_BOTTOM, EDGE_TOP } };
        const float x = cur.x;
        const float y = cur.y;
        auto yield = [&] (MathVec2 from, MathVec2 to, int edge) {
            *next = { (uint32_t)s, from, to, { to.x - from.x, to.y - from.y }, (uint32_t)edge, c.map, t };
            return true;
        };
        // Take a slide to x = 20 along a top edge from 0 to 100 whose neighbour starts at 20, with
        // side 0. The right edge is tried first, but the point is not at its corners, so the top
        // comes next. There x equals the neighbour's start, the search moves up into it, and its
        // left edge, met at the bottom corner, is the next barrier.
        for (unsigned walkerSteps = 0; walkerSteps <= OUTLINE_BOUND; ++walkerSteps) {
            if (c.map >= data->map.size() || !Step())
                return false;
            if (e == EDGE_TOP || e == EDGE_BOTTOM) {
                bool top = e == EDGE_TOP;
                PathTrapezoid * n0 = top ? t->above[0] : t->below[0];
                PathTrapezoid * n1 = top ? t->above[1] : t->below[1];
                float left = top ? t->topLeft : t->bottomLeft;
                float right = top ? t->topRight : t->bottomRight;
                float ey = top ? t->topY : t->bottomY;
                auto bar = [&] (float a, float b) { return top ? yield({ a, ey }, { b, ey }, e) : yield({ b, ey }, { a, ey }, e); };
                // The equality rules take the side as seen along the edge's
                // own direction: swapped on the bottom edge.
                int sa = top ? 1 : 0;
                int sb = top ? 0 : 1;
                if (!n0)
                    return bar(left, right);
                float lo0;
                float hi0;
                Overlap(left, right, top ? n0->bottomLeft : n0->topLeft, top ? n0->bottomRight : n0->topRight, &lo0, &hi0);
                PathTrapezoid * into;
                if (!n1) {
                    // At exactly lo0 the side decides: with a neighbour from 20 to 60 above an
                    // edge from 0, x = 20 gives the barrier 0 to 20 when moving left and enters
                    // the neighbour when moving right.
                    if (x < lo0 || (x == lo0 && s == sa && left < lo0))
                        return bar(left, lo0);
                    if (x > hi0 || (x == hi0 && s == sb && hi0 < right))
                        return bar(hi0, right);
                    into = n0;
                } else {
                    float lo1;
                    float hi1;
                    Overlap(left, right, top ? n1->bottomLeft : n1->topLeft, top ? n1->bottomRight : n1->topRight, &lo1, &hi1);
                    if (x < lo0 || (x == lo0 && s == sa && left < lo0))
                        return bar(left, lo0);
                    if (x > hi1 || (x == hi1 && s == sb && hi1 < right))
                        return bar(hi1, right);
                    bool afterHi0 = x > hi0 || (x == hi0 && s == sb);
                    bool beforeLo1 = x < lo1 || (x == lo1 && s == sa);
                    // In the gap between the neighbours, or at an end of it and moving into it.
                    // Two neighbours that touch leave no such place, and one of them is entered.
                    if (afterHi0 && beforeLo1)
                        return bar(hi0, lo1);
                    into = (x < hi0 || (x == hi0 && s == sa)) ? n0 : n1;
                }
                t = into;
                c.trapezoid = t;
                e = NEXT[top ? EDGE_TOP : EDGE_BOTTOM][s];
                continue;
            }
            bool leftSide = e == EDGE_LEFT;
            float topX = leftSide ? t->topLeft : t->topRight;
            float botX = leftSide ? t->bottomLeft : t->bottomRight;
            bool atTop = std::fabs(x - topX) <= 0.01f && std::fabs(y - t->topY) <= 0.01f;
            bool atBottom = std::fabs(x - botX) <= 0.01f && std::fabs(y - t->bottomY) <= 0.01f;
            // Only a side met at one of its corners can be the next wall. After a portal the same
            // edge is tested on the new trapezoid, and this step normally turns the search to its
            // top or bottom.
            if (!atTop && !atBottom) {
                e = NEXT[e][s];
                continue;
            }
            const PathPortal * portal = Portal(leftSide ? t->portalLeft : t->portalRight, c.map);
            PathTrapezoid * chosen = nullptr;
            if (portal) {
                const PathPortal & pair = *portal->pair;
                int strictSide = leftSide ? 1 : 0;
                PathTrapezoid * lastEqual = nullptr;
                for (uint32_t i = 0; i < pair.trapezoidCount && !chosen; ++i) {
                    PathTrapezoid * n = pair.first[i];
                    // Takes the first trapezoid whose bottom is below the point. One whose bottom
                    // is level with it is taken at once on the strict side, otherwise only if
                    // nothing lower is found. At y = 100 with bottoms 100 and 0 on a left edge,
                    // side 1 takes the first and side 0 the second.
                    if (n->bottomY < y || (s == strictSide && n->bottomY <= y))
                        chosen = n;
                    else if (n->bottomY == y)
                        lastEqual = n;
                }
                if (!chosen)
                    chosen = lastEqual;
            }
            // chosen is only set when there is a portal, so portal can be used here.
            if (chosen) {
                t = chosen;
                c.trapezoid = t;
                c.map = portal->pair->ownMap;
                continue;
            }
            if (leftSide)
                return yield({ t->bottomLeft, t->bottomY }, { t->topLeft, t->topY }, e);
            return yield({ t->topRight, t->topY }, { t->bottomRight, t->bottomY }, e);
        }
        LogBound(OUTLINE_BOUND);
        return false;
    }

    // Returns true when the distance is spent, when the walk is stuck or when the direction is
    // free again; the caller tells these apart by remaining. False means that a bound was spent or
    // no next barrier was found.
    bool Slide () {
        for (unsigned barriers = 0;; ++barriers) {
            if (barriers > BOUND) {
                LogBound(BOUND);
                return false;
            }
            if (!Step())
                return false;
            MathVec2 end = barrier.side == 0 ? barrier.to : barrier.from;
            float d = std::hypot(end.x - cur.x, end.y - cur.y);
            bool horizontal = barrier.edge == EDGE_TOP || barrier.edge == EDGE_BOTTOM;
            // The barrier is longer than the distance left: with 30 left of 120, the point moves a
            // quarter of the way. On a horizontal barrier y is not touched, so it stays exactly on
            // the edge.
            if (d > remaining) {
                float f = d > 0 ? remaining / d : 0;
                cur.x += (end.x - cur.x) * f;
                if (!horizontal)
                    cur.y += (end.y - cur.y) * f;
                remaining = 0;
            } else {
                cur.x = end.x;
                if (!horizontal)
                    cur.y = end.y;
                remaining -= d;
            }
            if (remaining == 0) {
                Emit();
                return true;
            }
            Barrier nextBarrier;
            unsigned zeros = 0;
            for (;;) {
                if (!NextBarrier(&nextBarrier))
                    return false;
                if (nextBarrier.vec.x != 0 || nextBarrier.vec.y != 0)
                    break;
                if (++zeros > BOUND) {
                    LogBound(BOUND);
                    return false;
                }
                // Steps over a barrier of no length without moving the point; the next search has
                // to start from it, or it would find the same one again.
                barrier = nextBarrier;
            }
            float len2 = nextBarrier.vec.x * nextBarrier.vec.x + nextBarrier.vec.y * nextBarrier.vec.y;
            // Barriers shorter than 0.01 have no reliable direction, so they are followed without
            // a decision.
            if (len2 >= 0.0001f) {
                float len = std::sqrt(len2);
                float ux = nextBarrier.vec.x / len;
                float uy = nextBarrier.vec.y / len;
                bool leave = false;
                bool stop = false;
                // How far sliding along the next barrier agrees with the direction. Side 1 travels
                // from to back to from, hence the sign.
                float dot = (ux * dir.x + uy * dir.y) * (nextBarrier.side == 1 ? -1.0f : 1.0f);
                // Negative when the direction points to the right of the barrier, into the
                // trapezoid. On a top barrier (1,0), direction (0.6,-0.8) gives -0.8 and the walk
                // leaves the wall. If it presses against the wall and sliding would lead
                // backwards, the walk is stuck. On another map it also leaves, so that Straight
                // starts again there.
                if (ux * dir.y - uy * dir.x < 0)
                    leave = true;
                else if (dot < 0)
                    stop = true;
                else if (nextBarrier.map != map)
                    leave = true;
                if (leave || stop) {
                    // Emit writes map and trapezoid, so both are set before it.
                    map = nextBarrier.map;
                    m_trapezoid = nextBarrier.trapezoid;
                    Emit();
                    if (leave)
                        SetLines();
                    else
                        remaining = 0;
                    return true;
                }
            }
            // The cross product is 0 when the walls are in line, so a straight wall made of
            // several pieces adds no points between them.
            if (nextBarrier.vec.x * barrier.vec.y - nextBarrier.vec.y * barrier.vec.x != 0) {
                map = nextBarrier.map;
                m_trapezoid = nextBarrier.trapezoid;
                Emit();
            }
            barrier = nextBarrier;
        }
    }
};

} // namespace

// The count is written only at the end. On a failure it stays 0, even though pathArray may already
// hold points.
void PathDir (PathState * state, const AgentPoint & start, const MathVec2 & direction, float distance, bool stopAtBarrier, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]) {
    *pathCount = 0;
    PathPoint located;
    if (!PathLocatePoint(state, start, &located))
        return;
    Walker w;
    w.m_path = state;
    w.data = state->staticData;
    w.startCopy = start;
    w.cur = { located.x, located.y };
    w.map = located.plane;
    w.m_trapezoid = located.trapezoid;
    PathMapGetRect(&w.rect);
    const float NEAR_ONE = 0.999999f;
    MathVec2 d = direction;
    // Keeps both components away from 0 so that the ray is not parallel to a horizontal or upright
    // edge. (1,0) becomes (0.999999, 0.001). The sign of the small component is lost, and (0,0)
    // walks towards negative x.
    if (std::fabs(d.y) < 0.001f)
        d = { d.x > 0 ? NEAR_ONE : -NEAR_ONE, 0.001f };
    else if (std::fabs(d.x) < 0.001f)
        d = { 0.001f, d.y > 0 ? NEAR_ONE : -NEAR_ONE };
    w.dir = d;
    // A negative distance is walked as given (backwards, within the start's
    // trapezoid); one that is not a number walks nothing.
    w.remaining = std::isnan(distance) ? 0 : distance;
    w.out = pathArray;
    w.limit = maxCount;
    // Has to follow the assignment of m_trapezoid and come before Straight.
    w.SetLines();
    if (!w.Straight())
        return;
    // When the walk is to stop at a barrier, Straight has already written the point of contact as
    // the last one.
    if (!stopAtBarrier) {
        PathTrapezoid * previous = nullptr;
        for (unsigned cycles = 0;; ++cycles) {
            // Ending in the trapezoid from which the last slide began means no progress, so the
            // walk stops there and keeps its points.
            if (w.remaining == 0 || w.m_trapezoid == previous)
                break;
            if (cycles >= BOUND) {
                w.LogBound(BOUND);
                return;
            }
            previous = w.m_trapezoid;
            if (!w.Slide())
                return;
            if (w.remaining == 0)
                break;
            // Slide has left the wall and set the lines of the new trapezoid, so the straight walk
            // can go on from there.
            if (!w.Straight())
                return;
        }
    }
    *pathCount = w.count;
}
