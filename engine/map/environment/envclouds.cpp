/*
 * Draws the cloud layers as one shared disc mesh whose texture matrices tie the cloud image, and
 * optionally a terrain mask, to the map. EnvCloudsBuildMasks bakes the masks for the global and
 * local environments, then invalidates the layers so that models holding old masks get replaced.
 * EnvCloudsUpdate trims the weights to the strongest layers, rebuilds the models only when the
 * chosen environments change, and advances the shared drift. EnvCloudsRender pairs models with
 * weights by position, so the weights must not change between an update and the render that
 * follows it.
 */
#include "engine/map/environment/envclouds.h"

#include "engine/map/environment/env.h"
#include "engine/map/terrain/terrain.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr uint32_t CLOUD_LAYER = 4;
// Both material builders pass the same flags and sort value, so falling back from masked to plain
// changes only the stages.
constexpr uint32_t CLOUD_MATERIAL_FLAGS = 0xC0;
constexpr unsigned CLOUD_SORT = 8;

// A negative index selects the global environment; any other must be a valid position in envArray.
// The reference points into the environment's own settings, so it lasts no longer than they do.
const EnvClouds & CloudsOf (const Environment * env, int32_t index) {
    return index < 0 ? env->global.settings.comp.clouds : env->envArray[(unsigned)index]->settings.comp.clouds;
}

HGrMaterial MaskedMaterial (HGrTexture cloud, HGrTexture mask) {
    const uint32_t bufferOp = 7;
    const unsigned stages = 3;
    const uint32_t args[3] = { 0x23, 3, 8 };
    const HGrTexture textures[3] = { cloud, mask, nullptr };
    const uint32_t colorOps[3] = { 0xD, 0xD, 0x10 };
    const uint32_t alphaOps[3] = { 0xD, 0xD, 0xD };
    const uint32_t flags[3] = { 0xE00, 0x980, 0 };
    // Both textured stages read the same coordinates, as the disc has one pair per vertex. They
    // differ by transform slot: 0 for the drifting cloud, 1 for the mask, matching the slots
    // EnvCloudsRender sets.
    const int32_t arrays[3] = { 0, 0, 0 };
    const int32_t transforms[3] = { 0, 1, -1 };
    return GrMaterialCreatePasses(1, &bufferOp, &stages, 3, args, textures, colorOps, alphaOps, flags, arrays, transforms, CLOUD_MATERIAL_FLAGS, CLOUD_SORT);
}

HGrMaterial PlainMaterial (HGrTexture cloud) {
    const uint32_t bufferOp = 7;
    const unsigned stages = 2;
    const uint32_t args[2] = { 0x23, 8 };
    const HGrTexture textures[2] = { cloud, nullptr };
    const uint32_t colorOps[2] = { 0xD, 0x10 };
    const uint32_t alphaOps[2] = { 0xD, 0xD };
    const uint32_t flags[2] = { 0xE00, 0 };
    const int32_t arrays[2] = { 0, 0 };
    const int32_t transforms[2] = { 0, -1 };
    return GrMaterialCreatePasses(1, &bufferOp, &stages, 2, args, textures, colorOps, alphaOps, flags, arrays, transforms, CLOUD_MATERIAL_FLAGS, CLOUD_SORT);
}

HGrTexture IEnvCloudBuildMask (float altitude, float fadeBand, ITerrain::Terrain * terrain) {
    TerrainVertexRect rect;
    TerrainGetVertexBounds(&rect, terrain);
    const unsigned vw = rect.x1 - rect.x0, vh = rect.y1 - rect.y0;
    // The sides are chosen separately, so the mask need not be square. If either is too small
    // there is no mask, and the layer later falls back to the plain material.
    const unsigned w = IEnvCloudMaskSide(vw), h = IEnvCloudMaskSide(vh);
    if (!w || !h)
        return nullptr;
    const Coord2u dims = { w, h };
    void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 0, nullptr);
    auto * texels = static_cast<uint32_t *>(argb[0]);
    TileGridIter it = TerrainGetHeightIter(terrain, rect);
    for (unsigned j = 0; j < h; ++j) {
        for (unsigned i = 0; i < w; ++i) {
            // Each texel takes the height of one vertex, without blending neighbours.
            TileGridIterSeek(&it, rect.x0 + IEnvCloudMaskVertex(i, w, vw), rect.y0 + IEnvCloudMaskVertex(j, h, vh));
            // Terrain heights grow downwards while cloud altitudes grow upwards, hence the
            // negation. The colour stays white so that only alpha carries the mask.
            const float alpha = IEnvCloudMaskAlpha(-*it.cur, altitude, fadeBand);
            texels[j * w + i] = (uint32_t)(alpha * 255.0f) << 24 | 0x00FFFFFF;
        }
    }
    // The mips are made while the image is still uncompressed and before argb is freed; the
    // texture is created with the full level count.
    GrImageBuildMips(argb, nullptr, GR_FORMAT_ARGB8888, dims, 1, 0, 0.5f);
    const uint32_t levels = GrImageGetLevelCount(dims);
    void ** dxt = GrImageAlloc(GR_FORMAT_DXT5, dims, 0, nullptr);
    GrImageBlt(dxt, nullptr, GR_FORMAT_DXT5, argb, nullptr, GR_FORMAT_ARGB8888, dims, 0, 0);
    GrImageFree(argb);
    // Ownership of the DXT5 image passes to the texture here, so only the ARGB image is freed in
    // this function.
    return GrTextureCreate({ dxt, GR_FORMAT_DXT5, { w, h }, levels, GR_TEXTURE_TRANSFER_OWNERSHIP });
}

