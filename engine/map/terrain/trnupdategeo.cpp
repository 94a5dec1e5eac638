/*
 * Builds the vertex data of terrain chunks and moves finished geosets and materials into the
 * models that draw them. A chunk takes one of two shapes: far, with shared vertices and an index
 * list that arrives separately, or near, with four vertices per cell and a fixed index list.
 * Vertices are written to scratch in the terrain's update state, turned into a geoset and parked
 * on the chunk as pending until TerrainInstallChunk swaps them in or makes a new model. For a near
 * chunk TerrainNearVertices must run before TerrainCreatePendingGeoset, which consumes that
 * scratch. The remaining functions build the border overlay and release a chunk's handles.
 */
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

#include <cstring>
#include <vector>

namespace {

using ITerrain::Chunk;
using ITerrain::Terrain;

constexpr uint32_t FAR_FVF = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;
// The factor 0xF sets four adjacent texture coordinate bits, one for each of uv[0] to uv[3] of a
// near vertex.
constexpr uint32_t NEAR_FVF = GR_FVF_POSITION | GR_FVF_NORMAL | (GR_FVF_TEXCOORD0 * 0xF);
// 32 x 32 cells with 4 corners and 6 indices each give 4096 and 6144; the highest index, 4095,
// fits the 16-bit index type.
constexpr unsigned NEAR_VERTICES = 4096;
constexpr unsigned NEAR_INDICES = 6144;

// A chunk's vertices are in world space: its model draws them where they
// are (a new model's transform places everything at the origin).
void PlaceInWorld (HGrModel model) {
    if (!model)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// Maps vertex 0..32 to 1/2048..2047/2048, so the far texture is sampled slightly inside its edges:
// k = 0 gives 0.00048828125 and k = 32 gives 0.9995117.
float TexCoord (unsigned k) {
    return 1.0f / 2048 + ((float)k / 32.0f) * (2047.0f / 2048 - 1.0f / 2048);
}

// Height of a terrain vertex, clamped to the grid.
float H (const Terrain & terrain, int x, int y) {
    // Both ends are valid vertices, since a grid of dims cells has dims + 1 of them per axis.
    // Neighbour reads one step outside the grid land on the edge vertex.
    x = x < 0 ? 0 : (x > (int)terrain.dims[0] ? (int)terrain.dims[0] : x);
    y = y < 0 ? 0 : (y > (int)terrain.dims[1] ? (int)terrain.dims[1] : y);
    return TerrainMapHeight(terrain.mapMgr, (unsigned)x, (unsigned)y);
}

void Sample (const Terrain & terrain, int x, int y, float position[3], float normal[3]) {
    position[0] = terrain.mapRect.x0 + (float)x * TERRAIN_XY_DIST;
    position[1] = terrain.mapRect.y1 - (float)y * TERRAIN_XY_DIST;
    position[2] = H(terrain, x, y);
    // The difference spans two cells but is divided by one spacing, which doubles the slope; the
    // fixed -2 below matches that scale. The normal is therefore not unit length, and it points
    // towards negative z, which is up here. At a grid edge the clamp in H leaves a one-sided
    // difference.
    normal[0] = (H(terrain, x + 1, y) - H(terrain, x - 1, y)) / TERRAIN_XY_DIST;
    // Rows run against world y, so the row above minus the row below gives the slope along
    // positive y.
    normal[1] = (H(terrain, x, y - 1) - H(terrain, x, y + 1)) / TERRAIN_XY_DIST;
    normal[2] = -2.0f;
}

void CloseHandle (void * handle) {
    HandleCloseSafe(handle);
}

} // namespace

void TerrainFarVertices (Terrain * terrain, Chunk * chunk) {
    ITerrain::UpdateState & u = *terrain->update;
    // The scratch is keyed by chunk coordinate alone, so a repeated call for the same chunk
    // returns without reading the heights again.
    if (u.vertexCacheCoord[0] == (int32_t)chunk->coord[0] && u.vertexCacheCoord[1] == (int32_t)chunk->coord[1])
        return;
    const int x0 = (int)(chunk->coord[0] * TERRAIN_CHUNK_SIZE), y0 = (int)(chunk->coord[1] * TERRAIN_CHUNK_SIZE);
    // The heights of the chunk's vertices and of the ring around them, as
    // Sample reads them.
    constexpr int ROW = TERRAIN_CHUNK_SIZE + 3;
    // 33 vertices plus one ring on each side make 35 x 35 reads, so each height is fetched once
    // although up to five vertices use it.
    float h[ROW * ROW];
    for (int j = 0; j < ROW; ++j)
        for (int i = 0; i < ROW; ++i)
            h[j * ROW + i] = H(*terrain, x0 + i - 1, y0 + j - 1);
    for (unsigned j = 0; j <= 32; ++j) {
        for (unsigned i = 0; i <= 32; ++i) {
            // Vertices are stored in the level-of-detail order, not row by row, because the
            // chunk's index list addresses them in that order.
            ITerrain::FarVertex & v = u.farVertices[TerrainLodVertexAt(i, j)];
            // Skips the ring: vertex (0, 0) is at index 35 + 1 = 36, with its neighbours at 35,
            // 37, 1 and 71.
            const float * c = h + (j + 1) * ROW + i + 1;
            v.position[0] = terrain->mapRect.x0 + (float)(x0 + (int)i) * TERRAIN_XY_DIST;
            v.position[1] = terrain->mapRect.y1 - (float)(y0 + (int)j) * TERRAIN_XY_DIST;
            v.position[2] = c[0];
            v.normal[0] = (c[1] - c[-1]) / TERRAIN_XY_DIST;
            v.normal[1] = (c[-ROW] - c[ROW]) / TERRAIN_XY_DIST;
            v.normal[2] = -2.0f;
            v.uv[0] = TexCoord(i);
            v.uv[1] = TexCoord(j);
        }
    }
    u.vertexCacheCoord[0] = (int32_t)chunk->coord[0];
    u.vertexCacheCoord[1] = (int32_t)chunk->coord[1];
}

void TerrainNearVertices (Terrain * terrain, Chunk * chunk) {
    ITerrain::UpdateState & u = *terrain->update;
    // A buffer that no geoset has consumed is released first; TerrainCreatePendingGeoset otherwise
    // frees it.
    delete[] u.nearVertices;
    u.nearVertices = new ITerrain::NearVertex[NEAR_VERTICES]();
    const int x0 = (int)(chunk->coord[0] * TERRAIN_CHUNK_SIZE), y0 = (int)(chunk->coord[1] * TERRAIN_CHUNK_SIZE);
    static const int s_corner[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    for (unsigned row = 0; row < 32; ++row) {
        for (unsigned col = 0; col < 32; ++col) {
            for (unsigned k = 0; k < 4; ++k) {
                // Cells share no vertices, so each can carry its own layer coordinates. Row 2,
                // column 5 starts at (2 * 32 + 5) * 4 = 276.
                ITerrain::NearVertex & v = u.nearVertices[(row * 32 + col) * 4 + k];
                const int cx = (int)col + s_corner[k][0], cy = (int)row + s_corner[k][1];
                Sample(*terrain, x0 + cx, y0 + cy, v.position, v.normal);
                // The last uv pair spans the whole chunk from 0 to 1, without the inset that
                // TexCoord applies to far vertices.
                v.uv[3][0] = (float)cx / 32.0f;
                v.uv[3][1] = (float)cy / 32.0f;
            }
        }
    }
    TerrainNearLayers(terrain, chunk, u.nearVertices);
}

void ChunkSetPendingGeoset (Chunk * chunk, HGrGeoset geoset) {
    ASSERT(!(chunk->flags & CHUNK_FLAG_DESTROYED));
    CloseHandle(chunk->pendingGeoset);
    // The chunk holds a duplicate, so the caller still owns and closes its own handle. Null just
    // clears the pending slot.
    chunk->pendingGeoset = geoset ? HandleDuplicateAs(geoset) : nullptr;
    // Records which shape the geoset was made for, since the chunk may change between near and far
    // before the install.
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_NEAR_GEOSET) | ((chunk->flags & CHUNK_FLAG_NEAR) ? CHUNK_FLAG_NEAR_GEOSET : 0);
}

void ChunkSetPendingMaterial (Chunk * chunk, HGrMaterial material) {
    ASSERT(!(chunk->flags & CHUNK_FLAG_DESTROYED));
    CloseHandle(chunk->pendingMaterial);
    chunk->pendingMaterial = material ? HandleDuplicateAs(material) : nullptr;
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_NEAR_MATERIAL) | ((chunk->flags & CHUNK_FLAG_NEAR) ? CHUNK_FLAG_NEAR_MATERIAL : 0);
}

