// Point location over the path maps, the A* over trapezoids and the funnel
// walk through the corridor it finds.
#include "engine/map/path/pathlocal.h"

#include "engine/event/event.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bounds the nodes popped in one look-up of FindTrapezoid or FindBufferTrapezoid; both answer null
// once it is reached. PathStartTrapezoid derives its node count test from it.
constexpr unsigned LOOKUP_LIMIT = 49999;
// Counts every pass of the PathFind loop, including the passes repeated after the apex moves, so a
// long corridor with many turns uses it up faster than its node count suggests.
constexpr unsigned FUNNEL_LIMIT = 3000;
// The reach of the buffered look-up in map units. It serves as slack on both sides of each branch
// node and, squared, as the cut-off for a trapezoid's distance.
constexpr float BUFFER = 50;
constexpr float INF = std::numeric_limits<float>::infinity();

// The squared length of (dx, dy) in double precision: its root rounded to
// single precision is the length std::hypot gives for finite values,
// without its library call and class tests.
double LengthSq (float dx, float dy) {
    // Widening comes before the multiplication: the square of a float fits a double exactly, so
    // only the final sum is rounded.
    const double x = dx;
    const double y = dy;
    return x * x + y * y;
}

float DistSqSegment (float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax;
    float dy = by - ay;
    float len = dx * dx + dy * dy;
    // The position of p's projection along the segment, 0 at a and 1 at b. A zero-length segment
    // uses a. With a = (0,0), b = (10,0) and p = (13,4), t is 1.3, is held to 1, and the result is
    // 9 + 16 = 25.
    float t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    float ex = ax + t * dx - px;
    float ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

// Whether p lies inside t at least INSIDE_MARGIN from the lines of its four
// edges, in double precision: far beyond what rounding moves in the
// single-precision tests of PathTrapezoidContains and
// PathTrapezoidDistSq, whatever precision those are evaluated in.
constexpr double INSIDE_MARGIN = 0.1;

bool ClearlyInside (const AgentPoint & p, const PathTrapezoid & t) {
    const double px = p.x;
    const double py = p.y;
    // Written as a negated >= so that a NaN coordinate counts as not inside.
    if (!(t.topY - py >= INSIDE_MARGIN && py - t.bottomY >= INSIDE_MARGIN))
        return false;
    const double ly = (double)t.bottomY - t.topY;
    const double lx = (double)t.bottomLeft - t.topLeft;
    // The cross product is the distance from the left side's line times the side's length,
    // positive to the east because ly is negative. For a side from (0,10) to (0,0) and p = (3,5)
    // it is 30, which is 3 times the length 10. Scaling the margin by the length avoids a division
    // by zero.
    const double left = (py - t.topY) * lx - (px - t.topLeft) * ly;
    if (!(left >= INSIDE_MARGIN * std::sqrt(lx * lx + ly * ly)))
        return false;
    const double rx = (double)t.bottomRight - t.topRight;
    // The same product for the right side is negative inside, hence the sign change in the return.
    const double right = (py - t.topY) * rx - (px - t.topRight) * ly;
    return -right >= INSIDE_MARGIN * std::sqrt(rx * rx + ly * ly);
}

} // namespace

// The top and bottom edges are excluded while points exactly on a slanted side are included, so a
// point on a side shared by two trapezoids passes for both. A trapezoid without height contains
// nothing.
bool PathTrapezoidContains (const MathVec2 & p, const PathTrapezoid & t) {
    if (!(t.topY > p.y && p.y > t.bottomY))
        return false;
    // Left side from top-left to bottom-left: the point must not lie to its
    // left (west); the right side likewise to the east.
    float lx = t.bottomLeft - t.topLeft;
    float ly = t.bottomY - t.topY;
    if ((p.y - t.topY) * lx - (p.x - t.topLeft) * ly < 0)
        return false;
    float rx = t.bottomRight - t.topRight;
    if ((p.y - t.topY) * rx - (p.x - t.topRight) * ly > 0)
        return false;
    return true;
}

// Zero does not imply PathTrapezoidContains: a point on the top or bottom edge fails that test,
// yet its distance to the edge can still come out as 0.
float PathTrapezoidDistSq (const MathVec2 & p, const PathTrapezoid & t) {
    if (PathTrapezoidContains(p, t))
        return 0;
    float d = DistSqSegment(p.x, p.y, t.topLeft, t.topY, t.topRight, t.topY);
    d = std::min(d, DistSqSegment(p.x, p.y, t.topRight, t.topY, t.bottomRight, t.bottomY));
    d = std::min(d, DistSqSegment(p.x, p.y, t.bottomRight, t.bottomY, t.bottomLeft, t.bottomY));
    d = std::min(d, DistSqSegment(p.x, p.y, t.bottomLeft, t.bottomY, t.topLeft, t.topY));
    return d;
}

