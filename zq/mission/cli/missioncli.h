// The mission client: the map the player is in.
//
// One record per property context (slot 17) holds which mission (map) the
// client is in, whether it is an outpost or a game map, the player's id
// and flags there, the district, the server clock offset, the teams and
// scores of a game map, the hand-over between game servers, the mission
// manifests and their cache, the map's clock, feats, progress bars and
// configuration, the observable games and the tournaments. The mission
// channel's server messages write it; the rest of the client reads it
// through the getters below. Changes reach the windows as broadcast
// interface messages, delivered synchronously.
//
// Everything here runs on the game context's thread.
#pragma once

#include "zq/party/cli/partycli.h"

#include "base/rtl/array.h"
#include "engine/event/event.h"

#include <cstdint>

constexpr unsigned MISSIONS = 877; // mission id 877: none
constexpr unsigned MISSION_NONE = MISSIONS;
constexpr unsigned MISSION_MAP_OUTPOST = 0;
constexpr unsigned MISSION_MAP_GAME = 1;
constexpr unsigned MISSION_MAPS = 2; // as a value: no map
constexpr unsigned GAME_TYPES = 17; // as a value: no game type
constexpr int MISSION_DISTRICT_NONE = -1;
constexpr unsigned MISSION_REGION_NONE = 18;

constexpr uint32_t PLAYER_FLAG_SERVER_01 = 0x01;
constexpr uint32_t PLAYER_FLAG_CONNECTED = 0x02;
constexpr uint32_t PLAYER_FLAG_SERVER_04 = 0x04;
constexpr uint32_t PLAYER_FLAG_GAME_MASTER = 0x08;
constexpr uint32_t PLAYER_FLAG_OBSERVER = 0x10;

// State flags: readiness and hand-over.
constexpr uint32_t MISSION_STATE_READY_90 = 0x01; // the ready message is 0x90
constexpr uint32_t MISSION_STATE_CONNECT_CANCELLED = 0x02;
constexpr uint32_t MISSION_STATE_REQUEST_CANCELLED = 0x04;
constexpr uint32_t MISSION_STATE_RECONNECT_TIMER = 0x08;
constexpr uint32_t MISSION_STATE_DEFERRED_CONNECT = 0x10;
constexpr uint32_t MISSION_STATE_CONNECTING = 0x20;
constexpr uint32_t MISSION_STATE_CONNECT_ANSWERED = 0x40;
constexpr uint32_t MISSION_STATE_MAP_INFO = 0x80;
constexpr uint32_t MISSION_STATE_REQUEST_PENDING = 0x200;

constexpr unsigned MISSION_CHAR_NAME_CHARS = 20;
constexpr unsigned MISSION_ACCOUNT_NAME_CHARS = 64;
constexpr unsigned MISSION_CHARACTER_KEY_BYTES = 16;
constexpr unsigned MISSION_SERVER_BLOCK_BYTES = 24;

// Data-archive files.
constexpr uint32_t MISSION_FILE_CACHE = 5;
constexpr uint32_t MISSION_FILE_RECONNECT = 11;

