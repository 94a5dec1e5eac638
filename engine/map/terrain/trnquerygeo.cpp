/*
 * Collects the ground triangles under a circle or a quad into a geoset, and computes ground
 * normals at a point or over a circle. A gather empties the shared vertex list, describes its
 * shape as a Region and lets GatherBounds visit chunks of the update window, which add triangles
 * from their level-of-detail mesh or from plain cells. GatherFinish then compares a checksum with
 * the caller's and leaves the geoset alone when the same triangles come again. Because the lists
 * are static, one gather must run to its end before another begins. The normal queries read map
 * heights directly and use none of that state.
 */
#include "engine/map/terrain/trnlocal.h"

#include "engine/gr/grfvf.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

// Normals in this file point to negative z, so this is the normal of level ground.
constexpr MathVec3 s_flatNormal = { 0.0f, 0.0f, -1.0f };

void CheckTerrain (const ITerrain::Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
}

// The unit vector of v, or the flat normal when v has no length (or is not
// finite).
MathVec3 UnitOrFlat (const MathVec3 & v) {
    const float len = std::sqrt(MathDot3(v, v));
    if (!(len > 0.0f) || !std::isfinite(len))
        return s_flatNormal;
    return MathScale3(v, 1.0f / len);
}

// The gather's vertices, and the geoset's limit of 16-bit indices (kept to
// whole triangles).
constexpr unsigned TERRAIN_GATHER_MAX = 16383;
// Three entries make one triangle, with no sharing of vertices between neighbours. The count is
// reset for each gather.
TArray<MathVec3> s_gatherVertices;
// 0, 1, 2 ...: the indices of a gathered decal's vertices.
TArray<uint16_t> s_gatherIndices;

