// Players: the players' display records and the players the client knows,
// the account's name and display record, the player's flag word and
// party-mode option.
#pragma once

#include <cstdint>

struct MsgConn;

// The character context's current account name (at most
// CHAR_ACCOUNT_NAME_CHARS - 1 characters; longer ones are cut): the account
// whose characters the context holds, empty before a login.
constexpr unsigned CHAR_ACCOUNT_NAME_CHARS = 64;
void CharCliSetAccountNameData (const wchar_t name[]);
const wchar_t * CharCliGetAccountNameData ();
// The players' display records, by player id: the packed appearance word
// and the tier of the title the player shows (0: none). At most
// CHAR_PLAYER_RECORDS_MAX players; a new one past that, or player 0, is
// refused, logged.
constexpr unsigned CHAR_PLAYER_RECORDS_MAX = 256;
struct CharPlayerRecord {
    uint32_t playerId;
    uint32_t appearance;
    uint32_t titleTier;
};
// Kept for the windows' tests: the server's player record fills it.
bool CharCliPlayerSetRecord (const CharPlayerRecord & record); // Only the tests call this.
void CharCliPlayerRemoveRecord (unsigned playerId);
void CharCliPlayerRemoveAllRecords ();
// Null for a player without a record.
const CharPlayerRecord * CharCliPlayerGetRecord (unsigned playerId);
// The tier of the player's shown title, 0 when none.
unsigned CharCliPlayerGetAux (unsigned playerId);
// A player's linked record {player id, kind}: the party tags over
// players read it (the kind is the party's size). Set only beside the
// player's record (else refused, logged) and dropped with it; a set
// broadcasts UI_MSG_PLAYER_LINKED_CHANGED {player id}. Null for none.
constexpr uint32_t UI_MSG_PLAYER_LINKED_CHANGED = 0x10000048;
struct CharPlayerLinked {
    uint32_t playerId;
    uint32_t kind;
};
bool CharCliPlayerSetLinkedData (unsigned playerId, const CharPlayerLinked & linked); // Only the tests call this.
const CharPlayerLinked * CharCliPlayerGetLinkedData (unsigned playerId);

// The players the client knows, in the same table: each one's agent in the
// current map (0 none) and its name (plain, at most CHAR_PLAYER_NAME_CHARS
// - 1 characters), as the game server's player record gives them
// (CHAR_MSG_PLAYER {player, agent, appearance, name}, CHAR_MSG_PLAYER_GONE
// {player}). A record is refused, logged, for player 0, a player past the
// table's bound, a name that does not fit or an agent the agent worlds do
// not hold; the agent then takes the name as its display name (a literal
// coded text) and its view is built again with the appearance. Cleared by
// CharCliReset, the game server's tear-down.
constexpr unsigned CHAR_PLAYERS_MAX = CHAR_PLAYER_RECORDS_MAX;
constexpr unsigned CHAR_PLAYER_NAME_CHARS = 20;
constexpr uint32_t CHAR_MSG_PLAYER = 0x7e60;
constexpr uint32_t CHAR_MSG_PLAYER_GONE = 0x7e61;
struct CharMsgPlayer {
    uint32_t code;
    uint32_t playerId;
    uint32_t agentId;
    uint32_t appearance;
    wchar_t name[CHAR_PLAYER_NAME_CHARS];
};
struct CharMsgPlayerGone {
    uint32_t code;
    uint32_t playerId;
};
unsigned CharCliOnPlayerRecord (void * owner, MsgConn * conn, const void * record, unsigned bytes);
void CharCliReset ();
// Sets a player's agent and name beside its display record (kept for the
// windows' tests; the program's own paths take the server's record).
bool CharCliPlayerAdd (unsigned playerId, unsigned agentId, const wchar_t name[]); // Only the tests call this.
// 0 and null for a player that is not known. A name read stays the
// player's: removing a player clears its row, and no other player moves
// into that row while rows never used are left.
unsigned CharCliPlayerGetAgent (unsigned playerId);
const wchar_t * CharCliPlayerGetName (unsigned playerId);
// The player id of a known name (exact), 0 when unknown or empty.
unsigned CharCliPlayerFindByName (const wchar_t name[]);
// The player whose character the agent is, 0 none.
unsigned CharCliAgentGetPlayer (unsigned agentId);
// The account's display record as the server sends it: its name (coded,
// at most CHAR_ACCOUNT_NAME_CHARS - 1 characters; a longer one or one
// that is not coded text is refused, logged) and six counters. The first
// set broadcasts UI_MSG_ACCOUNT_NAME_DATA_SET, later ones
// UI_MSG_ACCOUNT_NAME_CHANGED, a change of counters alone
// UI_MSG_ACCOUNT_COUNTERS_CHANGED, each with the record.
constexpr unsigned CHAR_ACCOUNT_COUNTERS = 6;
constexpr uint32_t UI_MSG_ACCOUNT_NAME_DATA_SET = 0x1000002a;
constexpr uint32_t UI_MSG_ACCOUNT_NAME_CHANGED = 0x1000002b;
constexpr uint32_t UI_MSG_ACCOUNT_COUNTERS_CHANGED = 0x1000002c;
struct CharAcctNameData {
    const wchar_t * name;
    int32_t counters[CHAR_ACCOUNT_COUNTERS]; // counter1 .. counter6
};
bool CharCliSetAcctNameData (const wchar_t name[], const int32_t counters[CHAR_ACCOUNT_COUNTERS]); // Only the tests call this.
bool CharCliSetAcctCounters (const int32_t counters[CHAR_ACCOUNT_COUNTERS]); // Only the tests call this.
// Null before the server sent it.
const CharAcctNameData * CharCliGetAcctNameData ();
void CharCliAcctNameDataReset (); // Only the tests call this.
// The character's party-mode option; a change broadcasts
// UI_MSG_PARTY_MODE_OPTION_CHANGED {value}.
constexpr uint32_t UI_MSG_PARTY_MODE_OPTION_CHANGED = 0x10000035;
void CharCliSetPartyModeOption (bool on);
bool CharCliHasPartyModeOption ();
