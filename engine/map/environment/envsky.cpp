/*
 * Builds, blends and submits the sky: a dome with a ramp and a cloud texture per layer, a second
 * cloud dome where shaders are available, and a sun quad. Weights come in through EnvSkyAddWeight
 * and EnvSkyNormalize before EnvSkyUpdate, which creates the models on its first run, keeps the
 * two heaviest layers and rebuilds the materials when the layers change. EnvSkyRender then sets
 * haze and scroll and appends the models to the render list. The shader and programMaterial flags
 * decide whether both work through shader constants, model colours or texture transforms.
 */
#include "engine/map/environment/envsky.h"

#include "engine/map/environment/env.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float TWO_PI = 6.2831855f;

struct Ring {
    float h, r, v;
};
// From the rim at height 0 up the wall to height 1, then inwards along the top to a single point.
// h and r are fractions of the dome's radius; v is the texture coordinate, which falls all the way
// to the centre.
constexpr Ring RINGS[ENV_SKY_RINGS] = {
    { 0, 1, 1 },
    { 0.03125f, 1, 0.96875f },
    { 0.0625f, 1, 0.9375f },
    { 0.125f, 1, 0.875f },
    { 0.25f, 1, 0.75f },
    { 1, 1, 0.25f },
    { 1, 0.5f, 0.125f },
    { 1, 0.25f, 0.0625f },
    { 1, 0.125f, 0.03125f },
    { 1, 0.0625f, 0.015625f },
    { 1, 0, 0.001953125f },
};

constexpr uint32_t DOME_LAYER = 4;
constexpr uint32_t SKY_MATERIAL_FLAGS = 0x1C0;
constexpr unsigned SKY_SORT = 3;
constexpr uint32_t SUN_OP = 7;
constexpr uint32_t SUN_TEXTURE_FLAGS = 0x180;
constexpr unsigned SUN_SORT = 4;
constexpr uint32_t PROGRAM_MATERIAL_FLAGS = 0xC0;
constexpr uint32_t SECOND_MATERIAL_FLAGS = 0x1C1;
constexpr unsigned SECOND_SORT = 7;
constexpr uint32_t PROGRAM_TEXTURE_FLAGS = 0x300;
constexpr uint32_t SECOND_FRAME_BLEND = 11;

