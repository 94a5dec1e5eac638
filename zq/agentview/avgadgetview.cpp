// The agent view's table for the gadget client, with the composites' blit
// of a guild's cape.
#include "zq/agentview/av.h"
#include "zq/composite/composite.h"
#include "zq/gadget/cli/gadgetcli.h"

namespace {

const GadgetCliAgentView s_view = {
    AvCreateGadget,
    AvDestroyGadget,
    AvGadgetReset,
    AvGadgetSetValue,
    AvGadgetSetTeam,
    AvGadgetActivate,
    AvGadgetDeactivate,
    AvGadgetSetDisabled,
    CompositeBlitTexture,
};

} // namespace

void AvInstallGadgetView () {
    GadgetCliSetAgentView(&s_view);
}
