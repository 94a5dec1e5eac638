// Shared by engine/map/terrain/*.cpp only: the terrain record, its tile
// map and shadow store, the bit store and the codecs.
#pragma once

#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntask.h"

#include "engine/gr/grgeo.h"

#include "base/rtl/array.h"

#include <cstdint>
#include <vector>

// Grid geometry.
constexpr float TERRAIN_XY_DIST = 96.0f;
constexpr unsigned TERRAIN_CHUNK_SIZE = 32;
constexpr unsigned TERRAIN_CHUNK_SIZE_LOG2 = 5;
constexpr float TERRAIN_CHUNK_DIMS = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
constexpr int32_t TERRAIN_TYPE_CLIENT = 0;

// Shadow bitmaps: 272 rows of 272 bits, a cell of border on every side.
constexpr unsigned TERRAIN_SHADOW_BITS = 272;
constexpr unsigned TERRAIN_SHADOW_STRIDE = TERRAIN_SHADOW_BITS / 8;
constexpr unsigned TERRAIN_SHADOW_BYTES = TERRAIN_SHADOW_BITS * TERRAIN_SHADOW_STRIDE;
constexpr unsigned TERRAIN_SHADOW_MASK_BYTES = 128;

// Most-significant-bit-first reader over a byte range; past the range's end
// zeros come in and the window's count of valid bits runs down to 0.
struct TerrainBitReader {
    const uint8_t * start;
    const uint8_t * end;
    const uint8_t * cursor;
    uint32_t window;
    unsigned windowBits;
    uint32_t lookAhead;
    unsigned lookAheadBits;
};

void TerrainBitReaderInit (TerrainBitReader * reader, const void * bytes, unsigned length);
// The next n bits (n <= 32), 0 for n = 0.
uint32_t TerrainBitReaderPeek (const TerrainBitReader & reader, unsigned n);
// Consumes n < 32 bits.
void TerrainBitReaderSkip (TerrainBitReader * reader, unsigned n);
// Peek and skip in one; n < 32.
uint32_t TerrainBitReaderRead (TerrainBitReader * reader, unsigned n);
// Skips to the next byte boundary of the range.
void TerrainBitReaderAlign (TerrainBitReader * reader);
// The bits consumed so far, rounded up to whole bytes.
unsigned TerrainBitReaderBytesUsed (const TerrainBitReader & reader);
// True when the window has no valid bits left.
inline bool TerrainBitReaderDry (const TerrainBitReader & reader) {
    return !reader.windowBits;
}

// Most-significant-bit-first writer; it never writes past its range, and
// the bits that do not fit are lost.
struct TerrainBitWriter {
    uint8_t * cursor;
    uint8_t * end;
    uint32_t buffer;
    unsigned freeBits;
};

void TerrainBitWriterInit (TerrainBitWriter * writer, void * bytes, unsigned length);
// Writes the n <= 31 low bits of value (which has no higher bits set).
void TerrainBitWriterWrite (TerrainBitWriter * writer, unsigned n, uint32_t value);
// Puts the bits left in the buffer into the range, byte by byte.
void TerrainBitWriterFlush (TerrainBitWriter * writer);

// The run-length shadow codec: rows of bits at a stride, each row a series
// of run bytes that starts with clear bits (255 adds 254 bits and keeps the
// value; any other byte adds that many and flips it). Compression returns
// the bytes it would emit; bytes past outBytes are dropped.
unsigned TerrainShadowCompress (const uint8_t * image, unsigned rows, unsigned bits, unsigned stride, uint8_t * out, unsigned outBytes);
// False when a row's runs do not add up to exactly its bit count or the
// stream ends first; *used receives the bytes consumed.
[[nodiscard]] bool TerrainShadowDecompress (const uint8_t * data, unsigned bytes, unsigned rows, unsigned bits, unsigned stride, uint8_t * image, unsigned * used);