void IEnvCloudAddMask (EnvCloudLayers * layers, const EnvRecord & rec, ITerrain::Terrain * terrain) {
    const EnvClouds & c = rec.settings.comp.clouds;
    // A record whose clouds come from pool entry 0 has its mask bit clear and adds nothing. The
    // global always has the bit set by the import.
    if (!(rec.settings.mask & ENV_COMP_CLOUDS) || !c.texture || c.fadeBand == 0.0f)
        return;
    for (unsigned i = 0; i < ENV_CLOUD_MASKS; ++i) {
        if (layers->masks[i]) {
            // Masks are shared by exact altitude, so a later record at the same altitude uses the
            // first one's mask whatever its own fadeBand.
            if (layers->maskAltitudes[i] == c.altitude)
                return;
            continue;
        }
        layers->maskAltitudes[i] = c.altitude;
        layers->masks[i] = IEnvCloudBuildMask(c.altitude, c.fadeBand, terrain);
        return;
    }
    LogMsg(1, "Maps can have a maximum of %d cloud alpha textures.", (int)ENV_CLOUD_MASKS);
}

void IEnvCloudsRebuildModels (EnvCloudLayers * layers) {
    if (!layers->disc) {
        EnvSkyVertex vertices[ENV_CLOUD_VERTICES];
        uint16_t indices[ENV_CLOUD_INDICES];
        IEnvCloudBuildDisc(vertices, indices);
        layers->disc = GrGeosetCreate(ENV_CLOUD_VERTICES, ENV_SKY_FVF, vertices, ENV_CLOUD_INDICES, indices, 0);
    }
    // The old models are set aside and closed only once the new ones are built. Clearing the slots
    // first means a layer skipped below leaves a null model, which EnvCloudsRender passes over.
    HGrModel aside[ENV_LAYERS_MAX] = { layers->models[0], layers->models[1] };
    layers->models[0] = layers->models[1] = nullptr;
    for (unsigned i = 0; i < layers->weights.Count() && i < ENV_LAYERS_MAX; ++i) {
        layers->masked[i] = 0;
        const EnvClouds & c = CloudsOf(layers->env, layers->weights[i].index);
        if (!c.texture || !layers->disc)
            continue;
        HGrTexture texture = GrTextureCreateFromFile(c.texture, 0);
        HGrMaterial material = nullptr;
        // Unused slots hold altitude 0, so a layer at altitude 0 can match one; the null test on
        // the mask then leaves it to the plain material.
        for (unsigned m = 0; m < ENV_CLOUD_MASKS; ++m) {
            if (layers->maskAltitudes[m] != c.altitude)
                continue;
            if (layers->masks[m]) {
                material = MaskedMaterial(texture, layers->masks[m]);
                // A device may refuse the three-stage material. The layer is then drawn without
                // terrain cutting rather than dropped, and masked stays 0 so that no mask
                // transform is set.
                if (material && GrDeviceValidateMaterial(nullptr, material)) {
                    layers->masked[i] = 1;
                } else {
                    HandleCloseSafe(material);
                    material = nullptr;
                }
            }
            break;
        }
        if (!material) {
            material = PlainMaterial(texture);
            if (material && !GrDeviceValidateMaterial(nullptr, material)) {
                HandleClose(material);
                material = nullptr;
            }
        }
        if (material) {
            layers->models[i] = GrModelCreate(1, &layers->disc, &material, nullptr, nullptr);
            if (layers->models[i])
                GrModelSetLayer(layers->models[i], CLOUD_LAYER);
        }
        // These are the local handles only; the disc and the masks stay with the layers for later
        // rebuilds.
        HandleCloseSafe(material);
        HandleCloseSafe(texture);
    }
    for (HGrModel m : aside)
        HandleCloseSafe(m);
}

} // namespace

