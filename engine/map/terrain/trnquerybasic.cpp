/*
 * Turns world positions and rectangles into vertex indices of a client terrain. Columns count east
 * from mapRect.x0 and rows count south from mapRect.y1, so y is subtracted from the north edge
 * before it is divided by the vertex spacing. The nearest-vertex and rectangle queries both
 * convert through one clamping helper and return false when they have no vertex to give.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

// round(v / 96) held to [lo, hi]: world values far outside the terrain (or
// not finite) never reach an integer conversion.
int64_t VertexIndex (double v, int64_t lo, int64_t hi) {
    const double q = std::round(v / (double)TERRAIN_XY_DIST);
    // Written as a negation so that NaN, which fails the comparison, also ends at lo.
    if (!(q >= (double)lo))
        return lo;
    if (q > (double)hi)
        return hi;
    return (int64_t)q;
}

} // namespace

void TerrainGetElementSize (MathVec2 * size, unsigned element) {
    ASSERT(element <= 1);
    const float s = element == 0 ? TERRAIN_CHUNK_DIMS : TERRAIN_XY_DIST;
    *size = { s, s };
}

bool TerrainGetNearestVertex (ITerrain::Terrain * terrain, const MathVec2 & point, uint32_t coord[2]) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    const float half = TERRAIN_XY_DIST / 2.0f;
    const float dx = point.x - terrain->mapRect.x0;
    const float dy = terrain->mapRect.y1 - point.y;
    const float w = TERRAIN_CHUNK_DIMS * (float)terrain->chunkDims[0];
    const float h = TERRAIN_CHUNK_DIMS * (float)terrain->chunkDims[1];
    // Half a cell of margin is accepted around the terrain and clamped afterwards: dx = -48 rounds
    // to -1 and becomes column 0.
    if (!(dx >= -half && dx < w + half && dy >= -half && dy < h + half))
        return false;
    coord[0] = (uint32_t)VertexIndex(dx, 0, terrain->dims[0]);
    coord[1] = (uint32_t)VertexIndex(dy, 0, terrain->dims[1]);
    return true;
}

// The rectangle is half open: its end column and row are one past the last vertex. centre and
// counts may be null.
bool TerrainGetVertexRect (ITerrain::Terrain * terrain, const MapRect & rect, unsigned alignment, TerrainVertexRect * vertexRect, uint32_t centre[2], uint32_t counts[2]) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    ASSERT(vertexRect && alignment && !(alignment & (alignment - 1)));
    *vertexRect = {};
    if (!(rect.x1 >= rect.x0 && rect.y1 >= rect.y0) || !std::isfinite(rect.x1 - rect.x0) || !std::isfinite(rect.y1 - rect.y0)) {
        LogMsg(2, "Terrain: vertex rectangle of {%f, %f, %f, %f} refused", (double)rect.x0, (double)rect.y0, (double)rect.x1, (double)rect.y1);
        if (centre)
            centre[0] = centre[1] = 0;
        if (counts)
            counts[0] = counts[1] = 0;
        return false;
    }
    const MapRect & t = terrain->mapRect;
    const int64_t w = terrain->dims[0];
    const int64_t h = terrain->dims[1];
    // The centre snapped to the nearest vertex of the world's 96-unit lattice.
    const double hw = ((double)rect.x1 - rect.x0) / 2.0;
    const double hh = ((double)rect.y1 - rect.y0) / 2.0;
    const double cx = std::round(((double)rect.x0 + hw) / TERRAIN_XY_DIST) * TERRAIN_XY_DIST;
    const double cy = std::round(((double)rect.y0 + hh) / TERRAIN_XY_DIST) * TERRAIN_XY_DIST;
    if (counts) {
        // Counts take no notice of the terrain's edges: a rectangle 192 wide has hw = 96 and spans
        // 3 vertices, even where it hangs over the border.
        const double c = std::round((cx + hw) / TERRAIN_XY_DIST) - std::round((cx - hw) / TERRAIN_XY_DIST) + 1.0;
        const double r = std::round((cy + hh) / TERRAIN_XY_DIST) - std::round((cy - hh) / TERRAIN_XY_DIST) + 1.0;
        counts[0] = c < 4294967295.0 ? (uint32_t)c : UINT32_MAX;
        counts[1] = r < 4294967295.0 ? (uint32_t)r : UINT32_MAX;
    }
    const double left = std::max(cx - hw, (double)t.x0);
    const double right = std::min(cx + hw, (double)t.x1);
    const double top = std::min(cy + hh, (double)t.y1);
    const double bottom = std::max(cy - hh, (double)t.y0);
    int64_t c0 = VertexIndex(left - t.x0, -1, w + 2);
    // The + 1 makes the end exclusive, so a right side on the east border gives w + 1 and keeps
    // vertex w.
    int64_t c1 = VertexIndex(right - t.x0, -2, w + 1) + 1;
    int64_t r0 = VertexIndex(t.y1 - top, -1, h + 2);
    int64_t r1 = VertexIndex(t.y1 - bottom, -2, h + 1) + 1;
    if (alignment > 1) {
        const int64_t a = alignment;
        // Starts round down and ends round up: with a = 4, columns 5 to 10 become 4 to 12, and the
        // end is then held to w.
        c0 = c0 / a * a;
        r0 = r0 / a * a;
        c1 = std::min((c1 + a - 1) / a * a, w);
        r1 = std::min((r1 + a - 1) / a * a, h);
    }
    if (centre) {
        centre[0] = (uint32_t)VertexIndex(cx - t.x0, 0, w);
        centre[1] = (uint32_t)VertexIndex(t.y1 - cy, 0, h);
    }
    const bool some = c0 < c1 && r0 < r1;
    if (some)
        *vertexRect = { (uint32_t)c0, (uint32_t)r0, (uint32_t)c1, (uint32_t)r1 };
    return some;
}