// Interface messages.
constexpr uint32_t UI_MSG_MISSION_FEATS_READY = 0x10000084; // {group, subgroup}
constexpr uint32_t UI_MSG_MISSION_PLAYER_FLAGS = 0x1000008a; // none
constexpr uint32_t UI_MSG_MISSION_CLOCK_REMOVED = 0x10000091; // none
constexpr uint32_t UI_MSG_MISSION_CLOCK_CHANGED = 0x10000092; // MissionMsgClock
constexpr uint32_t UI_MSG_MISSION_SERVER_ASKS = 0x10000093; // none (message 0x190)
constexpr uint32_t UI_MSG_MISSION_CHAR_CREATED = 0x10000094; // MissionMsgCharCreated
constexpr uint32_t UI_MSG_MISSION_CHAR_RESULT = 0x10000095; // {code}
constexpr uint32_t UI_MSG_MISSION_LOAD_MAP = 0x10000096; // MissionMsgLoadMap
constexpr uint32_t UI_MSG_CREDITS_ROLL = 0x10000097; // {value}
constexpr uint32_t UI_MSG_MISSION_VALUE_98 = 0x10000098; // {0, value == 2}
constexpr uint32_t UI_MSG_MISSION_VALUE_99 = 0x10000099; // {uint16, uint8, uint32}
constexpr uint32_t UI_MSG_GAME_MESSAGE = 0x10000029; // MissionMsgGameMessage
constexpr uint32_t UI_MSG_MISSION_TEXT_BLOCK = 0x100000a0; // {text}
constexpr uint32_t UI_MSG_MISSION_SERVER_TEXT = 0x100000a8; // {text}
constexpr uint32_t UI_MSG_MISSION_PROGRESS_ADDED = 0x100000ac; // {bar id}
constexpr uint32_t UI_MSG_MISSION_PROGRESS_REMOVED = 0x100000ad; // {bar id}
constexpr uint32_t UI_MSG_MISSION_PROGRESS_CHANGED = 0x100000ae; // {bar id}
constexpr uint32_t UI_MSG_SCORE_BOX_SET = 0x100000af; // {entry id, entry}
constexpr uint32_t UI_MSG_SCORE_BOX_REMOVE = 0x100000b0; // {entry id}
constexpr uint32_t UI_MSG_MISSION_DISTRICT_CHANGED = 0x100000c3; // {district}
constexpr uint32_t UI_MSG_MISSION_OBSERVE_CHANGED = 0x1000010d; // none
constexpr uint32_t UI_MSG_MISSION_DISCONNECTED = 0x1000010e; // {reason}
constexpr uint32_t UI_MSG_MISSION_CONNECTING = 0x1000010f; // {mission, same map, notify}
constexpr uint32_t UI_MSG_MISSION_CONNECT_RESULT = 0x10000110; // MissionMsgConnectResult
constexpr uint32_t UI_MSG_MISSION_FILES_READY = 0x10000111; // {count, ids}
// A manifest refused as it came (no map, a type or mission out of range, a
// malformed id list): what waited for its files waits no more.
constexpr uint32_t UI_MSG_MISSION_MANIFEST_DROPPED = 0x10000503; // {type, mission}
constexpr uint32_t UI_MSG_TOURNAMENT_NOTICE = 0x1000013b; // MissionMsgTournamentNotice
constexpr uint32_t UI_MSG_TOURNAMENT_TABLE_CHANGED = 0x1000015b; // none
constexpr uint32_t UI_MSG_TOURNAMENT_ROUND_CHANGED = 0x1000015c; // {tournament, round}

// Payloads.
// The subscriber's answer to UI_MSG_MISSION_LOAD_MAP. A map refused for
// its file (present but failing to load) has the file's downloaded records
// deleted and fetched again, once a run for each file; any other refusal
// (no road into the world, another map loading, a mission or a place that
// is not the file's fault) leaves the file alone.
constexpr uint32_t MISSION_MAP_REFUSED = 0;
constexpr uint32_t MISSION_MAP_LOADED = 1;
constexpr uint32_t MISSION_MAP_FILE_FAILED = 2;

struct MissionMsgLoadMap {
    const wchar_t * idPath;
    uint32_t missionId;
    uint32_t mapKind;
    int32_t x;
    int32_t y;
    float facing; // radians
    uint32_t spawnValue;
    uint32_t * result; // the subscriber writes a MISSION_MAP_* answer
};

struct MissionMsgGameMessage {
    const wchar_t * text;
    const wchar_t * second; // or null
    uint32_t zero;
    float duration; // -1.0
    uint32_t color;
};

struct MissionMsgClock {
    uint32_t bit0;
    uint32_t bit1;
    const wchar_t * caption;
};

struct MissionMsgCharCreated {
    uint32_t characterKey[4];
    const wchar_t * name;
    uint32_t value;
    uint32_t summaryBytes;
    const uint8_t * summary;
};

struct MissionMsgConnectResult {
    uint32_t result;
    uint32_t block[6];
    uint32_t value;
};

struct MissionMsgTournamentNotice {
    const wchar_t * text;
    uint32_t urgency;
    uint32_t tournamentId;
    uint32_t secondsToStart;
};

// What the mission client tells the agent view and asks of the
// composites, both above it: the agent view gives this table when it
// starts (AvInstallMissionView). Until then no music is set and a
// manifest's files are only its own.
struct MissionCliAgentView {
    // A music code (0..22) of the server's sound cue.
    void (*musicSetState)(unsigned code);
    // The files of the composites (all of them; those of the ids).
    void (*collectAllFiles)(TArray<uint32_t> * files);
    void (*collectFiles)(unsigned count, const uint32_t compositeIds[], TArray<uint32_t> * files);
};
void MissionCliSetAgentView (const MissionCliAgentView * view);
// The table given, or one that does nothing.
const MissionCliAgentView & MissionCliGetAgentView ();

