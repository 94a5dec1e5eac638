/*
 * Answers questions about a client terrain's map: vertex limits, iterators over heights and tile
 * ids, tile flags, copied heights, chunk boxes and unpacked shadows. Each query gets the map
 * through Map, which asserts the terrain's type. Vertex rectangles leave out their end, which can
 * reach dims + 1 because the grids have an extra column and row.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"

#include <cstring>

namespace {

ITerrain::MapMgr & Map (ITerrain::Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    return terrain->mapMgr;
}

// A 64-wide map has vertices 0 to 64, so x1 can be 65. An empty rectangle passes.
void CheckRect (const ITerrain::MapMgr & map, const TerrainVertexRect & rect) {
    ASSERT(rect.x0 <= rect.x1 && rect.x1 <= map.dims[0] + 1);
    ASSERT(rect.y0 <= rect.y1 && rect.y1 <= map.dims[1] + 1);
}

} // namespace

void TerrainGetVertexBounds (TerrainVertexRect * rect, ITerrain::Terrain * terrain) {
    const ITerrain::MapMgr & map = Map(terrain);
    *rect = { 0, 0, map.dims[0] + 1, map.dims[1] + 1 };
}

// Only the rectangle's first corner goes into the iterator, so the caller has to stop at x1 and
// y1. It refers to the map's own grid and must not outlive it.
TileGridIter TerrainGetHeightIter (ITerrain::Terrain * terrain, const TerrainVertexRect & rect) {
    const ITerrain::MapMgr & map = Map(terrain);
    CheckRect(map, rect);
    TileGridIter it = {};
    it.grid = &map.heights;
    TileGridIterSeek(&it, rect.x0, rect.y0);
    return it;
}

TileGridByteIter TerrainGetTileIdIter (ITerrain::Terrain * terrain, const TerrainVertexRect & rect) {
    const ITerrain::MapMgr & map = Map(terrain);
    CheckRect(map, rect);
    TileGridByteIter it = {};
    it.grid = &map.tileIds;
    TileGridByteIterSeek(&it, rect.x0, rect.y0);
    return it;
}

uint32_t TerrainGetTileFlagsAt (ITerrain::Terrain * terrain, uint32_t x, uint32_t y) {
    ITerrain::MapMgr & map = Map(terrain);
    // Vertices in the extra column and row still count, hence the strict comparison. Positions
    // past them give 0 and no assertion.
    if (x > map.dims[0] || y > map.dims[1])
        return 0;
    return map.tileFlags[TerrainMapTileId(&map, x, y)];
}

const uint32_t * TerrainGetTileFlags (ITerrain::Terrain * terrain, unsigned * count) {
    const ITerrain::MapMgr & map = Map(terrain);
    *count = map.tileFlags.Count();
    // Points into the live table, so TerrainMapSetTiles makes it stale.
    return map.tileFlags.Ptr();
}

void TerrainCopyHeights (ITerrain::Terrain * terrain, uint32_t dims[2], TArray<float> * heights) {
    const ITerrain::MapMgr & map = Map(terrain);
    dims[0] = map.dims[0];
    dims[1] = map.dims[1];
    // Plain rows without the repeated column and row, unlike the tiled grid they come from.
    heights->ArraySetCount(map.dims[0] * map.dims[1]);
    for (unsigned y = 0; y < map.dims[1]; ++y)
        for (unsigned x = 0; x < map.dims[0]; ++x)
            (*heights)[y * map.dims[0] + x] = TerrainMapHeight(map, x, y);
}

void TerrainGetChunkBox (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy, TerrainChunkBox * box) {
    const ITerrain::MapMgr & map = Map(terrain);
    const unsigned gx = map.dims[0] / TERRAIN_CHUNK_SIZE;
    ASSERT(cx < gx && cy < map.dims[1] / TERRAIN_CHUNK_SIZE);
    const ITerrain::ChunkBounds & b = map.bounds[cy * gx + cx];
    box->x0 = terrain->mapRect.x0 + (float)cx * TERRAIN_CHUNK_DIMS;
    box->x1 = box->x0 + TERRAIN_CHUNK_DIMS;
    // Chunk rows count down from the top edge: with y1 = 6144, chunk row 1 covers y from 0 to
    // 3072.
    box->y1 = terrain->mapRect.y1 - (float)cy * TERRAIN_CHUNK_DIMS;
    box->y0 = box->y1 - TERRAIN_CHUNK_DIMS;
    box->zMin = b.min;
    box->zMax = b.max;
}

bool ShadowStoreDecompress (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy, uint8_t bitmap[TERRAIN_SHADOW_BYTES]) {
    const ITerrain::ShadowStore & store = Map(terrain).shadows;
    ASSERT(cx < store.grid[0] && cy < store.grid[1]);
    const ITerrain::ShadowRecord & r = store.records[cy * store.grid[0] + cx];
    unsigned used;
    // The result is false if the stored runs don't add up to whole rows, so check it before using
    // the bitmap.
    return TerrainShadowDecompress(store.m_shadowData.Ptr() + r.offset, r.bytes, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_STRIDE, bitmap, &used);
}
