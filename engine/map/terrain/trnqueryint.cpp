/*
 * Finds where a segment or ray first meets the terrain. TerrainWalkGrid lists the grid squares a
 * line crosses in the order it enters them; SegmentHit uses it over the chunks, and ChunkHit again
 * over the cells of each chunk. Since the squares come in order, the search stops at the first
 * cell whose triangles are hit. Positions along the line are fractions of the segment until the
 * ray query scales its result back to a distance.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float TERRAIN_RAY_MAX = 40000.0f;

// Holds the points p where n . p + d = 0; the front, toward n, gives positive values.
struct Plane {
    MathVec3 n;
    float d;
};

// The parameters [*t0, *t1] of s + t d (t in [0, 1]) inside the box,
// edges included; false when the projection misses it.
bool Clip2 (const MathVec3 & s, const MathVec3 & d, float x0, float y0, float x1, float y1, float * t0, float * t1) {
    float lo = 0.0f;
    float hi = 1.0f;
    const float start[2] = { s.x, s.y };
    const float dir[2] = { d.x, d.y };
    const float mins[2] = { x0, y0 };
    const float maxs[2] = { x1, y1 };
    for (unsigned i = 0; i < 2; ++i) {
        // No movement along this axis means no division. A vertical segment takes this path on
        // both axes and keeps the full range 0 to 1 if it starts inside.
        if (dir[i] == 0.0f) {
            if (start[i] < mins[i] || start[i] > maxs[i])
                return false;
            continue;
        }
        float a = (mins[i] - start[i]) / dir[i];
        float b = (maxs[i] - start[i]) / dir[i];
        // A line running toward lower coordinates meets the far side first, so the two are put in
        // order.
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
        if (lo > hi)
            return false;
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

} // namespace

// Rows count down from top, and s + d is the end of the line. cols and rows must be at least 1, as
// the clamp below uses n - 1.
void TerrainWalkGrid (const MathVec3 & s, const MathVec3 & d, float left, float top, float size, uint32_t cols, uint32_t rows, std::vector<TerrainWalkStep> * out) {
    out->clear();
    float t0, t1;
    if (!Clip2(s, d, left, top - size * (float)rows, left + size * (float)cols, top, &t0, &t1))
        return;
    const auto index = [size] (float v, uint32_t n) {
        const float q = std::floor(v / size);
        // A point on the far edge would give n and is held to the last square; rounding slightly
        // below 0 is held to the first.
        return q <= 0.0f ? 0u : std::min((uint32_t)q, n - 1);
    };
    // Only the part of the line inside the grid sets the range to search: with size 96, x offsets
    // from 50 to 200 give columns 0 to 2.
    const float xa = s.x + d.x * t0 - left;
    const float xb = s.x + d.x * t1 - left;
    const float ya = top - (s.y + d.y * t0);
    const float yb = top - (s.y + d.y * t1);
    const uint32_t c0 = index(std::min(xa, xb), cols);
    const uint32_t c1 = index(std::max(xa, xb), cols);
    const uint32_t r0 = index(std::min(ya, yb), rows);
    const uint32_t r1 = index(std::max(ya, yb), rows);
    for (uint32_t y = r0; y <= r1; ++y) {
        const float ct = top - size * (float)y;
        for (uint32_t x = c0; x <= c1; ++x) {
            const float cl = left + size * (float)x;
            float a, b;
            // Squares in that range which the line passes by are dropped here. Edges are included,
            // so a line along a shared edge lists both neighbours.
            if (Clip2(s, d, cl, ct - size, cl + size, ct, &a, &b))
                out->push_back({ a, b, x, y });
        }
    }
    // In the order the line meets them, equal starts in grid order: an
    // insertion sort, stable and without a buffer (a line crosses few
    // cells, and they come nearly in order).
    for (size_t i = 1; i < out->size(); ++i) {
        const TerrainWalkStep step = (*out)[i];
        size_t j = i;
        for (; j > 0 && step.t0 < (*out)[j - 1].t0; --j)
            (*out)[j] = (*out)[j - 1];
        (*out)[j] = step;
    }
}

namespace {

// The plane through three points, its normal on the side of negative z for
// a triangle wound like the cells' (top-left, top-right, bottom-left).
Plane PlaneFrom (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c) {
    MathVec3 n = MathCross3(MathSub3(b, a), MathSub3(c, a));
    const float len = std::sqrt(MathDot3(n, n));
    // Points on one line have no normal; n stays zero rather than being divided by zero.
    if (len > 0.0f)
        n = MathScale3(n, 1.0f / len);
    return { n, -MathDot3(n, a) };
}

// The parameter of the segment's crossing from the plane's front to its
// back, not below tMin.
bool PlaneHit (const Plane & p, const MathVec3 & s, const MathVec3 & e, float tMin, float * t) {
    // A segment moving along the normal would come through from behind and is refused. One
    // parallel to the plane goes on and hits only if it lies in it, at 0.
    if (MathDot3(p.n, MathSub3(e, s)) > 0.0f)
        return false;
    const float a = p.d + MathDot3(p.n, s);
    const float b = p.d + MathDot3(p.n, e);
    if ((a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f))
        return false;
    // The signed distances a and b shrink to zero at the crossing: a = 30 and b = -10 give 30 / 40
    // = 0.75.
    const float h = a == b ? 0.0f : a / (a - b);
    if (!(h >= tMin))
        return false;
    *t = h;
    return true;
}

// cells is only a work buffer, refilled for each chunk that passes the box test. *t is written
// only on a hit.
bool ChunkHit (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy, const MathVec3 & s, const MathVec3 & e, float tMin, std::vector<TerrainWalkStep> * cells, float * t) {
    TerrainChunkBox box;
    TerrainGetChunkBox(terrain, cx, cy, &box);
    const auto overlaps = [] (float a, float b, float lo, float hi) { return std::max(a, b) >= lo && std::min(a, b) <= hi; };
    // Cheap rejection by the chunk's box, heights included, before any cell is walked.
    if (!overlaps(s.x, e.x, box.x0, box.x1) || !overlaps(s.y, e.y, box.y0, box.y1) || !overlaps(s.z, e.z, box.zMin, box.zMax))
        return false;
    const MathVec3 d = MathSub3(e, s);
    TerrainWalkGrid(s, d, box.x0, box.y1, TERRAIN_XY_DIST, TERRAIN_CHUNK_SIZE, TERRAIN_CHUNK_SIZE, cells);
    const ITerrain::MapMgr & map = terrain->mapMgr;
    for (const TerrainWalkStep & cell : *cells) {
        const uint32_t col = cx * TERRAIN_CHUNK_SIZE + cell.x;
        const uint32_t row = cy * TERRAIN_CHUNK_SIZE + cell.y;
        const float x0 = box.x0 + (float)cell.x * TERRAIN_XY_DIST;
        const float x1 = x0 + TERRAIN_XY_DIST;
        const float top = box.y1 - (float)cell.y * TERRAIN_XY_DIST;
        const float bottom = top - TERRAIN_XY_DIST;
        const MathVec3 tl = { x0, top, TerrainMapHeight(map, col, row) };
        const MathVec3 tr = { x1, top, TerrainMapHeight(map, col + 1, row) };
        const MathVec3 bl = { x0, bottom, TerrainMapHeight(map, col, row + 1) };
        const MathVec3 br = { x1, bottom, TerrainMapHeight(map, col + 1, row + 1) };
        float best = INFINITY;
        float h;
        if (PlaneHit(PlaneFrom(tl, tr, bl), s, e, tMin, &h)) {
            const float px = s.x + h * d.x;
            const float py = s.y + h * d.y;
            // Keeps hits on the top-left side of the diagonal. With x0 = 0, x1 = 96 and top = 96,
            // the point (24, 80) passes, as -16 >= -72. Both halves include the diagonal, so no
            // gap is left between them.
            if (px >= x0 && py <= top && py - top >= px - x1)
                best = h;
        }
        if (PlaneHit(PlaneFrom(br, bl, tr), s, e, tMin, &h)) {
            const float px = s.x + h * d.x;
            const float py = s.y + h * d.y;
            if (px <= x1 && py >= bottom && py - bottom <= px - x0)
                best = std::min(best, h);
        }
        // Later cells are entered no earlier than this one, so the walk can end here.
        if (best < INFINITY) {
            *t = best;
            return true;
        }
    }
    return false;
}

bool Finite (const MathVec3 & v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SegmentHit (ITerrain::Terrain * terrain, const MathVec3 & s, const MathVec3 & e, float tMin, float * t) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    if (!Finite(s) || !Finite(e))
        return false;
    const MapRect & rect = terrain->mapRect;
    const MathVec3 d = MathSub3(e, s);
    std::vector<TerrainWalkStep> chunks;
    TerrainWalkGrid(s, d, rect.x0, rect.y1, TERRAIN_CHUNK_DIMS, terrain->chunkDims[0], terrain->chunkDims[1], &chunks);
    if (chunks.empty())
        return false;
    float zeroHit = INFINITY;
    // With this flag the level z = 0 is ground as well, across the whole map rectangle. It is
    // tested once, and the smaller of its fraction and the chunk hit is returned.
    if (terrain->flags & TERRAIN_FLAG_ZERO_CLAMP) {
        float h;
        if (PlaneHit({ { 0.0f, 0.0f, -1.0f }, 0.0f }, s, e, tMin, &h)) {
            const float px = s.x + h * d.x;
            const float py = s.y + h * d.y;
            if (px >= rect.x0 && px < rect.x1 && py >= rect.y0 && py < rect.y1)
                zeroHit = h;
        }
    }
    // Kept outside the loop so that its storage is reused from chunk to chunk.
    std::vector<TerrainWalkStep> cells;
    for (const TerrainWalkStep & chunk : chunks) {
        float h;
        if (ChunkHit(terrain, chunk.x, chunk.y, s, e, tMin, &cells, &h)) {
            *t = std::min(h, zeroHit);
            return true;
        }
    }
    if (zeroHit < INFINITY) {
        *t = zeroHit;
        return true;
    }
    return false;
}

} // namespace

// *fraction runs from 0 at start to 1 at end. A miss also writes 0, so only the return value tells
// it from a hit at the start.
bool TerrainIntersectSegment (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & end, float * fraction) {
    float t;
    if (SegmentHit(terrain, start, end, 0.0f, &t)) {
        *fraction = t;
        return true;
    }
    *fraction = 0.0f;
    return false;
}

// *distance is the reach on entry and the hit distance on success; on a miss it keeps the capped
// reach. It is measured in lengths of direction, which is not normalized here.
bool TerrainIntersectRay (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & direction, float * distance) {
    // A distance that is not a number reaches as far as any ray may.
    const float length = *distance <= TERRAIN_RAY_MAX ? *distance : TERRAIN_RAY_MAX;
    *distance = length;
    if (!(length >= 0.0f))
        return false;
    float t;
    // The ray becomes a segment of that reach, so a reach of 1000 with a hit at fraction 0.25
    // gives 250.
    if (!SegmentHit(terrain, start, MathAdd3(start, MathScale3(direction, length)), 0.0f, &t))
        return false;
    *distance = length * t;
    return true;
}
