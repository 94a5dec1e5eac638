// A double of the mission client's map kind for the composite tests: the
// real client needs the game connection and the shell around it.
#include "zq/composite/test/cpsmodeldouble.h"

#include "zq/mission/cli/missioncli.h"

#include "engine/map/map.h"

namespace {

unsigned s_mapKind = 2;

} // namespace

namespace cpstest {

void MissionDoubleSetMap (unsigned kind) {
    s_mapKind = kind;
}

} // namespace cpstest

// This client plays the map, never only observes it.
bool MissionCliIsObserver () {
    return false;
}
bool MissionCliIsSpecialClient () {
    return false;
}
unsigned MissionCliGetMissionType () {
    return 0;
}
unsigned MissionCliGetMap () {
    return s_mapKind;
}

// No map is loaded: no environment cube.
HGrTextureCube MapGetCubeMapByIndex (unsigned) {
    return nullptr;
}
