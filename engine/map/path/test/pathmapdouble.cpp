#include "engine/map/path/test/pathmapdouble.h"

#include "engine/map/collision/collapi.h"
#include "engine/map/path/path.h"

namespace {

void GetRect (MapRect * rect) {
    *rect = PathMapDoubleGet().rect;
}

uint32_t GetMissionId () {
    return PathMapDoubleGet().missionId;
}

float GetAltitude (const AgentPoint &, float) {
    return PathMapDoubleGet().altitude;
}

void PropsCollision (Props *, TArray<CollisionPathVertex> * collisionPoints, TArray<CollisionPathPoint> * portalPoints) {
    for (const CollisionPathVertex & v : PathSourcesDoubleGet().propPoints)
        collisionPoints->ArrayAdd(v);
    for (const CollisionPathPoint & p : PathSourcesDoubleGet().propPortalPoints)
        portalPoints->ArrayAdd(p);
}

const uint16_t * PropsGroupTable (Props *, unsigned * count) {
    *count = (unsigned)PathSourcesDoubleGet().groupTable.size();
    return PathSourcesDoubleGet().groupTable.data();
}

void ZonesPlacements (Zones *, unsigned, bool skipZeroRadius, TArray<ZonePlacement> * placements) {
    for (const ZonePlacement & p : PathSourcesDoubleGet().placements) {
        if (!skipZeroRadius || p.radius != 0)
            placements->ArrayAdd(p);
    }
}

// The map's collision is the real one: the tests build it.
const PathMapQuery s_query = { GetRect, GetMissionId, GetAltitude, MapCollisionToPathInput, PropsCollision, PropsGroupTable, ZonesPlacements };

// Every program that links the double asks it (an object library, linked
// whole, so this runs before the first test).
[[maybe_unused]] const bool s_installed = (PathSetMapQuery(&s_query), true);

} // namespace

PathMapDouble & PathMapDoubleGet () {
    static PathMapDouble s_double;
    return s_double;
}

PathSourcesDouble & PathSourcesDoubleGet () {
    static PathSourcesDouble s_double;
    return s_double;
}