// The sign tells on which side of the line along a the vector b lies; zero means they are
// parallel.
float Cross2 (float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

// Strictly inside a convex polygon of either winding.
bool InsidePolygon (const MathVec2 p[], unsigned n, float x, float y) {
    // Both flags start true and each edge can only clear them. A point on an edge gives c = 0,
    // which clears both, so the border counts as outside.
    bool pos = true, neg = true;
    for (unsigned i = 0; i < n; ++i) {
        const MathVec2 & a = p[i];
        const MathVec2 & b = p[(i + 1) % n];
        const float c = Cross2(b.x - a.x, b.y - a.y, x - a.x, y - a.y);
        pos = pos && c > 0.0f;
        neg = neg && c < 0.0f;
    }
    return pos || neg;
}

// True only for a proper crossing, where each segment has its ends on opposite sides of the other.
// Segments that merely touch at an end, or lie on one line, do not count.
bool SegmentsCross (const MathVec2 & a, const MathVec2 & b, const MathVec2 & c, const MathVec2 & d) {
    const float d1 = Cross2(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
    const float d2 = Cross2(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y);
    const float d3 = Cross2(d.x - c.x, d.y - c.y, a.x - c.x, a.y - c.y);
    const float d4 = Cross2(d.x - c.x, d.y - c.y, b.x - c.x, b.y - c.y);
    return ((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) && ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f));
}

// The segment a-b against the rectangle, edges included.
bool SegmentMeetsBox (const MathVec2 & a, const MathVec2 & b, float west, float south, float east, float north) {
    // Each axis narrows the part of the segment, as parameters from 0 to 1, that lies between the
    // rectangle's sides; once lo passes hi nothing is left. A segment wholly inside keeps the full
    // range and so also meets the box.
    float lo = 0.0f, hi = 1.0f;
    const float s[2] = { a.x, a.y };
    const float d[2] = { b.x - a.x, b.y - a.y };
    const float mins[2] = { west, south };
    const float maxs[2] = { east, north };
    for (unsigned i = 0; i < 2; ++i) {
        // A segment that does not move along this axis would divide by zero below; it is either
        // between the two sides for its whole length or misses.
        if (d[i] == 0.0f) {
            if (s[i] < mins[i] || s[i] > maxs[i])
                return false;
            continue;
        }
        float t0 = (mins[i] - s[i]) / d[i];
        float t1 = (maxs[i] - s[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi)
            return false;
    }
    return true;
}

// The shape of a gather: with circle set, x, y and r hold it and quad is unused; otherwise only
// quad is read. The quad's corners must run round a convex outline, in either direction, for
// InsidePolygon to work.
struct Region {
    bool circle;
    float x;
    float y;
    float r;
    MathVec2 quad[4];
};

// A coarse test that rejects whole boxes early. For a circle it uses the square around it, so a
// box near a corner of that square can pass without touching the circle; mere contact with the
// square's side does not pass.
bool BoxPasses (const Region & g, float west, float south, float east, float north) {
    if (g.circle) {
        west -= g.x;
        east -= g.x;
        south -= g.y;
        north -= g.y;
        return std::min(east, g.r) > std::max(west, -g.r) && std::min(north, g.r) > std::max(south, -g.r);
    }
    for (unsigned i = 0; i < 4; ++i)
        if (SegmentMeetsBox(g.quad[i], g.quad[(i + 1) % 4], west, south, east, north))
            return true;
    // With no quad edge meeting the box, the box is either wholly inside the quad or wholly
    // outside, so one corner decides.
    return InsidePolygon(g.quad, 4, east, north);
}

// The finer test, on the triangle's projection to the xy plane. A circle touches it if a corner is
// inside the circle, the centre is inside the triangle, or an edge cuts the rim; the three are
// tried in that order.
bool TrianglePasses (const Region & g, const MathVec3 v[3]) {
    if (g.circle) {
        const float r2 = g.r * g.r;
        MathVec2 p[3];
        for (unsigned i = 0; i < 3; ++i) {
            p[i] = { v[i].x - g.x, v[i].y - g.y };
            if (p[i].x * p[i].x + p[i].y * p[i].y < r2)
                return true;
        }
        bool pos = true, neg = true;
        for (unsigned i = 0; i < 3; ++i) {
            const MathVec2 & a = p[i];
            const MathVec2 & b = p[(i + 1) % 3];
            // The corners are relative to the centre, so the point tested against each edge is the
            // origin.
            const float c = Cross2(b.x - a.x, b.y - a.y, -a.x, -a.y);
            pos = pos && c >= 0.0f;
            neg = neg && c <= 0.0f;
        }
        if (pos || neg)
            return true;
        for (unsigned i = 0; i < 3; ++i) {
            const MathVec2 & a = p[i];
            const MathVec2 d = { p[(i + 1) % 3].x - a.x, p[(i + 1) % 3].y - a.y };
            const float qa = d.x * d.x + d.y * d.y;
            // Two corners at the same xy make an edge without length, which would divide by zero
            // in the roots below.
            if (!(qa > 0.0f))
                continue;
            // Solves |a + t d| = r for t. With a = (-10, 3), d = (20, 0) and r = 5, qa = 400, qb =
            // -400 and qc = 84, so the roots are 0.3 and 0.7 and the edge cuts the circle.
            const float qb = 2.0f * (a.x * d.x + a.y * d.y);
            const float qc = a.x * a.x + a.y * a.y - r2;
            const float disc = qb * qb - 4.0f * qa * qc;
            if (disc < 0.0f)
                continue;
            const float root = std::sqrt(disc);
            const float t0 = (-qb - root) / (2.0f * qa);
            const float t1 = (-qb + root) / (2.0f * qa);
            // Roots outside 0 to 1 lie on the edge's line but beyond its ends.
            if ((t0 >= 0.0f && t0 <= 1.0f) || (t1 >= 0.0f && t1 <= 1.0f))
                return true;
        }
        return false;
    }
    const MathVec2 t[3] = { { v[0].x, v[0].y }, { v[1].x, v[1].y }, { v[2].x, v[2].y } };
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned k = 0; k < 3; ++k)
            if (SegmentsCross(g.quad[i], g.quad[(i + 1) % 4], t[k], t[(k + 1) % 3]))
                return true;
    // Without crossing edges one shape may still hold the other entirely, so one corner of each is
    // tried against the other.
    return InsidePolygon(t, 3, g.quad[0].x, g.quad[0].y) || InsidePolygon(g.quad, 4, t[0].x, t[0].y);
}

// A chunk being gathered: cx and cy are its place in the chunk grid, x0 and top the world position
// of its north-west corner.
struct GatherChunk {
    const ITerrain::Terrain * terrain;
    uint32_t cx;
    uint32_t cy;
    float x0;
    float top;
};

// e comes out as west, south, east, north, the order BoxPasses takes. Offsets in y count down from
// the chunk's top.
void BoxExtent (const GatherChunk & c, unsigned b, unsigned * size, unsigned * ox, unsigned * oy, float e[4]) {
    TerrainLodBox(b, size, ox, oy);
    e[0] = c.x0 + TERRAIN_XY_DIST * (float)*ox;
    e[2] = e[0] + TERRAIN_XY_DIST * (float)*size;
    e[3] = c.top - TERRAIN_XY_DIST * (float)*oy;
    e[1] = e[3] - TERRAIN_XY_DIST * (float)*size;
}

// col and row are relative to the chunk; the height lookup needs them as indices over the whole
// map.
void AddVertex (const GatherChunk & c, unsigned col, unsigned row) {
    const unsigned gx = c.cx * TERRAIN_CHUNK_SIZE + col;
    const unsigned gy = c.cy * TERRAIN_CHUNK_SIZE + row;
    s_gatherVertices.ArrayAdd({ c.x0 + TERRAIN_XY_DIST * (float)col, c.top - TERRAIN_XY_DIST * (float)row, TerrainMapHeight(c.terrain->mapMgr, gx, gy) });
}

// Walks the chunk's tree of boxes, then the triangle tree inside each box that is not split
// further, so the triangles added follow the chunk's current level of detail.
void GatherMesh (const GatherChunk & c, const ITerrain::Chunk & chunk, const Region & g) {
    uint16_t boxes[TERRAIN_SPLIT_BOXES * 4 + 8];
    unsigned top = 0;
    if (TerrainLodBoxSplit(chunk, 0)) {
        // Children are pushed from last to first, so they are popped in rising order. Box b has
        // the children 4b + 1 to 4b + 4.
        for (unsigned k = 4; k >= 1; --k)
            boxes[top++] = (uint16_t)k;
    } else {
        boxes[top++] = 0;
    }
    while (top) {
        const unsigned b = boxes[--top];
        unsigned size, ox, oy;
        float e[4];
        BoxExtent(c, b, &size, &ox, &oy, e);
        // Box 0 is the whole chunk and skips the coarse test; its triangles are still tested one
        // by one.
        if (b != 0 && !BoxPasses(g, e[0], e[1], e[2], e[3]))
            continue;
        // The bound comes first so that the split state is not asked for boxes at or past
        // TERRAIN_SPLIT_BOXES.
        if (b < TERRAIN_SPLIT_BOXES && b != 0 && TerrainLodBoxSplit(chunk, b)) {
            for (unsigned k = 4; k >= 1; --k)
                boxes[top++] = (uint16_t)(4 * b + k);
            continue;
        }
        uint16_t tris[64];
        unsigned tt = 0;
        // Each box starts from triangles 0 and 1. Triangle t splits into 2t + 2 and 2t + 3, so 0
        // gives 2 and 3, and 1 gives 4 and 5.
        tris[tt++] = 1;
        tris[tt++] = 0;
        while (tt) {
            const unsigned t = tris[--tt];
            unsigned corners[3][2];
            bool present, split;
            TerrainLodTriangle(chunk, b, t, corners, &present, &split);
            // Dropping a triangle here, or by the region test below, also drops everything under
            // it, since its children are never pushed.
            if (!present)
                continue;
            const unsigned gx = c.cx * TERRAIN_CHUNK_SIZE, gy = c.cy * TERRAIN_CHUNK_SIZE;
            MathVec3 v[3];
            for (unsigned i = 0; i < 3; ++i)
                v[i] = { c.x0 + TERRAIN_XY_DIST * (float)corners[i][0], c.top - TERRAIN_XY_DIST * (float)corners[i][1], TerrainMapHeight(c.terrain->mapMgr, gx + corners[i][0], gy + corners[i][1]) };
            if (!TrianglePasses(g, v))
                continue;
            // If the stack has no room for two more, the triangle is added whole instead of being
            // split.
            if (split && tt + 2 <= 64) {
                tris[tt++] = (uint16_t)(2 * t + 3);
                tris[tt++] = (uint16_t)(2 * t + 2);
                continue;
            }
            for (const MathVec3 & p : v)
                s_gatherVertices.ArrayAdd(p);
        }
    }
}

// The way for chunks without a usable mesh: goes down to boxes of one cell and takes the map's
// heights at full detail. Only the coarse box test is applied, so a circle may bring in cells just
// outside its rim.
void GatherCells (const GatherChunk & c, const Region & g) {
    uint16_t boxes[TERRAIN_SPLIT_BOXES * 4 + 8];
    unsigned top = 0;
    for (unsigned k = 4; k >= 1; --k)
        boxes[top++] = (uint16_t)k;
    while (top) {
        const unsigned b = boxes[--top];
        unsigned size, ox, oy;
        float e[4];
        BoxExtent(c, b, &size, &ox, &oy, e);
        if (!BoxPasses(g, e[0], e[1], e[2], e[3]))
            continue;
        if (size >= 2) {
            for (unsigned k = 4; k >= 1; --k)
                boxes[top++] = (uint16_t)(4 * b + k);
            continue;
        }
        AddVertex(c, ox, oy);
        AddVertex(c, ox + 1, oy);
        AddVertex(c, ox, oy + 1);
        AddVertex(c, ox + 1, oy + 1);
        AddVertex(c, ox + 1, oy);
        AddVertex(c, ox, oy + 1);
    }
}

// Visits the chunks that both the bounds and the update window cover. The caller must have checked
// that terrain->update is set and that bounds is not empty.
void GatherBounds (ITerrain::Terrain * terrain, const MapRect & bounds, const Region & g) {
    const MapRect & rect = terrain->mapRect;
    const ITerrain::UpdateState & u = *terrain->update;
    const auto chunkIndex = [] (float v, bool up, uint32_t lo, uint32_t hi) {
        // The low end rounds down and the exclusive high end rounds up: bounds from 2.3 to 4.1
        // chunks visit chunks 2, 3 and 4. Comparing with lo before the cast keeps negative values
        // out of the unsigned conversion.
        const float q = up ? std::ceil(v / TERRAIN_CHUNK_DIMS) : std::floor(v / TERRAIN_CHUNK_DIMS);
        return q <= (float)lo ? lo : std::min((uint32_t)q, hi);
    };
    const uint32_t c0 = chunkIndex(bounds.x0 - rect.x0, false, u.window[0], u.window[2]);
    const uint32_t c1 = chunkIndex(bounds.x1 - rect.x0, true, u.window[0], u.window[2]);
    const uint32_t r0 = chunkIndex(rect.y1 - bounds.y1, false, u.window[1], u.window[3]);
    const uint32_t r1 = chunkIndex(rect.y1 - bounds.y0, true, u.window[1], u.window[3]);
    for (uint32_t cy = r0; cy < r1; ++cy) {
        for (uint32_t cx = c0; cx < c1; ++cx) {
            const GatherChunk c = { terrain, cx, cy, rect.x0 + (float)cx * TERRAIN_CHUNK_DIMS, rect.y1 - (float)cy * TERRAIN_CHUNK_DIMS };
            ITerrain::Chunk * chunk = TerrainChunkGet(terrain, cx, cy);
            if (chunk)
                TerrainBuildChunkNow(terrain, chunk, 3);
            // The flags are read after the build call above, so a chunk it has just finished gives
            // its mesh at once; a null chunk takes the cell path.
            if (chunk && (chunk->flags & CHUNK_FLAG_BUILT) && !(chunk->flags & CHUNK_FLAG_NEW))
                GatherMesh(c, *chunk, g);
            else
                GatherCells(c, g);
        }
    }
}

// Hands the gathered list to the caller's geoset. *changed ends as 0 only when the checksum
// matches and a geoset is already held.
void GatherFinish (HGrGeoset * geoset, uint32_t * checksum, int * changed) {
    unsigned n = s_gatherVertices.Count();
    // The limit is 5461 whole triangles, so cutting the list there never splits one, and every
    // index fits in 16 bits.
    if (n > TERRAIN_GATHER_MAX) {
        LogMsg(2, "Terrain: a decal over %u vertices keeps the first %u", n, TERRAIN_GATHER_MAX);
        n = TERRAIN_GATHER_MAX;
    }
    *changed = 1;
    // No ground under the shape: the old geoset is closed and the checksum reset, and *changed
    // stays 1 even if there was none to close.
    if (!n) {
        HandleCloseSafe(*geoset);
        *geoset = nullptr;
        *checksum = 0;
        return;
    }
    // Taken after the cut, so it covers just the vertices that are used. The indices need no part
    // in it, as they follow from n alone.
    const uint32_t sum = HashData(s_gatherVertices.Ptr(), n * (unsigned)sizeof(MathVec3)) ^ n;
    if (sum == *checksum && *geoset) {
        *changed = 0;
        return;
    }
    *checksum = sum;
    // The indices count up from 0: the list is kept and only ever grown.
    for (unsigned i = s_gatherIndices.Count(); i < n; ++i)
        s_gatherIndices.ArrayAdd((uint16_t)i);
    // A geoset the caller holds takes the new ground in place: a walking
    // character's shadow comes onto new ground every few steps.
    if (*geoset && GrGeosetSetVertices(*geoset, n, s_gatherVertices.Ptr(), n, s_gatherIndices.Ptr()))
        return;
    // Reached when there was no geoset or it could not take the new vertices in place; the handle
    // is closed before it is overwritten.
    HandleCloseSafe(*geoset);
    *geoset = GrGeosetCreate(n, GR_FVF_POSITION, s_gatherVertices.Ptr(), n, s_gatherIndices.Ptr(), 0);
}

} // namespace

