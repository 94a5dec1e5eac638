// The map's zones as the path map build reads them when a map is bloated.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

struct Zones;

// One placed prop of a zone layer.
struct ZonePlacement {
    const char * modelFile;
    MathVec3 position;
    MathVec3 forward;
    MathVec3 up;
    // The scale times the prop entry's radius.
    float radius;
    float scale;
};

// Appends the props of every level from minLevel up over the whole map,
// leaving out those of radius 0 when skipZeroRadius is set.
void ZonesGetPlacements (Zones * zones, unsigned minLevel, bool skipZeroRadius, TArray<ZonePlacement> * placements);
