// The mission context: creation, getters, map entry, readiness and the end
// of a game-server stay.
#include "base/rtl/array.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/mission/cli/missionlocal.h"

#include "zq/lang/lang.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/net/cli/gc.h"

#include "engine/agent/agent.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <cstring>

namespace {

// Keeps the client's state for a stay on a game server and answers other parts of the program
// about it. A property slot creates and destroys the context, and the free functions here fetch it
// from that slot. Server records reach the handlers, which store values in the context and then
// post interface messages or send replies. Readiness goes out once the connect answer and the map
// information are both in, and a map load is settled by the answer a listener writes into a posted
// message. A reset brings the context back to having no map but leaves a few values that outlast
// the stay.
void * CreateProc () {
    return MissionCliCreateContext();
}
void DestroyProc (void * value) {
    MissionCliDestroyContext(static_cast<MissionContext *>(value));
}
// Both initialisers run for their side effect as the program starts, so the slot knows how to
// build and free a context before anyone asks for one.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_MISSION, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_MISSION, DestroyProc);

// Before the agent view gives its table: no music, no composites' files.
const MissionCliAgentView s_noView = {
    [] (unsigned) {},
    [] (TArray<uint32_t> *) {},
    [] (unsigned, const uint32_t[], TArray<uint32_t> *) {},
};
// Never null: it starts at the empty table and the setter puts that table back for a null
// argument, so callers may use the view without a check.
const MissionCliAgentView * s_view = &s_noView;

// The guild and party clients sit below the mission client and ask it
// through these tables, given as the program starts: a program that
// holds the mission client's context answers them.
const GuildCliMissionQuery s_guildQuery = { MissionCliGetCharacterName };
// The entries are matched to the struct's members by position, so a change in the order of either
// has to be made in both.
const PartyCliMissionQuery s_partyQuery = { MissionCliGetMissionId, ConstMissionGetClientData, MissionCliGetTournament, MissionCliGetEntryStatus, MissionCliUpdateTournamentNotice };
// The comma expression lets one static initialiser make both calls; the bool only gives the result
// somewhere to go.
const bool s_queriesGiven = (GuildCliSetMissionQuery(&s_guildQuery), PartyCliSetMissionQuery(&s_partyQuery), true);

constexpr unsigned STATUS_REQUEST_MS = 15000;

// Also reached before a map is known, when missionId is MISSION_NONE, so the constant table has to
// answer for that id too.
const MissionClientData & Row (const MissionContext * context) {
    return ConstMissionGetClientData(context->missionId);
}

// Teams answer only on a game map.
Team * TeamOf (unsigned partyId) {
    // Map information changes mapKind without emptying the team table, so the check on the kind is
    // what hides teams of an earlier game map from the getters built on this.
    MissionContext * context = MissionCliContext();
    if (context->mapKind != MISSION_MAP_GAME)
        return nullptr;
    return TeamTableGetByPartyId(&context->teams, partyId);
}

// The time travels as plain bytes in the record; copying them avoids a read through a pointer that
// may not be aligned for 64 bits.
uint64_t ReadFileTime (const uint8_t bytes[8]) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The observer flag is only ever set here, so a later record without it does not end observing;
// that takes a reset. The last-player pair follows the record's own observer value instead:
// playing mission 10 and then observing 20 leaves missionId at 20 and lastPlayerMissionId at 10.
void StoreIdentity (MissionContext * context, uint32_t playerId, uint32_t missionId, uint32_t mapKind, uint32_t district, uint32_t region, uint32_t observer) {
    context->playerId = playerId;
    context->missionId = missionId;
    context->mapKind = mapKind;
    context->districtNumber = (int32_t)district;
    context->districtRegion = region;
    if (observer) {
        context->playerFlags |= PLAYER_FLAG_OBSERVER;
    } else {
        context->lastPlayerMissionId = missionId;
        context->lastPlayerMapKind = mapKind;
    }
}

// Maps the low byte onto a full turn with both ends included: 0 gives 0, and 255 gives 510 * pi /
// 255, which is 2 pi. Higher bits are dropped, so 256 counts as 0.
float FacingAngle (uint32_t facing) {
    float doubled = (float)((facing & 0xff) * 2);
    return doubled * 3.1415927f / 255.0f;
}

// Adds the terminator that the appended pieces leave out, so even an empty buffer becomes a valid
// string. Take Ptr() after this call, since adding an element may move the storage, and set the
// count to 0 once the text is used, or the zero would end up inside the next text.
void FlushText (MissionContext * context) {
    context->textBuffer.ArrayAdd(0);
}

} // namespace

