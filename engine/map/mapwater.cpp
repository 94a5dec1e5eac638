/*
 * Animates the water level and keeps one disc model of the water surface ready for drawing, in one
 * of five techniques from a scrolling pattern up to a reflection with fresnel and highlight.
 * MapWaterUpdate drives it: it moves the wave phases, derives the level, lets MapWaterBuild make
 * whatever is missing or outdated, and then has MapWaterUpdateModel set the transforms, shader
 * constants and colours. The setters store a value and drop the built objects, so their effect
 * shows at the next update. That update also tells the caller whether a reflection is wanted,
 * which MapWaterRenderReflection then draws into the target the materials sample.
 */
#include "engine/map/mapwater.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr unsigned METRIC_CAPS = 19;
constexpr unsigned METRIC_VIDEO_MEMORY = 25;
// Colour of a noise layer that has no file name; see FileOrSolid.
constexpr uint32_t NOISE_SOLID = 0xff808080;
constexpr uint32_t PATTERN_SOLID = 0xff000000;
constexpr uint32_t COLOR_TEXTURE_FLAGS = GR_TEXTURE_ENABLE_MODIFICATION;
constexpr uint32_t MODEL_LAYER = 7;
constexpr uint32_t MATERIAL_FLAGS = 0xC0;
// Drawn with the sky dome.
constexpr unsigned SORT_ORDER = 3;
// Technique 1's stages: the reflection under a noise layer, tinted by the
// water colour.
constexpr uint32_t REFLECT_OPS[3] = { 0, 4, 7 };
// Indices of the model's texture transforms, one per stage, with -1 for a stage that has none.
// They must agree with TEX_REFLECTION and TEX_NOISE below, the slots MapWaterUpdateModel fills.
constexpr int32_t REFLECT_TRANSFORMS[3] = { 1, 2, -1 };
constexpr uint32_t REFLECT_FLAGS[3] = { GR_TEXFLAG_TRANSFORM, GR_TEXFLAG_TRANSFORM, 0 };
constexpr unsigned TEX_PATTERN = 0;
constexpr unsigned TEX_REFLECTION = 1;
constexpr unsigned TEX_NOISE = 2;
// Shares slot 2 with the noise: a model is built for one technique, and no technique uses both.
constexpr unsigned TEX_PERTURBATION = 2;
constexpr unsigned TEX_SUN = 3;
// Texture flags: clamped in u and v.
constexpr uint32_t TEX_CLAMP = 0x180;

// What each technique keeps of the reflection target, the colour texture,
// the noise layers, the perturbation, fresnel and specular textures.
struct Keeps {
    bool reflection, colour, noise, perturbation, fresnel, specular;
};
// Indexed by technique. A row must keep each texture that its technique's material samples,
// because a resized reflection target rebuilds the materials from the kept textures without
// loading anything. The pattern texture has no column and stays until the next Drop.
constexpr Keeps KEEPS[MAP_WATER_TECHNIQUES] = {
    { false, false, false, false, false, false },
    { true, true, true, false, false, false },
    { true, true, false, true, false, false },
    { true, false, false, true, true, false },
    { true, false, false, true, true, true },
};

void Close (HGrTexture * texture) {
    HandleCloseSafe(*texture);
    *texture = nullptr;
}

// Stores a texture name, or an empty one when the name is null or does not fit with its
// terminator. An empty name later selects the solid or generated texture, so a name is never cut
// short into that of another file.
void SetName (wchar_t dst[MAP_WATER_NAME_CHARS], const wchar_t name[]) {
    dst[0] = 0;
    if (!name)
        return;
    if (StrLen(name) >= MAP_WATER_NAME_CHARS) {
        LogMsg(2, "Water texture name too long: %.64S", name);
        return;
    }
    StrCopy(dst, name, MAP_WATER_NAME_CHARS);
}

void ReleaseMaterials (MapWater * water) {
    for (HGrMaterial & m : water->materials) {
        HandleCloseSafe(m);
        m = nullptr;
    }
}

// Close leaves each handle null, so releasing twice does no harm. The size goes back to 0 along
// with the target it described.
void ReleaseTextures (MapWater * water) {
    Close(&water->colourTexture);
    for (HGrTexture & t : water->noiseTextures)
        Close(&t);
    Close(&water->patternTexture);
    Close(&water->fresnelTexture);
    Close(&water->perturbationTexture);
    Close(&water->specularTexture);
    Close(&water->reflectionTarget);
    water->reflectionWidth = water->reflectionHeight = 0;
}

