// Times the bloat of generated grid maps (their free cells' outlines built
// into path maps), the path search and the direction walk on them, and a
// plain 8-connected grid A* over the same cells. With --export DIR it also
// writes each map, its pairs and both route lengths for the native peer
// (path_detour_bench, built by run.sh).
#include "engine/map/path/pathbloat.h"
#include "engine/map/path/pathflood.h"
#include "engine/map/path/pathlocal.h"
#include "engine/map/path/pathwrite.h"
#include "engine/map/path/test/pathgen.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <queue>
#include <random>
#include <vector>

namespace {

// Gives the counter in seconds from an unspecified start, so only the difference of two calls
// means anything. The division is done in double so that fractions of a second survive.
double Now () {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

// The grid A*: cell centres, eight neighbours, no cutting of corners.
float GridAStar (const PathGenGrid & grid, int sc, int sr, int gc, int gr) {
    const int w = (int)grid.columns;
    const size_t n = (size_t)grid.columns * grid.rows;
    // Both buffers are static so that thousands of timed calls reuse one allocation; the assigns
    // below reset them for each search. This makes the function unfit for two threads at once.
    static std::vector<float> g;
    static std::vector<uint8_t> closed;
    g.assign(n, INFINITY);
    closed.assign(n, 0);
    using Entry = std::pair<float, int>;
    // std::greater turns the queue into a min-heap on the estimated total, cost so far plus h.
    // Equal estimates are settled by the lower cell index.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    // The length of the shortest route on an empty grid: diagonal steps for the smaller offset,
    // straight ones for the rest. With dx 3 and dy 1 that is 3 + 0.414 = 3.414 cells, one diagonal
    // and two straight steps. It does not exceed the real cost, beyond rounding, which lets the
    // search stop at the first pop of the goal.
    auto h = [&] (int c, int r) {
        float dx = (float)std::abs(c - gc);
        float dy = (float)std::abs(r - gr);
        return (std::fmax(dx, dy) + 0.41421356f * std::fmin(dx, dy)) * grid.cell;
    };
    g[(size_t)sr * w + sc] = 0;
    open.push({ h(sc, sr), sr * w + sc });
    while (!open.empty()) {
        int at = open.top().second;
        open.pop();
        // A cheaper route to a cell pushes a second entry and leaves the old one queued. The
        // cheapest is popped first and closes the cell, so later entries are stale.
        if (closed[at])
            continue;
        closed[at] = 1;
        int c = at % w;
        int r = at / w;
        if (c == gc && r == gr)
            return g[at];
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
                if ((!dc && !dr) || !grid.IsFree(c + dc, r + dr))
                    continue;
                // A diagonal step needs both cells beside it free, or the route would cut a
                // blocked corner.
                if (dc && dr && (!grid.IsFree(c + dc, r) || !grid.IsFree(c, r + dr)))
                    continue;
                // At a border c + dc can be -1 or equal to w, which would index a cell of a
                // neighbouring row. The IsFree test above has to refuse such cells before this
                // index is formed.
                int next = (r + dr) * w + c + dc;
                float cost = g[at] + ((dc && dr) ? 1.41421356f : 1.0f) * grid.cell;
                if (cost < g[next]) {
                    g[next] = cost;
                    open.push({ cost + h(c + dc, r + dr), next });
                }
            }
        }
    }
    // The queue ran dry, so no route exists; the ratios in main leave out such pairs.
    return INFINITY;
}

// The context GatherFlood expects: heights stored row by row, vertex (x, y) at y * dims[0] + x.
struct Heights {
    uint32_t dims[2];
    std::vector<float> z;
};

// Passed to PathDataBloatWith in main's terrain run; the context must be a Heights. The flood
// spreads from the given start points, and its outlines go into the segments the bloat then works
// on.
bool GatherFlood (void * context, const std::vector<MathVec2> & starts, PathBloatGathered * out) {
    const Heights & h = *(const Heights *)context;
    PathFlood(0, h.dims, h.z.data(), { 0, 0 }, 0, (unsigned)starts.size(), starts.data(), 0, nullptr, &out->input.segments);
    return true;
}

// The counterpart for grid maps, whose context must be a PathGenGrid. The outlines come straight
// from the grid's cells, so the start points are not used.
bool GatherOutline (void * context, const std::vector<MathVec2> &, PathBloatGathered * out) {
    PathGenOutline(*(const PathGenGrid *)context, 1, &out->input.segments);
    return true;
}

} // namespace

