// A double of the mission and party clients' getters that the character
// views read (the map kind, this client's player, the mission's flags and
// the own party's players, henchmen and heroes): the real clients need the
// game connection and the shell around them.
#pragma once

#include <cstdint>

namespace avtest {

// Map kind MISSION_MAPS (none), player 0, flags 0, an empty party.
void MissionDoubleReset ();
// Lists a player (kind 0), henchman agent (1) or hero agent (2) in the own
// party.
void PartyDoubleAdd (unsigned kind, unsigned id);
void MissionDoubleSet (unsigned mapKind, unsigned playerId, unsigned missionFlags);
// The agent of the player MissionDoubleSet names (0 at reset).
void MissionDoubleSetPlayerAgent (unsigned agent);
// Whether this client only observes the map (false at reset).
void MissionDoubleSetObserver (bool observer);
// The current mission's type (0 at reset).
void MissionDoubleSetMissionType (unsigned type);
// Whether this client is of a special kind (false at reset).
void MissionDoubleSetSpecialClient (bool special);
// The current mission; its row carries the id in its chapter word.
void MissionDoubleSetMission (unsigned missionId);
// A team: its key's owner party, the party's colour and its guild's cape
// (seven words; null for none). Reset forgets every team.
void MissionDoubleSetTeam (unsigned teamKey, unsigned owner, unsigned color, const uint32_t * guild);

} // namespace avtest