// Drops the model, materials and textures: the next update builds again.
void Drop (MapWater * water) {
    // The shader programs are not dropped: they depend on no setting, and MakePrograms reuses them
    // in the next build. The scroll offsets and the layer position stay too, so the animation goes
    // on where it was.
    HandleCloseSafe(water->model);
    water->model = nullptr;
    ReleaseMaterials(water);
    ReleaseTextures(water);
    water->technique = MAP_WATER_NONE;
}

// The largest power of two not above the value: 1080 gives 1024, and 1024 gives itself. Zero has
// no high bit, so the caller must rule it out first.
unsigned Pow2Below (unsigned value) {
    return 1u << MathHighBitPos(value);
}

HGrTexture FileOrSolid (const wchar_t name[], uint32_t solid) {
    return name[0] ? GrTextureCreateFromFile(name, 0) : GrTextureCreateSolid(&solid);
}

// Remakes the reflection target when the back buffer's size class
// changed; true when it was remade.
bool IMapWaterMakeReflectionTarget (MapWater * water) {
    HGrDevice device = nullptr;
    // The lowered quality is stored, not just used for this size, so later calls compute the small
    // target as well.
    if (water->m_reflectQuality == MAP_WATER_QUALITY_HIGH && GrDeviceGetMetric(device, METRIC_VIDEO_MEMORY) < MAP_WATER_HIGH_MEMORY)
        water->m_reflectQuality = MAP_WATER_QUALITY_LOW;
    unsigned w, h;
    IMapWaterReflectionSize(water->m_reflectQuality, GrDeviceGetMetric(device, GR_METRIC_WIDTH), GrDeviceGetMetric(device, GR_METRIC_HEIGHT), &w, &h);
    // The size alone does not prove that a target exists: MapWaterBuild closes an unused one
    // without clearing the size, and creation can fail. A null target is therefore tried again,
    // unless the wanted size is 0, where null is the right state.
    if (w == water->reflectionWidth && h == water->reflectionHeight && (water->reflectionTarget || !w))
        return false;
    Close(&water->reflectionTarget);
    water->reflectionWidth = w;
    water->reflectionHeight = h;
    // Losing the target counts as a change too, so that the caller gives up the materials that
    // sampled the old one.
    if (!w)
        return true;
    water->reflectionTarget = GrTextureCreateRenderTarget({ w, h }, false);
    if (water->reflectionTarget)
        GrDevicePreloadTextures(device, 1, &water->reflectionTarget);
    return true;
}

HGrMaterial PatternMaterial (const MapWater * water) {
    const uint32_t op = 0;
    const uint32_t flags = GR_TEXFLAG_TRANSFORM;
    const int32_t transform = TEX_PATTERN;
    return GrMaterialCreate(1, &water->patternTexture, &op, &flags, nullptr, &transform, MATERIAL_FLAGS, SORT_ORDER);
}

// One material per noise layer; the layers differ in nothing but the noise texture. Switching the
// model's material is what animates technique 1.
HGrMaterial ReflectMaterial (const MapWater * water, unsigned layer) {
    const HGrTexture textures[3] = { water->reflectionTarget, water->noiseTextures[layer], water->colourTexture };
    return GrMaterialCreate(3, textures, REFLECT_OPS, REFLECT_FLAGS, nullptr, REFLECT_TRANSFORMS, MATERIAL_FLAGS, SORT_ORDER);
}

// Technique 1's materials: the first validated on the device, then the
// rest. False (nothing kept) when the device refuses it.
bool BuildReflectMaterials (MapWater * water) {
    if (!water->reflectionTarget)
        return false;
    HGrMaterial first = ReflectMaterial(water, 0);
    // One validation stands for all layers, as the stages, flags and operations are the same in
    // each.
    if (!first || !GrDeviceValidateMaterial(nullptr, first)) {
        HandleCloseSafe(first);
        return false;
    }
    water->materials[0] = first;
    for (unsigned i = 1; i < MAP_WATER_LAYERS; ++i)
        water->materials[i] = ReflectMaterial(water, i);
    return true;
}

// Makes a texture from a generated image. The transfer flag hands the image memory to the texture,
// so it is not freed here; no image gives a null texture, which BuildShaderMaterial checks for.
HGrTexture ImageTexture (unsigned kind) {
    GrDims dims;
    uint32_t format;
    unsigned levels;
    void ** bits = IMapWaterMakeImage(kind, &dims, &format, &levels);
    return bits ? GrTextureCreate({ bits, format, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP }) : nullptr;
}