void MissionCliSetAgentView (const MissionCliAgentView * view) {
    s_view = view ? view : &s_noView;
}

const MissionCliAgentView & MissionCliGetAgentView () {
    return *s_view;
}

// The functions here use the result without a null check, so they must run where the mission slot
// holds a context.
MissionContext * MissionCliContext () {
    return static_cast<MissionContext *>(PropGet(PROP_SLOT_MISSION));
}

MissionContext * MissionCliCreateContext () {
    void * block = MemAlloc(sizeof(MissionContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    // Built in place inside zeroed memory, which is why the destroy function calls the destructor
    // by hand and then frees the block.
    auto * context = new (block) MissionContext();
    context->currentList = &context->tournLists[0];
    context->buildingList = &context->tournLists[0];
    // Set here and not in MissionCliResetContext, which leaves both alone so that the last map
    // played is still known after a stay ends.
    context->lastPlayerMissionId = MISSION_NONE;
    context->lastPlayerMapKind = MISSION_MAPS;
    MissionCacheResetMemory(context);
    MissionCliResetContext(context);
    return context;
}

void MissionCliDestroyContext (MissionContext * context) {
    if (!context)
        return;
    // The reset needs a live object, so it comes before the team table is destroyed, the
    // destructor runs and the memory goes back. A null context is accepted and does nothing.
    MissionCliResetContext(context);
    TeamTableDestroy(&context->teams);
    context->~MissionContext();
    MemFree(context);
}

// Serves creation, teardown and destruction alike. The account name, the character key, the last
// player map and refetchedMapFile are not touched directly here. Clearing stateFlags means
// readiness must again wait for both of its conditions, and clearing playerFlags also drops the
// connected and observer marks.
void MissionCliResetContext (MissionContext * context) {
    MissionClockFree(context);
    std::memset(context->characterName, 0, sizeof(context->characterName));
    MissionManifestReset(context);
    context->stateFlags = 0;
    context->districtNumber = MISSION_DISTRICT_NONE;
    context->districtRegion = MISSION_REGION_NONE;
    context->missionId = MISSION_NONE;
    context->mapKind = MISSION_MAPS;
    context->lastStatusRequestMs = 0;
    // Without this, a status request soon after a reset could still be held back by the throttle;
    // the time alone cannot say whether a request was ever made, since 0 is also a valid clock
    // value.
    context->statusRequested = false;
    context->playerFlags = 0;
    context->playerId = 0;
    context->serverTimeOffset = 0;
    context->mapValue = 0;
    context->gameMessageNumber = 0;
    context->textBuffer.ArraySetAlloc(0, 0);
    MissionTournamentReset(context);
    MissionFeatsReset(context);
    TeamTableReset(&context->teams);
    MissionObserveReset(context);
    ScoreTableReset(&context->score);
    MissionProgressReset(context);
    MissionConfigReset(context);
}

unsigned MissionCliGetMap () {
    return MissionCliContext()->mapKind;
}
unsigned MissionCliGetMissionId () {
    return MissionCliContext()->missionId;
}
unsigned MissionCliGetLastMissionId () {
    return MissionCliContext()->lastPlayerMissionId;
}
unsigned MissionCliGetLastMap () {
    return MissionCliContext()->lastPlayerMapKind;
}
int MissionCliGetDistrictNumber () {
    return MissionCliContext()->districtNumber;
}
unsigned MissionCliGetDistrictRegion () {
    return MissionCliContext()->districtRegion;
}
unsigned MissionCliGetPlayerId () {
    return MissionCliContext()->playerId;
}
unsigned MissionCliGetMapValue () {
    return MissionCliContext()->mapValue;
}
unsigned MissionCliGetStateFlags () {
    return MissionCliContext()->stateFlags;
}
unsigned MissionCliGetGameMessageNumber () {
    return MissionCliContext()->gameMessageNumber;
}
bool MissionCliIsConnected () {
    return MissionCliContext()->playerFlags & PLAYER_FLAG_CONNECTED;
}
bool MissionCliIsFlag04Set () {
    return MissionCliContext()->playerFlags & PLAYER_FLAG_SERVER_04;
}
bool MissionCliIsGameMaster () {
    return MissionCliContext()->playerFlags & PLAYER_FLAG_GAME_MASTER;
}
bool MissionCliIsObserver () {
    return MissionCliContext()->playerFlags & PLAYER_FLAG_OBSERVER;
}
// A negative territory lifts the restriction outright. Otherwise the district's region must be
// known and differ from the territory: with territory 2, region 1 gives true, while region 2 and
// MISSION_REGION_NONE give false.
bool MissionCliIsChatUnrestricted () {
    const int territory = GcGetTerritory();
    if (territory < 0)
        return true;
    const unsigned region = MissionCliGetDistrictRegion();
    return region < MISSION_REGION_NONE && region != (unsigned)territory;
}
bool MissionCliGetOption () {
    return MissionCliContext()->stateFlags & MISSION_STATE_READY_90;
}
bool MissionCliIsTransferPending () {
    return MissionCliContext()->stateFlags & (MISSION_STATE_CONNECTING | MISSION_STATE_REQUEST_PENDING);
}
uint64_t MissionCliGetServerTime () {
    // The signed offset is added modulo 2^64, so a server clock behind the local one, stored as a
    // negative offset, subtracts correctly.
    return TimeGetFileTime() + (uint64_t)MissionCliContext()->serverTimeOffset;
}
unsigned MissionCliGetMissionType () {
    return Row(MissionCliContext()).missionType;
}
unsigned MissionCliGetWorld () {
    return Row(MissionCliContext()).world;
}
unsigned MissionCliGetMissionFlags () {
    return Row(MissionCliContext()).missionFlags;
}
bool MissionCliIsChapter5Mission () {
    return Row(MissionCliContext()).chapter == 5;
}
bool MissionCliIsSpecialClient () {
    int home = GcGetHomeTerritory();
    return home == 5 || home == 6;
}
// Mission type 4 or territory -2 is enough on any map, even an outpost. The rule flag and type 6
// count only while the map kind is a game map.
bool MissionCliIsRuleMap () {
    const MissionContext * context = MissionCliContext();
    const MissionClientData & row = Row(context);
    if (row.missionType == 4 || GcGetTerritory() == -2)
        return true;
    return context->mapKind == MISSION_MAP_GAME && ((row.missionFlags & MISSION_FLAG_RULE_MAP) || row.missionType == 6);
}

// Turns flag into "is zero" and looks for the row with that value and the mission's type. Type 5
// gives 3 with flag 0 and 4 with any other flag; type 10 has a row for flag 0 only, so with a flag
// it gives GAME_TYPES, the answer for "none". No pair of type and flag occurs twice, so the order
// of the rows has no effect.
unsigned MissionCliGetGameType (unsigned missionId, unsigned flag) {
    struct GameTypeRow {
        uint8_t gameType;
        uint8_t flagIsZero;
        uint8_t missionType;
    };
    static const GameTypeRow s_rows[] = {
        { 5, 1, 0 },
        { 5, 1, 1 },
        { 5, 1, 6 },
        { 5, 1, 7 },
        { 5, 1, 15 },
        { 15, 1, 19 },
        { 0, 1, 13 },
        { 3, 1, 5 },
        { 3, 1, 8 },
        { 3, 1, 9 },
        { 3, 1, 10 },
        { 3, 1, 11 },
        { 2, 1, 4 },
        { 7, 1, 12 },
        { 16, 0, 20 },
        { 6, 0, 0 },
        { 6, 0, 1 },
        { 6, 0, 6 },
        { 6, 0, 7 },
        { 6, 0, 16 },
        { 4, 0, 5 },
        { 4, 0, 8 },
        { 4, 0, 9 },
        { 4, 0, 11 },
        { 1, 0, 2 },
        { 1, 0, 14 },
        { 1, 0, 18 },
        { 10, 0, 3 },
        { 8, 0, 12 },
    };
    // Checked before the lookup, so an id past the table, MISSION_NONE included, never reaches a
    // row.
    if (missionId >= MISSIONS)
        return GAME_TYPES;
    unsigned type = ConstMissionGetClientData(missionId).missionType;
    unsigned flagIsZero = flag ? 0 : 1;
    for (const GameTypeRow & r : s_rows)
        if (r.missionType == type && r.flagIsZero == flagIsZero)
            return r.gameType;
    return GAME_TYPES;
}

const uint8_t * MissionCliGetCharacterKey () {
    return MissionCliContext()->characterKey;
}
// Copies exactly MISSION_CHARACTER_KEY_BYTES bytes, so key must point to at least that many.
void MissionCliSetCharacterKey (const uint8_t key[MISSION_CHARACTER_KEY_BYTES]) {
    std::memcpy(MissionCliContext()->characterKey, key, MISSION_CHARACTER_KEY_BYTES);
}
const wchar_t * MissionCliGetCharacterName () {
    return MissionCliContext()->characterName;
}
// Null stores an empty name, and a name too long for the field is cut to leave room for its
// terminator.
void MissionCliSetCharacterName (const wchar_t name[]) {
    StrCopy(MissionCliContext()->characterName, name ? name : L"", MISSION_CHAR_NAME_CHARS);
}
const wchar_t * MissionCliGetAccountName () {
    return MissionCliContext()->accountName;
}
void MissionCliSetAccountName (const wchar_t name[]) {
    StrCopy(MissionCliContext()->accountName, name ? name : L"", MISSION_ACCOUNT_NAME_CHARS);
}

unsigned MissionCliGetTeamCount () {
    MissionContext * context = MissionCliContext();
    return context->mapKind == MISSION_MAP_GAME ? TeamTableCount(context->teams) : 0;
}

// Several parties can share a team key, and skip passes over that many matches. If parties 1 and 3
// both have key 100, skip 0 gives 1, skip 1 gives 3 and skip 2 gives 0, which also stands for "no
// such team".
unsigned MissionCliGetTeamOwner (uint32_t teamKey, unsigned skip) {
    MissionContext * context = MissionCliContext();
    if (context->mapKind != MISSION_MAP_GAME)
        return 0;
    Team * team = TeamTableFind(&context->teams, teamKey, skip);
    return team ? team->partyId : 0;
}

void MissionCliEnumTeams (TArray<uint32_t> * keys) {
    MissionContext * context = MissionCliContext();
    if (context->mapKind != MISSION_MAP_GAME)
        return;
    unsigned first = keys->Count();
    // Keys go in after whatever the caller's array already holds; the room is asked for once,
    // ahead of the loop. A key shared by two teams is added twice.
    keys->ArrayGrow(first + TeamTableCount(context->teams), first);
    for (Team * team = TeamTableEnum(&context->teams, nullptr); team; team = TeamTableEnum(&context->teams, team))
        keys->ArrayAdd(team->key);
}

// Prefers the account record, then the guild record, then the team's own name. A flag alone is not
// enough: until the matching record has arrived, the name falls through to the next choice. An
// unknown party, or any party off a game map, gets text 3.
const wchar_t * MissionCliGetTeamName (unsigned partyId) {
    Team * team = TeamOf(partyId);
    if (!team)
        return TextEncode(3);
    if ((team->flags & TEAM_PARTY_FLAG_ACCOUNT) && team->accountInfo)
        return TextEncodeFormat(8, 7, team->accountInfo->name, 0);
    if ((team->flags & TEAM_PARTY_FLAG_GUILD) && team->guildInfo)
        return TextEncodeFormat(2654, 7, team->guildInfo->name, 8, team->guildInfo->tag, 0);
    return TextEncodeFormat(2656, 7, team->name, 0);
}

unsigned MissionCliGetTeamColor (unsigned partyId) {
    Team * team = TeamOf(partyId);
    return team ? team->colorId : 0;
}

unsigned MissionCliGetTeamRating (unsigned partyId) {
    Team * team = TeamOf(partyId);
    if (!team)
        return 0;
    // Unlike the name, the rating does not fall through: with the account flag set and no account
    // record, the answer is 0 even if a guild record exists.
    if (team->flags & TEAM_PARTY_FLAG_ACCOUNT)
        return team->accountInfo ? team->accountInfo->rating : 0;
    if (team->flags & TEAM_PARTY_FLAG_GUILD)
        return team->guildInfo ? team->guildInfo->rating : 0;
    return 0;
}

unsigned MissionCliGetTeamRatingFlags (unsigned partyId) {
    Team * team = TeamOf(partyId);
    if (!team)
        return 0;
    if (team->flags & TEAM_PARTY_FLAG_ACCOUNT)
        return team->accountInfo ? team->accountInfo->flags : 0;
    if (team->flags & TEAM_PARTY_FLAG_GUILD)
        return team->guildInfo ? team->guildInfo->flags : 0;
    return 0;
}

// Hands out a pointer into the team's guild record, not a copy, so it must not be kept beyond the
// life of that record.
const uint32_t * MissionCliGetTeamGuild (unsigned partyId) {
    Team * team = TeamOf(partyId);
    if (!team || !(team->flags & TEAM_PARTY_FLAG_GUILD_BLOCK) || !team->guildInfo)
        return nullptr;
    return team->guildInfo->block;
}

unsigned MissionCliGetTeamKind (unsigned partyId) {
    Team * team = TeamOf(partyId);
    return team ? team->kind : 7;
}

// Searches the table without looking at the map kind, so it can say yes on an outpost where the
// other team getters report nothing.
bool MissionCliValidateTeam (uint32_t teamKey) {
    return TeamTableFind(&MissionCliContext()->teams, teamKey, 0) != nullptr;
}

unsigned MissionCliGetScoreTimer (unsigned entryId) {
    return ScoreTableGetTimer(MissionCliContext()->score, entryId);
}

void MissionCliRequestStatus () {
    MissionContext * context = MissionCliContext();
    unsigned now = TimeGetMs();
    // The unsigned difference stays right when the millisecond counter wraps: a last request at
    // 0xFFFFFF00 and a present time of 0x100 are 512 ms apart. A call 14999 ms after the last
    // request only posts a notification; at 15000 ms it sends again. A held-back call does not
    // move the start of the window.
    if (context->statusRequested && (int)(now - context->lastStatusRequestMs) >= 0 && now - context->lastStatusRequestMs < STATUS_REQUEST_MS) {
        MissionCliPost(UI_MSG_MISSION_OBSERVE_CHANGED, nullptr);
        return;
    }
    MissionCliSendRecord(McMsgEmpty{ MC_MSG_REQUEST_STATUS });
    context->lastStatusRequestMs = now;
    context->statusRequested = true;
}

void MissionCliCreateCharacter (const wchar_t name[], const uint8_t data[8]) {
    McMsgCreateCharacter m = { MC_MSG_CREATE_CHARACTER, {}, {} };
    StrCopy(m.name, name, 20);
    std::memcpy(m.data, data, sizeof(m.data));
    MissionCliSendRecord(m);
}

// Called whenever one of the two conditions may have been met, so the one that arrives last sends
// the message. Nothing records that it went out: a second map information in the same stay sends
// it again.
void MissionCliSendReady (MissionContext * context) {
    const uint32_t both = MISSION_STATE_CONNECT_ANSWERED | MISSION_STATE_MAP_INFO;
    if ((context->stateFlags & both) != both)
        return;
    if (context->stateFlags & MISSION_STATE_READY_90) {
        MissionCliSendRecord(McMsgEmpty{ MC_MSG_READY });
        return;
    }
    uint32_t text = PrefGetValue(10);
    uint32_t other = PrefGetValue(11);
    // Values outside what the message may carry become 0, each on its own: stored preferences 7
    // and 7 go out as 0 and 7, because 7 is barred only as the text language.
    if (text > 10 || text == 7)
        text = 0;
    if (other > 10 || !LangIsValid(other))
        other = 0;
    MissionCliSendRecord(McMsgValue2{ MC_MSG_READY_LANGUAGES, text, other });
}

// Asks a listener to load the map and reports a failure to the server. It reads missionId and
// mapKind from the context, so the caller must have stored them first. Success is answered only
// when sendAnswer is set, as for a change of map; a failure is reported either way.
void MissionCliLoadMap (MissionContext * context, uint32_t mapFileId, int32_t x, int32_t y, float facing, uint32_t spawnValue, bool sendAnswer) {
    if (!mapFileId || mapFileId > FILE_ID_PATH_MAX) {
        // No file can have that id: the map is refused as one that fails.
        LogMsg(2, "Mission: map file id %#x is no file id; the map is refused", mapFileId);
        MissionCliSendRecord(McMsgEmpty{ MC_MSG_MAP_REFUSED });
        return;
    }
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(mapFileId, idPath);
    // Starts as refused, so a post that no listener answers counts as a failure. The message
    // points at this variable and at idPath, both on the stack, so listeners must do their work
    // before the post returns and keep neither pointer.
    uint32_t result = MISSION_MAP_REFUSED;
    MissionMsgLoadMap msg = { idPath, context->missionId, context->mapKind, x, y, facing, spawnValue, &result };
    MissionCliPost(UI_MSG_MISSION_LOAD_MAP, &msg);
    if (result == MISSION_MAP_FILE_FAILED) {
        // The file is at fault: its downloaded records go, and it is
        // fetched again, once.
        FileId first = 0;
        FileId second = 0;
        if (ArchiveGetFileIdRange(nullptr, mapFileId, &first, &second)) {
            if (first)
                (void)ArchiveDeleteFile(nullptr, first);
            if (second && second != first)
                (void)ArchiveDeleteFile(nullptr, second);
        }
        // Remembers only the latest file that was fetched again. The same file failing twice in a
        // row is not requested twice, but if another file fails in between, the first one may be
        // fetched once more.
        if (context->refetchedMapFile != mapFileId) {
            context->refetchedMapFile = mapFileId;
            LogMsg(1, "Mission: map file %#x failed to load; deleted and fetched again", mapFileId);
            DownloadRequest(1, &mapFileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
        } else
            LogMsg(1, "Mission: map file %#x failed to load after it was fetched again; deleted", mapFileId);
    }
    if (result != MISSION_MAP_LOADED) {
        MissionCliSendRecord(McMsgEmpty{ MC_MSG_MAP_REFUSED });
        return;
    }
    if (sendAnswer) {
        McMsgGuid m = { MC_MSG_MAP_LOADED, {} };
        GcGetLoginGuid(m.guid);
        MissionCliSendRecord(m);
    }
}

// Stops the manifest while the context still holds the stay's values, then resets the context and
// the neighbouring clients, so nothing from the old server is left for the next stay.
void MissionCliTearDown (MissionContext * context) {
    MissionCliStopManifest();
    MissionCliResetContext(context);
    AccountCliReset();
    CineCliStop();
    CommCliReset();
    PartyCliContextReset();
    CharCliReset();
    ItemCliReset();
    GuildCliReset();
    TradeCliReset();
    context->playerFlags &= ~PLAYER_FLAG_CONNECTED;
}

void MissionCliStartup () {
    EventRegister(EVENT_MESSAGE, MissionCliOnNetEvent, 0);
}

void MissionCliShutdown () {
    // Unregistered first, so that no network event is handled while the state below is being taken
    // apart.
    EventUnregister(EVENT_MESSAGE, MissionCliOnNetEvent);
    MissionContext * context = MissionCliContext();
    MissionCliStopReconnectTimer(context);
    if (context->playerFlags & PLAYER_FLAG_CONNECTED)
        MissionCliTearDown(context);
    MissionCliDeleteReconnectRecord();
}

unsigned MissionCliOnFlags (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    auto * m = static_cast<const McMsgValue *>(record);
    MissionContext * context = MissionCliContext();
    // The three server-given bits are cleared together before the new ones are set, so a bit
    // missing from the record is switched off; connected and observer stay as they were. A value
    // of 5 sets SERVER_01 and GAME_MASTER.
    context->playerFlags &= ~(PLAYER_FLAG_SERVER_01 | PLAYER_FLAG_SERVER_04 | PLAYER_FLAG_GAME_MASTER);
    if (m->value & 1)
        context->playerFlags |= PLAYER_FLAG_SERVER_01;
    if (m->value & 2)
        context->playerFlags |= PLAYER_FLAG_SERVER_04;
    if (m->value & 4)
        context->playerFlags |= PLAYER_FLAG_GAME_MASTER;
    if (!MapIsPathDataInSync()) {
        LogMsg(2, "Client pathing data out of sync with server.  You may observe your character 'warping' during movement.");
        // The player's agent stops where it is.
        const AgentId agent = CharCliPlayerGetAgent(MissionCliGetPlayerId());
        if (AgentIsValid(agent))
            AgentStop(agent, 0);
    }
    MissionCliPost(UI_MSG_MISSION_PLAYER_FLAGS, nullptr);
    return 1;
}

unsigned MissionCliOnMapInfo (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgMapInfo))
        return 1;
    auto * m = static_cast<const McMsgMapInfo *>(record);
    MissionContext * context = MissionCliContext();
    // Identity is stored before the state bit is set and readiness is tried, so the ready message
    // never goes out ahead of the mission it belongs to.
    StoreIdentity(context, m->playerId, m->missionId, m->mapKind, m->district, m->region, m->observer);
    context->stateFlags |= MISSION_STATE_MAP_INFO;
    MissionCliSendReady(context);
    return 1;
}

unsigned MissionCliOnMapEnter (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgMapEnter))
        return 1;
    auto * m = static_cast<const McMsgMapEnter *>(record);
    MissionContext * context = MissionCliContext();
    context->playerId = m->playerId;
    context->missionId = m->missionId;
    context->mapKind = m->mapKind;
    context->districtNumber = (int32_t)m->district;
    context->districtRegion = m->region;
    // The difference is taken unsigned and then read as signed, so a server clock behind the local
    // one gives a negative offset. It is set before the load, so listeners to the load message
    // already see server time.
    context->serverTimeOffset = (int64_t)(ReadFileTime(m->serverTime) - TimeGetFileTime());
    StrCopy(context->characterName, m->characterName, MISSION_CHAR_NAME_CHARS);
    StoreIdentity(context, m->playerId, m->missionId, m->mapKind, m->district, m->region, m->observer);
    MissionCliLoadMap(context, m->mapFileId, m->x, m->y, FacingAngle(m->facing), m->spawnValue, false);
    return 1;
}

