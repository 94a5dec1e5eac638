#include "engine/map/maplight.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"

#include <new>

namespace {

constexpr unsigned MAP_LIGHT_RECORD_BYTES = 24;

template <class T>
T Read (const uint8_t * at) {
    T value;
    MemCopy(&value, at, sizeof(value));
    return value;
}

bool Inside (float x, float y, const float rect[4]) {
    return rect[0] <= x && x < rect[2] && rect[1] <= y && y < rect[3];
}

} // namespace

MapLightSet * MapLightSetCreate () {
    return new (MemAlloc(sizeof(MapLightSet), 0, __FILE__, __LINE__)) MapLightSet();
}

void MapLightSetDestroy (MapLightSet * set) {
    ASSERT(set);
    for (HGrLight light : set->lights)
        HandleCloseSafe(light);
    set->~MapLightSet();
    MemFree(set);
}

unsigned MapLightSetAdd (MapLightSet * set, const MapLightEntry & entry) {
    const unsigned index = set->entries.ArrayAdd(entry);
    HGrLight light = GrLightCreate(GR_LIGHT_OMNI, entry.color, entry.intensity);
    GrLightSetColor(light, entry.color, entry.intensity);
    GrLightSetPosition(light, { entry.x, entry.y, entry.z }, false);
    GrLightSetRange(light, entry.nearRange, entry.farRange);
    set->lights.ArrayAdd(light);
    return index;
}

bool IMapLightSetImportClipped (MapLightSet * set, unsigned bytes, const void * data, const MapLightClip * clip) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    if (!data || bytes < 7 || Read<uint32_t>(at) != MAP_LIGHT_SIGNATURE || at[4] != MAP_LIGHT_VERSION)
        return false;
    const unsigned count = Read<uint16_t>(at + 5);
    at += 7;
    if ((bytes - 7) / MAP_LIGHT_RECORD_BYTES < count)
        return false;
    for (unsigned i = 0; i < count; ++i, at += MAP_LIGHT_RECORD_BYTES) {
        MapLightEntry entry;
        entry.x = (float)Read<int32_t>(at);
        entry.y = (float)Read<int32_t>(at + 4);
        entry.z = (float)Read<int32_t>(at + 8);
        entry.nearRange = (float)Read<uint32_t>(at + 12);
        entry.farRange = (float)Read<uint32_t>(at + 16);
        MemCopy(entry.color, at + 20, 3);
        entry.intensity = 0.234375f * at[23] - 30.0f;
        if (clip) {
            entry.x += clip->offsetX;
            entry.y += clip->offsetY;
            if (!Inside(entry.x, entry.y, clip->rect))
                continue;
            bool excluded = false;
            for (unsigned e = 0; e < clip->excludedCount && !excluded; ++e)
                excluded = Inside(entry.x, entry.y, clip->excluded[e]);
            if (excluded)
                continue;
        }
        MapLightSetAdd(set, entry);
    }
    return true;
}

bool MapLightSetImport (MapLightSet * set, unsigned bytes, const void * data) {
    return IMapLightSetImportClipped(set, bytes, data, nullptr);
}