void MakePrograms (MapWater * water) {
    for (unsigned p = 0; p < MAP_WATER_PROGRAMS; ++p) {
        // Programs outlive Drop, so a rebuild creates just those that are still missing.
        if (water->programs[p])
            continue;
        unsigned bytes, count;
        const char * const * names;
        const uint32_t * code = IMapWaterProgramCode(p, &bytes, &count, &names);
        // The program type follows from the number: the vertex programs must be numbered below
        // MAP_WATER_PROGRAM_PIXEL_PERTURB and the pixel programs from there on.
        water->programs[p] = GrMaterialProgramCreate(p < MAP_WATER_PROGRAM_PIXEL_PERTURB ? 1 : 0, bytes, code, count, names);
    }
}

// A shader technique's material (2 to 4), validated on the device. False
// (nothing kept) when a texture is missing or the device refuses it.
bool BuildShaderMaterial (MapWater * water, unsigned technique) {
    const bool fresnel = technique >= 3;
    // The order is that of the stages: reflection, perturbation, then the fresnel table for
    // techniques 3 and 4 or the water colour for technique 2. Technique 2 passes a count of 3, so
    // its fourth entry is neither checked nor used.
    HGrTexture textures[4] = { water->reflectionTarget, water->perturbationTexture, fresnel ? water->fresnelTexture : water->colourTexture, nullptr };
    // Technique 3 samples no highlight: its fresnel table stands in the
    // specular slot, under a specular colour of 0.
    textures[3] = technique == 4 ? water->specularTexture : water->fresnelTexture;
    const unsigned count = fresnel ? 4 : 3;
    for (unsigned i = 0; i < count; ++i)
        if (!textures[i])
            return false;
    const unsigned vertex = fresnel ? MAP_WATER_PROGRAM_VERTEX_FRESNEL : MAP_WATER_PROGRAM_VERTEX_PERTURB;
    const unsigned pixel = fresnel ? MAP_WATER_PROGRAM_PIXEL_FRESNEL : MAP_WATER_PROGRAM_PIXEL_PERTURB;
    if (!water->programs[vertex] || !water->programs[pixel])
        return false;
    // The highlight shows once, about the sun's image: its stage is clamped,
    // not repeated across the water.
    const uint32_t flags[4] = { GR_TEXFLAG_TRANSFORM, GR_TEXFLAG_TRANSFORM, 0, GR_TEXFLAG_TRANSFORM | TEX_CLAMP };
    // Each entry names the model texture transform its stage reads. The third stage has none, in
    // keeping with its flag of 0.
    const int32_t transforms[4] = { TEX_REFLECTION, TEX_PERTURBATION, -1, TEX_SUN };
    const uint32_t blend = 0;
    HGrMaterial material = GrMaterialCreateProgram(1, &water->programs[pixel], &water->programs[vertex], &count, textures, flags, nullptr, transforms, &blend, MATERIAL_FLAGS, SORT_ORDER);
    if (!material || !GrDeviceValidateMaterial(nullptr, material)) {
        HandleCloseSafe(material);
        return false;
    }
    water->materials[0] = material;
    return true;
}

// Makes the disc model from the current radius and materials. It needs materials[0], so the
// materials must be built first; without them, or without a geoset, the model stays null and
// nothing is drawn.
void IMapWaterMakeModel (MapWater * water) {
    WaterVertex vertices[MAP_WATER_VERTICES];
    uint16_t indices[MAP_WATER_INDICES];
    IMapWaterDisc(water->radius, vertices, indices);
    HGrGeoset geoset = GrGeosetCreate(MAP_WATER_VERTICES, GR_FVF_POSITION | GR_FVF_NORMAL, vertices, MAP_WATER_INDICES, indices, 0);
    if (!geoset || !water->materials[0]) {
        HandleCloseSafe(geoset);
        return;
    }
    // Technique 1 starts on the current layer rather than layer 0, so a rebuild does not make the
    // noise jump and water->layer still names the material in use.
    water->model = GrModelCreate(1, &geoset, &water->materials[water->technique == 1 ? water->layer : 0], nullptr, nullptr);
    HandleClose(geoset);
    if (water->model)
        GrModelSetLayer(water->model, MODEL_LAYER);
}

