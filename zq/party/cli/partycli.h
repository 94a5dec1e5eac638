// The party client: the game server's parties as this client knows them
// (players, henchmen, heroes, minions), the own party, invitations both
// ways, the battles offered here, the request and lock state, the formation
// lists, the marked-player stack and party search. The server is the
// authority: the state changes only when a party message arrives; the
// player's actions are requests gated here and answered by the server.
// Party id 0 names the own party in every operation.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/list.h"

#include <cstdint>

struct MissionClientData;
struct Tournament;

// What the party client asks of the mission client and tells the agent
// view, both above it; each gives its table when it starts. Without the
// mission client's there is no mission row and no tournament and nothing
// is told; without the agent view's no view is told.
struct PartyCliMissionQuery {
    unsigned (*missionId)();
    const MissionClientData & (*missionData)(unsigned missionId);
    const Tournament * (*tournament)(uint32_t tournamentId);
    unsigned (*entryStatus)(uint32_t tournamentId);
    // The party's state changed what the tournament notice says.
    void (*updateTournamentNotice)();
};
void PartyCliSetMissionQuery (const PartyCliMissionQuery * query);
struct PartyCliAgentView {
    // A character's side (own party, ally, foe) changed; every character's.
    void (*updatePartySide)(unsigned agentId);
    void (*updatePartySideAll)();
};
void PartyCliSetAgentView (const PartyCliAgentView * view);

// Party flags.
constexpr uint32_t PARTY_FLAG_LOCK_PENDING = 0x01;
constexpr uint32_t PARTY_FLAG_AB_PENDING = 0x02;
constexpr uint32_t PARTY_FLAG_ENTRY_PENDING = 0x04;
constexpr uint32_t PARTY_FLAG_NOTICE = 0x08;
constexpr uint32_t PARTY_FLAG_OPTION = 0x10;
constexpr uint32_t PARTY_FLAG_REDIRECT_OFFERED = 0x20;
constexpr uint32_t PARTY_FLAG_LOCKED = 0x40;
constexpr uint32_t PARTY_FLAG_ACTIONS = 0x80;
constexpr uint32_t PARTY_FLAG_SERVER = 0x100;
constexpr uint32_t PARTY_FLAGS_PENDING = PARTY_FLAG_LOCK_PENDING | PARTY_FLAG_AB_PENDING | PARTY_FLAG_ENTRY_PENDING;

// Context flag: the formation lists arrived.
constexpr uint32_t PARTY_CONTEXT_FORMATIONS = 0x1;

// Player state bits.
constexpr uint32_t PARTY_PLAYER_STATE1 = 0x1;
constexpr uint32_t PARTY_PLAYER_STATE2 = 0x2;
constexpr uint32_t PARTY_PLAYER_STATE4 = 0x4;

// Member kinds.
constexpr uint32_t PARTY_MEMBER_PLAYER = 0;
constexpr uint32_t PARTY_MEMBER_AGENT = 1;

// Battle types with a tournament behind them.
constexpr uint32_t PARTY_BATTLE_TOURNAMENT = 6;
constexpr uint32_t PARTY_BATTLE_ENTERED_7 = 7;
constexpr uint32_t PARTY_BATTLE_ENTERED_8 = 8;

// Result codes the client gives itself; 80 goes ahead.
constexpr unsigned PARTY_RESULT_PENDING = 2;
constexpr unsigned PARTY_RESULT_NOT_NOW = 42;
constexpr unsigned PARTY_RESULT_NOT_ENABLED = 55;
constexpr unsigned PARTY_RESULT_OK = 80;
constexpr unsigned PARTY_NOTICES = 8;
constexpr unsigned PARTY_TEXT_NONE = 100298;
constexpr unsigned PARTY_TEXT_FALLBACK = 2599;

// The mission id of no mission.
constexpr unsigned PARTY_MISSION_NONE = 877;

