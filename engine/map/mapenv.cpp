// The map's environment as the game sees it: fades, the fireworks night,
// lighting, light zones and the water kind, forwarded to the loaded map's
// environment.
#include "engine/map/environment/env.h"
#include "engine/map/maplocal.h"

#include "base/rtl/err.h"

namespace {

// The fireworks night the game's switch starts: its particle textures
// (flashes and ring stars, sphere stars, trails, a spare row), the sky
// ramp and the sound.
const wchar_t * const MAP_FIREWORKS_TEXTURES[4] = { L"fireworks_flash.dds", L"fireworks_star.dds", L"fireworks_trail.dds", L"fireworks_flash.dds" };
const wchar_t MAP_FIREWORKS_RAMP[] = L"fireworks_ramp.dds";
const wchar_t MAP_FIREWORKS_SOUND[] = L"fireworks.wav";

Environment * LoadedEnvironment () {
    MapRecord * map = MapGetRecord();
    return map ? map->environment : nullptr;
}

} // namespace

void MapFadeEnvironment (uint32_t fromTag, uint32_t toTag, float seconds) {
    EnvFade(IMapGet()->environment, fromTag, toTag, seconds);
}

void MapStartFireworks (const wchar_t * const textures[4], const wchar_t ramp[], const wchar_t sound[], int mode) {
    EnvFireworksStart(IMapGet()->environment, textures, ramp, sound, mode);
}

void MapStopFireworks () {
    EnvFireworksStop(IMapGet()->environment);
}

void MapGetLighting (unsigned type, EnvLighting * lighting) {
    const Environment * env = IMapGet()->environment;
    switch (type) {
        case MAP_LIGHTING_BLENDED:
            EnvGetLighting(env, lighting);
            break;
        case MAP_LIGHTING_GLOBAL:
            EnvGetGlobalLighting(env, lighting);
            break;
        default:
            FATAL("No valid case for switch variable 'type'");
    }
}

void MapSelectLightZone (unsigned zone) {
    EnvSelectLightZone(IMapGet()->environment, zone);
}

uint32_t MapGetWaterKind () {
    return EnvGetWaterKind(IMapGet()->environment);
}

void EnvFade (uint32_t fromTag, uint32_t toTag, float seconds) {
    if (Environment * env = LoadedEnvironment())
        EnvFade(env, fromTag, toTag, seconds);
}

void EnvSwitchOn (unsigned mode) {
    if (Environment * env = LoadedEnvironment())
        EnvFireworksStart(env, MAP_FIREWORKS_TEXTURES, MAP_FIREWORKS_RAMP, MAP_FIREWORKS_SOUND, (int)mode);
}

void EnvSwitchOff () {
    if (Environment * env = LoadedEnvironment())
        EnvFireworksStop(env);
}
