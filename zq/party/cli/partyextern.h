// What the party client calls of modules beside it: the agent view's
// refreshes, the character client's player agents and the mission client's
// current mission and tournaments, each declared here as its module
// defines it (the program links their definitions); and the frame system's
// broadcast through its own header.
#pragma once

#include "engine/frame/frame.h"

#include "zq/mission/cli/mcconst.h"

#include <cstdint>

// Agent view.
void AvCharRefresh (unsigned agentId);
void AvCharRefreshAll ();

// Character client: the agent of a player, 0 when none.
unsigned CharCliPlayerGetAgent (unsigned playerId);

// Mission client.
unsigned MissionCliGetMissionId ();
struct Tournament;
const Tournament * MissionCliGetTournament (uint32_t id);
unsigned MissionCliGetEntryStatus (uint32_t tournamentId);
void MissionCliUpdateTournamentNotice ();
