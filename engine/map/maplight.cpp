/*
 * Keeps a set of omni lights and fills it from a binary chunk, optionally shifted and clipped to a
 * rectangle. Import checks the header and the room for all records before it adds anything, so a
 * false result leaves the set unchanged.
 */
#include "engine/map/maplight.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <new>

namespace {

// Five 32-bit values, three colour bytes and a level byte: 20 + 3 + 1.
constexpr unsigned MAP_LIGHT_RECORD_BYTES = 24;

// The low edges belong to the rectangle and the high ones do not, so a light on the border of two
// adjoining rectangles falls in just one.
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
    // The set was built by placement new in MemAlloc memory, so it is destroyed by hand and then
    // released with MemFree.
    set->~MapLightSet();
    MemFree(set);
}

unsigned MapLightSetAdd (MapLightSet * set, const MapLightEntry & entry) {
    // Entries and lights grow together, so one index serves both arrays.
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
    RecordReader r = { at, at + (data ? bytes : 0) };
    uint32_t signature;
    uint8_t version;
    uint16_t count;
    if (!data || !(r.U32(&signature) && r.U8(&version) && r.U16(&count)) || signature != MAP_LIGHT_SIGNATURE || version != MAP_LIGHT_VERSION)
        return false;
    if (r.Left() / MAP_LIGHT_RECORD_BYTES < count)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        // The room for the records is checked above.
        uint32_t x = 0, y = 0, z = 0, nearRange = 0, farRange = 0;
        uint8_t level = 0;
        MapLightEntry entry;
        r.U32(&x);
        r.U32(&y);
        r.U32(&z);
        r.U32(&nearRange);
        r.U32(&farRange);
        r.Bytes(entry.color, 3);
        r.U8(&level);
        // Positions are signed and go through int32_t; the ranges stay unsigned.
        entry.x = (float)(int32_t)x;
        entry.y = (float)(int32_t)y;
        entry.z = (float)(int32_t)z;
        entry.nearRange = (float)nearRange;
        entry.farRange = (float)farRange;
        // Level 0 gives -30, 128 gives 0 and 255 about 29.77.
        entry.intensity = 0.234375f * level - 30.0f;
        if (clip) {
            // The offset comes first, so both the clip and the excluded rectangles are in shifted
            // coordinates.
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