const char * const CONSTANT_NAMES[ENV_SKY_CONSTANTS] = { "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "skyCloudScroll1", "skyHazeScale", "skyCloudScroll2", "grFogColor", "skyBlendWeights0" };

// Without a device this is 0, so each capability test fails and the sky takes the plain layered
// materials.
uint32_t Caps () {
    return GrDeviceExists() ? GrDeviceGetMetric(nullptr, ENV_SKY_CAPS_METRIC) : 0;
}

void SetConstant (uint32_t id, float x, float y, float z, float w) {
    const float v[4] = { x, y, z, w };
    uint32_t words[4];
    std::memcpy(words, v, sizeof words);
    GrDeviceSetShaderConstant(nullptr, id, words);
}

// A material file of the sky's over the textures, with its one
// texture-transform index.
HGrMaterial FromData (bool second, unsigned n, unsigned count, const HGrTexture textures[], uint32_t flags) {
    const std::vector<uint8_t> & data = IEnvSkyCompiledData(second, n);
    const uint32_t transform = 0;
    return GrMaterialCreateFromData((unsigned)data.size(), data.data(), count, textures, 1, &transform, flags);
}

void CloseModel (HGrModel * model) {
    HandleCloseSafe(*model);
    *model = nullptr;
}

HGrTexture Duplicate (HGrTexture texture) {
    return texture ? GrTextureDuplicate(texture) : nullptr;
}

// Only a null name takes the fallback; either way the caller gets a handle of its own to close.
HGrTexture TextureOr (const EnvSkyDome * sky, const wchar_t name[]) {
    return name ? GrTextureCreateFromFile(name, 0) : Duplicate(sky->fallback);
}

// Names match without regard to case. The result points into the ramps array, so do not hold it
// across an ArrayAdd.
const EnvRamp * FindRamp (const EnvSkyDome * sky, const wchar_t name[]) {
    for (const EnvRamp & r : sky->ramps)
        if (!StrCmpI(r.name, name))
            return &r;
    return nullptr;
}

// A negative index stands for the global environment; others index envArray.
const EnvSky & SkyOf (const Environment * env, int32_t index) {
    return index < 0 ? env->global.settings.comp.sky : env->envArray[(unsigned)index]->settings.comp.sky;
}

// Materials of one or two layers, each a ramp under its first cloud
// texture.
HGrMaterial EnvSkyCreateMaterial (EnvSkyDome * sky, unsigned n, const HGrTexture ramps[], const HGrTexture clouds[]) {
    ASSERT(n == 1 || n == 2);
    ASSERT(ramps[0]);
    // Cleared first, so that every way out but the program material leaves it 0; EnvSkyUpdate and
    // EnvSkyRender read it to choose how they fade and scroll the dome.
    sky->programMaterial = 0;
    if (sky->shader) {
        const HGrTexture textures[4] = { ramps[0], clouds[0], n == 2 ? ramps[1] : nullptr, n == 2 ? clouds[1] : nullptr };
        if (!(Caps() & ENV_SKY_CAPS_PROGRAMS))
            return FromData(false, n, 2 * n, textures, PROGRAM_MATERIAL_FLAGS);
        const unsigned count = 2 * n;
        const uint32_t flags[4] = { PROGRAM_TEXTURE_FLAGS, PROGRAM_TEXTURE_FLAGS, PROGRAM_TEXTURE_FLAGS, PROGRAM_TEXTURE_FLAGS };
        const uint32_t blend = 0;
        HGrMaterial material = GrMaterialCreateProgram(1, &sky->programs[ENV_SKY_PROGRAM_DOME_ONE + n - 1], &sky->programs[ENV_SKY_PROGRAM_DOME_VERTEX], &count, textures, flags, nullptr, nullptr, &blend, PROGRAM_MATERIAL_FLAGS, SKY_SORT);
        if (material && GrDeviceValidateMaterial(nullptr, material)) {
            sky->programMaterial = 1;
            return material;
        }
        // A program material that the device rejects is dropped, and the plain layers below are
        // built from the same textures, which the caller still owns.
        HandleCloseSafe(material);
    }
    if (n == 1) {
        const HGrTexture textures[2] = { ramps[0], clouds[0] };
        const uint32_t ops[2] = { 0, 7 };
        const uint32_t flags[2] = { 0x300, 0xB00 };
        const int32_t arrays[2] = { 0, 0 };
        return GrMaterialCreate(2, textures, ops, flags, arrays, nullptr, SKY_MATERIAL_FLAGS, SKY_SORT);
    }
    const HGrTexture textures[4] = { ramps[0], clouds[0], ramps[1], clouds[1] };
    const uint32_t ops[4] = { 0, 7, 7, 7 };
    const uint32_t flags[4] = { 0x300, 0xB00, 0x312, 0xB12 };
    const int32_t arrays[4] = { 0, 0, 0, 0 };
    // Only the cloud entries name transform 0, the one EnvSkyRender scrolls; with -1 the ramps
    // stay put.
    const int32_t transforms[4] = { -1, 0, -1, 0 };
    return GrMaterialCreate(4, textures, ops, flags, arrays, transforms, SKY_MATERIAL_FLAGS, SKY_SORT);
}

// Runs after IEnvWeightsKeepTwo, since the arrays hold no more than ENV_LAYERS_MAX layers. Opens
// the textures of each layer, hands them to the new materials and closes its own handles at the
// end.
void EnvSkyRebuildMaterials (EnvSkyDome * sky) {
    const unsigned n = sky->weights.Count();
    ASSERT(n >= 1 && n <= ENV_LAYERS_MAX);
    HGrTexture ramps[ENV_LAYERS_MAX] = {}, clouds[ENV_LAYERS_MAX] = {}, seconds[ENV_LAYERS_MAX] = {};
    // Becomes 1 if any layer names a second cloud; otherwise EnvSkyRender leaves the second dome
    // out.
    sky->secondCloud = 0;
    for (unsigned i = 0; i < n; ++i) {
        const EnvSky & s = SkyOf(sky->env, sky->weights[i].index);
        const EnvRamp * ramp = s.ramp ? FindRamp(sky, s.ramp) : nullptr;
        ramps[i] = ramp ? Duplicate(ramp->texture) : TextureOr(sky, s.ramp);
        clouds[i] = TextureOr(sky, s.cloud1);
        seconds[i] = TextureOr(sky, s.cloud2);
        if (s.cloud2)
            sky->secondCloud = 1;
    }
    HGrMaterial material = EnvSkyCreateMaterial(sky, n, ramps, clouds);
    if (material && sky->dome)
        GrModelSetMaterialAll(sky->dome, material);
    HandleCloseSafe(material);
    if (sky->secondDome) {
        ASSERT(sky->shader);
        HGrMaterial second = nullptr;
        if (!(Caps() & ENV_SKY_CAPS_PROGRAMS)) {
            second = FromData(true, n, n, seconds, SECOND_MATERIAL_FLAGS);
        } else {
            const uint32_t flags[2] = { PROGRAM_TEXTURE_FLAGS, PROGRAM_TEXTURE_FLAGS }, blend = SECOND_FRAME_BLEND;
            second = GrMaterialCreateProgram(1, &sky->programs[ENV_SKY_PROGRAM_SECOND_ONE + n - 1], &sky->programs[ENV_SKY_PROGRAM_SECOND_VERTEX], &n, seconds, flags, nullptr, nullptr, &blend, SECOND_MATERIAL_FLAGS, SECOND_SORT);
        }
        if (second)
            GrModelSetMaterialAll(sky->secondDome, second);
        HandleCloseSafe(second);
    }
    for (unsigned i = 0; i < n; ++i) {
        HandleCloseSafe(ramps[i]);
        HandleCloseSafe(clouds[i]);
        HandleCloseSafe(seconds[i]);
    }
}

void EnvSkyBuildSun (EnvSkyDome * sky, const EnvSky & s, const MathVec3 & sunDirection) {
    // Closed before the checks, so that a sky without a sun ends up with no model.
    CloseModel(&sky->sun);
    if (!s.sun || s.sunSize == 0.0f)
        return;
    const float half = s.sunSize * ENV_SUN_SCALE;
    EnvSkyVertex vertices[4];
    // The sun stands where its light comes from, hence the reversed direction: at sun angle 0 the
    // light runs along (1, 0, 0) and the quad's centre is at (-builtRadius, 0, 0). builtRadius
    // keeps it on the dome as built, even if radius has changed since.
    IEnvSkyBuildSunQuad(sky->builtRadius, half, half, { -sunDirection.x, -sunDirection.y, -sunDirection.z }, vertices);
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, ENV_SKY_FVF, vertices, 6, indices, 0);
    HGrTexture texture = GrTextureCreateFromFile(s.sun, 0);
    const uint32_t flags = SUN_TEXTURE_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &SUN_OP, &flags, nullptr, nullptr, SKY_MATERIAL_FLAGS, SUN_SORT);
    if (geoset && material) {
        sky->sun = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        if (sky->sun) {
            GrModelSetLayer(sky->sun, DOME_LAYER);
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            GrModelSetTransform(sky->sun, 0);
            GrTransformPop(GR_TRANSFORM_WORLD);
        }
    }
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    HandleCloseSafe(geoset);
}

