// The map cache: what the agent view keeps of the loaded map, its kind and
// the client data row of its mission, taken when the view starts.
//
// Game thread only.
#pragma once

#include "zq/mission/cli/mcconst.h"

// At the agent view's start, and at its stop.
void AvMapLoad ();
void AvMapUnload ();
// MISSION_MAP_OUTPOST, MISSION_MAP_GAME, or MISSION_MAPS when none is
// loaded.
unsigned AvMapGetKind ();
// The mission's row, null when none is loaded.
const MissionClientData * AvMapGetMissionRow ();
