/*
 * Owns three directional lights and two light zones, all held in EnvLights, and keeps them in step
 * with the environment's lighting block. EnvLightsCreate makes them once, after EnvLightsInit has
 * cleared the handles. EnvLightsUpdate then compares the old block with the new one, forwards the
 * differences and aims the view light from the camera. EnvLightsSelectZone makes one of the zones
 * current, and EnvLightsDestroy closes everything.
 */
#include "engine/map/environment/envlight.h"

#include "engine/map/environment/env.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

#include <cmath>

namespace {

const uint8_t WHITE[3] = { 255, 255, 255 };

MathVec3 SunDirection (float angle) {
    return { std::cos(angle), 0.0f, std::sin(angle) };
}

// Points at b, with g and r right behind it, so the result is three bytes in blue, green, red
// order. It points into c and is good only while c lives.
const uint8_t * Bytes (const EnvColor & c) {
    return &c.b;
}

bool SameColor (const EnvColor & a, const EnvColor & b) {
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

void CloseLight (HGrLight * light) {
    HandleCloseSafe(*light);
    *light = nullptr;
}

void CloseZone (HGrLightZone * zone) {
    HandleCloseSafe(*zone);
    *zone = nullptr;
}

} // namespace

// Bytes hands out the address of b alone; a moved g or r would mix up the channels without any
// other error.
static_assert(offsetof(EnvColor, g) == 1 && offsetof(EnvColor, r) == 2);

void EnvLightsInit (EnvLights * lights) {
    *lights = EnvLights{};
}

void EnvLightsDestroy (EnvLights * lights) {
    CloseLight(&lights->sunLight);
    CloseZone(&lights->viewZone);
    CloseLight(&lights->viewLight);
    CloseZone(&lights->sunZone);
    CloseLight(&lights->sunZoneLight);
}

void EnvLightsCreate (EnvLights * lights, const MathRect & mapRect, const EnvLighting & block) {
    lights->sunDirection = SunDirection(block.sunAngle);
    lights->sunLight = GrLightCreate(GR_LIGHT_DIRECTIONAL, Bytes(block.sunColor), block.sunIntensity);
    GrLightSetDirection(lights->sunLight, lights->sunDirection, false);
    GrLightSetSecondaryColor(lights->sunLight, Bytes(block.secondaryColor), block.secondaryIntensity);

    lights->viewZone = GrLightZoneCreate(0);
    // With a sun intensity of 2 the view light gets 2 * 0.35 = 0.7. It has no direction yet; the
    // first EnvLightsUpdate aims it.
    lights->viewLight = GrLightCreateInZone(lights->viewZone, GR_LIGHT_DIRECTIONAL, WHITE, block.sunIntensity * ENV_VIEW_LIGHT_SHARE);

    // NO_DEFAULT keeps the default zone's lights out, so that the sun does not count twice here.
    lights->sunZone = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
    lights->sunZoneLight = GrLightCreateInZone(lights->sunZone, GR_LIGHT_DIRECTIONAL, Bytes(block.sunColor), block.sunIntensity);
    GrLightSetDirection(lights->sunZoneLight, lights->sunDirection, false);
    GrLightSetSecondaryColor(lights->sunZoneLight, Bytes(block.secondaryColor), block.secondaryIntensity);

    GrLightZoneSetPartition(nullptr, mapRect, ENV_LIGHT_CELL_TILES);
}

MathVec3 IEnvViewLightDirection (const MathVec3 & v) {
    const MathVec3 u = { -v.x, -v.y, -v.z };
    MathVec3 a = { v.y, -v.x, 0.0f };
    // Looking straight up or down the view has no horizontal part: turn
    // about the x axis then.
    if (a.x * a.x + a.y * a.y > 0.0f)
        MathNormalize3(&a);
    else
        a = { 1.0f, 0.0f, 0.0f };
    // Rotates u about the unit axis a by minus the tilt. The axis is square to u, so the last term
    // stays near zero. For v = (0, -1, 0): u = (0, 1, 0), a = (-1, 0, 0), a x u = (0, 0, -1), and
    // the result is (0, 0.5, 0.866).
    const float c = std::cos(ENV_VIEW_LIGHT_TILT);
    const float s = std::sin(ENV_VIEW_LIGHT_TILT);
    return MathAdd3(MathSub3(MathScale3(u, c), MathScale3(MathCross3(a, u), s)), MathScale3(a, MathDot3(a, u) * (1.0f - c)));
}

// before must be the block the lights were last given: a difference that it does not show is not
// sent.
void EnvLightsUpdate (EnvLights * lights, const MathVec3 & view, const EnvLighting & before, const EnvLighting & after) {
    lights->sunDirection = SunDirection(after.sunAngle);
    if (!SameColor(before.sunColor, after.sunColor) || before.sunIntensity != after.sunIntensity) {
        GrLightSetColor(lights->sunLight, Bytes(after.sunColor), after.sunIntensity);
        GrLightSetColor(lights->sunZoneLight, Bytes(after.sunColor), after.sunIntensity);
        GrLightSetColor(lights->viewLight, WHITE, after.sunIntensity * ENV_VIEW_LIGHT_SHARE);
    }
    if (!SameColor(before.secondaryColor, after.secondaryColor) || before.secondaryIntensity != after.secondaryIntensity) {
        GrLightSetSecondaryColor(lights->sunLight, Bytes(after.secondaryColor), after.secondaryIntensity);
        GrLightSetSecondaryColor(lights->sunZoneLight, Bytes(after.secondaryColor), after.secondaryIntensity);
    }
    if (before.sunAngle != after.sunAngle) {
        GrLightSetDirection(lights->sunLight, lights->sunDirection, false);
        GrLightSetDirection(lights->sunZoneLight, lights->sunDirection, false);
    }
    // Sent on every call, since the camera may turn while both blocks stay equal.
    lights->viewDirection = IEnvViewLightDirection(view);
    GrLightSetDirection(lights->viewLight, lights->viewDirection, false);
}

const MathVec3 & EnvLightsGetSunDirection (const EnvLights * lights) {
    return lights->sunDirection;
}

void EnvLightsSelectZone (EnvLights * lights, unsigned zone) {
    switch (zone) {
        case ENV_LIGHT_ZONE_DEFAULT:
            IGrLightZoneSelectDefault();
            break;
        case ENV_LIGHT_ZONE_VIEW:
            GrLightZoneSelect(lights->viewZone);
            break;
        case ENV_LIGHT_ZONE_SUN:
            GrLightZoneSelect(lights->sunZone);
            break;
        default:
            FATAL("No valid case for switch variable 'zone'");
    }
}
