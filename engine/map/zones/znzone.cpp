/*
 * Keeps the zones of a set alive and findable. Zones store offsets into three arrays they share,
 * for vertices, BSP nodes and coverage bytes, so adding a zone appends its vertices first and then
 * builds the tree and the coverage from them. Placing a zone in the partition is a separate call
 * after adding. Clearing deletes the zones but leaves the shared arrays, which only freeing
 * empties.
 */
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"

#include <algorithm>

void ZoneSetInit (ZoneSet * set, const MathRect & mapRect, bool withPartition) {
    set->mapRect = mapRect;
    set->environment = nullptr;
    set->terrain = nullptr;
    set->partitioned = withPartition;
    if (withPartition) {
        PartitionInit(&set->partition);
        // The partition reaches the link inside a zone by this offset, so it is set before any
        // zone is placed.
        set->partition.m_objectOffset = LinkOffsetOf(&Zone::link);
        set->partition.m_stamp = 0;
        PartitionCreate(&set->partition, mapRect, ZONE_PARTITION_TILES);
    }
}

void ZoneSetFree (ZoneSet * set, ZoneDefs * defs) {
    // Must run first: it takes the zones out of the partition while partitioned is still true and
    // the grid still stands.
    ZoneSetClear(set, defs);
    if (set->partitioned) {
        PartitionRemoveAll(&set->partition);
        PartitionClear(&set->partition);
        set->partitioned = false;
    }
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
    // Reads the firstVertex and vertexCount set above, and must precede ZoneBuildCoverage, which
    // descends from bspRoot.
    ZoneBuildBsp(set, zone);
    MathRect box = { vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y };
    for (unsigned i = 1; i < vertexCount; ++i) {
        box.x0 = vertices[i].x < box.x0 ? vertices[i].x : box.x0;
        box.y0 = vertices[i].y < box.y0 ? vertices[i].y : box.y0;
        box.x1 = vertices[i].x > box.x1 ? vertices[i].x : box.x1;
        box.y1 = vertices[i].y > box.y1 ? vertices[i].y : box.y1;
    }
    // The count before the append is the zone's position in set->zones, which ZoneSetGather sorts
    // by.
    zone->index = set->zones.Count();
    // ~0u means there is no stored map, so one is built from the box; any other offset points into
    // the set's coverage bytes.
    if (coverOffset == ~0u) {
        ZoneBuildCoverage(set, zone, box);
    } else {
        zone->coverOffset = coverOffset;
        zone->coverRect = coverRect;
    }
    zone->def = def;
    // A zone may have no definition; the reference taken here is given back in ZoneSetClear.
    if (def)
        ZoneDefAddRef(def);
    set->zones.ArrayAdd(zone);
    return zone;
}

void ZoneSetPlace (ZoneSet * set, Zone * zone) {
    if (!set->partitioned)
        return;
    const MathVec2 * v = set->vertices.Ptr() + zone->firstVertex;
    MathRect box = { v[0].x, v[0].y, v[0].x, v[0].y };
    for (unsigned i = 1; i < zone->vertexCount; ++i) {
        box.x0 = v[i].x < box.x0 ? v[i].x : box.x0;
        box.y0 = v[i].y < box.y0 ? v[i].y : box.y0;
        box.x1 = v[i].x > box.x1 ? v[i].x : box.x1;
        box.y1 = v[i].y > box.y1 ? v[i].y : box.y1;
    }
    PartitionUpdate(&set->partition, zone, box);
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
        // The partition's link lives inside the zone, so it is undone before the delete.
        if (set->partitioned)
            PartitionRemove(&set->partition, zone);
        delete zone;
    }
    set->zones.ArrayTruncate(0);
    if (defs->defArray.Count())
        ZoneDefsPurge(defs);
}

void ZoneSetGather (ZoneSet * set, const MathRect & rect, TArray<Zone *> * zones) {
    zones->ArrayTruncate(0);
    // A grid the map was too large for holds nothing: every zone is a
    // candidate then.
    if (!set->partitioned || !set->partition.m_dims.x) {
        zones->ArrayAppend(set->zones.Ptr(), set->zones.Count());
        return;
    }
    // A unit more on each side takes in zones that only touch the rect.
    const PartitionCellRect cells = PartitionGetCellRect(&set->partition, { rect.x0 - 1, rect.y0 - 1, rect.x1 + 1, rect.y1 + 1 });
    PartitionGatherCells(&set->partition, cells);
    PartitionGatherObjects(&set->partition, zones);
    // Whatever order the cells yield, the result comes out in load order, as in the branch without
    // a grid.
    std::sort(zones->begin(), zones->end(), [] (const Zone * a, const Zone * b) { return a->index < b->index; });
}
