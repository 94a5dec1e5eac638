// Building path maps: each path map's segments are split where they meet
// earlier ones and inserted into its trapezoidal decomposition; degenerate
// and unreachable trapezoids go, portals gather the trapezoids beside
// them, and the path map is written in the chunk's bloated form.
#include "engine/map/path/pathbsp.h"
#include "engine/map/path/pathbuild.h"
#include "engine/map/path/pathtrap.h"
#include "engine/map/path/pathwrite.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr double TOL = PATH_TRAP_TOLERANCE;
constexpr double INF = std::numeric_limits<double>::infinity();

struct PortalEntry {
    uint16_t target;
    uint16_t pairId;
    uint8_t side;
    // Indexed by the side of the portal the trapezoids lie on: those in SIDE_LEFT have the portal
    // as their right side.
    std::vector<PathTrap *> list[2];
    // The portal's run within the shared run list, from first on for count entries.
    uint32_t first = 0;
    uint32_t count = 0;
};

PathTrapPoint Truncated (double x, double y) {
    return { PathBuildTruncate(x), PathBuildTruncate(y) };
}

void ProgressPush (MsProgress * progress, float share) {
    if (progress)
        progress->Push(share);
}
void ProgressPop (MsProgress * progress) {
    if (progress)
        progress->Pop();
}

// Inserts one gathered segment: split where it meets earlier ones, each
// stretch not lying on an earlier segment becomes a sub-segment.
bool InsertSegment (PathTrapBuild * build, PathBsp * bsp, const PathBuildSegment & g, std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * covered) {
    PathBspSegment s = { g.ux, g.uy, g.lx, g.ly, g.dx, g.dy, g.portal >= 0 };
    PathBspSegment trimmed;
    PathBspInsert(bsp, s, &trimmed, answers, covered);
    // Neighbouring answers bound one stretch: 0, 0.5 and 1 give two. A segment lying wholly on
    // earlier ones has no answers, so nothing is inserted.
    for (size_t i = 1; i < answers->size(); ++i) {
        const double t0 = (*answers)[i - 1].t;
        const double t1 = (*answers)[i].t;
        // The borders of covered ranges are answers themselves, so a stretch is covered either
        // wholly or not at all, and its midpoint decides.
        const double mid = (t0 + t1) / 2;
        bool onEarlier = false;
        for (const PathBspRange & r : *covered)
            onEarlier = onEarlier || (mid >= r.lo && mid <= r.hi);
        if (onEarlier)
            continue;
        // Both ends are computed from the gathered segment with the same formula, so two
        // neighbouring stretches get exactly the same shared point.
        PathTrapPoint a = Truncated(g.ux + g.dx * t0, g.uy + g.dy * t0);
        PathTrapPoint b = Truncated(g.ux + g.dx * t1, g.uy + g.dy * t1);
        // A stretch can shrink to a single point when its ends truncate to the same hundredths.
        if (PathTrapSame(a, b))
            continue;
        // Truncation can make two heights equal, such as 1.009 and 1.001, so the order of the ends
        // is settled again on the truncated points.
        if (PathTrapAbove(b, a))
            std::swap(a, b);
        build->segs.push_back({ a, b, g.portal });
        // Insert gets the address of the stored segment, so it is stored first and taken off again
        // on failure. The remaining stretches are still tried.
        if (!build->Insert(&build->segs.back())) {
            LogMsg(1, "Path: segment from (%g, %g) to (%g, %g) could not be placed; skipped", a.x, a.y, b.x, b.y);
            build->segs.pop_back();
        }
    }
    return true;
}

