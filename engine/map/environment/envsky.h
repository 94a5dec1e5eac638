// The sky of a map: a dome textured with a colour ramp under a scrolling
// cloud texture, and a sun sprite. The dome shows the sky components of
// at most two environments at once, cross-faded by the weights the
// environment's blending hands it.
//
// Where the device runs vertex and pixel programs, a second, smaller dome
// carries the second cloud texture, and the dome hazes towards the fog
// colour; devices that take material files only draw the programs'
// compiled materials, and others the layer materials.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>
#include <vector>

struct Environment;
struct EnvComponents;
struct EnvSky;

// One entry of the sky's or the cloud layers' weight list.
struct EnvLayerWeight {
    // ENV_INDEX_GLOBAL for the global environment.
    int32_t index;
    float weight;
};
constexpr unsigned ENV_LAYER_WEIGHT_GROWTH = 32;
// The most environments drawn at once.
constexpr unsigned ENV_LAYERS_MAX = 2;
// A layer count that matches no list: rebuild at the next update.
constexpr unsigned ENV_LAYERS_INVALID = 0xFFFFFFFF;

constexpr unsigned ENV_SKY_RINGS = 11;
constexpr unsigned ENV_SKY_RING_VERTICES = 24;
constexpr unsigned ENV_SKY_VERTICES = ENV_SKY_RINGS * ENV_SKY_RING_VERTICES;
constexpr unsigned ENV_SKY_INDICES = (ENV_SKY_RINGS - 1) * (ENV_SKY_RING_VERTICES - 1) * 6;
constexpr uint32_t ENV_SKY_FVF = 0x109;
// The sun's half size per unit of sun size.
constexpr float ENV_SUN_SCALE = 25000.0f;

struct EnvRamp {
    // Its own copy.
    wchar_t * name;
    HGrTexture texture;
};

// The sky's programs: pixel programs of the dome and of the second dome
// with one and two layers, then the vertex programs of the second dome and
// of the dome.
constexpr unsigned ENV_SKY_PROGRAM_DOME_ONE = 0;
constexpr unsigned ENV_SKY_PROGRAM_SECOND_ONE = 2;
constexpr unsigned ENV_SKY_PROGRAM_SECOND_VERTEX = 4;
constexpr unsigned ENV_SKY_PROGRAM_DOME_VERTEX = 5;
constexpr unsigned ENV_SKY_PROGRAMS = 6;
// The constants every sky program is handed, in register order.
constexpr unsigned ENV_SKY_CONSTANTS = 8;
// The device's capability bits (metric 19): pixel and vertex programs,
// which the programmable path needs, and program materials, without
// which it draws the compiled materials.
constexpr unsigned ENV_SKY_CAPS_METRIC = 19;
constexpr uint32_t ENV_SKY_CAPS_SHADERS = 0x808000;
constexpr uint32_t ENV_SKY_CAPS_PROGRAMS = 0x200;
// skyHazeScale.x when the haze falloff is 0.
constexpr float ENV_SKY_HAZE_NONE = 1e8f;

// The drawn layers are a pair of environment indexes, not a packed word:
// any two environments give a signature of their own.
struct EnvSkyDome {
    // Constant ids: the blend weights of the two layers, the two cloud
    // scrolls and the haze scale.
    uint32_t blendId[ENV_LAYERS_MAX] = {};
    uint32_t scrollId[2] = {};
    uint32_t hazeId = 0;
    // Whether a drawn layer has a second cloud texture.
    uint32_t secondCloud = 1;
    // The programmable path, and whether the dome's material is a program
    // material (else it is faded by its colour and scrolled by its texture
    // transform).
    uint32_t shader = 0;
    uint32_t programMaterial = 0;
    HGrModel secondDome = nullptr;
    HGrMaterialProgram programs[ENV_SKY_PROGRAMS] = {};
    int32_t layers[ENV_LAYERS_MAX] = {};
    unsigned layerCount = ENV_LAYERS_INVALID;
    Environment * env = nullptr;
    float builtRadius = 0.0f;
    float radius = 0.0f;
    uint32_t built = 0;
    HGrModel dome = nullptr;
    HGrTexture fallback = nullptr;
    TArray<EnvRamp> ramps;
    // Angles.
    float scroll[2] = { 0.0f, 1.5707964f };
    TArray<EnvLayerWeight> weights{ ENV_LAYER_WEIGHT_GROWTH };
    HGrModel sun = nullptr;
    // The colour the dome was given to fade two layers, 0 when one.
    uint32_t blendColor = 0;
};

void EnvSkyInit (EnvSkyDome * sky, Environment * env, float radius);
void EnvSkyDestroy (EnvSkyDome * sky);
// Builds on the first call; rebuilds the sun when the sun changed from the
// environment's previous current values and the materials when the drawn
// pair changed.
void EnvSkyUpdate (EnvSkyDome * sky, float seconds, Environment * env, const EnvComponents & current);
void EnvSkyRender (EnvSkyDome * sky, const EnvSky & current, TArray<HGrModel> * renderList);
void EnvSkyAddWeight (EnvSkyDome * sky, int32_t index, float weight);
void EnvSkyNormalize (EnvSkyDome * sky, float total);
void EnvSkyInvalidate (EnvSkyDome * sky);
// Adds a ramp texture to the cache (null or known names do nothing); one
// that does not load is the fallback texture.
void EnvSkyLoadRamp (EnvSkyDome * sky, const wchar_t name[]);

// Inside the environment.

// The weight lists of the sky and the cloud layers.
void IEnvWeightsAdd (TArray<EnvLayerWeight> * list, int32_t index, float weight);
void IEnvWeightsNormalize (TArray<EnvLayerWeight> * list, float total);
// Sorted by weight, largest first; past two entries, the first two scaled
// to sum 1.
void IEnvWeightsKeepTwo (TArray<EnvLayerWeight> * list);

struct EnvSkyVertex {
    MathVec3 position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(EnvSkyVertex) == 24);
// The dome's rings (radius r) and triangles.
void IEnvSkyBuildDome (float radius, EnvSkyVertex vertices[ENV_SKY_VERTICES], uint16_t indices[ENV_SKY_INDICES]);
// The sun's quad of half sizes w and h at direction d on a sphere of the
// radius.
void IEnvSkyBuildSunQuad (float radius, float w, float h, const MathVec3 & d, EnvSkyVertex vertices[4]);
// A program's byte code (ENV_SKY_PROGRAM_*; the second of each pixel pair
// draws two layers).
const uint32_t * IEnvSkyProgramCode (unsigned program, unsigned * bytes);
// The compiled material of the dome or the second dome for n layers: the
// dome's over {ramp, cloud} per layer, the second dome's over the second
// clouds; both take one texture-transform index.
const std::vector<uint8_t> & IEnvSkyCompiledData (bool second, unsigned n);
