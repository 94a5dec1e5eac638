/*
 * Creates, loads, configures and destroys a map's zones, handing the work to the definition,
 * model, set and map parts held in one Zones object. Creating and loading share one setup step;
 * loading then imports the chunk and finishes the map. The distance factor is shared by the whole
 * program and is copied into a Zones object when it is made.
 */
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"

namespace {

// Read when a Zones object is made, so a later change leaves existing objects as they are.
float s_distanceFactor = 1.0f;

Zones * Make (const MathRect & rect, uint32_t mapFlags) {
    Zones * zones = new Zones();
    zones->rect = rect;
    zones->mapFlags = mapFlags;
    zones->distanceFactor = s_distanceFactor;
    zones->targetFadeDisabled = false;
    ZoneDefsInit(&zones->defs, zones->distanceFactor);
    ZoneModelsInit(&zones->models);
    ZoneSetInit(&zones->set, rect, true);
    ZoneMapInit(&zones->map, rect, zones->distanceFactor, true);
    zones->query = nullptr;
    zones->querySkipZeroRadius = false;
    zones->queryChunks = nullptr;
    return zones;
}

} // namespace

Zones * ZonesCreate (const MathRect & rect, uint32_t mapFlags) {
    return Make(rect, mapFlags);
}

Zones * ZonesLoad (const MathRect & rect, uint32_t mapFlags, unsigned bytes, const void * data, const wchar_t names[]) {
    ASSERT(!bytes || data);
    Zones * zones = Make(rect, mapFlags);
    if (!ZoneDataImport(zones, bytes, static_cast<const uint8_t *>(data), names)) {
        // A failed import can leave definitions and zones half loaded, so the whole object goes.
        ZonesDestroy(zones);
        return nullptr;
    }
    ZoneMapFinishLoad(zones);
    return zones;
}

bool ZonesBloat (const MathRect & rect, uint32_t, unsigned bytes, const void * data, TArray<uint8_t> * buffer) {
    ASSERT(!bytes || data);
    ASSERT(buffer);
    const unsigned start = buffer->Count();
    if (ZoneDataBloat(rect, bytes, static_cast<const uint8_t *>(data), buffer))
        return true;
    // The bloat appends as it reads; cutting back to the old length keeps what the caller already
    // had in the buffer.
    buffer->ArrayTruncate(start);
    return false;
}

void ZonesDestroy (Zones * zones) {
    ASSERT(zones);
    ZoneMapFree(&zones->map);
    // Takes the definitions as well, so they must still exist here and are freed after the set.
    ZoneSetFree(&zones->set, &zones->defs);
    ZoneModelsFree(&zones->models);
    ZoneDefsFree(&zones->defs);
    delete zones;
}

void ZonesSetTerrain (Zones * zones, ITerrain::Terrain * terrain) {
    ASSERT(zones);
    zones->set.terrain = terrain;
    zones->map.terrain = terrain;
}

void ZonesSetEnvironment (Zones * zones, Environment * environment) {
    ASSERT(zones);
    zones->set.environment = environment;
}

void ZonesSetTargetFade (Zones * zones, bool enable) {
    ASSERT(zones);
    zones->targetFadeDisabled = !enable;
    // The map part keeps its own copy of the flag; both must change together.
    zones->map.targetFadeDisabled = !enable;
}

void ZonesSetDistanceScale (float factor) {
    // Factors below 1 become 1, and so does a NaN, since the comparison is then false.
    s_distanceFactor = factor > 1.0f ? factor : 1.0f;
}

float ZonesGetDistanceScale () {
    return s_distanceFactor;
}

void ZonesUpdate (Zones * zones, const MathVec3 & camera, const MathVec3 & target) {
    ASSERT(zones);
    ZoneMapUpdate(zones, camera, target);
}

void ZonesRender (Zones * zones, unsigned list, float dt, float swaySpeed, uint32_t stamp, TArray<HGrModel> * models) {
    ASSERT(zones);
    ASSERT(models);
    ZoneMapRender(&zones->map, list, dt, swaySpeed, stamp, models);
}
