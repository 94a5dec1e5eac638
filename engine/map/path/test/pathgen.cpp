/*
 * Makes random grids of cells, turns a grid into a path map, writes chunks from such maps, and
 * answers line and route questions from the cells alone. The grid is what the functions share, and
 * two of them change it in place: PathGenOpenCorners frees cells and PathGenBuildMap blocks some.
 * Corners are therefore opened before the map is built, and the outline, segment tests and routes
 * agree with the map only when they use the grid as the build left it. Randomness comes only from
 * the seeds passed in, so a run can be repeated.
 */
#include "engine/map/path/test/pathgen.h"

#include "engine/map/path/pathwrite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <random>

PathGenGrid PathGenRandomGrid (unsigned columns, unsigned rows, unsigned blockedPercent, uint32_t seed) {
    PathGenGrid grid;
    grid.columns = columns;
    grid.rows = rows;
    grid.free.resize((size_t)columns * rows);
    std::mt19937 random(seed);
    // The generator's raw output is fixed by the C++ standard, unlike that of the library's
    // distributions, so a seed gives the same grid on every platform. 0 percent frees every cell,
    // 100 or more blocks every cell.
    for (uint8_t & cell : grid.free)
        cell = random() % 100 >= blockedPercent ? 1 : 0;
    return grid;
}

namespace {

// Free columns from c0 up to but not including c1.
struct Run {
    int c0;
    int c1;
};

// Runs come out west to east and as long as possible: cells 1 1 0 1 give [0, 2) and [3, 4). IsFree
// answers false past the last column, which ends the inner loop at the grid's edge.
std::vector<Run> Runs (const PathGenGrid & grid, unsigned row) {
    std::vector<Run> runs;
    for (int c = 0; c < (int)grid.columns;) {
        if (!grid.IsFree(c, row)) {
            ++c;
            continue;
        }
        int start = c;
        while (grid.IsFree(c, row))
            ++c;
        runs.push_back({ start, c });
    }
    return runs;
}

// True only when the runs share a column. [0, 2) and [2, 4) meet at a corner and do not count as
// neighbours.
bool Overlaps (const Run & a, const Run & b) {
    return a.c0 < b.c1 && b.c0 < a.c1;
}

} // namespace

