// Mission manifests: the transfer of a mission's file lists, the download
// requests, and the cache of fetched versions (data-archive file 5).
#include "zq/mission/cli/missionlocal.h"

#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/mcwire.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "base/services/riff.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <algorithm>
#include <cstring>

namespace {

// One row per manifest type, indexed by the type the server sends. MissionCliOnManifest passes
// flags and waitArgument on to the download calls unchanged; priority is compared with that of the
// running manifest, and waitForIdle decides whether OnIdle is registered.
struct ManifestTypeRow {
    unsigned flags;
    unsigned priority;
    bool waitForIdle;
    unsigned waitArgument;
};
// The higher priority wins. A running type 3 (priority 1) gives way to types 0, 1 and 2, while a
// running type 0 or 2 (priority 3) is never cancelled by another manifest. Type 2 registers no
// idle callback of its own. A new type needs its row here at the index of its number.
const ManifestTypeRow s_manifestTypes[MANIFEST_TYPES] = {
    { 0x03, 3, true, 1 },
    { 0x11, 2, true, 1 },
    { 0x01, 3, false, 1 },
    { 0x09, 1, true, 0 },
};

// The chunk ids are part of the stored file: ReadCacheFile and MissionCliSaveCache must agree on
// them.
constexpr uint32_t CHUNK_HEADER = 0;
constexpr uint32_t CHUNK_MASK = 1;
constexpr uint32_t CHUNK_VERSIONS = 2;
// Eight bytes of mask time, then the mission count in four bytes.
constexpr unsigned HEADER_BYTES = 12;
constexpr unsigned VERSIONS_BYTES = MISSIONS * 4;

// Leaves context->phase as it is. A caller that refuses a manifest must also set
// MANIFEST_PHASE_NONE, or later data would still be collected into the emptied buffers.
void DropPhases (MissionContext * context) {
    context->phaseBuffers[0].ArraySetCount(0);
    context->phaseBuffers[1].ArraySetCount(0);
}

// A manifest refused: its buffers go and the interface hears of it at once.
void DropManifest (MissionContext * context, unsigned type, unsigned missionId) {
    // Only the received lists go. A manifest already running keeps its type, mission and version,
    // and its downloads go on.
    DropPhases(context);
    context->phase = MANIFEST_PHASE_NONE;
    uint32_t payload[2] = { type, missionId };
    MissionCliPost(UI_MSG_MISSION_MANIFEST_DROPPED, payload);
}

// MANIFEST_TYPES, one past the last valid type, stands for "no manifest running". It must be ruled
// out before manifestType is used as an index into s_manifestTypes.
void ClearManifest (MissionContext * context) {
    context->manifestType = MANIFEST_TYPES;
    context->manifestMission = MISSION_NONE;
    context->manifestVersion = 0;
}

// One bit per mission, lowest bit first: mission 12 is bit 4 (0x10) of byte 1. The caller checks
// the range of missionId.
bool MaskBit (const MissionCache & cache, unsigned missionId) {
    return cache.mask[missionId / 8] & (1u << (missionId & 7));
}

// The versions stay. A mission whose bit is cleared here gets it back when
// MissionCliSetMissionVersion is called for it, even with the same version. The age of the mask
// starts again from now.
void ClearMask (MissionContext * context) {
    std::memset(context->cache.mask, 0, sizeof(context->cache.mask));
    context->cache.maskTime = TimeGetFileTime();
    context->cache.cacheFlags |= MISSION_CACHE_FLAG_DIRTY;
}

// Copies the file's three chunks; false when any is missing or of
// another size.
bool ReadCacheFile (MissionCache * cache) {
    HFile file = FileOpenById(MISSION_FILE_CACHE, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    bool ok = false;
    // The container type is checked first, so a file of another kind is never opened as a cache.
    if (data && RiffGetType(bytes, data) == MISSION_CACHE_TYPE) {
        if (HRiff riff = RiffOpen(0, bytes, data)) {
            unsigned headerBytes = 0, maskBytes = 0, versionBytes = 0;
            const void * header = RiffLockChunk(riff, CHUNK_HEADER, &headerBytes);
            const void * mask = RiffLockChunk(riff, CHUNK_MASK, &maskBytes);
            const void * versions = RiffLockChunk(riff, CHUNK_VERSIONS, &versionBytes);
            // Stays 0 when the header is absent or has another size, so the single test on count
            // below also covers the header.
            uint32_t count = 0;
            if (header && headerBytes == HEADER_BYTES)
                std::memcpy(&count, static_cast<const uint8_t *>(header) + 8, 4);
            // All sizes are checked before the first copy, so a refused file leaves the cache as
            // it was. The header cannot be null here, since count differs from 0 only after being
            // read from it.
            if (count == MISSIONS && mask && maskBytes == MISSION_MASK_BYTES && versions && versionBytes == VERSIONS_BYTES) {
                std::memcpy(&cache->maskTime, header, 8);
                std::memcpy(cache->mask, mask, MISSION_MASK_BYTES);
                std::memcpy(cache->versions, versions, VERSIONS_BYTES);
                ok = true;
            }
            // Only chunks that were locked are unlocked. The chunks go before the container and
            // the container before the file bytes it was opened on.
            if (header)
                RiffUnlockChunk(riff, CHUNK_HEADER);
            if (mask)
                RiffUnlockChunk(riff, CHUNK_MASK);
            if (versions)
                RiffUnlockChunk(riff, CHUNK_VERSIONS);
            HandleClose(riff);
        }
    }
    if (data)
        FileUnlock(file, data);
    HandleClose(file);
    return ok;
}

void AppendChunk (HRiff riff, uint32_t id, const void * data, unsigned bytes) {
    TArray<uint8_t> * chunk = RiffLockChunkWrite(riff, id);
    chunk->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
    RiffUnlockChunkWrite(riff, id);
}

// The one address handed to both DownloadWhenIdle and DownloadCancelWhenIdle, so that the cancel
// names the callback that was registered.
void OnIdle () {
    MissionCliOnManifestIdle();
}

} // namespace

// The list is a 16-bit count, a 32-bit first id, then one delta for each further id. Ids are
// appended to out as they are read and stay there on failure, so callers must go by the result.
// Numbers are copied with memcpy because they may lie at odd addresses.
bool MissionCliDecodeIdList (unsigned bytes, const uint8_t data[], TArray<uint32_t> * out) {
    // No bytes at all is a valid empty list; a single byte cannot hold the count.
    if (bytes < 2)
        return bytes == 0;
    uint16_t count;
    std::memcpy(&count, data, 2);
    if (!count)
        return true;
    const uint8_t * ptr = data + 2;
    const uint8_t * term = data + bytes;
    // Comparing the bytes left, rather than advancing ptr first, keeps the pointer inside the
    // buffer.
    if (term - ptr < 4)
        return false;
    uint32_t id;
    std::memcpy(&id, ptr, 4);
    ptr += 4;
    out->ArrayAdd(id);
    // Starts at 1 because the first id is stored whole. The work is bounded by the bytes present,
    // not by the count: a count of 65535 over two ids ends at the check for ptr == term.
    for (unsigned n = 1; n < count; ++n) {
        if (ptr == term)
            return false;
        uint8_t b = *ptr++;
        // Short deltas are stored less one: 0 adds 1 and 253 adds 254.
        if (b <= 253) {
            id += b + 1u;
        } else if (b == 254) {
            // The word form carries on where the short form ends: 254, 0, 0 adds 255, and the
            // largest word adds 65790.
            if (term - ptr < 2)
                return false;
            uint16_t v;
            std::memcpy(&v, ptr, 2);
            ptr += 2;
            id += v + 255u;
        } else {
            // The long form is added as it stands, without an offset. A 0 repeats the previous id,
            // and a sum past 32 bits wraps.
            if (term - ptr < 4)
                return false;
            uint32_t v;
            std::memcpy(&v, ptr, 4);
            ptr += 4;
            id += v;
        }
        out->ArrayAdd(id);
    }
    // Bytes past the counted ids: the list is not what its count says.
    return ptr == term;
}

// Clears the loaded flag as well, by assigning the dirty flag alone. In that state
// MissionCliSaveCache writes nothing, so the zeroed memory cannot replace the file before it has
// been read again.
void MissionCacheResetMemory (MissionContext * context) {
    MissionCache & cache = context->cache;
    std::memset(cache.versions, 0, sizeof(cache.versions));
    std::memset(cache.mask, 0, sizeof(cache.mask));
    cache.maskTime = 0;
    cache.cacheFlags = MISSION_CACHE_FLAG_DIRTY;
}

// Resets the manifest state only: no download is cancelled and the cache is not touched.
void MissionManifestReset (MissionContext * context) {
    DropPhases(context);
    context->phase = MANIFEST_PHASE_NONE;
    ClearManifest(context);
    context->pendingMissions.ArraySetCount(0);
    context->reportFiles.ArraySetCount(0);
}

// Ends with the loaded flag set whether or not a file could be read, so LoadIfNeeded does not try
// a missing or refused file again on each call.
void MissionCliLoadCache () {
    MissionContext * context = MissionCliContext();
    MissionCache & cache = context->cache;
    if (ReadCacheFile(&cache)) {
        uint64_t now = TimeGetFileTime();
        // The first comparison guards the unsigned subtraction: a mask time later than now would
        // wrap to a huge age. Such a mask is kept, and so is one of exactly MISSION_MASK_MAX_AGE.
        if (now > cache.maskTime && now - cache.maskTime > MISSION_MASK_MAX_AGE) {
            // Only the mask expires; the versions just read remain in use.
            std::memset(cache.mask, 0, sizeof(cache.mask));
            cache.maskTime = now;
            cache.cacheFlags |= MISSION_CACHE_FLAG_DIRTY;
        } else {
            // Memory now equals the file, so there is nothing to save.
            cache.cacheFlags &= ~MISSION_CACHE_FLAG_DIRTY;
        }
        cache.cacheFlags |= MISSION_CACHE_FLAG_LOADED;
        return;
    }
    // Without a usable file the cache starts from zeros and is dirty, so the next save creates the
    // file.
    MissionCacheResetMemory(context);
    cache.cacheFlags = MISSION_CACHE_FLAG_DIRTY | MISSION_CACHE_FLAG_LOADED;
}

static void LoadIfNeeded (MissionContext * context) {
    if (!(context->cache.cacheFlags & MISSION_CACHE_FLAG_LOADED))
        MissionCliLoadCache();
}

void MissionCliSaveCache () {
    MissionCache & cache = MissionCliContext()->cache;
    if (!(cache.cacheFlags & MISSION_CACHE_FLAG_LOADED) || !(cache.cacheFlags & MISSION_CACHE_FLAG_DIRTY))
        return;
    // Cleared before the write and set again on both failure paths below.
    cache.cacheFlags &= ~MISSION_CACHE_FLAG_DIRTY;
    HRiff riff = RiffCreate(MISSION_CACHE_TYPE);
    uint8_t header[HEADER_BYTES];
    // The fields are packed by hand at offsets 0 and 8, the places from which ReadCacheFile takes
    // them.
    std::memcpy(header, &cache.maskTime, 8);
    uint32_t count = MISSIONS;
    std::memcpy(header + 8, &count, 4);
    AppendChunk(riff, CHUNK_HEADER, header, sizeof(header));
    AppendChunk(riff, CHUNK_MASK, cache.mask, MISSION_MASK_BYTES);
    AppendChunk(riff, CHUNK_VERSIONS, cache.versions, VERSIONS_BYTES);
    // The container is complete in memory before the file is opened for writing.
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    HFile file = FileOpenById(MISSION_FILE_CACHE, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        // The cache stays dirty, so the next save tries again.
        cache.cacheFlags |= MISSION_CACHE_FLAG_DIRTY;
        LogMsg(2, "Mission: the mission cache cannot be written");
        return;
    }
    const bool written = FileWrite(file, bytes.Ptr(), bytes.Count());
    // FileClose stands first so that it runs even when the write failed; swapped, a failed write
    // would skip the close.
    if (!FileClose(file) || !written) {
        cache.cacheFlags |= MISSION_CACHE_FLAG_DIRTY;
        LogMsg(2, "Mission: the mission cache cannot be written");
    }
}

void MissionCliSetMissionVersion (unsigned missionId, uint32_t version) {
    MissionContext * context = MissionCliContext();
    if (missionId >= MISSIONS)
        return;
    // A version set in a cache not read yet would be lost to the read.
    LoadIfNeeded(context);
    MissionCache & cache = context->cache;
    // Both conditions are needed. In a fresh cache the version 0 already matches, yet the
    // mission's bit must still be set. Leaving early keeps an unchanged cache from being written
    // again.
    if (MaskBit(cache, missionId) && cache.versions[missionId] == version)
        return;
    cache.mask[missionId / 8] |= (uint8_t)(1u << (missionId & 7));
    cache.versions[missionId] = version;
    cache.cacheFlags |= MISSION_CACHE_FLAG_DIRTY;
}

// Does not load the cache: before a load this is whatever memory holds. 0 also stands for an id
// out of range, and a version may be returned whose mask bit is cleared.
uint32_t MissionCliGetMissionVersion (unsigned missionId) {
    return missionId < MISSIONS ? MissionCliContext()->cache.versions[missionId] : 0;
}

// Points into the live cache, so later changes show through it.
const uint8_t * MissionCliGetMissionMask () {
    return MissionCliContext()->cache.mask;
}

unsigned MissionCliGetCacheFlags () {
    return MissionCliContext()->cache.cacheFlags;
}

unsigned MissionCliGetManifestType () {
    return MissionCliContext()->manifestType;
}

void MissionCliStopManifest () {
    MissionContext * context = MissionCliContext();
    if (context->manifestType != MANIFEST_TYPES) {
        // The callback is withdrawn before the downloads are cancelled, so a queue emptied by the
        // cancel does not count as a finished manifest.
        DownloadCancelWhenIdle(OnIdle);
        DownloadCancelAll();
        ClearManifest(context);
    }
    // The save must come before the reset: the reset drops the loaded flag and the data, and a
    // save after it would do nothing.
    MissionCliSaveCache();
    MissionCacheResetMemory(context);
}

// Runs once: a nonzero count means the set is filled. MissionCliOnManifest looks ids up in this
// set to find the files to report.
void MissionCliCollectSkillFiles () {
    MissionContext * context = MissionCliContext();
    if (context->skillFileIds.count)
        return;
    if (!context->skillFileIds.slots.Count())
        IdCacheInit(&context->skillFileIds, SKILLS);
    for (unsigned id = 0; id < SKILLS; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        for (unsigned w : { SKILL_FILE_WORD_A, SKILL_FILE_WORD_B }) {
            // A word of 0 names no file. The count grows only when IdCacheAdd returns true.
            if (row.words[w] && IdCacheAdd(&context->skillFileIds, row.words[w]))
                ++context->skillFileIds.count;
        }
    }
}

void MissionCliRequestManifest (unsigned missionId) {
    MissionCliSendRecord(McMsgValue{ MC_MSG_REQUEST_MANIFEST, missionId });
}

void MissionCliSendMissionMask () {
    McMsgMask m = { MC_MSG_MISSION_MASK, MISSION_MASK_BYTES, {} };
    std::memcpy(m.mask, MissionCliContext()->cache.mask, MISSION_MASK_BYTES);
    MissionCliSendRecord(m);
}

void MissionCliManifestDone () {
    MissionCliSendRecord(McMsgEmpty{ MC_MSG_MANIFEST_DONE });
}

// Languages 0 to 10 are accepted, and anything above is ignored altogether. While disconnected the
// message is left out, but the mask is still cleared and saved.
static void SetLanguage (unsigned use, unsigned language) {
    if (language > 10)
        return;
    MissionContext * context = MissionCliContext();
    if (context->playerFlags & PLAYER_FLAG_CONNECTED)
        MissionCliSendRecord(McMsgValue{ use ? MC_MSG_OTHER_LANGUAGE : MC_MSG_TEXT_LANGUAGE, language });
    // Loading comes first: a later load would bring the old mask back from the file, and the save
    // below needs the loaded flag.
    LoadIfNeeded(context);
    ClearMask(context);
    MissionCliSaveCache();
}

void MissionCliSetTextLanguage (unsigned language) {
    SetLanguage(0, language);
}

void MissionCliSetOtherLanguage (unsigned language) {
    SetLanguage(1, language);
}

// Takes one step per call: it asks for the first waiting mission, or sends the mask once none is
// left. With missions 3 and 9 waiting, the version list asks for 3, the idle after it asks for 9,
// and the next idle sends the mask.
void MissionCliContinueQueue (MissionContext * context) {
    LoadIfNeeded(context);
    if (context->pendingMissions.Count()) {
        unsigned missionId = context->pendingMissions[0];
        // Removed before the request goes out, so a mission whose manifest is refused does not
        // block the queue.
        context->pendingMissions.ArrayRemoveAt(0);
        MissionCliRequestManifest(missionId);
        return;
    }
    MissionCliSendMissionMask();
}

void MissionCliOnManifestIdle () {
    MissionContext * context = MissionCliContext();
    switch (context->manifestType) {
        case 3:
            // The version is recorded only now, with the downloads idle, so a cancelled manifest
            // does not count as fetched.
            MissionCliSetMissionVersion(context->manifestMission, context->manifestVersion);
            MissionCliSaveCache();
            MissionCliContinueQueue(context);
            break;
        case 0:
            if (context->mapKind == MISSION_MAP_GAME) {
                MissionCliSetMissionVersion(context->manifestMission, context->manifestVersion);
                MissionCliSaveCache();
                if (context->reportFiles.Count()) {
                    // The count travels in a pointer-sized slot beside the array's address. The
                    // array is emptied right after the post, so the address must not be kept.
                    const void * payload[2] = { reinterpret_cast<const void *>((uintptr_t)context->reportFiles.Count()), context->reportFiles.Ptr() };
                    MissionCliPost(UI_MSG_MISSION_FILES_READY, payload);
                    context->reportFiles.ArraySetCount(0);
                }
            }
            // Sent on every map kind, though the version is recorded only on a game map.
            MissionCliManifestDone();
            break;
        default:
            break;
    }
    // Must come last, as the cases above read the mission and version. A manifest started inside
    // the switch would be wiped here.
    ClearManifest(context);
}

// Opens one of two buffers for the data records that follow: phase 0 holds composite ids, phase 1
// file ids. An invalid phase leaves the earlier one in force.
unsigned MissionCliOnManifestPhase (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    unsigned phase = static_cast<const McMsgValue *>(record)->value;
    if (phase > 1) {
        LogMsg(2, "Mission: Invalid manifest phase %u", phase);
        return 1;
    }
    MissionContext * context = MissionCliContext();
    context->phaseBuffers[phase].ArraySetAlloc(0, 0);
    context->phase = phase;
    return 1;
}

unsigned MissionCliOnManifestData (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgManifestData))
        return 1;
    auto * m = static_cast<const McMsgManifestData *>(record);
    MissionContext * context = MissionCliContext();
    if (context->phase == MANIFEST_PHASE_NONE) {
        LogMsg(2, "Mission: manifest data without a phase");
        return 1;
    }
    // The count comes from the record, so it is limited to the array the record really has.
    unsigned count = m->count <= sizeof(m->data) ? m->count : (unsigned)sizeof(m->data);
    TArray<uint8_t> & buffer = context->phaseBuffers[context->phase];
    if (buffer.Count() + count > MISSION_MANIFEST_PHASE_BYTES_MAX) {
        // Logs for the record that crosses the limit; once the buffer is full, further data is
        // dropped silently.
        if (buffer.Count() < MISSION_MANIFEST_PHASE_BYTES_MAX)
            LogMsg(2, "Mission: manifest phase %u past %u bytes; the rest is dropped", context->phase, MISSION_MANIFEST_PHASE_BYTES_MAX);
        // Cannot go below zero, since this cap keeps the buffer from ever exceeding the limit.
        count = MISSION_MANIFEST_PHASE_BYTES_MAX - buffer.Count();
    }
    buffer.ArrayAppend(m->data, count);
    return 1;
}