// Life on the game context: MissionCliStartup registers the network
// notification handler; MissionCliShutdown removes it, tears the map
// state down when connected, and deletes the reconnect record.
void MissionCliStartup ();
void MissionCliShutdown ();

// The record of slot 17.
struct MissionContext;
[[nodiscard]] MissionContext * MissionCliCreateContext ();
void MissionCliDestroyContext (MissionContext * context);
void MissionCliResetContext (MissionContext * context);

// Getters of the current property context's record. Team getters on a
// map that is no game map give the unknown-team values.
unsigned MissionCliGetMap ();
unsigned MissionCliGetMissionId ();
unsigned MissionCliGetLastMissionId ();
unsigned MissionCliGetLastMap ();
int MissionCliGetDistrictNumber ();
unsigned MissionCliGetDistrictRegion ();
unsigned MissionCliGetPlayerId ();
unsigned MissionCliGetMapValue ();
unsigned MissionCliGetStateFlags ();
unsigned MissionCliGetGameMessageNumber ();
bool MissionCliIsConnected ();
bool MissionCliIsFlag04Set ();
bool MissionCliIsGameMaster ();
bool MissionCliIsObserver ();
// Whether the current map lifts the territory's chat character rules: no
// territory is known, or the district lies in a region other than the
// territory's (an international district).
bool MissionCliIsChatUnrestricted ();
bool MissionCliGetOption ();
bool MissionCliIsTransferPending ();
uint64_t MissionCliGetServerTime ();
unsigned MissionCliGetMissionType ();
unsigned MissionCliGetWorld ();
unsigned MissionCliGetMissionFlags ();
bool MissionCliIsChapter5Mission ();
bool MissionCliIsSpecialClient ();
bool MissionCliIsRuleMap ();
// The game type of a mission for the flag; GAME_TYPES when none.
unsigned MissionCliGetGameType (unsigned missionId, unsigned flag);
const uint8_t * MissionCliGetCharacterKey ();
void MissionCliSetCharacterKey (const uint8_t key[MISSION_CHARACTER_KEY_BYTES]);
const wchar_t * MissionCliGetCharacterName ();
void MissionCliSetCharacterName (const wchar_t name[]);
const wchar_t * MissionCliGetAccountName ();
void MissionCliSetAccountName (const wchar_t name[]);

// Teams of a game map.
unsigned MissionCliGetTeamCount ();
unsigned MissionCliGetTeamOwner (uint32_t teamKey, unsigned skip);
void MissionCliEnumTeams (TArray<uint32_t> * keys);
const wchar_t * MissionCliGetTeamName (unsigned partyId); // coded text
unsigned MissionCliGetTeamColor (unsigned partyId);
unsigned MissionCliGetTeamRating (unsigned partyId);
unsigned MissionCliGetTeamRatingFlags (unsigned partyId);
const uint32_t * MissionCliGetTeamGuild (unsigned partyId); // seven words, or null
unsigned MissionCliGetTeamKind (unsigned partyId);
bool MissionCliValidateTeam (uint32_t teamKey);
unsigned MissionCliGetScoreTimer (unsigned entryId);

// Sends 0x97, or within 15 s of the last one posts
// UI_MSG_MISSION_OBSERVE_CHANGED instead.
void MissionCliRequestStatus ();
// The character creation screen's request (0x92).
void MissionCliCreateCharacter (const wchar_t name[], const uint8_t data[8]);

// The game-event text of a kind about a team (message 0x196).
void MissionCliPostGameEvent (unsigned kind, uint32_t teamKey);

// Hand-over between game servers.
void MissionCliRequestDefaultMap (const void * flag);
void MissionCliRequestByBlock (unsigned gameType, const uint8_t block[16]);
void RedirectMission (unsigned gameType, unsigned missionId, int region, uint32_t value, int extra);
void MissionCliRetryRequest ();
void MissionCliConnectGame (uint32_t serverKey, unsigned missionId, uint32_t flag, const void * serverBlock, uint32_t value, uint32_t value2, uint32_t notify);
bool MissionCliReconnect ();
void MissionCliCancelConnect ();
void MissionCliCancelAll ();
bool MissionCliHasReconnectRecord (const uint8_t characterKey[MISSION_CHARACTER_KEY_BYTES]);
void MissionCliGetReconnectBlock (uint8_t out[MISSION_SERVER_BLOCK_BYTES]);
void MissionCliDeleteReconnectRecord ();
void MissionCliGetLoadingInfo (uint8_t out[MISSION_SERVER_BLOCK_BYTES]);
// The network notifications (kinds 29, 30, 31) on EVENT_MESSAGE.
void MissionCliOnNetEvent (const EventHdr & hdr, const void * data);