namespace ITerrain {

struct ChunkBounds {
    float min;
    float max;
};

struct ShadowRecord {
    uint32_t bytes;
    uint32_t offset; // into m_shadowData
    uint8_t * mask; // 128 bytes in the mask buffer
};

struct ShadowStore {
    uint32_t grid[2] = {};
    TArray<ShadowRecord> records;
    TArray<uint8_t> masks;
    TArray<uint8_t> m_shadowData = TArray<uint8_t>(256);
};

struct MapMgr {
    uint32_t dims[2] = {};
    TileGrid heights;
    TArray<ChunkBounds> bounds;
    TileGrid tileIds;
    TArray<uint32_t> tileFlags;
    TArray<uint8_t> tileTypes;
    TileGrid intensity;
    ShadowStore shadows;
    TArray<uint8_t> variation; // rows of dims[0] / 4 bytes
    bool badTileLogged = false;

    // The tile count: one tile type a tile id.
    unsigned GetTileCount () const { return tileTypes.Count(); }
};

// The lighting and shine values the texturing state applies.
struct Lighting {
    float viewRange = 0.0f;
    float elevation = 0.0f;
    uint16_t tint = 0;
    float ambient = 0.0f;
    float diffuse = 0.0f;
    bool altMaterials = false;
    float normalScale = 1.0f;
    float shineHeight = 0.0f;
    float shineScale = 1.0f;
    float shineStrength = 0.0f;
};

struct Terrain {
    int32_t type = TERRAIN_TYPE_CLIENT;
    uint32_t dims[2] = {};
    uint32_t chunkDims[2] = {};
    uint32_t flags = 0;
    MapRect mapRect = {};
    MapMgr mapMgr;
    Lighting lighting;
    // The shine texture's and the tile textures' file names, NUL-separated.
    TArray<wchar_t> shineTexture;
    TArray<wchar_t> tileTextureNames;
    unsigned tileTextureCount = 0;
    // Chunk records by grid slot, null where none is built.
    TArray<struct Chunk *> chunks;
    // Records of dropped chunks (CHUNK_FLAG_DESTROYED) kept for reuse: at
    // most as many as were ever built at once.
    std::vector<struct Chunk *> retired;
    TaskMgr taskMgr;
    struct UpdateState * update = nullptr;
    // The texture quality (0 to 4) of the preferences.
    unsigned textureQuality = 0;
    struct TexState * tex = nullptr;
};

} // namespace ITerrain

// The tile map.
void TerrainMapInit (ITerrain::MapMgr * map, uint32_t w, uint32_t h);
void TerrainMapFree (ITerrain::MapMgr * map);
// Loads w x h samples stored chunk by chunk, fills the extra column and row
// from the last ones; the heights then get their chunk bounds.
void TerrainMapLoadHeights (ITerrain::MapMgr * map, const uint8_t * data);
void TerrainMapLoadBytes (ITerrain::MapMgr * map, TileGrid * grid, const uint8_t * data);
void TerrainMapLoadVariation (ITerrain::MapMgr * map, const uint8_t * data);
void TerrainMapComputeBounds (ITerrain::MapMgr * map);
// An empty list is one tile of type 0 with flags 0; flags keep bits 0-6.
void TerrainMapSetTiles (ITerrain::MapMgr * map, unsigned count, const uint8_t types[], const uint8_t flags[]);
// The height at a vertex (inline: the chunk builds read every vertex).
inline float TerrainMapHeight (const ITerrain::MapMgr & map, unsigned x, unsigned y) {
    return *static_cast<const float *>(TileGridAt(map.heights, x, y, 4));
}
// The tile id at a vertex; an id past the tile lists reads as 0 (logged
// once per terrain). Inline: the blends read every corner of every cell.
unsigned TerrainMapBadTileId (ITerrain::MapMgr * map, unsigned id, unsigned x, unsigned y);
inline unsigned TerrainMapTileId (ITerrain::MapMgr * map, unsigned x, unsigned y) {
    const unsigned id = *static_cast<const uint8_t *>(TileGridAt(map->tileIds, x, y, 1));
    if (id < map->GetTileCount() && id < map->tileFlags.Count())
        return id;
    return TerrainMapBadTileId(map, id, x, y);
}

