// The mission client's getters as a test sets them.
#include "zq/agentview/test/avmissiondouble.h"

#include "zq/mission/cli/missioncli.h"

namespace {

unsigned s_map = MISSION_MAPS;
unsigned s_player = 0;
unsigned s_flags = 0;

} // namespace

namespace avtest {

void MissionDoubleReset () {
    MissionDoubleSet(MISSION_MAPS, 0, 0);
}

void MissionDoubleSet (unsigned mapKind, unsigned playerId, unsigned missionFlags) {
    s_map = mapKind;
    s_player = playerId;
    s_flags = missionFlags;
}

} // namespace avtest

unsigned MissionCliGetMap () {
    return s_map;
}

unsigned MissionCliGetPlayerId () {
    return s_player;
}

unsigned MissionCliGetMissionFlags () {
    return s_flags;
}
