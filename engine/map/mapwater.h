// The map's water: one horizontal disc under the camera at the current
// water level, drawn with the best technique the device takes, from a
// plain pattern (technique 0) and a reflection under scrolling noise
// layers (technique 1) to shader programs that perturb the reflection
// (technique 2), lay it over the water's own colour by a fresnel term
// (technique 3) and add the sun's highlight (technique 4). The map file
// gives the reflection quality and the 32 noise-layer textures ("Water"
// chunk); the environment owns the water settings and drives the water
// every frame.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned MAP_WATER_TECHNIQUES = 5;
// The technique while nothing is built.
constexpr unsigned MAP_WATER_NONE = 5;
constexpr unsigned MAP_WATER_LAYERS = 32;
// Longer file names are refused (their layer takes the solid colour).
constexpr unsigned MAP_WATER_NAME_CHARS = 260;
constexpr uint32_t MAP_WATER_CHUNK_VERSION = 1;
constexpr unsigned MAP_WATER_QUALITY_LOW = 0;
constexpr unsigned MAP_WATER_QUALITY_HIGH = 1;
constexpr float MAP_WATER_RADIUS_START = 28072.0f;
constexpr uint32_t MAP_WATER_COLOR_START = 0xc0c0c0c0;
// The high quality needs this much video memory (device metric 25).
constexpr uint32_t MAP_WATER_HIGH_MEMORY = 0x4000000;
// Device capability bits (metric 19): any reflecting technique; the
// fresnel techniques need both of the other two.
constexpr uint32_t MAP_WATER_CAP_REFLECT = 0x80000;
constexpr uint32_t MAP_WATER_CAP_FRESNEL_A = 0x8000;
constexpr uint32_t MAP_WATER_CAP_FRESNEL_B = 0x800000;
constexpr unsigned MAP_WATER_RINGS = 16;
constexpr unsigned MAP_WATER_RING_VERTICES = 24;
constexpr unsigned MAP_WATER_VERTICES = 1 + MAP_WATER_RINGS * MAP_WATER_RING_VERTICES;
constexpr unsigned MAP_WATER_INDICES = 3 * (MAP_WATER_RING_VERTICES - 1) + 3 + 6 * (MAP_WATER_RINGS - 1) * (MAP_WATER_RING_VERTICES - 1);
// The four wave phases' speeds (radians a second) and the sum's weights.
constexpr float MAP_WATER_WAVE_SPEED[4] = { 4.586267f, 2.3271058f, 0.9336085f, 0.2861196f };
constexpr float MAP_WATER_WAVE_WEIGHT[4] = { 0.0f, 0.25f, 0.5f, 0.75f };
// The shader techniques' programs: vertex programs of technique 2 and of
// techniques 3 and 4, then their pixel programs.
constexpr unsigned MAP_WATER_PROGRAM_VERTEX_PERTURB = 0;
constexpr unsigned MAP_WATER_PROGRAM_VERTEX_FRESNEL = 1;
constexpr unsigned MAP_WATER_PROGRAM_PIXEL_PERTURB = 2;
constexpr unsigned MAP_WATER_PROGRAM_PIXEL_FRESNEL = 3;
constexpr unsigned MAP_WATER_PROGRAMS = 4;
// The generated images: fresnel (A8 256 x 4), perturbation (VU88
// 256 x 256, when no file is named), specular (L8 256 x 256).
constexpr unsigned MAP_WATER_IMAGE_FRESNEL = 0;
constexpr unsigned MAP_WATER_IMAGE_PERTURBATION = 1;
constexpr unsigned MAP_WATER_IMAGE_SPECULAR = 2;
// Technique 1's noise layers cycle at this many layers a second.
constexpr float MAP_WATER_LAYER_RATE = 32.0f / 3.0f;

// The settings the environment hands the water every frame.
struct WaterSettings {
    float baseHeight;
    float radius;
    float amplitude;
    float noiseScale;
    // Positive: technique 2 is wanted.
    float perturbation;
    float perturbScroll;
    float patternScale;
    float patternScroll;
    // Positive: technique 3 is wanted (the fresnel constant).
    float fresnel;
    // Nonzero with fresnel: technique 4 (the specular scale).
    float specular;
    float reflectStage;
    float directionX;
    float directionY;
    // Blue, green, red, alpha: the water colour and its absorption.
    uint8_t color[4];
    // The model colour.
    uint8_t modelColor[4];
};
static_assert(sizeof(WaterSettings) == 60);

