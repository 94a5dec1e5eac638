/*
 * Builds, changes, queries and tears down a map's environment. EnvCreate and EnvImport obtain the
 * global settings from defaults or chunk data, then pass through IEnvInit, which copies them to
 * the current block and sets up lights, clouds, sky, partition and device fog. EnvFade and the
 * fireworks calls rewrite stored settings, while most getters read the current block. Texture
 * names are counted references, so a settings block that owns its names must acquire them when
 * copied and release them before being overwritten.
 */
#include "engine/map/environment/env.h"

#include "engine/map/mapwater.h"
#include "engine/map/services/namepool.h"

#include "engine/gr/grdev.h"
#include "engine/services/postproc/postproc.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

// Program-wide, whereas each environment keeps its own copy in fogScale, taken in IEnvInit.
float s_fogScale = 1.0f;

MapNamePool & NamePool () {
    static MapNamePool s_pool;
    return s_pool;
}

// The zero initialisation leaves all eight names null, so the result can be copied without
// acquiring references.
EnvSettings MakeDefaultGlobal () {
    EnvSettings s = {};
    s.mask = ENV_COMP_ALL;
    EnvComponents & c = s.comp;
    c.clouds = { 1.0f, 0.0f, 1600.0f, 4.0f, 0.5f, nullptr };
    c.post = { 0.0f, 1.0f, 0.0f, { 255, 255, 255 } };
    c.fog = { { 0x80, 0x80, 0x60 }, 5000.0f, 15000.0f, -1000.0f, -1000.0f };
    c.lights = { { 255, 200, 200 }, 0.7f, { 128, 255, 255 }, 0.8f };
    c.sunAngle = std::numbers::pi_v<float> / 4.0f;
    c.sky = { 1.0f, 0.0f, 0.0f, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.0f, nullptr };
    c.water.kind = 1;
    c.water.flags = 7;
    const float values[ENV_WATER_VALUES] = { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f };
    for (unsigned i = 0; i < ENV_WATER_VALUES; ++i)
        c.water.values[i] = values[i];
    c.water.color1 = 0xC080B0D0;
    c.water.color2 = 0x60808080;
    return s;
}

// The eight names of a block, by address.
template <class F>
void ForEachName (EnvSettings * settings, F f) {
    EnvComponents & c = settings->comp;
    f(&c.water.texture1);
    f(&c.water.texture2);
    f(&c.clouds.texture);
    f(&c.extraName);
    f(&c.sky.sun);
    f(&c.sky.ramp);
    f(&c.sky.cloud1);
    f(&c.sky.cloud2);
}

// Alpha is forced to opaque. The default fog colour, blue 0x80, green 0x80, red 0x60, packs to
// 0xFF608080.
uint32_t ColorArgb (const EnvColor & color) {
    return 0xFF000000u | (uint32_t)color.r << 16 | (uint32_t)color.g << 8 | color.b;
}

} // namespace

// The containers link records through members embedded in them, so both offsets must be set before
// anything is filed.
Environment::Environment() {
    partition.m_objectOffset = LinkOffsetOf(&EnvRecord::link);
    partition.m_stamp = 0;
    tags.HashSetLinkOffset(LinkOffsetOf(&EnvTag::link));
    tags.HashSetSlotCount(ENV_TAG_SLOTS);
}

void IEnvLightingOf (const EnvComponents & c, EnvLighting * out) {
    out->secondaryColor = c.lights.secondaryColor;
    out->secondaryIntensity = c.lights.secondaryIntensity;
    out->sunColor = c.lights.sunColor;
    out->sunIntensity = c.lights.sunIntensity;
    out->sunAngle = c.sunAngle;
}

const EnvSettings & IEnvDefaultGlobal () {
    static const EnvSettings s_default = MakeDefaultGlobal();
    return s_default;
}

const wchar_t * IEnvNameAcquire (const wchar_t name[]) {
    return MapNamePoolAcquire(&NamePool(), name);
}