void PathGenBuildMap (PathGenGrid * grid, PathMap * map) {
    // Rows are settled upward and only row r loses cells, so the pairs of rows below stay settled.
    // The second loop removes whole runs, which cannot undo the first.
    for (unsigned r = 1; r < grid->rows; ++r) {
        // Split runs of this row that touch three runs below.
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<Run> below = Runs(*grid, r - 1);
            for (const Run & run : Runs(*grid, r)) {
                std::vector<Run> touched;
                for (const Run & b : below) {
                    if (Overlaps(run, b))
                        touched.push_back(b);
                }
                if (touched.size() > 2) {
                    // Blocks the run where the third one below begins: [0, 9) over [0, 2), [3, 5)
                    // and [6, 8) loses cell 6 and becomes [0, 6) and [7, 9), touching two and one.
                    grid->free[(size_t)r * grid->columns + std::max(touched[2].c0, run.c0)] = 0;
                    changed = true;
                    // The list of runs is out of date after the change, so the row is read again.
                    // Each pass blocks a free cell, so the loop ends.
                    break;
                }
            }
        }
        // Drop runs of this row beyond the second under one run below.
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<Run> above = Runs(*grid, r);
            for (const Run & run : Runs(*grid, r - 1)) {
                std::vector<Run> touched;
                for (const Run & a : above) {
                    if (Overlaps(run, a))
                        touched.push_back(a);
                }
                if (touched.size() > 2) {
                    for (int c = touched[2].c0; c < touched[2].c1; ++c)
                        grid->free[(size_t)r * grid->columns + c] = 0;
                    changed = true;
                    break;
                }
            }
        }
    }
    std::vector<std::vector<Run>> rowRuns(grid->rows);
    std::vector<std::vector<uint32_t>> rowTraps(grid->rows);
    size_t total = 0;
    for (unsigned r = 0; r < grid->rows; ++r) {
        rowRuns[r] = Runs(*grid, r);
        total += rowRuns[r].size();
    }
    *map = PathMap();
    map->trapezoids.resize(total);
    // Nodes point at each other inside this vector, so it must not grow past the reserve. A row of
    // k runs takes k sinks and 2k X nodes; the bands and outer bounds add rows + 1 Y nodes, which
    // stays below this size.
    map->nodes.reserve(total * 3 + grid->rows * 2 + 4);
    const float s = grid->cell;
    uint32_t next = 0;
    for (unsigned r = 0; r < grid->rows; ++r) {
        for (const Run & run : rowRuns[r]) {
            PathTrapezoid & t = map->trapezoids[next];
            t = {};
            t.id = next;
            t.portalLeft = t.portalRight = PATH_NO_PORTAL;
            t.topY = grid->origin.y + (r + 1) * s;
            t.bottomY = grid->origin.y + r * s;
            t.topLeft = t.bottomLeft = grid->origin.x + run.c0 * s;
            t.topRight = t.bottomRight = grid->origin.x + run.c1 * s;
            rowTraps[r].push_back(next++);
        }
    }
    for (unsigned r = 0; r < grid->rows; ++r) {
        for (size_t i = 0; i < rowRuns[r].size(); ++i) {
            PathTrapezoid & t = map->trapezoids[rowTraps[r][i]];
            unsigned above = 0;
            unsigned below = 0;
            if (r + 1 < grid->rows) {
                for (size_t j = 0; j < rowRuns[r + 1].size(); ++j) {
                    // Runs are visited west to east, so slot 0 gets the western neighbour when
                    // there are two.
                    if (Overlaps(rowRuns[r][i], rowRuns[r + 1][j]) && above < 2)
                        t.above[above++] = &map->trapezoids[rowTraps[r + 1][j]];
                }
            }
            if (r > 0) {
                for (size_t j = 0; j < rowRuns[r - 1].size(); ++j) {
                    if (Overlaps(rowRuns[r][i], rowRuns[r - 1][j]) && below < 2)
                        t.below[below++] = &map->trapezoids[rowTraps[r - 1][j]];
                }
            }
        }
    }
    // Location: Y nodes over the row boundaries, X nodes over the run ends.
    auto node = [&] (PathLocNode n) {
        map->nodes.push_back(n);
        return &map->nodes.back();
    };
    auto rowTree = [&] (unsigned r) -> PathLocNode * {
        // Regions: gap, run 0, gap, run 1, ..., gap; boundaries between.
        const std::vector<Run> & runs = rowRuns[r];
        std::vector<float> bounds;
        for (const Run & run : runs) {
            bounds.push_back(grid->origin.x + run.c0 * s);
            bounds.push_back(grid->origin.x + run.c1 * s);
        }
        float top = grid->origin.y + (r + 1) * s;
        // Builds the tree for regions i to j: odd regions are runs, even ones gaps, and bounds[m]
        // parts region m from m + 1. With two runs, regions 0 to 4 split at bounds[2], the west
        // end of run 1, leaving 0 to 2 west and 3 to 4 east.
        auto build = [&] (auto && self, int i, int j) -> PathLocNode * {
            if (i == j) {
                if (i % 2 == 0)
                    return nullptr;
                return node({ SINK_NODE, 0, 0, 0, 0, 0, { nullptr, nullptr }, &map->trapezoids[rowTraps[r][i / 2]] });
            }
            int m = (i + j) / 2;
            PathLocNode * west = self(self, i, m);
            PathLocNode * east = self(self, m + 1, j);
            return node({ X_NODE, 0, bounds[m], top, 0, -s, { west, east }, nullptr });
        };
        return build(build, 0, (int)runs.size() * 2);
    };
    // Halves the rows at the top of row m, with the upper half as child 0. Three rows split first
    // between rows 1 and 2.
    auto bandTree = [&] (auto && self, int r0, int r1) -> PathLocNode * {
        if (r0 == r1)
            return rowTree(r0);
        int m = (r0 + r1) / 2;
        PathLocNode * below = self(self, r0, m);
        PathLocNode * above = self(self, m + 1, r1);
        return node({ Y_NODE, 0, grid->origin.x, grid->origin.y + (m + 1) * s, 0, 0, { above, below }, nullptr });
    };
    map->root = grid->rows ? bandTree(bandTree, 0, (int)grid->rows - 1) : nullptr;
    // The whole grid's bounds: a Y node above and below it.
    if (map->root) {
        // Without these two nodes a point above or below the grid would fall into the top or
        // bottom row. To the west and east the gap regions already answer null.
        PathLocNode * top = node({ Y_NODE, 0, grid->origin.x + grid->columns * s, grid->origin.y + grid->rows * s, 0, 0, { nullptr, map->root }, nullptr });
        map->root = node({ Y_NODE, 0, grid->origin.x - 1, grid->origin.y, 0, 0, { top, nullptr }, nullptr });
    }
}