void IEnvCloudBuildDisc (EnvSkyVertex vertices[ENV_CLOUD_VERTICES], uint16_t indices[ENV_CLOUD_INDICES]) {
    for (unsigned r = 0; r < ENV_CLOUD_RINGS; ++r) {
        const float f = (float)r / 6.0f;
        // Alpha falls with the square of the radius: 255 at the centre, 191 on ring 3 (f = 0.5)
        // and 0 at the rim, so the disc has no visible edge.
        const uint32_t alpha = (uint32_t)((1.0f - f * f) * 255.0f);
        for (unsigned k = 0; k < ENV_CLOUD_RING_VERTICES; ++k) {
            // Dividing by 23 puts the last of the 24 vertices on top of the first, which closes
            // the circle without wrapping indices.
            const float a = (float)k / 23.0f * TWO_PI;
            vertices[r * ENV_CLOUD_RING_VERTICES + k] = { { f * ENV_CLOUD_RADIUS * std::cos(a), f * ENV_CLOUD_RADIUS * std::sin(a), 0.0f }, alpha << 24 | 0x00FFFFFF, f * 0.5f * std::cos(a), f * 0.5f * std::sin(a) };
        }
    }
    unsigned n = 0;
    // Six bands of 23 quads give 6 * 23 * 6 = 828 indices, two triangles to a quad.
    for (unsigned i = 0; i + 1 < ENV_CLOUD_RINGS; ++i) {
        for (unsigned k = 0; k + 1 < ENV_CLOUD_RING_VERTICES; ++k) {
            auto at = [] (unsigned ring, unsigned vertex) { return (uint16_t)(ring * ENV_CLOUD_RING_VERTICES + vertex); };
            const uint16_t tri[6] = { at(i, k), at(i + 1, k + 1), at(i, k + 1), at(i, k), at(i + 1, k), at(i + 1, k + 1) };
            for (uint16_t v : tri)
                indices[n++] = v;
        }
    }
    ASSERT(n == ENV_CLOUD_INDICES);
}

unsigned IEnvCloudMaskSide (unsigned vertices) {
    if (vertices < 2)
        return 0;
    // For 97 vertices p stops at 128 and the side is 64; 5 vertices give 4, while 4 vertices give
    // 2, which is too small and returns 0.
    unsigned p = 1;
    while (p < vertices)
        p <<= 1;
    return p / 2 >= 4 ? p / 2 : 0;
}

unsigned IEnvCloudMaskVertex (unsigned texel, unsigned side, unsigned vertices) {
    // The last texel lands exactly on the last vertex: with side 64 and 97 vertices, texel 63
    // gives 63 * 96 / 63 = 96 and texel 31 gives 47. The product is 64-bit so that it can't
    // overflow.
    return side > 1 ? (unsigned)((uint64_t)texel * (vertices - 1) / (side - 1)) : 0;
}

float IEnvCloudMaskAlpha (float t, float altitude, float fadeBand) {
    // With altitude 1000 and fadeBand 0.25 the band is 500 deep and starts at 500. Ground at 750
    // gives 0.5, and ground at 1000 or higher gives 0.
    const float band = 2.0f * altitude * fadeBand;
    const float low = altitude - band;
    if (t <= low)
        return 1.0f;
    // No band: the layer is cut off sharply above its low edge.
    if (!(band > 0.0f))
        return 0.0f;
    const float x = (t - low) / band;
    return x > 1.0f ? 0.0f : 1.0f - x;
}

uint32_t IEnvCloudAlpha (float eyeZ, float altitude, float opacity, float weight) {
    // The distance is squared for a soft fade: an eye 250 units above or below the layer gives f =
    // 0.5, and at full opacity and weight an alpha of 63.
    const float f = std::min(1.0f, std::fabs(-eyeZ - altitude) / ENV_CLOUD_EYE_FADE);
    return (uint32_t)(f * f * opacity * weight * 255.0f);
}

// Only stores the links; env is borrowed and must outlive the layers. Masks and models come later,
// from EnvCloudsBuildMasks and EnvCloudsUpdate.
void EnvCloudsInit (EnvCloudLayers * layers, Environment * env, const MathRect & mapRect) {
    layers->env = env;
    layers->mapRect = mapRect;
}

// Handles are nulled as they are closed, so a second call finds nothing left to close.
void EnvCloudsDestroy (EnvCloudLayers * layers) {
    for (HGrTexture & m : layers->masks) {
        HandleCloseSafe(m);
        m = nullptr;
    }
    for (HGrModel & m : layers->models) {
        HandleCloseSafe(m);
        m = nullptr;
    }
    HandleCloseSafe(layers->disc);
    layers->disc = nullptr;
    layers->weights.ArraySetAlloc(0, 0);
}