void EnvSkyLoadRamps (EnvSkyDome * sky) {
    ASSERT(sky->fallback);
    EnvSkyLoadRamp(sky, sky->env->global.settings.comp.sky.ramp);
    for (const EnvRecord * rec : sky->env->envArray)
        if (rec->settings.mask & ENV_COMP_SKY)
            EnvSkyLoadRamp(sky, rec->settings.comp.sky.ramp);
}

void EnvSkyBuild (EnvSkyDome * sky, const EnvComponents & current, const MathVec3 & sunDirection) {
    sky->builtRadius = sky->radius;
    // Set even if a model below cannot be made, so the build is tried once and not on every
    // update.
    sky->built = 1;
    const uint32_t black = 0;
    sky->fallback = GrTextureCreateSolid(&black);
    EnvSkyVertex vertices[ENV_SKY_VERTICES];
    uint16_t indices[ENV_SKY_INDICES];
    IEnvSkyBuildDome(sky->radius, vertices, indices);
    HGrGeoset geoset = GrGeosetCreate(ENV_SKY_VERTICES, ENV_SKY_FVF, vertices, ENV_SKY_INDICES, indices, 0);
    // All bits of the mask are needed. The flag must be set before the second dome, the programs
    // and the ramps, which depend on it.
    sky->shader = (Caps() & ENV_SKY_CAPS_SHADERS) == ENV_SKY_CAPS_SHADERS;
    HGrMaterial placeholder = GrMaterialCreateSolid(&black);
    if (geoset && placeholder) {
        sky->dome = GrModelCreate(1, &geoset, &placeholder, nullptr, nullptr);
        if (sky->shader)
            sky->secondDome = GrModelCreate(1, &geoset, &placeholder, nullptr, nullptr);
    }
    HandleCloseSafe(placeholder);
    HandleCloseSafe(geoset);
    if (sky->shader) {
        for (unsigned p = 0; p < ENV_SKY_PROGRAMS; ++p) {
            unsigned bytes = 0;
            const uint32_t * code = IEnvSkyProgramCode(p, &bytes);
            sky->programs[p] = GrMaterialProgramCreate(p < ENV_SKY_PROGRAM_SECOND_VERTEX ? 0 : 1, bytes, code, ENV_SKY_CONSTANTS, CONSTANT_NAMES);
        }
    }
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    for (HGrModel model : { sky->dome, sky->secondDome }) {
        if (model) {
            GrModelSetLayer(model, DOME_LAYER);
            GrModelSetTransform(model, 0);
        }
    }
    GrTransformPop(GR_TRANSFORM_WORLD);
    if (sky->shader) {
        sky->hazeId = GrMaterialConstantGetId("skyHazeScale");
        sky->blendId[0] = GrMaterialConstantGetId("skyBlendWeights0");
        sky->blendId[1] = GrMaterialConstantGetId("skyBlendWeights1");
        sky->scrollId[0] = GrMaterialConstantGetId("skyCloudScroll1");
        sky->scrollId[1] = GrMaterialConstantGetId("skyCloudScroll2");
    }
    EnvSkyBuildSun(sky, current.sky, sunDirection);
    EnvSkyLoadRamps(sky);
}

} // namespace

