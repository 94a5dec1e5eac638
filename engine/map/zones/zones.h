// The map's zones: polygons on the ground that grow vegetation and small
// props procedurally around the camera. The map loader creates, loads,
// converts and destroys the zones object through the Zones chunk handlers.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

struct Zones;
struct Environment;
namespace ITerrain {
struct Terrain;
}

constexpr unsigned ZONE_LEVEL_COUNT = 5;

// One placed prop of a zone layer.
struct ZonePlacement {
    const wchar_t * modelFile;
    MathVec3 position;
    MathVec3 forward;
    MathVec3 up;
    // The scale times the prop entry's radius.
    float radius;
    float scale;
};

// An empty zones object, for maps without a Zones chunk.
[[nodiscard]] Zones * ZonesCreate (const MathRect & rect, uint32_t mapFlags);
// Imports a bloated Zones chunk; names is the chunk's dependency list, a run
// of zero-terminated strings closed by an empty one. Null when the data is
// corrupt (logged); nothing is left allocated then.
[[nodiscard]] Zones * ZonesLoad (const MathRect & rect, uint32_t mapFlags, unsigned bytes, const void * data, const wchar_t names[]);
// Converts a stripped Zones chunk to the bloated stage, appending to
// buffer. False when the data is corrupt.
[[nodiscard]] bool ZonesBloat (const MathRect & rect, uint32_t mapFlags, unsigned bytes, const void * data, TArray<uint8_t> * buffer);
void ZonesDestroy (Zones * zones);

// Moves the windows of placed props with the camera.
void ZonesUpdate (Zones * zones, const MathVec3 & camera, const MathVec3 & target);
// Draws the visible props of list 0 (normal) or 1 (reflection) for a frame
// of dt seconds into models; swaySpeed drives the ground cover's sway and
// each prop advances once per render stamp.
void ZonesRender (Zones * zones, unsigned list, float dt, float swaySpeed, uint32_t stamp, TArray<HGrModel> * models);
void ZonesSetTerrain (Zones * zones, ITerrain::Terrain * terrain);
void ZonesSetEnvironment (Zones * zones, Environment * environment);
// Props that hide the camera's target fade unless disabled.
void ZonesSetTargetFade (Zones * zones, bool enable);
// The distance factor, at least 1, of zones objects made afterwards.
void ZonesSetDistanceScale (float factor);
float ZonesGetDistanceScale ();

// Appends the props of every level from minLevel up over the whole map,
// leaving out those of radius 0 when skipZeroRadius is set.
void ZonesGetPlacements (Zones * zones, unsigned minLevel, bool skipZeroRadius, TArray<ZonePlacement> * placements);
