// The sample cache: one entry per sound file and flag combination, loaded
// once, lent to its sounds as device duplicates, kept on an LRU list while
// unused and dropped within the byte budget.
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/sndscript.h"
#include <algorithm>
#include <vector>

// Brings sound files into playable form step by step and tracks their use. ISndCachePlay finds or
// makes an entry and has a sound created for it; ISndCacheProcess, called at once and again
// through ISndCacheProcessPending, takes the file to a decoded buffer, a script or a stream and
// then starts the waiting sounds. ISndCacheAddSound and ISndCacheRemoveSound move an entry off and
// onto s_lru, from which ISndCacheTrim and a full table pick what to destroy. s_entries owns the
// entries; the other two lists only point at them. Nothing here locks, so calls must not overlap.
class CSndCacheImp {
public:
    std::vector<CSoundImp *> m_sounds;
    uint32_t m_hash = 0;
    HFile m_file = nullptr;
    // Turns 0 when the file is missing, refused or fails to decode, and nothing here sets it back:
    // the entry then stays as a silent one.
    int m_exists = 1;
    SndWaveFormat m_format{};
    // Flags of the request that made the entry, with SND_FLAG_STREAMING added if the file is to be
    // streamed. Later requests that share the entry do not change them.
    uint32_t m_flags = 0;
    SndDeviceSound * m_buffer = nullptr;
    unsigned m_cacheBytes = 0;
    // Locked view of m_file; while it is set the lock is held, and CloseFile must give it back.
    const void * m_data = nullptr;
    unsigned m_dataBytes = 0;
    unsigned m_bufferSize = 0;
    HDecodeTask m_task = nullptr;
    HSndScriptCode m_script = nullptr;
    SndFilter * m_filter = nullptr;
    float m_level = 0.0f;
    bool m_pending = false;
    bool m_inLru = false;
    wchar_t m_name[260] = {};
};