struct MapWater {
    uint32_t techniqueAllowed[MAP_WATER_TECHNIQUES] = { 1, 1, 1, 1, 1 };
    uint32_t colour = MAP_WATER_COLOR_START;
    float radius = MAP_WATER_RADIUS_START;
    HGrMaterial materials[MAP_WATER_LAYERS] = {};
    HGrModel model = nullptr;
    wchar_t noiseNames[MAP_WATER_LAYERS][MAP_WATER_NAME_CHARS] = {};
    wchar_t patternName[MAP_WATER_NAME_CHARS] = {};
    wchar_t perturbationName[MAP_WATER_NAME_CHARS] = {};
    unsigned m_reflectQuality = MAP_WATER_QUALITY_HIGH;
    float level = 0.0f;
    unsigned technique = MAP_WATER_NONE;
    HGrTexture colourTexture = nullptr;
    HGrTexture noiseTextures[MAP_WATER_LAYERS] = {};
    HGrTexture patternTexture = nullptr;
    HGrTexture fresnelTexture = nullptr;
    HGrTexture perturbationTexture = nullptr;
    HGrTexture specularTexture = nullptr;
    HGrMaterialProgram programs[MAP_WATER_PROGRAMS] = {};
    HGrTexture reflectionTarget = nullptr;
    unsigned reflectionWidth = 0;
    unsigned reflectionHeight = 0;
    uint32_t enabled = 1;
    // Kept across frames.
    float phases[4] = {};
    MathVec2 patternOffset = {};
    MathVec2 perturbOffset = {};
    float layerPosition = 0.0f;
    unsigned layer = 0;
};

// The chunk handlers: a water of the high quality and no noise names; the
// water of a "Water" chunk and its dependency names (zero-terminated,
// ending at an empty name). A short chunk or another version keeps the
// quality as made; missing names leave their layers solid.
[[nodiscard]] MapWater * MapWaterCreate ();
[[nodiscard]] MapWater * MapWaterImport (unsigned bytes, const void * data, const wchar_t names[]);
void MapWaterDestroy (MapWater * water);

float MapWaterGetLevel (const MapWater * water);
// The waves, the build and the model for this frame; *reflect tells
// whether the reflection pass should run.
void MapWaterUpdate (MapWater * water, float seconds, const MathVec3 & viewer, const MathVec3 & sunDirection, const uint8_t lightColor[3], const WaterSettings & settings, uint32_t * reflect);
// Each drops the model and textures: the next update builds again. Null or
// empty clears the name.
void MapWaterSetPattern (MapWater * water, const wchar_t name[]);
void MapWaterSetPerturbation (MapWater * water, const wchar_t name[]);
void MapWaterSetReflectQuality (MapWater * water, unsigned quality);
// Appends the disc when the water is shown and built.
void MapWaterAddModels (MapWater * water, TArray<HGrModel> * models);
// Draws the models into the reflection target, clipped at 1 below the
// surface.
void MapWaterRenderReflection (MapWater * water, unsigned count, const HGrModel models[]);

// Inside the water.

// The reflection target's size for a back buffer and quality: 0 x 0 for a
// back buffer under 2 x 2.
void IMapWaterReflectionSize (unsigned quality, unsigned backWidth, unsigned backHeight, unsigned * width, unsigned * height);
// The disc's vertices (position, normal) and triangles.
struct WaterVertex {
    MathVec3 position;
    MathVec3 normal;
};
void IMapWaterDisc (float radius, WaterVertex vertices[MAP_WATER_VERTICES], uint16_t indices[MAP_WATER_INDICES]);
// The technique a settings record asks for (1 to 4).
unsigned IMapWaterWanted (const WaterSettings & settings);
// A program's byte code and the names of the constants it reads.
const uint32_t * IMapWaterProgramCode (unsigned program, unsigned * bytes, unsigned * constantCount, const char * const ** constants);
// Texels of the generated images: the fresnel table's texel j of a level
// of that width; the perturbation's (first, second) bytes at (k, j) of
// level l; the specular highlight at (k, j).
uint8_t IMapWaterFresnelTexel (unsigned j, unsigned width);
void IMapWaterPerturbTexel (unsigned k, unsigned j, unsigned width, unsigned height, unsigned level, int8_t out[2]);
uint8_t IMapWaterSpecularTexel (unsigned k, unsigned j, unsigned width, unsigned height);
// A generated image (MAP_WATER_IMAGE_*) with all its levels, for
// GrTextureCreate to own.
[[nodiscard]] void ** IMapWaterMakeImage (unsigned kind, GrDims * dims, uint32_t * format, unsigned * levels);
