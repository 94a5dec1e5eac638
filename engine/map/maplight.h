// The map's point lights, from its "Light" chunk, each turned into a
// graphics light when it is added.
#pragma once

#include "engine/gr/grlight.h"

#include "base/rtl/array.h"

#include <cstdint>

constexpr uint32_t MAP_LIGHT_SIGNATURE = 0x4554494c;
constexpr uint8_t MAP_LIGHT_VERSION = 2;

struct MapLightEntry {
    float x;
    float y;
    float z;
    uint8_t color[3];
    float intensity;
    float nearRange;
    float farRange;
};

struct MapLightSet {
    TArray<MapLightEntry> entries{ 9 };
    TArray<HGrLight> lights{ 64 };
};

// A light is kept when it lies in [x0, x1) x [y0, y1) after the offset is
// added, and in none of the excluded rectangles.
struct MapLightClip {
    float offsetX;
    float offsetY;
    float rect[4];
    unsigned excludedCount;
    const float (*excluded)[4];
};

[[nodiscard]] MapLightSet * MapLightSetCreate ();
[[nodiscard]] bool MapLightSetImport (MapLightSet * set, unsigned bytes, const void * data);
[[nodiscard]] bool IMapLightSetImportClipped (MapLightSet * set, unsigned bytes, const void * data, const MapLightClip * clip);
void MapLightSetDestroy (MapLightSet * set);
unsigned MapLightSetAdd (MapLightSet * set, const MapLightEntry & entry);
