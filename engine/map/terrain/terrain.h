// The terrain of a map as the map core calls it: creation from the map's
// Terrain chunk, its bloat, destruction, and the queries and settings the
// map forwards. Heights grow downwards (the smaller is the higher).
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"
#include "engine/map/map.h"
#include "engine/map/mapiter.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

namespace ITerrain {
struct Terrain;
}

struct TerrainCircle {
    float x;
    float y;
    float radius; // at least 0; below 1 counts as 1
};

// Vertex columns x0 .. x1 - 1 by rows y0 .. y1 - 1; row 0 lies on the map
// rectangle's y1 edge.
struct TerrainVertexRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// Bounds of outside data: a terrain is at most 4096 cells on a side, and a
// tile id is a byte, so the tile lists and the tile texture names hold at
// most 256 entries.
constexpr uint32_t TERRAIN_DIMS_MAX = 4096;
constexpr unsigned TERRAIN_TILES_MAX = 256;

// The Terrain chunk's payload.
constexpr uint32_t TERRAIN_DATA_SIGNATURE = 0x87821134;
constexpr uint32_t TERRAIN_DATA_VERSION = 17;

// Load flags: the dependency list's first name is the shine texture; the
// terrain uses the alternative material set.
constexpr uint32_t TERRAIN_FLAG_ZERO_CLAMP = 0x1;
constexpr uint32_t TERRAIN_FLAG_SHINE_TEXTURE = 0x8;
constexpr uint32_t TERRAIN_FLAG_ALT_MATERIALS = 0x20;

// The constant tables of the terrain, built once before the entry.
// What the terrain asks of the map that holds it: whether a map is made,
// the map's cube map at a point, its visibility rows and the chunk of the
// rows' first word and bit (false before the map has placed its window).
// The map core gives it when it makes a map (the terrain sits below the
// map and calls it only through this); without it no map is made and
// nothing is seen. Without visOrigin the rows start 12 chunks west and
// north of the camera's chunk.
struct TerrainMapQuery {
    bool (*isCreated)();
    HGrTextureCube (*cubeMapAt)(const MathVec3 & position);
    const uint32_t * (*visList)(unsigned visType, unsigned level, const uint32_t ** end);
    bool (*visOrigin)(int32_t * column, int32_t * row);
};
void TerrainSetMapQuery (const TerrainMapQuery * query);

void TerrainInitTables ();

// A flat terrain without data.
[[nodiscard]] ITerrain::Terrain * TerrainCreate (const MapRect & rect, uint32_t flags);
// The bloated chunk (bytes non-zero, data and names given); null, logged,
// when it does not import.
[[nodiscard]] ITerrain::Terrain * TerrainCreateFromData (const MapRect & rect, uint32_t flags, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress);
void TerrainDestroy (ITerrain::Terrain * terrain);
// The importer behind TerrainCreateFromData: null when the payload does not
// import (nothing of it stays allocated).
[[nodiscard]] ITerrain::Terrain * TerrainDataImport (const MapRect & rect, uint32_t flags, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress);
// Appends the bloated chunk made from the stripped one.
[[nodiscard]] bool TerrainDataBloat (const MapBloatState & state, unsigned bytes, const void * data, MsProgress * progress, TArray<uint8_t> * buffer);
// Light intensity (255 fully lit) of every vertex of a w x h grid of
// row-major heights under the light direction (x, 0, z).
void TerrainIntensityCompute (uint32_t w, uint32_t h, const MathVec3 & light, const float heights[], uint8_t out[]);
// Turns a downloaded terrain texture file into the processed one.
[[nodiscard]] bool TerrainTextureBloat (unsigned bytes, const void * data, TArray<uint8_t> * buffer);