// Merges repeats, so an index appears once in the list: adding 0.25 twice for index 2 leaves one
// entry of 0.5.
void IEnvWeightsAdd (TArray<EnvLayerWeight> * list, int32_t index, float weight) {
    for (EnvLayerWeight & e : *list) {
        if (e.index == index) {
            e.weight += weight;
            return;
        }
    }
    list->ArrayAdd({ index, weight });
}

// total must not be 0, as it is divided by: weights 1 and 3 with a total of 4 become 0.25 and
// 0.75.
void IEnvWeightsNormalize (TArray<EnvLayerWeight> * list, float total) {
    const float k = 1.0f / total;
    for (EnvLayerWeight & e : *list)
        e.weight *= k;
}

// Sorts the heaviest first; equal weights keep their order, so a tie does not swap layers. Weights
// 0.2, 0.5 and 0.3 become 0.5 and 0.3, then 0.5 / 0.8 = 0.625 and 0.375. Lists of one or two
// entries are not rescaled.
void IEnvWeightsKeepTwo (TArray<EnvLayerWeight> * list) {
    if (list->Count() > 1)
        std::stable_sort(list->begin(), list->end(), [] (const EnvLayerWeight & a, const EnvLayerWeight & b) { return a.weight > b.weight; });
    if (list->Count() > ENV_LAYERS_MAX) {
        list->ArrayTruncate(ENV_LAYERS_MAX);
        const float sum = (*list)[0].weight + (*list)[1].weight;
        IEnvWeightsNormalize(list, sum);
    }
}

