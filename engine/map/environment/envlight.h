// The environment's lights: the sun, a directional light with a main and a
// secondary colour in the default light zone (beside the map's own
// lights), the same sun alone in a sun zone (the sky pass), and a white
// view light in a view zone that follows the camera (the agents); the view
// zone's models are lit by the default zone's lights too.
#pragma once

#include "engine/gr/grlight.h"

#include "base/rtl/math.h"

struct EnvLighting;

// The light zones EnvLightsSelectZone makes current.
constexpr unsigned ENV_LIGHT_ZONE_DEFAULT = 0;
constexpr unsigned ENV_LIGHT_ZONE_VIEW = 1;
constexpr unsigned ENV_LIGHT_ZONE_SUN = 2;
// The view light is white at this share of the sun's intensity.
constexpr float ENV_VIEW_LIGHT_SHARE = 0.35f;
// The view light leans this far (radians) from the eye's line.
constexpr float ENV_VIEW_LIGHT_TILT = 1.0471976f;
// The default zone files its lights in cells of this many tiles.
constexpr unsigned ENV_LIGHT_CELL_TILES = 32;

struct EnvLights {
    HGrLight viewLight = nullptr;
    HGrLightZone viewZone = nullptr;
    HGrLight sunLight = nullptr;
    // (cos angle, 0, sin angle) of the sun angle.
    MathVec3 sunDirection = {};
    HGrLight sunZoneLight = nullptr;
    HGrLightZone sunZone = nullptr;
    // The direction the view light was last given.
    MathVec3 viewDirection = {};
};

void EnvLightsInit (EnvLights * lights);
void EnvLightsDestroy (EnvLights * lights);
// Once, from the global environment's light block.
void EnvLightsCreate (EnvLights * lights, const MathRect & mapRect, const EnvLighting & block);
// view is the unit direction from the eye towards the target; only what
// differs between the two blocks is sent to the lights.
void EnvLightsUpdate (EnvLights * lights, const MathVec3 & view, const EnvLighting & before, const EnvLighting & after);
const MathVec3 & EnvLightsGetSunDirection (const EnvLights * lights);
// One of ENV_LIGHT_ZONE_*; any other value is a broken precondition.
void EnvLightsSelectZone (EnvLights * lights, unsigned zone);

// The view light's direction for a view direction: the reverse of the
// view turned by ENV_VIEW_LIGHT_TILT about the horizontal axis across it.
MathVec3 IEnvViewLightDirection (const MathVec3 & view);
