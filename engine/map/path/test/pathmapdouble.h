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