// Interface messages.
constexpr uint32_t UI_MSG_PARTY_RESET = 0x10000112; // {party id as sent, enabled}
constexpr uint32_t UI_MSG_PARTY_CALLED_TARGET = 0x10000113; // {marking player, marked agent, player whose mark was cleared}
constexpr uint32_t UI_MSG_TOURNAMENT_LIST_CHANGED = 0x10000114;
constexpr uint32_t UI_MSG_PARTY_LOCK_RESULT = 0x10000115; // {code, text}
constexpr uint32_t UI_MSG_PARTY_LOCK_FLAG_CHANGED = 0x10000116; // {locked}
constexpr uint32_t UI_MSG_PARTY_STATUS = 0x10000117; // {code, text}
constexpr uint32_t UI_MSG_PARTY_MODE_CHANGED = 0x10000118; // {on}
constexpr uint32_t UI_MSG_PARTY_HENCHMAN_ADDED = 0x10000119; // {party, entry}
constexpr uint32_t UI_MSG_PARTY_HENCHMAN_REMOVED = 0x1000011a; // {party, agent}
constexpr uint32_t UI_MSG_PARTY_HENCHMEN_CLEARED = 0x1000011b; // {party}
constexpr uint32_t UI_MSG_PARTY_MEMBER_ADDED = 0x1000011c; // {party, hero entry}
constexpr uint32_t UI_MSG_PARTY_HERO_REMOVED = 0x1000011d; // {party, agent, owner, number}
constexpr uint32_t UI_MSG_PARTY_INVITE_RECEIVED = 0x1000011e; // {party}
constexpr uint32_t UI_MSG_PARTY_INVITE_SENT = 0x1000011f; // {party}
constexpr uint32_t UI_MSG_PARTY_FLAG_CHANGED = 0x10000120;
constexpr uint32_t UI_MSG_PARTY_PLAYER_ADDED = 0x10000121; // {party, entry}
constexpr uint32_t UI_MSG_PARTY_PLAYER_FLAG0_SET = 0x10000122;
constexpr uint32_t UI_MSG_PARTY_PLAYER_CLEAR4 = 0x10000123;
constexpr uint32_t UI_MSG_PARTY_PLAYER_FLAG0_CLEARED = 0x10000124;
constexpr uint32_t UI_MSG_PARTY_PLAYER_SET4 = 0x10000125;
constexpr uint32_t UI_MSG_PARTY_PLAYER_REMOVED = 0x10000126; // {party, player id}
constexpr uint32_t UI_MSG_PARTY_PLAYER_FLAG1_CHANGED = 0x10000127;
constexpr uint32_t UI_MSG_PARTY_LOCK_CHANGED = 0x10000128; // {locked}
constexpr uint32_t UI_MSG_PARTY_FLAG_100_SET = 0x10000129;
constexpr uint32_t UI_MSG_PARTY_AB_RESULT = 0x1000012a; // {code, text}
constexpr uint32_t UI_MSG_PARTY_STATUS_TEXT = 0x1000012b; // {text, flag, value}
constexpr uint32_t UI_MSG_PARTY_CHOICES_RECEIVED = 0x1000012c; // {lists}
constexpr uint32_t UI_MSG_PARTY_REDIRECT = 0x1000012d;
constexpr uint32_t UI_MSG_PARTY_HOLD_CHANGED = 0x1000012e; // {active}
constexpr uint32_t UI_MSG_PARTY_INVITE_REMOVED = 0x1000012f; // {party, reason}
constexpr uint32_t UI_MSG_PARTY_EXTRA_COUNT = 0x10000130; // {party, value}
constexpr uint32_t UI_MSG_PARTY_SEARCH_ENTRY_ADDED = 0x10000131;
constexpr uint32_t UI_MSG_PARTY_SEARCH_OWN_ID = 0x10000132; // {id}
constexpr uint32_t UI_MSG_PARTY_SEARCH_ENTRY_REMOVED = 0x10000133; // {id}
constexpr uint32_t UI_MSG_PARTY_SEARCH_ENTRY_UPDATED = 0x10000134; // {entry, mask}
constexpr uint32_t UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED = 0x10000135; // {a, b}
constexpr uint32_t UI_MSG_PARTY_SEARCH_REQUEST_CLEARED = 0x10000136; // {id}
constexpr uint32_t UI_MSG_PARTY_SEARCH_REQUEST_SENT = 0x10000137; // {b}
constexpr uint32_t UI_MSG_PARTY_REQUEST_ANSWER = 0x10000138; // {code, notice or 8, text}
constexpr uint32_t UI_MSG_PARTY_TEAM_AGENT_ADDED = 0x10000139; // {party, agent pointer}
constexpr uint32_t UI_MSG_PARTY_TEAM_AGENT_REMOVED = 0x1000013a; // {party, agent}
constexpr uint32_t UI_MSG_PARTY_NOTICE = 0x1000013c; // {notice, text}
constexpr uint32_t UI_MSG_MISSION_PARTY_TEXT = 0x100000a8; // {text}

