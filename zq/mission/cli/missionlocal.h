// Shared by zq/mission/cli/*.cpp only: the context record and the steps
// the mission client's files call of each other.
#pragma once

#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/teamscore.h"

#include "base/rtl/mem.h"
#include "base/services/idcache.h"
#include "net/msg/msg.h"

#include <cstddef>
#include <cstdint>

// Held through a pointer in the context and released by MissionClockFree, so code reading the
// clock must first allow for there being none.
struct MissionClock {
    uint32_t limit;
    uint32_t time;
    uint32_t clockFlags;
    wchar_t * caption;
};
constexpr uint32_t MISSION_CLOCK_RUNNING = 0x04;

// Identified by the pair of group and subgroup, not by group alone: the same group number can
// occur once for each subgroup. The context keeps at most MISSION_FEAT_GROUPS_MAX of these.
struct FeatGroup {
    uint32_t group;
    uint32_t subgroup;
    TArray<Feat *> feats;
    uint32_t completeTime;
    bool complete;
};

// The stored form of a bar. Its strings are writable here, while MissionProgress, which readers
// get, exposes them as const.
struct ProgressBar {
    int32_t style;
    uint32_t valueA;
    uint32_t valueB;
    wchar_t * title;
    wchar_t * text;
    uint32_t barId;
    float rate;
    float fill;
};

constexpr unsigned MISSION_CONFIG_NAME_CHARS = 128;
struct ConfigEntry {
    char name[MISSION_CONFIG_NAME_CHARS];
    uint32_t value;
    wchar_t * text;
};

// Ids may run up to MISSION_TOURNAMENT_ID_MAX with gaps between them, so the array's length says
// nothing about how many tournaments exist; live carries that number separately.
struct TournamentList {
    TArray<Tournament *> byId;
    unsigned live;
};

// One layout for the different ways of asking for a map. RedirectMission takes a game type,
// mission, region, value and extra, MissionCliRequestByBlock a game type and the 16-byte block,
// and MissionCliRequestDefaultMap only a flag, so which fields mean something depends on the kind
// of request.
struct HandOverRequest {
    uint32_t requestKind;
    uint32_t gameType;
    uint32_t requestMission;
    uint8_t requestBlock[16];
    int32_t requestRegion;
    uint32_t requestValue;
    int32_t requestExtra;
    uint32_t requestFlag;
};

// Mirrors the arguments of MissionCliConnectGame apart from notify, which for a deferred connect
// sits beside this struct in deferredNotify. MissionReconnectRecord holds the same values except
// guildValue, so a connect restored from that record has to get guildValue elsewhere.
struct ConnectParams {
    uint32_t serverKey;
    uint32_t connectMission;
    uint32_t connectFlag;
    uint8_t serverBlock[MISSION_SERVER_BLOCK_BYTES];
    uint32_t connectValue;
    uint32_t guildValue;
    uint32_t connectValue2;
};

// versions is indexed directly by mission id, so MISSION_NONE (877) is one past its end and must
// be ruled out first. The 112 mask bytes hold 896 bits, enough for one bit for each of the 877
// ids. maskTime is in file-time units of 100 ns, the unit of MISSION_MASK_MAX_AGE.
struct MissionCache {
    uint32_t versions[MISSIONS];
    uint8_t mask[MISSION_MASK_BYTES];
    uint64_t maskTime;
    uint32_t cacheFlags;
};

struct MissionContext {
    // Tournaments.
    TournamentList tournLists[2];
    TournamentList * currentList;
    TournamentList * buildingList;
    uint32_t noticeFlags;
    TArray<TournamentEntry *> entries;
    TArray<MatchRecord *> pendingMatches;

    uint8_t characterKey[MISSION_CHARACTER_KEY_BYTES];
    wchar_t characterName[MISSION_CHAR_NAME_CHARS];
    MissionClock * clock;
    // Tables are numbered 1 to 3 in missioncli.h but indexed 0 to 2 here, so a table number must
    // be range-checked and lowered by one.
    TArray<ConfigEntry *> config[3];
    uint32_t gameMessageNumber;

    // Manifest download.
    TArray<uint8_t> phaseBuffers[2];
    // MANIFEST_PHASE_NONE is 2, one past the last of the two phaseBuffers, so compare against it
    // before using the phase as an index.
    uint32_t phase;
    uint32_t manifestMission;
    uint32_t manifestVersion;
    // MANIFEST_TYPES (4) here means that no manifest is in progress.
    uint32_t manifestType;
    TArray<uint32_t> pendingMissions; // oldest first, each once: at most MISSIONS
    TArray<uint32_t> reportFiles;
    // The map file last fetched again after it failed to load: a file is
    // fetched again once, not for every refusal.
    uint32_t refetchedMapFile;

    TArray<FeatGroup *> feats;
    uint32_t stateFlags;

    HandOverRequest request;
    ConnectParams connect;
    ConnectParams deferred;
    uint32_t deferredNotify;

    // Signed because MISSION_DISTRICT_NONE is -1.
    int32_t districtNumber;
    uint32_t districtRegion;
    uint32_t missionId;
    uint32_t lastPlayerMissionId;
    // MISSION_MAPS (2) stands for no map. The team getters answer with real teams only while this
    // is MISSION_MAP_GAME.
    uint32_t mapKind;
    uint32_t lastPlayerMapKind;

    // Observable games: published (in index order) and announced.
    TArray<ObservedGame *> observed;
    TArray<ObservedGame *> announced;

