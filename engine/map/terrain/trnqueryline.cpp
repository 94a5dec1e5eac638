#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned TERRAIN_LINE_STEPS = 1000;
constexpr float TERRAIN_LINE_REPEAT = 0.1f;
constexpr float TERRAIN_LINE_DONE = 10.0f;
constexpr float TERRAIN_LINE_PARALLEL = 0.0001f;

TArray<MathVec3> s_lineScratch;

float Cross2 (float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

// A leaf triangle of a chunk's drawn mesh, in world positions.
struct MeshTriangle {
    unsigned box;
    unsigned t;
    MathVec3 v[3];
};

struct ChunkFrame {
    ITerrain::Terrain * terrain;
    const ITerrain::Chunk * chunk;
    float x0;
    float top;
};

bool Holds (const MathVec3 v[3], float px, float py) {
    const float eps = 0.001f;
    float sign = 0.0f;
    for (unsigned i = 0; i < 3; ++i) {
        const MathVec3 & a = v[i];
        const MathVec3 & b = v[(i + 1) % 3];
        const float c = Cross2(b.x - a.x, b.y - a.y, px - a.x, py - a.y);
        if (std::fabs(c) <= eps * TERRAIN_XY_DIST)
            continue;
        if (sign == 0.0f)
            sign = c;
        else if ((c > 0.0f) != (sign > 0.0f))
            return false;
    }
    return true;
}

void Corners (const ChunkFrame & f, unsigned box, unsigned t, MathVec3 v[3], bool * present, bool * split) {
    unsigned c[3][2];
    TerrainLodTriangle(*f.chunk, box, t, c, present, split);
    if (!*present)
        return;
    const unsigned gx = f.chunk->coord[0] * TERRAIN_CHUNK_SIZE;
    const unsigned gy = f.chunk->coord[1] * TERRAIN_CHUNK_SIZE;
    for (unsigned i = 0; i < 3; ++i)
        v[i] = { f.x0 + TERRAIN_XY_DIST * (float)c[i][0], f.top - TERRAIN_XY_DIST * (float)c[i][1], TerrainMapHeight(f.terrain->mapMgr, gx + c[i][0], gy + c[i][1]) };
}

// The line walk's search stack: scratch stack 0, taken for the walk.
struct SearchStack {
    uint16_t * m_entries;
    unsigned m_top;
    static constexpr unsigned CAPACITY = TERRAIN_STACK_BYTES / sizeof(uint16_t);

    bool Push (unsigned value) {
        if (m_top == CAPACITY)
            return false;
        m_entries[m_top++] = (uint16_t)value;
        return true;
    }
};

// The leaf box and leaf triangle of the drawn mesh that hold the point, by
// depth-first searches on the stack (a point on an edge between boxes or
// triangles takes the first that holds it down to a leaf); false when none
// does.
bool Locate (const ChunkFrame & f, float px, float py, SearchStack & stack, MeshTriangle * out) {
    const float lx = std::clamp(px - f.x0, 0.0f, TERRAIN_CHUNK_DIMS) / TERRAIN_XY_DIST;
    const float ly = std::clamp(f.top - py, 0.0f, TERRAIN_CHUNK_DIMS) / TERRAIN_XY_DIST;
    unsigned box = 0;
    if (TerrainLodBoxSplit(*f.chunk, 0)) {
        // Of four siblings the highest-numbered is tried first.
        stack.m_top = 0;
        for (unsigned k = 1; k <= 4; ++k)
            (void)stack.Push(k);
        box = 0;
        while (stack.m_top && !box) {
            const unsigned b = stack.m_entries[--stack.m_top];
            unsigned size, ox, oy;
            TerrainLodBox(b, &size, &ox, &oy);
            if (!(lx >= (float)ox && lx <= (float)(ox + size) && ly >= (float)oy && ly <= (float)(oy + size)))
                continue;
            if (b >= TERRAIN_SPLIT_BOXES || !TerrainLodBoxSplit(*f.chunk, b)) {
                box = b;
                break;
            }
            for (unsigned k = 1; k <= 4; ++k)
                if (!stack.Push(4 * b + k))
                    return false;
        }
        if (!box)
            return false;
    }
    const float cx = f.x0 + lx * TERRAIN_XY_DIST;
    const float cy = f.top - ly * TERRAIN_XY_DIST;
    // Root 1 first, then children 2t + 2 before 2t + 3.
    stack.m_top = 0;
    (void)stack.Push(0);
    (void)stack.Push(1);
    while (stack.m_top) {
        const unsigned t = stack.m_entries[--stack.m_top];
        MathVec3 v[3];
        bool present, split;
        Corners(f, box, t, v, &present, &split);
        if (!present || !Holds(v, cx, cy))
            continue;
        if (!split) {
            *out = { box, t, { v[0], v[1], v[2] } };
            return true;
        }
        if (!stack.Push(2 * t + 3) || !stack.Push(2 * t + 2))
            return false;
    }
    return false;
}

// z at (x, y) on the triangle's plane.
float PlaneZ (const MathVec3 v[3], float x, float y) {
    const MathVec3 n = MathCross3(MathSub3(v[1], v[0]), MathSub3(v[2], v[0]));
    if (n.z == 0.0f)
        return v[0].z;
    return v[0].z - (n.x * (x - v[0].x) + n.y * (y - v[0].y)) / n.z;
}

struct EdgeHit {
    float u; // along the segment
    float z; // interpolated along the edge
};

// The crossings of the segment p + u r (u in [0, 1]) with the edge a-b: one,
// or for a parallel edge that overlaps it the ends of the overlap.
unsigned CrossEdge (float px, float py, float rx, float ry, const MathVec3 & a, const MathVec3 & b, EdgeHit hits[2]) {
    const float qx = b.x - a.x;
    const float qy = b.y - a.y;
    const float q2 = qx * qx + qy * qy;
    if (!(q2 > 0.0f))
        return 0;
    const float wx = a.x - px;
    const float wy = a.y - py;
    const float denom = Cross2(rx, ry, qx, qy);
    const float r2 = rx * rx + ry * ry;
    if (std::fabs(denom) > 1e-6f * std::sqrt(r2 * q2)) {
        const float u = Cross2(wx, wy, qx, qy) / denom;
        const float v = Cross2(wx, wy, rx, ry) / denom;
        if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
            return 0;
        hits[0] = { u, a.z + v * (b.z - a.z) };
        return 1;
    }
    // Parallel: overlapping when the edge lies on the segment's line.
    if (!(r2 > 0.0f) || std::fabs(Cross2(wx, wy, rx, ry)) / std::sqrt(r2) > TERRAIN_LINE_PARALLEL)
        return 0;
    const float ua = (wx * rx + wy * ry) / r2;
    const float ub = ((b.x - px) * rx + (b.y - py) * ry) / r2;
    const float lo = std::max(0.0f, std::min(ua, ub));
    const float hi = std::min(1.0f, std::max(ua, ub));
    if (lo > hi)
        return 0;
    const auto at = [&] (float u) {
        const float v = std::clamp(((px + u * rx - a.x) * qx + (py + u * ry - a.y) * qy) / q2, 0.0f, 1.0f);
        return EdgeHit{ u, a.z + v * (b.z - a.z) };
    };
    hits[0] = at(lo);
    hits[1] = at(hi);
    return 2;
}

// The walk through one chunk's drawn mesh from the point p along rem;
// false when it ran out of steps.
bool WalkChunk (const ChunkFrame & f, MathVec3 p, MathVec3 rem, SearchStack & stack, TArray<MathVec3> * out) {
    MeshTriangle tri;
    if (!Locate(f, p.x, p.y, stack, &tri))
        return true;
    for (unsigned step = 0; rem.x * rem.x + rem.y * rem.y >= TERRAIN_LINE_DONE; ++step) {
        if (step == TERRAIN_LINE_STEPS)
            return false;
        EdgeHit first = { INFINITY, 0.0f };
        EdgeHit last = { -INFINITY, 0.0f };
        for (unsigned i = 0; i < 3; ++i) {
            EdgeHit hits[2];
            const unsigned n = CrossEdge(p.x, p.y, rem.x, rem.y, tri.v[i], tri.v[(i + 1) % 3], hits);
            for (unsigned k = 0; k < n; ++k) {
                if (hits[k].u < first.u)
                    first = hits[k];
                if (hits[k].u > last.u)
                    last = hits[k];
            }
        }
        if (first.u == INFINITY) {
            const float ex = p.x + rem.x;
            const float ey = p.y + rem.y;
            out->ArrayAdd({ ex, ey, PlaneZ(tri.v, ex, ey) });
            return true;
        }
        // The entry, and the exit too when the point stood on an edge (where
        // the segment starts on a chunk border): else the exit of this
        // triangle would be lost, and the profile would cut across it.
        out->ArrayAdd({ p.x + rem.x * first.u, p.y + rem.y * first.u, first.z });
        if (last.u > first.u)
            out->ArrayAdd({ p.x + rem.x * last.u, p.y + rem.y * last.u, last.z });
        p = { p.x + rem.x * last.u, p.y + rem.y * last.u, 0.0f };
        rem = MathScale3(rem, 1.0f - last.u);
        // One unit on, into the next triangle.
        const float len = std::sqrt(rem.x * rem.x + rem.y * rem.y);
        if (len > 1.0f) {
            const MathVec3 unit = MathScale3(rem, 1.0f / len);
            p = MathAdd3(p, unit);
            rem = MathSub3(rem, unit);
        } else {
            p = MathAdd3(p, rem);
            rem = {};
        }
        if (p.x < f.x0 || p.x > f.x0 + TERRAIN_CHUNK_DIMS || p.y > f.top || p.y < f.top - TERRAIN_CHUNK_DIMS)
            return true;
        MeshTriangle next;
        if (Locate(f, p.x, p.y, stack, &next) && (next.box != tri.box || next.t != tri.t) && last.u >= 0.0f) {
            tri = next;
            continue;
        }
        p = MathAdd3(p, rem);
        rem = {};
    }
    return true;
}

bool LineWalk (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & end, TArray<MathVec3> * out) {
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y))
        return false;
    const MapRect & rect = terrain->mapRect;
    const MathVec3 s = { start.x, start.y, 0.0f };
    const MathVec3 d = { end.x - start.x, end.y - start.y, 0.0f };
    // Kept from walk to walk (the view walks a line every frame).
    static thread_local std::vector<TerrainWalkStep> chunks;
    TerrainWalkGrid(s, d, rect.x0, rect.y1, TERRAIN_CHUNK_DIMS, terrain->chunkDims[0], terrain->chunkDims[1], &chunks);
    if (chunks.empty())
        return false;
    float tEnd = 0.0f;
    for (const TerrainWalkStep & c : chunks)
        tEnd = std::max(tEnd, c.t1);
    const MathVec3 first = MathAdd3(s, MathScale3(d, chunks[0].t0));
    float z;
    (void)TerrainQueryMeshAltitude(terrain, { first.x, first.y, 0.0f }, &z);
    out->ArrayAdd({ first.x, first.y, z });
    SearchStack stack = { static_cast<uint16_t *>(TerrainStackAcquire(0)), 0 };
    bool logged = false;
    for (const TerrainWalkStep & c : chunks) {
        ITerrain::Chunk * chunk = TerrainChunkGet(terrain, c.x, c.y);
        if (!chunk || !terrain->update)
            continue;
        TerrainBuildChunkNow(terrain, chunk, 3);
        if (!(chunk->flags & CHUNK_FLAG_BUILT) || (chunk->flags & CHUNK_FLAG_NEW))
            continue;
        const ChunkFrame f = { terrain, chunk, rect.x0 + (float)c.x * TERRAIN_CHUNK_DIMS, rect.y1 - (float)c.y * TERRAIN_CHUNK_DIMS };
        const MathVec3 p = MathAdd3(s, MathScale3(d, c.t0));
        if (!WalkChunk(f, p, MathScale3(d, tEnd - c.t0), stack, out) && !logged) {
            LogMsg(2, "Terrain: the line through chunk (%u, %u) took more than %u steps", c.x, c.y, TERRAIN_LINE_STEPS);
            logged = true;
        }
    }
    TerrainStackRelease(0);
    return true;
}

} // namespace

bool TerrainQueryLine (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & end, TArray<MathVec3> * lineVertices) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT && lineVertices);
    s_lineScratch.ArraySetCount(0);
    const bool ran = LineWalk(terrain, start, end, &s_lineScratch);
    if (ran) {
        const unsigned n = s_lineScratch.Count();
        for (unsigned i = 0; i < n; ++i) {
            const MathVec3 & v = s_lineScratch[i];
            if (n > 2 && i + 1 < n) {
                const MathVec3 & w = s_lineScratch[i + 1];
                if (std::fabs(w.x - v.x) <= TERRAIN_LINE_REPEAT && std::fabs(w.y - v.y) <= TERRAIN_LINE_REPEAT && std::fabs(w.z - v.z) <= TERRAIN_LINE_REPEAT)
                    continue;
            }
            lineVertices->ArrayAdd(v);
        }
    }
    if (lineVertices->Count() < 2) {
        lineVertices->ArraySetCount(0);
        lineVertices->ArrayAdd({ start.x, start.y, 0.0f });
        lineVertices->ArrayAdd({ end.x, end.y, 0.0f });
    }
    return ran;
}

void TerrainLineFree () {
    s_lineScratch.ArraySetAlloc(0, 0);
}
