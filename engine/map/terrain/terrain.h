// The terrain of a map as the map core calls it: creation from the map's
// Terrain chunk, its bloat, destruction, and the queries and settings the
// map forwards. Heights grow downwards (the smaller is the higher).
#pragma once

#include "engine/gr/gr.h"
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

// The constant tables of the terrain, built once before the entry.
void TerrainInitTables ();

// A flat terrain without data.
[[nodiscard]] ITerrain::Terrain * TerrainCreate (const MapRect & rect, uint32_t flags);
// The bloated chunk (bytes non-zero, data and names given); null, logged,
// when it does not import.
[[nodiscard]] ITerrain::Terrain * TerrainCreateFromData (const MapRect & rect, uint32_t flags, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress);
void TerrainDestroy (ITerrain::Terrain * terrain);
// Appends the bloated chunk made from the stripped one.
[[nodiscard]] bool TerrainDataBloat (const MapBloatState & state, unsigned bytes, const void * data, MsProgress * progress, TArray<uint8_t> * buffer);
// Turns a downloaded terrain texture file into the processed one.
[[nodiscard]] bool TerrainTextureBloat (unsigned bytes, const void * data, TArray<uint8_t> * buffer);

[[nodiscard]] bool TerrainQueryAltitude (ITerrain::Terrain * terrain, const TerrainCircle & circle, float * altitude, MathVec3 * normal);
void TerrainQueryNormalCircle (ITerrain::Terrain * terrain, const TerrainCircle & circle, MathVec3 * normal);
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

// The vertex rectangle of a world rectangle, its corners snapped to
// vertices and its first column and row to multiples of alignment; false
// when it is empty.
[[nodiscard]] bool TerrainGetVertexRect (ITerrain::Terrain * terrain, const MapRect & rect, unsigned alignment, TerrainVertexRect * vertexRect, uint32_t centre[2], uint32_t counts[2]);

// Settings. Display mode 1 shows the overlay texture, 0 the terrain's own.
void TerrainSetOverlayTexture (ITerrain::Terrain * terrain, HGrTexture texture);
void TerrainSetDisplayMode (ITerrain::Terrain * terrain, unsigned mode);
void TerrainSetBudget (ITerrain::Terrain * terrain, unsigned budget);
void TerrainEnableUpdates (ITerrain::Terrain * terrain, bool enable);
uint32_t TerrainGetPref (unsigned pref);
void TerrainSetPref (unsigned pref, uint32_t value);
void TerrainApplyPrefs (ITerrain::Terrain * terrain);
void TerrainSetRadiusScale (uint32_t multiplier);
void TerrainSetLodScale (ITerrain::Terrain * terrain, float value);