unsigned MissionCliOnManifest (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue3))
        return 1;
    auto * m = static_cast<const McMsgValue3 *>(record);
    unsigned type = m->a;
    unsigned missionId = m->b;
    uint32_t version = m->c;
    MissionContext * context = MissionCliContext();
    // Type and mission are checked before either is used as an index.
    if (context->mapKind == MISSION_MAPS || type >= MANIFEST_TYPES || missionId >= MISSIONS) {
        LogMsg(2, "Mission: manifest of type %u for mission %u dropped (map %u)", type, missionId, context->mapKind);
        DropManifest(context, type, missionId);
        return 1;
    }
    const ManifestTypeRow & row = s_manifestTypes[type];
    // Dropped without a post to the interface, unlike a refusal through DropManifest.
    if ((row.flags & DOWNLOAD_FLAG_LOW_PRIORITY) && ITrackIsLoadingScreenActive()) {
        DropPhases(context);
        context->phase = MANIFEST_PHASE_NONE;
        return 1;
    }
    if (context->manifestType != MANIFEST_TYPES) {
        unsigned running = s_manifestTypes[context->manifestType].priority;
        // A higher priority cancels what runs, a lower one is dropped with its lists, and an equal
        // one falls through: its files are requested on top of the running downloads and it takes
        // over as the current manifest.
        if (row.priority > running) {
            DownloadCancelWhenIdle(OnIdle);
            DownloadCancelAll();
            ClearManifest(context);
        } else if (row.priority < running) {
            DropPhases(context);
            context->phase = MANIFEST_PHASE_NONE;
            return 1;
        }
    }
    TArray<uint32_t> files;
    TArray<uint32_t> composites;
    bool whole = MissionCliDecodeIdList(context->phaseBuffers[1].Count(), context->phaseBuffers[1].Ptr(), &files);
    whole = MissionCliDecodeIdList(context->phaseBuffers[0].Count(), context->phaseBuffers[0].Ptr(), &composites) && whole;
    if (!whole) {
        LogMsg(2, "Mission: malformed manifest id list for mission %u dropped", missionId);
        DropManifest(context, type, missionId);
        return 1;
    }
    if (type == 0 && context->mapKind == MISSION_MAP_OUTPOST)
        MissionCliGetAgentView().collectAllFiles(&files);
    // Files found for the composites join the same list, so the skill check below covers them as
    // well.
    if (composites.Count())
        MissionCliGetAgentView().collectFiles(composites.Count(), composites.Ptr(), &files);
    // The matches gather across manifests until a type-0 manifest goes idle and posts them.
    if (type != 2 && context->mapKind == MISSION_MAP_GAME) {
        for (uint32_t id : files)
            if (IdCacheContains(context->skillFileIds, id))
                context->reportFiles.ArrayAdd(id);
    }
    // The state is in place before the download calls, so OnIdle finds this manifest whenever it
    // runs.
    context->manifestVersion = version;
    context->manifestMission = missionId;
    context->phase = MANIFEST_PHASE_NONE;
    context->manifestType = type;
    DownloadRequest(files.Count(), files.Ptr(), row.flags);
    if (row.waitForIdle)
        DownloadWhenIdle(OnIdle, row.waitArgument);
    DropPhases(context);
    return 1;
}