unsigned MissionCliOnMapLoad (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgMapLoad))
        return 1;
    // This record carries no mission, map kind or district: those stay as last stored, and a
    // successful load is answered with the log-in identifier.
    auto * m = static_cast<const McMsgMapLoad *>(record);
    MissionContext * context = MissionCliContext();
    context->serverTimeOffset = (int64_t)(ReadFileTime(m->serverTime) - TimeGetFileTime());
    MissionCliLoadMap(context, m->mapFileId, m->x, m->y, FacingAngle(m->facing), m->spawnValue, true);
    return 1;
}

unsigned MissionCliOnReadyOption (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    // Sets the map-information bit as well, so this path waits only for the connect answer, and
    // the short ready message replaces the one with languages until the next reset.
    context->stateFlags |= MISSION_STATE_READY_90 | MISSION_STATE_MAP_INFO;
    MissionCliSendReady(context);
    return 1;
}

unsigned MissionCliOnDistrict (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    auto * m = static_cast<const McMsgValue *>(record);
    // Stored before the post, so a listener that calls the getter already reads the new district.
    MissionCliContext()->districtNumber = (int32_t)m->value;
    int32_t payload[1] = { (int32_t)m->value };
    MissionCliPost(UI_MSG_MISSION_DISTRICT_CHANGED, payload);
    return 1;
}

