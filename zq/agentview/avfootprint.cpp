// Footprints on the terrain and the visited-position grid.
#include "zq/agentview/avfootprint.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/map/map.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"

#include <cmath>
#include <vector>

namespace {

constexpr float CELL = 96;
constexpr float DIAGONAL = 0.70710677f;
// Distances this close to zero count as on the plane: such a vertex goes to both pieces, and no
// cut point is made on its edges.
constexpr float SIDE_EPSILON = 1e-8f;
constexpr float MIN_SPACING_SQ = 9; // 3 units
constexpr float VISITED_NEAR_SQ = 1327104; // 1152 units
constexpr uint32_t FVF_FIXED = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
constexpr uint32_t FVF_SHADER = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT | GR_FVF_TEXCOORD0;
// Upload writes bare floats in this order, 5 a vertex in fixed mode and 14 in shader mode, so a
// changed format needs its writer changed too.
static_assert(FVF_FIXED == 0x101 && FVF_SHADER == 0x135);

// Strength and texture row by surface kind / 4 (shader mode).
struct SurfaceRow {
    // Scales the two tangent vectors of a footprint, not its normal.
    float strength;
    // 0 takes the upper half of the texture (v from 0 to 0.5), 1 the lower half.
    unsigned row;
};
const SurfaceRow s_surfaces[13] = {
    { 0.0f, 0 },
    { 1.0f, 0 },
    { 1.0f, 0 },
    { 4.0f, 0 },
    { 4.0f, 0 },
    { 1.0f, 0 },
    { 0.1f, 0 },
    { 4.0f, 0 },
    { 1.0f, 0 },
    { 1.0f, 0 },
    { 2.0f, 0 },
    { 0.15f, 0 },
    { 4.0f, 1 },
};

// What one footprint takes of its chunk. Entries and indices are both appended in order of
// arrival, so dropping the first entries means dropping the sum of their indexCount from the front
// of the index array.
struct FifoEntry {
    uint32_t indexCount;
    uint32_t vertexCount;
};

// Owns its dynaset and model until DeleteChunk closes them. The vertex and index arrays are the
// master copy, which Upload sends whole after each added footprint.
struct FootprintChunk {
    int column = 0;
    int row = 0;
    HGrDynaset dynaset = nullptr;
    HGrModel model = nullptr;
    TArray<FifoEntry> fifo;
    TArray<FootprintVertex> vertices;
    TArray<uint16_t> indices;
    // Vertices released but not yet overwritten: releasing 6 for a footprint of 4 leaves 2 towards
    // the next one.
    unsigned slack = 0;
    // The next vertex slot to overwrite; it stays 0 until the chunk first runs out of room.
    unsigned ringPosition = 0;
    // The range starts inverted so that the first footprint sets both ends. Later ones only widen
    // it; releasing footprints does not shrink it.
    float minZ = INFINITY;
    float maxZ = -INFINITY;
    THashLink<FootprintChunk> hashLink;
    TLink<FootprintChunk> useLink;

    uint64_t GetKey () const { return Key(column, row); }
    // The casts to uint32_t keep a negative column from sign-extending into the row's half: column
    // -1 gives 0xFFFFFFFF in the low bits and leaves the high bits to the row.
    static uint64_t Key (int column, int row) { return (uint64_t)(uint32_t)column | (uint64_t)(uint32_t)row << 32; }
};

// One footprint's geometry while it is built.
struct Scratch {
    std::vector<FootprintVertex> vertices;
    // Each polygon lists indices into vertices; the two pieces of a cut share the vertices made on
    // it.
    std::vector<std::vector<uint16_t>> polygons;
    std::vector<uint16_t> indices;
};

struct State {
    THash<FootprintChunk> chunks{ LinkOffsetOf(&FootprintChunk::hashLink), 8 };
    // Least recently used at the head, where CreateChunk evicts. Adding to a chunk or collecting
    // it for drawing moves it to the tail.
    TList<FootprintChunk> useOrder;
    unsigned chunkCount = 0;
    HGrMaterial material = nullptr;
    // Decides the vertex format of new chunks and how Upload writes them, so it must not change
    // while chunks live. A requested mode therefore waits in nextShaderMode for the next
    // initialize.
    bool shaderMode = false;
    bool nextShaderMode = false;
    // The last step that passed the spacing test, one for all callers. Infinity makes the distance
    // of the first step infinite, so it passes.
    MathVec3 last = { INFINITY, INFINITY, INFINITY };
    Scratch scratch;
    TArray<uint16_t> visited;
    unsigned visitedWidth = 0;
    unsigned visitedHeight = 0;
    MapRect visitedRect = {};