// The shadow store of a grid of chunks.
void TerrainShadowInit (ITerrain::ShadowStore * store, uint32_t gx, uint32_t gy);
void TerrainShadowFree (ITerrain::ShadowStore * store);
// Reads per chunk u32 n, n bytes and a 128-byte mask from [*cursor, end);
// false, with nothing appended, when a chunk does not fit.
[[nodiscard]] bool TerrainShadowRead (ITerrain::ShadowStore * store, const uint8_t ** cursor, const uint8_t * end);
void TerrainShadowWrite (const ITerrain::ShadowStore & store, TArray<uint8_t> * out);
// Every chunk all clear: one compressed all-clear bitmap shared by all.
void TerrainShadowReset (ITerrain::ShadowStore * store);

// The height codec: one chunk of 32 x 32 heights, row by row, from the
// reader (which stands on a byte boundary and is left on the next one).
[[nodiscard]] bool TerrainHeightDecodeChunk (TerrainBitReader * reader, float heights[TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE]);
// One step of the block transform: (a, b, p, q) to (a-b-p, a-b+p, a+b-q, a+b+q).
void TerrainHeightTransformStep (int32_t v[4]);

// The terrain's dims for a map rectangle (its extents / 96 rounded, 0 taken
// as 64, rounded up to a multiple of 32); false when an extent is negative,
// not a number or needs more than TERRAIN_DIMS_MAX cells.
[[nodiscard]] bool TerrainCalcDims (const MapRect & rect, uint32_t dims[2]);
// A record of w x h cells (checked by the caller) with its tile map sized,
// its rectangle from the map rectangle's left and top edges.
[[nodiscard]] ITerrain::Terrain * TerrainRecordCreate (const MapRect & rect, uint32_t flags, uint32_t w, uint32_t h);

// Level of detail of far chunks: a quadtree of boxes (32 down to 1 cell),
// numbered breadth first, and inside each leaf box a binary triangle tree
// whose roots cut the box along its north-east to south-west diagonal.
constexpr unsigned TERRAIN_BOXES = 1365;
constexpr unsigned TERRAIN_SPLIT_BOXES = 341;
constexpr unsigned TERRAIN_TRIANGLE_BITS = 4096;
constexpr unsigned TERRAIN_CHUNK_VERTICES = 33 * 33;

namespace ITerrain {

struct ChunkCoord {
    uint32_t x;
    uint32_t y;
};

struct BoxMap {
    uint32_t stamp = 1;
    uint32_t hash = 0;
    uint8_t split[(TERRAIN_SPLIT_BOXES + 7) / 8] = {};
};

// The level-of-detail state of one chunk.
struct Chunk {
    uint32_t coord[2] = {};
    uint32_t flags = 0;
    uint8_t m_errorField[TERRAIN_SPLIT_BOXES] = {};
    uint16_t m_peakField[TERRAIN_SPLIT_BOXES] = {};
    float maxZ = 0.0f;
    float minZ = 0.0f;
    BoxMap current;
    BoxMap previous;
    TArray<uint16_t> leaves;
    // The leaf box of each cell (rows of 32) under current, valid while
    // leafPass is the pass of the triangulation under way.
    uint16_t leafMap[TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE] = {};
    uint32_t leafPass = 0;
    uint8_t triangles[TERRAIN_TRIANGLE_BITS / 8] = {};
    TArray<uint16_t> indices;
    uint32_t vertexSpan = 0;
    bool hasIndices = false;
    float texDistance = 0.0f;
    float corners[4] = {}; // NW, NE, SW, SE
    int32_t texLevel = -1;
    int32_t installedTexLevel = -1;
    uint32_t triangleCount = 0;
    HGrGeoset installedGeoset = nullptr;
    HGrGeoset pendingGeoset = nullptr;
    HGrMaterial installedMaterial = nullptr;
    HGrMaterial pendingMaterial = nullptr;
    HGrModel model = nullptr;
    // The light map of the installed textures.
    HGrTexture texture = nullptr;
    // The chunk-border display's model.
    HGrModel overlay = nullptr;
};

// The far vertex of the scratch and of far geosets.
struct FarVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(FarVertex) == 32);