void TerrainCreatePendingGeoset (Terrain * terrain, Chunk * chunk) {
    ITerrain::UpdateState & u = *terrain->update;
    HGrGeoset geoset;
    if ((chunk->flags & CHUNK_FLAG_NEAR) && u.nearVertices) {
        static uint16_t s_quads[NEAR_INDICES];
        // Index 1 of the filled table is 1, so a zero there means the static table has not been
        // built yet.
        if (!s_quads[1]) {
            for (unsigned q = 0; q < NEAR_INDICES / 6; ++q) {
                const uint16_t v = (uint16_t)(4 * q);
                // Corners run 0 and 1 along the upper row, 2 and 3 along the lower. Both triangles
                // share the edge 1-2 and have the same winding.
                const uint16_t tri[6] = { v, (uint16_t)(v + 1), (uint16_t)(v + 2), (uint16_t)(v + 2), (uint16_t)(v + 1), (uint16_t)(v + 3) };
                std::memcpy(&s_quads[6 * q], tri, sizeof(tri));
            }
        }
        geoset = GrGeosetCreate(NEAR_VERTICES, NEAR_FVF, u.nearVertices, NEAR_INDICES, s_quads, 0);
        delete[] u.nearVertices;
        u.nearVertices = nullptr;
    } else {
        TerrainFarVertices(terrain, chunk);
        // Created without indices; TerrainInstallChunk sets the decimated list once this geoset is
        // installed.
        geoset = GrGeosetCreate(TERRAIN_CHUNK_VERTICES, FAR_FVF, u.farVertices, 0, nullptr, 0);
    }
    ChunkSetPendingGeoset(chunk, geoset);
    CloseHandle(geoset);
}