// Walks the plane's look-up graph depth first on the stack kept in the state, and returns the
// trapezoid of the first sink it reaches, without checking that the point lies in it. A plane
// outside the map list gives null.
PathTrapezoid * FindTrapezoid (PathState * state, const AgentPoint & point) {
    const PathStaticData & data = *state->staticData;
    if (point.plane >= data.map.size())
        return nullptr;
    std::vector<PathLocNode *> & stack = state->stack;
    stack.clear();
    stack.push_back(data.map[point.plane].root);
    for (unsigned loops = 0; !stack.empty(); ++loops) {
        if (loops >= LOOKUP_LIMIT) {
            LogMsg(1, "Path: FindTrapezoid loop count exceeded");
            stack.clear();
            return nullptr;
        }
        PathLocNode * node = stack.back();
        stack.pop_back();
        // A null child is a dead end, not a failure: the other branch of an earlier tie may still
        // be on the stack.
        if (!node)
            continue;
        if (node->type == SINK_NODE) {
            stack.clear();
            return node->trapezoid;
        }
        if (node->type == Y_NODE) {
            // Points are ordered by y and then by x, so at equal height a larger x counts as above
            // and goes to child 0.
            if (point.y > node->y || (point.y == node->y && point.x > node->x))
                stack.push_back(node->child[0]);
            else if (point.y < node->y || point.x < node->x)
                stack.push_back(node->child[1]);
            else {
                // The point coincides with the node's point, so both sides are candidates. The
                // last one pushed is popped first, which makes child 0 the preferred branch.
                stack.push_back(node->child[1]);
                stack.push_back(node->child[0]);
            }
        } else {
            // The sign tells on which side of the line through the node the point lies. For
            // direction (0,-1) and a point 2 east of the node, c is 2 and the walk takes child 1.
            float c = (point.y - node->y) * node->dx - (point.x - node->x) * node->dy;
            if (c > 0)
                stack.push_back(node->child[1]);
            else if (c < 0)
                stack.push_back(node->child[0]);
            else {
                // On the line itself both sides are kept, with child 1 on top of the stack and so
                // tried first.
                stack.push_back(node->child[0]);
                stack.push_back(node->child[1]);
            }
        }
    }
    return nullptr;
}

// Finds the nearest trapezoid closer than BUFFER, or one at distance 0 as soon as it is met.
// Unlike FindTrapezoid it follows both branches near a dividing line and measures each sink. It
// uses the shared stack and node cache, so both must be emptied on the way out.
PathTrapezoid * FindBufferTrapezoid (PathState * state, const AgentPoint & point) {
    const PathStaticData & data = *state->staticData;
    if (point.plane >= data.map.size())
        return nullptr;
    std::vector<PathLocNode *> & stack = state->stack;
    IdCache & cache = state->nodeCache;
    stack.clear();
    stack.push_back(data.map[point.plane].root);
    PathTrapezoid * best = nullptr;
    float bestDist = INF;
    const MathVec2 p = { point.x, point.y };
    for (unsigned loops = 0; !stack.empty(); ++loops) {
        if (loops >= LOOKUP_LIMIT) {
            LogMsg(1, "Path: FindBufferTrapezoid loop count exceeded");
            // The nearest trapezoid so far is dropped: a walk cut short cannot tell whether a
            // closer one remains.
            best = nullptr;
            break;
        }
        PathLocNode * node = stack.back();
        stack.pop_back();
        // Several parents can lead to the same node, and the cache of visited ids makes sure each
        // is expanded once per look-up.
        if (!node || IdCacheContains(cache, node->id))
            continue;
        // The cache grows as it fills: a look-up may visit every node.
        IdCacheAddArray(&cache, 1, &node->id);
        if (node->type == SINK_NODE) {
            float d2 = PathTrapezoidDistSq(p, *node->trapezoid);
            // Nothing can be nearer than 0, so the walk ends here. It leaves by break so that the
            // clean-up below the loop still runs.
            if (d2 == 0) {
                best = node->trapezoid;
                break;
            }
            // The strict comparison keeps the first trapezoid met among equals, and one at exactly
            // 50 is too far.
            if (d2 < bestDist && d2 < BUFFER * BUFFER) {
                bestDist = d2;
                best = node->trapezoid;
            }
        } else if (node->type == Y_NODE) {
            // With d = 60 only child 0 can matter, with d = -60 only child 1. With d = 30 both are
            // pushed, and child 0, on the point's own side, is visited first.
            float d = point.y - node->y;
            if (d > BUFFER)
                stack.push_back(node->child[0]);
            else {
                stack.push_back(node->child[1]);
                if (d >= -BUFFER)
                    stack.push_back(node->child[0]);
            }
        } else {
            // Dividing by the length turns the cross product into a distance that can be compared
            // with BUFFER. A node without direction gives 0, which keeps both branches.
            float len = std::sqrt(node->dx * node->dx + node->dy * node->dy);
            float e = len > 0 ? ((point.y - node->y) * node->dx - (point.x - node->x) * node->dy) / len : 0;
            if (e > BUFFER)
                stack.push_back(node->child[1]);
            else {
                stack.push_back(node->child[0]);
                if (e >= -BUFFER)
                    stack.push_back(node->child[1]);
            }
        }
    }
    stack.clear();
    IdCacheClear(&cache);
    return best;
}

