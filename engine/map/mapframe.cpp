// The map's frame: the camera's update of every module, the water
// reflection pass, the collection of the map's models for the main view,
// and the loading screen's still picture.
#include "engine/map/maplocal.h"

#include "engine/map/environment/env.h"
#include "engine/map/environment/envlight.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/mapwater.h"
#include "engine/map/occluders/occluders.h"
#include "engine/map/path/path.h"
#include "engine/map/props/props.h"
#include "engine/map/shore/shore.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/services/postproc/postproc.h"
#include "engine/sound/snd.h"

#include "base/rtl/err.h"

#include <cmath>

namespace {

// Set at the end of MapUpdate. While it is clear, the next update resets the visibility;
// MapRenderSnapshot clears it around each camera jump for that reason.
constexpr uint32_t UPDATED = 0x1;
constexpr uint32_t DEVICE_RESET = 0x2;
// The VIS_ bits live in visFlags and the two above in updateFlags, so the equal values do not
// clash.
constexpr uint32_t VIS_OVERLAYS = 0x1;
constexpr uint32_t VIS_WATER = 0x2;
constexpr uint32_t WATER_EXTRA = 0x1;
constexpr uint32_t WATER_PROPS = 0x2;
constexpr uint32_t WATER_TERRAIN = 0x4;
constexpr unsigned TERRAIN_MAIN = 0;
constexpr unsigned TERRAIN_REFLECTION = 1;
// Height grows towards negative z, so a smaller z is higher up.
const MathVec3 UP = { 0, 0, -1 };

// The models of the reflection and snapshot passes.
TArray<HGrModel> s_renderModels;
// The direction of the last update with a distance.
MathVec3 s_direction = { 0, 1, 0 };

// Binds only the models from index `from` on, so a caller can add models in batches and bind each
// batch under the view that is current for it. An empty batch makes no call.
void Bind (const TArray<HGrModel> & models, unsigned from) {
    if (models.Count() > from)
        GrModelBindTransforms(models.Count() - from, models.Ptr() + from);
}

float WaterLevel (const MapRecord * map) {
    return map->environment ? EnvGetWaterLevel(map->environment) : 0;
}

float WindStrength (const MapRecord * map) {
    return map->environment ? EnvGetWindStrength(map->environment) : 0;
}

bool HasDevice () {
    return IGrDeviceGetDefaultId() != DDI_INVALID_ID;
}

} // namespace

// The direction must have unit length. A distant camera hears from a point on its line of sight,
// MAP_LISTENER_RANGE short of the target. If the range were 100, a target at (0, 500, 0) seen
// along (0, 1, 0) from 300 away would give (0, 400, 0). At exactly the range both branches give
// the same point, so the listener does not jump as the camera zooms.
MathVec3 IMapListenerPosition (const MathVec3 & eye, const MathVec3 & target, const MathVec3 & direction, float distance, bool cinematic) {
    if (cinematic || distance <= MAP_LISTENER_RANGE)
        return eye;
    return MathSub3(target, MathScale3(direction, MAP_LISTENER_RANGE));
}

// Level 0 adds nothing, level 1 at most the terrain, level 2 whatever the flags ask for, and level
// 3 everything whatever the flags say. Level 2 with flags 0x5, for example, adds the extra models
// and the terrain but no props or zones.
void IMapCollectReflection (MapRecord * map, uint32_t level, uint32_t waterFlags, float seconds, unsigned extraCount, const HGrModel extraModels[], TArray<HGrModel> * models) {
    const bool all = level == 3;
    if (level >= 2) {
        if ((waterFlags & WATER_EXTRA) || all)
            models->ArrayAppend(extraModels, extraCount);
        if ((waterFlags & WATER_PROPS) || all) {
            if (map->props)
                (void)PropsRender(map->props, true, seconds, map->updateCount, models, nullptr);
            if (map->zones)
                ZonesRender(map->zones, 1, seconds, WindStrength(map), map->updateCount, models);
        }
    }
    if (level >= 1 && ((waterFlags & WATER_TERRAIN) || all) && map->terrain)
        TerrainGatherModels(map->terrain, TERRAIN_REFLECTION, models);
}

