/*
 * Chooses each chunk's level of detail and turns it into triangle indices. Boxes form a quadtree
 * over the chunk's 32 x 32 cells, the children of b being 4 b + 1 to 4 b + 4; in each leaf box
 * triangles form a binary tree, the children of t being 2 t + 2 and 2 t + 3. ChunkComputeErrors
 * and ChunkComputePeaks measure the heights, then ChunkDecimate splits boxes,
 * TerrainLodTriangulateList splits triangles until borders match, and ChunkModel writes indices.
 * These last three must run in that order, as each reads the chunk state the one before left.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

struct Point {
    int x;
    int y;
};

// The contents depend on box, triangle and vertex numbers alone, not on heights, so one set serves
// every chunk.
struct Tables {
    bool built = false;
    uint8_t size[TERRAIN_BOXES];
    uint8_t ox[TERRAIN_BOXES];
    uint8_t oy[TERRAIN_BOXES];
    uint16_t triOffset[TERRAIN_BOXES];
    uint8_t border[TERRAIN_BOXES];
    // Triangles of the size-32 box: apex, then the hypotenuse's ends.
    Point tri[TERRAIN_TRIANGLE_BITS][3];
    // Gives the vertex number at [row][column], and vertex is its inverse. 0xFFFF marks a position
    // not yet numbered while the tables are built.
    uint16_t vertexAt[33][33];
    Point vertex[TERRAIN_CHUNK_VERTICES];
    // The triangles of a box of each size (1 to 32 cells, by its log):
    // from cornerFirst[log] on, each triangle's corners in quarter cells
    // from the box's origin.
    uint16_t cornerFirst[6];
    // A box of m x m cells has 4 m * m - 2 triangles over all levels, so the six sizes take 2 + 14
    // + 62 + 254 + 1022 + 4094 = 5448.
    uint8_t corners[5448][3][2];
    // Of each split triangle there, the line from its apex to its
    // hypotenuse's middle: a y - b x + c >= 0 on the side of child 2 t + 2
    // (the line itself included), x and y from the box's origin.
    struct Split {
        int16_t a;
        int16_t b;
        int32_t c;
    } split[5448];
    uint8_t log[TERRAIN_BOXES];
};

Tables s_tables;
// Divides the distance measure in Metric for every terrain alike: a larger factor gives a smaller
// measure and so finer boxes.
float s_lodFactor = 1.0f;

bool TestBit (const uint8_t * bits, unsigned i) {
    return (bits[i / 8] >> (i % 8)) & 1;
}

void SetBit (uint8_t * bits, unsigned i) {
    bits[i / 8] |= (uint8_t)(1u << (i % 8));
}

void BuildTables () {
    Tables & t = s_tables;
    if (t.built)
        return;
    t.size[0] = 32;
    t.ox[0] = t.oy[0] = 0;
    t.triOffset[0] = 0;
    t.border[0] = 15;
    for (unsigned b = 0; b < TERRAIN_SPLIT_BOXES; ++b) {
        const unsigned half = t.size[b] / 2u;
        // Bit 0 of k steps east and bit 1 south, so the children run north-west, north-east,
        // south-west, south-east.
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned c = 4 * b + 1 + k;
            t.size[c] = (uint8_t)half;
            t.ox[c] = (uint8_t)(t.ox[b] + (k & 1) * half);
            t.oy[c] = (uint8_t)(t.oy[b] + (k >> 1) * half);
            // A child's bits lie inside its parent's range: the four size 16 boxes start at 0,
            // 1024, 2048 and 3072. Sharing causes no clash, since only leaf boxes hold triangles
            // and leaves do not overlap.
            t.triOffset[c] = (uint16_t)(t.triOffset[b] + k * 4 * half * half);
            uint8_t bits = 0;
            bits |= t.ox[c] == 0 ? 1 : 0;
            bits |= t.ox[c] + half == 32 ? 2 : 0;
            bits |= t.oy[c] == 0 ? 4 : 0;
            bits |= t.oy[c] + half == 32 ? 8 : 0;
            t.border[c] = bits;
        }
    }
    // Triangles: roots (NW, NE, SW) and (SE, SW, NE); a child's level
    // decides the order of its corners.
    t.tri[0][0] = { 0, 0 };
    t.tri[0][1] = { 32, 0 };
    t.tri[0][2] = { 0, 32 };
    t.tri[1][0] = { 32, 32 };
    t.tri[1][1] = { 0, 32 };
    t.tri[1][2] = { 32, 0 };
    for (unsigned i = 0; i < 33; ++i)
        for (unsigned j = 0; j < 33; ++j)
            t.vertexAt[i][j] = 0xFFFF;
    unsigned next = 0;
    // Gives a point the next number on its first visit. The same point comes up again from the
    // triangle across the hypotenuse and then keeps its number.
    auto number = [&] (Point p) {
        if (t.vertexAt[p.y][p.x] == 0xFFFF) {
            t.vertexAt[p.y][p.x] = (uint16_t)next;
            t.vertex[next++] = p;
        }
    };
    // The chunk's corners come first, then the vertices level by level, so coarse detail uses low
    // numbers: a chunk without any split needs only 0 to 3. ChunkModel's vertexSpan stays small
    // for that reason.
    number({ 0, 32 });
    number({ 0, 0 });
    number({ 32, 0 });
    number({ 32, 32 });
    // Level L holds the triangles (2 << L) - 2 to (4 << L) - 3: 0 and 1, then 2 to 5, then 6 to
    // 13. Going level by level has a parent's corners in place before its children are derived
    // from them.
    for (unsigned level = 0; level < 11; ++level) {
        const unsigned first = (2u << level) - 2;
        const unsigned last = (4u << level) - 3;
        for (unsigned n = first; n <= last && 2 * n + 3 < TERRAIN_TRIANGLE_BITS; ++n) {
            const Point a = t.tri[n][0], b = t.tri[n][1], c = t.tri[n][2];
            const Point m = { (b.x + c.x) / 2, (b.y + c.y) / 2 };
            number(m);
            const bool odd = ((level + 1) & 1) != 0;
            const unsigned first2 = odd ? 2 * n + 2 : 2 * n + 3;
            const unsigned second = odd ? 2 * n + 3 : 2 * n + 2;
            // The middle of the parent's hypotenuse becomes the apex of both children, and a leg
            // of the parent becomes each child's hypotenuse. Both corner orders keep the parent's
            // winding.
            t.tri[first2][0] = m, t.tri[first2][1] = c, t.tri[first2][2] = a;
            t.tri[second][0] = m, t.tri[second][1] = a, t.tri[second][2] = b;
        }
    }
    ASSERT(next == TERRAIN_CHUNK_VERTICES);
    unsigned first = 0;
    for (unsigned log = 0; log < 6; ++log) {
        const int m = 1 << log;
        t.cornerFirst[log] = (uint16_t)first;
        for (int n = 0; n < 4 * m * m - 2; ++n, ++first) {
            for (unsigned i = 0; i < 3; ++i) {
                // The division is exact, because the first 4 m * m - 2 triangles have their
                // corners at multiples of 32 / m. The largest result, 4 * 32 = 128, still fits a
                // byte.
                t.corners[first][i][0] = (uint8_t)(4 * (t.tri[n][i].x * m / 32));
                t.corners[first][i][1] = (uint8_t)(4 * (t.tri[n][i].y * m / 32));
            }
        }
    }
    ASSERT(first == sizeof(t.corners) / sizeof(t.corners[0]));
    for (unsigned log = 0; log < 6; ++log) {
        const unsigned m = 1u << log, at = t.cornerFirst[log];
        for (unsigned n = 0; 2 * n + 3 < 4 * m * m - 2; ++n) {
            const uint8_t(*parent)[2] = t.corners[at + n];
            const uint8_t(*child)[2] = t.corners[at + 2 * n + 2];
            const Point a = { parent[0][0], parent[0][1] }, mid = { child[0][0], child[0][1] };
            // The child has the middle as its apex and the parent's apex at place 1 or 2,
            // depending on the level. The corner that remains tells which side of the line the
            // child is on.
            const bool second = child[1][0] == a.x && child[1][1] == a.y;
            const Point other = { child[second ? 2 : 1][0], child[second ? 2 : 1][1] };
            // In a box of size 2, triangle 0 has its apex at (0, 0), the middle at (4, 4) and
            // other at (0, 8). The cross product 4 * 8 - 4 * 0 is positive, so side is 1, a = b =
            // 4 and c = 0; the point (1, 5) then gives 20 - 4 = 16 and belongs to child 2.
            const int side = (mid.x - a.x) * (other.y - a.y) - (mid.y - a.y) * (other.x - a.x) > 0 ? 1 : -1;
            t.split[at + n].a = (int16_t)(side * (mid.x - a.x));
            t.split[at + n].b = (int16_t)(side * (mid.y - a.y));
            t.split[at + n].c = side * ((mid.y - a.y) * a.x - (mid.x - a.x) * a.y);
        }
    }
    for (unsigned b = 0; b < TERRAIN_BOXES; ++b) {
        unsigned log = 0;
        while ((1u << log) < t.size[b])
            ++log;
        t.log[b] = (uint8_t)log;
    }
    t.built = true;
}

// The tables are built once, before the program's entry (the threads that
// build chunks find them made).
struct CTablesInit {
    CTablesInit() { BuildTables(); }
} s_tablesInit;

float Height (const ITerrain::Terrain & terrain, const ITerrain::Chunk & chunk, int col, int row) {
    return TerrainMapHeight(terrain.mapMgr, chunk.coord[0] * TERRAIN_CHUNK_SIZE + (unsigned)col, chunk.coord[1] * TERRAIN_CHUNK_SIZE + (unsigned)row);
}

// The error byte of a box: its value rounded to the nearest integer (ties
// to even, as nearbyint), 255 at most. Values in [0, 256) are rounded by
// their bits, without a library call.
uint8_t RoundedError (double value) {
    if (!(value >= 0.0 && value < 256.0)) {
        const double err = std::nearbyint(value);
        return (uint8_t)(err > 255 ? 255 : err);
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const int exponent = (int)((bits >> 52) & 0x7FF) - 1023;
    // Values below 0.5 round to 0. Leaving here also keeps the shift below at 53 or less, where it
    // is defined.
    if (exponent < -1)
        return 0;
    // value = mantissa * 2^(exponent - 52), exponent <= 7.
    const uint64_t mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const unsigned shift = (unsigned)(52 - exponent);
    const uint64_t whole = mantissa >> shift, rest = mantissa & ((1ull << shift) - 1), half = 1ull << (shift - 1);
    // A remainder of exactly half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.5
    // gives 0. From 255.5 on the result is 256, which the next line cuts to 255.
    const uint64_t rounded = whole + (rest > half || (rest == half && (whole & 1)) ? 1 : 0);
    return (uint8_t)(rounded > 255 ? 255 : rounded);
}

// The chunk's 33 x 33 heights, rows of 33.
void ChunkHeights (const ITerrain::Terrain & terrain, const ITerrain::Chunk & chunk, float out[TERRAIN_CHUNK_VERTICES]) {
    // Row and column 32 are also the first ones of the next chunk, so neighbours work from the
    // same border heights.
    const unsigned x0 = chunk.coord[0] * TERRAIN_CHUNK_SIZE, y0 = chunk.coord[1] * TERRAIN_CHUNK_SIZE;
    for (unsigned j = 0; j <= TERRAIN_CHUNK_SIZE; ++j)
        for (unsigned i = 0; i <= TERRAIN_CHUNK_SIZE; ++i)
            out[j * (TERRAIN_CHUNK_SIZE + 1) + i] = TerrainMapHeight(terrain.mapMgr, x0 + i, y0 + j);
}

// The smallest boxes are numbered from TERRAIN_SPLIT_BOXES on and have no bit, so the range test
// must come before the bit test.
bool IsSplit (const ITerrain::BoxMap & map, unsigned b) {
    return b < TERRAIN_SPLIT_BOXES && TestBit(map.split, b);
}

void SplitBox (ITerrain::BoxMap * map, unsigned b) {
    ASSERT(b < TERRAIN_SPLIT_BOXES && !TestBit(map->split, b));
    SetBit(map->split, b);
    // Stamp and hash stand for the set of splits when ChunkDecimate compares two maps. The hash
    // mixes in the running stamp and so depends on the order of the splits; ChunkDecimate walks
    // the boxes in a fixed order, which gives equal sets equal hashes.
    map->stamp += 3;
    map->hash += (b ^ map->stamp) | (b << 16);
}

void ResetBoxMap (ITerrain::BoxMap * map) {
    std::memset(map->split, 0, sizeof(map->split));
    map->stamp = 1;
    map->hash = 0;
}

float Metric (const MathVec3 & p, const MathVec3 & camera) {
    const MathVec3 d = MathSub3(p, camera);
    const double dist = std::sqrt((double)MathDot3(d, d));
    // The fourth power takes over far away. With a factor of 1, distance 5000 gives (5000 + 62.5)
    // / 5000 = 1.01, while distance 20000 gives (20000 + 16000) / 5000 = 7.2.
    return (float)((dist + 1e-13 * dist * dist * dist * dist) / (5000.0 * s_lodFactor));
}

// A triangle of box b: its corners in quarter cells of the chunk.
void Corners (unsigned b, unsigned t, Point out[3]) {
    const Tables & tb = s_tables;
    const uint8_t(*c)[2] = tb.corners[tb.cornerFirst[tb.log[b]] + t];
    const int x0 = 4 * tb.ox[b], y0 = 4 * tb.oy[b];
    for (unsigned i = 0; i < 3; ++i)
        out[i] = { x0 + c[i][0], y0 + c[i][1] };
}

// Points are quarter cells of a chunk and probes beside them: the products
// stay far inside an int.
int Cross (Point a, Point b, Point p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Accepts either winding, and a point on an edge counts as inside.
bool Contains (const Point c[3], Point p) {
    const int s1 = Cross(c[0], c[1], p), s2 = Cross(c[1], c[2], p), s3 = Cross(c[2], c[0], p);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// Both roots and everything under them down to half cells: 2 for a single cell, 14 for a box of
// size 2.
unsigned TriangleCount (unsigned b) {
    const unsigned m = s_tables.size[b];
    return 4 * m * m - 2;
}

bool TriSplit (const ITerrain::Chunk & chunk, unsigned b, unsigned t) {
    // A split sets the bits of both children together, so testing the first is enough. The range
    // test stops at half-cell triangles, which have no children in the table.
    return 2 * t + 3 < TriangleCount(b) && TestBit(chunk.triangles, s_tables.triOffset[b] + 2 * t + 2);
}

// The pass of each triangulation: a chunk's leaf map is filled on its first
// probe in the pass.
std::atomic<uint32_t> s_leafPass{ 0 };

// Fills the chunk's leaf map from its current box map, once a pass.
void FillLeafMap (ITerrain::Chunk & chunk, uint32_t pass) {
    // Within a pass the map is filled once and not refreshed, so the box map must not change
    // between two probes of the same pass.
    if (chunk.leafPass == pass)
        return;
    // Each level opened leaves at most three siblings waiting, so five levels need no more than 1
    // + 5 * 3 = 16 entries.
    uint16_t stack[64];
    unsigned top = 0;
    stack[top++] = 0;
    while (top) {
        const unsigned b = stack[--top];
        if (IsSplit(chunk.current, b)) {
            for (unsigned k = 4; k >= 1; --k)
                stack[top++] = (uint16_t)(4 * b + k);
            continue;
        }
        const unsigned size = s_tables.size[b];
        uint16_t * row = chunk.leafMap + s_tables.oy[b] * TERRAIN_CHUNK_SIZE + s_tables.ox[b];
        for (unsigned j = 0; j < size; ++j, row += TERRAIN_CHUNK_SIZE)
            for (unsigned i = 0; i < size; ++i)
                row[i] = (uint16_t)b;
    }
    chunk.leafPass = pass;
}

// The leaf box of the chunk's current map that holds the quarter-cell point.
unsigned LeafAt (ITerrain::Chunk & chunk, uint32_t pass, Point p) {
    FillLeafMap(chunk, pass);
    // A point on the far edge, at 128, would fall in cell 32 and is counted to cell 31; negative
    // values go to cell 0.
    const int col = p.x < 0 ? 0 : (p.x / 4 < 32 ? p.x / 4 : 31);
    const int row = p.y < 0 ? 0 : (p.y / 4 < 32 ? p.y / 4 : 31);
    return chunk.leafMap[row * (int)TERRAIN_CHUNK_SIZE + col];
}

// The unsplit triangle of box b that holds p.
unsigned TriAt (const ITerrain::Chunk & chunk, unsigned b, Point p) {
    Point c[3];
    Corners(b, 0, c);
    // The two roots cover the box between them, and a point on their common diagonal goes to
    // triangle 0.
    unsigned t = Contains(c, p) ? 0 : 1;
    // p is in the box, so in t; each split keeps it in a child.
    const Tables::Split * split = s_tables.split + s_tables.cornerFirst[s_tables.log[b]];
    const int x = p.x - 4 * s_tables.ox[b], y = p.y - 4 * s_tables.oy[b];
    while (TriSplit(chunk, b, t))
        t = split[t].a * y - split[t].b * x + split[t].c >= 0 ? 2 * t + 2 : 2 * t + 3;
    return t;
}

// A demand that the triangle covering the probe has the vertex as one of its corners. Naming the
// side by a probe is needed because several triangles can meet at a vertex.
struct Need {
    ITerrain::Chunk * chunk;
    Point vertex; // quarter cells of that chunk
    Point probe; // a point beside the vertex, inside the region to split
};

struct Triangulator {
    ITerrain::Terrain * terrain;
    uint32_t pass;
    TArray<Need> work;

    // Hands a need to the chunk that holds the probe (none past the grid).
    void Add (ITerrain::Chunk * chunk, Point vertex, Point probe) {
        int dx = 0, dy = 0;
        if (probe.x < 0)
            dx = -1;
        else if (probe.x > 128)
            dx = 1;
        if (probe.y < 0)
            dy = -1;
        else if (probe.y > 128)
            dy = 1;
        if (dx || dy) {
            const long long nx = (long long)chunk->coord[0] + dx, ny = (long long)chunk->coord[1] + dy;
            if (nx < 0 || ny < 0 || nx >= terrain->chunkDims[0] || ny >= terrain->chunkDims[1])
                return;
            ITerrain::Chunk * other = TerrainChunkGet(terrain, (uint32_t)nx, (uint32_t)ny);
            // A chunk that is missing or not built has no triangles that would have to match, so
            // the need is dropped.
            if (!other || !(other->flags & CHUNK_FLAG_BUILT))
                return;
            chunk = other;
            // Both points move into the neighbour's own coordinates: a probe at x = -1 becomes 127
            // in the chunk to the west, and the vertex at 0 becomes 128.
            vertex = { vertex.x - 128 * dx, vertex.y - 128 * dy };
            probe = { probe.x - 128 * dx, probe.y - 128 * dy };
        }
        work.ArrayAdd({ chunk, vertex, probe });
    }

    // Works through the needs until none is left. A need is met when its vertex is a corner of the
    // triangle at the probe, and given up when that triangle is too small to split. Every other
    // turn records a new split, of which there is a finite number, so the loop ends.
    void Run () {
        while (work.Count()) {
            const Need need = work.ArrayPop();
            ITerrain::Chunk & chunk = *need.chunk;
            const unsigned b = LeafAt(chunk, pass, need.probe);
            const unsigned t = TriAt(chunk, b, need.probe);
            Point c[3];
            Corners(b, t, c);
            bool isVertex = false;
            for (const Point & q : c)
                isVertex = isVertex || (q.x == need.vertex.x && q.y == need.vertex.y);
            if (isVertex || 2 * t + 3 >= TriangleCount(b))
                continue;
            // Split t; the vertex it makes on its hypotenuse must be one on
            // the other side as well.
            SetBit(chunk.triangles, s_tables.triOffset[b] + 2 * t + 2);
            SetBit(chunk.triangles, s_tables.triOffset[b] + 2 * t + 3);
            // The chunk may be a neighbour that was not triangulated afresh. Its leaves stay as
            // they are, but its indices have to be written again.
            chunk.flags |= CHUNK_FLAG_AWAITING_MODELING;
            const Point m = { (c[1].x + c[2].x) / 2, (c[1].y + c[2].y) / 2 };
            const Point d = { m.x - c[0].x, m.y - c[0].y };
            // One quarter cell beyond the middle, away from the apex, lies the triangle across the
            // hypotenuse: apex (0, 0) and middle (64, 64) give the probe (65, 65).
            const Point probe = { m.x + (d.x > 0) - (d.x < 0), m.y + (d.y > 0) - (d.y < 0) };
            // One split may not be enough to reach the vertex, so the need goes back and is tried
            // against the smaller triangle.
            work.ArrayAdd(need);
            Add(&chunk, m, probe);
        }
    }
};

void LeafList (ITerrain::Chunk * chunk) {
    chunk->leaves.ArraySetCount(0);
    uint16_t stack[64];
    unsigned top = 0;
    stack[top++] = 0;
    while (top) {
        const unsigned b = stack[--top];
        if (IsSplit(chunk->current, b)) {
            // Pushed in reverse, so that the children are popped in number order and the leaves
            // are listed that way.
            for (unsigned k = 4; k >= 1; --k)
                stack[top++] = (uint16_t)(4 * b + k);
        } else {
            chunk->leaves.ArrayAdd((uint16_t)b);
        }
    }
}

} // namespace

void TerrainInitTables () {
    BuildTables();
}

void TerrainSetLodScale (ITerrain::Terrain * terrain, float value) {
    // Written as a negation so that NaN also ends at 0.1. A value of 2 gives the factor 0.5, which
    // doubles the distance measure and makes boxes coarser; 0.1 gives the factor 10.
    if (!(value >= 0.1f))
        value = 0.1f;
    s_lodFactor = 1.0f / value;
    // The chunks in view choose their detail again on the next update.
    if (terrain && terrain->type == TERRAIN_TYPE_CLIENT && terrain->update)
        TerrainRequestLod(terrain);
}

float TerrainLodFactor () {
    return s_lodFactor;
}

void TerrainLodVertex (unsigned v, unsigned * col, unsigned * row) {
    // Covers a call that comes before the tables are made; otherwise it returns at once.
    BuildTables();
    ASSERT(v < TERRAIN_CHUNK_VERTICES);
    *col = (unsigned)s_tables.vertex[v].x;
    *row = (unsigned)s_tables.vertex[v].y;
}

unsigned TerrainLodVertexAt (unsigned col, unsigned row) {
    BuildTables();
    ASSERT(col <= 32 && row <= 32);
    return s_tables.vertexAt[row][col];
}

// Only looks up: the result is null for a chunk that TerrainChunkGetOrCreate has not made yet, and
// callers have to test for it.
ITerrain::Chunk * TerrainChunkGet (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy) {
    ASSERT(cx < terrain->chunkDims[0] && cy < terrain->chunkDims[1]);
    if (!terrain->chunks.Count())
        return nullptr;
    return terrain->chunks[cy * terrain->chunkDims[0] + cx];
}

ITerrain::Chunk * TerrainChunkGetOrCreate (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy) {
    BuildTables();
    // The first request sizes the array for the whole grid, row by row, with null in the slots of
    // chunks not made yet.
    if (!terrain->chunks.Count()) {
        terrain->chunks.ArraySetCount(terrain->chunkDims[0] * terrain->chunkDims[1]);
        for (ITerrain::Chunk *& c : terrain->chunks)
            c = nullptr;
    }
    // A reference into the array, so that assigning to it below also enters the new chunk in the
    // grid.
    ITerrain::Chunk *& slot = terrain->chunks[cy * terrain->chunkDims[0] + cx];
    if (!slot) {
        if (terrain->retired.empty()) {
            slot = new ITerrain::Chunk();
        } else {
            // A retired record starts afresh.
            slot = terrain->retired.back();
            terrain->retired.pop_back();
            *slot = ITerrain::Chunk();
        }
        slot->coord[0] = cx;
        slot->coord[1] = cy;
        // A new chunk lacks CHUNK_FLAG_BUILT, and the triangulation passes over it until
        // ChunkComputePeaks sets that flag and clears 0x200.
        slot->flags = CHUNK_FLAG_NEW | 0x200;
    }
    return slot;
}

// Fills m_errorField with a measure of how far the samples of each splittable box stray from the
// two triangles that would replace them. ChunkDecimate reads these bytes, so they must be renewed
// before it whenever the heights change.
void ChunkComputeErrors (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk) {
    BuildTables();
    const Tables & tb = s_tables;
    float heights[TERRAIN_CHUNK_VERTICES];
    ChunkHeights(*terrain, *chunk, heights);
    constexpr int ROW = TERRAIN_CHUNK_SIZE + 1;
    const double d = TERRAIN_XY_DIST;
    // Each box's planes through (NW, NE, SW) and (SW, NE, SE), positions
    // (96 i, -96 j, z).
    double planes[TERRAIN_SPLIT_BOXES][2][4];
    for (unsigned b = 0; b < TERRAIN_SPLIT_BOXES; ++b) {
        const int s = tb.size[b], ox = tb.ox[b], oy = tb.oy[b];
        auto h = [&] (int i, int j) { return (double)heights[(oy + j) * ROW + ox + i]; };
        auto plane = [&] (double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz, double n[4]) {
            const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
            n[0] = uy * vz - uz * vy;
            n[1] = uz * vx - ux * vz;
            n[2] = ux * vy - uy * vx;
            // The two edges differ in direction on the ground, so the normal has a z part whatever
            // the heights are, and the length is not zero.
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (unsigned i = 0; i < 3; ++i)
                n[i] /= len;
            n[3] = -(n[0] * ax + n[1] * ay + n[2] * az);
        };
        plane(0, 0, h(0, 0), d * s, 0, h(s, 0), 0, -d * s, h(0, s), planes[b][0]);
        plane(0, -d * s, h(0, s), d * s, 0, h(s, 0), d * s, -d * s, h(s, s), planes[b][1]);
    }
    // The squared distances of the samples from their box's planes, summed
    // for up to four boxes of one size at a time (their sums do not wait on
    // each other). The sums and each sample's plane term before its height
    // are stored (rounded to double) at every step; the distance itself
    // stays in the FPU's wider register.
    for (unsigned first = 0; first < TERRAIN_SPLIT_BOXES;) {
        const int s = tb.size[first];
        // Boxes of one size have consecutive numbers. The root goes alone, and the sizes after it
        // come in groups of four.
        unsigned count = 1;
        while (count < 4 && first + count < TERRAIN_SPLIT_BOXES && tb.size[first + count] == s)
            ++count;
        const float * origin[4];
        for (unsigned k = 0; k < count; ++k)
            origin[k] = heights + tb.oy[first + k] * ROW + tb.ox[first + k];
        volatile double sum[4] = {};
        for (int j = 0; j <= s; ++j) {
            for (int i = 0; i <= s; ++i) {
                // Splits the box along the diagonal from south-west to north-east, as its two root
                // triangles do. Samples on the diagonal lie over the edge both planes share and
                // are counted once, with the first.
                const unsigned side = i + j <= s ? 0 : 1;
                for (unsigned k = 0; k < count; ++k) {
                    const double * p = planes[first + k][side];
                    // Rows run south and so towards smaller y, hence the minus before the second
                    // term, matching the positions the planes were made from.
                    const volatile double flat = p[0] * d * i - p[1] * d * j;
                    const double dist = p[2] * (double)origin[k][j * ROW + i] + flat + p[3];
                    sum[k] = dist * dist + sum[k];
                }
            }
        }
        for (unsigned k = 0; k < count; ++k) {
            // In a flat box of size 2 with only its centre off by 96, the sum is 9216 and its root
            // 96; 4 * 96 / 9 = 42.7 is stored as 43, enough to pass the limit of 40 in
            // ChunkDecimate.
            const volatile double err = 4.0 * std::sqrt(sum[k]) / ((s + 1) * (s + 1));
            chunk->m_errorField[first + k] = RoundedError(err);
        }
        first += count;
    }
}

// Finds the chunk's height range and each box's highest vertex, then marks the chunk as built. As
// smaller is higher, minZ is the top of the chunk and maxZ its bottom.
void ChunkComputePeaks (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk) {
    BuildTables();
    const Tables & tb = s_tables;
    float heights[TERRAIN_CHUNK_VERTICES];
    ChunkHeights(*terrain, *chunk, heights);
    auto height = [&] (int i, int j) { return heights[j * (int)(TERRAIN_CHUNK_SIZE + 1) + i]; };
    float lo = INFINITY, hi = -INFINITY;
    for (int j = 0; j <= 32; ++j) {
        for (int i = 0; i <= 32; ++i) {
            const float z = height(i, j);
            lo = z < lo ? z : lo;
            hi = z > hi ? z : hi;
        }
    }
    chunk->minZ = lo;
    chunk->maxZ = hi;
    // Peaks: the highest sample (smallest z, the first on ties) of each box
    // of size 2, then of each larger box the highest of its children's.
    // (Selects, not branches: which sample wins is not foreseeable.)
    for (unsigned b = TERRAIN_SPLIT_BOXES; b-- > 0;) {
        float best = INFINITY;
        unsigned peak = chunk->m_peakField[b];
        if (tb.size[b] == 2) {
            for (int j = 0; j <= 2; ++j) {
                for (int i = 0; i <= 2; ++i) {
                    const float z = height(tb.ox[b] + i, tb.oy[b] + j);
                    const bool higher = z < best;
                    best = higher ? z : best;
                    // The field holds vertex numbers rather than heights; a larger box looks the
                    // height up again through the vertex table.
                    peak = higher ? tb.vertexAt[tb.oy[b] + j][tb.ox[b] + i] : peak;
                }
            }
        } else {
            for (unsigned k = 1; k <= 4; ++k) {
                const unsigned child = chunk->m_peakField[4 * b + k];
                const Point p = tb.vertex[child];
                const float z = height(p.x, p.y);
                const bool higher = z < best;
                best = higher ? z : best;
                peak = higher ? child : peak;
            }
        }
        chunk->m_peakField[b] = (uint16_t)peak;
    }
    // From here on the chunk takes part in triangulation and may be given to ChunkDecimate, which
    // asserts this flag.
    chunk->flags = (chunk->flags & ~0x200u) | CHUNK_FLAG_BUILT;
}

// Chooses the leaf boxes for a camera position and returns whether the chunk must be triangulated
// again. It needs current bytes in m_errorField, which the assertion on the built flag does not
// cover, since ChunkComputePeaks sets that flag.
bool ChunkDecimate (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, const MathVec3 & camera) {
    ASSERT(chunk->flags & CHUNK_FLAG_BUILT);
    const Tables & tb = s_tables;
    chunk->previous = chunk->current;
    bool changed;
    if (chunk->flags & CHUNK_FLAG_FULL_DETAIL) {
        // The hash 0xFFFFFFFF marks the full-detail map, so a second call finds nothing changed.
        // The stamp equals that of a map with every box split: 1 + 3 * 341 = 1024, where 341 is 1
        // + 4 + 16 + 64 + 256.
        changed = chunk->current.hash != 0xFFFFFFFF;
        std::memset(chunk->current.split, 0xFF, sizeof(chunk->current.split));
        chunk->current.stamp = 1024;
        chunk->current.hash = 0xFFFFFFFF;
    } else {
        const float x0 = terrain->mapRect.x0 + (float)chunk->coord[0] * TERRAIN_CHUNK_DIMS;
        const float yTop = terrain->mapRect.y1 - (float)chunk->coord[1] * TERRAIN_CHUNK_DIMS;
        // The distance is measured only at the chunk's four corners and interpolated for the
        // boxes. Neighbouring chunks get the same values at the corners they share.
        const float mNW = Metric({ x0, yTop, Height(*terrain, *chunk, 0, 0) }, camera);
        const float mNE = Metric({ x0 + TERRAIN_CHUNK_DIMS, yTop, Height(*terrain, *chunk, 32, 0) }, camera);
        const float mSE = Metric({ x0 + TERRAIN_CHUNK_DIMS, yTop - TERRAIN_CHUNK_DIMS, Height(*terrain, *chunk, 32, 32) }, camera);
        const float mSW = Metric({ x0, yTop - TERRAIN_CHUNK_DIMS, Height(*terrain, *chunk, 0, 32) }, camera);
        ResetBoxMap(&chunk->current);
        uint16_t stack[64];
        unsigned top = 0;
        stack[top++] = 0;
        while (top) {
            const unsigned b = stack[--top];
            const unsigned size = tb.size[b];
            ASSERT(size >= 2);
            const float u = tb.ox[b] / 32.0f, w = tb.oy[b] / 32.0f;
            // u and w place the box's north-west corner within the chunk, so the blended measure
            // holds for that corner and not for the box's middle.
            const float upper = mNW + (mNE - mNW) * u;
            const float lower = mSW + (mSE - mSW) * u;
            const float v = (upper + (lower - upper) * w) * 2.0f / 3.0f;
            const double n = std::floor((double)v);
            unsigned c = 1;
            // The wanted box size c becomes the largest power of two within the limit, capped at
            // the size of this box. A measure of 7.2 at all corners gives v = 4.8, n = 4, a limit
            // of 9 and c = 8; a v below 1 gives single cells.
            const double limit = n > 0 ? 2 * n + 1 : 1;
            while (c < size && (double)c * 2 <= limit)
                c *= 2;
            if (c >= size) {
                c = size;
            } else {
                // Goes down to the first descendant with the wanted size: from the root with c = 8
                // that is box 1, then box 5. The loop below climbs back from there as long as the
                // ground is smooth.
                unsigned p = b;
                for (unsigned s = size; s > c; s /= 2)
                    p = 4 * p + 1;
                while (c < size) {
                    const unsigned q = (p - 1) / 4;
                    bool smooth = true;
                    for (unsigned k = 0; k < 4; ++k) {
                        // Runs over p and its three siblings: for p = 5 the boxes 5 to 8. Single
                        // cells have no stored error and count as 0.
                        const unsigned child = p - (p - 1) % 4 + k;
                        const uint32_t childError = child < TERRAIN_SPLIT_BOXES ? chunk->m_errorField[child] : 0;
                        // The subtraction is unsigned, so a child with a larger error than its
                        // parent wraps to a huge value and also fails. With a parent error of 20,
                        // child errors of 14 to 20 pass, while 13 or 21 stops the climb.
                        smooth = smooth && (uint32_t)(chunk->m_errorField[q] - childError) <= 6;
                    }
                    if (!smooth)
                        break;
                    p = q;
                    c *= 2;
                }
            }
            // An error above 40 forces a split even where distance alone would keep the box whole.
            if (c == size && chunk->m_errorField[b] > 40)
                c = size / 2;
            if (c < size) {
                SplitBox(&chunk->current, b);
                // The children of a size 2 box are single cells: they become leaves without a turn
                // of their own.
                if (size > 2)
                    for (unsigned k = 4; k >= 1; --k)
                        stack[top++] = (uint16_t)(4 * b + k);
            }
        }
        changed = chunk->current.stamp != chunk->previous.stamp || chunk->current.hash != chunk->previous.hash;
    }
    // Changed heights and new chunks need triangles even when the box map came out the same. The
    // new flag stays set here and is cleared only after triangulation.
    if (chunk->flags & (CHUNK_FLAG_GEOMETRY_CHANGED | CHUNK_FLAG_NEW))
        changed = true;
    chunk->flags &= ~CHUNK_FLAG_GEOMETRY_CHANGED;
    if (changed)
        chunk->flags |= CHUNK_FLAG_AWAITING_TRIANGULATION;
    return changed;
}

void TerrainLodTriangulate (ITerrain::Terrain * terrain) {
    TArray<ITerrain::ChunkCoord> all;
    for (ITerrain::Chunk * chunk : terrain->chunks)
        if (chunk && (chunk->flags & CHUNK_FLAG_BUILT))
            all.ArrayAdd({ chunk->coord[0], chunk->coord[1] });
    TerrainLodTriangulateList(terrain, all.Ptr(), all.Count());
}

// Rebuilds the triangles of the listed chunks and their direct neighbours in three steps: reset
// them to two triangles a leaf box, collect the vertices that borders must share, then split until
// every need is met. Chunks beyond that set can gain splits but do not lose any.
void TerrainLodTriangulateList (ITerrain::Terrain * terrain, const ITerrain::ChunkCoord list[], unsigned count) {
    BuildTables();
    Triangulator tri;
    tri.terrain = terrain;
    // 0 is no pass.
    tri.pass = ++s_leafPass;
    if (!tri.pass)
        tri.pass = ++s_leafPass;
    // The chunks to triangulate afresh: those listed and their neighbours,
    // so that splits a listed chunk no longer needs leave them.
    TArray<ITerrain::Chunk *> fresh;
    auto mark = [&] (int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= terrain->chunkDims[0] || y >= terrain->chunkDims[1])
            return;
        ITerrain::Chunk * chunk = TerrainChunkGet(terrain, (uint32_t)x, (uint32_t)y);
        // Passing over chunks whose flag is already set puts a chunk reached from several listed
        // ones into the fresh list once.
        if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT) || (chunk->flags & CHUNK_FLAG_AWAITING_MODELING))
            return;
        chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
        fresh.ArrayAdd(chunk);
    };
    for (unsigned i = 0; i < count; ++i) {
        // Signed 64-bit values let x - 1 at column 0 become -1, which mark rejects, instead of
        // wrapping round.
        const int64_t x = list[i].x, y = list[i].y;
        mark(x, y);
        mark(x - 1, y);
        mark(x + 1, y);
        mark(x, y - 1);
        mark(x, y + 1);
    }
    for (ITerrain::Chunk * chunk : fresh) {
        LeafList(chunk);
        std::memset(chunk->triangles, 0, sizeof(chunk->triangles));
        for (uint16_t b : chunk->leaves) {
            SetBit(chunk->triangles, s_tables.triOffset[b]);
            SetBit(chunk->triangles, s_tables.triOffset[b] + 1);
        }
    }
    // Each corner of a leaf box is a vertex of every box around it. The
    // splits that make them so do not depend on the order of the needs, so
    // each corner is taken once.
    for (ITerrain::Chunk * chunk : fresh) {
        constexpr unsigned ROW = TERRAIN_CHUNK_SIZE + 1;
        uint8_t corner[ROW * ROW] = {};
        for (uint16_t b : chunk->leaves) {
            const unsigned x0 = s_tables.ox[b], y0 = s_tables.oy[b], s = s_tables.size[b];
            corner[y0 * ROW + x0] = corner[y0 * ROW + x0 + s] = 1;
            corner[(y0 + s) * ROW + x0] = corner[(y0 + s) * ROW + x0 + s] = 1;
        }
        // The loop below reads leafMap directly and not through LeafAt, so it has to be filled for
        // this pass first.
        FillLeafMap(*chunk, tri.pass);
        for (unsigned v = 0; v < ROW * ROW; ++v) {
            if (!corner[v])
                continue;
            const Point k = { 4 * (int)(v % ROW), 4 * (int)(v / ROW) };
            for (int dy = -1; dy <= 1; dy += 2) {
                for (int dx = -1; dx <= 1; dx += 2) {
                    // The four probes lie diagonally around the corner, one in each cell that can
                    // touch it. Odd quarter cells keep them off every cell line, so each falls
                    // inside exactly one cell.
                    const Point probe = { k.x + dx, k.y + dy };
                    if (probe.x > 0 && probe.y > 0 && probe.x < 128 && probe.y < 128) {
                        // Inside the chunk: only a box that lacks the corner needs it.
                        const unsigned other = chunk->leafMap[(probe.y / 4) * TERRAIN_CHUNK_SIZE + probe.x / 4];
                        const int ox = 4 * s_tables.ox[other], oy = 4 * s_tables.oy[other], os = 4 * s_tables.size[other];
                        // A box with this point among its own corners has it as a vertex from the
                        // start, as its two root triangles use all four corners.
                        if ((k.x == ox || k.x == ox + os) && (k.y == oy || k.y == oy + os))
                            continue;
                    }
                    tri.Add(chunk, k, probe);
                }
            }
        }
    }
    // The vertices that neighbours outside the set keep on their shared
    // borders are vertices of the fresh chunks too.
    static const int s_dirs[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
    for (ITerrain::Chunk * chunk : fresh) {
        for (const auto & d : s_dirs) {
            const int64_t nx = (int64_t)chunk->coord[0] + d[0], ny = (int64_t)chunk->coord[1] + d[1];
            if (nx < 0 || ny < 0 || nx >= terrain->chunkDims[0] || ny >= terrain->chunkDims[1])
                continue;
            ITerrain::Chunk * other = TerrainChunkGet(terrain, (uint32_t)nx, (uint32_t)ny);
            // Fresh chunks are left out here because they hand on their own box corners in the
            // loop above.
            if (!other || !(other->flags & CHUNK_FLAG_BUILT) || (other->flags & CHUNK_FLAG_AWAITING_MODELING))
                continue;
            // Places 0 and 32 are left out: they are corners of the chunk and so vertices of every
            // triangulation.
            for (int i = 1; i < 32; ++i) {
                // The border point in the other chunk's quarter cells, and
                // probes just inside each of the two chunks.
                const Point k = d[0] ? Point{ d[0] < 0 ? 128 : 0, 4 * i } : Point{ 4 * i, d[1] < 0 ? 128 : 0 };
                const Point in = d[0] ? Point{ k.x + (d[0] < 0 ? -1 : 1), k.y } : Point{ k.x, k.y + (d[1] < 0 ? -1 : 1) };
                const unsigned b = LeafAt(*other, tri.pass, in);
                Point c[3];
                Corners(b, TriAt(*other, b, in), c);
                bool isVertex = false;
                for (const Point & q : c)
                    isVertex = isVertex || (q.x == k.x && q.y == k.y);
                if (!isVertex)
                    continue;
                const Point mine = { k.x + 128 * d[0], k.y + 128 * d[1] };
                // Turns the point into the fresh chunk's coordinates and mirrors the probe to its
                // side. For the western neighbour, k = (128, 20) and in = (127, 20) become the
                // vertex (0, 20) and the probe (1, 20).
                tri.Add(chunk, mine, { mine.x - (in.x - k.x), mine.y - (in.y - k.y) });
            }
        }
    }
    // Splitting waits until all needs are gathered, so the border scan above reads the neighbours'
    // triangles as they were before this pass.
    tri.Run();
    // CHUNK_FLAG_AWAITING_MODELING stays set, on the fresh chunks and on neighbours that were
    // split, until ChunkModel has run for them.
    for (ITerrain::Chunk * chunk : fresh)
        chunk->flags &= ~(CHUNK_FLAG_NEW | CHUNK_FLAG_AWAITING_TRIANGULATION);
}

void TerrainLodBox (unsigned box, unsigned * size, unsigned * ox, unsigned * oy) {
    BuildTables();
    ASSERT(box < TERRAIN_BOXES);
    *size = s_tables.size[box];
    *ox = s_tables.ox[box];
    *oy = s_tables.oy[box];
}

bool TerrainLodBoxSplit (const ITerrain::Chunk & chunk, unsigned box) {
    return IsSplit(chunk.current, box);
}

void TerrainLodTriangle (const ITerrain::Chunk & chunk, unsigned box, unsigned t, unsigned corners[3][2], bool * present, bool * split) {
    BuildTables();
    // A triangle from 2 on is present when its parent, t / 2 - 1, is split: 4 and 5 both belong to
    // triangle 1. For a number past the box's last triangle the corners are left unwritten.
    const bool exists = t < TriangleCount(box);
    *present = exists && (t < 2 || TriSplit(chunk, box, t / 2 - 1));
    *split = exists && TriSplit(chunk, box, t);
    if (!exists)
        return;
    Point c[3];
    Corners(box, t, c);
    for (unsigned i = 0; i < 3; ++i) {
        // Converts quarter cells to whole cells of the chunk; triangle corners lie on cell
        // corners, so nothing is lost.
        corners[i][0] = (unsigned)c[i].x / 4;
        corners[i][1] = (unsigned)c[i].y / 4;
    }
}

void ChunkModel (ITerrain::Chunk * chunk) {
    // Reads the leaf list and triangle bits as the last triangulation left them, and clears the
    // flag that asked for it.
    chunk->flags &= ~CHUNK_FLAG_AWAITING_MODELING;
    // Leaf triangles are half a cell at least: 2048 of them at most.
    uint16_t indices[3 * 2 * TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE];
    unsigned count = 0;
    unsigned span = 0;
    uint16_t stack[64];
    for (uint16_t b : chunk->leaves) {
        const uint8_t(*corners)[3][2] = s_tables.corners + s_tables.cornerFirst[s_tables.log[b]];
        const unsigned x0 = s_tables.ox[b], y0 = s_tables.oy[b];
        unsigned top = 0;
        // Root 1 goes in first so that root 0 comes out first; children are pushed the same way,
        // which writes the triangles depth first in a fixed order.
        stack[top++] = 1;
        stack[top++] = 0;
        while (top) {
            const unsigned t = stack[--top];
            // Only unsplit triangles are written; a split one is covered by its two children.
            if (TriSplit(*chunk, b, t)) {
                stack[top++] = (uint16_t)(2 * t + 3);
                stack[top++] = (uint16_t)(2 * t + 2);
                continue;
            }
            ASSERT(count + 3 <= sizeof(indices) / sizeof(indices[0]));
            const uint8_t(*c)[2] = corners[t];
            for (unsigned i = 0; i < 3; ++i) {
                const uint16_t v = s_tables.vertexAt[y0 + c[i][1] / 4][x0 + c[i][0] / 4];
                indices[count++] = v;
                // Keeps one more than the highest vertex number in use. With the coarse vertices
                // numbered first, a chunk of two triangles has a span of 4.
                span = v + 1u > span ? v + 1u : span;
            }
        }
    }
    chunk->indices.ArraySetCount(count);
    if (count)
        std::memcpy(chunk->indices.Ptr(), indices, count * sizeof(indices[0]));
    // A chunk without indices still reports a span of 1, so readers never get 0.
    chunk->vertexSpan = span ? span : 1;
}
