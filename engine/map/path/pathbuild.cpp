/*
 * Turns start points and collision points into the seed, segment and portal lists that the path
 * map build reads. Both gathering functions append to the same PathBuildInput in the order of
 * their points, and log and skip what the build cannot take. The points of one path map have to
 * come as one run in one call, because portal indexes restart at 0 with each run.
 */
#include "engine/map/path/pathbuild.h"

#include "base/rtl/log.h"

#include <cmath>

void PathBuildAddStartPoints (unsigned count, const MathVec2 points[], PathBuildInput * input) {
    for (unsigned i = 0; i < count; ++i) {
        const MathVec2 & p = points[i];
        // Written as a negated test so that a NaN, which fails every comparison, is skipped too.
        if (!(p.x > -PATH_START_LIMIT && p.x < PATH_START_LIMIT && p.y > -PATH_START_LIMIT && p.y < PATH_START_LIMIT)) {
            LogMsg(1, "Path: start point (%g, %g) lies outside the map's bound; skipped", (double)p.x, (double)p.y);
            continue;
        }
        // The integer division drops the remainder toward zero: 5.6 rounds to 6 and gives 4, -7.2
        // rounds to -7 and gives -4.
        input->seeds.push_back({ (double)(MathRound(p.x) / 4 * 4), (double)(MathRound(p.y) / 4 * 4), 0 });
    }
}

void PathBuildAddCollision (unsigned count, const CollisionPathVertex points[], PathBuildInput * input) {
    size_t portalBase = input->portals.size();
    for (unsigned i = 0; i < count; ++i) {
        const CollisionPathVertex & v = points[i];
        if (i && v.pathMap != points[i - 1].pathMap)
            portalBase = input->portals.size();
        if (v.flags & PATH_POINT_SEED) {
            input->seeds.push_back({ v.x, v.y, v.pathMap });
            continue;
        }
        // The last point has no next one to run to.
        if ((v.flags & PATH_POINT_END) || i + 1 == count)
            continue;
        if (v.pathMap > 0xFFFF) {
            LogMsg(1, "Path: pathing segment at (%g, %g) names path map %u; dropped", (double)v.x, (double)v.y, v.pathMap);
            continue;
        }
        const CollisionPathVertex & n = points[i + 1];
        // The points come from map and prop files: a segment must have
        // finite ends within the bound the build works in.
        auto inBound = [] (const CollisionPathVertex & p) { return std::fabs(p.x) < PATH_START_LIMIT * 4 && std::fabs(p.y) < PATH_START_LIMIT * 4; };
        if (!inBound(v) || !inBound(n)) {
            LogMsg(1, "Path: pathing segment at (%g, %g) lies outside the map's bound; dropped", (double)v.x, (double)v.y);
            continue;
        }
        // On equal heights the greater x is the upper end, so (0, 0) to (10, 0) is stored from
        // (10, 0).
        const bool swapped = n.y > v.y || (n.y == v.y && n.x >= v.x);
        const CollisionPathVertex & upper = swapped ? n : v;
        const CollisionPathVertex & lower = swapped ? v : n;
        PathBuildSegment s = { upper.x, upper.y, lower.x, lower.y, (double)lower.x - upper.x, (double)lower.y - upper.y, (uint16_t)v.pathMap, -1 };
        if (s.dx == 0 && s.dy == 0) {
            LogMsg(0, "Degenerate pathing segment at (%g, %g)", s.ux, s.uy);
            continue;
        }
        if (v.flags & PATH_POINT_PORTAL) {
            // The index has to fit the signed 16-bit portal field, where -1 means a wall. A portal
            // past the limit is still added as a segment, but as a wall.
            const size_t index = input->portals.size() - portalBase;
            if (index < 0x7FFF) {
                // Reversing the ends exchanges the two sides, so the bits are exchanged with them;
                // with both flags set the result is 3 either way.
                uint8_t side = 0;
                if (v.flags & PATH_POINT_SIDE_A)
                    side |= swapped ? 2 : 1;
                if (v.flags & PATH_POINT_SIDE_B)
                    side |= swapped ? 1 : 2;
                input->portals.push_back({ (uint16_t)v.pathMap, v.targetMap, v.pairId, side });
                s.portal = (int16_t)index;
            } else {
                LogMsg(1, "Path: more portals than a path map holds at (%g, %g)", s.ux, s.uy);
            }
        }
        input->segments.push_back(s);
    }
}

double PathBuildTruncate (double value) {
    return std::trunc(value * 100) / 100;
}