// Has to run before MapRenderBegin and MapRenderModels, which read the camera and the water bit
// that it stores in the map record.
void MapUpdate (float seconds, const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up, MathVec3 * direction) {
    MapRecord * map = MapGetRecord();
    if (!map)
        return;
    // Both render passes hand this count to the props and zones, so the reflection and the main
    // view of one update carry the same number.
    ++map->updateCount;
    if (map->sound)
        MapSoundUpdate(map->sound, { target.x, target.y });
    const MathVec3 d = MathSub3(target, eye);
    // A NaN length fails the first test below and an infinite one the second, so neither can spoil
    // the kept direction.
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // An eye on its target keeps the last direction.
    if (dist > 0 && std::isfinite(dist))
        s_direction = MathScale3(d, 1.0f / dist);
    if (direction)
        *direction = s_direction;
    // Comes ahead of the water level, lighting, sun and fog reads below, which all query this
    // environment.
    if (map->environment)
        EnvUpdate(map->environment, map->water, seconds, target, s_direction);
    if (map->shore)
        ShoreUpdate(map->shore, seconds, WaterLevel(map), eye);
    bool changed = false, water = false;
    MapVisUpdate(eye.x, eye.y, eye.z, -WaterLevel(map), &changed, &water);
    // The bit is rewritten on every update. It gates the reflection pass, the shore, the water
    // models and the clear colour.
    if (water)
        map->visFlags |= VIS_WATER;
    else
        map->visFlags &= ~VIS_WATER;
    if (!(map->updateFlags & UPDATED))
        MapVisReset();
    // Done once per map record, and the bit is set only when a device exists; without one, the
    // next update tries again.
    if (!(map->updateFlags & DEVICE_RESET) && HasDevice()) {
        (void)GrDeviceReset(nullptr);
        map->updateFlags |= DEVICE_RESET;
    }
    if (map->environment) {
        EnvLighting light;
        EnvGetLighting(map->environment, &light);
        MathVec3 sun;
        EnvGetSunDirection(map->environment, &sun);
        // These arrays run blue, green, red, while the clear colour in MapRenderModels runs red,
        // green, blue.
        const uint8_t diffuse[3] = { light.sunColor.b, light.sunColor.g, light.sunColor.r };
        const uint8_t ambient[3] = { light.secondaryColor.b, light.secondaryColor.g, light.secondaryColor.r };
        if (map->terrain)
            TerrainSetLightColors(map->terrain, diffuse, light.sunIntensity, ambient, light.secondaryIntensity, sun);
        if (map->shore)
            ShoreSetLight(map->shore, sun, diffuse, light.sunIntensity, ambient, light.secondaryIntensity);
    }
    // The last argument is false only when an earlier update has set UPDATED and the visibility
    // has changed since.
    if (map->terrain)
        TerrainUpdate(map->terrain, eye, target, !((map->updateFlags & UPDATED) && changed));
    if (map->props)
        PropsUpdate(map->props, eye, target, map->environment ? EnvGetFogDistance(map->environment) : PROPS_VIEW_DISTANCE_MAX);
    if (map->zones)
        ZonesUpdate(map->zones, eye, target);
    const MathVec3 listener = IMapListenerPosition(eye, target, s_direction, dist, map->cinematic != 0);
    SndSetListener({ listener.x, listener.y, listener.z }, { s_direction.x, s_direction.y, s_direction.z });
    SndUpdate();
    const MathVec3 camera[3] = { eye, target, up };
    bool moved = false;
    // The loop has no early exit because it also stores the camera: all three vectors must be
    // copied even after a difference is found.
    for (unsigned i = 0; i < 3; ++i) {
        moved |= camera[i].x != map->camera[i].x || camera[i].y != map->camera[i].y || camera[i].z != map->camera[i].z;
        map->camera[i] = camera[i];
    }
    if (moved && map->overlays)
        MapOverlaySetDirty(map->overlays);
    map->updateFlags |= UPDATED;
}