// Trims a trapezoid's portal side against the extent of its target's
// portal: the parts outside the extent lose the portal.
void TrimSide (PathTrapBuild * build, PathTrap * t, bool leftSide, const PathBuildExtent & e, std::vector<PathTrap *> * added) {
    PathTrapSeg * seg = leftSide ? t->left : t->right;
    const PathTrapPoint top = { e.topX, e.topY };
    const PathTrapPoint bottom = { e.bottomX, e.bottomY };
    // Clears the portal on the trimmed side only; a portal on the trapezoid's other side stays.
    auto lose = [&] (PathTrap * p) {
        uint16_t & portal = leftSide ? p->portalLeft : p->portalRight;
        portal = PATH_NO_PORTAL;
    };
    auto keep = [&] (PathTrap * p) {
        uint16_t & portal = leftSide ? p->portalLeft : p->portalRight;
        portal = (uint16_t)seg->portal;
    };
    // The overlap runs from the lower of the two tops to the higher of the two bottoms. A
    // trapezoid from 10 to 0 against an extent from 6 to 2 overlaps from 6 to 2: it is cut at both
    // heights, and the parts 10 to 6 and 2 to 0 lose the portal.
    const PathTrapPoint lowTop = PathTrapAbove(t->top, top) ? top : t->top;
    const PathTrapPoint highBottom = PathTrapAbove(t->bottom, bottom) ? t->bottom : bottom;
    if (!PathTrapAbove(lowTop, highBottom)) {
        lose(t);
        return;
    }
    keep(t);
    if (PathTrapAbove(t->top, top)) {
        PathTrap * up;
        PathTrap * lo;
        build->SplitH(t, top, &up, &lo);
        // Both parts take over the reach mark and the portals of the whole, including the one on
        // the side not being trimmed, before the outer part loses this one.
        up->reach = lo->reach = true;
        up->portalLeft = lo->portalLeft = t->portalLeft;
        up->portalRight = lo->portalRight = t->portalRight;
        lose(up);
        added->push_back(up);
        added->push_back(lo);
        // The second cut works on the lower part, which already stands in added and may be split
        // again.
        t = lo;
    }
    if (PathTrapAbove(bottom, t->bottom)) {
        PathTrap * up;
        PathTrap * lo;
        build->SplitH(t, bottom, &up, &lo);
        up->reach = lo->reach = true;
        up->portalLeft = lo->portalLeft = t->portalLeft;
        up->portalRight = lo->portalRight = t->portalRight;
        lose(lo);
        added->push_back(up);
        added->push_back(lo);
    }
}