// Brings the built objects in line with the settings, in one of three ways: nothing to do, new
// materials and model after a change of the reflection target's size, or a full build. It runs at
// each update, so the first two paths must stay cheap.
void MapWaterBuild (MapWater * water, const WaterSettings & s) {
    const unsigned wanted = IMapWaterWanted(s);
    // A wanted technique the device refused stays refused: only one that
    // may still be tried, or a new radius, asks for a rebuild.
    if ((wanted != water->technique && water->techniqueAllowed[wanted]) || water->radius != s.radius) {
        Drop(water);
        water->radius = s.radius;
    }
    if (water->model) {
        // The materials hold the old target, so a remade one means new materials and a new model.
        // The other textures do not depend on the screen's size and are kept.
        if (KEEPS[water->technique].reflection && IMapWaterMakeReflectionTarget(water)) {
            HandleCloseSafe(water->model);
            water->model = nullptr;
            ReleaseMaterials(water);
            if (!(water->technique == 1 ? BuildReflectMaterials(water) : BuildShaderMaterial(water, water->technique))) {
                // The new target is refused or missing: build anew.
                Drop(water);
                return;
            }
            IMapWaterMakeModel(water);
        }
        return;
    }

    // Which technique the device will take is not known yet, so the textures for all of them are
    // made first, and those the chosen one does not need are closed at the end.
    water->colourTexture = GrTextureCreateSolidEx(&water->colour, COLOR_TEXTURE_FLAGS);
    water->fresnelTexture = ImageTexture(MAP_WATER_IMAGE_FRESNEL);
    for (unsigned i = 0; i < MAP_WATER_LAYERS; ++i)
        water->noiseTextures[i] = FileOrSolid(water->noiseNames[i], NOISE_SOLID);
    water->patternTexture = FileOrSolid(water->patternName, PATTERN_SOLID);
    water->perturbationTexture = water->perturbationName[0] ? GrTextureCreateFromFile(water->perturbationName, 0) : ImageTexture(MAP_WATER_IMAGE_PERTURBATION);
    (void)IMapWaterMakeReflectionTarget(water);
    water->specularTexture = ImageTexture(MAP_WATER_IMAGE_SPECULAR);
    MakePrograms(water);

    // Missing capabilities clear the permissions for good, as Drop does not restore them. Without
    // the reflection bit just the pattern, technique 0, is left; without both fresnel bits
    // techniques 3 and 4 go and 1 and 2 remain.
    const uint32_t caps = GrDeviceGetMetric(nullptr, METRIC_CAPS);
    if (!(caps & MAP_WATER_CAP_REFLECT))
        for (unsigned t = 1; t < MAP_WATER_TECHNIQUES; ++t)
            water->techniqueAllowed[t] = 0;
    if (!(caps & MAP_WATER_CAP_FRESNEL_A) || !(caps & MAP_WATER_CAP_FRESNEL_B))
        water->techniqueAllowed[3] = water->techniqueAllowed[4] = 0;

    // The richest technique wanted and allowed whose material the device
    // takes; one it refuses is not tried again. Without a reflection
    // target (no back buffer yet) the reflecting techniques wait.
    water->technique = 0;
    // Example: 4 is wanted, the device refuses it and takes 3. The technique becomes 3 and
    // techniqueAllowed[4] 0, so the next update, still wanting 4, finds a mismatch but no
    // permission and does not rebuild. With no target the loop does not run and the permissions
    // stay, so that a later update tries again.
    for (unsigned t = wanted; t >= 1 && water->reflectionTarget; --t) {
        if (!water->techniqueAllowed[t])
            continue;
        if (t == 1 ? BuildReflectMaterials(water) : BuildShaderMaterial(water, t)) {
            water->technique = t;
            break;
        }
        water->techniqueAllowed[t] = 0;
    }
    // The pattern material needs no reflection target and is not validated: it is the last resort,
    // with nothing simpler to fall back on.
    if (water->technique == 0)
        water->materials[0] = PatternMaterial(water);

    const Keeps & k = KEEPS[water->technique];
    if (!k.reflection)
        Close(&water->reflectionTarget);
    if (!k.colour)
        Close(&water->colourTexture);
    if (!k.noise)
        for (HGrTexture & t : water->noiseTextures)
            Close(&t);
    if (!k.perturbation)
        Close(&water->perturbationTexture);
    if (!k.fresnel)
        Close(&water->fresnelTexture);
    if (!k.specular)
        Close(&water->specularTexture);
    IMapWaterMakeModel(water);
}

// Sets a shader constant by name. The device call takes 32-bit words, so the floats are copied bit
// for bit, not converted to integers.
void SetConstant (const char name[], float x, float y, float z, float w) {
    const float v[4] = { x, y, z, w };
    uint32_t words[4];
    std::memcpy(words, v, sizeof words);
    GrDeviceSetShaderConstant(nullptr, GrMaterialConstantGetId(name), words);
}

