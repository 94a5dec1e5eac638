// The terrain flood: triangles of the height grid classified by slope,
// flooded from each seed, their boundary traced into outlines, simplified
// and handed out as segments; and the ground path map drawn back onto a
// tile map of 96-unit cells.
#include "engine/map/path/pathflood.h"
#include "engine/map/path/pathlocal.h"

#include "engine/services/gridwalker.h"

#include "base/rtl/log.h"
#include "base/rtl/rand.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

// Builds the obstacle segments of a terrain map and, in the other direction, clears the tiles that
// a finished path map covers. PathFlood owns one Flood for the whole call. The order matters:
// classify, then mark portal and seed cells, then block the outer ring, then for each seed spread,
// collect edges, chain them, simplify and append segments. Each stage overwrites or reads triangle
// flags left by the one before. Grid rows run downward while world y runs upward, so row offsets
// are subtracted from the origin. PathFloodTileMap shares only the cell size with the rest and
// works straight from the trapezoids.
static constexpr float TILE = 96;

namespace {

// A blocked triangle is never entered. A steep one is entered only from a neighbour of similar
// slope.
constexpr uint32_t TRI_BLOCKED = 1;
constexpr uint32_t TRI_STEEP = 2;
constexpr uint32_t TRI_FLOODED = 4;
constexpr uint32_t TRI_LINE = 0x10;
constexpr uint32_t TRI_NEAR = 0x20;
// TRI_LINE and TRI_NEAR together, so a marked cell answers to both tests.
constexpr uint32_t TRI_LINE_CELL = 0x30;
// 136 squared, just over a cell's diagonal (96 * 1.41421 = 135.8). It is compared with squared
// distances, while MERGE_DIST_SUM is compared with a sum of plain distances.
constexpr double MERGE_DIST_SQ = 18496;
constexpr double MERGE_DIST_SUM = 300;
constexpr unsigned MERGE_REJECTS = 7;

// Each cell holds two of these. The even index is the upper left half (top left, top right, bottom
// left), the odd index the lower right half. The slope is in radians from level.
struct Tri {
    float slope;
    uint32_t flags;
};

// A directed boundary edge between grid vertices, with the flooded triangle tri on its right hand.
// The chaining clears live once an outline has used the edge.
struct Edge {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
    uint32_t kind;
    uint32_t tri;
    uint32_t next; // the next edge from the same start vertex
    bool live;
};

struct OutlineVertex {
    double x;
    double y;
    uint32_t flags;
};

// Steps in grid vertices, y downward: 0 right, 1 left, 2 up, 3 down, 4 up-right, 5 down-left. The
// diagonals 4 and 5 are the two directions of the line that splits a cell.
constexpr int KIND_DX[6] = { 1, -1, 0, 0, 1, -1 };
constexpr int KIND_DY[6] = { 0, 0, -1, 1, -1, 1 };
// For each arriving kind, the kinds to try next, from the sharpest right turn to the sharpest
// left; the straight reversal is left out. Flooded ground lies on the right, so where two areas
// touch at one vertex the trace stays with its own area. Arriving rightward (0) it tries
// down-left, down, straight on, up-right, then up.
constexpr uint32_t NEXT_KINDS[6][5] = {
    { 5, 3, 0, 4, 2 },
    { 4, 2, 1, 5, 3 },
    { 0, 4, 2, 1, 5 },
    { 1, 5, 3, 0, 4 },
    { 3, 0, 4, 2, 1 },
    { 2, 1, 5, 3, 0 },
};
constexpr uint32_t NO_EDGE = 0xFFFFFFFF;

// The working state of one PathFlood call. The grid is one cell wider than the terrain on every
// side, and that ring is blocked, so neighbour arithmetic on flooded triangles never leaves the
// array or wraps into another row.
struct Flood {
    uint32_t cellsX; // of the widened grid
    uint32_t cellsY;
    MathVec2 origin; // world point of grid vertex (0, 0)
    std::vector<Tri> tris;
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, uint32_t> edgeStart;
    GridWalker walker;

    uint32_t W () const { return cellsX * 2; }
    MathRect World () const { return { origin.x, origin.y - TILE * cellsY, origin.x + TILE * cellsX, origin.y }; }

