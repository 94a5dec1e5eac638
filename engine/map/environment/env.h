// The map's environment: its weather and lighting.
//
// One global environment and the local environments of the map's
// "Environment" chunk, each a set of components (clouds, post-processing,
// fog, lights, an extra texture name, sky, water, wind). Tagged
// environments let the game replace one environment's components by
// another's (EnvFade). Local environments are filed in a spatial partition
// by their outer circle.
//
// Texture names in records are pooled: two records naming the same texture
// hold the same pointer, counted in a program-wide pool, so names compare
// by pointer. The pool's counts change with locked increments; everything
// else belongs to the game's thread.
#pragma once

#include "engine/map/environment/envclouds.h"
#include "engine/map/environment/envfireworks.h"
#include "engine/map/environment/envlight.h"
#include "engine/map/environment/envsky.h"
#include "engine/services/partition.h"

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"

#include <cstdint>

// The component bits of an environment's mask.
constexpr uint32_t ENV_COMP_CLOUDS = 0x1;
constexpr uint32_t ENV_COMP_POST = 0x2;
constexpr uint32_t ENV_COMP_FOG = 0x4;
constexpr uint32_t ENV_COMP_LIGHTS = 0x8;
constexpr uint32_t ENV_COMP_NAME = 0x20;
constexpr uint32_t ENV_COMP_SKY = 0x40;
constexpr uint32_t ENV_COMP_WATER = 0x80;
constexpr uint32_t ENV_COMP_WIND = 0x100;
constexpr uint32_t ENV_COMP_ALL = 0xFFFFFFFF;

constexpr unsigned ENV_WATER_VALUES = 10;
constexpr unsigned ENV_WATER_KINDS = 4;
constexpr uint32_t ENV_WATER_FLAGS_MASK = 0x7;
// Local environments sit in a partition with cells of this many tiles.
constexpr unsigned ENV_PARTITION_CELL_TILES = 16;
constexpr unsigned ENV_ARRAY_GROWTH = 64;
constexpr unsigned ENV_SHAPE_GROWTH = 32;
constexpr unsigned ENV_TAG_SLOTS = 8;
constexpr float ENV_FOG_SCALE_MIN = 0.1f;
// The radius of the sky dome and of the water disc.
constexpr float ENV_SKY_RADIUS = 33941.0f;
// EnvGetWindStrength divides the wind speed by this.
constexpr float ENV_WIND_STRENGTH_DIVISOR = 800.0f;
// A tag's environment index for the global environment.
constexpr int32_t ENV_INDEX_GLOBAL = -1;
// EnvTag::flags: the environment takes no part in positional blending.
constexpr uint32_t ENV_TAG_FLAG_FADE_ONLY = 0x1;

// Blue, green, red.
struct EnvColor {
    uint8_t b;
    uint8_t g;
    uint8_t r;
};

struct EnvClouds {
    float opacity;
    float fadeBand;
    float altitude;
    float tiling;
    float driftSpeed;
    const wchar_t * texture;
};

struct EnvPost {
    float bloom;
    float tintSaturation;
    float tintAmount;
    EnvColor tintColor;
};

struct EnvFog {
    EnvColor color;
    float fogStart;
    float fogEnd;
    float hazeStart;
    float hazeEnd;
};

struct EnvLightColors {
    EnvColor secondaryColor;
    float secondaryIntensity;
    EnvColor sunColor;
    float sunIntensity;
};

struct EnvSky {
    float domeScale2;
    float hazeOffset;
    float hazeFalloff;
    const wchar_t * ramp;
    const wchar_t * cloud1;
    const wchar_t * cloud2;
    float scrollSpeed1;
    float scrollSpeed2;
    float sunSize;
    const wchar_t * sun;
};

struct EnvWater {
    uint32_t kind;
    uint32_t flags;
    float values[ENV_WATER_VALUES];
    uint32_t color1;
    uint32_t color2;
    const wchar_t * texture1;
    const wchar_t * texture2;
};