// Fills located on every return: the point unchanged when FindTrapezoid finds a trapezoid, the
// nearest border point when only the buffered look-up does, and the input with a null trapezoid
// when neither does. PathSearch relies on the last case, as it ignores the return value.
PathTrapezoid * PathLocatePoint (PathState * state, const AgentPoint & point, PathPoint * located) {
    *located = { point.x, point.y, point.plane, nullptr };
    PathTrapezoid * t = FindTrapezoid(state, point);
    if (t) {
        located->trapezoid = t;
        return t;
    }
    t = FindBufferTrapezoid(state, point);
    if (!t)
        return nullptr;
    float best = INF;
    float bx = point.x;
    float by = point.y;
    // std::clamp needs ordered bounds, so an edge with no width falls back to its left corner.
    auto horizontal = [&] (float left, float right, float y) {
        float x = right > left ? std::clamp(point.x, left, right) : left;
        float d = (x - point.x) * (x - point.x) + (y - point.y) * (y - point.y);
        // Only a strictly smaller distance replaces the choice, so ties go to the edge tried
        // first: top, bottom, right, then left.
        if (d < best) {
            best = d;
            bx = x;
            by = y;
        }
    };
    auto side = [&] (float ax, float ay, float cx, float cy) {
        float dx = cx - ax;
        float dy = cy - ay;
        float len = dx * dx + dy * dy;
        float u = len > 0 ? std::clamp(((point.x - ax) * dx + (point.y - ay) * dy) / len, 0.0f, 1.0f) : 0;
        float x = ax + u * dx;
        float y = ay + u * dy;
        float d = (x - point.x) * (x - point.x) + (y - point.y) * (y - point.y);
        if (d < best) {
            best = d;
            bx = x;
            by = y;
        }
    };
    horizontal(t->topLeft, t->topRight, t->topY);
    horizontal(t->bottomLeft, t->bottomRight, t->bottomY);
    float tl = t->topLeft;
    float tr = t->topRight;
    float bl = t->bottomLeft;
    float br = t->bottomRight;
    // The slanted sides are moved inwards by 0.01 at each end, so a point snapped to them does not
    // land on the border itself: corners at 5 and 9 become 5.01 and 8.99. An edge narrower than
    // 0.02 stays as it is, since its ends would pass each other.
    if (tr - tl >= 0.02f) {
        tl += 0.01f;
        tr -= 0.01f;
    }
    if (br - bl >= 0.02f) {
        bl += 0.01f;
        br -= 0.01f;
    }
    side(tr, t->topY, br, t->bottomY);
    side(tl, t->topY, bl, t->bottomY);
    *located = { bx, by, point.plane, t };
    return t;
}

// The start's trapezoid, FindBufferTrapezoid's answer. A start well inside
// the trapezoid that FindTrapezoid finds has that one for its answer
// without the buffered walk: the trapezoids of a path map do not overlap,
// so it is the only one at distance 0, and the buffered walk, which takes
// every branch the exact one takes, reaches it. It does so within its
// entry bound while the map has fewer than half that many nodes.
PathTrapezoid * PathStartTrapezoid (PathState * state, const AgentPoint & start) {
    const PathStaticData & data = *state->staticData;
    // Each node is expanded once and pushes at most two children, so with the root at most 2 *
    // 24999 + 1 = 49999 entries are popped, which just fits LOOKUP_LIMIT.
    if (start.plane < data.map.size() && data.map[start.plane].nodes.size() <= (LOOKUP_LIMIT - 1) / 2) {
        PathTrapezoid * t = FindTrapezoid(state, start);
        if (t && ClearlyInside(start, *t))
            return t;
    }
    return FindBufferTrapezoid(state, start);
}

// The search and the funnel walk.
namespace {

// One A* run, with a single node per trapezoid. PathSearch fills the fields by position, so their
// order matters.
struct Search {
    PathState * state;
    PathStaticData * data;
    PathPoint start;
    PathPoint goal;
    // Relax drops a step once the length travelled reaches this value.
    float maxDist;

    // Null means the trapezoid has not been reached in this search. That holds only because
    // PathSearch clears the entries it used before it returns.
    IPath::PathNode * Node (PathTrapezoid * t) { return state->nodeTable[t->id]; }

