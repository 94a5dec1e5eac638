// Stand-in of the agent module until it is part of the program: no agent
// definitions are kept and no agent exists.
#include "zq/cinematic/cli/cineextern.h"
#include "zq/gadget/cli/gadgetextern.h"
#include "zq/mission/cli/mcextern.h"

void AgentRegisterDef (unsigned, FAgentCreate) {
}

bool AgentGetDef (unsigned, unsigned * def, void ** record) {
    if (def)
        *def = 0;
    if (record)
        *record = nullptr;
    return false;
}

void AgentStopMoving () {
}