void PathGenWrite (const PathGenChunk & chunk, TArray<uint8_t> * out) {
    PathWriteU32(out, PATH_MAGIC);
    PathWriteU32(out, PATH_VERSION);
    PathWriteU32(out, chunk.sequence);
    unsigned at = PathWriteOpen(out, 7);
    PathWriteU16(out, 0);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 8);
    PathWriteU32(out, (uint32_t)chunk.maps.size());
    // Each map's sections are nested in section 8, whose length covers them because it is closed
    // after the loop. pairIds needs an entry for each portal of its map.
    for (const PathGenMap & m : chunk.maps)
        PathWriteMap(*m.map, m.pairIds.data(), out);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 12);
    PathWriteU16(out, (uint16_t)chunk.propTable.size());
    for (uint16_t entry : chunk.propTable)
        PathWriteU16(out, entry);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 13);
    PathObstacleGridWrite(chunk.obstacles, out);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 14);
    PathWriteU32(out, chunk.checksum);
    PathWriteU8(out, chunk.stale);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 255);
    PathWriteClose(out, at);
}

bool PathGenSegmentFree (const PathGenGrid & grid, MathVec2 a, MathVec2 b, float slack) {
    const float s = grid.cell;
    MathVec2 lo = grid.origin;
    MathVec2 hi = { grid.origin.x + grid.columns * s, grid.origin.y + grid.rows * s };
    auto inside = [&] (MathVec2 p) { return p.x >= lo.x - slack && p.x <= hi.x + slack && p.y >= lo.y - slack && p.y <= hi.y + slack; };
    // The grid is a rectangle, so when both ends lie inside, the whole segment does.
    if (!inside(a) || !inside(b))
        return false;
    for (unsigned r = 0; r < grid.rows; ++r) {
        for (unsigned c = 0; c < grid.columns; ++c) {
            if (grid.IsFree(c, r))
                continue;
            // Liang-Barsky clip against the shrunk cell.
            float x0 = lo.x + c * s + slack;
            // Moving the sides inward lets a segment run along a blocked cell or touch its corner.
            float x1 = lo.x + (c + 1) * s - slack;
            float y0 = lo.y + r * s + slack;
            float y1 = lo.y + (r + 1) * s - slack;
            float t0 = 0;
            float t1 = 1;
            float dx = b.x - a.x;
            float dy = b.y - a.y;
            bool out = false;
            // Narrows t0 to t1, the part of the segment within the cell, by one side. A negative p
            // enters through that side and raises t0, a positive one leaves and lowers t1; p of 0
            // runs parallel, and is out when on or beyond the side.
            auto clip = [&] (float p, float q) {
                if (p == 0) {
                    if (q <= 0)
                        out = true;
                    return;
                }
                float t = q / p;
                if (p < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
            };
            clip(-dx, a.x - x0);
            clip(dx, x1 - a.x);
            clip(-dy, a.y - y0);
            clip(dy, y1 - a.y);
            // From (0, 50) to (400, 50) across a cell with x from 100 to 200 and slack 0, t runs
            // from 0.25 to 0.5, so the segment is blocked. A mere touch leaves no length and
            // passes.
            if (!out && t1 - t0 > 1e-6f)
                return false;
        }
    }
    return true;
}

// Dijkstra's search over a, b and every grid corner, as a shortest route around square cells bends
// only at corners. Points 0 and 1 are a and b; infinity means that b was not reached.
float PathGenShortest (const PathGenGrid & grid, MathVec2 a, MathVec2 b) {
    std::vector<MathVec2> v = { a, b };
    const float s = grid.cell;
    for (unsigned r = 0; r <= grid.rows; ++r) {
        for (unsigned c = 0; c <= grid.columns; ++c)
            v.push_back({ grid.origin.x + c * s, grid.origin.y + r * s });
    }
    const float slack = 1e-3f;
    std::vector<float> dist(v.size(), std::numeric_limits<float>::infinity());
    std::vector<bool> done(v.size(), false);
    dist[0] = 0;
    for (;;) {
        size_t best = v.size();
        for (size_t i = 0; i < v.size(); ++i) {
            if (!done[i] && (best == v.size() || dist[i] < dist[best]))
                best = i;
        }
        if (best == v.size() || !std::isfinite(dist[best]))
            return std::numeric_limits<float>::infinity();
        // The nearest open point can get no shorter route, so b's distance is final once it is
        // picked.
        if (best == 1)
            return dist[1];
        done[best] = true;
        for (size_t j = 0; j < v.size(); ++j) {
            if (done[j])
                continue;
            float d = dist[best] + std::hypot(v[j].x - v[best].x, v[j].y - v[best].y);
            // The length is compared first because the segment test walks the whole grid.
            if (d < dist[j] && PathGenSegmentFree(grid, v[best], v[j], slack))
                dist[j] = d;
        }
    }
}

void PathGenOpenCorners (PathGenGrid * grid) {
    // A freed cell can make a new corner contact with cells already passed, so the scan repeats
    // until nothing changes. Each change frees a blocked cell, so it ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r + 1 < (int)grid->rows; ++r) {
            for (int c = 0; c + 1 < (int)grid->columns; ++c) {
                const bool a = grid->IsFree(c, r), b = grid->IsFree(c + 1, r), d = grid->IsFree(c, r + 1), e = grid->IsFree(c + 1, r + 1);
                if ((a && e && !b && !d) || (b && d && !a && !e)) {
                    grid->free[(size_t)r * grid->columns + c] = 1;
                    grid->free[(size_t)r * grid->columns + c + 1] = 1;
                    changed = true;
                }
            }
        }
    }
}

