#include "engine/map/path/test/pathmapdouble.h"

PathMapDouble & PathMapDoubleGet () {
    static PathMapDouble s_double;
    return s_double;
}

void MapGetRect (MapRect * rect) {
    *rect = PathMapDoubleGet().rect;
}

uint32_t MapGetMissionId () {
    return PathMapDoubleGet().missionId;
}

float MapGetAltitude (const AgentPoint &, float) {
    return PathMapDoubleGet().altitude;
}

PathSourcesDouble & PathSourcesDoubleGet () {
    static PathSourcesDouble s_double;
    return s_double;
}

void PropsGetCollision (Props *, TArray<CollisionPathVertex> * collisionPoints, TArray<CollisionPathPoint> * portalPoints) {
    for (const CollisionPathVertex & v : PathSourcesDoubleGet().propPoints)
        collisionPoints->ArrayAdd(v);
    for (const CollisionPathPoint & p : PathSourcesDoubleGet().propPortalPoints)
        portalPoints->ArrayAdd(p);
}

const uint16_t * PropsGetGroupTable (Props *, unsigned * count) {
    *count = (unsigned)PathSourcesDoubleGet().groupTable.size();
    return PathSourcesDoubleGet().groupTable.data();
}

void ZonesGetPlacements (Zones *, unsigned, bool skipZeroRadius, TArray<ZonePlacement> * placements) {
    for (const ZonePlacement & p : PathSourcesDoubleGet().placements) {
        if (!skipZeroRadius || p.radius != 0)
            placements->ArrayAdd(p);
    }
}