    // Offers a way into n from k at the point x. The cost grows by the straight line between the
    // two crossing points, so it depends on where the expanders place x, and the estimate is the
    // distance from the goal to the nearer of n's top and bottom edges.
    void Relax (IPath::PathNode * k, PathTrapezoid * n, const PathPoint & x) {
        IPath::PathNode * existing = Node(n);
        if (existing && existing->closed)
            return;
        float gx = x.x - k->crossing.x;
        float gy = x.y - k->crossing.y;
        float g = k->g + std::sqrt(gx * gx + gy * gy);
        // The inner max keeps the clamp bounds in order when an edge's right end is left of its
        // left end.
        float topX = std::clamp(goal.x, n->topLeft, std::max(n->topLeft, n->topRight));
        float botX = std::clamp(goal.x, n->bottomLeft, std::max(n->bottomLeft, n->bottomRight));
        // The nearer of the two edges' points: both roundings are monotonic,
        // so the root of the smaller square is the smaller length.
        float h = (float)std::sqrt(std::min(LengthSq(goal.x - topX, goal.y - n->topY), LengthSq(goal.x - botX, goal.y - n->bottomY)));
        // A trapezoid level with the goal gets a slightly lower estimate and so precedes an
        // otherwise equal one. The estimate may fall to -0.01.
        if (n->bottomY <= goal.y && goal.y <= n->topY)
            h -= 0.01f;
        // The negated form also drops a NaN cost.
        if (!(g < maxDist))
            return;
        float f = g + h;
        IPath::PathNode * node = existing;
        if (!node) {
            if (state->pool.empty())
                node = new IPath::PathNode;
            else {
                node = state->pool.back();
                state->pool.pop_back();
            }
            state->nodeTable[n->id] = node;
            state->nodeList.push_back(node);
        } else if (f > -node->priority) {
            // The priority holds minus f, so its negation is the cost of the earlier way in. An
            // equal cost passes this test and replaces the earlier parent and crossing.
            return;
        } else if (node->link.IsLinked()) {
            // The node leaves the heap before its priority changes, because the heap's order is
            // built on the old value.
            state->open.PriqRemoveAt(node->link.m_index);
        }
        // A pooled node still carries values from an earlier search, so the fields the search
        // reads are set anew here.
        node->closed = 0;
        node->g = g;
        node->priority = -f;
        node->parent = k;
        // Child links are made later by ReverseChain, and only along the chosen path.
        node->child = nullptr;
        node->crossing = { x.x, x.y, x.plane, PathPackTrapezoid(n) };
        node->trapezoid = n;
        state->open.PriqAdd(node);
    }

    // Picks the crossing point on the stretch of horizontal edge that c and n share, and offers it
    // to Relax.
    void ExpandVertical (IPath::PathNode * k, PathTrapezoid * c, PathTrapezoid * n, bool up) {
        float lo;
        float hi;
        float y;
        if (up) {
            lo = std::max(c->topLeft, n->bottomLeft);
            hi = std::min(c->topRight, n->bottomRight);
            y = n->bottomY;
        } else {
            lo = std::max(c->bottomLeft, n->topLeft);
            hi = std::min(c->bottomRight, n->topRight);
            y = n->topY;
        }
        // Edges that do not overlap shrink to the single point lo, which keeps the clamps below
        // valid.
        if (hi < lo)
            hi = lo;
        const AgentPoint & p = k->crossing;
        // How far along the line from the last crossing to the goal the edge's height is met. From
        // (0,0) to (10,20) with y = 5, t is 0.25 and x is 2.5 before clamping. It is negative when
        // the edge lies away from the goal or the line is level.
        float t = goal.y != p.y ? (y - p.y) / (goal.y - p.y) : -1;
        float x;
        if (t >= 0)
            x = std::clamp(p.x + t * (goal.x - p.x), lo, hi);
        else
            x = 0.9f * std::clamp(p.x, lo, hi) + (1 - 0.9f) * std::clamp(goal.x, lo, hi);
        Relax(k, n, { x, y, p.plane, n });
    }

    // The window on the shared vertical side of c and n (a left portal of c
    // when left is set).
    static void PortalWindow (const PathTrapezoid * c, const PathTrapezoid * n, bool left, MathVec2 * upper, MathVec2 * lower) {
        float cTop = left ? c->topLeft : c->topRight;
        float cBottom = left ? c->bottomLeft : c->bottomRight;
        float nTop = left ? n->topRight : n->topLeft;
        float nBottom = left ? n->bottomRight : n->bottomLeft;
        *upper = c->topY < n->topY ? MathVec2{ cTop, c->topY } : MathVec2{ nTop, n->topY };
        *lower = c->bottomY > n->bottomY ? MathVec2{ cBottom, c->bottomY } : MathVec2{ nBottom, n->bottomY };
    }