// Keeps the alpha between 1 and 254: 0 becomes 1, 255 becomes 254, and 128 stays 128. The tests
// for invisible water read s.color[3] itself and are not affected.
uint8_t ColourAlpha (const WaterSettings & s) {
    return s.color[3] == 0 ? 1 : s.color[3] == 255 ? 254
                                                   : s.color[3];
}

// The sun's mirror image in the water plane on the screen (x, y each -1
// to 1); far off the screen when it lies behind the viewer.
MathVec2 SunOnScreen (const MapWater * water, const MathVec3 & viewer, const MathVec3 & sunDirection) {
    // The point lies one disc radius from the viewer against sunDirection, which thus points from
    // the sun to the ground. The next line mirrors it in the plane z = level: with a level of -40,
    // a z of -100 becomes 20.
    MathVec3 p = MathSub3(viewer, MathScale3(sunDirection, water->radius));
    p.z = 2.0f * water->level - p.z;
    GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &p);
    float q[1][4] = { { p.x, p.y, p.z, 1.0f } };
    GrTransformPoints4(1, q);
    // A w of 0 or less means behind the viewer, where the division would fail or flip the point
    // back onto the screen.
    if (!(q[0][3] > 0.0f))
        return { 1000.0f, 1000.0f };
    return { q[0][0] / q[0][3], q[0][1] / q[0][3] };
}