// Each size runs the same chain: a grid, a stripped chunk, the bloated bytes, the imported state,
// then the three timed query loops over the same pairs. A failed bloat, import or export file ends
// the run with 1.
int main (int argc, char ** argv) {
    struct Size {
        unsigned side;
        const char * name;
    };
    // The name is a fixed label for the outlines column, not a measured count. The side is in
    // cells, so 20 gives 400 cells, and it also names the export file.
    const Size sizes[] = { { 20, "100" }, { 64, "1,000" }, { 200, "10,000" } };
    bool quick = false;
    const char * exportDir = nullptr;
    // Unknown arguments are ignored, and so is --export as the last argument with no directory
    // after it.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--export") && i + 1 < argc)
            exportDir = argv[++i];
    }
    // --quick: a tenth of the pairs.
    const unsigned PAIRS = quick ? 1000 : 10000;
    printf("%-8s %8s %10s %10s %12s %12s %12s %10s %10s\n", "outlines", "traps", "bloat ms", "import ms", "find /s", "walk /s", "grid A* /s", "zq/best", "A*/best");
    for (const Size & size : sizes) {
        PathGenGrid grid = PathGenRandomGrid(size.side, size.side, 25, 42);
        PathGenOpenCorners(&grid);
        std::vector<std::pair<int, int>> free;
        for (unsigned r = 0; r < grid.rows; ++r) {
            for (unsigned c = 0; c < grid.columns; ++c) {
                if (grid.IsFree(c, r))
                    free.push_back({ (int)c, (int)r });
            }
        }
        // The stripped chunk: a start point in every free cell (each region
        // is kept).
        TArray<uint8_t> stripped;
        PathWriteU32(&stripped, PATH_MAGIC);
        PathWriteU8(&stripped, PATH_VERSION);
        PathWriteU32(&stripped, 1);
        PathWriteU8(&stripped, 7);
        // The chunk stores the count in 16 bits, hence the cap of 65535. The largest grid here has
        // 200 x 200 = 40000 cells, so every free cell fits.
        const unsigned starts = (unsigned)std::min<size_t>(free.size(), 0xFFFF);
        PathWriteU16(&stripped, (uint16_t)starts);
        for (unsigned i = 0; i < starts; ++i) {
            // Column c spans c * cell to (c + 1) * cell, so half a cell more is its middle. The
            // queries below start from the same points.
            PathWriteF32(&stripped, free[i].first * grid.cell + grid.cell / 2);
            PathWriteF32(&stripped, free[i].second * grid.cell + grid.cell / 2);
        }
        PathWriteU8(&stripped, 14);
        PathWriteU32(&stripped, 0);
        PathWriteU8(&stripped, 0);
        PathWriteU8(&stripped, 255);
        const MapRect rect = { 0, 0, grid.columns * grid.cell, grid.rows * grid.cell };
        TArray<uint8_t> bytes;
        // The clock starts after the chunk is written, so only the bloat is measured.
        double t0 = Now();
        if (!PathDataBloatWith(rect, stripped.Count(), stripped.Ptr(), GatherOutline, &grid, nullptr, &bytes))
            return 1;
        double bloatMs = (Now() - t0) * 1000;
        const uint32_t id[4] = {};
        t0 = Now();
        PathState * state = PathImport(id, bytes.Ptr(), bytes.Count(), nullptr);
        double importMs = (Now() - t0) * 1000;
        if (!state)
            return 1;
        // The fixed seed gives the same pairs and angles on every run, which keeps the rates
        // comparable between runs.
        std::mt19937 random(7);
        std::vector<std::pair<int, int>> pairs;
        std::vector<float> angles;
        // Pairs hold indices into free, not cell numbers. The same index can be drawn twice,
        // giving a route of length zero that the ratios skip.
        for (unsigned i = 0; i < PAIRS; ++i)
            pairs.push_back({ (int)(random() % free.size()), (int)(random() % free.size()) });
        // Angles are tenths of a degree in radians: a draw of 900 gives about 1.5708, a quarter
        // turn.
        for (unsigned i = 0; i < PAIRS; ++i)
            angles.push_back((float)(random() % 3600) * 0.00174533f);
        // The last two members are the plane, 0 for the ground, and the packed trapezoid, left at
        // zero.
        auto centre = [&] (int index) { return AgentPoint{ free[index].first * grid.cell + grid.cell / 2, free[index].second * grid.cell + grid.cell / 2, 0, 0 }; };
        std::vector<float> zqLength(PAIRS, INFINITY);
        AgentPoint points[256];
        unsigned count;
        t0 = Now();
        for (unsigned i = 0; i < PAIRS; ++i) {
            AgentPoint a = centre(pairs[i].first);
            AgentPoint b = centre(pairs[i].second);
            PathFindPath(state, a, b, 1e9f, 256, &count, points);
            // A route counts only if its last point is exactly the target. One that stops short,
            // or is cut off at 256 points, keeps the INFINITY set above.
            if (count && points[count - 1].x == b.x && points[count - 1].y == b.y) {
                // The sum starts at a itself, so the first leg counts whether or not the route
                // repeats its start point.
                float length = 0;
                float x = a.x;
                float y = a.y;
                for (unsigned k = 0; k < count; ++k) {
                    length += std::hypot(points[k].x - x, points[k].y - y);
                    x = points[k].x;
                    y = points[k].y;
                }
                zqLength[i] = length;
            }
        }
        // Adding up the lengths falls inside the timed loop and is part of this rate.
        double findRate = PAIRS / (Now() - t0);
        // The walks go ten cells along a unit vector; their points are overwritten each time, as
        // only the rate is wanted.
        t0 = Now();
        for (unsigned i = 0; i < PAIRS; ++i)
            PathWalk(state, centre(pairs[i].first), { std::cos(angles[i]), std::sin(angles[i]) }, 10 * grid.cell, 0, 256, &count, points);
        double walkRate = PAIRS / (Now() - t0);
        std::vector<float> gridLength(PAIRS);
        t0 = Now();
        for (unsigned i = 0; i < PAIRS; ++i)
            gridLength[i] = GridAStar(grid, free[pairs[i].first].first, free[pairs[i].first].second, free[pairs[i].second].first, free[pairs[i].second].second);
        double gridRate = PAIRS / (Now() - t0);
        double zqRatio = 0;
        double gridRatio = 0;
        unsigned both = 0;
        for (unsigned i = 0; i < PAIRS; ++i) {
            // Only pairs that both searches solved are compared, and a zero length is left out
            // because it would divide by zero below.
            if (!std::isfinite(zqLength[i]) || !std::isfinite(gridLength[i]) || gridLength[i] == 0)
                continue;
            // Each length is taken relative to the shorter of the two: with 95 and 100 the sums
            // grow by 1 and about 1.053. An average of 1.000 means that search was never beaten.
            float best = std::fmin(zqLength[i], gridLength[i]);
            zqRatio += zqLength[i] / best;
            gridRatio += gridLength[i] / best;
            ++both;
        }
        printf("%-8s %8u %10.1f %10.2f %12.0f %12.0f %12.0f %10.3f %10.3f\n", size.name, state->staticData->trapezoidCount, bloatMs, importMs, findRate, walkRate, gridRate, both ? zqRatio / both : 0, both ? gridRatio / both : 0);
        if (exportDir) {
            char name[512];
            snprintf(name, sizeof(name), "%s/path_%u.txt", exportDir, size.side);
            FILE * f = fopen(name, "w");
            if (!f)
                return 1;
            // The peer reads this line field by field and the label as one word, so a label must
            // not contain a space or exceed 31 characters.
            fprintf(f, "%s %u %u %g %u\n", size.name, grid.columns, grid.rows, (double)grid.cell, PAIRS);
            // Each row is written without separators, so that the peer can read it as a single
            // word.
            for (unsigned r = 0; r < grid.rows; ++r) {
                for (unsigned c = 0; c < grid.columns; ++c)
                    fputc(grid.IsFree(c, r) ? '1' : '0', f);
                fputc('\n', f);
            }
            for (unsigned i = 0; i < PAIRS; ++i) {
                // A pair without a route has an infinite length, which is written as text starting
                // with inf; the peer looks for those letters.
                const AgentPoint a = centre(pairs[i].first);
                const AgentPoint b = centre(pairs[i].second);
                fprintf(f, "%g %g %g %g %.7g %.7g %.7g %.7g\n", a.x, a.y, b.x, b.y, std::cos(angles[i]), std::sin(angles[i]), zqLength[i], gridLength[i]);
            }
            fclose(f);
        }
        PathDestroy(state);
    }
    // The terrain flood of rolling hills with steep ridges, 256 x 256
    // vertices (eight chunks a side), from one start point in the middle.
    Heights hills;
    hills.dims[0] = hills.dims[1] = 256;
    hills.z.resize(256 * 256);
    // The two wave terms together stay within -2 and 2, so the heights lie between -530 and 510.
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x)
            hills.z[(size_t)y * 256 + x] = -10 - 260 * (std::sin(x * 0.09f) * std::cos(y * 0.07f) + std::sin((x + y) * 0.031f));
    }
    TArray<uint8_t> stripped;
    PathWriteU32(&stripped, PATH_MAGIC);
    PathWriteU8(&stripped, PATH_VERSION);
    PathWriteU32(&stripped, 1);
    PathWriteU8(&stripped, 7);
    PathWriteU16(&stripped, 1);
    // The middle of the terrain at 96 units a tile: x 12288, y -12288. Its y is negative because
    // the rectangle passed below reaches down from 0 to -24576.
    PathWriteF32(&stripped, 128 * 96);
    PathWriteF32(&stripped, -128 * 96);
    PathWriteU8(&stripped, 14);
    PathWriteU32(&stripped, 0);
    PathWriteU8(&stripped, 0);
    PathWriteU8(&stripped, 255);
    TArray<uint8_t> bytes;
    const double t0 = Now();
    const bool ok = PathDataBloatWith({ 0, -256 * 96, 256 * 96, 0 }, stripped.Count(), stripped.Ptr(), GatherFlood, &hills, nullptr, &bytes);
    const double floodMs = (Now() - t0) * 1000;
    printf("\nterrain flood and bloat, 256 x 256 vertices: %.1f ms, %u bytes%s\n", floodMs, bytes.Count(), ok ? "" : " (failed)");
    return 0;
}