void IEnvNameRelease (const wchar_t name[]) {
    MapNamePoolRelease(&NamePool(), name);
}

unsigned IEnvNameCount (const wchar_t name[]) {
    return MapNamePoolCount(&NamePool(), name);
}

unsigned IEnvNamePoolSize () {
    return MapNamePoolSize(&NamePool());
}

// Each pointer is overwritten without releasing the old one. That suits a block just copied from
// another: the original keeps its references and the copy gains its own.
void IEnvSettingsAcquireNames (EnvSettings * settings) {
    ForEachName(settings, [] (const wchar_t ** name) { *name = IEnvNameAcquire(*name); });
}

// The pointers stay in the block after their references are gone, so the caller must overwrite or
// discard the block.
void IEnvSettingsReleaseNames (EnvSettings * settings) {
    ForEachName(settings, [] (const wchar_t ** name) { IEnvNameRelease(*name); });
}

// The bound keeps the rounded value within a byte: 255.4 becomes 255, while 255.5 would round to
// 256 and wrap to 0.
void IEnvColorToBytes3 (const EnvColorF & color, uint8_t out[3]) {
    ASSERT(color.b < 255.5);
    ASSERT(color.g < 255.5);
    ASSERT(color.r < 255.5);
    out[0] = (uint8_t)MathRoundPositive(color.b);
    out[1] = (uint8_t)MathRoundPositive(color.g);
    out[2] = (uint8_t)MathRoundPositive(color.r);
}

void IEnvColorToBytes4 (const EnvColorF & color, uint8_t out[4]) {
    IEnvColorToBytes3(color, out);
    ASSERT(color.a < 255.5);
    out[3] = (uint8_t)MathRoundPositive(color.a);
}

void IEnvInit (Environment * env, const MathRect & mapRect, ITerrain::Terrain * terrain, MapWater * water) {
    env->windDirection = { 1.0f, 0.0f, 0.0f };
    // This copy borrows the global's names without counting them, which is why IEnvFree releases
    // nothing for the current block.
    env->current = env->global.settings;
    env->fogScale = s_fogScale;
    env->waterState = 0;
    EnvLighting block;
    EnvGetGlobalLighting(env, &block);
    EnvLightsCreate(&env->lights, mapRect, block);
    EnvCloudsInit(&env->clouds, env, mapRect);
    EnvSkyInit(&env->sky, env, ENV_SKY_RADIUS);
    if (terrain && GrDeviceExists())
        EnvCloudsBuildMasks(&env->clouds, terrain);
    PartitionCreate(&env->partition, mapRect, ENV_PARTITION_CELL_TILES);
    for (unsigned i = 0; i < env->envArray.Count(); ++i) {
        EnvRecord * rec = env->envArray[i];
        // Records store the radius squared and the partition needs the plain one: 250000 is filed
        // as 500.
        PartitionUpdateCircle(&env->partition, rec, rec->settings.position, std::sqrt(rec->settings.outerRadiusSq));
        rec->index = (int32_t)i;
    }
    if (water) {
        const EnvWater & w = env->global.settings.comp.water;
        if (w.texture1)
            MapWaterSetPattern(water, w.texture1);
        if (w.texture2)
            MapWaterSetPerturbation(water, w.texture2);
    }
    if (GrDeviceExists()) {
        const EnvFog & fog = env->global.settings.comp.fog;
        uint32_t color = ColorArgb(fog.color);
        // Only the far end is scaled: with the default 5000 to 15000 and a scale of 0.5, fog runs
        // from 5000 to 7500.
        GrDeviceSetFog(nullptr, &color, fog.fogStart, fog.fogEnd * env->fogScale);
        GrDeviceSetHaze(nullptr, -fog.hazeStart, -fog.hazeEnd);
    }
}

