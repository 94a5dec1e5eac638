// For the path tests: the map core's answers that the path maps ask for,
// set by the test (the map core needs a loaded map to give them).
#pragma once

#include "engine/map/map.h"

struct PathMapDouble {
    MapRect rect = { -10000, -10000, 10000, 10000 };
    uint32_t missionId = 7;
    float altitude = 0;
};

PathMapDouble & PathMapDoubleGet ();

#include "engine/map/props/props.h"
#include "engine/map/zones/zones.h"

#include <vector>

// The props' and zones' answers for the bloat (their modules are not built
// yet): what the test sets is handed to any non-null props or zones.
struct PathSourcesDouble {
    std::vector<CollisionPathVertex> propPoints;
    std::vector<CollisionPathPoint> propPortalPoints;
    std::vector<uint16_t> groupTable;
    std::vector<ZonePlacement> placements;
};

PathSourcesDouble & PathSourcesDoubleGet ();