void IEnvSkyBuildDome (float radius, EnvSkyVertex vertices[ENV_SKY_VERTICES], uint16_t indices[ENV_SKY_INDICES]) {
    for (unsigned i = 0; i < ENV_SKY_RINGS; ++i) {
        const Ring & ring = RINGS[i];
        // Darkest at the rim and brighter towards the top, never below 1. A ring with v = 0.25
        // gets 0.75 * 0.75 * 255 = 143.4, cut to 143, in all three channels.
        const float g = std::max((1.0f - ring.v) * (1.0f - ring.v) * 255.0f, 1.0f);
        const uint32_t grey = (uint32_t)g;
        const uint32_t color = 0xFF000000u | grey << 16 | grey << 8 | grey;
        for (unsigned k = 0; k < ENV_SKY_RING_VERTICES; ++k) {
            // Dividing by 23 closes the circle: k = 23 lands on the position of k = 0 but with u 0
            // instead of 1, so the texture runs round once without a jump. Up is negative z.
            const float a = (float)k / 23.0f * TWO_PI;
            vertices[i * ENV_SKY_RING_VERTICES + k] = { { std::cos(a) * ring.r * radius, std::sin(a) * ring.r * radius, -ring.h * radius }, color, 1.0f - (float)k / 23.0f, ring.v };
        }
    }
    unsigned n = 0;
    for (unsigned i = 0; i + 1 < ENV_SKY_RINGS; ++i) {
        for (unsigned k = 0; k + 1 < ENV_SKY_RING_VERTICES; ++k) {
            auto at = [] (unsigned ring, unsigned vertex) { return (uint16_t)(ring * ENV_SKY_RING_VERTICES + vertex); };
            const uint16_t tri[6] = { at(i, k), at(i + 1, k + 1), at(i, k + 1), at(i, k), at(i + 1, k), at(i + 1, k + 1) };
            for (uint16_t v : tri)
                indices[n++] = v;
        }
    }
    ASSERT(n == ENV_SKY_INDICES);
}

// d is the unit direction to the centre; w and h are half the width and height. For d = (-1, 0,
// 0), right is (0, 1, 0) and up is (0, 0, -1), so the corners run top left, top right, bottom
// left, bottom right.
void IEnvSkyBuildSunQuad (float radius, float w, float h, const MathVec3 & d, EnvSkyVertex vertices[4]) {
    const MathVec3 c = MathScale3(d, radius);
    MathVec3 right;
    MathNormalizeCopy3(&right, { d.y, -d.x, 0.0f });
    MathVec3 up;
    MathNormalizeCopy3(&up, MathCross3(d, right));
    const MathVec3 r = MathScale3(right, w), u = MathScale3(up, h);
    vertices[0] = { MathAdd3(MathSub3(c, r), u), 0xFFFFFFFF, 0, 0 };
    vertices[1] = { MathAdd3(MathAdd3(c, r), u), 0xFFFFFFFF, 1, 0 };
    vertices[2] = { MathSub3(MathSub3(c, r), u), 0xFFFFFFFF, 0, 1 };
    vertices[3] = { MathSub3(MathAdd3(c, r), u), 0xFFFFFFFF, 1, 1 };
}

void EnvSkyInit (EnvSkyDome * sky, Environment * env, float radius) {
    sky->env = env;
    sky->radius = radius;
}

