// What the party client calls of modules beside it: the frame system's
// broadcast, the agent view's refreshes, the character client's player
// agents and the mission client's current mission and tournaments. Each is declared here as its own module defines
// it; the program links their definitions.
#pragma once

#include "zq/mission/cli/mcconst.h"

#include <cstdint>

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);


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