namespace {

std::vector<CSndCacheImp *> s_entries;
std::vector<CSndCacheImp *> s_pending;
std::vector<CSndCacheImp *> s_lru;
unsigned s_cacheBytes;
unsigned s_budget = 0x4000000;

void Remove (std::vector<CSndCacheImp *> & list, CSndCacheImp * entry) {
    auto found = std::find(list.begin(), list.end(), entry);
    if (found != list.end())
        list.erase(found);
}

void CloseFile (CSndCacheImp * entry) {
    if (entry->m_data) {
        if (!entry->m_file)
            FATAL("m_file");
        FileUnlock(entry->m_file, entry->m_data);
        entry->m_data = nullptr;
        entry->m_dataBytes = 0;
    }
    HandleCloseSafe(entry->m_file);
    entry->m_file = nullptr;
}

void LogNotFound (const wchar_t name[]) {
    unsigned stream = 0;
    if (FileId id = ExtractArchiveFileId(name, &stream))
        LogMsg(2, "Sound '%#08x' not found", (unsigned)id);
    else
        LogMsg(2, L"Sound '%s' not found", name);
}

void Destroy (CSndCacheImp * entry) {
    if (!entry->m_sounds.empty())
        ErrAssertFailed("!m_sounds.Head()", __FILE__, __LINE__);
    if (entry->m_buffer)
        SndGetDevice()->ReleaseSound(entry->m_buffer);
    // The total is unsigned: going below zero would wrap to a huge value, and ISndCacheTrim would
    // then drop all unused entries.
    if (s_cacheBytes < entry->m_cacheBytes)
        FATAL("s_cacheBytes >= m_cacheBytes");
    s_cacheBytes -= entry->m_cacheBytes;
    // The task stops reading the file's data before its lock goes.
    HandleCloseSafe(entry->m_task);
    CloseFile(entry);
    HandleCloseSafe(entry->m_script);
    SndFilterRelease(entry->m_filter);
    Remove(s_entries, entry);
    Remove(s_pending, entry);
    Remove(s_lru, entry);
    delete entry;
}

// A one-shot background, effect or interface sound.
bool IsPlainSample (uint32_t flags) {
    unsigned type = flags & SND_FLAG_TYPE_MASK;
    return !(flags & SND_FLAG_LOOPING) && type != SND_TYPE_MUSIC && type != SND_TYPE_DIALOG;
}

// Each call goes as far as it can without waiting. It returns while the file still loads or the
// decode still runs, leaving the sounds waiting, and the fields show the next call where to go on.
void ISndCacheProcess (CSndCacheImp * entry) {
    if (!entry->m_buffer && !entry->m_script && !(entry->m_flags & SND_FLAG_STREAMING) && entry->m_exists == 1) {
        if (!entry->m_task) {
            if (!entry->m_file) {
                entry->m_exists = 0;
                goto done;
            }
            if (!FileIsLoaded(entry->m_file))
                return;
            unsigned bytes = 0;
            const void * data = FileLock(entry->m_file, &bytes);
            if (RiffGetType(bytes, data) == SND_SCRIPT_RIFF_TYPE) {
                // Script code copies what it keeps: the container may
                // read the locked data in place.
                HRiff riff = RiffOpen(RIFF_CREATE_NOCOPY, bytes, data);
                entry->m_script = SndScriptCodeLoad(entry->m_name, riff);
                HandleCloseSafe(riff);
                if (entry->m_script) {
                    entry->m_cacheBytes += bytes;
                    s_cacheBytes += bytes;
                } else
                    entry->m_exists = 0;
                FileUnlock(entry->m_file, data);
                HandleClose(entry->m_file);
                entry->m_file = nullptr;
                goto done;
            }
            // A damaged or foreign file is refused once, said in the log;
            // the entry then plays nothing as a missing file does.
            if (!SndDecodeCanOpen(data, bytes)) {
                LogMsgThrottled(2, __FILE__, __LINE__, L"Sound '%s' refused: no sound in its %u bytes", entry->m_name, bytes);
                FileUnlock(entry->m_file, data);
                HandleClose(entry->m_file);
                entry->m_file = nullptr;
                entry->m_exists = 0;
                goto done;
            }
            unsigned type = entry->m_flags & SND_FLAG_TYPE_MASK;
            // A plain sample is decoded only when its type is audible and a decode slot is free;
            // loops, music and dialog load regardless. With the effect volume at 0 a one-shot
            // effect is skipped, a looping one is loaded. A skip leaves m_exists at 1, so
            // ISndCachePlay opens the file again at the next request.
            bool load = !IsPlainSample(entry->m_flags) || (type < SND_NUM_TYPES && SndGetTypeVolume(type) >= 0.01f && SndDecodeGetTaskCount() < SndGetMaxDecodeTasks());
            if (!load) {
                FileUnlock(entry->m_file, data);
                HandleClose(entry->m_file);
                entry->m_file = nullptr;
                goto done;
            }
            // From here the lock is kept: a decode task works from these bytes, and a streamed
            // entry holds on to them until it is destroyed.
            entry->m_data = data;
            entry->m_dataBytes = bytes;
            // Made before the task, because ISndCacheCreateTask hands it over.
            if ((entry->m_flags & SND_FLAG_LEVEL) && !entry->m_filter)
                entry->m_filter = SndFilterCreate(0);
            // A streamed entry gets no buffer of its own; its file stays open and its sounds
            // prepare their own streams below.
            if (SndDecodeShouldStream(data, bytes, entry->m_flags))
                entry->m_flags |= SND_FLAG_STREAMING;
            else
                entry->m_task = ISndCacheCreateTask(entry);
        }
        // Not an else: a task made just above is polled in the same call.
        if (entry->m_task) {
            if (!SndDecodeTaskGetResult(&entry->m_task, &entry->m_buffer, &entry->m_bufferSize, &entry->m_format))
                return;
            HandleCloseSafe(entry->m_task);
            entry->m_task = nullptr;
            entry->m_exists = entry->m_buffer ? 1 : 0;
            if (entry->m_buffer) {
                entry->m_cacheBytes += entry->m_bufferSize;
                s_cacheBytes += entry->m_bufferSize;
            }
            CloseFile(entry);
        }
    }
done:
    bool waiting = false;
    // A start into a full queue may destroy another sound of this entry:
    // only sounds still in the entry are looked at.
    for (CSoundImp * sound : std::vector<CSoundImp *>(entry->m_sounds)) {
        if (std::find(entry->m_sounds.begin(), entry->m_sounds.end(), sound) == entry->m_sounds.end())
            continue;
        if (!ISndSoundIsWaiting(sound))
            continue;
        if (entry->m_script) {
            // Scripts may play scripts (themselves too): past the limit a
            // new one is refused, so that they cannot multiply without end.
            if (ISndGetScriptCount() >= SND_MAX_SCRIPTS) {
                LogMsgThrottled(2, __FILE__, __LINE__, L"Sound script '%s' not started: %u scripts run", entry->m_name, SND_MAX_SCRIPTS);
                ISndDestroySound(sound);
                continue;
            }
            ISndSoundStartScript(sound, entry->m_script);
            continue;
        }
        // A stream that is not ready keeps its sound waiting and the entry on s_pending, so the
        // next pass asks again.
        if ((entry->m_flags & SND_FLAG_STREAMING) && !ISndSoundPrepareStream(sound)) {
            waiting = true;
            continue;
        }
        if (!ISndSoundStart(sound))
            ISndDestroySound(sound);
    }
    if (waiting) {
        if (!entry->m_pending) {
            s_pending.push_back(entry);
            entry->m_pending = true;
        }
    } else if (entry->m_pending) {
        Remove(s_pending, entry);
        entry->m_pending = false;
    }
    if (entry->m_filter)
        SndFilterResetChain(entry->m_filter);
}

} // namespace

