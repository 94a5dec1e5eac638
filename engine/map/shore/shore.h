// Shores: animated textured bands along the map's shore lines at the
// water's level, built per map chunk in a window around the camera.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr uint32_t SHORE_SIGNATURE = 0x53484f52;
constexpr uint32_t SHORE_VERSION = 3;
constexpr float SHORE_CHUNK = 3072.0f;
constexpr unsigned SHORE_GRID = 11;
constexpr int32_t SHORE_WINDOW_HALF = 5;
// The camera's chunk in the visibility masks' 25 x 25 chunk window.
constexpr int32_t SHORE_VIS_CENTRE = 12;
// A strip's vertices are indexed in 16 bits.
constexpr unsigned SHORE_STRIP_VERTICES_MAX = 65536;

struct ShoreChain {
    float waveRate;
    MathRect bounds;
    float height;
    bool loop;
    float opacity;
    unsigned texWidth;
    unsigned texHeight;
    wchar_t * texture;
    TArray<MathVec2> points;
};

struct ShoreCell {
    TArray<float> periods;
    HGrModel model = nullptr;
    HGrModel clone = nullptr;
};

struct ShoreVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ShoreVertex) == 24);

struct Shores {
    TArray<ShoreChain *> chains{ 64 };
    MathVec3 camera;
    // The window {x0, y0, x1, y1} and bounds in chunks, half-open.
    int32_t window[4];
    int32_t bounds[4];
    ShoreCell grid[SHORE_GRID * SHORE_GRID];
    int32_t originX, originY;
    float clock;
    MathVec3 light;
    uint8_t color[3];
    MathRect rect;
    // SHORE_MATERIAL_TEST: the pass material is still to be tried on the
    // device; SHORE_MATERIAL_PASSES: it was taken. 0: the layer material.
    uint32_t materialFlags;
    TArray<HGrModel> visible{ 64 };
};
constexpr uint32_t SHORE_MATERIAL_TEST = 0x1;
constexpr uint32_t SHORE_MATERIAL_PASSES = 0x2;

[[nodiscard]] Shores * ShoreCreate (const MathRect & rect);
// Null, logged, when the chunk is corrupt; names is the dependency run.
[[nodiscard]] Shores * ShoreDataImport (const MathRect & rect, unsigned bytes, const void * data, const wchar_t names[]);
void ShoreDestroy (Shores * shore);
void ShoreUpdate (Shores * shore, float dt, float waterLevel, const MathVec3 & camera);
void ShoreSetLight (Shores * shore, const MathVec3 & light, const uint8_t diffuse[3], float diffuseIntensity, const uint8_t ambient[3], float ambientIntensity);
// Appends the models of the window's cells whose chunk the main view's
// visibility mask marks visible.
void ShoreRender (Shores * shore, TArray<HGrModel> * drawList);

// The strip of a chain inside a cell rect: vertices and 16-bit indices,
// both empty when no segment starts in the rect. False for a chain of
// fewer than 2 points.
bool ShoreBuildStrip (const MathRect & cell, unsigned count, const MathVec2 points[], float height, bool loop, unsigned texWidth, unsigned texHeight, float opacity, TArray<ShoreVertex> * vertices, TArray<uint16_t> * indices);
// The strip as a geoset; null when the chain makes none in the cell.
[[nodiscard]] HGrGeoset ShoreBuildGeoset (const MathRect & cell, unsigned count, const MathVec2 points[], float height, bool loop, unsigned texWidth, unsigned texHeight, float opacity);
// The wave of a phase: the strip's alpha and texture v offset.
void ShoreWave (float phase, float * alpha, float * v);