unsigned MissionCliOnManifestVersions (void *, MsgConn *, const void * record, unsigned bytes) {
    McMsgVersions local;
    const McMsgVersions * m = MissionCliArrayRecord(&local, record, bytes, offsetof(McMsgVersions, entries), sizeof(local.entries[0]), &local.count);
    if (!m)
        return 1;
    MissionContext * context = MissionCliContext();
    unsigned count = m->count;
    for (unsigned i = 0; i < count; ++i) {
        // The stored versions must be in memory before the comparison, or it would be made against
        // zeros.
        LoadIfNeeded(context);
        unsigned missionId = m->entries[i].missionId;
        if (missionId >= MISSIONS) {
            LogMsg(2, "Mission: version of mission %u dropped", missionId);
            continue;
        }
        // An equal version still goes through MissionCliSetMissionVersion, because its mask bit
        // may have been cleared by age or a language change.
        if (context->cache.versions[missionId] == m->entries[i].version)
            MissionCliSetMissionVersion(missionId, m->entries[i].version);
        else if (std::find(context->pendingMissions.begin(), context->pendingMissions.end(), missionId) == context->pendingMissions.end())
            context->pendingMissions.ArrayAdd(missionId); // each mission waits once
    }
    MissionCliSaveCache();
    MissionCliContinueQueue(context);
    return 1;
}