// Does nothing unless the last update saw water and the environment has a water state. The view
// transform is pushed and popped here, but the view given to ModelSetView stays mirrored on
// return.
void MapRenderBegin (float seconds, unsigned extraCount, const HGrModel extraModels[]) {
    MapRecord * map = MapGetRecord();
    if (!map || !(map->visFlags & VIS_WATER) || !map->environment || !EnvGetWaterState(map->environment))
        return;
    const uint32_t r = EnvGetWaterFlags(map->environment);
    const uint32_t q = MapGetPref(MAP_PREF_REFLECTION);
    const float level = WaterLevel(map);
    const MathVec3 & eye = map->camera[0];
    const MathVec3 & target = map->camera[1];
    // Each camera replaces the view: a look-at alone would be applied on
    // top of the main view.
    GrTransformPush(GR_TRANSFORM_VIEW);
    // Mirrors the height about the water level: with level 10, an eye at z -90 goes to 110, 100
    // units to either side of the surface.
    const MathVec3 eyeR = { eye.x, eye.y, 2 * level - eye.z };
    const MathVec3 targetR = { target.x, target.y, 2 * level - target.z };
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eyeR, targetR, UP);
    MathVec3 view = MathSub3(targetR, eyeR);
    const float length = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
    view = length > 0 ? MathScale3(view, 1.0f / length) : s_direction;
    ModelSetView(eyeR.x, eyeR.y, eyeR.z, view.x, view.y, view.z);
    // The array is shared with MapRenderSnapshot, so each user must leave it empty.
    ASSERT(!s_renderModels.Count());
    IMapCollectReflection(map, q, r, seconds, extraCount, extraModels, &s_renderModels);
    if (map->occluders)
        (void)OccludersSubmit(map->occluders, eye);
    // Must come before the view changes: the models so far belong to the mirrored camera, those
    // EnvRender adds to the one set below.
    Bind(s_renderModels, 0);
    const unsigned sky = s_renderModels.Count();
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Keeps the height but moves the eye to the horizontal origin, so the sky follows the viewer.
    // Eye (300, 400) and target (310, 400) become (0, 0) and (10, 0).
    GrTransformLookAt(GR_TRANSFORM_VIEW, { 0, 0, 2 * level - eye.z }, { target.x - eye.x, target.y - eye.y, 2 * level - target.z }, UP);
    EnvRender(map->environment, eye, &s_renderModels);
    Bind(s_renderModels, sky);
    if (map->water)
        MapWaterRenderReflection(map->water, s_renderModels.Count(), s_renderModels.Ptr());
    s_renderModels.ArrayTruncate(0);
    GrTransformPop(GR_TRANSFORM_VIEW);
}

// Appends to `models` and returns whether water is visible, the same value that goes to `clear`.
// Entries already in `models` are not bound again, but everything in `extra` is.
bool MapRenderModels (float seconds, TArray<HGrModel> * models, TArray<HGrModel> * extra, bool * clear, uint8_t clearColor[4]) {
    ASSERT(models);
    ASSERT(!clear || clearColor);
    MapRecord * map = MapGetRecord();
    if (!map) {
        if (clear)
            *clear = false;
        return false;
    }
    const unsigned first = models->Count();
    const float wind = WindStrength(map);
    if (map->props)
        (void)PropsRender(map->props, false, seconds, map->updateCount, models, extra);
    if (map->zones)
        ZonesRender(map->zones, 0, seconds, wind, map->updateCount, models);
    if ((map->visFlags & VIS_OVERLAYS) && map->overlays)
        MapOverlayAddModels(map->overlays, seconds, models);
    if (map->terrain)
        TerrainGatherModels(map->terrain, TERRAIN_MAIN, models);
    if ((map->visFlags & VIS_WATER) && map->shore)
        ShoreRender(map->shore, models);
    if (map->path)
        PathAddDebugModel(map->path, models);
    const MathVec3 & eye = map->camera[0];
    const MathVec3 & target = map->camera[1];
    if (map->occluders)
        (void)OccludersSubmit(map->occluders, eye);
    Bind(*models, first);
    if (extra)
        Bind(*extra, 0);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, { 0, 0, eye.z }, { target.x - eye.x, target.y - eye.y, target.z }, map->camera[2]);
    const unsigned sky = models->Count();
    if (map->environment)
        EnvRender(map->environment, eye, models);
    if ((map->visFlags & VIS_WATER) && map->water)
        MapWaterAddModels(map->water, models);
    // The sky and water models take the light zone current at this call, so the sun zone is
    // selected just around it and the default zone put back for whatever follows.
    if (models->Count() > sky) {
        Bind(*models, sky);
        if (map->environment)
            EnvSelectLightZone(map->environment, ENV_LIGHT_ZONE_SUN);
        GrModelUseCurrentLightZone(models->Count() - sky, models->Ptr() + sky);
        if (map->environment)
            EnvSelectLightZone(map->environment, ENV_LIGHT_ZONE_DEFAULT);
    }
    GrTransformPop(GR_TRANSFORM_VIEW);
    const bool water = (map->visFlags & VIS_WATER) != 0;
    if (clear) {
        *clear = water;
        // Without water clearColor is left untouched, so a caller that reads it regardless must
        // fill it first, as MapRenderSnapshot does.
        if (water) {
            EnvColor color = {};
            if (map->environment)
                EnvGetFogColor(map->environment, &color);
            clearColor[0] = color.r, clearColor[1] = color.g, clearColor[2] = color.b, clearColor[3] = 255;
        }
    }
    return water;
}

