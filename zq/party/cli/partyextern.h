// What the party client calls of modules beside it: the agent view's
// refreshes, declared here as that module defines them (the program links
// their definitions); and the character client's player agents, the
// mission client's current mission and tournaments and the frame system's
// broadcast through their own headers.
#pragma once

#include "engine/frame/frame.h"
#include "zq/mission/cli/missioncli.h"

#include "zq/mission/cli/mcconst.h"

#include <cstdint>

// Agent view.
void AvCharRefresh (unsigned agentId);
void AvCharRefreshAll ();