void EnvSkyDestroy (EnvSkyDome * sky) {
    CloseModel(&sky->dome);
    CloseModel(&sky->secondDome);
    CloseModel(&sky->sun);
    for (HGrMaterialProgram & p : sky->programs) {
        HandleCloseSafe(p);
        p = nullptr;
    }
    HandleCloseSafe(sky->fallback);
    sky->fallback = nullptr;
    // Each entry owns its texture and its copied name, so both go before the array is emptied.
    for (EnvRamp & r : sky->ramps) {
        HandleCloseSafe(r.texture);
        MemFree(r.name);
    }
    sky->ramps.ArraySetAlloc(0, 0);
    sky->weights.ArraySetAlloc(0, 0);
    sky->built = 0;
}

void EnvSkyLoadRamp (EnvSkyDome * sky, const wchar_t name[]) {
    if (!name || FindRamp(sky, name))
        return;
    const unsigned chars = StrLen(name) + 1;
    auto * copy = static_cast<wchar_t *>(MemAlloc(chars * sizeof(wchar_t), 0, __FILE__, __LINE__));
    StrCopy(copy, name, chars);
    HGrTexture texture = nullptr;
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims = {};
    unsigned levels = 0;
    // With shaders the file's texture is used as it is. Without them the image is converted to
    // RGB565 with a single level, and images under 4 by 4 are turned down.
    if (sky->shader) {
        texture = GrTextureCreateFromFile(name, 0);
    } else if (GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels) && bits && dims.x >= 4 && dims.y >= 4) {
        void ** rgb = GrImageAlloc(GR_FORMAT_RGB565, { dims.x, dims.y }, 1, nullptr);
        GrImageBlt(rgb, nullptr, GR_FORMAT_RGB565, bits, nullptr, format, { dims.x, dims.y }, 1, 0);
        // The texture takes over rgb, so only the source image is freed below.
        texture = GrTextureCreate({ rgb, GR_FORMAT_RGB565, dims, 1, GR_TEXTURE_TRANSFER_OWNERSHIP });
    }
    GrImageFree(bits);
    // The fallback is stored under the name like a loaded ramp, so a bad file is not tried again.
    if (!texture)
        texture = Duplicate(sky->fallback);
    sky->ramps.ArrayAdd({ copy, texture });
}

void EnvSkyAddWeight (EnvSkyDome * sky, int32_t index, float weight) {
    IEnvWeightsAdd(&sky->weights, index, weight);
}

void EnvSkyNormalize (EnvSkyDome * sky, float total) {
    IEnvWeightsNormalize(&sky->weights, total);
}

// No real layer count equals this value, so the next EnvSkyUpdate rebuilds the materials even for
// the same layers.
void EnvSkyInvalidate (EnvSkyDome * sky) {
    sky->layerCount = ENV_LAYERS_INVALID;
}