struct NearVertex {
    float position[3];
    float normal[3];
    float uv[4][2];
};
static_assert(sizeof(NearVertex) == 56);

struct UpdateState {
    uint32_t lastStamp = 0;
    uint32_t window[4] = {};
    uint32_t stampCounter = 0;
    uint32_t boost = 3;
    uint32_t m_budget = 3;
    int32_t vertexCacheCoord[2] = { -1, -1 };
    MathVec3 camera = { -50000.0f, 50000.0f, 0.0f };
    MathVec3 cameraVector = {};
    int32_t cameraChunk[2] = { INT32_MIN, INT32_MIN };
    int32_t cameraHalfChunk[2] = { INT32_MIN, INT32_MIN };
    uint32_t flags = 0;
    TArray<ChunkCoord> installList = TArray<ChunkCoord>(32);
    TArray<ChunkCoord> modelingList = TArray<ChunkCoord>(32);
    TArray<ChunkCoord> triangulationList = TArray<ChunkCoord>(32);
    FarVertex farVertices[TERRAIN_CHUNK_VERTICES];
    NearVertex * nearVertices = nullptr;
    uint32_t viewRadius = 8;
};

} // namespace ITerrain

constexpr uint32_t CHUNK_FLAG_NEAR_PENDING = 0x1;
constexpr uint32_t CHUNK_FLAG_AWAITING_TRIANGULATION = 0x2;
constexpr uint32_t CHUNK_FLAG_AWAITING_MODELING = 0x4;
constexpr uint32_t CHUNK_FLAG_AWAITING_INSTALL = 0x8;
constexpr uint32_t CHUNK_FLAG_BUILT = 0x10;
constexpr uint32_t CHUNK_FLAG_BUILDING = 0x20;
constexpr uint32_t CHUNK_FLAG_LIGHTING = 0x40;
constexpr uint32_t CHUNK_FLAG_TEXTURING = 0x80;
constexpr uint32_t CHUNK_FLAG_DESTROYED = 0x100;
constexpr uint32_t CHUNK_FLAG_NEEDS_ERRORS = 0x200;
constexpr uint32_t CHUNK_FLAG_NEAR_MODEL = 0x400;
constexpr uint32_t CHUNK_FLAG_NEW = 0x800;
constexpr uint32_t CHUNK_FLAG_GEOMETRY_CHANGED = 0x1000;
constexpr uint32_t CHUNK_FLAG_NEAR = 0x2000;
constexpr uint32_t CHUNK_FLAG_FULL_DETAIL = 0x4000;
constexpr uint32_t CHUNK_FLAG_NEAR_GEOSET = 0x8000;
constexpr uint32_t CHUNK_FLAG_NEAR_MATERIAL = 0x10000;
constexpr uint32_t CHUNK_FLAG_BUILD_QUEUED = 0x20000;
constexpr uint32_t CHUNK_FLAG_LIGHT_QUEUED = 0x40000;
constexpr uint32_t CHUNK_FLAG_PREDECIMATE_QUEUED = 0x80000;
constexpr uint32_t CHUNK_FLAG_TEXTURE_QUEUED = 0x100000;

// The chunk's position of vertex number v, and the reverse map.
void TerrainLodVertex (unsigned v, unsigned * col, unsigned * row);
unsigned TerrainLodVertexAt (unsigned col, unsigned row);
float TerrainLodFactor ();