// Pending parts of the same shape as the model are swapped in singly. If the shape changes, or
// there is no model yet, they wait until geoset and material are both pending and agree, and the
// old model keeps drawing meanwhile.
void TerrainInstallChunk (Chunk * chunk, Terrain * terrain) {
    ASSERT(chunk->flags & CHUNK_FLAG_BUILT);
    const bool modelNear = (chunk->flags & CHUNK_FLAG_NEAR_MODEL) != 0;
    bool needModel = !chunk->model;
    if (chunk->pendingGeoset) {
        // The overlay follows the old surface; TerrainChunkRefreshOverlay rebuilds only when none
        // is present.
        CloseHandle(chunk->overlay);
        chunk->overlay = nullptr;
    }
    if (chunk->pendingGeoset && chunk->model && ((chunk->flags & CHUNK_FLAG_NEAR_GEOSET) != 0) == modelNear) {
        GrModelSetGeoset(chunk->model, 0, chunk->pendingGeoset);
        CloseHandle(chunk->installedGeoset);
        // The pending handle moves to the installed slot, so it is cleared without being closed.
        chunk->installedGeoset = chunk->pendingGeoset;
        chunk->pendingGeoset = nullptr;
    } else if (chunk->pendingGeoset) {
        needModel = true;
    }
    if (chunk->pendingMaterial && chunk->model && ((chunk->flags & CHUNK_FLAG_NEAR_MATERIAL) != 0) == modelNear) {
        GrModelSetMaterial(chunk->model, 0, chunk->pendingMaterial);
        CloseHandle(chunk->installedMaterial);
        chunk->installedMaterial = chunk->pendingMaterial;
        chunk->pendingMaterial = nullptr;
    } else if (chunk->pendingMaterial) {
        needModel = true;
    }
    const bool geosetNear = (chunk->flags & CHUNK_FLAG_NEAR_GEOSET) != 0;
    const bool materialNear = (chunk->flags & CHUNK_FLAG_NEAR_MATERIAL) != 0;
    if (needModel && chunk->pendingGeoset && chunk->pendingMaterial && geosetNear == materialNear) {
        CloseHandle(chunk->model);
        CloseHandle(chunk->installedGeoset);
        CloseHandle(chunk->installedMaterial);
        chunk->installedGeoset = chunk->pendingGeoset;
        chunk->installedMaterial = chunk->pendingMaterial;
        chunk->pendingGeoset = nullptr;
        chunk->pendingMaterial = nullptr;
        chunk->model = GrModelCreate(1, &chunk->installedGeoset, &chunk->installedMaterial, nullptr, nullptr);
        PlaceInWorld(chunk->model);
        chunk->flags = (chunk->flags & ~CHUNK_FLAG_NEAR_MODEL) | (geosetNear ? CHUNK_FLAG_NEAR_MODEL : 0);
    }
    // A far index list waits while the installed model is near: a near
    // model still waiting for its far material keeps it for later.
    if (chunk->hasIndices && chunk->installedGeoset && !(chunk->flags & CHUNK_FLAG_NEAR_MODEL) && !(chunk->flags & CHUNK_FLAG_NEAR)) {
        if (GrGeosetSetIndices(chunk->installedGeoset, chunk->indices.Count(), chunk->indices.Ptr(), chunk->vertexSpan, 0))
            chunk->triangleCount = chunk->indices.Count() / 3;
        // Cleared even if setting the indices fails, in which case triangleCount keeps its earlier
        // value.
        chunk->hasIndices = false;
    } else if (chunk->hasIndices && (chunk->flags & CHUNK_FLAG_NEAR)) {
        // A near geoset brings its own indices, so a far list for a chunk that has turned near is
        // dropped.
        chunk->hasIndices = false;
    }
    chunk->flags &= ~(CHUNK_FLAG_AWAITING_INSTALL | CHUNK_FLAG_NEAR_PENDING);
    // The overlay of display mode 1 covers the whole terrain: each chunk
    // maps its own coordinates into its part of it.
    if (chunk->model && terrain->tex && terrain->tex->m_displayMode == 1) {
        const float gx = (float)terrain->chunkDims[0], gy = (float)terrain->chunkDims[1];
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        // In a grid 4 chunks wide, column 1 gets scale 0.25 and offset 0.25 - 1/256 = 0.24609375.
        // The subtracted part is half a cell, 1/64 of a chunk.
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { 1.0f / gx, 1.0f / gy, 0.0f }, { (float)chunk->coord[0] / gx - 1.0f / (64.0f * gx), (float)chunk->coord[1] / gy - 1.0f / (64.0f * gy), 0.0f });
        GrModelSetTextureTransform(chunk->model, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE);
    }
}

