// A double of the mission and party clients' getters that the character
// views read (the map kind, this client's player, the mission's flags and
// the own party's players, henchmen and heroes): the real clients need the
// game connection and the shell around them.
#pragma once

namespace avtest {

// Map kind MISSION_MAPS (none), player 0, flags 0, an empty party.
void MissionDoubleReset ();
// Lists a player (kind 0), henchman agent (1) or hero agent (2) in the own
// party.
void PartyDoubleAdd (unsigned kind, unsigned id);
void MissionDoubleSet (unsigned mapKind, unsigned playerId, unsigned missionFlags);
// The agent of the player MissionDoubleSet names (0 at reset).
void MissionDoubleSetPlayerAgent (unsigned agent);
// The current mission; its row carries the id in its chapter word.
void MissionDoubleSetMission (unsigned missionId);

} // namespace avtest
