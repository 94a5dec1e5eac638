// Shared inside the party client.
#pragma once

#include "zq/party/cli/partycli.h"

#include "net/msg/msgrecord.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

using PartyClient::Party;

// The party of an id (0: own), null when none.
Party * PartyCliFind (unsigned partyId);
// The id reported to the windows: 0 for the own party.
uint32_t PartyCliReportId (const Party * party);
// A new record from the pool; back to the pool.
Party * PartyCliNewParty (unsigned partyId);
void PartyCliFreeParty (Party * party);
void PartyCliMarkDirty (Party * party);
// The slot of a party id, the parties array grown to cover it.
Party ** PartyCliSlot (unsigned partyId);
// Lock references; false when none was held.
void PartyCliLockAcquire ();
bool PartyCliLockRelease ();
void PartyCliDeleteBattles ();
// Drops a player position from the marked stack (positions above move down).
void PartyCliDropMarked (unsigned position);
void PartyCliSearchClear ();

// The mission client's answers and the agent view's calls, through the
// tables they gave (partyctx.cpp): the mission row of the current mission
// (null: none), a tournament (null: unknown) and its entry status, the
// tournament notice told of a change; a character's side, every one's.
const MissionClientData * PartyCliCurrentMission ();
const Tournament * PartyCliFindTournament (uint32_t tournamentId);
unsigned PartyCliTournamentEntryStatus (uint32_t tournamentId);
void PartyCliTournamentNoticeChanged ();
void PartyCliViewUpdateSide (unsigned agentId);
void PartyCliViewUpdateSideAll ();

// Broadcasts a record of words.
void PartyCliPost (uint32_t msgId, std::initializer_list<uintptr_t> words);
// Sends a client message; dropped while no game server is connected.
void PartyCliSend (const void * record, unsigned bytes);

// The channel registers itself before the entry. The context creator calls
// this, so that a program that links the context also links the channel.
void PartyCliLinkChannel ();