// Borrows the live map: moves its camera, renders, then runs a second update with the saved
// camera. Both updates pass zero seconds, yet each still raises updateCount.
void MapRenderSnapshot (const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up, HGrTexture renderTarget) {
    MapRecord * map = MapGetRecord();
    if (!map)
        return;
    // Copied by value, since the MapUpdate below overwrites the stored camera.
    const MathVec3 saved[3] = { map->camera[0], map->camera[1], map->camera[2] };
    map->updateFlags &= ~UPDATED;
    ASSERT(!s_renderModels.Count());
    MathVec3 direction;
    MapUpdate(0, eye, target, up, &direction);
    (void)ModelDisableImpostors(1);
    ModelForceFullTextures(true);
    // Must come before MapRenderModels fills s_renderModels, because this pass expects the array
    // empty and truncates it at the end.
    MapRenderBegin(0, 0, nullptr);
    // Replaces the mirrored view that the reflection pass may have left behind.
    ModelSetView(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z);
    // Taken after the update, so the water bit belongs to the snapshot's camera; only the overlays
    // are hidden, and only for this render.
    const uint32_t visFlags = map->visFlags;
    map->visFlags &= ~VIS_OVERLAYS;
    bool clear = false;
    uint8_t color[4] = {};
    (void)MapRenderModels(0, &s_renderModels, nullptr, &clear, color);
    map->visFlags = visFlags;
    (void)ModelDisableImpostors(0);
    ModelForceFullTextures(false);
    // Packs opaque ARGB: colour bytes 16, 32, 48 give 0xFF102030, and the zeroed default gives
    // opaque black.
    const uint32_t argb = 0xFF000000u | (uint32_t)color[0] << 16 | (uint32_t)color[1] << 8 | color[2];
    if (renderTarget) {
        // With no device or a refused target nothing is drawn, but the restoring steps below still
        // run.
        if (HasDevice() && GrDeviceSetRenderTarget(nullptr, renderTarget, true)) {
            GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &argb);
            GrDeviceRenderModels(nullptr, s_renderModels.Count(), s_renderModels.Ptr(), 0);
            (void)GrDeviceFlush(nullptr);
            (void)GrDeviceSetRenderTarget(nullptr, nullptr, true);
        }
    } else {
        PostProcRender(s_renderModels.Count(), s_renderModels.Ptr(), 0, nullptr, clear, argb);
    }
    // The return to the saved camera is a jump as well, so the last update must reset the
    // visibility again.
    map->updateFlags &= ~UPDATED;
    s_renderModels.ArrayTruncate(0);
    MapUpdate(0, saved[0], saved[1], saved[2], nullptr);
}
