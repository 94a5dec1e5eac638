// The agent the client controls.
#include "zq/char/cli/charcli.h"

namespace {

unsigned s_controlled;

} // namespace

void CharCliAgentSetControlled (unsigned agentId) {
    s_controlled = agentId;
}

unsigned CharCliAgentGetControlled () {
    return s_controlled;
}