void ISndCachePlay (const wchar_t name[], CSoundHandle * handle, uint32_t flags, const SndInfo & info) {
    wchar_t copy[260];
    StrCopy(copy, name, arrsize(copy));
    uint32_t hash = StrHashI(copy);
    CSndCacheImp * entry = nullptr;
    for (CSndCacheImp * e : s_entries) {
        // The hash sorts out most entries cheaply and the name settles a collision. 0x700 is pan,
        // pitch and 3D (0x100, 0x200, 0x400): a file played flat and in 3D has two entries, while
        // looping and one-shot uses share one.
        if (e->m_hash == hash && (e->m_flags & 0x700) == (flags & 0x700) && !StrCmpI(e->m_name, copy)) {
            entry = e;
            break;
        }
    }
    if (entry && (flags & SND_FLAG_SINGLE) && !entry->m_sounds.empty())
        return;
    // Also true after ISndCacheDuplicateBuffer has dropped a buffer, which is then loaded afresh
    // here.
    if (entry && entry->m_exists == 1 && !entry->m_buffer && !entry->m_script && !entry->m_file && !entry->m_task && !(entry->m_flags & SND_FLAG_STREAMING)) {
        // A sample skipped earlier (its type silent, or too many decodes)
        // loads at its next request.
        entry->m_file = FileOpen(entry->m_name, FILE_OPEN_READ, nullptr);
        if (!entry->m_file)
            entry->m_exists = 0;
    }
    if (!entry) {
        // Names come from the game's data and its scripts: the table stays
        // within its bound, dropping the oldest unused entry first.
        if (s_entries.size() >= SND_MAX_CACHE_ENTRIES && !s_lru.empty())
            Destroy(s_lru.front());
        if (s_entries.size() >= SND_MAX_CACHE_ENTRIES) {
            LogMsgThrottled(2, __FILE__, __LINE__, L"Sound '%s' refused: %u files in use", copy, SND_MAX_CACHE_ENTRIES);
            return;
        }
        entry = new CSndCacheImp;
        entry->m_flags = flags;
        entry->m_hash = hash;
        StrCopy(entry->m_name, copy, arrsize(entry->m_name));
        s_entries.push_back(entry);
        entry->m_file = FileOpen(copy, FILE_OPEN_READ, nullptr);
        // A missing file keeps its entry, so while that lives further requests for the name
        // neither open it nor log it again.
        if (!entry->m_file) {
            LogNotFound(copy);
            entry->m_exists = 0;
        }
        s_pending.push_back(entry);
        entry->m_pending = true;
    }
    // The sound comes first, since ISndCacheProcess starts only sounds that the entry already
    // lists.
    ISndCreateSound(entry, handle, info, flags);
    ISndCacheProcess(entry);
}

void ISndCacheProcessPending () {
    // Works on a copy, as processing edits s_pending and a script it starts may play sounds that
    // destroy other entries. The search compares pointers only, so a destroyed entry is not read.
    for (CSndCacheImp * entry : std::vector<CSndCacheImp *>(s_pending)) {
        if (std::find(s_entries.begin(), s_entries.end(), entry) != s_entries.end())
            ISndCacheProcess(entry);
    }
}

void ISndCacheTrim () {
    // Entries in use are not on s_lru, so the total can stay over budget: with 70 MB in use
    // against 64 MB, the loop ends once the list is empty and the 70 MB remain.
    while (s_cacheBytes >= s_budget && !s_lru.empty())
        Destroy(s_lru.front());
}

void ISndCacheUpdateTypeVolume (unsigned type) {
    for (CSndCacheImp * entry : s_entries) {
        for (CSoundImp * sound : entry->m_sounds)
            ISndSoundUpdateTypeVolume(sound, type);
    }
}

void ISndCacheSetBudget (unsigned physicalMb) {
    // Gives 16 MB of cache at 256 MB of memory, 32 MB at 384 and 64 MB from 400 up.
    s_budget = physicalMb < 272 ? 0x1000000 : physicalMb < 400 ? 0x2000000
                                                               : 0x4000000;
}

bool ISndCacheHasScript (const CSndCacheImp * entry) {
    return entry->m_script != nullptr;
}

// Script code does not depend on the device: its entries are kept.
void ISndCachePurge () {
    // A copy, because Destroy takes entries out of s_entries. The sounds must be gone already:
    // Destroy asserts that an entry has none.
    for (CSndCacheImp * entry : std::vector<CSndCacheImp *>(s_entries)) {
        if (!ISndCacheHasScript(entry))
            Destroy(entry);
    }
}