// The portals of a built path map: trims, side lists, runs and extents.
bool BuildPortals (PathTrapBuild * build, uint32_t number, const PathBuildPortal portals[], size_t portalCount, PathBuildExtents * extents, std::vector<PortalEntry> * table, std::vector<PathTrap *> * runList) {
    // Table indexes match the portal numbers in the segments, which count from 0 within the path
    // map. Entries are therefore never removed, and new ones go to the end.
    table->clear();
    for (size_t i = 0; i < portalCount; ++i)
        table->push_back({ portals[i].target, portals[i].pairId, portals[i].side, {}, 0, 0 });
    for (PathTrap & t : build->traps) {
        if (!t.alive)
            continue;
        t.portalLeft = t.left && t.left->portal >= 0 ? (uint16_t)t.left->portal : PATH_NO_PORTAL;
        t.portalRight = t.right && t.right->portal >= 0 ? (uint16_t)t.right->portal : PATH_NO_PORTAL;
    }
    // Path map 0 is built first, while extents is still empty, so it has nothing to be trimmed
    // against.
    if (number != 0) {
        // Splitting appends trapezoids: walk a snapshot of the live ones,
        // then the parts each split made.
        std::vector<PathTrap *> work;
        for (PathTrap & t : build->traps) {
            if (t.alive)
                work.push_back(&t);
        }
        for (int leftSide = 1; leftSide >= 0; --leftSide) {
            // Parts are collected apart, because appending to work while walking it would
            // invalidate the loop. They join it afterwards, so the right-side pass also sees what
            // the left-side pass made.
            std::vector<PathTrap *> next;
            for (PathTrap * t : work) {
                if (!t->alive) {
                    continue;
                }
                const uint16_t portal = leftSide ? t->portalLeft : t->portalRight;
                if (portal == PATH_NO_PORTAL || portal >= table->size())
                    continue;
                const PortalEntry & entry = (*table)[portal];
                // Looks up the portal of the same pair id in the target path map: target 1 with
                // pair 9 has key 65545. Only path maps built earlier have extents, so a portal
                // into a later one stays untrimmed here.
                auto found = extents->find((uint32_t)entry.target << 16 | entry.pairId);
                if (found == extents->end())
                    continue;
                std::vector<PathTrap *> added;
                TrimSide(build, t, leftSide != 0, found->second, &added);
                for (PathTrap * a : added)
                    next.push_back(a);
            }
            for (PathTrap * a : next)
                work.push_back(a);
        }
    }
    for (PathTrap & t : build->traps) {
        if (!t.alive)
            continue;
        if (t.portalRight != PATH_NO_PORTAL && t.portalRight < table->size())
            (*table)[t.portalRight].list[SIDE_LEFT].push_back(&t);
        if (t.portalLeft != PATH_NO_PORTAL && t.portalLeft < table->size())
            (*table)[t.portalLeft].list[SIDE_RIGHT].push_back(&t);
    }
    bool ok = true;
    runList->clear();
    const size_t original = table->size();
    // The size is read anew each round, so entries appended below get their run too; original
    // keeps them from being split again.
    for (size_t i = 0; i < table->size(); ++i) {
        if (!ok) {
            (*table)[i].list[0].clear();
            (*table)[i].list[1].clear();
        }
        // A portal leading to another path map may have trapezoids on one side only, and fails the
        // build otherwise. One leading back into its own path map becomes two entries, one for
        // each side.
        if (i < original && !(*table)[i].list[SIDE_LEFT].empty() && !(*table)[i].list[SIDE_RIGHT].empty()) {
            PortalEntry & p = (*table)[i];
            if (p.target != number) {
                const PathTrap * t = p.list[SIDE_LEFT].front();
                LogMsg(2, "Failure: Dual-sided portal singleton at (%f, %f)", PathTrapSegX(t->left, t->top, -INF), t->top.y);
                ok = false;
                p.list[0].clear();
                p.list[1].clear();
            } else if (table->size() < PATH_NO_PORTAL) {
                // The old entry keeps the left list and the copy takes the right one. The size
                // check above keeps the new index from equalling PATH_NO_PORTAL.
                PortalEntry copy = { p.target, p.pairId, p.side, {}, 0, 0 };
                copy.list[SIDE_RIGHT].swap(p.list[SIDE_RIGHT]);
                const bool a = p.side & 1;
                const bool b = p.side & 2;
                // With exactly one side bit set, one entry is closed to crossing: bit 1 closes the
                // copy with the right list, bit 2 the old entry with the left list. With both or
                // neither set, both entries keep the side as it is.
                if (a != b) {
                    if (a)
                        copy.side = PATH_SIDE_NO_CROSS;
                    else
                        p.side = PATH_SIDE_NO_CROSS;
                }
                const uint16_t index = (uint16_t)table->size();
                // These trapezoids still name the old entry and have to follow their list to the
                // new one.
                for (PathTrap * t : copy.list[SIDE_RIGHT])
                    t->portalLeft = index;
                table->push_back(std::move(copy));
            } else {
                LogMsg(2, "Failure: too many portals in path map %u", number);
                ok = false;
            }
        }
        // Fetched again because push_back may have moved the table's entries, which would leave
        // the earlier reference dangling.
        PortalEntry & p = (*table)[i];
        p.first = (uint32_t)runList->size();
        p.count = 0;
        const int side = p.list[SIDE_LEFT].empty() ? SIDE_RIGHT : SIDE_LEFT;
        std::vector<PathTrap *> & list = p.list[side];
        // An unused portal keeps its entry with a count of 0, so the indexes of the others still
        // hold.
        if (list.empty())
            continue;
        // From the top down, so that each trapezoid can be checked against the one before it. Tops
        // at equal height go by greater x first.
        std::sort(list.begin(), list.end(), [] (const PathTrap * x, const PathTrap * y) {
            return x->top.y > y->top.y || (x->top.y == y->top.y && x->top.x > y->top.x);
        });
        // The run grows while each top meets the bottom before it. Trapezoids from 10 to 6, 6 to 2
        // and 1 to 0 give a run of 2 if the gap of 1 exceeds TOL.
        size_t run = 1;
        while (run < list.size() && std::fabs(list[run]->top.y - list[run - 1]->bottom.y) <= TOL)
            ++run;
        if (run >= PATH_MAX_PORTAL_RUN) {
            LogMsg(1, "Path: portal of path map %u keeps %u of its %u trapezoids", number, PATH_MAX_PORTAL_RUN - 1, (unsigned)run);
            run = PATH_MAX_PORTAL_RUN - 1;
        }
        // Trapezoids cut off the run are walls: the portal is crossed only
        // through its run.
        for (size_t k = run; k < list.size(); ++k) {
            uint16_t & portal = side == SIDE_LEFT ? list[k]->portalRight : list[k]->portalLeft;
            portal = PATH_NO_PORTAL;
        }
        list.resize(run);
        p.count = (uint32_t)run;
        for (PathTrap * t : list)
            runList->push_back(t);
        // Kept for the path maps built after this one, whose portals are trimmed to it. It spans
        // the final run, after trimming and cutting, and a second portal with the same pair id
        // replaces the first.
        if (p.target != number) {
            const PathTrap * top = list.front();
            const PathTrap * bottom = list.back();
            PathBuildExtent e;
            if (side == SIDE_LEFT) {
                e = { PathTrapSegX(top->right, top->top, INF), top->top.y, PathTrapSegX(bottom->right, bottom->bottom, INF), bottom->bottom.y };
            } else {
                e = { PathTrapSegX(top->left, top->top, -INF), top->top.y, PathTrapSegX(bottom->left, bottom->bottom, -INF), bottom->bottom.y };
            }
            (*extents)[(uint32_t)number << 16 | p.pairId] = e;
        }
    }
    return ok;
}