[[nodiscard]] bool TerrainQueryAltitude (ITerrain::Terrain * terrain, const TerrainCircle & circle, float * altitude, MathVec3 * normal);
// The altitude over the mesh as drawn: built chunks answer by their
// triangulation (building it first when due), others exactly.
[[nodiscard]] bool TerrainQueryMeshAltitude (ITerrain::Terrain * terrain, const TerrainCircle & circle, float * altitude);
// The terrain triangles under a circle or a quad (corners in order) as the
// caller's position-only geoset, rebuilt only when the triangles changed:
// *changed tells, *checksum is the caller's between calls. Nothing under
// the region releases the geoset.
void TerrainGatherCircle (ITerrain::Terrain * terrain, const TerrainCircle & circle, HGrGeoset * geoset, uint32_t * checksum, int * changed);
void TerrainGatherQuad (ITerrain::Terrain * terrain, const MathVec2 quad[4], HGrGeoset * geoset, uint32_t * checksum, int * changed);
// The unit normal of the height-grid triangle under the point, and the
// average over a circle weighted towards its centre; flat ground, and any
// point off the terrain, gives (0, 0, -1).
void TerrainQueryNormal (ITerrain::Terrain * terrain, const MathVec2 & point, MathVec3 * normal);
void TerrainQueryNormalCircle (ITerrain::Terrain * terrain, const TerrainCircle & circle, MathVec3 * normal);
// The first hit of the ground along a ray (its distance capped at 40000)
// or a segment (the fraction of it, 0 without a hit).
[[nodiscard]] bool TerrainIntersectRay (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & direction, float * distance);
[[nodiscard]] bool TerrainIntersectSegment (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & end, float * fraction);
bool TerrainQueryLine (ITerrain::Terrain * terrain, const MathVec3 & start, const MathVec3 & end, TArray<MathVec3> * lineVertices);
void TerrainGetElementSize (MathVec2 * size, unsigned element);
// True with the nearest vertex when the point lies within half a cell of
// the terrain.
[[nodiscard]] bool TerrainGetNearestVertex (ITerrain::Terrain * terrain, const MathVec2 & point, uint32_t coord[2]);
uint32_t TerrainGetTileFlagsAt (ITerrain::Terrain * terrain, uint32_t x, uint32_t y);
// {0, 0, width + 1, height + 1} in vertices.
void TerrainGetVertexBounds (TerrainVertexRect * rect, ITerrain::Terrain * terrain);
// An iterator over the height samples positioned at (rect.x0, rect.y0).
TileGridIter TerrainGetHeightIter (ITerrain::Terrain * terrain, const TerrainVertexRect & rect);

TileGridByteIter TerrainGetTileIdIter (ITerrain::Terrain * terrain, const TerrainVertexRect & rect);
// The tile flag list, one entry per tile id.
const uint32_t * TerrainGetTileFlags (ITerrain::Terrain * terrain, unsigned * count);
// The heights of the w x h vertices, row by row.
void TerrainCopyHeights (ITerrain::Terrain * terrain, uint32_t dims[2], TArray<float> * heights);

struct TerrainChunkBox {
    float x0;
    float y0;
    float x1;
    float y1;
    float zMin;
    float zMax;
};
void TerrainGetChunkBox (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy, TerrainChunkBox * box);
// The chunk's 272 x 272 shadow bitmap (34 bytes a row); false when its
// rows do not decompress.
[[nodiscard]] bool ShadowStoreDecompress (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy, uint8_t bitmap[9248]);

// The cells {col0, row0, col1, row1} and chunks the circle's bounding
// square touches (ends exclusive); false when it misses the terrain.
[[nodiscard]] bool TerrainCircleRange (ITerrain::Terrain * terrain, const TerrainCircle & circle, uint32_t cells[4], uint32_t chunks[4]);
void TerrainRectIntersect (MapRect * out, const MapRect & a, const MapRect & b);

// The vertex rectangle of a world rectangle, its corners snapped to
// vertices and its first column and row to multiples of alignment; false
// when it is empty.
[[nodiscard]] bool TerrainGetVertexRect (ITerrain::Terrain * terrain, const MapRect & rect, unsigned alignment, TerrainVertexRect * vertexRect, uint32_t centre[2], uint32_t counts[2]);

