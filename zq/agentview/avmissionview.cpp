// The agent view's table for the mission client, with the composites'
// files of a manifest.
#include "zq/agentview/av.h"
#include "zq/composite/composite.h"
#include "zq/mission/cli/missioncli.h"

namespace {

const MissionCliAgentView s_view = {
    AvMusicSetState,
    CompositeCollectAllFiles,
    CompositeCollectFiles,
};

} // namespace

void AvInstallMissionView () {
    MissionCliSetAgentView(&s_view);
}
