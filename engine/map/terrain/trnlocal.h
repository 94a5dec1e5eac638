// Shared by engine/map/terrain/*.cpp only: the terrain record, its tile
// map and shadow store, the bit store and the codecs.
#pragma once

#include "engine/map/terrain/terrain.h"

#include "base/rtl/array.h"

#include <cstdint>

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
float TerrainMapHeight (const ITerrain::MapMgr & map, unsigned x, unsigned y);
// The tile id at a vertex; an id past the tile lists reads as 0 (logged
// once per terrain).
unsigned TerrainMapTileId (ITerrain::MapMgr * map, unsigned x, unsigned y);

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

// A record of w x h cells (checked by the caller) with its tile map sized,
// its rectangle from the map rectangle's left and top edges.
[[nodiscard]] ITerrain::Terrain * TerrainRecordCreate (const MapRect & rect, uint32_t flags, uint32_t w, uint32_t h);