void TerrainGatherCircle (ITerrain::Terrain * terrain, const TerrainCircle & circle, HGrGeoset * geoset, uint32_t * checksum, int * changed) {
    CheckTerrain(terrain);
    // Emptied before the checks, so a refused circle reaches GatherFinish with no vertices and
    // gives up its old geoset.
    s_gatherVertices.ArraySetCount(0);
    const float r = circle.radius;
    // The comparison also refuses a NaN radius. GatherBounds dereferences update, so a terrain
    // without one gathers nothing.
    if (r > 0.0f && std::isfinite(circle.x) && std::isfinite(circle.y) && terrain->update) {
        MapRect bounds;
        TerrainRectIntersect(&bounds, { circle.x - r, circle.y - r, circle.x + r, circle.y + r }, terrain->mapRect);
        if (bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1)
            GatherBounds(terrain, bounds, { true, circle.x, circle.y, r, {} });
    }
    GatherFinish(geoset, checksum, changed);
}

void TerrainGatherQuad (ITerrain::Terrain * terrain, const MathVec2 quad[4], HGrGeoset * geoset, uint32_t * checksum, int * changed) {
    CheckTerrain(terrain);
    s_gatherVertices.ArraySetCount(0);
    Region g = { false, 0, 0, 0, { quad[0], quad[1], quad[2], quad[3] } };
    MapRect box = { INFINITY, INFINITY, -INFINITY, -INFINITY };
    bool finite = true;
    for (unsigned i = 0; i < 4; ++i) {
        // fmin and fmax pass over NaN, so the box alone would not show a bad corner; it has to be
        // noted separately.
        finite = finite && std::isfinite(quad[i].x) && std::isfinite(quad[i].y);
        box = { std::fmin(box.x0, quad[i].x), std::fmin(box.y0, quad[i].y), std::fmax(box.x1, quad[i].x), std::fmax(box.y1, quad[i].y) };
    }
    if (finite && terrain->update) {
        MapRect bounds;
        TerrainRectIntersect(&bounds, box, terrain->mapRect);
        if (bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1)
            GatherBounds(terrain, bounds, g);
    }
    GatherFinish(geoset, checksum, changed);
}