// The built path map in the run-time form that the writer takes.
bool ToPathMap (const PathTrapBuild & build, uint32_t number, const std::vector<PathTrapPoint> & seeds, const std::vector<PortalEntry> & table, const std::vector<PathTrap *> & runList, PathMap * map, std::vector<uint16_t> * pairIds) {
    // Numbers the live trapezoids in list order; the number is both the position in the output and
    // the id.
    std::unordered_map<const PathTrap *, uint32_t> index;
    std::vector<const PathTrap *> live;
    for (const PathTrap & t : build.traps) {
        if (t.alive) {
            index[&t] = (uint32_t)live.size();
            live.push_back(&t);
        }
    }
    for (const PathTrapPoint & s : seeds)
        map->seeds.push_back({ (float)s.x, (float)s.y });
    // Sized once before any address is taken: neighbours, sink nodes and portal runs all point
    // into this vector, so it must not grow afterwards.
    map->trapezoids.resize(live.size());
    auto at = [&] (const PathTrap * t) -> PathTrapezoid * {
        if (!t)
            return nullptr;
        auto found = index.find(t);
        // A removed trapezoid is not in the index and comes back as null, the same as a missing
        // neighbour.
        return found == index.end() ? nullptr : &map->trapezoids[found->second];
    };
    for (size_t i = 0; i < live.size(); ++i) {
        const PathTrap & b = *live[i];
        PathTrapezoid & t = map->trapezoids[i];
        t = {};
        t.id = (uint32_t)i;
        t.above[0] = at(b.above[0]);
        t.above[1] = at(b.above[1]);
        t.below[0] = at(b.below[0]);
        t.below[1] = at(b.below[1]);
        t.portalLeft = b.portalLeft;
        t.portalRight = b.portalRight;
        const double values[6] = { b.top.y, b.bottom.y, PathTrapSegX(b.left, b.top, -INF), PathTrapSegX(b.right, b.top, INF), PathTrapSegX(b.left, b.bottom, -INF), PathTrapSegX(b.right, b.bottom, INF) };
        for (double v : values) {
            // Checked after the conversion to float, as that is the form stored. The infinities
            // handed to PathTrapSegX above are caught here, so a live trapezoid without a bound on
            // one side fails the path map.
            if (!std::isfinite((float)v)) {
                LogMsg(2, "Failure: Infinite trapezoid bounds");
                return false;
            }
        }
        t.topY = (float)values[0];
        t.bottomY = (float)values[1];
        t.topLeft = (float)values[2];
        // Keeps the right end from falling left of the left one, so the width is zero at worst;
        // the heights are clamped the same way below.
        t.topRight = std::max((float)values[3], t.topLeft);
        t.bottomLeft = (float)values[4];
        t.bottomRight = std::max((float)values[5], t.bottomLeft);
        t.topY = std::max(t.topY, t.bottomY);
    }
    // The nodes reached from the root, each once.
    std::unordered_map<const PathTrapNode *, PathLocNode *> nodeOf;
    std::vector<const PathTrapNode *> order;
    std::vector<const PathTrapNode *> stack = { build.root };
    while (!stack.empty()) {
        const PathTrapNode * n = stack.back();
        stack.pop_back();
        // A node can be reached through several parents. Its entry in nodeOf marks it as visited
        // now and receives the output address after the sort.
        if (!n || nodeOf.count(n))
            continue;
        nodeOf[n] = nullptr;
        order.push_back(n);
        if (n->kind != SINK_NODE) {
            stack.push_back(n->child[1]);
            stack.push_back(n->child[0]);
        }
    }
    // Groups the nodes by kind, in the order they were found within a kind, so the three counts
    // below give the length of each group.
    std::stable_sort(order.begin(), order.end(), [] (const PathTrapNode * a, const PathTrapNode * b) { return a->kind < b->kind; });
    map->nodes.resize(order.size());
    // All addresses are set before any node is filled, because a child may stand before or after
    // its parent in the sorted order.
    for (size_t i = 0; i < order.size(); ++i)
        nodeOf[order[i]] = &map->nodes[i];
    for (size_t i = 0; i < order.size(); ++i) {
        const PathTrapNode & b = *order[i];
        PathLocNode & n = map->nodes[i];
        n = {};
        n.type = b.kind;
        if (b.kind == X_NODE) {
            ++map->xNodeCount;
            n.x = (float)b.seg->u.x;
            n.y = (float)b.seg->u.y;
            // Taken from the upper end as already rounded to float, so the vector fits the stored
            // point rather than the exact one.
            n.dx = (float)b.seg->l.x - n.x;
            n.dy = (float)b.seg->l.y - n.y;
        } else if (b.kind == Y_NODE) {
            ++map->yNodeCount;
            n.x = (float)b.v.x;
            n.y = (float)b.v.y;
        } else {
            ++map->sinkNodeCount;
            n.trapezoid = at(b.trap);
            if (!n.trapezoid) {
                LogMsg(2, "Path: path map %u keeps a node of a removed trapezoid", number);
                return false;
            }
        }
        if (b.kind != SINK_NODE) {
            n.child[0] = b.child[0] ? nodeOf[b.child[0]] : nullptr;
            n.child[1] = b.child[1] ? nodeOf[b.child[1]] : nullptr;
        }
    }
    map->root = nodeOf[build.root];
    map->portalTrapezoids.reserve(runList.size());
    for (const PathTrap * t : runList)
        map->portalTrapezoids.push_back(at(t));
    // Portals hold pointers into portalTrapezoids, so this loop runs only once that list is
    // complete. The pair ids go in a separate list, in the same order as the portals.
    for (const PortalEntry & p : table) {
        map->portals.push_back({ (uint16_t)number, p.target, p.side, nullptr, p.count, map->portalTrapezoids.data() + p.first });
        pairIds->push_back(p.pairId);
    }
    return true;
}

} // namespace