// The object is built by placement new in MemAlloc memory, so it must end through IEnvFree, which
// pairs the explicit destructor with MemFree, and not through delete.
Environment * EnvCreate (const MathRect & mapRect) {
    Environment * env = new (MemAlloc(sizeof(Environment), MEM_FLAG_ZERO, __FILE__, __LINE__)) Environment();
    env->global.settings = IEnvDefaultGlobal();
    IEnvInit(env, mapRect, nullptr, nullptr);
    return env;
}

Environment * EnvImport (const MathRect & mapRect, unsigned bytes, const void * data, const wchar_t names[], ITerrain::Terrain * terrain, MapWater * water) {
    Environment * env = EnvDataImport(bytes, data, names);
    if (env)
        IEnvInit(env, mapRect, terrain, water);
    return env;
}

void EnvFireworksStart (Environment * env, const wchar_t * const textures[4], const wchar_t ramp[], const wchar_t sound[], int mode) {
    // Another start would save the night's values over the global's own settings.
    if (env->fireworks)
        return;
    env->fireworks = EnvFireworksCreate(textures, sound, mode);
    env->savedGlobal = env->global.settings;
    // The saved block needs its own references, because the global's cloud names are released
    // below while the saved copy still points to them.
    IEnvSettingsAcquireNames(&env->savedGlobal);
    EnvComponents & c = env->global.settings.comp;
    c.post.bloom = 0.6f;
    c.fog.color = { 0, 0, 0 };
    c.lights.secondaryColor = { 118, 116, 105 };
    c.lights.secondaryIntensity = 0.2f;
    c.lights.sunColor = { 255, 127, 118 };
    c.lights.sunIntensity = 0.896094f;
    c.sky.hazeFalloff = 1.0f;
    c.sky.sunSize = 0.0f;
    IEnvNameRelease(c.sky.cloud1);
    IEnvNameRelease(c.sky.cloud2);
    // Nulling the released names keeps EnvFireworksStop from counting them down a second time.
    c.sky.cloud1 = nullptr;
    c.sky.cloud2 = nullptr;
    EnvSkyInvalidate(&env->sky);
    EnvSkyLoadRamp(&env->sky, ramp);
}

// The sky is invalidated even when no fireworks run. Otherwise the saved settings replace the
// global whole, dropping whatever was written to it during the night, including by EnvFade.
void EnvFireworksStop (Environment * env) {
    EnvSkyInvalidate(&env->sky);
    if (!env->fireworks)
        return;
    EnvFireworksDestroy(env->fireworks);
    env->fireworks = nullptr;
    // The saved block's references pass to the global.
    IEnvSettingsReleaseNames(&env->global.settings);
    env->global.settings = env->savedGlobal;
    // Clearing the saved block leaves the global as the sole holder of the moved references.
    env->savedGlobal = {};
}

void IEnvFree (Environment * env) {
    // Must come first: it folds the saved block back into the global, so the release below covers
    // every reference the two held.
    EnvFireworksStop(env);
    while (EnvTag * tag = env->tags.HashHead()) {
        env->tags.HashRemove(tag);
        tag->~EnvTag();
        MemFree(tag);
    }
    // The links lie inside the records, so they are taken out of the partition before the records
    // are freed.
    PartitionRemoveAll(&env->partition);
    IEnvSettingsReleaseNames(&env->global.settings);
    for (EnvRecord * rec : env->envArray) {
        IEnvSettingsReleaseNames(&rec->settings);
        rec->~EnvRecord();
        MemFree(rec);
    }
    env->envArray.ArraySetAlloc(0, 0);
    PartitionClear(&env->partition);
    EnvSkyDestroy(&env->sky);
    EnvLightsDestroy(&env->lights);
    EnvCloudsDestroy(&env->clouds);
    env->~Environment();
    MemFree(env);
}

void EnvDestroy (Environment * env) {
    if (!env)
        return;
    IEnvFree(env);
    // Fog and haze are device state that outlives the environment, so they are zeroed here.
    if (GrDeviceExists()) {
        uint32_t black = 0;
        GrDeviceSetFog(nullptr, &black, 0.0f, 0.0f);
        GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
    }
    PostProcReset();
}

