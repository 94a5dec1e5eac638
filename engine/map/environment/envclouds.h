// The environment's flat cloud layers: up to two large textured discs at
// their cloud altitudes, drifting with the wind, fading at the rim and as
// the eye nears their altitude, and cut away above high ground by alpha
// masks made from the terrain once per map.
#pragma once

#include "engine/map/environment/envsky.h"

#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

struct Environment;
struct EnvRecord;
namespace ITerrain {
struct Terrain;
}

// Distinct cloud altitudes with a mask in one map.
constexpr unsigned ENV_CLOUD_MASKS = 5;
constexpr unsigned ENV_CLOUD_RINGS = 7;
constexpr unsigned ENV_CLOUD_RING_VERTICES = 24;
constexpr unsigned ENV_CLOUD_VERTICES = ENV_CLOUD_RINGS * ENV_CLOUD_RING_VERTICES;
constexpr unsigned ENV_CLOUD_INDICES = (ENV_CLOUD_RINGS - 1) * (ENV_CLOUD_RING_VERTICES - 1) * 6;
constexpr float ENV_CLOUD_RADIUS = 28072.0f;
// A texture coordinate step of 1 spans the disc's diameter.
constexpr float ENV_CLOUD_SPAN = 56144.0f;
// The eye fades a layer within this distance of its altitude.
constexpr float ENV_CLOUD_EYE_FADE = 500.0f;

struct EnvCloudLayers {
    HGrTexture masks[ENV_CLOUD_MASKS] = {};
    float maskAltitudes[ENV_CLOUD_MASKS] = {};
    // The drawn environments, a pair as the sky's.
    int32_t layers[ENV_LAYERS_MAX] = {};
    unsigned layerCount = ENV_LAYERS_INVALID;
    MathVec2 drift = {};
    Environment * env = nullptr;
    HGrGeoset disc = nullptr;
    HGrModel models[ENV_LAYERS_MAX] = {};
    TArray<EnvLayerWeight> weights{ ENV_LAYER_WEIGHT_GROWTH };
    uint32_t masked[ENV_LAYERS_MAX] = {};
    // The map rect the masks span.
    MathRect mapRect = {};
};

void EnvCloudsInit (EnvCloudLayers * layers, Environment * env, const MathRect & mapRect);
void EnvCloudsDestroy (EnvCloudLayers * layers);
// Once, when the environment is finished with a terrain.
void EnvCloudsBuildMasks (EnvCloudLayers * layers, ITerrain::Terrain * terrain);
void EnvCloudsAddWeight (EnvCloudLayers * layers, int32_t index, float weight);
void EnvCloudsNormalize (EnvCloudLayers * layers, float total);
void EnvCloudsUpdate (EnvCloudLayers * layers, float seconds, const MathVec3 & wind);
void EnvCloudsRender (EnvCloudLayers * layers, const MathVec3 & eye, TArray<HGrModel> * renderList);
void EnvCloudsInvalidate (EnvCloudLayers * layers);

// Inside the cloud layers.

// The disc's rings and triangles.
void IEnvCloudBuildDisc (EnvSkyVertex vertices[ENV_CLOUD_VERTICES], uint16_t indices[ENV_CLOUD_INDICES]);
// The mask's side for a terrain side of n vertices: half the power of two
// at or above n; 0 (no mask) under 2 vertices or below 4 texels.
unsigned IEnvCloudMaskSide (unsigned vertices);
// The terrain vertex a mask texel samples: the texels span the vertices
// edge to edge.
unsigned IEnvCloudMaskVertex (unsigned texel, unsigned side, unsigned vertices);
// The mask's alpha (0..1) over ground at altitude t (upwards) for a layer
// at altitude a with a fade band.
float IEnvCloudMaskAlpha (float t, float altitude, float fadeBand);
// The alpha a layer draws with for an eye at altitude z (downwards).
uint32_t IEnvCloudAlpha (float eyeZ, float altitude, float opacity, float weight);