void EnvCloudsBuildMasks (EnvCloudLayers * layers, ITerrain::Terrain * terrain) {
    for (unsigned i = 0; i < ENV_CLOUD_MASKS; ++i) {
        layers->maskAltitudes[i] = 0.0f;
        HandleCloseSafe(layers->masks[i]);
        layers->masks[i] = nullptr;
    }
    // The global goes first, so it gets a slot even when the locals use more altitudes than there
    // are slots.
    IEnvCloudAddMask(layers, layers->env->global, terrain);
    for (const EnvRecord * rec : layers->env->envArray)
        IEnvCloudAddMask(layers, *rec, terrain);
    EnvCloudsInvalidate(layers);
}

void EnvCloudsAddWeight (EnvCloudLayers * layers, int32_t index, float weight) {
    IEnvWeightsAdd(&layers->weights, index, weight);
}

void EnvCloudsNormalize (EnvCloudLayers * layers, float total) {
    IEnvWeightsNormalize(&layers->weights, total);
}

void EnvCloudsInvalidate (EnvCloudLayers * layers) {
    layers->layerCount = ENV_LAYERS_INVALID;
}

void EnvCloudsUpdate (EnvCloudLayers * layers, float dt, const MathVec3 & wind) {
    // Must come before the count is taken: the layers array written below has room for
    // ENV_LAYERS_MAX entries only.
    IEnvWeightsKeepTwo(&layers->weights);
    const unsigned n = layers->weights.Count();
    bool same = n == layers->layerCount;
    // Only the indices and their order are compared. A change of weight alone needs no new models,
    // since it reaches the draw through alpha.
    for (unsigned i = 0; same && i < n; ++i)
        same = layers->layers[i] == layers->weights[i].index;
    if (!same) {
        layers->layerCount = n;
        for (unsigned i = 0; i < n; ++i)
            layers->layers[i] = layers->weights[i].index;
        IEnvCloudsRebuildModels(layers);
    }
    float speed = 0.0f;
    // The speeds blend by weight: 0.75 at 0.4 and 0.25 at 0.8 give 0.5. Drift accumulates and is
    // not reset when the environments change, so the clouds don't jump.
    for (const EnvLayerWeight & e : layers->weights)
        speed += e.weight * CloudsOf(layers->env, e.index).driftSpeed;
    layers->drift.x += speed * dt * wind.x * 0.01f;
    layers->drift.y += speed * dt * wind.y * 0.01f;
}

void EnvCloudsRender (EnvCloudLayers * layers, const MathVec3 & eye, TArray<HGrModel> * renderList) {
    const MathRect & r = layers->mapRect;
    for (unsigned i = 0; i < layers->weights.Count() && i < ENV_LAYERS_MAX; ++i) {
        const EnvClouds & c = CloudsOf(layers->env, layers->weights[i].index);
        HGrModel model = layers->models[i];
        if (!c.texture || !model)
            continue;
        const uint32_t alpha = IEnvCloudAlpha(eye.z, c.altitude, c.opacity, layers->weights[i].weight);
        if (!alpha)
            continue;
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        const float s = c.tiling;
        // The disc's world transform carries no eye x or y, so the eye's movement enters here as a
        // texture offset and the clouds stay fixed to the map instead of following the eye.
        const float u = layers->drift.x + eye.x / ENV_CLOUD_SPAN, v = layers->drift.y + eye.y / ENV_CLOUD_SPAN;
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { s, s, 0.0f }, { u * s, v * s, 0.0f });
        GrModelSetTextureTransform(model, 0);
        // The rect test also keeps the divisions below from dividing by zero.
        if (layers->masked[i] && r.x1 > r.x0 && r.y1 > r.y0) {
            const float w = r.x1 - r.x0, h = r.y1 - r.y0;
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            // Maps the disc to 0..1 across the map rect, with v flipped so that it is 0 at y1.
            // With x from -10000 to 10000 and the eye at x = 0, the disc's centre samples u = 0.5.
            GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { ENV_CLOUD_SPAN / w, -ENV_CLOUD_SPAN / h, 0.0f }, { (eye.x - r.x0) / w, 1.0f - (eye.y - r.y0) / h, 0.0f });
            GrModelSetTextureTransform(model, 1);
        }
        GrTransformPop(GR_TRANSFORM_TEXTURE);
        const uint32_t color = alpha << 24 | 0x00FFFFFF;
        GrModelSetSubmodelColor(model, 0, &color);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, { 0.0f, 0.0f, -c.altitude });
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
        renderList->ArrayAdd(model);
    }
}