// The shader techniques' stages and constants.
void UpdateShaderStages (MapWater * water, float dt, const MathVec3 & viewer, const MathVec3 & sunDirection, const uint8_t light[3], const WaterSettings & s) {
    // The offsets add up over time and are kept across rebuilds. A scroll of 1, a dt of 0.5 and a
    // direction of 1 move the offset by -0.01; the pattern of technique 0 moves the other way.
    water->perturbOffset.x -= s.perturbScroll * dt * 0.02f * s.directionX;
    water->perturbOffset.y -= s.perturbScroll * dt * 0.02f * s.directionY;
    const float scale = s.noiseScale * 0.0005f;
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { scale, scale, 1.0f }, { water->perturbOffset.x, water->perturbOffset.y, 0.0f });
    GrModelSetTextureTransform(water->model, TEX_PERTURBATION);
    SetConstant("waterPerturbTransform", scale, scale, water->perturbOffset.x, water->perturbOffset.y);
    SetConstant("waterPerturbAmount", s.perturbation * 0.04f, 0.0f, 0.0f, 0.0f);
    SetConstant("waterHalf", 0.5f, -0.5f, 0.0f, 0.0f);
    // The disc's vertices lie at z = 0 in model space, so the eye's height is given relative to
    // the water level.
    SetConstant("waterEye", 0.0f, 0.0f, viewer.z - water->level, 1.0f);
    // Technique 2 takes its colour from the colour texture, so the colour, fresnel and highlight
    // constants below concern techniques 3 and 4.
    if (water->technique < 3)
        return;
    const float a = (float)ColourAlpha(s);
    // Bytes 2, 1 and 0 go to x, y and z, the reverse of their order in memory; the light colour
    // below is turned round in the same way.
    SetConstant("waterAbsorption", s.color[2] / 255.0f, s.color[1] / 255.0f, s.color[0] / 255.0f, a / 255.0f);
    SetConstant("waterPattern", s.modelColor[2] / 255.0f, s.modelColor[1] / 255.0f, s.modelColor[0] / 255.0f, s.modelColor[3] / 255.0f);
    SetConstant("waterFresnel", s.fresnel, s.fresnel, s.fresnel, s.fresnel);
    if (water->technique == 3) {
        SetConstant("waterSpecularColor", 0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    SetConstant("waterSpecularColor", s.specular * light[2] / 255.0f, s.specular * light[1] / 255.0f, s.specular * light[0] / 255.0f, 1.0f);
    // The sun stage: the specular texture centred on the sun's image, a
    // texture across 2 x the stage factor of the screen.
    const MathVec2 sun = SunOnScreen(water, viewer, sunDirection);
    // A stage factor of 0 or less gives a rectangle without area, which cannot be mapped onto a
    // texture: the scale constant is then 0 and the stage's transform is left as it was. A factor
    // of 0.25 gives a scale of 2, as half the -1 to 1 unit spans the texture.
    const float half = s.reflectStage > 0.0f ? s.reflectStage : 0.0f;
    SetConstant("waterSun", sun.x, sun.y, half > 0.0f ? 1.0f / (2.0f * half) : 0.0f, 0.0f);
    if (half > 0.0f) {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformMapRect(GR_TRANSFORM_TEXTURE, { sun.x - half, sun.y - half, sun.x + half, sun.y + half }, { 0.0f, 1.0f, 1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, true);
        GrModelSetTextureTransform(water->model, TEX_SUN);
    }
}

void MapWaterUpdateModel (MapWater * water, float dt, const MathVec3 & viewer, const MathVec3 & sunDirection, const uint8_t light[3], const WaterSettings & s) {
    // Set before the early return, because MapWaterAddModels reads it too. The return also covers
    // a failed rebuild, after which the technique is MAP_WATER_NONE and must not index KEEPS.
    water->enabled = s.color[3] != 0 || s.modelColor[3] != 0;
    if (!water->model || !water->enabled)
        return;
    uint32_t modelColor;
    std::memcpy(&modelColor, s.modelColor, 4);
    GrModelSetColor(water->model, &modelColor);

    // The model takes its transform from the top of the world stack, so the level is put there
    // just for that call, and the push and pop leave the caller's matrix unchanged. The texture
    // stack is treated likewise below.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0.0f, 0.0f, water->level });
    GrModelSetTransform(water->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);

    GrTransformPush(GR_TRANSFORM_TEXTURE);
    if (water->technique == 0) {
        water->patternOffset.x += s.patternScroll * dt * 0.01f * s.directionX;
        water->patternOffset.y += s.patternScroll * dt * 0.01f * s.directionY;
        const float scale = s.patternScale * 0.00025f;
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { scale, scale, 1.0f }, { water->patternOffset.x, water->patternOffset.y, 0.0f });
        GrModelSetTextureTransform(water->model, TEX_PATTERN);
    } else {
        // The reflection target spans the screen: clip space onto texture
        // space after the division by w.
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        // Screen y runs up and texture v runs down, hence the reversed v range: corner (-1, -1)
        // maps to (0, 1) and corner (1, 1) to (1, 0).
        GrTransformMapRect(GR_TRANSFORM_TEXTURE, { -1.0f, -1.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, true);
        GrModelSetTextureTransform(water->model, TEX_REFLECTION);
        if (water->technique == 1) {
            const float scale = s.noiseScale * 0.001f;
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformScale3(GR_TRANSFORM_TEXTURE, { scale, scale, 1.0f });
            GrModelSetTextureTransform(water->model, TEX_NOISE);
        } else {
            UpdateShaderStages(water, dt, viewer, sunDirection, light, s);
        }
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE);

    // Techniques 1 and 2 read the water colour from a texture. A build fills it with the last
    // stored colour, and a colour changed since then is caught here in the same update.
    if (KEEPS[water->technique].colour && water->colourTexture) {
        const uint8_t alpha = ColourAlpha(s);
        const uint32_t colour = (uint32_t)s.color[0] | (uint32_t)s.color[1] << 8 | (uint32_t)s.color[2] << 16 | (uint32_t)alpha << 24;
        if (colour != water->colour) {
            // The modifiable texture takes the new colour in place: the
            // materials keep it.
            water->colour = colour;
            HGrTexture solid = GrTextureCreateSolid(&water->colour);
            if (solid)
                GrTextureCopy(water->colourTexture, { 0, 0 }, solid, 0);
            HandleCloseSafe(solid);
        }
    }

    if (water->technique == 1 && s.noiseScale != 0.0f) {
        // The wrap keeps the position below the number of layers, so its whole part is a valid
        // layer index. A noise scale of 0 stops the cycling at the current layer.
        water->layerPosition = std::fmod(water->layerPosition + dt * MAP_WATER_LAYER_RATE, (float)MAP_WATER_LAYERS);
        const unsigned layer = (unsigned)water->layerPosition % MAP_WATER_LAYERS;
        if (layer != water->layer) {
            water->layer = layer;
            ASSERT(water->materials[layer]);
            GrModelSetMaterial(water->model, 0, water->materials[layer]);
        }
    }
}

} // namespace

// The best technique the settings ask for, never 0, as the pattern is a fallback and not a choice.
// Fresnel outranks perturbation: with fresnel 0.5 and specular 0 the answer is 3, whatever the
// perturbation; with both fresnel and perturbation 0 it is 1.
unsigned IMapWaterWanted (const WaterSettings & s) {
    if (s.fresnel > 0.0f)
        return s.specular != 0.0f ? 4 : 3;
    return s.perturbation > 0.0f ? 2 : 1;
}

// Sizes the reflection target by powers of two, so that small changes of the window do not remake
// it. A back buffer of 1920 x 1080 gives 1024 x 512 at high quality and 512 x 256 at low.
void IMapWaterReflectionSize (unsigned quality, unsigned backWidth, unsigned backHeight, unsigned * width, unsigned * height) {
    // Below 2 there is nothing to halve for low quality, and 0 has no high bit. A size of 0 means
    // no target.
    if (backWidth < 2 || backHeight < 2) {
        *width = *height = 0;
        return;
    }
    unsigned w = Pow2Below(backWidth), h = Pow2Below(backHeight);
    if (quality == MAP_WATER_QUALITY_HIGH) {
        w = std::min(w, 1024u);
        h = std::min(h, 512u);
    } else {
        w = std::min(w / 2, 512u);
        h = std::min(h / 2, 256u);
    }
    // Keeps the target no higher than wide and at most eight times as wide as high: a 4096 x 16
    // back buffer at high quality is first 1024 x 16 and ends as 128 x 16.
    h = std::min(h, w);
    w = std::min(w, 8 * h);
    *width = w;
    *height = h;
}

// Builds a flat disc facing up, which is -z here: vertex 0 at the centre, then rings of 24
// vertices each, vertex d of ring a having the index 1 + 24 * a + d.
void IMapWaterDisc (float radius, WaterVertex vertices[MAP_WATER_VERTICES], uint16_t indices[MAP_WATER_INDICES]) {
    vertices[0] = { { 0, 0, 0 }, { 0, 0, -1 } };
    for (unsigned a = 0; a < MAP_WATER_RINGS; ++a) {
        // Squaring the fraction packs the rings towards the centre: ring 3 lies at 0.04 of the
        // radius, ring 15 at the full radius, and ring 0 on the centre itself.
        const float f = (float)a / 15.0f;
        const float r = f * f * radius;
        for (unsigned d = 0; d < MAP_WATER_RING_VERTICES; ++d) {
            // Dividing by 23 puts the last vertex of a ring at a full turn, on the place of the
            // first. That closes each band with 23 quads and no index that wraps round.
            const float angle = (float)d / 23.0f * TWO_PI;
            vertices[1 + a * MAP_WATER_RING_VERTICES + d] = { { r * std::cos(angle), r * std::sin(angle), 0 }, { 0, 0, -1 } };
        }
    }
    unsigned n = 0;
    for (unsigned i = 0; i < 23; ++i) {
        indices[n++] = 0;
        indices[n++] = (uint16_t)(i + 2);
        indices[n++] = (uint16_t)(i + 1);
    }
    // Closes the fan from the ring's last vertex, 24, to its first, 1, in the same winding as the
    // triangles above.
    indices[n++] = 0;
    indices[n++] = 1;
    indices[n++] = 24;
    for (unsigned l = 0; l < 15; ++l) {
        for (unsigned e = 0; e < 23; ++e) {
            // A quad between ring l and ring l + 1, split along the diagonal f to m. For l = 0 and
            // e = 0 the triangles are 1, 2, 26 and 1, 26, 25; the highest index of all is 384.
            const uint16_t f = (uint16_t)(e + 24 * l + 1), g = (uint16_t)(24 * l + e + 2), m = (uint16_t)(e + 24 * l + 26);
            const uint16_t tri[6] = { f, g, m, f, m, (uint16_t)(e + 24 * l + 25) };
            for (uint16_t v : tri)
                indices[n++] = v;
        }
    }
    ASSERT(n == MAP_WATER_INDICES);
}

// The object is constructed in memory from MemAlloc, so it must be released through
// MapWaterDestroy, which runs the destructor and MemFree, and not with delete.
MapWater * MapWaterCreate () {
    return new (MemAlloc(sizeof(MapWater), MEM_FLAG_ZERO, __FILE__, __LINE__)) MapWater();
}

// Reads a 4-byte version and one quality byte; a shorter chunk or another version leaves the
// default quality. The names stand one after another, each with its terminator, and an empty name
// ends the list. A null list is allowed, and names beyond the last layer are ignored.
MapWater * MapWaterImport (unsigned bytes, const void * data, const wchar_t names[]) {
    MapWater * water = MapWaterCreate();
    const auto * p = static_cast<const uint8_t *>(data);
    uint32_t version = 0;
    if (bytes >= 5) {
        std::memcpy(&version, p, 4);
        if (version == MAP_WATER_CHUNK_VERSION)
            water->m_reflectQuality = p[4] ? MAP_WATER_QUALITY_HIGH : MAP_WATER_QUALITY_LOW;
    }
    unsigned count = 0;
    for (const wchar_t * name = names; name && *name && count < MAP_WATER_LAYERS; name += StrLen(name) + 1)
        SetName(water->noiseNames[count++], name);
    if (count < MAP_WATER_LAYERS)
        LogMsg(2, "Water chunk names %u of %u noise layers; the others are solid", count, MAP_WATER_LAYERS);
    return water;
}

// Accepts null. The programs are closed here because Drop leaves them alone.
void MapWaterDestroy (MapWater * water) {
    if (!water)
        return;
    Drop(water);
    for (HGrMaterialProgram & p : water->programs)
        HandleCloseSafe(p);
    water->~MapWater();
    MemFree(water);
}

float MapWaterGetLevel (const MapWater * water) {
    return water->level;
}

// Advances the water by dt. The level comes first, since the model's transform and the sun's
// mirror image use it. The caller should render a reflection when *reflect is set: the technique
// must keep a target, the water colour must not have an alpha of 0, and the model colour must not
// have an alpha of 255.
void MapWaterUpdate (MapWater * water, float dt, const MathVec3 & viewer, const MathVec3 & sunDirection, const uint8_t lightColor[3], const WaterSettings & s, uint32_t * reflect) {
    for (unsigned i = 0; i < 4; ++i) {
        water->phases[i] += dt * MAP_WATER_WAVE_SPEED[i];
        // One subtraction suffices for steps below a full turn. After a longer one the phase stays
        // high for some updates, which does not change its sine.
        if (water->phases[i] >= TWO_PI)
            water->phases[i] -= TWO_PI;
    }
    float sum = 0.0f;
    for (unsigned i = 1; i < 4; ++i)
        sum += MAP_WATER_WAVE_WEIGHT[i] * std::sin(water->phases[i]);
    // Heights grow towards -z, so the base height is subtracted: a sum of 0.5, an amplitude of 10
    // and a base height of 50 give a level of -40.
    water->level = 2.0f * sum * s.amplitude - s.baseHeight;
    // Without a device just the waves move, so MapWaterGetLevel still gives a current level.
    if (GrDeviceExists()) {
        MapWaterBuild(water, s);
        MapWaterUpdateModel(water, dt, viewer, sunDirection, lightColor, s);
    }
    *reflect = water->technique < MAP_WATER_TECHNIQUES && KEEPS[water->technique].reflection && s.color[3] != 0 && s.modelColor[3] != 255;
}

// The pattern texture is loaded by a full build alone, so the built objects are dropped even if
// the name is the same. Null or an empty name selects the solid pattern.
void MapWaterSetPattern (MapWater * water, const wchar_t name[]) {
    SetName(water->patternName, name);
    Drop(water);
}

void MapWaterSetPerturbation (MapWater * water, const wchar_t name[]) {
    SetName(water->perturbationName, name);
    Drop(water);
}

void MapWaterSetReflectQuality (MapWater * water, unsigned quality) {
    if (quality == water->m_reflectQuality)
        return;
    water->m_reflectQuality = quality ? MAP_WATER_QUALITY_HIGH : MAP_WATER_QUALITY_LOW;
    Drop(water);
}

// Adds the water's own handle without taking a reference. Drop closes it, so the list must be used
// before the next update or setter call.
void MapWaterAddModels (MapWater * water, TArray<HGrModel> * models) {
    if (water->enabled && water->model)
        models->ArrayAdd(water->model);
}

// Draws the given models into the reflection target. It sets no view or projection, so the caller
// must have set up the mirrored view beforehand; without a target it does nothing.
void MapWaterRenderReflection (MapWater * water, unsigned count, const HGrModel models[]) {
    if (!water->reflectionTarget)
        return;
    if (!GrDeviceSetRenderTarget(nullptr, water->reflectionTarget, true))
        return;
    // The plane is zero at z = level + 1, one unit below the surface as -z is up, which leaves a
    // small margin at the waterline. At a level of -40 it lies at z = -39.
    const GrPlane plane = { 0.0f, 0.0f, -1.0f, water->level + 1.0f };
    GrDeviceSetClipPlanes(nullptr, 1, &plane);
    const uint32_t black = 0;
    GrDeviceClear(nullptr, 2, &black);
    GrDeviceRenderModels(nullptr, count, models, 0);
    (void)GrDeviceSetRenderTarget(nullptr, nullptr, true);
    // Clip planes are device state, so they are cleared here lest they cut whatever is drawn next.
    GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}