// The order matters: all segments go in first, then degenerate and unreached trapezoids go, and
// only then are portals gathered, so their runs hold what is left. The output is written last, so
// a failure appends nothing for this path map.
bool PathBuildMap (uint32_t number, const PathBuildSegment segments[], size_t segmentCount, const PathBuildPortal portals[], size_t portalCount, const PathBuildSeed seeds[], size_t seedCount, PathBuildExtents * extents, MsProgress * progress, TArray<uint8_t> * out) {
    PathTrapBuild build;
    PathBsp * bsp = PathBspCreate(number);
    std::vector<PathBspAnswer> answers;
    std::vector<PathBspRange> covered;
    ProgressPush(progress, 0.8f);
    for (size_t i = 0; i < segmentCount; ++i)
        InsertSegment(&build, bsp, segments[i], &answers, &covered);
    ProgressPop(progress);
    PathBspDestroy(bsp);
    if (build.inconsistencies)
        LogMsg(1, "Path: path map %u has %u links its rounded crossings could not keep", number, build.inconsistencies);

    ProgressPush(progress, 0.1f);
    std::vector<PathTrapPoint> seedPoints;
    for (size_t i = 0; i < seedCount; ++i)
        seedPoints.push_back({ seeds[i].x, seeds[i].y });
    build.RemoveDegenerate();
    const bool rooted = build.Prune(seedPoints);
    ProgressPop(progress);
    if (!rooted) {
        LogMsg(2, "Failure: no seed of path map %u reaches a trapezoid", number);
        return false;
    }
    ProgressPush(progress, 0.1f);
    std::vector<PortalEntry> table;
    std::vector<PathTrap *> runList;
    // The result is held until after the pop, so that pushes and pops stay paired on failure as
    // well.
    const bool portalsOk = BuildPortals(&build, number, portals, portalCount, extents, &table, &runList);
    ProgressPop(progress);
    if (!portalsOk)
        return false;
    PathMap map;
    std::vector<uint16_t> pairIds;
    if (!ToPathMap(build, number, seedPoints, table, runList, &map, &pairIds))
        return false;
    PathWriteMap(map, pairIds.data(), out);
    return true;
}