// The chunk record of the grid slot, created on first use.
ITerrain::Chunk * TerrainChunkGetOrCreate (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy);
ITerrain::Chunk * TerrainChunkGet (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy);
// The error of every splittable box from the height grid.
void ChunkComputeErrors (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
// The peak of every splittable box and the chunk's height range; the
// chunk is built after both.
void ChunkComputePeaks (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
// A new box map for the camera; true when it differs from the last one.
bool ChunkDecimate (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, const MathVec3 & camera);
// Triangulates every built chunk of the terrain afresh: the fewest splits
// with which every vertex on a shared edge, inside a chunk and across chunk
// borders, is a vertex on both sides.
void TerrainLodTriangulate (ITerrain::Terrain * terrain);
// The same for the listed chunks and their neighbours; other chunks keep
// their triangulation and take only the splits that the fresh chunks need.
// Every chunk whose triangles changed gets CHUNK_FLAG_AWAITING_MODELING.
void TerrainLodTriangulateList (ITerrain::Terrain * terrain, const ITerrain::ChunkCoord list[], unsigned count);
// The chunk's index list over the coarse-first vertex numbering.
void ChunkModel (ITerrain::Chunk * chunk);
// The box's size and origin (cells within the chunk).
void TerrainLodBox (unsigned box, unsigned * size, unsigned * ox, unsigned * oy);
bool TerrainLodBoxSplit (const ITerrain::Chunk & chunk, unsigned box);
// Triangle t of the chunk's leaf box: its corners in cells of the chunk,
// whether it exists and whether it is split.
void TerrainLodTriangle (const ITerrain::Chunk & chunk, unsigned box, unsigned t, unsigned corners[3][2], bool * present, bool * split);
// Runs updates with the budget until the chunk has been triangulated.
void TerrainBuildChunkNow (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, unsigned budget);
// Releases the chunk's handles and frees it.
void TerrainChunkFree (ITerrain::Chunk * chunk);
// Releases the chunk's handles, clears its grid slot and keeps the record
// for reuse.
void TerrainChunkRetire (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
// The chunk-border display's model of a drawn chunk: made while the switch
// is on, closed when it is off.
void TerrainChunkRefreshOverlay (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);

// Update state life, with the terrain.
void TerrainUpdateInit (ITerrain::Terrain * terrain);
void TerrainUpdateFree (ITerrain::Terrain * terrain);
// Asks the next run to recompute near and far status and texture levels.
void TerrainRequestLod (ITerrain::Terrain * terrain);
// One update run with the budget (0: the terrain's own).
void TerrainUpdateRun (ITerrain::Terrain * terrain, unsigned budget);
// Chunk geometry: the far vertex scratch, the near vertex buffer, the
// pending geoset, and installing what is pending into the model.
void TerrainFarVertices (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
void TerrainNearVertices (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
void TerrainCreatePendingGeoset (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
void TerrainInstallChunk (ITerrain::Chunk * chunk, ITerrain::Terrain * terrain);
// Replaces the chunk's pending geoset or material with a duplicate of the
// handle; the near flag follows the chunk's nearness.
void ChunkSetPendingGeoset (ITerrain::Chunk * chunk, HGrGeoset geoset);
void ChunkSetPendingMaterial (ITerrain::Chunk * chunk, HGrMaterial material);
// Gives the chunk its texture (the handle passes to the chunk).
void ChunkSetTexture (ITerrain::Chunk * chunk, HGrTexture texture);

// The cells of a grid of square cells (its top-left corner at (left, top),
// rows running down) that the projection of s + t d, t in [0, 1], crosses,
// in the order it enters them, with the parameters [t0, t1] inside each.
struct TerrainWalkStep {
    float t0;
    float t1;
    uint32_t x;
    uint32_t y;
};
void TerrainWalkGrid (const MathVec3 & s, const MathVec3 & d, float left, float top, float size, uint32_t cols, uint32_t rows, std::vector<TerrainWalkStep> * out);
// Scratch stacks the queries borrow by index for their tree searches, each
// TERRAIN_STACK_BYTES from the scratch pool while taken. Acquiring an index
// past the stacks or one already taken, and releasing one not taken, are
// the program's own mistakes (assertions). Event context only.
constexpr unsigned TERRAIN_STACKS = 4;
constexpr unsigned TERRAIN_STACK_BYTES = 16376;
[[nodiscard]] void * TerrainStackAcquire (unsigned index);
void TerrainStackRelease (unsigned index);
// Frees the line queries' and the gathers' scratch.
void TerrainLineFree ();
void TerrainGatherFree ();

// The map's answers as the map core gave them (null: no map).
const TerrainMapQuery * TerrainGetMapQuery ();
