// The agent view's table for the party client.
#include "zq/agentview/av.h"
#include "zq/party/cli/partycli.h"

namespace {

const PartyCliAgentView s_view = {
    AvCharUpdatePartySide,
    AvCharUpdatePartySideAll,
};

} // namespace

void AvInstallPartyView () {
    PartyCliSetAgentView(&s_view);
}
