#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"

void ZoneSetInit (ZoneSet * set, const MathRect & mapRect) {
    set->mapRect = mapRect;
    set->environment = nullptr;
    set->terrain = nullptr;
}

void ZoneSetFree (ZoneSet * set, ZoneDefs * defs) {
    ZoneSetClear(set, defs);
    set->coverage.ArrayTruncate(0);
    set->nodes.ArrayTruncate(0);
    set->vertices.ArrayTruncate(0);
}

Zone * ZoneSetAddZone (ZoneSet * set, ZoneDef * def, unsigned vertexCount, const MathVec2 vertices[], uint32_t seed, float refHeight, uint32_t coverOffset, const ZoneCellRect & coverRect) {
    ASSERT(vertexCount > 2);
    Zone * zone = new Zone();
    zone->seed = seed;
    zone->refHeight = refHeight;
    zone->vertexCount = vertexCount;
    zone->firstVertex = set->vertices.ArrayAppend(vertices, vertexCount);
    ZoneBuildBsp(set, zone);
    if (coverOffset == ~0u) {
        MathRect box = { vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y };
        for (unsigned i = 1; i < vertexCount; ++i) {
            box.x0 = vertices[i].x < box.x0 ? vertices[i].x : box.x0;
            box.y0 = vertices[i].y < box.y0 ? vertices[i].y : box.y0;
            box.x1 = vertices[i].x > box.x1 ? vertices[i].x : box.x1;
            box.y1 = vertices[i].y > box.y1 ? vertices[i].y : box.y1;
        }
        ZoneBuildCoverage(set, zone, box);
    } else {
        zone->coverOffset = coverOffset;
        zone->coverRect = coverRect;
    }
    zone->def = def;
    if (def)
        ZoneDefAddRef(def);
    set->zones.ArrayAdd(zone);
    return zone;
}

void ZoneSetSetCoverage (ZoneSet * set, unsigned bytes, const uint8_t data[]) {
    set->coverage.ArrayAssign(data, bytes);
}

void ZoneSetFinishLoad (ZoneSet * set) {
    set->coverage.ArraySetAlloc(set->coverage.Count(), set->coverage.Count());
    set->nodes.ArraySetAlloc(set->nodes.Count(), set->nodes.Count());
    set->vertices.ArraySetAlloc(set->vertices.Count(), set->vertices.Count());
}

void ZoneSetClear (ZoneSet * set, ZoneDefs * defs) {
    for (Zone * zone : set->zones) {
        if (zone->def)
            ZoneDefRelease(zone->def);
        delete zone;
    }
    set->zones.ArrayTruncate(0);
    if (defs->defArray.Count())
        ZoneDefsPurge(defs);
}