    // Tags the 5 x 5 block around a cell as near, then assigns the cell's own flags instead of
    // adding to them. That drops TRI_BLOCKED and TRI_STEEP, so ground under a portal line or seed
    // can be flooded whatever its slope. It must therefore run after classification and before
    // flooding. The block is clipped to the grid, but the caller must pass a cell inside it.
    void MarkCell (uint32_t cx, uint32_t cy) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = (int)cx + dx;
                const int y = (int)cy + dy;
                if (x < 0 || y < 0 || x >= (int)cellsX || y >= (int)cellsY)
                    continue;
                const size_t i = ((size_t)y * cellsX + x) * 2;
                tris[i].flags |= TRI_NEAR;
                tris[i + 1].flags |= TRI_NEAR;
            }
        }
        const size_t i = ((size_t)cy * cellsX + cx) * 2;
        tris[i].flags = TRI_LINE_CELL;
        tris[i + 1].flags = TRI_LINE_CELL;
    }

    bool Flooded (int64_t tri) const { return tri >= 0 && tri < (int64_t)tris.size() && (tris[(size_t)tri].flags & TRI_FLOODED); }

    // Pushes the edge at the head of its start vertex's list: next takes the old head and
    // edgeStart the new index. A vertex has at most one edge of each kind, because each kind comes
    // from one triangle at a fixed offset.
    void AddEdge (uint32_t x0, uint32_t y0, uint32_t kind, uint32_t tri) {
        const uint32_t x1 = (uint32_t)((int)x0 + KIND_DX[kind]);
        const uint32_t y1 = (uint32_t)((int)y0 + KIND_DY[kind]);
        const uint64_t key = (uint64_t)x0 << 32 | y0;
        auto found = edgeStart.find(key);
        const uint32_t next = found == edgeStart.end() ? NO_EDGE : found->second;
        edgeStart[key] = (uint32_t)edges.size();
        edges.push_back({ x0, y0, x1, y1, kind, tri, next, true });
    }

    // Whether the segment crosses a cell on a portal line or holding a seed.
    bool CrossesLineCell (const OutlineVertex & a, const OutlineVertex & b) {
        // This restarts the walker held by Flood, so it must not be called in the middle of
        // another walk with it.
        if (!GridWalkerBeginSegment(&walker, { (float)a.x, (float)a.y }, { (float)b.x, (float)b.y }))
            return false;
        do {
            const size_t i = ((size_t)walker.m_row * cellsX + walker.m_column) * 2;
            if (i + 1 < tris.size() && ((tris[i].flags & TRI_LINE) || (tris[i + 1].flags & TRI_LINE)))
                return true;
        } while (GridWalkerStep(&walker));
        return false;
    }
};