// Gives up the storage of both lists. A later gather starts from empty ones, and GatherFinish
// counts the indices up from 0 again.
void TerrainGatherFree () {
    s_gatherVertices.ArraySetAlloc(0, 0);
    s_gatherIndices.ArraySetAlloc(0, 0);
}

void TerrainQueryNormal (ITerrain::Terrain * terrain, const MathVec2 & point, MathVec3 * normal) {
    CheckTerrain(terrain);
    const MapRect & rect = terrain->mapRect;
    // Points off the terrain (or not finite) lie on flat ground; a point on
    // the far edges belongs to the last cell.
    if (!(point.x >= rect.x0 && point.x <= rect.x1 && point.y >= rect.y0 && point.y <= rect.y1)) {
        *normal = s_flatNormal;
        return;
    }
    const float ox = point.x - rect.x0;
    const float oy = rect.y1 - point.y;
    const unsigned col = std::min((unsigned)(ox / TERRAIN_XY_DIST), terrain->dims[0] - 1);
    const unsigned row = std::min((unsigned)(oy / TERRAIN_XY_DIST), terrain->dims[1] - 1);
    const float fx = ox - (float)col * TERRAIN_XY_DIST;
    const float fy = oy - (float)row * TERRAIN_XY_DIST;
    const ITerrain::MapMgr & map = terrain->mapMgr;
    const float tl = TerrainMapHeight(map, col, row);
    const float tr = TerrainMapHeight(map, col + 1, row);
    const float bl = TerrainMapHeight(map, col, row + 1);
    const float br = TerrainMapHeight(map, col + 1, row + 1);
    const float d = TERRAIN_XY_DIST;
    MathVec3 n;
    // The cell is split from its top-right to its bottom-left corner, and fx + fy <= d is the
    // top-left half. With d = 96, tr - tl = 96 and tl = bl, n is (9216, 0, -9216), which becomes
    // about (0.71, 0, -0.71).
    if (fx + fy <= d)
        n = { d * (tr - tl), d * (tl - bl), -d * d };
    else
        n = { d * (br - bl), d * (tr - br), -d * d };
    *normal = UnitOrFlat(n);
}