unsigned MissionCliOnTextAppend (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgText122))
        return 1;
    auto * m = static_cast<const McMsgText122 *>(record);
    MissionContext * context = MissionCliContext();
    const unsigned chars = StrLen(m->text);
    // A piece that would pass the limit is dropped whole, not cut. With 32760 characters held and
    // a limit of 32768, a piece of 120 is refused while a later one of 3 still fits. The
    // terminator added at the flush is not counted.
    if (context->textBuffer.Count() + chars > MISSION_TEXT_BUFFER_MAX_CHARS) {
        LogMsg(2, "Mission: text piece of %u characters dropped: the text holds %u of at most %u", chars, context->textBuffer.Count(), MISSION_TEXT_BUFFER_MAX_CHARS);
        return 1;
    }
    context->textBuffer.ArrayAppend(m->text, chars);
    return 1;
}

unsigned MissionCliOnTextFlush (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    auto * m = static_cast<const McMsgValue *>(record);
    MissionContext * context = MissionCliContext();
    FlushText(context);
    MissionMsgGameMessage msg = { context->textBuffer.Ptr(), nullptr, 0, -1.0f, m->value ? 0xff00ff00u : 0xffff0000u };
    MissionCliPost(UI_MSG_GAME_MESSAGE, &msg);
    // Emptied only after the post, because the message points straight into this buffer.
    context->textBuffer.ArraySetCount(0);
    return 1;
}