struct EnvWind {
    float azimuth;
    float elevation;
    float gustiness;
    float speed;
};

// The components of an environment: what a fade copies.
struct EnvComponents {
    EnvClouds clouds;
    EnvPost post;
    EnvFog fog;
    EnvLightColors lights;
    // Radians; a local environment carries the global value.
    float sunAngle;
    // Imported and held, not used by the environment.
    const wchar_t * extraName;
    EnvSky sky;
    EnvWater water;
    EnvWind wind;
};

// The settings of one environment: the default global environment, the
// current one and the fireworks save are whole blocks.
struct EnvSettings {
    // The centre of a local environment.
    MathVec2 position;
    float innerRadiusSq;
    float outerRadiusSq;
    // ENV_COMP_* bits; ENV_COMP_ALL for the global environment.
    uint32_t mask;
    EnvComponents comp;
};

struct EnvTag;

struct EnvRecord {
    EnvSettings settings = {};
    // The position in envArray; ENV_INDEX_GLOBAL before it is filed.
    int32_t index = ENV_INDEX_GLOBAL;
    IPartition::Link link;
    EnvTag * tag = nullptr;
    TArray<MathVec2> shape{ ENV_SHAPE_GROWTH };
};

struct EnvTag {
    uint32_t id;
    // ENV_INDEX_GLOBAL for the global environment.
    int32_t index;
    uint32_t flags;
    THashLink<EnvTag> link;

    uint32_t GetKey () const { return id; }
};

// The light block of EnvGetLighting.
struct EnvLighting {
    EnvColor secondaryColor;
    float secondaryIntensity;
    EnvColor sunColor;
    float sunIntensity;
    float sunAngle;
};

struct Environment {
    EnvCloudLayers clouds;
    EnvLights lights;
    EnvSkyDome sky;
    // The blended values as applied by the last update.
    EnvSettings current = {};
    // The value the water's update returned last.
    uint32_t waterState = 0;
    // The fog scale at the last application.
    float fogScale = 1.0f;
    // A unit vector.
    MathVec3 windDirection = { 1.0f, 0.0f, 0.0f };
    // The wind the last update computed for the models' cloth.
    MathVec3 clothWind = {};
    // The sum of the local environments' weights at the last update.
    float gatherTotal = 0.0f;
    EnvRecord global;
    TArray<EnvRecord *> envArray{ ENV_ARRAY_GROWTH };
    // During a fireworks night: the global environment's own settings,
    // while the global holds the night's.
    EnvSettings savedGlobal = {};
    // During a fireworks night, its particles.
    EnvFireworks * fireworks = nullptr;
    TPartition<EnvRecord> partition;
    THash<EnvTag> tags;

    Environment();
    Environment(const Environment &) = delete;
    Environment & operator= (const Environment &) = delete;
};

struct MapWater;
namespace ITerrain {
struct Terrain;
}

// An environment of the default global settings over the map rect.
[[nodiscard]] Environment * EnvCreate (const MathRect & mapRect);
// The environment of a stripped "Environment" chunk; null for a corrupt
// one. names is the chunk's dependency list (zero-terminated names ending
// at an empty one) or null.
[[nodiscard]] Environment * EnvImport (const MathRect & mapRect, unsigned bytes, const void * data, const wchar_t names[], ITerrain::Terrain * terrain, MapWater * water);
void EnvDestroy (Environment * env);

// Replaces the components of the environment tagged fromTag (the global
// one when fromTag tags nothing or tags the global) by those of the
// environment tagged toTag. The values take effect at the next update;
// seconds is not used. An unknown toTag is logged and changes nothing.
void EnvFade (Environment * env, uint32_t fromTag, uint32_t toTag, float seconds);

// Weighs the local environments at the camera's target against the global
// one and mixes them into the current environment; hands the result to
// post-processing and the device fog and haze, and computes the wind.
// view is the unit direction from the eye towards the target.
void EnvUpdate (Environment * env, MapWater * water, float seconds, const MathVec3 & target, const MathVec3 & view);