    // Steps from c through a side portal into the trapezoids listed by the paired portal, and puts
    // the crossing on the target map.
    void ExpandPortal (IPath::PathNode * k, PathTrapezoid * c, uint16_t index, bool left) {
        if (index == PATH_NO_PORTAL)
            return;
        // Portal indices count within one map, so the map must be the one that k's crossing lies
        // on.
        const PathMap & map = data->map[k->crossing.plane];
        if (index >= map.portals.size())
            return;
        // The portal is also shut while the lowest flag bit of its target map is set in the state.
        const PathPortal & portal = map.portals[index];
        // An unpaired portal leads nowhere: it is a wall.
        if (portal.side == PATH_SIDE_NO_CROSS || !portal.pair || (state->mapFlags[portal.targetMap] & 1))
            return;
        const PathPortal & pair = *portal.pair;
        const AgentPoint & p = k->crossing;
        for (uint32_t i = 0; i < pair.trapezoidCount; ++i) {
            PathTrapezoid * n = pair.first[i];
            IPath::PathNode * existing = Node(n);
            if (existing && existing->closed)
                continue;
            MathVec2 upper;
            MathVec2 lower;
            PortalWindow(c, n, left, &upper, &lower);
            // Sides that do not overlap are skipped, while a window shrunk to a point is still
            // allowed.
            if (!(lower.y <= upper.y))
                continue;
            float sx = lower.x - upper.x;
            float sy = lower.y - upper.y;
            float mx = goal.x - p.x;
            float my = goal.y - p.y;
            float den = mx * sy - my * sx;
            float u = -1;
            // Where the line from the last crossing to the goal cuts the window, 0 at the upper
            // end and 1 at the lower. For a window from (5,10) to (5,0) and a line from (0,0) to
            // (10,10), u is (-50 + 100) / 100 = 0.5. The divisor is minus den, hence not zero
            // here.
            if (den != 0)
                u = ((p.x - upper.x) * my - (p.y - upper.y) * mx) / (sx * my - sy * mx);
            // A parallel line or a cut beyond the upper end uses the same 0.9 to 0.1 blend as
            // ExpandVertical, measured along the window. A cut beyond the lower end is held at 1.
            if (den == 0 || !(u >= 0)) {
                float len = sx * sx + sy * sy;
                auto proj = [&] (float x, float y) { return len > 0 ? std::clamp(((x - upper.x) * sx + (y - upper.y) * sy) / len, 0.0f, 1.0f) : 0.0f; };
                u = 0.9f * proj(p.x, p.y) + (1 - 0.9f) * proj(goal.x, goal.y);
            } else {
                u = std::min(u, 1.0f);
            }
            Relax(k, n, { upper.x + u * sx, upper.y + u * sy, portal.targetMap, n });
        }
    }
};

// side() of the funnel walk: a cross product with a dead zone.
float Side (float ax, float ay, float bx, float by) {
    // A zero vector is on neither side. The funnel depends on this: an unset side direction
    // accepts the first corner offered.
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0))
        return 0;
    float c = ax * by - ay * bx;
    if (std::fabs(c) < 0.01f)
        return 0;
    if (std::fabs(c) >= 1)
        return c;
    // Between 0.01 and 1 the product is judged by the sine of the angle, so long, nearly parallel
    // vectors count as aligned. (100,0) and (50,0.01) give 1 / 5000 after normalising if taken as
    // c = 1, whereas (1,0) and (1,0.5) give about 0.45 and keep c = 0.5.
    float la = std::sqrt(ax * ax + ay * ay);
    float lb = std::sqrt(bx * bx + by * by);
    return std::fabs(c / (la * lb)) < 0.01f ? 0 : c;
}

struct FunnelPoint {
    float x;
    float y;
    uint32_t map;
    PathTrapezoid * trapezoid;
    // How many portal crossings were pending when this corner was recorded. MoveApex uses it to
    // drop those that lie beyond the corner.
    unsigned crossings;
};

// The state of the string pulling: the last fixed corner, the two corners that bound the view from
// it, and the output. A direction of (0,0) marks a side that is not set yet.
struct Funnel {
    PathState * state;
    const PathStaticData * data;
    FunnelPoint apex;
    FunnelPoint left;
    FunnelPoint right;
    MathVec2 leftDir;
    MathVec2 rightDir;
    // The map of the trapezoid the walk has reached, used to look up portal indices. It changes at
    // a portal and goes back to the apex's map on a turn.
    uint32_t map;
    // No finite point equals infinity, so the first point passes the repeat test in Emit.
    float lastX = INF;
    float lastY = INF;
    uint32_t lastMap = 0xFFFFFFFF;
    AgentPoint * out;
    unsigned count = 0;
    unsigned limit;

    void Emit (float x, float y, uint32_t plane, PathTrapezoid * t) {
        if (x == lastX && y == lastY && plane == lastMap)
            return;
        lastX = x;
        lastY = y;
        lastMap = plane;
        // A full output keeps its first points as they are.
        if (count >= limit)
            return;
        // The same position on another plane replaces the previous entry: (5,5) on plane 0
        // followed by (5,5) on plane 1 leaves one entry, on plane 1.
        if (count && out[count - 1].x == x && out[count - 1].y == y) {
            out[count - 1] = { x, y, plane, PathPackTrapezoid(t) };
            return;
        }
        out[count++] = { x, y, plane, PathPackTrapezoid(t) };
    }