    State() { useOrder.ListSetLinkOffset(LinkOffsetOf(&FootprintChunk::useLink)); }
};

State & S () {
    static State s_state;
    return s_state;
}

int SquareOf (float v) {
    // Floor, not truncation, keeps squares distinct around zero: -1 falls in square -1, where a
    // plain cast would give 0.
    return (int)std::floor(v / (float)FOOTPRINT_CHUNK_SIZE);
}

// Leaves chunkCount alone: CreateChunk evicts one chunk for the one it adds, and FootprintShutdown
// zeroes the count after its loop.
void DeleteChunk (FootprintChunk * chunk) {
    State & s = S();
    s.chunks.HashRemove(chunk);
    s.useOrder.ListUnlinkNode(chunk);
    HandleClose(chunk->model);
    HandleClose(chunk->dynaset);
    delete chunk;
}

FootprintChunk * FindChunk (int column, int row) {
    return S().chunks.HashFindQword(FootprintChunk::Key(column, row));
}

// The new chunk is in the hash but not yet in the use order; the caller must link it, or it could
// be neither evicted nor freed at shutdown.
FootprintChunk * CreateChunk (int column, int row) {
    State & s = S();
    FootprintChunk * chunk = new FootprintChunk;
    chunk->column = column;
    chunk->row = row;
    chunk->dynaset = GrDynasetCreate(s.shaderMode ? FVF_SHADER : FVF_FIXED, 0);
    HGrGeoset geometry = reinterpret_cast<HGrGeoset>(chunk->dynaset);
    chunk->model = GrModelCreate(1, &geometry, &s.material, nullptr, nullptr);
    s.chunks.HashAdd(chunk, HashKeyQword(chunk->GetKey()));
    // At the limit the head goes and the count stays. The new chunk is not linked yet, so it
    // cannot be the one evicted.
    if (s.chunkCount >= FOOTPRINT_CHUNKS_MAX && s.useOrder.Head())
        DeleteChunk(s.useOrder.Head());
    else
        ++s.chunkCount;
    return chunk;
}

// Writes the chunk's vertices and indices into its dynaset.
void Upload (FootprintChunk * chunk) {
    const bool shader = S().shaderMode;
    const unsigned count = chunk->vertices.Count();
    float * out = static_cast<float *>(GrDynasetLockVertices(chunk->dynaset, count));
    for (const FootprintVertex & v : chunk->vertices) {
        *out++ = v.position.x;
        *out++ = v.position.y;
        *out++ = v.position.z;
        // The frame is written only in shader mode, between position and texture coordinates, as
        // FVF_SHADER lays it out.
        if (shader) {
            const MathVec3 * frame[] = { &v.normal, &v.side, &v.back };
            for (const MathVec3 * f : frame) {
                *out++ = f->x;
                *out++ = f->y;
                *out++ = f->z;
            }
        }
        *out++ = v.u;
        *out++ = v.v;
    }
    const float x0 = (float)chunk->column * FOOTPRINT_CHUNK_SIZE;
    const float y0 = (float)chunk->row * FOOTPRINT_CHUNK_SIZE;
    // The box handed over is the chunk's whole square with the z range gathered so far: column -1
    // spans x from -3072 to 0.
    GrDynasetUnlockVertices(chunk->dynaset, { x0, y0, chunk->minZ }, { x0 + FOOTPRINT_CHUNK_SIZE, y0 + FOOTPRINT_CHUNK_SIZE, chunk->maxZ });
    GrDynasetSetIndices(chunk->dynaset, chunk->indices.Count(), chunk->indices.Ptr());
}

float FootprintGroundPoint (float x, float y) {
    // One unit off the terrain towards negative z, the side the default normal in FootprintAdd
    // points to, so the quad does not coincide with the ground.
    return MapGetAltitude({ x, y, 0, 0 }, 0) - 1;
}

MathVec3 Add (const MathVec3 & a, const MathVec3 & b) {
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
MathVec3 Sub (const MathVec3 & a, const MathVec3 & b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
MathVec3 Mul (const MathVec3 & a, float k) {
    return { a.x * k, a.y * k, a.z * k };
}

struct Plane {
    float a, b, c, d;
};

float Distance (const Plane & p, const MathVec3 & v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Cuts polygon index p by the plane: the front piece stays in its place and
// the back piece is appended.
void FootprintSplitPolygon (Scratch & sc, size_t p, const Plane & plane) {
    // A copy, because the slot is overwritten below and the push_back may move the polygons in
    // memory.
    const std::vector<uint16_t> poly = sc.polygons[p];
    const size_t n = poly.size();
    std::vector<int> side(n);
    std::vector<float> dist(n);
    bool anyFront = false, anyBack = false;
    for (size_t i = 0; i < n; ++i) {
        dist[i] = Distance(plane, sc.vertices[poly[i]].position);
        side[i] = dist[i] > SIDE_EPSILON ? 1 : dist[i] < -SIDE_EPSILON ? -1
                                                                       : 0;
        anyFront |= side[i] > 0;
        anyBack |= side[i] < 0;
    }
    // A polygon that lies on one side, even if it touches the plane, stays whole.
    if (!anyFront || !anyBack)
        return;
    std::vector<uint16_t> front, back;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        if (side[i] >= 0)
            front.push_back(poly[i]);
        if (side[i] <= 0)
            back.push_back(poly[i]);
        // Only an edge with ends strictly on opposite sides gets a cut point, which also keeps the
        // divisor below from being zero.
        if (side[i] * side[j] < 0) {
            // The share of the way from i to j: distances 3 and -1 give 3 / 4 = 0.75.
            const float t = dist[i] / (dist[i] - dist[j]);
            // Starts as a copy of vertex i, so the normal and tangents come along; they are the
            // same at all corners of the quad and need no blending.
            FootprintVertex v = sc.vertices[poly[i]];
            // This reference must not be used after the push_back below, which may move the
            // vertices.
            const FootprintVertex & w = sc.vertices[poly[j]];
            v.position = Add(v.position, Mul(Sub(w.position, v.position), t));
            v.u += (w.u - v.u) * t;
            v.v += (w.v - v.v) * t;
            // The blended z is replaced by the terrain's own height, so both pieces meet the
            // ground along the cut.
            v.position.z = FootprintGroundPoint(v.position.x, v.position.y);
            const uint16_t index = (uint16_t)sc.vertices.size();
            sc.vertices.push_back(v);
            front.push_back(index);
            back.push_back(index);
        }
    }
    sc.polygons[p] = front;
    sc.polygons.push_back(back);
}

void CutAll (Scratch & sc, const Plane & plane) {
    // Counted before cutting: the back pieces appended meanwhile already lie behind this plane and
    // need no second test.
    const size_t count = sc.polygons.size();
    for (size_t p = 0; p < count; ++p)
        FootprintSplitPolygon(sc, p, plane);
}

// Every piece of at least three vertices becomes a fan from its first.
void FootprintTriangulate (Scratch & sc) {
    // A fan is enough because cutting a convex quad by planes leaves convex pieces. Five vertices
    // give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (const std::vector<uint16_t> & poly : sc.polygons)
        for (size_t i = 1; i + 1 < poly.size(); ++i)
            sc.indices.insert(sc.indices.end(), { poly[0], poly[i], poly[i + 1] });
}

// The 0.7071 factors give the plane a unit normal, so SIDE_EPSILON means the same distance here as
// for the axis planes.
Plane DiagonalThrough (float x, float y) {
    // y - x = y0 - x0 through the corner (x0, y0).
    return { -DIAGONAL, DIAGONAL, 0, -DIAGONAL * (y - x) };
}

// The quad of one footprint, cut into pieces that each lie on one terrain
// triangle, as vertices and a triangle list (indices from 0).
void FootprintBuildGeometry (Scratch & sc, const MathVec3 & p, const MathVec3 & n, const MathVec3 & d, float scale, unsigned kind, unsigned row) {
    sc.vertices.clear();
    sc.polygons.clear();
    sc.indices.clear();
    // With unit n and d the quad is 7 units wide and 14 long at scale 1, centred on p.
    const MathVec3 side = Mul(MathCross3(n, d), 3.5f * scale);
    const MathVec3 fwd = Mul(d, 7 * scale);
    // The print is a quarter of the texture wide. Kinds 0 and 1 draw from u 0.5 to 1, kinds 2 and
    // 3 from 0 to 0.5, and a random bit picks one of the two prints there.
    float u0 = kind < 2 ? 0.5f : 0;
    if (RandomU32() & 1)
        u0 += 0.25f;
    float uNeg = u0, uPos = u0 + 0.25f;
    MathVec3 sideTangent = side;
    // Mirroring swaps the u ends, so the side tangent must turn round too in order to keep
    // pointing along growing u.
    if (kind & 1) {
        uNeg = u0 + 0.25f;
        uPos = u0;
        sideTangent = Mul(side, -1);
    }
    const float vTop = row ? 0.5f : 0;
    const float vBottom = vTop + 0.5f;
    const MathVec3 back = Mul(fwd, -1);
    // The corners run round the outline; the cutting and the fan both rely on neighbours in the
    // list being joined by an edge.
    const MathVec3 corners[4] = { Add(Sub(p, side), fwd), Add(Add(p, side), fwd), Sub(Add(p, side), fwd), Sub(Sub(p, side), fwd) };
    const float us[4] = { uNeg, uPos, uPos, uNeg };
    const float vs[4] = { vTop, vTop, vBottom, vBottom };
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    std::vector<uint16_t> quad;
    for (unsigned i = 0; i < 4; ++i) {
        FootprintVertex v = { corners[i], n, sideTangent, back, us[i], vs[i] };
        v.position.z = FootprintGroundPoint(v.position.x, v.position.y);
        minX = std::fmin(minX, v.position.x);
        minY = std::fmin(minY, v.position.y);
        maxX = std::fmax(maxX, v.position.x);
        maxY = std::fmax(maxY, v.position.y);
        quad.push_back((uint16_t)sc.vertices.size());
        sc.vertices.push_back(v);
    }
    sc.polygons.push_back(quad);
    // Cells touched, as a half-open range: x from 90 to 100 gives cx0 = 0 and cx1 = 2, so two
    // columns.
    const int cx0 = (int)std::floor(minX / CELL), cx1 = (int)std::ceil(maxX / CELL);
    const int cy0 = (int)std::floor(minY / CELL), cy1 = (int)std::ceil(maxY / CELL);
    // Inside a single cell only its own diagonal can cross the quad.
    if (cx1 - cx0 < 2 && cy1 - cy0 < 2) {
        CutAll(sc, DiagonalThrough((float)cx0 * CELL, (float)cy0 * CELL));
    } else {
        // Only the grid lines strictly inside the range are cut: cx0 = 0 and cx1 = 2 give the one
        // line x = 96. With one row, the diagonals below are then k = -1 and 0.
        for (int i = cx0 + 1; i < cx1; ++i)
            CutAll(sc, { 1, 0, 0, -(float)i * CELL });
        for (int j = cy0 + 1; j < cy1; ++j)
            CutAll(sc, { 0, 1, 0, -(float)j * CELL });
        // Diagonals y - x = 96 k through cell corners that cross the range.
        for (int k = cy0 - cx1 + 1; k < cy1 - cx0; ++k)
            CutAll(sc, DiagonalThrough(0, (float)k * CELL));
    }
    FootprintTriangulate(sc);
}

// Adds the scratch footprint to the chunk, replacing its oldest footprints
// once its vertices are used up.
void AddToChunk (FootprintChunk * chunk, const Scratch & sc) {
    const unsigned newVertices = (unsigned)sc.vertices.size();
    const unsigned newIndices = (unsigned)sc.indices.size();
    unsigned base = chunk->vertices.Count();
    // Past this test a full chunk holds at least as many vertices as the new footprint needs, so
    // the ring below can make room for it.
    if (base + newVertices > FOOTPRINT_CHUNK_VERTICES && newVertices > base) {
        // Even all of the chunk's room would not hold it: start the chunk
        // over with this footprint alone.
        chunk->vertices.ArraySetCount(0);
        chunk->indices.ArraySetCount(0);
        chunk->fifo.ArraySetCount(0);
        chunk->slack = 0;
        chunk->ringPosition = 0;
        base = 0;
    }
    if (base + newVertices <= FOOTPRINT_CHUNK_VERTICES) {
        chunk->vertices.ArrayAppend(sc.vertices.data(), newVertices);
        // Scratch indices count from 0, so they are moved up by the vertices already in the chunk.
        for (uint16_t i : sc.indices)
            chunk->indices.ArrayAdd((uint16_t)(base + i));
    } else {
        // Release the oldest footprints until their room holds the new one.
        unsigned released = 0, releasedIndices = 0, releasedFootprints = 0;
        // Slack is spent first. With slack 2, a new footprint of 6 and an oldest one of 5, a
        // single release gives 7 and leaves a slack of 1.
        while (chunk->slack + released < newVertices && releasedFootprints < chunk->fifo.Count()) {
            released += chunk->fifo[releasedFootprints].vertexCount;
            releasedIndices += chunk->fifo[releasedFootprints].indexCount;
            ++releasedFootprints;
        }
        chunk->fifo.ArrayRemoveRange(0, releasedFootprints);
        // A footprint may wrap round the ring, so its place is noted vertex by vertex: with base
        // 510 and ringPosition 508, four vertices land in 508, 509, 0 and 1.
        std::vector<uint16_t> slots(newVertices);
        for (unsigned i = 0; i < newVertices; ++i) {
            slots[i] = (uint16_t)chunk->ringPosition;
            chunk->vertices[chunk->ringPosition] = sc.vertices[i];
            if (++chunk->ringPosition >= base)
                chunk->ringPosition = 0;
        }
        // The released footprints' triangles must go, as their vertices are being overwritten and
        // would be drawn with the new positions.
        chunk->indices.ArrayRemoveRange(0, releasedIndices);
        for (uint16_t i : sc.indices)
            chunk->indices.ArrayAdd(slots[i]);
        chunk->slack = chunk->slack + released - newVertices;
    }
    chunk->fifo.ArrayAdd({ newIndices, newVertices });
}

} // namespace

bool FootprintWantsShaderMode (uint32_t capabilities) {
    return (capabilities & 0x800000) && (capabilities & 0x8000) && !(capabilities & 0x200);
}

void FootprintSetShaderMode (bool shaderMode) {
    S().nextShaderMode = shaderMode;
}

void FootprintInitialize () {
    State & s = S();
    // Taken over before the texture is chosen, since each mode has its own file.
    s.shaderMode = s.nextShaderMode;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(s.shaderMode ? FOOTPRINT_TEXTURE_SHADER : FOOTPRINT_TEXTURE_FIXED, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 16);
    const uint32_t texOp = 14;
    const uint32_t texFlags = 384;
    s.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 64, 4);
    // Only the material is kept in the state; the texture handle is not needed once it is made.
    HandleClose(texture);
    s.last = { INFINITY, INFINITY, INFINITY };
    s.scratch.vertices.reserve(64);
    s.scratch.polygons.reserve(16);
    MapRect rect = {};
    MapGetRect(&rect);
    s.visitedRect = rect;
    s.visitedWidth = s.visitedHeight = 0;
    s.visited.ArraySetAlloc(0, 0);
    // A map 3072 wide gives floor(2.67) + 1 = 3 cells, the last one partly outside the map.
    const float w = std::floor((rect.x1 - rect.x0) / FOOTPRINT_VISITED_CELL) + 1;
    const float h = std::floor((rect.y1 - rect.y0) / FOOTPRINT_VISITED_CELL) + 1;
    // Tested as floats before the conversion, so a huge, inverted or NaN rectangle ends in the log
    // line and not in a bad cell count.
    if (w >= 1 && h >= 1 && w <= FOOTPRINT_VISITED_MAX && h <= FOOTPRINT_VISITED_MAX) {
        s.visitedWidth = (unsigned)w;
        s.visitedHeight = (unsigned)h;
        s.visited.ArraySetCount(s.visitedWidth * s.visitedHeight);
        for (uint16_t & cell : s.visited)
            cell = 0;
    } else {
        LogMsg(2, "Footprint: no visited grid for the map rectangle (%g, %g, %g, %g)", rect.x0, rect.y0, rect.x1, rect.y1);
    }
}

void FootprintShutdown () {
    State & s = S();
    s.scratch = Scratch();
    s.visited.ArraySetAlloc(0, 0);
    s.visitedWidth = s.visitedHeight = 0;
    // Each pass unlinks the head, which ends the loop; the material is closed only after the
    // models built with it.
    while (FootprintChunk * chunk = s.useOrder.Head())
        DeleteChunk(chunk);
    s.chunkCount = 0;
    if (s.material)
        HandleClose(s.material);
    s.material = nullptr;
}

void FootprintAdd (const AgentPoint & ground, const MathVec3 & foot, const MathVec2 & forward, float scale, unsigned kind) {
    State & s = S();
    MapRect rect = {};
    MapGetRect(&rect);
    const float margin = 7 * scale;
    // Written as a negated "inside" test so that NaN coordinates are refused as well. Without a
    // material, that is outside initialize and shutdown, steps are ignored.
    if (!s.material || !(foot.x - margin >= rect.x0 && foot.x + margin <= rect.x1 && foot.y - margin >= rect.y0 && foot.y + margin <= rect.y1))
        return;
    const MathVec3 delta = Sub(foot, s.last);
    if (MathDot3(delta, delta) < MIN_SPACING_SQ)
        return;
    // Noted before the plane and surface tests, so a step that leaves no print still counts for
    // the spacing of the next.
    s.last = foot;
    if (ground.plane != 0)
        return;
    const uint32_t surface = MapGetSurfaceType(ground);
    // These surface kinds take no footprints.
    if (surface == 8 || surface == 12 || surface == 28 || surface == 40)
        return;
    float strength = 1;
    unsigned row = 1;
    if (s.shaderMode) {
        row = 0;
        // The table has 13 rows of four surface values each, so 52 is the first value past it;
        // from there on strength 1 and row 0 stay.
        if (surface < 52) {
            strength = s_surfaces[surface / 4].strength;
            row = s_surfaces[surface / 4].row;
        }
    } else if (surface == 24 || surface == 44 || surface == 48) {
        row = 0;
    }
    // The foot's own square decides, so a quad that crosses a border is stored whole in one chunk.
    const int column = SquareOf(foot.x), squareRow = SquareOf(foot.y);
    FootprintChunk * chunk = FindChunk(column, squareRow);
    if (!chunk)
        chunk = CreateChunk(column, squareRow);
    s.useOrder.ListLinkTail(chunk);

    MathVec3 n = { 0, 0, -1 };
    MapGetSurfaceNormal(ground, 0, &n);
    const MathVec3 f = { forward.x, forward.y, 0 };
    // The double cross product is the forward direction laid into the surface plane, so on a slope
    // the print follows the ground and not the horizontal.
    MathVec3 d = MathCross3(n, MathCross3(f, n));
    MathNormalize3(&d);
    FootprintBuildGeometry(s.scratch, foot, n, d, scale, kind & 3, row);
    Scratch & sc = s.scratch;
    if (sc.vertices.empty())
        return;
    // AddToChunk counts on this limit: even a chunk started over could not hold more.
    if (sc.vertices.size() > FOOTPRINT_CHUNK_VERTICES) {
        LogMsg(2, "Footprint: %u vertices at scale %g do not fit a chunk of %u", (unsigned)sc.vertices.size(), scale, FOOTPRINT_CHUNK_VERTICES);
        return;
    }
    // Done after the cutting so that cut points are scaled along with the corners.
    if (s.shaderMode)
        for (FootprintVertex & v : sc.vertices) {
            v.side = Mul(v.side, strength);
            v.back = Mul(v.back, strength);
        }
    // Must precede Upload, which passes this range on as the box.
    chunk->minZ = std::fmin(chunk->minZ, foot.z - 7);
    chunk->maxZ = std::fmax(chunk->maxZ, foot.z + 7);
    AddToChunk(chunk, sc);
    Upload(chunk);
}

void FootprintMarkVisited (float x, float y) {
    State & s = S();
    const MapRect & rect = s.visitedRect;
    // The right and bottom edges are excluded, and a NaN position is refused too.
    if (!s.visitedWidth || !(x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1))
        return;
    const float gx = (x - rect.x0) / FOOTPRINT_VISITED_CELL;
    const float gy = (y - rect.y0) / FOOTPRINT_VISITED_CELL;
    const unsigned c = (unsigned)gx, r = (unsigned)gy;
    // A cell keeps its first mark; later visits do not move it.
    if (c >= s.visitedWidth || r >= s.visitedHeight || s.visited[r * s.visitedWidth + c])
        return;
    // The place within the cell in 63rds, so it fits six bits. With the map's origin at 0, the
    // point (1728, 576) lies in cell (1, 0) with fx = fy = 31 and is stored as 0x87DF.
    const unsigned fx = (unsigned)((gx - (float)c) * 63);
    const unsigned fy = (unsigned)((gy - (float)r) * 63);
    // A mark nearer than 1152 units can only be in this cell or one beside it, as that is the cell
    // size. The test for 0 keeps the unsigned index from wrapping.
    for (unsigned nr = r ? r - 1 : 0; nr <= r + 1 && nr < s.visitedHeight; ++nr)
        for (unsigned nc = c ? c - 1 : 0; nc <= c + 1 && nc < s.visitedWidth; ++nc) {
            const uint16_t mark = s.visited[nr * s.visitedWidth + nc];
            if (!mark)
                continue;
            // Decoding gives the stored place rounded down, up to about 18 units (1152 / 63) short
            // of the point visited.
            const float mx = rect.x0 + FOOTPRINT_VISITED_CELL * ((float)nc + (float)(mark & 63) / 63);
            const float my = rect.y0 + FOOTPRINT_VISITED_CELL * ((float)nr + (float)(mark >> 6 & 63) / 63);
            if ((mx - x) * (mx - x) + (my - y) * (my - y) < VISITED_NEAR_SQ)
                return;
        }
    // The top bit tells a mark at the cell's very corner, where fx and fy are 0, from an empty
    // cell.
    s.visited[r * s.visitedWidth + c] = (uint16_t)(0x8000 | fy << 6 | fx);
}

const uint16_t * FootprintGetGrid (unsigned * width, unsigned * height) {
    State & s = S();
    *width = s.visitedWidth;
    *height = s.visitedHeight;
    // Points into the live grid, so it holds only until the next initialize or shutdown.
    return s.visitedWidth ? s.visited.Ptr() : nullptr;
}

void FootprintCollect (TArray<HGrModel> * drawList, const MathVec2 & viewPoint) {
    State & s = S();
    const int column = SquareOf(viewPoint.x), row = SquareOf(viewPoint.y);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (FootprintChunk * chunk = FindChunk(column + dc, row + dr)) {
                drawList->ArrayAdd(chunk->model);
                // Drawing counts as use, so chunks around the view are evicted after those long
                // out of sight.
                s.useOrder.ListLinkTail(chunk);
            }
}

unsigned FootprintGetChunkCount () {
    return S().chunkCount;
}

bool FootprintGetChunk (unsigned index, FootprintChunkInfo * info) {
    State & s = S();
    FootprintChunk * chunk = s.useOrder.Head();
    for (unsigned i = 0; chunk && i < index; ++i)
        chunk = s.useOrder.ListNext(chunk);
    if (!chunk)
        return false;
    *info = { chunk->column, chunk->row, chunk->vertices.Count(), chunk->indices.Count(), chunk->fifo.Count(), chunk->ringPosition, chunk->slack, chunk->minZ, chunk->maxZ };
    return true;
}

const FootprintVertex * FootprintGetChunkVertices (int column, int row, unsigned * count) {
    FootprintChunk * chunk = FindChunk(column, row);
    *count = chunk ? chunk->vertices.Count() : 0;
    // The pointer is good only until the chunk gets another footprint or is deleted.
    return chunk ? chunk->vertices.Ptr() : nullptr;
}

const uint16_t * FootprintGetChunkIndices (int column, int row, unsigned * count) {
    FootprintChunk * chunk = FindChunk(column, row);
    *count = chunk ? chunk->indices.Count() : 0;
    return chunk ? chunk->indices.Ptr() : nullptr;
}