// The reconnect record: data-archive file 11, 73 bytes.
constexpr unsigned MISSION_RECONNECT_BYTES = 73;
constexpr unsigned MISSION_RECONNECT_VERSION = 1;
constexpr unsigned MISSION_RECONNECT_MINUTES = 10;
#pragma pack(push, 1)
struct MissionReconnectRecord {
    uint8_t version;
    uint32_t buildId;
    uint32_t serverKey;
    uint32_t connectMission;
    uint32_t connectFlag;
    uint8_t serverBlock[MISSION_SERVER_BLOCK_BYTES];
    uint32_t connectValue;
    uint32_t connectValue2;
    uint8_t characterKey[MISSION_CHARACTER_KEY_BYTES];
    uint32_t minutes; // since 2001-01-01
    uint32_t crc; // CRC-32 of the bytes before it
};
#pragma pack(pop)
static_assert(sizeof(MissionReconnectRecord) == MISSION_RECONNECT_BYTES);
// Whether bytes hold a record of this build that is valid at the minute.
bool MissionCliIsReconnectValid (const void * bytes, unsigned count, unsigned nowMinutes);

// Manifests and the mission cache.
constexpr unsigned MISSION_MASK_BYTES = 112;
constexpr unsigned MANIFEST_TYPES = 4; // as a value: none in progress
constexpr unsigned MANIFEST_PHASE_NONE = 2;
constexpr unsigned MISSION_CACHE_FLAG_DIRTY = 0x02;
constexpr unsigned MISSION_CACHE_FLAG_LOADED = 0x04;
constexpr unsigned MISSION_CACHE_TYPE = 4;
// The mask's life: one day in file-time units.
constexpr uint64_t MISSION_MASK_MAX_AGE = 864000000000ull;

// The most bytes one manifest phase collects: the longest id list (65535
// ids, each delta in five bytes). Data past it is dropped (logged), and the
// cut list then refuses the manifest.
constexpr unsigned MISSION_MANIFEST_PHASE_BYTES_MAX = 2 + 4 + 65534 * 5;

// Decodes an id list (a count, the first id, then deltas) into out. False
// with what was decoded so far when the list is truncated, malformed or
// holds more or fewer ids than its count.
[[nodiscard]] bool MissionCliDecodeIdList (unsigned bytes, const uint8_t data[], TArray<uint32_t> * out);
void MissionCliLoadCache ();
void MissionCliSaveCache ();
void MissionCliSetMissionVersion (unsigned missionId, uint32_t version);
uint32_t MissionCliGetMissionVersion (unsigned missionId);
const uint8_t * MissionCliGetMissionMask ();
unsigned MissionCliGetCacheFlags ();
void MissionCliStopManifest ();
void MissionCliCollectSkillFiles ();
void MissionCliRequestManifest (unsigned missionId);
void MissionCliSendMissionMask ();
void MissionCliManifestDone ();
void MissionCliSetTextLanguage (unsigned language);
void MissionCliSetOtherLanguage (unsigned language);
unsigned MissionCliGetManifestType ();
// The downloader calls this when it is idle after a manifest's files.
void MissionCliOnManifestIdle ();

// The clock.
bool MissionCliGetClock (uint32_t * ms);

// Feats: a group's lines, each with up to eight names. The server keys a
// group by a 16-bit group and an 8-bit subgroup; the client keeps at most
// MISSION_FEAT_GROUPS_MAX of them and refuses a new one past it (logged).
constexpr unsigned MISSION_FEAT_NAMES = 8;
constexpr unsigned MISSION_FEAT_GROUPS_MAX = 64;
struct Feat {
    uint32_t group;
    uint32_t kind;
    uint32_t subgroup;
    uint32_t slot;
    uint32_t value;
    const wchar_t * text;
    unsigned nameCount;
    const wchar_t * names[MISSION_FEAT_NAMES];
    wchar_t * pool; // owns the text and the names
};
const Feat * MissionCliGetFeat (unsigned group, unsigned subgroup, unsigned slot);
void MissionCliRequestFeats (unsigned group, unsigned subgroup);

