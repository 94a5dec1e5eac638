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