    // Writes the straight leg from the apex to q, with a point at each pending portal crossing so
    // that the output shows where the plane changes.
    void EmitRoute (const FunnelPoint & q) {
        for (const PathCrossing & c : state->crossings) {
            float x = c.x;
            float y = c.y;
            if (c.dx != 0 || c.dy != 0) {
                float mx = q.x - apex.x;
                float my = q.y - apex.y;
                float den = c.dx * my - c.dy * mx;
                // The position on the window where the leg cuts it, measured as in ExpandPortal. A
                // leg parallel to the window uses 0, its upper end.
                float u = den != 0 ? ((apex.x - c.x) * my - (apex.y - c.y) * mx) / den : 0;
                // Beyond the upper end the point stays at that end, which x and y already hold.
                if (u < -0.01f) {
                } else if (u > 1.01f) {
                    x += c.dx;
                    y += c.dy;
                } else {
                    x += u * c.dx;
                    y += u * c.dy;
                }
            }
            Emit(x, y, c.map, c.trapezoid);
        }
        // These crossings are now in the output and must not be written again for the next leg.
        state->crossings.clear();
        Emit(q.x, q.y, q.map, q.trapezoid);
    }

    // Makes p the apex after emitting the route to it.
    void MoveApex (const FunnelPoint & p) {
        // Crossings recorded after the corner belong to the route beyond it, and the walk records
        // them again once it has restarted.
        if (p.crossings < state->crossings.size())
            state->crossings.resize(p.crossings);
        EmitRoute(p);
        // The reference p may be the left or right member itself, so the apex is copied from it
        // before both are overwritten.
        apex = p;
        apex.crossings = 0;
        left = right = apex;
        map = apex.map;
        leftDir = rightDir = { 0, 0 };
    }
};

bool PortalListsTrapezoid (const PathPortal & portal, const PathTrapezoid * n) {
    if (!portal.pair)
        return false;
    for (uint32_t i = 0; i < portal.pair->trapezoidCount; ++i) {
        if (portal.pair->first[i] == n)
            return true;
    }
    return false;
}