void EnvFade (Environment * env, uint32_t fromTag, uint32_t toTag, float) {
    const EnvTag * from = env->tags.HashFind(fromTag);
    const EnvTag * to = env->tags.HashFind(toTag);
    if (!to) {
        LogMsg(2, "EnvFade() could not find tagged environment %u", toTag);
        return;
    }
    EnvCloudsInvalidate(&env->clouds);
    EnvSkyInvalidate(&env->sky);
    if (from == to)
        return;
    const unsigned locals = env->envArray.Count();
    // A tag names the global environment by a negative index; the global
    // then serves as destination or source.
    auto recordOf = [&] (const EnvTag * tag) {
        // With three locals, index 2 selects the last one, while -1, 3 or a missing tag selects
        // the global.
        return tag && tag->index >= 0 && (unsigned)tag->index < locals ? env->envArray[(unsigned)tag->index] : &env->global;
    };
    EnvRecord * dest = recordOf(from);
    EnvRecord * source = recordOf(to);
    EnvSettings copy = source->settings;
    // Acquiring before releasing keeps shared names alive. If two tags lead to the same record, a
    // name held once goes from 1 to 2 and back to 1 instead of being freed at 0.
    IEnvSettingsAcquireNames(&copy);
    IEnvSettingsReleaseNames(&dest->settings);
    // Position, radii and mask stay, so a local destination keeps its place in the partition.
    dest->settings.comp = copy.comp;
}

float EnvGetWaterLevel (const Environment * env) {
    return env->current.comp.water.values[0];
}

// For a fog end of 15000, a scale of 0.5 gives 7500, 1 gives 15000 and 2 gives 37500, since 2 is
// raised to 2.5.
float EnvGetFogDistance (const Environment * env) {
    float end = env->current.comp.fog.fogEnd;
    return env->fogScale > 1.0f ? end * (env->fogScale + 0.5f) : end * env->fogScale;
}

void EnvGetFogColor (const Environment * env, EnvColor * color) {
    *color = env->current.comp.fog.color;
}

void EnvGetLighting (const Environment * env, EnvLighting * lighting) {
    IEnvLightingOf(env->current.comp, lighting);
}

// During a fireworks night this returns the night's lights, as they are written into the global
// block.
void EnvGetGlobalLighting (const Environment * env, EnvLighting * lighting) {
    IEnvLightingOf(env->global.settings.comp, lighting);
}

uint32_t EnvGetWaterKind (const Environment * env) {
    return env->current.comp.water.kind;
}

uint32_t EnvGetWaterFlags (const Environment * env) {
    return env->current.comp.water.flags;
}

uint32_t EnvGetWaterState (const Environment * env) {
    return env->waterState;
}

float EnvGetWindStrength (const Environment * env) {
    return env->current.comp.wind.speed / ENV_WIND_STRENGTH_DIVISOR;
}

// A scale of 0.05 is stored as 0.1. Existing environments keep their own copy, so
// EnvGetFogDistance does not change through this call alone.
void EnvSetFogScale (float scale) {
    s_fogScale = scale < ENV_FOG_SCALE_MIN ? ENV_FOG_SCALE_MIN : scale;
}

float EnvGetFogScale () {
    return s_fogScale;
}

void EnvGetSunDirection (const Environment * env, MathVec3 * direction) {
    *direction = EnvLightsGetSunDirection(&env->lights);
}

void EnvSelectLightZone (Environment * env, unsigned zone) {
    EnvLightsSelectZone(&env->lights, zone);
}

// The sky is drawn from the blended current settings, so a change to the global's sky values shows
// only once they reach that block.
void EnvRender (Environment * env, const MathVec3 & eye, TArray<HGrModel> * renderList) {
    EnvCloudsRender(&env->clouds, eye, renderList);
    EnvSkyRender(&env->sky, env->current.comp.sky, renderList);
    if (env->fireworks)
        EnvFireworksRender(env->fireworks, renderList);
}