// Each frame: the camera bookkeeping (window, boost, level-of-detail
// requests), then with runTasks one run of queued terrain work within the
// frame's budget.
void TerrainUpdate (ITerrain::Terrain * terrain, const MathVec3 & camera, const MathVec3 & cameraVector, bool runTasks);
// Appends the models of the built chunks that the visibility list shows.
void TerrainGatherModels (ITerrain::Terrain * terrain, unsigned visIndex, TArray<HGrModel> * models);
// The window radius in chunks: round(range / 3072), at least 3.
void TerrainSetViewRange (ITerrain::Terrain * terrain, float range);
// One run with the budget 5000 when any task is queued.
void TerrainFlushTasks (ITerrain::Terrain * terrain);
// Chunk rect {x0, y0, x1, y1} (ends exclusive); flags bit 0 the heights
// changed, bit 1 relight (bit 0 rebuild near chunks for the requeue).
void TerrainInvalidateRect (ITerrain::Terrain * terrain, const uint32_t rect[4], uint32_t flags);
void TerrainRequeueRect (ITerrain::Terrain * terrain, const uint32_t rect[4], uint32_t flags);

// Settings. Display mode 1 shows the overlay texture (mode 0 while none is
// set), 0 the terrain's own; 2 to 4 are debugging views.
void TerrainSetOverlayTexture (ITerrain::Terrain * terrain, HGrTexture texture);
void TerrainSetDisplayMode (ITerrain::Terrain * terrain, unsigned mode);
// Lighting: stored, the window relit.
void TerrainSetAmbientWeight (ITerrain::Terrain * terrain, float weight);
void TerrainSetDiffuseWeight (ITerrain::Terrain * terrain, float weight);
void TerrainSetLightTint (ITerrain::Terrain * terrain, uint16_t rgb565);
// Bytes blue, green, red.
void TerrainSetLightTintRgb (ITerrain::Terrain * terrain, const uint8_t bgr[3]);
void TerrainSetLightElevation (ITerrain::Terrain * terrain, float elevation);
// The shine texture (a file name, or null) and values, with their shader
// constants when a device exists.
void TerrainSetShine (ITerrain::Terrain * terrain, const wchar_t name[], float strength, float scale, float normalScale, float height);
// The light shader constants of the frame; colours as bytes blue, green,
// red.
void TerrainSetLightColors (ITerrain::Terrain * terrain, const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3], float ambientScale, const MathVec3 & sun);
// The RGB565 colour of every tile id.
const uint16_t * TerrainGetTileColors (ITerrain::Terrain * terrain, unsigned * count);
void TerrainToggleChunkBorders (ITerrain::Terrain * terrain);
// A new reference to the light-map texture of the chunk holding the vertex
// (null without one) and the chunk's texture level.
[[nodiscard]] HGrTexture TerrainGetChunkTexture (ITerrain::Terrain * terrain, uint32_t x, uint32_t y, int32_t * level);
// Whether the texture of the chunk under the point is fully opaque there.
bool TerrainIsTextureOpaque (ITerrain::Terrain * terrain, const MathVec2 & point);
void TerrainSetBudget (ITerrain::Terrain * terrain, unsigned budget);
void TerrainEnableUpdates (ITerrain::Terrain * terrain, bool enable);
// Preferences: 1 reflections (below 4, 1 at start), 2 texture quality
// (below 5, 2 at start); a value out of range keeps the old, logged.
constexpr unsigned TERRAIN_PREF_REFLECTIONS = 1;
constexpr unsigned TERRAIN_PREF_TEX_QUALITY = 2;
constexpr uint32_t MAP_PREF_REFLECTIONS_TERM = 4;
constexpr uint32_t MAP_PREF_TEX_QUALITY_TERM = 5;
uint32_t TerrainGetPref (unsigned pref);
void TerrainSetPref (unsigned pref, uint32_t value);
void TerrainApplyPrefs (ITerrain::Terrain * terrain);
void TerrainSetRadiusScale (uint32_t multiplier);
void TerrainSetLodScale (ITerrain::Terrain * terrain, float value);