unsigned MissionCliOnTextBlock (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    FlushText(context);
    const wchar_t * payload[1] = { context->textBuffer.Ptr() };
    MissionCliPost(UI_MSG_MISSION_TEXT_BLOCK, payload);
    context->textBuffer.ArraySetCount(0);
    return 1;
}

unsigned MissionCliOnCharName (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes >= sizeof(McMsgName20))
        StrCopy(MissionCliContext()->characterName, static_cast<const McMsgName20 *>(record)->name, MISSION_CHAR_NAME_CHARS);
    return 1;
}

unsigned MissionCliOnGameMessageNumber (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes >= sizeof(McMsgValue))
        MissionCliContext()->gameMessageNumber = static_cast<const McMsgValue *>(record)->value;
    return 1;
}

// Turns an event number and a team key into a game message whose wording and colour depend on
// whether the viewer plays in that team, plays in another or observes. Key 0 means an event
// without a team; a key that is not in the table shows nothing.
void MissionCliPostGameEvent (unsigned kind, uint32_t teamKey) {
    MissionContext * context = MissionCliContext();
    Team * team = nullptr;
    if (teamKey) {
        team = TeamTableFind(&context->teams, teamKey, 0);
        if (!team)
            return;
    }
    bool observer = context->playerFlags & PLAYER_FLAG_OBSERVER;
    Team * ownTeam = TeamTableGetByPartyId(&context->teams, PartyCliGetPlayerPartyId());
    // Compares keys, not team pointers, so another party sharing the player's team key counts as
    // the player's own side.
    bool own = team && ownTeam && team->key == ownTeam->key;

    const uint32_t RED = 0xffff0000;
    const uint32_t GREEN = 0xff00ff00;
    const uint32_t WHITE = 0xffffffff;
    uint32_t color;
    // Observers see the team's own colour, with green standing in for a team without one. Players
    // see green for their own side and red otherwise; some events below override this.
    if (observer && team) {
        color = GREEN;
        if (team->colorId)
            ConstColorGetTeamColorAlt(&color, team->colorId);
    } else {
        color = (observer || own) ? GREEN : RED;
    }
    const wchar_t * name = (team && team->colorId) ? TextEncode(ConstColorGetTeamNameText(team->colorId)) : TextEncode(3);

    // The text id for a player's own team, another team, an observer; 0:
    // nothing. withName: the observer text carries the team's name.
    unsigned ownId = 0, otherId = 0, observerId = 0;
    bool observerWithName = true;
    bool otherWithName = false;
    unsigned secondId = 0;
    switch (kind) {
        case 0:
            ownId = 2628;
            color = RED;
            break;
        case 1:
            ownId = 2629;
            color = RED;
            break;
        case 2:
            ownId = 2630, otherId = 2631, observerId = 2632;
            break;
        case 3:
            ownId = 37712, otherId = 54519, observerId = 54520;
            break;
        case 4:
            ownId = 2636, otherId = 2638, otherWithName = true;
            break;
        case 5:
            ownId = 2633, otherId = 2634, observerId = 2635;
            break;
        case 6:
            ownId = 2639, observerId = 2640;
            if (!observer)
                color = RED;
            break;
        case 7:
            ownId = otherId = observerId = 2641, observerWithName = false, color = WHITE;
            break;
        case 8:
            ownId = otherId = observerId = 2642, observerWithName = false, color = WHITE;
            break;
        case 9:
            ownId = 2643, otherId = 2644, observerId = 2645;
            break;
        case 10:
            ownId = otherId = observerId = 28139, observerWithName = false;
            break;
        case 11:
        case 12:
            if (kind == 11)
                ownId = 54746, otherId = 54745, observerId = 54747;
            else
                ownId = otherId = observerId = 58608, observerWithName = false;
            color = own ? RED : observer ? WHITE
                                         : GREEN;
            break;
        case 14:
            ownId = otherId = observerId = 2646, observerWithName = false, secondId = 2653, color = WHITE;
            break;
        case 15:
            ownId = otherId = observerId = 2647, observerWithName = false, color = WHITE;
            break;
        case 16:
            ownId = 2648, observerId = 2649;
            break;
        case 17:
            ownId = 2650, observerId = 2651;
            break;
        default:
            return;
    }
    // An id of 0 would silence the event for observers, so kind 4 is also kept out of the observer
    // branch below and takes the player's text there.
    if (kind == 4) {
        // The observer sees what a player sees.
        observerId = 0;
    }
    const wchar_t * text = nullptr;
    const wchar_t * second = nullptr;
    if (observer && kind != 4) {
        if (!observerId)
            return;
        text = observerWithName ? TextEncodeFormat(observerId, 10, name, 0) : TextEncode(observerId);
    } else {
        unsigned id = own ? ownId : otherId;
        if (!id)
            return;
        text = (!own && otherWithName) ? TextEncodeFormat(id, 10, name, 0) : TextEncode(id);
        // Only the player's own team gets this far for kinds 16 and 17, as neither has a text for
        // other teams. Mission types 0, 3 and 16 leave out the second line with the server's
        // message number.
        if ((kind == 16 || kind == 17) && !observer) {
            unsigned type = Row(context).missionType;
            if (type != 0 && type != 3 && type != 16)
                second = TextEncodeFormat(2652, 1, context->gameMessageNumber, 0);
        }
    }
    if (secondId)
        second = TextEncode(secondId);
    MissionMsgGameMessage msg = { text, second, 0, -1.0f, color };
    MissionCliPost(UI_MSG_GAME_MESSAGE, &msg);
}