// Pulls the corridor of child links, set up by ReverseChain, into a short path. It needs the node
// table still filled, because a turn looks up the corner's node there to walk on from it. The
// start point is the first apex and is not emitted by itself.
void PathFind (PathState * state, const PathPoint & start, const PathPoint & goal, IPath::PathNode * first, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]) {
    Funnel f{};
    f.state = state;
    f.data = state->staticData;
    f.apex = { start.x, start.y, start.plane, start.trapezoid, 0 };
    f.left = f.right = f.apex;
    f.leftDir = f.rightDir = { 0, 0 };
    f.map = start.plane;
    f.lastX = f.lastY = INF;
    f.lastMap = 0xFFFFFFFF;
    f.out = pathArray;
    f.limit = maxCount;
    state->crossings.clear();
    const FunnelPoint z = { goal.x, goal.y, goal.plane, goal.trapezoid, 0 };
    IPath::PathNode * k = first;
    unsigned steps = 0;
    for (;; ++steps) {
        if (steps >= FUNNEL_LIMIT) {
            if (!PathIsReplaying())
                LogMsg(1, "PathFind: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x,%d)", (int)PathMapGetMissionId(), MathFloatBits(start.x), MathFloatBits(start.y), (int)start.plane, MathFloatBits(goal.x), MathFloatBits(goal.y), (int)goal.plane);
            break;
        }
        IPath::PathNode * l = k->child;
        // After a turn the walk goes back to the trapezoid entered at the corner, because the
        // windows beyond it were judged from the old apex.
        auto restartAt = [&] (const FunnelPoint & p) {
            f.MoveApex(p);
            IPath::PathNode * node = p.trapezoid ? state->nodeTable[p.trapezoid->id] : nullptr;
            if (node)
                k = node;
        };
        if (!l || k->trapezoid == goal.trapezoid) {
            float vx = z.x - f.apex.x;
            float vy = z.y - f.apex.y;
            // A negative value means the goal lies outside the left side of the view, so the path
            // has to bend at the left corner first. The right side is the mirror case, and unset
            // sides let the leg run straight to the goal.
            if (Side(vx, vy, f.leftDir.x, f.leftDir.y) < 0) {
                restartAt(f.left);
                continue;
            }
            if (Side(vx, vy, f.rightDir.x, f.rightDir.y) > 0) {
                restartAt(f.right);
                continue;
            }
            f.EmitRoute(z);
            break;
        }
        PathTrapezoid * c = k->trapezoid;
        PathTrapezoid * n = l->trapezoid;
        float lx;
        float ly;
        float rx;
        float ry;
        // Left and right are taken in the direction of travel: going up, left is the smaller x;
        // going down, it is the larger one.
        if (n == c->above[0] || n == c->above[1]) {
            lx = std::max(c->topLeft, n->bottomLeft);
            rx = std::min(c->topRight, n->bottomRight);
            ly = ry = c->topY;
        } else if (n == c->below[0] || n == c->below[1]) {
            lx = std::min(c->bottomRight, n->topRight);
            rx = std::max(c->bottomLeft, n->topLeft);
            ly = ry = c->bottomY;
        } else {
            const PathMap & m = f.data->map[f.map];
            bool viaRight = c->portalRight != PATH_NO_PORTAL && c->portalRight < m.portals.size() && PortalListsTrapezoid(m.portals[c->portalRight], n);
            bool viaLeft = !viaRight && c->portalLeft != PATH_NO_PORTAL && c->portalLeft < m.portals.size() && PortalListsTrapezoid(m.portals[c->portalLeft], n);
            if (!viaRight && !viaLeft) {
                if (!PathIsReplaying())
                    LogMsg(1, "Next pathing trapezoid not found");
                break;
            }
            const PathPortal & portal = m.portals[viaRight ? c->portalRight : c->portalLeft];
            MathVec2 upper;
            MathVec2 lower;
            Search::PortalWindow(c, n, viaLeft, &upper, &lower);
            // Kept until the leg across it is known, as only then can EmitRoute tell where the
            // window is cut.
            state->crossings.push_back({ upper.x, upper.y, lower.x - upper.x, lower.y - upper.y, portal.targetMap, n });
            f.map = portal.targetMap;
            // Going east the upper end of the window is on the left, going west the lower end is.
            if (viaRight) {
                lx = upper.x;
                ly = upper.y;
                rx = lower.x;
                ry = lower.y;
            } else {
                lx = lower.x;
                ly = lower.y;
                rx = upper.x;
                ry = upper.y;
            }
        }
        // The funnel step.
        const unsigned crossings = (unsigned)state->crossings.size();
        // The new corners are held apart from the funnel, because a turn still needs the old left
        // and right.
        FunnelPoint candLeft = f.left;
        FunnelPoint candRight = f.right;
        MathVec2 candLeftDir = f.leftDir;
        MathVec2 candRightDir = f.rightDir;
        float nlx = lx - f.apex.x;
        float nly = ly - f.apex.y;
        float nrx = rx - f.apex.x;
        float nry = ry - f.apex.y;
        // A new left corner counts only if it does not widen the view; otherwise the old one
        // stays. The right corner follows the mirrored rule.
        if (Side(nlx, nly, f.leftDir.x, f.leftDir.y) >= 0) {
            candLeft = { lx, ly, f.map, n, crossings };
            candLeftDir = { nlx, nly };
        }
        if (Side(nrx, nry, f.rightDir.x, f.rightDir.y) <= 0) {
            candRight = { rx, ry, f.map, n, crossings };
            candRightDir = { nrx, nry };
        }
        // The sides have crossed, so no straight line from the apex passes both. With no left
        // direction yet there is no earlier view to cross.
        if ((f.leftDir.x != 0 || f.leftDir.y != 0) && Side(candLeft.x - f.apex.x, candLeft.y - f.apex.y, candRight.x - f.apex.x, candRight.y - f.apex.y) > 0) {
            // The left corner did not change, so the right side swung over it and the path bends
            // there. The next test is the mirror case.
            if (candLeft.x == f.left.x && candLeft.y == f.left.y) {
                restartAt(f.left);
            } else if (candRight.x == f.right.x && candRight.y == f.right.y) {
                restartAt(f.right);
            } else {
                float dl = (candLeft.x - f.apex.x) * (candLeft.x - f.apex.x) + (candLeft.y - f.apex.y) * (candLeft.y - f.apex.y);
                float dr = (candRight.x - f.apex.x) * (candRight.x - f.apex.x) + (candRight.y - f.apex.y) * (candRight.y - f.apex.y);
                // Both corners changed: the nearer new one decides the side, but the apex moves to
                // the old corner of that side. The current node is kept, so the same step is tried
                // again from there.
                f.MoveApex(dl < dr ? f.left : f.right);
            }
            continue;
        }
        f.left = candLeft;
        f.right = candRight;
        f.leftDir = candLeftDir;
        f.rightDir = candRightDir;
        // The walk advances only after the corners are accepted; every turn above skips this.
        k = l;
    }
    *pathCount = f.count;
}

// Turns the parent links, which run from the end to the start, into child links for PathFind. If C
// has parent B and B has parent A, then A leads to B, B to C, and C to null.
void ReverseChain (IPath::PathNode * last) {
    IPath::PathNode * next = nullptr;
    for (IPath::PathNode * node = last; node; node = node->parent) {
        node->child = next;
        next = node;
    }
}

} // namespace