// Progress bars.
constexpr unsigned MISSION_PROGRESS_BARS = 32;
struct MissionProgress {
    uint32_t barId;
    const wchar_t * title;
    const wchar_t * text;
    int32_t style;
    float rate;
    float fill;
    uint32_t valueA;
    uint32_t valueB;
};
bool MissionCliGetProgress (unsigned barId, MissionProgress * out);
void MissionCliAdvanceProgress (float dt);

// The most characters the server's text pieces (0x1b5) gather before their
// flush: a piece that would pass it is dropped (logged).
constexpr unsigned MISSION_TEXT_BUFFER_MAX_CHARS = 32768;

// Configuration tables 1 to 3: each keeps at most this many names; a new
// name past it is refused (logged).
constexpr unsigned MISSION_CONFIG_ENTRIES_MAX = 1024;
int MissionCliGetConfigInt (const char name[], int defaultValue);
bool MissionCliGetConfigValue (unsigned table, const char name[], uint32_t * value);
const wchar_t * MissionCliGetConfigText (const char name[]);

// Observable games.
struct ObservedTeam {
    uint32_t teamColor;
    uint32_t teamFlagA;
    uint32_t teamHasEmblem;
    uint32_t emblem[7];
    const wchar_t * teamName;
};
struct ObservedGame {
    uint32_t gameKey;
    uint32_t gameMissionId;
    uint32_t gameMinutes;
    uint32_t gameValue3;
    uint32_t gameValue4;
    uint32_t gameValue5;
    uint32_t teamCount;
    ObservedTeam teams[2];
    wchar_t * namePool;
};
// The most games announced before a publish: one more is refused (logged).
constexpr unsigned MISSION_OBSERVED_GAMES_MAX = 1024;
unsigned MissionCliGetObservedCount ();
const ObservedGame * MissionCliGetObservedGame (unsigned index);
const ObservedGame * MissionCliFindObservedGame (uint32_t gameKey);
// Asks to observe a published game; false (logged) for another key.
bool MissionCliObserveGame (uint32_t gameKey);

// Tournaments.
constexpr unsigned MISSION_TOURNAMENT_NAME_CHARS = 32;
// The highest tournament id the list grows to.
constexpr uint32_t MISSION_TOURNAMENT_ID_MAX = 0xFFFF;
// The most team entries, and the most match records waiting for their
// round: one more is refused (logged).
constexpr unsigned MISSION_TOURNAMENT_ENTRIES_MAX = 1024;
constexpr unsigned MISSION_PENDING_MATCHES_MAX = 1024;
struct MatchRecord {
    uint32_t field1;
    wchar_t name[MISSION_TOURNAMENT_NAME_CHARS];
    wchar_t tag[5];
    int32_t field4;
    uint32_t fields[16]; // fields 5 to 20
    uint32_t sequence;
};
struct TournamentRound {
    uint32_t roundTime; // 0: never polled
    uint32_t roundValue;
    TArray<MatchRecord *> matches;
};
struct Tournament {
    uint32_t tournamentId;
    uint32_t tournamentKind;
    uint32_t nameTextId;
    uint32_t tournamentValue4;
    uint32_t startDelay;
    uint32_t displayNumber1;
    uint32_t displayNumber2;
    uint32_t roundFormat;
    uint32_t tournamentState;
    uint32_t fields[23]; // every field as received, field n at n - 1
    TArray<TournamentRound *> rounds;
    uint32_t startTime; // seconds
};
struct TournamentEntry {
    uint32_t entryKey;
    uint32_t entryValue;
    uint32_t entryStatus;
    wchar_t entryName[MISSION_TOURNAMENT_NAME_CHARS];
};
const Tournament * MissionCliGetTournament (uint32_t id);
const Tournament * MissionCliEnumTournaments (unsigned * cursor);
unsigned MissionCliGetTournamentCount ();
unsigned MissionCliGetEntryValue (uint32_t tournamentId);
unsigned MissionCliGetEntryStatus (uint32_t tournamentId);
const MatchRecord * MissionCliGetMatchRecord (uint32_t tournamentId, unsigned round, unsigned index);
unsigned MissionCliGetMatchCount (uint32_t tournamentId, unsigned round);
unsigned MissionCliPollTournamentRound (uint32_t tournamentId, unsigned round);
void MissionCliUpdateTournamentNotice ();