// Change masks of UI_MSG_PARTY_SEARCH_ENTRY_UPDATED.
constexpr uint32_t PARTY_SEARCH_CHANGED_ALL = 0;
constexpr uint32_t PARTY_SEARCH_CHANGED_VALUES = 1;
constexpr uint32_t PARTY_SEARCH_CHANGED_VALUE7 = 2;
constexpr uint32_t PARTY_SEARCH_CHANGED_MODE = 4;

struct PartyPlayer {
    uint32_t playerId;
    uint32_t markedAgent;
    uint32_t state;
};
struct PartyHenchman {
    uint32_t agentId;
    wchar_t name[20];
    uint32_t value1;
    uint32_t value2;
};
struct PartyHero {
    uint32_t agentId;
    uint32_t ownerId;
    uint32_t number;
    uint32_t zero1;
    uint32_t zero2;
    uint32_t value;
};
struct PartyMember {
    uint32_t position;
    uint32_t kind;
    uint32_t id;
};
struct PartyIndexEntry {
    uint32_t key;
    uint32_t position;
};
struct PartyBattleRecord {
    uint32_t battleId;
    uint32_t type;
    wchar_t name[32];
    uint32_t value;
    uint32_t smallValue;
    uint32_t missionId;
};
struct PartyFormationTriple {
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
struct PartyFormationLists {
    TArray<uint32_t> ids{ 64 };
    TArray<PartyFormationTriple> triples{ 21 };
};
struct PartySearchEntry {
    uint32_t searchId;
    uint32_t mode;
    uint32_t value7;
    uint32_t value2;
    uint32_t value3;
    uint32_t value4;
    uint32_t value5;
    wchar_t description[32];
    wchar_t name[20];
    uint32_t value10;
    uint32_t value11;
    uint32_t value12;
    uint32_t value13;
};

// The most players, henchmen, heroes or minions one party keeps: one more
// is refused (logged).
constexpr unsigned PARTY_ENTRIES_MAX = 256;
namespace PartyClient {
struct Party {
    uint32_t partyId = 0;
    TArray<PartyPlayer> players{ 21 };
    TArray<PartyHenchman> henchmen{ 4 };
    TArray<PartyHero> heroes{ 10 };
    TArray<uint32_t> minions{ 64 };
    TArray<PartyMember> members{ 21 };
    TArray<PartyIndexEntry> agentIndex{ 32 };
    TArray<PartyIndexEntry> playerIndex{ 32 };
    uint32_t value = 0;
    uint32_t dirty = 0;
    TLink<Party> link;
    uint32_t listKind = 0; // which invitation list holds link: 0 none, 1 received, 2 sent
};
} // namespace PartyClient

struct PartySearchState {
    uint32_t ownId = 0;
    CBitArray outgoing;
    CBitArray incoming;
    TArray<PartySearchEntry *> entries{ 64 };
};

struct PartyClientState {
    TArray<PartyBattleRecord *> battles{ 64 };
    uint32_t flags = 0;
    uint32_t options = 0;
    TList<PartyClient::Party> received;
    uint32_t receivedCount = 0;
    TList<PartyClient::Party> sent;
    uint32_t sentCount = 0;
    uint32_t m_membershipLockRefCount = 0;
    TArray<PartyClient::Party *> parties{ 64 };
    PartyClient::Party * m_partyBuilding = nullptr;
    PartyClient::Party * m_partyClient = nullptr;
    uint32_t state = 0;
    TPool<PartyClient::Party> pool;
    TArray<uint32_t> marked{ 64 };
};

struct PartyContext {
    uint32_t flags = 0;
    PartyClientState client;
    PartyFormationLists formations;
    PartySearchState search;
};

// The context in property slot 19.
PartyContext * PartyCliContext ();
PartyContext * PartyCliContextCreate ();
void PartyCliContextDestroy (PartyContext * context);
void PartyCliContextReset ();

// Getters (party 0: the own party).
unsigned PartyCliGetPlayerPartyId ();
unsigned PartyCliGetPlayerCount (unsigned partyId);
const PartyPlayer * PartyCliGetPlayer (unsigned partyId, unsigned index);
unsigned PartyCliGetHenchmanCount (unsigned partyId);
const PartyHenchman * PartyCliGetHenchman (unsigned partyId, unsigned index);
unsigned PartyCliGetHeroCount (unsigned partyId);
const PartyHero * PartyCliGetHero (unsigned partyId, unsigned index);
unsigned PartyCliGetMinionCount (unsigned partyId);
const uint32_t * PartyCliGetMinion (unsigned partyId, unsigned index);
bool PartyCliFindPlayer (unsigned partyId, unsigned playerId, unsigned * position);
bool PartyCliFindHenchman (unsigned partyId, unsigned agentId, unsigned * position);
bool PartyCliFindHero (unsigned partyId, unsigned heroAgentId, unsigned * owner);
const PartyMember * PartyCliGetMember (unsigned partyId, unsigned position);
const PartyMember * PartyCliFindMemberByAgent (unsigned partyId, unsigned agentId);
const PartyMember * PartyCliFindMemberByPlayer (unsigned partyId, unsigned playerId);
uint32_t PartyCliGetPartyValue (unsigned partyId);
bool PartyCliGetPlayerState2 (unsigned partyId, unsigned playerId);
bool PartyCliIsPlayerInvited (unsigned playerId);
void PartyCliGetReceivedInvites (TArray<uint32_t> * ids);
void PartyCliGetSentInvites (TArray<uint32_t> * ids);
const PartyBattleRecord * PartyCliGetBattle (unsigned battleId);
const PartyBattleRecord * PartyCliEnumBattles (unsigned * cursor);
const PartyPlayer * PartyCliGetMarkedPlayer (unsigned n);
// Party flag 0x40 (the server's lock).
bool PartyCliIsMembershipLockFlag ();
// Any reason holds the membership lock (the server's lock, a party state).
bool PartyCliIsMembershipLocked ();
bool PartyCliIsFlag10 ();
bool PartyCliIsFlag80 ();
bool PartyCliIsFlag100 ();
uint32_t PartyCliGetPartyFlags ();
bool PartyCliHasPartyState ();
// True while a party is being built (between the server's transfer begin
// and end).
bool PartyCliHasPartyBuilding ();
bool PartyCliIsStateThreeOrOption ();

// From the character client.
void PartyCliSetPlayerMark (unsigned playerId, unsigned agentId);
void PartyCliAddMinion (unsigned partyId, unsigned agentId);
void PartyCliRemoveMinion (unsigned partyId, unsigned agentId);

// Requests.
void PartyCliRequestLock ();
void PartyCliRequestUnlock ();
void PartyCliRequestFormationList ();
void PartyCliSetFlag10 (bool on);
void PartyCliAcceptInvite (unsigned partyId);
void PartyCliCancelInvite (unsigned partyId);
void PartyCliDeclineInvite (unsigned partyId);
void PartyCliInvitePlayer (unsigned playerId);
void PartyCliInviteAgent (unsigned agentId);
void PartyCliInviteName (const wchar_t name[]);
void PartyCliLeave ();
void PartyCliRequestAB ();
void PartyCliEnterBattle (unsigned battleId, const wchar_t text[]);
void PartyCliEnterBattleForMission (unsigned missionId);
void PartyCliEnterMissionDefault (unsigned value);
void PartyCliEnterMission (unsigned missionId, uint32_t value, unsigned flag);
void PartyCliRequestRedirect ();
void PartyCliAddHenchman (unsigned agentId);
void PartyCliRemoveHenchman (unsigned agentId);
void PartyCliRequestB3 ();
void PartyCliSetPlayerToggle (bool on);
void PartyCliSendPlacement0 (const uint32_t block[4], unsigned value);
void PartyCliSendPlacement1 (unsigned a, unsigned b, unsigned c, unsigned d, unsigned e);
void PartyCliSendPlacement2 (unsigned value);

// Result texts: the coded text of a result code (null for 80) and of a
// notice.
const wchar_t * PartyCliResultText (unsigned code);
const wchar_t * PartyCliNoticeText (unsigned notice);

// Party search.
uint32_t PartyCliSearchGetOwnId ();
const PartySearchEntry * PartyCliSearchGet (unsigned searchId);
const PartySearchEntry * PartyCliSearchEnum (unsigned * cursor);
bool PartyCliSearchTestOutgoing (unsigned searchId);
bool PartyCliSearchTestIncoming (unsigned searchId);
void PartyCliSearchPost (unsigned mode, const wchar_t description[], unsigned searchId);
void PartyCliSearchSendB4 (unsigned searchId);
void PartyCliSearchSendB5 (unsigned searchId);
void PartyCliSearchSendB6 (unsigned value);

// Whether the player stands in any party this client knows (the own one
// included).
bool PartyCliPlayerInAnyParty (unsigned playerId);