// Needs all three lists ordered by path map, and segments for each number from 0 up without a gap.
// Without any segments the count is 0, which succeeds only if propCount is 0 too. On failure, out
// keeps the bytes already appended.
bool PathBuildAllMaps (const PathBuildInput & input, unsigned propCount, MsProgress * progress, TArray<uint8_t> * out) {
    // The count is known only at the end, so four bytes are held here and filled in after the
    // loop.
    const unsigned countAt = out->Count();
    PathWriteU32(out, 0);
    PathBuildExtents extents;
    size_t s = 0;
    size_t p = 0;
    size_t e = 0;
    uint32_t number = 0;
    while (s < input.segments.size()) {
        const uint32_t map = input.segments[s].map;
        // With segments for path maps 0, 1 and 3, this stops at number 2 and names 2 in the log.
        if (map != number) {
            // Segment runs come in path map order, one run per number.
            LogMsg(2, "Failed to build path map for map index %d", (int)number);
            return false;
        }
        size_t s1 = s;
        while (s1 < input.segments.size() && input.segments[s1].map == number)
            ++s1;
        // Finds the first portal of this path map, since the indexes in its segments count from
        // there. The run may be empty.
        while (p < input.portals.size() && input.portals[p].map < number)
            ++p;
        size_t p1 = p;
        while (p1 < input.portals.size() && input.portals[p1].map == number)
            ++p1;
        while (e < input.seeds.size() && input.seeds[e].map < number)
            ++e;
        size_t e1 = e;
        while (e1 < input.seeds.size() && input.seeds[e1].map == number)
            ++e1;
        // Path map 0 takes the whole progress share; the others are built without moving it.
        ProgressPush(progress, number == 0 ? 1.0f : 0.0f);
        const bool built = PathBuildMap(number, &input.segments[s], s1 - s, input.portals.data() + p, p1 - p, input.seeds.data() + e, e1 - e, &extents, progress, out);
        ProgressPop(progress);
        if (!built) {
            LogMsg(2, "Failed to build path map for map index %d", (int)number);
            return false;
        }
        s = s1;
        p = p1;
        e = e1;
        ++number;
    }
    // Lowest byte first: 258 becomes 2, 1, 0, 0.
    for (unsigned i = 0; i < 4; ++i)
        (*out)[countAt + i] = (uint8_t)(number >> 8 * i);
    if (number < propCount) {
        LogMsg(2,
            "This map has %u pathable props but only %u pathing maps were built. This can happen when there are props that have nothing but degenerate pathing segments. Check for props that have been placed in ways that would invalidate their pathing.  For example a horizontal walkable plane that has been rotated making it vertical would cause this error.Check MapEdit.log for the locations of the degenerate pathing data.",
            propCount, number);
        return false;
    }
    return true;
}