void ISndCacheDestroy () {
    while (!s_entries.empty())
        Destroy(s_entries.back());
    if (!s_pending.empty())
        ErrAssertFailed("!s_pending.Head()", __FILE__, __LINE__);
    if (!s_lru.empty())
        ErrAssertFailed("!s_lru.Head()", __FILE__, __LINE__);
}

unsigned ISndCacheGetBytes () {
    return s_cacheBytes;
}

unsigned ISndCacheGetBudget () {
    return s_budget;
}

unsigned ISndCacheGetPendingCount () {
    return (unsigned)s_pending.size();
}

unsigned ISndCacheGetEntryCount () {
    return (unsigned)s_entries.size();
}

void ISndCacheAddSound (CSndCacheImp * entry, CSoundImp * sound) {
    entry->m_sounds.push_back(sound);
    if (entry->m_inLru) {
        Remove(s_lru, entry);
        entry->m_inLru = false;
    }
}

void ISndCacheRemoveSound (CSndCacheImp * entry, CSoundImp * sound) {
    auto found = std::find(entry->m_sounds.begin(), entry->m_sounds.end(), sound);
    if (found != entry->m_sounds.end())
        entry->m_sounds.erase(found);
    // An entry without sounds is not destroyed here but joins the list as its newest, ready for
    // reuse until the room is needed.
    if (entry->m_sounds.empty() && !entry->m_inLru) {
        s_lru.push_back(entry);
        entry->m_inLru = true;
    }
}

const SndWaveFormat & ISndCacheGetFormat (const CSndCacheImp * entry) {
    return entry->m_format;
}

SndDeviceSound * ISndCacheDuplicateBuffer (CSndCacheImp * entry) {
    if (!entry->m_exists || !entry->m_buffer)
        return nullptr;
    if (entry->m_flags & SND_FLAG_STREAMING)
        FATAL("!(m_flags & SND_FLAG_STREAMING)");
    if (SndDeviceSound * sound = SndGetDevice()->DuplicateSound(entry->m_buffer))
        return sound;
    // The device could not lend a duplicate, so the entry gives up its buffer and its bytes.
    // m_exists stays 1, which lets the next request load the file again.
    SndGetDevice()->ReleaseSound(entry->m_buffer);
    entry->m_buffer = nullptr;
    if (s_cacheBytes < entry->m_cacheBytes)
        FATAL("s_cacheBytes >= m_cacheBytes");
    s_cacheBytes -= entry->m_cacheBytes;
    entry->m_cacheBytes = 0;
    return nullptr;
}

HDecodeTask ISndCacheCreateTask (CSndCacheImp * entry) {
    return SndDecodeTaskCreate(entry->m_file, entry->m_data, entry->m_dataBytes, entry->m_flags, entry->m_filter);
}

bool ISndCachePollTask (CSndCacheImp * entry, HDecodeTask * task, SndDeviceSound ** sound) {
    // The task and the buffer stay with the caller, but size and format are written to the entry,
    // where ISndCacheAddBufferBytes takes the size from.
    return SndDecodeTaskGetResult(task, sound, &entry->m_bufferSize, &entry->m_format);
}

void ISndCacheMarkMissing (CSndCacheImp * entry) {
    entry->m_exists = 0;
}

// To be paired with ISndCacheReleaseBufferBytes while m_bufferSize is unchanged, as both use its
// current value: 100000 added must be 100000 taken off.
void ISndCacheAddBufferBytes (CSndCacheImp * entry) {
    entry->m_cacheBytes += entry->m_bufferSize;
    s_cacheBytes += entry->m_bufferSize;
}

void ISndCacheReleaseBufferBytes (CSndCacheImp * entry) {
    if (s_cacheBytes < entry->m_bufferSize)
        FATAL("s_cacheBytes >= m_bufferSize");
    if (entry->m_cacheBytes < entry->m_bufferSize)
        FATAL("m_cacheBytes >= m_bufferSize");
    s_cacheBytes -= entry->m_bufferSize;
    entry->m_cacheBytes -= entry->m_bufferSize;
}

// One level for the entry, so sounds sharing it read the same value; it stays 0 without a filter.
float ISndCacheGetLevel (const CSndCacheImp * entry) {
    return entry ? entry->m_level : 0.0f;
}

void ISndCacheStepFilter (CSndCacheImp * entry, unsigned ms) {
    if (!entry->m_filter)
        return;
    SndFilterSetAdvance(entry->m_filter, ms);
    SndFilterGetLevel(entry->m_filter, &entry->m_level);
}
