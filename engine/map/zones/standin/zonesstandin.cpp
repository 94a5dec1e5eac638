// The map's zones while the zones module is not in the program: a map has
// no zone layers, so no placed prop is an obstacle.
#include "engine/map/zones/zones.h"

void ZonesGetPlacements (Zones *, unsigned, bool, TArray<ZonePlacement> *) {
}