// Appends the environment's models for drawing: the cloud layers, the sky
// and, during a fireworks night, the fireworks. eye is the camera's
// position.
void EnvRender (Environment * env, const MathVec3 & eye, TArray<HGrModel> * renderList);

// A fireworks night over the map: the global environment takes the
// night's values (its own are kept aside) until EnvFireworksStop or the
// environment's end. A second start while one runs does nothing.
void EnvFireworksStart (Environment * env, const wchar_t * const textures[4], const wchar_t ramp[], const wchar_t sound[], int mode);
void EnvFireworksStop (Environment * env);

// Accessors of the current environment.
float EnvGetWaterLevel (const Environment * env);
// Fog end times the fog scale in use (plus 0.5 above a scale of 1).
float EnvGetFogDistance (const Environment * env);
void EnvGetFogColor (const Environment * env, EnvColor * color);
void EnvGetLighting (const Environment * env, EnvLighting * lighting);
void EnvGetGlobalLighting (const Environment * env, EnvLighting * lighting);
uint32_t EnvGetWaterKind (const Environment * env);
uint32_t EnvGetWaterFlags (const Environment * env);
uint32_t EnvGetWaterState (const Environment * env);
float EnvGetWindStrength (const Environment * env);
// The sun's direction of the lights.
void EnvGetSunDirection (const Environment * env, MathVec3 * direction);
// Makes one of the environment's light zones current (ENV_LIGHT_ZONE_*).
void EnvSelectLightZone (Environment * env, unsigned zone);

// The program's fog scale (1 at start), not below ENV_FOG_SCALE_MIN.
void EnvSetFogScale (float scale);
float EnvGetFogScale ();

// Inside the environment.

// The light block of a set of components.
void IEnvLightingOf (const EnvComponents & components, EnvLighting * lighting);
// The settings of a fresh global environment.
const EnvSettings & IEnvDefaultGlobal ();
// Finishes a created or imported environment: the current settings, the
// partition of the local environments and the device fog.
void IEnvInit (Environment * env, const MathRect & mapRect, ITerrain::Terrain * terrain, MapWater * water);

// Whether rec applies at point, and its weight there: by the distance
// from the centre for a circle, from the outline's edges for a shape.
bool IEnvComputeWeight (const MathVec2 & point, const EnvRecord & rec, float * weight);
// The water's part of an update: its texture names when they changed,
// then its settings from the new current components.
void IEnvUpdateWater (Environment * env, MapWater * water, float seconds, const MathVec3 & target, const EnvComponents & next);
// The seconds the wind's gusts have run.
float IEnvGetWindTime ();

// Frees an environment and everything it holds, leaving the device alone.
void IEnvFree (Environment * env);

// The pooled copy of name (null for null), counted once more.
const wchar_t * IEnvNameAcquire (const wchar_t name[]);
// Counts a pooled name once less, freeing it at zero; null does nothing.
void IEnvNameRelease (const wchar_t name[]);
// The references a pooled name holds; 0 for a name not in the pool.
unsigned IEnvNameCount (const wchar_t name[]);
// Distinct names in the pool.
unsigned IEnvNamePoolSize ();
// Replace a block's eight names by pooled ones, or release them.
void IEnvSettingsAcquireNames (EnvSettings * settings);
void IEnvSettingsReleaseNames (EnvSettings * settings);

// Float colours (blue, green, red, then alpha) to bytes, rounding to nearest; each channel
// must lie below 255.5.
struct EnvColorF {
    float b;
    float g;
    float r;
    float a;
};
void IEnvColorToBytes3 (const EnvColorF & color, uint8_t out[3]);
void IEnvColorToBytes4 (const EnvColorF & color, uint8_t out[4]);

constexpr uint32_t ENV_CHUNK_SIGNATURE = 0x92991030;
constexpr uint32_t ENV_CHUNK_VERSION = 16;

// The chunk's reader: a new environment not yet finished by IEnvInit, or
// null.
[[nodiscard]] Environment * EnvDataImport (unsigned bytes, const void * data, const wchar_t names[]);
