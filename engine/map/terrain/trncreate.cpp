/*
 * Builds and tears down the terrain record, either flat from a map rectangle or from imported
 * data. For a flat terrain the rectangle is first turned into cell counts, the record is made
 * around them, and heights, light, tiles and shadows are filled in after that. Two pieces of state
 * here outlive any terrain: the stack slots and the current map query.
 */
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/trntex.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/services/space.h"

#include <cmath>

static void * s_stack[TERRAIN_STACKS];

// A slot holds one block at a time; acquiring it again before its release trips the second
// assertion.
void * TerrainStackAcquire (unsigned index) {
    ASSERT(index < TERRAIN_STACKS);
    ASSERT(!s_stack[index]);
    s_stack[index] = SpaceAlloc(TERRAIN_STACK_BYTES, false);
    return s_stack[index];
}

void TerrainStackRelease (unsigned index) {
    ASSERT(index < TERRAIN_STACKS);
    ASSERT(s_stack[index]);
    SpaceFree(s_stack[index]);
    s_stack[index] = nullptr;
}

// Cells for an extent: rounded to the nearest, 0 taken as 64, rounded up
// to a multiple of 32; 0 when the extent is negative, not finite or needs
// more than the largest terrain.
static const TerrainMapQuery * s_mapQuery = nullptr;

// Only the pointer is kept, so the query has to live until another one, or null, replaces it.
void TerrainSetMapQuery (const TerrainMapQuery * query) {
    s_mapQuery = query;
}

const TerrainMapQuery * TerrainGetMapQuery () {
    return s_mapQuery;
}

static uint32_t CalcDim (float extent) {
    if (!std::isfinite(extent) || extent < 0.0f)
        return 0;
    // At a spacing of 96, an extent of 3000 is 31.25 cells, which rounds to 31 and is then raised
    // to 32.
    const double cells = std::nearbyint((double)extent / TERRAIN_XY_DIST);
    // Compared as a double, because a huge extent would not fit the cast below.
    if (cells > TERRAIN_DIMS_MAX)
        return 0;
    uint32_t dim = (uint32_t)cells;
    if (!dim)
        dim = 64;
    return (dim + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE;
}

bool TerrainCalcDims (const MapRect & rect, uint32_t dims[2]) {
    dims[0] = CalcDim(rect.x1 - rect.x0);
    dims[1] = CalcDim(rect.y1 - rect.y0);
    return dims[0] && dims[1];
}

ITerrain::Terrain * TerrainRecordCreate (const MapRect & rect, uint32_t flags, uint32_t w, uint32_t h) {
    auto * terrain = new ITerrain::Terrain();
    terrain->type = TERRAIN_TYPE_CLIENT;
    terrain->dims[0] = w;
    terrain->dims[1] = h;
    terrain->chunkDims[0] = w / TERRAIN_CHUNK_SIZE;
    terrain->chunkDims[1] = h / TERRAIN_CHUNK_SIZE;
    terrain->flags = flags;
    // The x0 and y1 edges are kept as given and the other two follow from the cell counts, so the
    // stored rectangle can differ from the requested one.
    terrain->mapRect.x0 = rect.x0;
    terrain->mapRect.y1 = rect.y1;
    terrain->mapRect.x1 = rect.x0 + (float)w * TERRAIN_XY_DIST;
    terrain->mapRect.y0 = rect.y1 - (float)h * TERRAIN_XY_DIST;
    terrain->lighting.altMaterials = (flags & TERRAIN_FLAG_ALT_MATERIALS) != 0;
    TerrainMapInit(&terrain->mapMgr, w, h);
    TerrainUpdateInit(terrain);
    TerrainTexInit(terrain);
    return terrain;
}

ITerrain::Terrain * TerrainCreate (const MapRect & rect, uint32_t flags) {
    uint32_t dims[2];
    if (!TerrainCalcDims(rect, dims)) {
        LogMsg(2, "Terrain: map rectangle (%f, %f, %f, %f) does not fit a terrain of at most %u cells a side", (double)rect.x0, (double)rect.y0, (double)rect.x1, (double)rect.y1, TERRAIN_DIMS_MAX);
        return nullptr;
    }
    const uint32_t w = dims[0];
    const uint32_t h = dims[1];
    ITerrain::Terrain * terrain = TerrainRecordCreate(rect, flags, w, h);
    ITerrain::MapMgr & map = terrain->mapMgr;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            *static_cast<float *>(TileGridAt(map.heights, x, y, 4)) = -100.0f;
    // Runs after the loop above, so that the bounds reflect the flat height of -100.
    TerrainMapComputeBounds(&map);
    // The light of a terrain without data: the texturing state's ambient
    // and diffuse terms under its light, at most 1.
    const uint8_t light = TerrainTexFlatIntensity(*terrain->tex);
    // The light grid takes one more sample than the heights in both directions, hence the
    // inclusive limits.
    for (unsigned y = 0; y <= h; ++y)
        for (unsigned x = 0; x <= w; ++x)
            *static_cast<uint8_t *>(TileGridAt(map.intensity, x, y, 1)) = light;
    TerrainMapSetTiles(&map, 0, nullptr, nullptr);
    TerrainShadowReset(&map.shadows);
    (void)TerrainSetTileTextures(terrain, 0, nullptr);
    TerrainApplyPrefs(terrain);
    return terrain;
}

// Passes on the importer's null after logging it, so callers have to check the result.
ITerrain::Terrain * TerrainCreateFromData (const MapRect & rect, uint32_t flags, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress) {
    ASSERT(bytes && data && names && progress);
    ITerrain::Terrain * terrain = TerrainDataImport(rect, flags, bytes, data, names, progress);
    if (!terrain)
        LogMsg(2, "Terrain: Failed to import data.");
    return terrain;
}

void TerrainDestroy (ITerrain::Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    TerrainUpdateFree(terrain);
    TerrainTexFree(terrain);
    // Live chunks go through TerrainChunkFree and may be null; retired ones are deleted directly.
    // Both go before the map and the record.
    for (ITerrain::Chunk * chunk : terrain->chunks)
        if (chunk)
            TerrainChunkFree(chunk);
    for (ITerrain::Chunk * chunk : terrain->retired)
        delete chunk;
    terrain->retired.clear();
    TerrainMapFree(&terrain->mapMgr);
    TerrainLineFree();
    TerrainGatherFree();
    delete terrain;
}