// Averages the normals at the vertices inside the circle, the nearer ones counting more. Unlike
// the gathers it needs no update state.
void TerrainQueryNormalCircle (ITerrain::Terrain * terrain, const TerrainCircle & circle, MathVec3 * normal) {
    CheckTerrain(terrain);
    const float r = circle.radius;
    // A negative or NaN radius counts as a point, like any radius below a cell.
    if (!(r >= TERRAIN_XY_DIST)) {
        TerrainQueryNormal(terrain, { circle.x, circle.y }, normal);
        return;
    }
    *normal = s_flatNormal;
    if (!std::isfinite(circle.x) || !std::isfinite(circle.y))
        return;
    MapRect bounds;
    TerrainRectIntersect(&bounds, { circle.x - r, circle.y - r, circle.x + r, circle.y + r }, terrain->mapRect);
    // A circle off the terrain has flat ground under it.
    if (!(bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1))
        return;
    const MapRect & rect = terrain->mapRect;
    const unsigned w = terrain->dims[0];
    const unsigned h = terrain->dims[1];
    const auto index = [] (float v, unsigned hi, bool up) {
        const float q = (up ? std::ceil(v / TERRAIN_XY_DIST) : std::floor(v / TERRAIN_XY_DIST));
        return q <= 0.0f ? 0u : std::min((unsigned)q, hi);
    };
    // Starts at 1 because each vertex also reads its neighbour at x - 1; rows do the same with y -
    // 1.
    const unsigned c0 = std::max(index(bounds.x0 - rect.x0, w, false), 1u);
    unsigned c1 = index(bounds.x1 - rect.x0, w, true);
    const unsigned r0 = std::max(index(rect.y1 - bounds.y1, h, false), 1u);
    unsigned r1 = index(rect.y1 - bounds.y0, h, true);
    if (c1 == w)
        --c1;
    if (r1 == h)
        --r1;
    const ITerrain::MapMgr & map = terrain->mapMgr;
    const double r2 = (double)r * r;
    // Stays zero when no vertex contributes, which UnitOrFlat turns into the flat normal at the
    // end.
    MathVec3 sum = {};
    for (unsigned y = r0; y < r1; ++y) {
        const double dy = (double)(rect.y1 - (float)y * TERRAIN_XY_DIST) - circle.y;
        for (unsigned x = c0; x < c1; ++x) {
            const double dx = (double)(rect.x0 + (float)x * TERRAIN_XY_DIST) - circle.x;
            // The weight is 1 at the centre and 0 on the rim: with r = 192, a vertex 96 away gets
            // 1 - 9216 / 36864 = 0.75.
            const float wgt = (float)(1.0 - (dx * dx + dy * dy) / r2);
            if (wgt < 0.0f)
                continue;
            // The slope is taken across two cells, hence the factor 2 in z. Each normal is made
            // unit length before weighting, so steep ground counts no more than level ground.
            const MathVec3 n = { TerrainMapHeight(map, x + 1, y) - TerrainMapHeight(map, x - 1, y), TerrainMapHeight(map, x, y - 1) - TerrainMapHeight(map, x, y + 1), -2.0f * TERRAIN_XY_DIST };
            sum = MathAdd3(sum, MathScale3(UnitOrFlat(n), wgt));
        }
    }
    *normal = UnitOrFlat(sum);
}
