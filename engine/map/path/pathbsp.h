// The segment BSP of the path map build: finds where a new segment meets
// the segments inserted before it.
#pragma once

#include <cstdint>
#include <vector>

// A segment from its upper end (x0, y0) to its lower end (x1, y1), with
// the vector (dx, dy) = lower - upper.
struct PathBspSegment {
    double x0;
    double y0;
    double x1;
    double y1;
    double dx;
    double dy;
    bool portal;
};

// A split of the inserted segment at t (0 the upper end, 1 the lower),
// a new vertex of the decomposition when vertex is set.
struct PathBspAnswer {
    double t;
    bool vertex;
};

struct PathBsp;

[[nodiscard]] PathBsp * PathBspCreate (uint32_t pathMap);
void PathBspDestroy (PathBsp * bsp);
// Intersects the segment with those inserted before, stores it trimmed to
// its first and last answers, and hands back the answers sorted by t; none
// (and nothing stored) when the segment lies wholly on earlier ones.
// covered, when given, receives the stretches (merged, in t) that lie on
// earlier segments.
struct PathBspRange;
void PathBspInsert (PathBsp * bsp, const PathBspSegment & segment, PathBspSegment * trimmed, std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * covered = nullptr);

// One comparison of the inserted segment s with a stored segment p, as the
// insertion makes it: answers and covered ranges are appended; the result
// is 0 (s lies west of p's line), 1 (east), 2 (both sides or a crossing).
struct PathBspRange {
    double lo;
    double hi;
};
int PathBspCompare (const PathBspSegment & s, const PathBspSegment & p, std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * ranges, bool * crossed);
// Steps after the walk: answers sorted, those inside covered ranges
// dropped, equal ones merged; false when a range covers [0, 1].
bool PathBspFinish (std::vector<PathBspAnswer> * answers, std::vector<PathBspRange> * ranges);