// env->current still holds the earlier components here, and current the new ones; after the first
// build the sun is made again only when its size, texture or angle differs between the two.
void EnvSkyUpdate (EnvSkyDome * sky, float dt, Environment * env, const EnvComponents & current) {
    const MathVec3 & sunDirection = EnvLightsGetSunDirection(&env->lights);
    if (!sky->built) {
        ASSERT(sky->radius != 0.0f);
        EnvSkyBuild(sky, current, sunDirection);
    }
    const EnvSky & before = env->current.comp.sky;
    if (current.sky.sunSize != before.sunSize || current.sky.sun != before.sun || current.sunAngle != env->current.comp.sunAngle)
        EnvSkyBuildSun(sky, current.sky, sunDirection);

    ASSERT(sky->weights.Count());
    if (!sky->weights.Count())
        return;
    IEnvWeightsKeepTwo(&sky->weights);
    const unsigned n = sky->weights.Count();
    // Order counts as well: the same two layers in swapped places need new materials, because the
    // first weight belongs to the first pair of textures.
    bool same = n == sky->layerCount;
    for (unsigned i = 0; same && i < n; ++i)
        same = sky->layers[i] == sky->weights[i].index;
    if (!same) {
        EnvSkyRebuildMaterials(sky);
        sky->layerCount = n;
        for (unsigned i = 0; i < n; ++i)
            sky->layers[i] = sky->weights[i].index;
    }
    if (n == 2 && sky->shader) {
        SetConstant(sky->blendId[0], 0.0f, 0.0f, 0.0f, sky->weights[0].weight);
        SetConstant(sky->blendId[1], 0.0f, 0.0f, 0.0f, sky->weights[1].weight);
    }
    // Layer and compiled materials fade by the domes' colour.
    if (n == 2 && sky->dome && !sky->programMaterial) {
        // The colour carries the share of the second layer: a first weight of 0.75 gives c = 191
        // and notC = 64, and the multiplication copies that byte into all four, 0x40404040.
        const uint32_t c = (uint32_t)(sky->weights[0].weight * 255.0f);
        const uint32_t notC = ~c & 0xFF;
        sky->blendColor = notC * 0x01010101u;
        GrModelSetColor(sky->dome, &sky->blendColor);
        if (sky->secondDome)
            GrModelSetColor(sky->secondDome, &sky->blendColor);
    }
    // Scroll adds up over time at the speeds of the earlier components: speed 8 for a dt of 0.5
    // adds 0.125.
    sky->scroll[0] += before.scrollSpeed1 * dt / 32.0f;
    sky->scroll[1] += before.scrollSpeed2 * dt / 32.0f;
}

void EnvSkyRender (EnvSkyDome * sky, const EnvSky & current, TArray<HGrModel> * renderList) {
    if (!sky->dome)
        return;
    if (sky->shader) {
        const float falloff = current.hazeFalloff;
        // A falloff of 0 would divide by zero, so it takes a constant of its own; a falloff of 2
        // gives 0.25.
        SetConstant(sky->hazeId, falloff == 0.0f ? ENV_SKY_HAZE_NONE : 1.0f / (falloff * falloff), -current.hazeOffset, 0.0f, 0.0f);
    }
    // Turned into whole turns and cut to the fraction: a scroll of 9.42 is 1.5 turns and gives
    // 0.5. fmod keeps the sign, so a negative scroll gives a value between -1 and 0.
    const float s1 = std::fmod(sky->scroll[0] / TWO_PI, 1.0f);
    const float s2 = std::fmod(sky->scroll[1] / TWO_PI, 1.0f);
    if (sky->shader) {
        SetConstant(sky->scrollId[0], s1, 0.0f, 0.0f, 0.0f);
        if (sky->secondDome)
            SetConstant(sky->scrollId[1], s2, 0.0f, 0.0f, 0.0f);
    }
    // Layer and compiled materials scroll by the texture transform.
    if (!sky->programMaterial) {
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, { s1, 0.0f, 0.0f });
        GrModelSetTextureTransform(sky->dome, 0);
        if (sky->secondDome) {
            // Starts over from identity, or s1 would be added to the second dome's shift.
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { s2, 0.0f, 0.0f });
            GrModelSetTextureTransform(sky->secondDome, 0);
        }
        GrTransformPop(GR_TRANSFORM_TEXTURE);
    }
    renderList->ArrayAdd(sky->dome);
    if (sky->secondDome && sky->secondCloud) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // Both domes share one geometry, so the second is drawn smaller to stay inside the first:
        // a domeScale2 of 0.6 gives 0.8, and the cap of 0.95 limits the scale to 0.975.
        GrTransformScale(GR_TRANSFORM_WORLD, std::min(current.domeScale2, 0.95f) * 0.5f + 0.5f);
        GrModelSetTransform(sky->secondDome, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
        renderList->ArrayAdd(sky->secondDome);
    }
    if (sky->sun)
        renderList->ArrayAdd(sky->sun);
}
