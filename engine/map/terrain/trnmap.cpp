/*
 * Stores a terrain's sampled map: heights, tile ids, intensity, height bounds per chunk, tile
 * tables, a variation map and baked shadows. TerrainMapInit sizes and clears the storage, and the
 * loaders then take data in chunk order, all samples of one chunk before the next. The sample
 * grids have one column and row more than the map, repeated from the last ones, so that a chunk's
 * far edge can be read like any other vertex. The shadow store keeps its compressed bitmaps in one
 * array, found by offset, and its masks in another, found by pointer.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <cstring>

namespace {

unsigned ChunkCount (const ITerrain::MapMgr & map) {
    return (map.dims[0] / TERRAIN_CHUNK_SIZE) * (map.dims[1] / TERRAIN_CHUNK_SIZE);
}

// Copies the chunk-ordered samples into the full tiles (a chunk is one
// tile), then repeats the last column and row into the extra ones.
void LoadGrid (const ITerrain::MapMgr & map, TileGrid * grid, const uint8_t * data, unsigned sampleBytes) {
    const unsigned gx = map.dims[0] / TERRAIN_CHUNK_SIZE;
    const unsigned gy = map.dims[1] / TERRAIN_CHUNK_SIZE;
    // The data must hold this many bytes for each chunk: a 64 x 32 map of 4-byte samples takes 2 x
    // 4096.
    const unsigned chunkBytes = TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE * sampleBytes;
    // The grid is wider than the map by one tile, so the target steps by tilesX and the source by
    // gx. With gx = 2 and tilesX = 3, chunk (0, 1) is chunk 2 of the data but tile 3 of the grid.
    for (unsigned cy = 0; cy < gy; ++cy)
        for (unsigned cx = 0; cx < gx; ++cx)
            std::memcpy(grid->tiles[cy * grid->tilesX + cx], data + (cy * gx + cx) * chunkBytes, chunkBytes);
    const unsigned w = map.dims[0];
    const unsigned h = map.dims[1];
    for (unsigned y = 0; y < h; ++y)
        std::memcpy(TileGridAt(*grid, w, y, sampleBytes), TileGridAt(*grid, w - 1, y, sampleBytes), sampleBytes);
    // Runs to x = w, so the corner (w, h) is copied from (w, h - 1), which the column loop has
    // just filled. In the other order the corner would take an old value.
    for (unsigned x = 0; x <= w; ++x)
        std::memcpy(TileGridAt(*grid, x, h, sampleBytes), TileGridAt(*grid, x, h - 1, sampleBytes), sampleBytes);
}

} // namespace

void TerrainMapInit (ITerrain::MapMgr * map, uint32_t w, uint32_t h) {
    map->dims[0] = w;
    map->dims[1] = h;
    TileGridInit(&map->heights, w, h, 4);
    TileGridInit(&map->tileIds, w, h, 1);
    TileGridInit(&map->intensity, w, h, 1);
    map->bounds.ArraySetCount(0);
    map->bounds.ArraySetCount(ChunkCount(*map));
    for (ITerrain::ChunkBounds & b : map->bounds)
        b = {};
    // The tile tables stay empty until TerrainMapSetTiles, so tile ids can't be looked up in them
    // before that.
    map->tileFlags.ArraySetCount(0);
    map->tileTypes.ArraySetCount(0);
    TerrainShadowInit(&map->shadows, w / TERRAIN_CHUNK_SIZE, h / TERRAIN_CHUNK_SIZE);
    map->variation.ArraySetCount(0);
    // One byte covers four samples of a row, with no extra column or row: 64 x 32 takes 512 bytes,
    // 16 to a row.
    map->variation.ArraySetCount(w * h / 4);
    std::memset(map->variation.Ptr(), 0, map->variation.Count());
    // Lets the new map log its first bad tile id again.
    map->badTileLogged = false;
}

void TerrainMapFree (ITerrain::MapMgr * map) {
    TileGridFree(&map->heights);
    TileGridFree(&map->tileIds);
    TileGridFree(&map->intensity);
    map->bounds.ArraySetCount(0);
    map->tileFlags.ArraySetCount(0);
    map->tileTypes.ArraySetCount(0);
    TerrainShadowFree(&map->shadows);
    map->variation.ArraySetCount(0);
    map->dims[0] = map->dims[1] = 0;
}

void TerrainMapLoadHeights (ITerrain::MapMgr * map, const uint8_t * data) {
    LoadGrid(*map, &map->heights, data, 4);
    // Must follow the load, as the bounds also read the repeated column and row.
    TerrainMapComputeBounds(map);
}

// For grids of one byte per sample. The grid must have been sized for this map, because the copy
// takes its extent from map->dims.
void TerrainMapLoadBytes (ITerrain::MapMgr * map, TileGrid * grid, const uint8_t * data) {
    LoadGrid(*map, grid, data, 1);
}

void TerrainMapLoadVariation (ITerrain::MapMgr * map, const uint8_t * data) {
    const unsigned gx = map->dims[0] / TERRAIN_CHUNK_SIZE;
    const unsigned gy = map->dims[1] / TERRAIN_CHUNK_SIZE;
    const unsigned rowBytes = map->dims[0] / 4;
    const unsigned chunkRow = TERRAIN_CHUNK_SIZE / 4;
    // Turns chunk order into plain rows. On a 64-wide map, row 2 of chunk 1 is read from byte (32
    // + 2) * 8 = 272 and written to byte 2 * 16 + 8 = 40.
    for (unsigned cy = 0; cy < gy; ++cy)
        for (unsigned cx = 0; cx < gx; ++cx)
            for (unsigned r = 0; r < TERRAIN_CHUNK_SIZE; ++r)
                std::memcpy(&map->variation[(cy * TERRAIN_CHUNK_SIZE + r) * rowBytes + cx * chunkRow], data + ((cy * gx + cx) * TERRAIN_CHUNK_SIZE + r) * chunkRow, chunkRow);
}

void TerrainMapComputeBounds (ITerrain::MapMgr * map) {
    const unsigned gx = map->dims[0] / TERRAIN_CHUNK_SIZE;
    const unsigned gy = map->dims[1] / TERRAIN_CHUNK_SIZE;
    for (unsigned cy = 0; cy < gy; ++cy) {
        for (unsigned cx = 0; cx < gx; ++cx) {
            // Starts inside out, so the first ordinary height sets both ends. A NaN height fails
            // both comparisons and changes neither.
            ITerrain::ChunkBounds b = { INFINITY, -INFINITY };
            // Both loops include the far edge, so vertices on a border count for the chunks on
            // either side of it; for the last chunks that edge is the repeated column or row.
            for (unsigned y = cy * TERRAIN_CHUNK_SIZE; y <= (cy + 1) * TERRAIN_CHUNK_SIZE; ++y) {
                for (unsigned x = cx * TERRAIN_CHUNK_SIZE; x <= (cx + 1) * TERRAIN_CHUNK_SIZE; ++x) {
                    const float z = TerrainMapHeight(*map, x, y);
                    b.min = z < b.min ? z : b.min;
                    b.max = z > b.max ? z : b.max;
                }
            }
            map->bounds[cy * gx + cx] = b;
        }
    }
}

void TerrainMapSetTiles (ITerrain::MapMgr * map, unsigned count, const uint8_t types[], const uint8_t flags[]) {
    map->tileTypes.ArraySetCount(0);
    map->tileFlags.ArraySetCount(0);
    // An empty set still gets one entry, so that id 0, which TerrainMapBadTileId hands out as a
    // substitute, can be looked up.
    if (!count) {
        map->tileTypes.ArrayAdd(0);
        map->tileFlags.ArrayAdd(0);
        return;
    }
    map->tileTypes.ArrayAssign(types, count);
    // Only the low seven bits of a flag byte are kept: 0xFF is stored as 0x7F.
    for (unsigned i = 0; i < count; ++i)
        map->tileFlags.ArrayAdd(flags[i] & 0x7Fu);
}

// Gives tile 0 in place of an id past the table. Only the first such id is logged until the next
// TerrainMapInit, so a map full of them writes one line.
unsigned TerrainMapBadTileId (ITerrain::MapMgr * map, unsigned id, unsigned x, unsigned y) {
    if (!map->badTileLogged) {
        map->badTileLogged = true;
        LogMsg(2, "Terrain: tile id %u at (%u, %u) is past the %u tiles", id, x, y, map->GetTileCount());
    }
    return 0;
}

void TerrainShadowInit (ITerrain::ShadowStore * store, uint32_t gx, uint32_t gy) {
    TerrainShadowFree(store);
    store->grid[0] = gx;
    store->grid[1] = gy;
    const unsigned chunks = gx * gy;
    // The masks get their full size before the records below point into them. Resizing this array
    // later would leave those pointers dangling.
    store->masks.ArraySetCount(chunks * TERRAIN_SHADOW_MASK_BYTES);
    if (chunks)
        std::memset(store->masks.Ptr(), 0, store->masks.Count());
    store->records.ArraySetCount(chunks);
    for (unsigned i = 0; i < chunks; ++i)
        store->records[i] = { 0, 0, store->masks.Ptr() + i * TERRAIN_SHADOW_MASK_BYTES };
}

void TerrainShadowFree (ITerrain::ShadowStore * store) {
    store->records.ArraySetCount(0);
    store->masks.ArraySetCount(0);
    store->m_shadowData.ArraySetCount(0);
    store->grid[0] = store->grid[1] = 0;
}

// Each chunk is stored as a 4-byte length in the machine's byte order, that many compressed bytes,
// then its mask. The first pass only measures and collects; if an entry runs past the end, the
// result is false and both store and cursor stay as they were.
bool TerrainShadowRead (ITerrain::ShadowStore * store, const uint8_t ** cursor, const uint8_t * end) {
    const uint8_t * p = *cursor;
    const unsigned chunks = store->records.Count();
    TArray<uint8_t> data(256);
    TArray<uint32_t> lengths;
    for (unsigned i = 0; i < chunks; ++i) {
        if ((size_t)(end - p) < 4)
            return false;
        uint32_t n;
        std::memcpy(&n, p, 4);
        p += 4;
        // The mask size is tested first because the subtraction would wrap with fewer bytes left.
        // Comparing n with the remainder, not adding it to a pointer, keeps a huge length from
        // overflowing.
        if ((size_t)(end - p) < TERRAIN_SHADOW_MASK_BYTES || n > (size_t)(end - p) - TERRAIN_SHADOW_MASK_BYTES)
            return false;
        data.ArrayAppend(p, n);
        lengths.ArrayAdd(n);
        p += n;
        p += TERRAIN_SHADOW_MASK_BYTES;
    }
    // Every chunk fits: only now is the store changed.
    const uint8_t * q = *cursor;
    // Counts compressed bytes only, matching the joined array: lengths 3 and 5 give offsets 0 and
    // 3.
    unsigned offset = 0;
    for (unsigned i = 0; i < chunks; ++i) {
        q += 4 + lengths[i];
        store->records[i].bytes = lengths[i];
        store->records[i].offset = offset;
        std::memcpy(store->records[i].mask, q, TERRAIN_SHADOW_MASK_BYTES);
        q += TERRAIN_SHADOW_MASK_BYTES;
        offset += lengths[i];
    }
    store->m_shadowData = data;
    *cursor = p;
    return true;
}

// Writes the layout that TerrainShadowRead takes, so a store that was read comes out byte for byte
// the same. Records that share one bitmap after a reset each write their own copy.
void TerrainShadowWrite (const ITerrain::ShadowStore & store, TArray<uint8_t> * out) {
    for (const ITerrain::ShadowRecord & r : store.records) {
        const uint32_t n = r.bytes;
        out->ArrayAppend(reinterpret_cast<const uint8_t *>(&n), 4);
        if (n)
            out->ArrayAppend(store.m_shadowData.Ptr() + r.offset, n);
        out->ArrayAppend(r.mask, TERRAIN_SHADOW_MASK_BYTES);
    }
}

void TerrainShadowReset (ITerrain::ShadowStore * store) {
    auto * clear = static_cast<uint8_t *>(ALLOCZERO(TERRAIN_SHADOW_BYTES));
    // The first call has no output and returns the size needed; the second fills the array once it
    // has that size.
    const unsigned bytes = TerrainShadowCompress(clear, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_STRIDE, nullptr, 0);
    store->m_shadowData.ArraySetCount(bytes);
    TerrainShadowCompress(clear, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_STRIDE, store->m_shadowData.Ptr(), bytes);
    FREE(clear);
    // All records share the single clear bitmap at offset 0, so its size doesn't grow with the
    // number of chunks.
    for (ITerrain::ShadowRecord & r : store->records)
        r.bytes = bytes, r.offset = 0;
    if (store->masks.Count())
        std::memset(store->masks.Ptr(), 0, store->masks.Count());
}