void TerrainChunkRetire (Terrain * terrain, Chunk * chunk) {
    terrain->chunks[chunk->coord[1] * terrain->chunkDims[0] + chunk->coord[0]] = nullptr;
    for (void * handle : { (void *)chunk->model, (void *)chunk->installedGeoset, (void *)chunk->pendingGeoset, (void *)chunk->installedMaterial, (void *)chunk->pendingMaterial, (void *)chunk->texture, (void *)chunk->overlay })
        CloseHandle(handle);
    chunk->model = chunk->overlay = nullptr;
    chunk->installedGeoset = chunk->pendingGeoset = nullptr;
    chunk->installedMaterial = chunk->pendingMaterial = nullptr;
    chunk->texture = nullptr;
    // Replaces all other flags, so the asserts in the pending setters and in TerrainInstallChunk
    // catch use of a retired record. The record itself stays allocated on the retired list.
    chunk->flags = CHUNK_FLAG_DESTROYED;
    terrain->retired.push_back(chunk);
}

void TerrainChunkRefreshOverlay (Terrain * terrain, Chunk * chunk) {
    if (!terrain->tex || !terrain->tex->chunkBorders) {
        CloseHandle(chunk->overlay);
        chunk->overlay = nullptr;
        return;
    }
    if (chunk->overlay)
        return;
    // Bands 24 units wide, 50 above the ground, along sample lines of the
    // chunk: its top and left ones, and the middle ones of the chunks one
    // in from the grid's edges.
    struct Band {
        std::vector<float> positions;
        std::vector<uint16_t> indices;
    };
    Band bands[2];
    const int x0 = (int)(chunk->coord[0] * TERRAIN_CHUNK_SIZE), y0 = (int)(chunk->coord[1] * TERRAIN_CHUNK_SIZE);
    auto line = [&] (Band & band, int row, int col, bool eastWest) {
        // Indices continue after the vertices already in the band: each line adds 33 pairs, so a
        // second line starts at 66.
        const uint16_t base = (uint16_t)(band.positions.size() / 3);
        for (int i = 0; i <= (int)TERRAIN_CHUNK_SIZE; ++i) {
            const int x = x0 + (eastWest ? i : col), y = y0 + (eastWest ? row : i);
            const float px = terrain->mapRect.x0 + (float)x * TERRAIN_XY_DIST, py = terrain->mapRect.y1 - (float)y * TERRAIN_XY_DIST;
            const float z = H(*terrain, x, y) - 50.0f;
            for (float side : { -12.0f, 12.0f }) {
                band.positions.insert(band.positions.end(), { eastWest ? px : px + side, eastWest ? py + side : py, z });
            }
            if (i) {
                const uint16_t v = (uint16_t)(base + 2 * (i - 1));
                band.indices.insert(band.indices.end(), { v, (uint16_t)(v + 1), (uint16_t)(v + 2), (uint16_t)(v + 2), (uint16_t)(v + 1), (uint16_t)(v + 3) });
            }
        }
    };
    // Only the top and left lines are drawn, because the neighbours below and to the right supply
    // the other two.
    line(bands[0], 0, 0, true);
    line(bands[0], 0, 0, false);
    const uint32_t cx = chunk->coord[0], cy = chunk->coord[1], gx = terrain->chunkDims[0], gy = terrain->chunkDims[1];
    const bool innerColumn = cx > 0 && cx + 1 < gx, innerRow = cy > 0 && cy + 1 < gy;
    // Written as additions because the values are unsigned and gy - 2 would wrap on a one-chunk
    // grid. With 6 x 6 chunks, rows 1 and 4 get this line in columns 1 to 4.
    if ((cy == 1 || cy + 2 == gy) && innerColumn)
        line(bands[1], (int)TERRAIN_CHUNK_SIZE / 2, 0, true);
    if ((cx == 1 || cx + 2 == gx) && innerRow)
        line(bands[1], 0, (int)TERRAIN_CHUNK_SIZE / 2, false);
    static const uint32_t s_colors[2] = { 0x6000FF00, 0x600F0FFF };
    HGrGeoset geosets[2];
    HGrMaterial materials[2];
    unsigned count = 0;
    for (unsigned b = 0; b < 2; ++b) {
        if (bands[b].indices.empty())
            continue;
        // Filled slots are packed by count, while the colour follows b, so an empty band leaves no
        // gap in the arrays.
        geosets[count] = GrGeosetCreate((unsigned)bands[b].positions.size() / 3, GR_FVF_POSITION, bands[b].positions.data(), (unsigned)bands[b].indices.size(), bands[b].indices.data(), 0);
        materials[count] = GrMaterialCreateSolidEx(&s_colors[b], GR_MATERIAL_DISABLE_CULLING, 0);
        ++count;
    }
    chunk->overlay = GrModelCreate(count, geosets, materials, nullptr, nullptr);
    PlaceInWorld(chunk->overlay);
    for (unsigned i = 0; i < count; ++i) {
        // The chunk keeps only the overlay model, unlike TerrainInstallChunk, which retains its
        // parts for later swaps.
        CloseHandle(geosets[i]);
        CloseHandle(materials[i]);
    }
}

// Does not touch the terrain's chunk table or retired list, so the caller must make sure neither
// still uses the pointer.
void TerrainChunkFree (Chunk * chunk) {
    CloseHandle(chunk->overlay);
    CloseHandle(chunk->model);
    CloseHandle(chunk->installedGeoset);
    CloseHandle(chunk->pendingGeoset);
    CloseHandle(chunk->installedMaterial);
    CloseHandle(chunk->pendingMaterial);
    CloseHandle(chunk->texture);
    delete chunk;
}
