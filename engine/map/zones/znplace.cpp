/*
 * Hands a placement query to the zone map once its arguments pass the asserts on them.
 */
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"

void ZonesGetPlacements (Zones * zones, unsigned minLevel, bool skipZeroRadius, TArray<ZonePlacement> * placements) {
    ASSERT(zones);
    ASSERT(minLevel < ZONE_LEVEL_COUNT);
    ASSERT(placements);
    ZoneMapGetPlacements(zones, minLevel, skipZeroRadius, placements);
}
