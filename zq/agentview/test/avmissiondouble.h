// A double of the mission client's getters that the character views read
// (the map kind, this client's player and the mission's flags): the real
// client needs the game connection and the shell around it.
#pragma once

namespace avtest {

// Map kind MISSION_MAPS (none), player 0, flags 0.
void MissionDoubleReset ();
void MissionDoubleSet (unsigned mapKind, unsigned playerId, unsigned missionFlags);

} // namespace avtest
