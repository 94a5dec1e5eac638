// The agent view's table for the cinematic client.
#include "zq/agentview/av.h"
#include "zq/cinematic/cli/cinecli.h"

namespace {

// The entries are matched to the table's members by position, so their order must stay the order
// in which CineCliAgentView declares its members.
const CineCliAgentView s_view = {
    AvValidate,
    AvGetPosition,
    AvGetHeight,
    AvEnterCinematic,
    AvLeaveCinematic,
    AvCharPlayScripted,
    AvCharEndScripted,
    AvCharDeformerStart,
    AvCharDeformerWeight,
    AvCharDeformerStop,
    AvCharLipSyncStart,
    AvCharLipSyncStop,
    AvSetScale,
    AvSetViewOption,
};

} // namespace

void AvInstallCineView () {
    CineCliSetAgentView(&s_view);
}