    uint32_t lastStatusRequestMs;
    bool statusRequested;
    TArray<wchar_t> textBuffer;
    uint32_t playerFlags;
    uint32_t playerId;
    MissionCache cache;
    // Only ids 0 to 31 have a slot, so an id from a message needs a range check before it is used
    // here.
    ProgressBar * progressById[MISSION_PROGRESS_BARS];
    // Points at the same bars as progressById; a bar being removed must leave both before it is
    // freed, or the other keeps a dangling pointer.
    TArray<ProgressBar *> progress; // live bars in creation order
    ScoreTable score;
    // Signed, since the server's clock can be ahead of the local one or behind it.
    int64_t serverTimeOffset;
    IdCache skillFileIds;
    uint32_t mapValue;
    TeamTable teams;
    wchar_t accountName[MISSION_ACCOUNT_NAME_CHARS];
};

// The current property context's record.
MissionContext * MissionCliContext ();

// Sends a record on the game connection (nothing without one).
void MissionCliSend (const void * record, unsigned bytes);
// Sends the object's own bytes, so T must be laid out exactly as the message, padding included.
// Pass the record itself: given a pointer, T becomes the pointer type and only the address would
// be sent.
template <class T>
void MissionCliSendRecord (const T & record) {
    MissionCliSend(&record, sizeof(record));
}
// Delivery is synchronous, so the payload can live on the caller's stack. Subscribers may call the
// getters before this returns, so update the context before posting.
void MissionCliPost (uint32_t msgId, void * payload);

void MissionCliLogShort (const void * record, unsigned bytes);

// A received record whose struct array holds only the elements its count
// gives: copied into *local, zero-filled to its full size, with *count
// clamped to the elements present. Null (logged) when even the part
// before the array is missing.
template <class T>
const T * MissionCliArrayRecord (T * local, const void * record, unsigned bytes, unsigned arrayOffset, unsigned elemBytes, uint32_t * count) {
    // Also keeps the subtraction below from wrapping around to a huge unsigned element count.
    if (bytes < arrayOffset) {
        MissionCliLogShort(record, bytes);
        return nullptr;
    }
    // Clearing first makes every element that did not arrive read as zero instead of stack
    // leftovers.
    MemZero(local, sizeof(T));
    MemCopy(local, record, bytes < sizeof(T) ? bytes : (unsigned)sizeof(T));
    // Whole elements only. With the array at offset 8, elements of 12 bytes and 35 bytes received,
    // (35 - 8) / 12 gives 2; the 3 bytes left over are copied but not counted. Bytes beyond
    // sizeof(T) are ignored, so the result cannot exceed the array's capacity.
    unsigned present = ((bytes < sizeof(T) ? bytes : (unsigned)sizeof(T)) - arrayOffset) / elemBytes;
    // count has to point at the count field inside *local, which the copy above has just filled.
    // It is only ever lowered: a claimed 5 with 2 present becomes 2, a claimed 1 stays 1.
    if (*count > present)
        *count = present;
    return local;
}
// Steps of one file that another calls.
void MissionCliSendReady (MissionContext * context);
void MissionCliLoadMap (MissionContext * context, uint32_t mapFileId, int32_t x, int32_t y, float facing, uint32_t spawnValue, bool sendAnswer);
void MissionCliTearDown (MissionContext * context);
void MissionCliWriteReconnectRecord (MissionContext * context);
void MissionCliStopReconnectTimer (MissionContext * context);
void MissionCliOnOutpostsReady (MissionContext * context);
void MissionCliContinueQueue (MissionContext * context);

void MissionClockFree (MissionContext * context);
void MissionFeatsReset (MissionContext * context);
void MissionProgressReset (MissionContext * context);
void MissionConfigReset (MissionContext * context);
void MissionObserveReset (MissionContext * context);
void MissionTournamentReset (MissionContext * context);
void MissionManifestReset (MissionContext * context);
void MissionCacheResetMemory (MissionContext * context);
bool MissionIsBatching (const MissionContext * context);

// Server message handlers, by file.
unsigned MissionCliOnFlags (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnMapInfo (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnMapEnter (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnMapLoad (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnReadyOption (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnDistrict (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTextAppend (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTextFlush (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTextBlock (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnCharName (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnGameMessageNumber (void *, MsgConn *, const void * record, unsigned bytes);

unsigned OnErrorRedirect (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnConnectOrder (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnOutposts (void *, MsgConn *, const void * record, unsigned bytes);

unsigned MissionCliOnManifestPhase (void *, MsgConn *, const void * record, unsigned bytes);
// One phase gathers at most 2 + 4 + 65534 * 5 = 327676 bytes; a list cut there no longer matches
// its count, so MissionCliDecodeIdList rejects it.
unsigned MissionCliOnManifestData (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnManifest (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnManifestVersions (void *, MsgConn *, const void * record, unsigned bytes);

unsigned MissionCliOnClockRemove (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnClockValue (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnClockStart (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnClockStop (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnClockCaption (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnConfig1 (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnConfig2 (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnConfig3 (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnFeatAdd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnFeatsDone (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnProgressAdd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnProgressRemove (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnProgressUpdate (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnProgressTexts (void *, MsgConn *, const void * record, unsigned bytes);

unsigned MissionCliOnObserveAdd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnObservePublish (void *, MsgConn *, const void * record, unsigned bytes);

unsigned MissionCliOnTournBegin (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTournEnd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTournAdd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTournRemove (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTournClear (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnTournReplace (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnEntryAdd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnEntryRemove (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnEntryUpdate (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnMatchAdd (void *, MsgConn *, const void * record, unsigned bytes);
unsigned MissionCliOnMatchAttach (void *, MsgConn *, const void * record, unsigned bytes);