// Runs the search and writes at most maxCount points. The count stays 0 if there is no room or no
// trapezoid near the start. Those early returns come before any node is taken, so they need none
// of the clean-up at the end.
void PathSearch (PathState * state, const AgentPoint & startIn, const AgentPoint & goalIn, float maxDist, unsigned maxCount, unsigned * pathCount, AgentPoint pathArray[]) {
    *pathCount = 0;
    if (!maxCount)
        return;
    Search s{ state, state->staticData, { startIn.x, startIn.y, startIn.plane, nullptr }, {}, maxDist };
    s.start.trapezoid = PathStartTrapezoid(state, startIn);
    if (!s.start.trapezoid)
        return;
    AgentPoint goalPoint = { goalIn.x, goalIn.y, goalIn.plane, 0 };
    // The goal may be left without a trapezoid. The search then runs until the heap is empty and
    // goes on to the fallback below.
    PathLocatePoint(state, goalPoint, &s.goal);
    // Within one trapezoid the way is straight, so the goal alone is the path.
    if (s.goal.trapezoid == s.start.trapezoid) {
        pathArray[0] = { s.goal.x, s.goal.y, s.goal.plane, PathPackTrapezoid(s.goal.trapezoid) };
        *pathCount = 1;
        return;
    }
    IPath::PathNode * startNode = state->pool.empty() ? new IPath::PathNode : state->pool.back();
    if (!state->pool.empty())
        state->pool.pop_back();
    *startNode = IPath::PathNode();
    startNode->crossing = { s.start.x, s.start.y, s.start.plane, PathPackTrapezoid(s.start.trapezoid) };
    startNode->trapezoid = s.start.trapezoid;
    state->nodeTable[s.start.trapezoid->id] = startNode;
    state->nodeList.push_back(startNode);
    state->open.PriqAdd(startNode);

    bool done = false;
    const MathVec2 g = { s.goal.x, s.goal.y };
    while (IPath::PathNode * k = state->open.PriqRoot()) {
        state->open.PriqRemoveAt(0);
        k->closed = 1;
        PathTrapezoid * c = k->trapezoid;
        // The goal is tested when its node is taken from the heap rather than when first reached,
        // so a cheaper way in can still replace an earlier one.
        if (c == s.goal.trapezoid) {
            ReverseChain(k);
            PathFind(state, s.start, s.goal, startNode, maxCount, pathCount, pathArray);
            done = true;
            break;
        }
        state->closedList.push_back(k);
        for (PathTrapezoid * n : c->above) {
            if (n)
                s.ExpandVertical(k, c, n, true);
        }
        for (PathTrapezoid * n : c->below) {
            if (n)
                s.ExpandVertical(k, c, n, false);
        }
        s.ExpandPortal(k, c, c->portalLeft, true);
        s.ExpandPortal(k, c, c->portalRight, false);
    }
    if (!done) {
        // The nearest of the closed trapezoids to the goal, the first in
        // the order they were closed among equals.
        IPath::PathNode * nearest = nullptr;
        float nearestDist = INF;
        for (IPath::PathNode * k : state->closedList) {
            float d = PathTrapezoidDistSq(g, *k->trapezoid);
            if (d < nearestDist) {
                nearestDist = d;
                nearest = k;
            }
        }
        // The goal's own trapezoid was not reached, but one that was reached covers the same x and
        // y, for instance on another plane. The path then ends there, on that trapezoid's plane.
        if (nearest && PathTrapezoidContains(g, *nearest->trapezoid)) {
            ReverseChain(nearest);
            PathPoint to = { s.goal.x, s.goal.y, nearest->crossing.plane, nearest->trapezoid };
            PathFind(state, s.start, to, startNode, maxCount, pathCount, pathArray);
        } else {
            // Otherwise the result is a walk by PathDir from the start towards the goal as the
            // caller gave it, not the snapped one. Equal points give a zero direction instead of a
            // division by zero.
            float dx = goalIn.x - startIn.x;
            float dy = goalIn.y - startIn.y;
            float len = std::sqrt(dx * dx + dy * dy);
            MathVec2 dir = len > 0 ? MathVec2{ dx / len, dy / len } : MathVec2{ 0, 0 };
            PathDir(state, startIn, dir, maxDist, true, maxCount, pathCount, pathArray);
        }
    }
    // Emptied from its last place, which moves no other node: the heap keeps
    // its capacity for the next search.
    for (unsigned i = state->open.Count(); i--;)
        state->open.PriqRemoveAt(i);
    // Runs after PathFind, which still reads the table. Clearing only the entries in use avoids a
    // pass over the whole table, and the nodes return to the pool for the next search to reuse.
    for (IPath::PathNode * node : state->nodeList) {
        state->nodeTable[node->trapezoid->id] = nullptr;
        state->pool.push_back(node);
    }
    state->nodeList.clear();
    state->closedList.clear();
}
