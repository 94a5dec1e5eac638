// The segment BSP: each stored segment's line splits its region in two;
// an inserted segment walks the regions it reaches and is stored in every
// empty slot among them.
#include "engine/map/path/pathbsp.h"

#include <algorithm>
#include <cmath>
#include <deque>

struct PathBspNode {
    PathBspSegment segment;
    PathBspNode * child[2];
};

struct PathBsp {
    uint32_t pathMap;
    // A deque, because push_back leaves the nodes already stored where they are: root and the
    // child pointers point into it, and a vector would move them as it grows.
    std::deque<PathBspNode> nodes;
    PathBspNode * root = nullptr;
};

PathBsp * PathBspCreate (uint32_t pathMap) {
    PathBsp * bsp = new PathBsp;
    bsp->pathMap = pathMap;
    return bsp;
}

void PathBspDestroy (PathBsp * bsp) {
    delete bsp;
}

// Solves s(t) = p(u) with cross products. For s from (10, 10) to (0, 0) and p from (0, 10) to (10,
// 0), c is 200 and both t and u are 100 / 200, so a new vertex is added at 0.5. The tests are
// exact, with no tolerance.
int PathBspCompare (const PathBspSegment & s, const PathBspSegment & p, std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * ranges, bool * crossed) {
    *crossed = false;
    const double wx = s.dx;
    const double wy = s.dy;
    const double vx = p.dx;
    const double vy = p.dy;
    const double c = wx * vy - wy * vx;
    // Relies on the first two answers being the ends t = 0 and t = 1: callers put those in first,
    // and the list is only appended to until PathBspFinish sorts it.
    auto clearEnd = [&] (double t) {
        (*answers)[t == 0 ? 0 : 1].vertex = false;
    };
    if (c == 0) {
        if ((p.x1 - s.x0) * wy == wx * (p.y1 - s.y0)) {
            if ((s.x0 == p.x0 && s.y0 == p.y0) || (s.x0 == p.x1 && s.y0 == p.y1))
                clearEnd(0);
            if ((s.x1 == p.x0 && s.y1 == p.y0) || (s.x1 == p.x1 && s.y1 == p.y1))
                clearEnd(1);
            // Dividing by the larger component keeps vertical and horizontal segments from
            // dividing by zero.
            const bool byX = std::fabs(wx) >= std::fabs(wy);
            auto param = [&] (double x, double y) { return byX ? (x - s.x0) / wx : (y - s.y0) / wy; };
            double t0 = param(p.x0, p.y0);
            double t1 = param(p.x1, p.y1);
            const double tmin = std::min(t0, t1);
            const double tmax = std::max(t0, t1);
            if (tmin > 0 && tmin < 1)
                answers->push_back({ tmin, false });
            if (tmax > 0 && tmax < 1)
                answers->push_back({ tmax, false });
            // A stretch that merely touches an end, such as 1 to 1.5, covers nothing of s and
            // gives no range.
            if (tmax > 0 && tmin < 1)
                ranges->push_back({ tmin, tmax });
        }
    } else {
        const double ox = p.x0 - s.x0;
        const double oy = p.y0 - s.y0;
        const double t = (ox * vy - oy * vx) / c;
        const double u = (ox * wy - oy * wx) / c;
        const bool uEnd = u == 0 || u == 1;
        if ((t == 0 || t == 1) && uEnd)
            clearEnd(t);
        else if (t > 0 && t < 1 && uEnd)
            answers->push_back({ t, false });
        else if (t > 0 && t < 1 && u > 0 && u < 1) {
            answers->push_back({ t, true });
            *crossed = true;
            return 2;
        }
    }
    // For p from (0, 10) to (0, 0), two ends at x = 5 both give 5 * -10 = -50, hence 0. An end
    // exactly on the line has no sign, so the result is 2 and the walk takes both children.
    const double d0 = (s.x0 - p.x0) * vy - (s.y0 - p.y0) * vx;
    const double d1 = (s.x1 - p.x0) * vy - (s.y1 - p.y0) * vx;
    if (d0 < 0 && d1 < 0)
        return 0;
    if (d0 > 0 && d1 > 0)
        return 1;
    return 2;
}

