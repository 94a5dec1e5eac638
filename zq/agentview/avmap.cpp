/*
 * Takes the map kind and mission row once in AvMapLoad; the getters answer from that snapshot
 * until AvMapUnload puts back the values for no map.
 */
#include "zq/agentview/avmap.h"

#include "zq/mission/cli/missioncli.h"

namespace {

unsigned s_kind = MISSION_MAPS;
const MissionClientData * s_row = nullptr;

} // namespace

void AvMapLoad () {
    s_kind = MissionCliGetMap();
    s_row = s_kind == MISSION_MAPS ? nullptr : &ConstMissionGetClientData(MissionCliGetMissionId());
}

void AvMapUnload () {
    s_kind = MISSION_MAPS;
    s_row = nullptr;
}

unsigned AvMapGetKind () {
    return s_kind;
}

const MissionClientData * AvMapGetMissionRow () {
    return s_row;
}