// The projection is clamped to the segment, so beyond an end the distance is to that end point. If
// a and e coincide, t is 0 and the distance is to a.
double DistSqToSegment (const OutlineVertex & m, const OutlineVertex & a, const OutlineVertex & e) {
    const double dx = e.x - a.x;
    const double dy = e.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((m.x - a.x) * dx + (m.y - a.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - m.x;
    const double ey = a.y + t * dy - m.y;
    return ex * ex + ey * ey;
}

// Simplifies a closed outline (last vertex equal to the first); an empty
// result drops it.
void Simplify (Flood * flood, const std::vector<OutlineVertex> & in, std::vector<OutlineVertex> * out) {
    out->clear();
    if (in.size() < 3)
        return;
    const size_t last = in.size() - 1;
    out->push_back(in[0]);
    size_t anchor = 0;
    // From each anchor, reaches for the farthest vertex that a straight chord can replace the run
    // up to. A failed end does not stop the search; seven failures in a row do. The next vertex is
    // accepted from the start, so the loop advances even when no chord fits.
    while (anchor < last) {
        const OutlineVertex & a = in[anchor];
        size_t accepted = anchor + 1;
        unsigned rejects = 0;
        for (size_t e = anchor + 2; e <= last && rejects < MERGE_REJECTS; ++e) {
            const OutlineVertex & end = in[e];
            bool ok = true;
            double sum = 0;
            for (size_t m = anchor + 1; m < e && ok; ++m) {
                const double ax = in[m].x - a.x;
                const double ay = in[m].y - a.y;
                const double bx = end.x - a.x;
                const double by = end.y - a.y;
                // Refuses a chord that leaves a skipped vertex on its right, the flooded side, so
                // merging can trim flooded ground but not take in unflooded ground. From (0, 0) to
                // (192, 0), a vertex at (96, 96) gives 96 * 192 > 0 and may be skipped; one at
                // (96, -96) gives a negative value and stays.
                if (ay * bx - ax * by < 0) {
                    ok = false;
                    break;
                }
                const double d2 = DistSqToSegment(in[m], a, end);
                sum += std::sqrt(d2);
                // Both limits hold over the whole run: three skipped vertices 96 away sum to 288
                // and pass, a fourth makes 384 and fails.
                if (d2 > MERGE_DIST_SQ || sum > MERGE_DIST_SUM)
                    ok = false;
                else if ((in[m].flags & TRI_NEAR) && flood->CrossesLineCell(a, end))
                    ok = false;
            }
            if (ok) {
                accepted = e;
                rejects = 0;
            } else {
                ++rejects;
            }
        }
        const OutlineVertex & v = in[accepted];
        const size_t n = out->size();
        if (n >= 2) {
            const OutlineVertex & p = (*out)[n - 2];
            const OutlineVertex & q = (*out)[n - 1];
            // When the new vertex lies exactly on the line through the last two, it replaces the
            // last one rather than adding a point in a straight run.
            if ((q.x - p.x) * (v.y - p.y) - (q.y - p.y) * (v.x - p.x) == 0) {
                out->back() = v;
                anchor = accepted;
                continue;
            }
        }
        if (v.x != out->back().x || v.y != out->back().y)
            out->push_back(v);
        anchor = accepted;
    }
    // Corner cut: sharp corners move onto their longer leg.
    if (out->size() > 3) {
        std::vector<OutlineVertex> & o = *out;
        // The first and last entries are the same point and are not moved, which keeps the outline
        // closed.
        for (size_t i = 1; i + 1 < o.size(); ++i) {
            const OutlineVertex & q = o[i - 1];
            const OutlineVertex & r = o[i + 1];
            OutlineVertex & p = o[i];
            const double ax = q.x - p.x;
            const double ay = q.y - p.y;
            const double bx = r.x - p.x;
            const double by = r.y - p.y;
            const double d = ax * bx + ay * by;
            // Only angles under 90 degrees go on. A leg of zero length gives d = 0 and stops here
            // too, before the divisions below.
            if (!(d > 0))
                continue;
            const double a2 = ax * ax + ay * ay;
            const double b2 = bx * bx + by * by;
            const double c = d * d / (a2 * b2);
            // c is the squared cosine of the corner: over 0.75 means under 30 degrees. Corners up
            // to 45 degrees count as well if a leg is at most 136 long; the bound sits just under
            // 0.5 so that an exact 45 degrees passes.
            if (c > 0.75 || (c > 0.49999997 && (a2 <= MERGE_DIST_SQ || b2 <= MERGE_DIST_SQ))) {
                // The corner moves to the foot of the shorter leg's end on the longer leg. With
                // the corner at (0, 0) and neighbours (96, 96) and (288, 0), d / b2 is 27648 /
                // 82944, one third, and the corner lands on (96, 0).
                if (a2 <= b2) {
                    p.x += bx * (d / b2);
                    p.y += by * (d / b2);
                } else {
                    p.x += ax * (d / a2);
                    p.y += ay * (d / a2);
                }
                p.x = std::round(p.x);
                p.y = std::round(p.y);
            }
        }
    }
    // Rounding can put neighbours on the same point, so repeats are removed. A closed triangle
    // needs four entries, its first point being repeated; anything smaller is dropped.
    std::vector<OutlineVertex> kept;
    for (const OutlineVertex & v : *out) {
        if (kept.empty() || kept.back().x != v.x || kept.back().y != v.y)
            kept.push_back(v);
    }
    if (kept.size() > 3)
        out->swap(kept);
    else
        out->clear();
}

// Orders the ends so that the first is the upper one, or the right one on a level segment,
// whichever way the outline ran. The stored delta runs from that end to the other, so its y is
// never positive: (0, 0) to (96, 0) is stored from (96, 0) with delta (-96, 0).
void AddSegment (const OutlineVertex & a, const OutlineVertex & b, std::vector<PathBuildSegment> * segments) {
    const bool bUpper = b.y > a.y || (b.y == a.y && b.x > a.x);
    const OutlineVertex & u = bUpper ? b : a;
    const OutlineVertex & l = bUpper ? a : b;
    if (u.x == l.x && u.y == l.y)
        return;
    segments->push_back({ u.x, u.y, l.x, l.y, l.x - u.x, l.y - u.y, 0, -1 });
}

} // namespace

// Appends to segments, and leaves what is there unchanged when the grid is empty. Portal points
// are read in pairs, so an odd last one is ignored. The heights are dims[0] by dims[1] values, row
// by row from the top.
void PathFlood (uint8_t terrainClass, const uint32_t dims[2], const float heights[], const MathVec2 & origin, int flag, unsigned seedCount, const MathVec2 seeds[], unsigned pointCount, const MathVec2 portalPoints[], std::vector<PathBuildSegment> * segments) {
    if (!dims[0] || !dims[1] || (uint64_t)(dims[0] + 2) * (dims[1] + 2) * 2 > 0x7FFFFFFF)
        return;
    // In degrees, classes below 2 use a step of 15, steep above 30 and blocked above 35; the
    // others use 10, 40 and 45. A rise of 64 along one 96-unit side is 33.7 degrees: steep for the
    // first group, free for the second.
    const float step = terrainClass < 2 ? 0.2617994f : 0.17453294f;
    const float steep = terrainClass < 2 ? 0.5235988f : 0.69813174f;
    const float blocked = terrainClass < 2 ? 0.6108653f : 0.7853982f;
    Flood f;
    f.cellsX = dims[0] + 2;
    f.cellsY = dims[1] + 2;
    // Moved out by the ring's width, so grid vertex (1, 1) is the caller's origin.
    f.origin = { origin.x - TILE, origin.y + TILE };
    f.tris.assign((size_t)f.cellsX * f.cellsY * 2, { 0, 0 });
    const uint32_t w = dims[0];
    const uint32_t h = dims[1];
    // The clamp matters for a grid one value wide or high, where the cell's far corner would lie
    // past the data and reads the same value instead.
    auto height = [&] (uint32_t x, uint32_t y) { return heights[(size_t)std::min(y, h - 1) * w + std::min(x, w - 1)]; };
    auto classify = [&] (Tri * t, const float x[3], const float y[3], const float z[3]) {
        // The slope is the angle between the plane's normal and the
        // vertical.
        const double ux = x[1] - x[0], uy = y[1] - y[0], uz = z[1] - z[0];
        const double vx = x[2] - x[0], vy = y[2] - y[0], vz = z[2] - z[0];
        const double nx = uy * vz - uz * vy;
        const double ny = uz * vx - ux * vz;
        const double nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // The absolute value makes the winding irrelevant, and the minimum keeps rounding from
        // passing acos a value above 1.
        t->slope = len > 0 ? (float)std::acos(std::min(1.0, std::fabs(nz) / len)) : 0;
        // With bit 0 of flag set, a first corner at or above 0 frees the triangle before the
        // height and slope tests are reached. Otherwise all three corners must exceed 40 to block
        // it by height.
        if ((flag & 1) && z[0] >= 0)
            t->flags = 0;
        else if ((z[0] > 40 && z[1] > 40 && z[2] > 40) || t->slope > blocked)
            t->flags = TRI_BLOCKED;
        else if (t->slope > steep)
            t->flags = TRI_STEEP;
        else
            t->flags = 0;
    };
    for (uint32_t cy = 0; cy < h; ++cy) {
        for (uint32_t cx = 0; cx < w; ++cx) {
            // The last cell of a row and the last row repeat the ones before.
            const uint32_t sx = w > 1 ? std::min(cx, w - 2) : 0;
            const uint32_t sy = h > 1 ? std::min(cy, h - 2) : 0;
            const float tl = height(sx, sy), tr = height(sx + 1, sy), bl = height(sx, sy + 1), br = height(sx + 1, sy + 1);
            const float left = 0, right = TILE, top = 0, bottom = -TILE;
            const size_t i = ((size_t)(cy + 1) * f.cellsX + (cx + 1)) * 2;
            const float x1[3] = { left, right, left }, y1[3] = { top, top, bottom }, z1[3] = { tl, tr, bl };
            const float x2[3] = { right, right, left }, y2[3] = { top, bottom, bottom }, z2[3] = { tr, br, bl };
            classify(&f.tris[i], x1, y1, z1);
            classify(&f.tris[i + 1], x2, y2, z2);
        }
    }
    const MathRect world = f.World();
    GridWalkerInit(&f.walker, world, f.cellsX, f.cellsY);
    for (unsigned p = 0; p + 1 < pointCount; p += 2) {
        if (!GridWalkerBeginSegment(&f.walker, portalPoints[p], portalPoints[p + 1]))
            continue;
        do {
            // MarkCell writes the centre cell without a check, so the walker's position is checked
            // here.
            if (f.walker.m_column < f.cellsX && f.walker.m_row < f.cellsY)
                f.MarkCell(f.walker.m_column, f.walker.m_row);
        } while (GridWalkerStep(&f.walker));
    }
    // Gives the cell and the fractions across and down it. A point outside the grid is pulled onto
    // the nearest edge cell, which belongs to the blocked ring, so such a seed floods nothing.
    auto cellOf = [&] (const MathVec2 & p, uint32_t * cx, uint32_t * cy, double * fx, double * fy) {
        const double x = std::clamp((double)p.x, (double)world.x0, (double)world.x1 - 0.001);
        const double y = std::clamp((double)p.y, (double)world.y0 + 0.001, (double)world.y1);
        const double gx = (x - f.origin.x) / TILE;
        const double gy = (f.origin.y - y) / TILE;
        *cx = std::min((uint32_t)std::max(0.0, std::floor(gx)), f.cellsX - 1);
        *cy = std::min((uint32_t)std::max(0.0, std::floor(gy)), f.cellsY - 1);
        *fx = gx - *cx;
        *fy = gy - *cy;
    };
    for (unsigned s = 0; s < seedCount; ++s) {
        uint32_t cx, cy;
        double fx, fy;
        cellOf(seeds[s], &cx, &cy, &fx, &fy);
        f.MarkCell(cx, cy);
    }
    // Comes after all marking, because marking a ring cell would have cleared its blocked flag.
    // The flood relies on this ring to stop it.
    for (uint32_t x = 0; x < f.cellsX; ++x) {
        for (uint32_t y : { 0u, f.cellsY - 1 }) {
            const size_t i = ((size_t)y * f.cellsX + x) * 2;
            f.tris[i] = f.tris[i + 1] = { 1.5707964f, TRI_BLOCKED };
        }
    }
    for (uint32_t y = 0; y < f.cellsY; ++y) {
        for (uint32_t x : { 0u, f.cellsX - 1 }) {
            const size_t i = ((size_t)y * f.cellsX + x) * 2;
            f.tris[i] = f.tris[i + 1] = { 1.5707964f, TRI_BLOCKED };
        }
    }
    const int64_t W = f.W();
    std::deque<uint32_t> queue;
    std::vector<OutlineVertex> outline;
    std::vector<OutlineVertex> simple;
    std::vector<OutlineVertex> vertexList;
    for (unsigned s = 0; s < seedCount; ++s) {
        uint32_t cx, cy;
        double fx, fy;
        cellOf(seeds[s], &cx, &cy, &fx, &fy);
        // The fractions pick the half of the cell: (0.7, 0.6) sums to 1.3 and takes the lower
        // right triangle, while a point on the diagonal takes the upper left one.
        const uint32_t start = (uint32_t)(((size_t)cy * f.cellsX + cx) * 2 + (fx + fy > 1 ? 1 : 0));
        if (f.tris[start].flags & TRI_BLOCKED)
            continue;
        queue.push_back(start);
        while (!queue.empty()) {
            const uint32_t t = queue.front();
            queue.pop_front();
            Tri & tri = f.tris[t];
            // A triangle can be queued by several neighbours before its turn comes; only the first
            // visit counts.
            if (tri.flags & TRI_FLOODED)
                continue;
            tri.flags |= TRI_FLOODED;
            // The third neighbour lies across the level side: the cell below for an odd triangle,
            // the cell above for an even one. The other two are the triangles just before and
            // after in the row.
            const int64_t across = (t & 1) ? (int64_t)t + W - 1 : (int64_t)t - W + 1;
            for (int64_t n : { (int64_t)t - 1, (int64_t)t + 1, across }) {
                if (n < 0 || n >= (int64_t)f.tris.size())
                    continue;
                const Tri & nt = f.tris[(size_t)n];
                if (nt.flags & (TRI_BLOCKED | TRI_FLOODED))
                    continue;
                // A steep triangle is judged against the one it is reached from. With a step of
                // 0.262, a slope of 0.55 is entered from 0.40 but not from 0.10, though another
                // neighbour may still let it in later.
                if ((nt.flags & TRI_STEEP) && !(std::fabs(nt.slope - tri.slope) < step))
                    continue;
                queue.push_back((uint32_t)n);
            }
        }
        // Trace every flooded triangle's edges toward unflooded ones.
        f.edges.clear();
        f.edgeStart.clear();
        for (uint32_t y = 1; y + 1 < f.cellsY; ++y) {
            for (uint32_t x = 1; x + 1 < f.cellsX; ++x) {
                const int64_t i = ((int64_t)y * f.cellsX + x) * 2;
                if (f.Flooded(i)) {
                    // Each edge is laid so that its own triangle is on the right: the upper left
                    // half runs right, down-left, up, and the lower right half down, left,
                    // up-right. The turn order in NEXT_KINDS depends on these directions.
                    if (!f.Flooded(i - W + 1))
                        f.AddEdge(x, y, 0, (uint32_t)i);
                    if (!f.Flooded(i + 1))
                        f.AddEdge(x + 1, y, 5, (uint32_t)i);
                    if (!f.Flooded(i - 1))
                        f.AddEdge(x, y + 1, 2, (uint32_t)i);
                }
                if (f.Flooded(i + 1)) {
                    if (!f.Flooded(i + 2))
                        f.AddEdge(x + 1, y, 3, (uint32_t)(i + 1));
                    if (!f.Flooded(i + 1 + W - 1))
                        f.AddEdge(x + 1, y + 1, 1, (uint32_t)(i + 1));
                    if (!f.Flooded(i))
                        f.AddEdge(x, y + 1, 4, (uint32_t)(i + 1));
                }
            }
        }
        // Chain the edges into closed outlines.
        vertexList.clear();
        for (uint32_t first = 0; first < f.edges.size(); ++first) {
            if (!f.edges[first].live)
                continue;
            f.edges[first].live = false;
            outline.clear();
            auto vertex = [&] (uint32_t x, uint32_t y, uint32_t tri) {
                outline.push_back({ (double)f.origin.x + TILE * x, (double)f.origin.y - TILE * y, f.tris[tri].flags });
            };
            const Edge & e0 = f.edges[first];
            vertex(e0.x0, e0.y0, e0.tri);
            vertex(e0.x1, e0.y1, e0.tri);
            uint32_t cur = first;
            bool closed = false;
            // Each pass either ends the trace or uses up a live edge, so the edge count bounds the
            // loop.
            for (size_t guard = 0; guard <= f.edges.size(); ++guard) {
                const Edge & e = f.edges[cur];
                uint32_t found = NO_EDGE;
                bool toFirst = false;
                auto head = f.edgeStart.find((uint64_t)e.x1 << 32 | e.y1);
                for (uint32_t k = 0; k < 5 && found == NO_EDGE && head != f.edgeStart.end(); ++k) {
                    for (uint32_t c = head->second; c != NO_EDGE; c = f.edges[c].next) {
                        if (f.edges[c].kind != NEXT_KINDS[e.kind][k])
                            continue;
                        // Tested before live, since the first edge was already marked used when
                        // the trace began. Reaching it again is what closes the outline; its start
                        // point has been pushed by then as the end of the edge before.
                        if (c == first) {
                            toFirst = true;
                            found = c;
                        } else if (f.edges[c].live) {
                            found = c;
                        }
                        // No second edge of this kind starts here, so if this one is used up the
                        // next kind is tried.
                        break;
                    }
                }
                if (found == NO_EDGE)
                    break;
                if (toFirst) {
                    closed = true;
                    break;
                }
                f.edges[found].live = false;
                vertex(f.edges[found].x1, f.edges[found].y1, f.edges[found].tri);
                cur = found;
            }
            if (!closed) {
                LogMsg(1, "Path: the outline traced from (%u, %u) does not close; dropped", e0.x0, e0.y0);
                continue;
            }
            Simplify(&f, outline, &simple);
            if (simple.size() > 3) {
                vertexList.insert(vertexList.end(), simple.begin(), simple.end());
                // A separator between outlines. The loop below skips pairs that touch it, so the
                // end of one outline is not joined to the start of the next.
                vertexList.push_back({ 0, 0, 0x40 });
            }
        }
        for (size_t i = 0; i + 1 < vertexList.size(); ++i) {
            if ((vertexList[i].flags & 0x40) || (vertexList[i + 1].flags & 0x40))
                continue;
            AddSegment(vertexList[i], vertexList[i + 1], segments);
        }
    }
    if (segments->empty())
        return;
    // The generator is seeded with the same value on each call, so the shuffle does not vary
    // between runs on equal input. It covers the whole vector, including segments the caller
    // passed in.
    TRandom rand;
    RandomSeed(&rand, 0);
    const size_t n = segments->size();
    for (size_t i = n; i-- > 0;)
        std::swap((*segments)[i], (*segments)[RandomNext(&rand) % n]);
}

// Writes 0 to the tiles that the first map's trapezoids cover and leaves the others alone, so the
// caller fills tileMap beforehand. It is stored row by row, tileDims[0] tiles to a row.
void PathFloodTileMap (PathState * state, const MathVec2 & origin, const uint32_t tileDims[2], uint8_t tileMap[]) {
    const PathStaticData & data = *state->staticData;
    if (data.map.empty())
        return;
    const int64_t columns = tileDims[0];
    const int64_t rows = tileDims[1];
    for (const PathTrapezoid & t : data.map[0].trapezoids) {
        const float height = t.topY - t.bottomY;
        if (!(height > 0))
            continue;
        // Change of each side per unit downward; the loop multiplies it by the tile size for each
        // row.
        const float leftSlope = (t.bottomLeft - t.topLeft) / height;
        const float rightSlope = (t.bottomRight - t.topRight) / height;
        float left = t.topLeft;
        float right = t.topRight;
        const float end = origin.y - t.bottomY;
        // Trapezoids may reach past the tile map (the map's edge, or the
        // rounding of its size): only tiles inside it are written. The
        // import holds the coordinates to PATH_COORD_MAX, so each step
        // moves on; the rows and columns are bounded all the same.
        const float startRow = origin.y - t.topY;
        const double steps = 2 * std::ceil(((double)end - startRow) / TILE) + 4;
        int64_t step = 0;
        // c is the distance below the origin, starting at the trapezoid's top and not at a tile
        // edge. With the origin at 0, a top of -96 and a bottom of -288, c takes 96 and 192, which
        // are rows 1 and 2.
        for (float c = startRow; c < end && step < steps; c += TILE, left += leftSlope * TILE, right += rightSlope * TILE, ++step) {
            const int64_t row = (int64_t)std::floor(c / TILE);
            if (row >= rows)
                break;
            if (row < 0)
                continue;
            const float firstColumn = std::floor((left - origin.x) / TILE);
            // Written as a negation so that a value that is not a number is skipped too, before
            // the cast to an integer.
            if (!(firstColumn < (float)columns))
                continue;
            const int64_t first = (int64_t)std::max(firstColumn, -(float)PATH_COORD_MAX);
            const float span = right - left;
            // The first column always, then while the span reaches on.
            for (int64_t column = std::max<int64_t>(first, 0); column < columns; ++column) {
                // Reach is counted from first, even when that lies left of the tile map. For a
                // left side at -200 and a span of 400, first is -3: columns 0 and 1 are 288 and
                // 384 away and are written, column 2 at 480 is not.
                if (column != first && !((float)(column - first) * TILE < span))
                    break;
                tileMap[row * columns + column] = 0;
            }
        }
    }
}