bool PathBspFinish (std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * ranges) {
    // Merge the covered ranges.
    std::sort(ranges->begin(), ranges->end(), [] (const PathBspRange & a, const PathBspRange & b) { return a.lo < b.lo; });
    std::vector<PathBspRange> merged;
    for (const PathBspRange & r : *ranges) {
        // Touching ranges join as well, so 0 to 0.5 and 0.5 to 1 count as full cover.
        if (!merged.empty() && r.lo <= merged.back().hi)
            merged.back().hi = std::max(merged.back().hi, r.hi);
        else
            merged.push_back(r);
    }
    *ranges = merged;
    for (const PathBspRange & r : merged) {
        if (r.lo <= 0 && r.hi >= 1) {
            answers->clear();
            return false;
        }
    }
    std::stable_sort(answers->begin(), answers->end(), [] (const PathBspAnswer & a, const PathBspAnswer & b) { return a.t < b.t; });
    std::vector<PathBspAnswer> kept;
    for (const PathBspAnswer & a : *answers) {
        bool inside = false;
        // The comparison is strict, so an answer on a range's border stays and still splits the
        // segment there.
        for (const PathBspRange & r : merged)
            inside = inside || (a.t > r.lo && a.t < r.hi);
        if (inside)
            continue;
        // One answer without a vertex is enough to clear it: 0.5 with and 0.5 without become 0.5
        // without.
        if (!kept.empty() && kept.back().t == a.t)
            kept.back().vertex = kept.back().vertex && a.vertex;
        else
            kept.push_back(a);
    }
    *answers = kept;
    return true;
}

void PathBspInsert (PathBsp * bsp, const PathBspSegment & s, PathBspSegment * trimmed, std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * covered) {
    answers->assign({ { 0, true }, { 1, true } });
    if (covered)
        covered->clear();
    *trimmed = s;
    if (!bsp->root) {
        bsp->nodes.push_back({ s, { nullptr, nullptr } });
        bsp->root = &bsp->nodes.back();
        return;
    }
    std::vector<PathBspRange> ranges;
    // Slots are gathered and filled only after the walk, since the trimmed ends depend on the
    // answers from all regions reached.
    std::vector<PathBspNode **> empty;
    std::vector<PathBspNode *> stack = { bsp->root };
    while (!stack.empty()) {
        PathBspNode * node = stack.back();
        stack.pop_back();
        bool crossed;
        int way = PathBspCompare(s, node->segment, answers, &ranges, &crossed);
        for (int i = 0; i < 2; ++i) {
            if (way != 2 && way != i)
                continue;
            if (node->child[i])
                stack.push_back(node->child[i]);
            else
                empty.push_back(&node->child[i]);
        }
    }
    if (!PathBspFinish(answers, &ranges))
        return;
    if (covered)
        *covered = ranges;
    // If s begins on an earlier segment, with a range from -0.5 to 0.4, the answer at 0 was
    // dropped and first is 0.4.
    const double first = answers->front().t;
    const double last = answers->back().t;
    *trimmed = s;
    trimmed->x0 = s.x0 + s.dx * first;
    trimmed->y0 = s.y0 + s.dy * first;
    trimmed->x1 = s.x0 + s.dx * last;
    trimmed->y1 = s.y0 + s.dy * last;
    trimmed->dx = trimmed->x1 - trimmed->x0;
    trimmed->dy = trimmed->y1 - trimmed->y0;
    for (PathBspNode ** slot : empty) {
        bsp->nodes.push_back({ *trimmed, { nullptr, nullptr } });
        *slot = &bsp->nodes.back();
    }
}
