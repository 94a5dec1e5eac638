// The map core's calls that the map library does not make yet: the path
// data's check against the server's and the cinematics' terrain option.
// Without that check no path data is known to match; the option changes
// nothing.
#include "engine/map/map.h"

bool MapIsPathDataInSync () {
    return false;
}
void MapSetTerrainOption (uint32_t) {
}