void PathGenOutline (const PathGenGrid & grid, uint32_t seed, std::vector<PathBuildSegment> * segments) {
    const double s = grid.cell;
    const size_t first = segments->size();
    auto add = [&] (double x0, double y0, double x1, double y1) {
        // The upper end first: greater y, then greater x.
        if (y0 > y1 || (y0 == y1 && x0 > x1)) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        // The difference runs from the upper end to the lower, so its y part is at most 0, and its
        // x part too when the side is level.
        segments->push_back({ x1, y1, x0, y0, x0 - x1, y0 - y1, 0, -1 });
    };
    // Horizontal sides: along each line between rows, runs of sides with a
    // free cell on one side only (the side it is on changing ends a run).
    for (int r = 0; r <= (int)grid.rows; ++r) {
        int start = -1;
        int kind = 0;
        for (int c = 0; c <= (int)grid.columns; ++c) {
            // 1 means the free cell is above the line, 2 below, 0 no side here. Rows outside the
            // grid count as blocked, which outlines its edge, and the extra column past the end
            // gives 0 and so closes the last run.
            const int k = c < (int)grid.columns ? (grid.IsFree(c, r - 1) != grid.IsFree(c, r) ? (grid.IsFree(c, r) ? 1 : 2) : 0) : 0;
            if (k != kind) {
                if (kind)
                    add(grid.origin.x + start * s, grid.origin.y + r * s, grid.origin.x + c * s, grid.origin.y + r * s);
                start = c;
                kind = k;
            }
        }
    }
    for (int c = 0; c <= (int)grid.columns; ++c) {
        int start = -1;
        int kind = 0;
        for (int r = 0; r <= (int)grid.rows; ++r) {
            // The same across columns: 1 when the free cell is east of the line, 2 when west.
            const int k = r < (int)grid.rows ? (grid.IsFree(c - 1, r) != grid.IsFree(c, r) ? (grid.IsFree(c, r) ? 1 : 2) : 0) : 0;
            if (k != kind) {
                if (kind)
                    add(grid.origin.x + c * s, grid.origin.y + start * s, grid.origin.x + c * s, grid.origin.y + r * s);
                start = r;
                kind = k;
            }
        }
    }
    std::mt19937 random(seed);
    // A Fisher-Yates shuffle of the new segments alone: each pick falls between first and i - 1,
    // so what the caller had in the vector keeps its place.
    for (size_t i = segments->size(); i > first + 1; --i)
        std::swap((*segments)[i - 1], (*segments)[first + random() % (i - first)]);
}
