/*
 * Finds the ground under a circle: the smallest terrain z met and, on request, a blended surface
 * normal. Both altitude queries turn the circle into ranges of cells and chunks, then feed
 * triangles, shifted so that the circle's centre is the origin, to one test that accumulates into
 * a QueryState. One query walks the full height grid; the other walks the box and triangle trees
 * of built chunks and uses the grid for the rest. z grows downward, so the smallest z is the
 * highest ground. The accumulator starts at INFINITY and becomes a result only after the last
 * chunk.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned QUERY_ALTITUDE = 0x1;
constexpr unsigned QUERY_NORMAL = 0x2;

struct QueryState {
    float radius;
    unsigned flags;
    // Running minimum, so the order in which triangles are visited does not matter. INFINITY means
    // that no height has been taken yet.
    float altitude;
    // Plain sum of unit normals, brought back to unit length only at the end of the query.
    MathVec3 normal;
};

// A negative or NaN radius counts as 1, like any radius below 1.
float QueryRadius (float radius) {
    return radius >= 1.0f ? radius : 1.0f;
}

// The z component of (b - a) x (o - a): positive when o lies outside the
// edge a->b of a cell triangle.
float EdgeSide (const MathVec3 & a, const MathVec3 & b, float ox, float oy) {
    return (b.x - a.x) * (oy - a.y) - (b.y - a.y) * (ox - a.x);
}

// Relies on corners in clockwise order with north up; reversed corners would turn the answer
// round. A point exactly on an edge does not count as outside.
bool Outside (const MathVec3 t[3], float ox, float oy) {
    for (unsigned i = 0; i < 3; ++i)
        if (EdgeSide(t[i], t[(i + 1) % 3], ox, oy) > 0.0f)
            return true;
    return false;
}

// Ignores z and takes the squared radius. The test is strict, so a point on the rim is not inside.
bool Inside (const MathVec3 & p, float r2) {
    return p.x * p.x + p.y * p.y < r2;
}

// Triangle a, b, c relative to the circle's centre.
bool TestTriangle (const MathVec3 t[3], QueryState * q) {
    // The return value reports contact whatever the flags are, so flags of 0 make this a pure
    // overlap test that leaves the state unchanged.
    const float r = q->radius;
    const float r2 = r * r;
    bool touched = false;
    float edgeMin = INFINITY;
    for (unsigned i = 0; i < 3; ++i) {
        const MathVec3 & p = t[i];
        const MathVec3 s = MathSub3(t[(i + 1) % 3], p);
        // A disc is convex, so an edge with both ends inside never crosses the rim and its lowest
        // z is at one of its ends.
        if (Inside(p, r2) && Inside(t[(i + 1) % 3], r2)) {
            touched = true;
            edgeMin = std::fmin(edgeMin, std::fmin(p.z, p.z + s.z));
            continue;
        }
        // Solves |p + u s|^2 = r^2 for u, the fraction along the edge. With p = (-3, 0), s = (6,
        // 0) and r = 2: a = 36, b = -36, c = 5, disc = 576, so u is 1/6 and 5/6, which is x = -2
        // and x = 2.
        const float a = s.x * s.x + s.y * s.y;
        // An edge with no length in plan would divide by zero below.
        if (a <= 0.0f)
            continue;
        const float b = 2.0f * (p.x * s.x + p.y * s.y);
        const float c = p.x * p.x + p.y * p.y - r2;
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f)
            continue;
        const float root = std::sqrt(disc);
        const float roots[2] = { (-b - root) / (2.0f * a), (-b + root) / (2.0f * a) };
        for (float u : roots) {
            // Roots beyond 0..1 lie on the edge's line but past its ends. If z runs from 0 to 6
            // over the edge, u = 1/6 and 5/6 give 1 and 5, and 1 is kept.
            if (u >= 0.0f && u <= 1.0f) {
                touched = true;
                edgeMin = std::fmin(edgeMin, p.z + u * s.z);
            }
        }
    }
    bool inside = false;
    if (!touched) {
        // Catches a corner inside the circle whose edges yielded no usable root, for instance
        // through rounding. It takes the corner heights and skips the plane step.
        if (Inside(t[0], r2) || Inside(t[1], r2) || Inside(t[2], r2)) {
            if (q->flags & QUERY_ALTITUDE)
                q->altitude = std::fmin(q->altitude, std::fmin(t[0].z, std::fmin(t[1].z, t[2].z)));
            goto normal;
        }
        // With no edge met and no corner inside, the circle lies either wholly within the triangle
        // or wholly off it, and its centre tells which.
        if (Outside(t, 0.0f, 0.0f))
            return false;
        inside = true;
    }
    if (q->flags & QUERY_ALTITUDE) {
        q->altitude = std::fmin(q->altitude, edgeMin);
        MathVec3 n = MathCross3(MathSub3(t[1], t[0]), MathSub3(t[2], t[0]));
        const float len = std::sqrt(MathDot3(n, n));
        if (len > 0.0f)
            n = MathScale3(n, 1.0f / len);
        // On a sloping plane the extremes over a disc lie on the rim, at opposite ends of the
        // steepest direction, so two samples are enough.
        const float planar = std::sqrt(n.x * n.x + n.y * n.y);
        // A level triangle has the same z everywhere, and a vertical one has no z for a given (x,
        // y), so a corner's height is used instead of dividing by n.z.
        if (planar <= 0.0f || !(n.z != 0.0f)) {
            q->altitude = std::fmin(q->altitude, t[0].z);
        } else {
            // z on the plane at (x, y): z0 - (n.x (x - x0) + n.y (y - y0)) / n.z.
            const float dx = n.x / planar * r;
            const float dy = n.y / planar * r;
            auto zAt = [&] (float x, float y) { return t[0].z - (n.x * (x - t[0].x) + n.y * (y - t[0].y)) / n.z; };
            const float za = zAt(dx, dy);
            const float zb = zAt(-dx, -dy);
            // Picks the rim point with the smaller z. For n = (0.6, 0, -0.8), r = 2 and a corner
            // at (0, 0, 10), z is 11.5 at x = 2 and 8.5 at x = -2, so x = -2 is chosen.
            const float qx = za < zb ? dx : -dx;
            const float qy = za < zb ? dy : -dy;
            // The plane goes on past the triangle, so the rim point counts only where the triangle
            // really covers it. A circle wholly inside needs no check.
            if (inside || !Outside(t, qx, qy))
                q->altitude = std::fmin(q->altitude, std::fmin(za, zb));
        }
    }
normal:
    if (q->flags & QUERY_NORMAL) {
        // For clockwise corners this points toward negative z, which is up. Each triangle adds a
        // unit vector, so its area carries no weight, and one without area adds nothing.
        MathVec3 n = MathCross3(MathSub3(t[2], t[1]), MathSub3(t[0], t[1]));
        const float len = std::sqrt(MathDot3(n, n));
        if (len > 0.0f)
            q->normal = MathAdd3(q->normal, MathScale3(n, 1.0f / len));
    }
    return true;
}

bool Range (const ITerrain::Terrain & terrain, float x, float y, float r, uint32_t cells[4], uint32_t chunks[4]) {
    const MapRect & rect = terrain.mapRect;
    // Clips the circle's bounding square to the map. If nothing is left, the function returns
    // false and leaves both arrays unwritten.
    const float left = std::fmax(x - r, rect.x0);
    const float right = std::fmin(x + r, rect.x1);
    const float bottom = std::fmax(y - r, rect.y0);
    const float top = std::fmin(y + r, rect.y1);
    if (!(left < right) || !(bottom < top))
        return false;
    // Order is first column, first row, end column, end row, with the ends exclusive. Rows count
    // down from the north edge, hence rect.y1 - top. A span from 2.5 to 4.2 cells gives 2 and 5,
    // so columns 2, 3 and 4.
    cells[0] = (uint32_t)std::floor((left - rect.x0) / TERRAIN_XY_DIST);
    cells[1] = (uint32_t)std::floor((rect.y1 - top) / TERRAIN_XY_DIST);
    cells[2] = (uint32_t)std::ceil((right - rect.x0) / TERRAIN_XY_DIST);
    cells[3] = (uint32_t)std::ceil((rect.y1 - bottom) / TERRAIN_XY_DIST);
    cells[2] = cells[2] > terrain.dims[0] ? terrain.dims[0] : cells[2];
    cells[3] = cells[3] > terrain.dims[1] ? terrain.dims[1] : cells[3];
    chunks[0] = cells[0] / TERRAIN_CHUNK_SIZE;
    chunks[1] = cells[1] / TERRAIN_CHUNK_SIZE;
    // Rounds up, so a chunk that is only partly covered is included, while an end exactly on a
    // chunk boundary adds no further chunk.
    chunks[2] = (cells[2] + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE;
    chunks[3] = (cells[3] + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE;
    return true;
}

// The cell's two triangles, positions relative to the centre.
bool TestCell (const ITerrain::Terrain & terrain, unsigned col, unsigned row, float x, float y, QueryState * q) {
    const ITerrain::MapMgr & map = terrain.mapMgr;
    const float wx = terrain.mapRect.x0 + (float)col * TERRAIN_XY_DIST - x;
    const float ny = terrain.mapRect.y1 - (float)row * TERRAIN_XY_DIST - y;
    // Row and column index grid vertices, so a cell also reads the vertices at col + 1 and row +
    // 1. The cell is cut along its ne-sw diagonal, and both triangles list their corners clockwise
    // as Outside needs.
    const MathVec3 nw = { wx, ny, TerrainMapHeight(map, col, row) };
    const MathVec3 ne = { wx + TERRAIN_XY_DIST, ny, TerrainMapHeight(map, col + 1, row) };
    const MathVec3 sw = { wx, ny - TERRAIN_XY_DIST, TerrainMapHeight(map, col, row + 1) };
    const MathVec3 se = { wx + TERRAIN_XY_DIST, ny - TERRAIN_XY_DIST, TerrainMapHeight(map, col + 1, row + 1) };
    const MathVec3 first[3] = { nw, ne, sw };
    const MathVec3 second[3] = { ne, se, sw };
    // Both calls are made before the results are combined, because || on the calls would skip the
    // second triangle's height and normal.
    const bool a = TestTriangle(first, q);
    const bool b = TestTriangle(second, q);
    return a || b;
}

} // namespace

bool TerrainCircleRange (ITerrain::Terrain * terrain, const TerrainCircle & circle, uint32_t cells[4], uint32_t chunks[4]) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    return Range(*terrain, circle.x, circle.y, QueryRadius(circle.radius), cells, chunks);
}

// Does not test for overlap: disjoint inputs give an inverted rectangle. For example, x ranges
// 0..10 and 12..20 give x0 = 12 and x1 = 10.
void TerrainRectIntersect (MapRect * out, const MapRect & a, const MapRect & b) {
    *out = { std::fmax(a.x0, b.x0), std::fmax(a.y0, b.y0), std::fmin(a.x1, b.x1), std::fmin(a.y1, b.y1) };
}

bool TerrainQueryAltitude (ITerrain::Terrain * terrain, const TerrainCircle & circle, float * altitude, MathVec3 * normal) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    QueryState q = { QueryRadius(circle.radius), 0, INFINITY, {} };
    uint32_t cells[4];
    uint32_t chunks[4];
    // fmax and fmin drop a NaN operand, so without the finite checks a NaN centre would select the
    // full extent of the map.
    if (!std::isfinite(circle.x) || !std::isfinite(circle.y) || !Range(*terrain, circle.x, circle.y, q.radius, cells, chunks)) {
        if (altitude)
            *altitude = 0.0f;
        return false;
    }
    // Either output pointer may be null, and its part of the work is then left out.
    q.flags = (altitude ? QUERY_ALTITUDE : 0) | (normal ? QUERY_NORMAL : 0);
    bool found = false;
    for (uint32_t cy = chunks[1]; cy < chunks[3]; ++cy) {
        for (uint32_t cx = chunks[0]; cx < chunks[2]; ++cx) {
            // Limits the chunk's cells to the circle's range, so no cell is tested twice or
            // outside it. TestCell stands left of || below so that it still runs once something
            // has been found.
            const uint32_t row0 = std::max(cells[1], cy * TERRAIN_CHUNK_SIZE);
            const uint32_t row1 = std::min(cells[3], (cy + 1) * TERRAIN_CHUNK_SIZE);
            const uint32_t col0 = std::max(cells[0], cx * TERRAIN_CHUNK_SIZE);
            const uint32_t col1 = std::min(cells[2], (cx + 1) * TERRAIN_CHUNK_SIZE);
            for (uint32_t row = row0; row < row1; ++row)
                for (uint32_t col = col0; col < col1; ++col)
                    found = TestCell(*terrain, col, row, circle.x, circle.y, &q) || found;
        }
    }
    if (normal) {
        const float len = std::sqrt(MathDot3(q.normal, q.normal));
        *normal = found && len > 0.0f ? MathScale3(q.normal, 1.0f / len) : MathVec3{};
    }
    // A positive z lies below level zero, so with this flag a result of 3 becomes 0 with a normal
    // straight up, while -5 is kept.
    if (found && q.altitude > 0.0f && (terrain->flags & TERRAIN_FLAG_ZERO_CLAMP)) {
        if (altitude)
            *altitude = 0.0f;
        if (normal)
            *normal = { 0.0f, 0.0f, -1.0f };
        return true;
    }
    // fmin ignores NaN heights, so contact can be found while the minimum is still INFINITY; that
    // is reported as 0.
    if (altitude)
        *altitude = found && std::isfinite(q.altitude) ? q.altitude : 0.0f;
    return found;
}

namespace {

// Box b of the chunk against the circle; true when it touches, *settled
// when its highest point has been taken whole.
bool BoxTouches (const ITerrain::Terrain & terrain, const ITerrain::Chunk & chunk, unsigned b, const TerrainCircle & circle, QueryState * q, bool * settled) {
    unsigned size, ox, oy;
    TerrainLodBox(b, &size, &ox, &oy);
    const float x0 = terrain.mapRect.x0 + (float)chunk.coord[0] * TERRAIN_CHUNK_DIMS;
    const float yTop = terrain.mapRect.y1 - (float)chunk.coord[1] * TERRAIN_CHUNK_DIMS;
    // Box offsets and size are in cells, counted from the chunk's northwest corner.
    const float west = x0 + TERRAIN_XY_DIST * (float)ox - circle.x;
    const float east = west + TERRAIN_XY_DIST * (float)size;
    const float north = yTop - TERRAIN_XY_DIST * (float)oy - circle.y;
    const float south = north - TERRAIN_XY_DIST * (float)size;
    const float r2 = q->radius * q->radius;
    const MathVec3 corners[4] = { { west, north, 0 }, { east, north, 0 }, { west, south, 0 }, { east, south, 0 } };
    unsigned inside = 0;
    for (const MathVec3 & c : corners)
        inside += Inside(c, r2);
    *settled = false;
    // Four corners inside a convex disc put the whole box inside, so its triangles need no visit.
    if (inside == 4) {
        *settled = true;
        const unsigned gx = chunk.coord[0] * TERRAIN_CHUNK_SIZE, gy = chunk.coord[1] * TERRAIN_CHUNK_SIZE;
        if (size == 1) {
            for (unsigned j = 0; j <= 1; ++j)
                for (unsigned i = 0; i <= 1; ++i)
                    q->altitude = std::fmin(q->altitude, TerrainMapHeight(terrain.mapMgr, gx + ox + i, gy + oy + j));
        } else {
            // The stored peak is a vertex index local to the chunk, so the chunk's grid origin is
            // added before the height is read.
            unsigned col, row;
            TerrainLodVertex(chunk.m_peakField[b], &col, &row);
            q->altitude = std::fmin(q->altitude, TerrainMapHeight(terrain.mapMgr, gx + col, gy + row));
        }
        return true;
    }
    if (inside)
        return true;
    // Compares with the circle's bounding square, so it can accept a box that the circle misses.
    // With radius 5 and a nearest corner at (4, 4), the squared distance 32 exceeds 25, yet the
    // box passes; the triangle tests then decide.
    return west <= q->radius && east >= -q->radius && south <= q->radius && north >= -q->radius;
}

// The triangles of a leaf box, depth first; true when an unsplit one met
// the circle.
bool LeafTriangles (const ITerrain::Terrain & terrain, const ITerrain::Chunk & chunk, unsigned b, const TerrainCircle & circle, QueryState * q) {
    const float x0 = terrain.mapRect.x0 + (float)chunk.coord[0] * TERRAIN_CHUNK_DIMS;
    const float yTop = terrain.mapRect.y1 - (float)chunk.coord[1] * TERRAIN_CHUNK_DIMS;
    const unsigned gx = chunk.coord[0] * TERRAIN_CHUNK_SIZE, gy = chunk.coord[1] * TERRAIN_CHUNK_SIZE;
    bool found = false;
    uint16_t stack[64];
    unsigned top = 0;
    // Triangles 0 and 1 are the roots, and triangle t has children 2t + 2 and 2t + 3. Pushing the
    // higher index first makes the lower one come off first.
    stack[top++] = 1;
    stack[top++] = 0;
    while (top) {
        const unsigned t = stack[--top];
        unsigned c[3][2];
        bool present, split;
        TerrainLodTriangle(chunk, b, t, c, &present, &split);
        if (!present)
            continue;
        MathVec3 tri[3];
        for (unsigned i = 0; i < 3; ++i)
            tri[i] = { x0 + TERRAIN_XY_DIST * (float)c[i][0] - circle.x, yTop - TERRAIN_XY_DIST * (float)c[i][1] - circle.y, TerrainMapHeight(terrain.mapMgr, gx + c[i][0], gy + c[i][1]) };
        // Works on a copy so that the flags can change per triangle. A split triangle is tested
        // for contact only, since its finer children supply the heights. An unsplit one continues
        // from the current minimum, which is then copied back.
        QueryState contact = *q;
        contact.flags = split ? 0 : QUERY_ALTITUDE;
        const bool touches = TestTriangle(tri, &contact);
        // Dropping a split triangle here drops its whole subtree as well.
        if (!touches)
            continue;
        if (split) {
            stack[top++] = (uint16_t)(2 * t + 3);
            stack[top++] = (uint16_t)(2 * t + 2);
        } else {
            q->altitude = contact.altitude;
            found = true;
        }
    }
    return found;
}

} // namespace

bool TerrainQueryMeshAltitude (ITerrain::Terrain * terrain, const TerrainCircle & circle, float * altitude) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT && altitude);
    QueryState q = { QueryRadius(circle.radius), QUERY_ALTITUDE, INFINITY, {} };
    uint32_t cells[4];
    uint32_t chunks[4];
    if (!std::isfinite(circle.x) || !std::isfinite(circle.y) || !Range(*terrain, circle.x, circle.y, q.radius, cells, chunks)) {
        *altitude = 0.0f;
        return false;
    }
    bool found = false;
    for (uint32_t cy = chunks[1]; cy < chunks[3]; ++cy) {
        for (uint32_t cx = chunks[0]; cx < chunks[2]; ++cx) {
            ITerrain::Chunk * chunk = TerrainChunkGet(terrain, cx, cy);
            // Done before the flags are read, so a chunk completed by this call can be queried as
            // a mesh at once.
            if (chunk && terrain->update)
                TerrainBuildChunkNow(terrain, chunk, 3);
            // Without a usable mesh the chunk's part of the range is measured on the full grid,
            // feeding the same minimum.
            if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT) || (chunk->flags & CHUNK_FLAG_NEW)) {
                const uint32_t row0 = std::max(cells[1], cy * TERRAIN_CHUNK_SIZE), row1 = std::min(cells[3], (cy + 1) * TERRAIN_CHUNK_SIZE);
                const uint32_t col0 = std::max(cells[0], cx * TERRAIN_CHUNK_SIZE), col1 = std::min(cells[2], (cx + 1) * TERRAIN_CHUNK_SIZE);
                for (uint32_t row = row0; row < row1; ++row)
                    for (uint32_t col = col0; col < col1; ++col)
                        found = TestCell(*terrain, col, row, circle.x, circle.y, &q) || found;
                continue;
            }
            uint16_t stack[64];
            unsigned top = 0;
            // A split root is replaced by its four children without being tested itself.
            if (TerrainLodBoxSplit(*chunk, 0)) {
                for (unsigned k = 4; k >= 1; --k)
                    stack[top++] = (uint16_t)k;
            } else {
                stack[top++] = 0;
            }
            while (top) {
                const unsigned b = stack[--top];
                bool settled;
                if (!BoxTouches(*terrain, *chunk, b, circle, &q, &settled))
                    continue;
                // BoxTouches has already merged the box's height into q, so neither children nor
                // triangles are visited.
                if (settled) {
                    found = true;
                    continue;
                }
                if (TerrainLodBoxSplit(*chunk, b)) {
                    // Box b has children 4b + 1 to 4b + 4, so box 2 leads to 9 to 12. They are
                    // pushed in reverse to be visited in ascending order.
                    for (unsigned k = 4; k >= 1; --k)
                        stack[top++] = (uint16_t)(4 * b + k);
                } else {
                    found = LeafTriangles(*terrain, *chunk, b, circle, &q) || found;
                }
            }
        }
    }
    if (found && q.altitude > 0.0f && (terrain->flags & TERRAIN_FLAG_ZERO_CLAMP)) {
        *altitude = 0.0f;
        return true;
    }
    *altitude = found && std::isfinite(q.altitude) ? q.altitude : 0.0f;
    return found;
}
