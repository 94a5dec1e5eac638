// The downloader: a queue of wanted files (high priority ahead), fetched in
// order on one file connection, each stored in the default archive once it
// arrives whole and checked. Requests may come from any thread; the
// connection lives on the interactive context, driven by DownloadPoll.
#include "zq/download/download.h"

#include "net/filecli/filecli.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

struct Wanted {
    uint32_t fileId;
    unsigned flags;
    unsigned tries;
};

struct IdleProc {
    void (*proc)();
    unsigned flag;
};

// A file the downloader stored, in the record of use.
struct Use {
    uint32_t storedRun;
    uint32_t readRun; // 0: not read since it was stored
    uint32_t bytes; // as stored
};

// The record's stored form: a header, then one entry a file.
constexpr uint32_t USE_SIGNATURE = 0x65735544; // "DUse"
constexpr uint32_t USE_VERSION = 1;
struct UseHeader {
    uint32_t signature;
    uint32_t version;
    uint32_t run; // of the run that stored it
    uint32_t count;
};
struct UseEntry {
    uint32_t fileId;
    uint32_t storedRun;
    uint32_t readRun;
    uint32_t bytes;
};
static_assert(sizeof(UseHeader) == 16 && sizeof(UseEntry) == 16);

struct Downloader {
    CritSect lock;
    std::deque<Wanted> queue; // under the lock
    // The connection's side, on the interactive context only.
    bool haveServer = false;
    ExeAddr server = {};
    FileCli * client = nullptr;
    std::vector<Wanted> inFlight;
    // The stall watch: the client's progress and when it last moved; set
    // while a stalled client is closed, whose files are asked for again.
    uint32_t progress = 0;
    unsigned progressMs = 0;
    bool closingStalled = false;
    FDownloadClock clock = TimeGetMs;
    std::vector<IdleProc> idle;
    bool cinematic = false;
    bool (*loadingQuery)() = nullptr;
    FDownloadFailedProc failed = nullptr; // interactive context
    // The tracker.
    bool tracking = false;
    uint32_t tracked = 0;
    uint32_t moved = 0; // bytes stored since the start
    // The files stored since the last wait for the archive's commit (see
    // Confirm).
    unsigned unconfirmedFiles = 0;
    // The files the readers refused and that were asked for again (under
    // the lock), and the files the budget kept out since the last report.
    std::vector<uint32_t> refused;
    unsigned overBudget = 0;
    // The record of use (under the lock; the run's state on the
    // interactive context, or the thread that begins it).
    bool running = false;
    uint32_t run = 0;
    std::unordered_map<uint32_t, Use> uses;
    bool usesChanged = false;
    unsigned usesSavedMs = 0;
    // The files removed to make room since the last report.
    unsigned removedFiles = 0;
    uint64_t removedBytes = 0;

    Downloader() { CritSectInit(&lock); }
    ~Downloader() { CritSectDelete(&lock); }
};

Downloader & D () {
    static Downloader s_downloader;
    return s_downloader;
}

bool Queued (const Downloader & d, uint32_t fileId) {
    for (const Wanted & w : d.queue)
        if (w.fileId == fileId)
            return true;
    return false;
}

bool InFlight (const Downloader & d, uint32_t fileId) {
    for (const Wanted & w : d.inFlight)
        if (w.fileId == fileId)
            return true;
    return false;
}

// --- The record of use ----------------------------------------------------------------

// Whether a recorded file may go to make room: one of an earlier run, not
// read in this one.
bool Removable (const Downloader & d, const Use & use) {
    return use.storedRun != d.run && use.readRun != d.run;
}

// Never read since stored before read; then the earliest first.
bool RemovedBefore (const std::pair<uint32_t, Use> & a, const std::pair<uint32_t, Use> & b) {
    const bool aRead = a.second.readRun != 0, bRead = b.second.readRun != 0;
    if (aRead != bRead)
        return !aRead;
    const uint32_t aRun = aRead ? a.second.readRun : a.second.storedRun;
    const uint32_t bRun = bRead ? b.second.readRun : b.second.storedRun;
    if (aRun != bRun)
        return aRun < bRun;
    return a.first < b.first;
}

// Makes room for a file of the given bytes (0: none, the archive only
// brought back within its budget) by removing recorded files of earlier
// runs not read in this one; true when it fits, and for a new file, a
// place in the record is free. Under the lock: a reader opening a file
// notes it (OnOpened) before it can close it, so none read in this run
// goes, and one open is not deleted.
bool MakeRoom (Downloader & d, uint32_t fileId, unsigned bytes) {
    const uint64_t budget = DOWNLOAD_ARCHIVE_BUDGET_BYTES;
    uint64_t stored = ArchiveGetStoredBytes(nullptr);
    CCritSectLock lock(&d.lock);
    bool needPlace = fileId && d.running && d.uses.size() >= DOWNLOAD_MAX_TRACKED && !d.uses.count(fileId);
    if (stored + bytes <= budget && !needPlace)
        return true;
    if (!d.running)
        return false;
    std::vector<std::pair<uint32_t, Use>> candidates;
    for (const auto & entry : d.uses)
        if (entry.first != fileId && Removable(d, entry.second))
            candidates.push_back(entry);
    std::sort(candidates.begin(), candidates.end(), RemovedBefore);
    bool removed = false;
    for (const auto & candidate : candidates) {
        // The recorded sizes leave out the streams readers add: the
        // archive's own count decides.
        if (stored + bytes <= budget && !needPlace) {
            stored = ArchiveGetStoredBytes(nullptr);
            if (stored + bytes <= budget)
                break;
        }
        const uint32_t id = candidate.first;
        if (ArchiveDeleteFile(nullptr, id)) {
            const uint32_t gone = candidate.second.bytes;
            stored = stored > gone ? stored - gone : 0;
            ++d.removedFiles;
            d.removedBytes += gone;
            removed = true;
        } else if (ArchiveHasFile(nullptr, id, 0))
            continue;
        d.uses.erase(id);
        d.usesChanged = true;
        needPlace = false;
    }
    if (removed)
        stored = ArchiveGetStoredBytes(nullptr);
    return stored + bytes <= budget && !needPlace;
}

// One line for the files removed since the last report.
void ReportRemoved (Downloader & d) {
    if (!d.removedFiles)
        return;
    LogMsg(1, "Download: %u files of earlier runs not read since removed from the archive (%llu bytes) to keep it within its budget", d.removedFiles, (unsigned long long)d.removedBytes);
    d.removedFiles = 0;
    d.removedBytes = 0;
}

// A stored file enters the record, as stored in this run and not read.
void Track (Downloader & d, uint32_t fileId, unsigned bytes) {
    CCritSectLock lock(&d.lock);
    if (!d.running)
        return;
    if (d.uses.size() >= DOWNLOAD_MAX_TRACKED && !d.uses.count(fileId)) {
        // MakeRoom found a place; a file stored meanwhile took it.
        LogMsg(2, "Download: file %08x is not recorded: %u files are; the archive keeps it", fileId, DOWNLOAD_MAX_TRACKED);
        return;
    }
    d.uses[fileId] = { d.run, 0, bytes };
    d.usesChanged = true;
}

// Any thread: a recorded file read in this run is kept; one written by
// another module (its main stream) is that module's from then on.
void OnOpened (FileId fileId, unsigned stream, unsigned flags) {
    if (fileId == DOWNLOAD_USE_FILE_ID)
        return;
    Downloader & d = D();
    CCritSectLock lock(&d.lock);
    const auto it = d.uses.find(fileId);
    if (it == d.uses.end())
        return;
    if ((flags & FILE_OPEN_WRITE) && !stream) {
        d.uses.erase(it);
        d.usesChanged = true;
        return;
    }
    if ((flags & FILE_OPEN_READ) && it->second.readRun != d.run) {
        it->second.readRun = d.run;
        d.usesChanged = true;
    }
}

// Stores the record when it changed; true when it was written.
bool SaveUses (Downloader & d) {
    std::vector<uint8_t> bytes;
    {
        CCritSectLock lock(&d.lock);
        if (!d.running || !d.usesChanged)
            return false;
        d.usesChanged = false;
        std::vector<UseEntry> entries;
        entries.reserve(d.uses.size());
        for (const auto & entry : d.uses)
            entries.push_back({ entry.first, entry.second.storedRun, entry.second.readRun, entry.second.bytes });
        std::sort(entries.begin(), entries.end(), [] (const UseEntry & a, const UseEntry & b) { return a.fileId < b.fileId; });
        const UseHeader header = { USE_SIGNATURE, USE_VERSION, d.run, (uint32_t)entries.size() };
        bytes.resize(sizeof(header) + entries.size() * sizeof(UseEntry));
        std::memcpy(bytes.data(), &header, sizeof(header));
        if (!entries.empty())
            std::memcpy(bytes.data() + sizeof(header), entries.data(), entries.size() * sizeof(UseEntry));
    }
    d.usesSavedMs = d.clock();
    int error = 0;
    HFile file = FileOpenIdStream(nullptr, DOWNLOAD_USE_FILE_ID, 0, FILE_OPEN_WRITE, &error);
    if (!file) {
        LogMsg(2, "Download: the archive's record of use cannot be stored (error %d)", error);
        return false;
    }
    const bool written = FileWrite(file, bytes.data(), (unsigned)bytes.size());
    HandleClose(file);
    if (!written)
        LogMsg(2, "Download: the archive's record of use could not be written");
    return written;
}

// Reads the stored record into d.uses and gives the run that stored it; 0
// when there is none that can be used (an absent one, logged when damaged).
uint32_t LoadUses (Downloader & d) {
    int error = 0;
    HFile file = FileOpenIdStream(nullptr, DOWNLOAD_USE_FILE_ID, 0, FILE_OPEN_READ, &error);
    if (!file)
        return 0;
    unsigned size = 0;
    const auto * data = static_cast<const uint8_t *>(FileLock(file, &size));
    UseHeader header = {};
    if (size >= sizeof(header))
        std::memcpy(&header, data, sizeof(header));
    const bool whole = size >= sizeof(header) && header.signature == USE_SIGNATURE && header.version == USE_VERSION && header.run && header.count <= DOWNLOAD_MAX_TRACKED && size == sizeof(header) + (uint64_t)header.count * sizeof(UseEntry);
    unsigned dropped = 0;
    if (whole) {
        CCritSectLock lock(&d.lock);
        for (unsigned i = 0; i < header.count; ++i) {
            UseEntry entry;
            std::memcpy(&entry, data + sizeof(header) + i * sizeof(UseEntry), sizeof(entry));
            // A run past the record's own is the record's.
            const Use use = { std::min(entry.storedRun, header.run), std::min(entry.readRun, header.run), entry.bytes };
            // A file that has gone since, or an entry no file can have,
            // is dropped.
            if (!entry.fileId || entry.fileId > FILE_ID_PATH_MAX || entry.fileId == DOWNLOAD_USE_FILE_ID || d.uses.count(entry.fileId) || !ArchiveHasFile(nullptr, entry.fileId, 0)) {
                ++dropped;
                continue;
            }
            d.uses[entry.fileId] = use;
        }
        if (dropped)
            d.usesChanged = true;
    }
    FileUnlock(file, data);
    HandleClose(file);
    if (!whole) {
        LogMsg(2, "Download: the archive's record of use is damaged (%u bytes): begun anew, the files already there are kept", size);
        return 0;
    }
    return header.run;
}

// Ends the run: the record stored (true when it was written) and the
// reads no longer noted.
bool EndRun (Downloader & d) {
    if (!d.running)
        return false;
    FileSetOpenedProc(nullptr);
    const bool saved = SaveUses(d);
    ReportRemoved(d);
    CCritSectLock lock(&d.lock);
    d.running = false;
    d.uses.clear();
    d.usesChanged = false;
    return saved;
}

// The file's packed form, as it came, is stored as it stands: packing it
// again would only make the same block.
void Store (uint32_t fileId, const void * data, unsigned bytes, const void * packed, unsigned packedBytes) {
    const unsigned adds = packed ? packedBytes : bytes;
    if (!MakeRoom(D(), fileId, adds)) {
        const uint64_t stored = ArchiveGetStoredBytes(nullptr);
        // One line for a run of refusals; the count follows once the
        // downloads are done.
        if (!D().overBudget++) {
            if (stored + adds > DOWNLOAD_ARCHIVE_BUDGET_BYTES)
                LogMsg(2, "Download: file %08x of %u bytes not stored: the archive holds %llu bytes of its budget of %llu", fileId, adds, (unsigned long long)stored, (unsigned long long)DOWNLOAD_ARCHIVE_BUDGET_BYTES);
            else
                LogMsg(2, "Download: file %08x not stored: the archive's record holds %u files, none of which may go", fileId, DOWNLOAD_MAX_TRACKED);
        }
        return;
    }
    int error = 0;
    HFile file = FileOpenIdStream(nullptr, fileId, 0, FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, &error);
    if (!file) {
        LogMsg(2, "Download: file %08x cannot be stored in the archive (error %d)", fileId, error);
        return;
    }
    // Waiting for the disk at each file would hold the context for a commit
    // a file: the handle goes at once, and the archive is waited for once
    // the downloads in flight are done (Confirm).
    const bool written = FileWritePacked(file, data, bytes, packed, packedBytes);
    HandleClose(file);
    if (!written) {
        LogMsg(2, "Download: file %08x could not be written to the archive", fileId);
        return;
    }
    ++D().unconfirmedFiles;
    D().moved += bytes;
    Track(D(), fileId, adds);
}

// Waits for the archive to commit the files stored since the last wait.
void Confirm (Downloader & d) {
    if (d.overBudget > 1)
        LogMsg(2, "Download: %u files in all not stored past the archive's budget", d.overBudget);
    d.overBudget = 0;
    ReportRemoved(d);
    if (!d.unconfirmedFiles)
        return;
    // The record of the files stored goes with them.
    SaveUses(d);
    const unsigned files = d.unconfirmedFiles;
    d.unconfirmedFiles = 0;
    if (!ArchiveWaitCommitted(nullptr))
        LogMsg(2, "Download: the archive failed to write; %u files stored since the last check may be lost", files);
}

void OnDone (void *, uint32_t fileId, bool ok, const void * data, unsigned bytes) {
    Downloader & d = D();
    auto it = std::find_if(d.inFlight.begin(), d.inFlight.end(), [&] (const Wanted & w) { return w.fileId == fileId; });
    if (it == d.inFlight.end())
        return;
    const Wanted w = *it;
    d.inFlight.erase(it);
    if (ok) {
        unsigned packedBytes = 0;
        const void * packed = FileCliPacked(d.client, &packedBytes);
        Store(fileId, data, bytes, packed, packedBytes);
        return;
    }
    // The connection ending takes its files with it: those are asked for
    // again on the next, a few times.
    if ((FileCliIsEnded(d.client) || d.closingStalled) && w.tries + 1 < DOWNLOAD_MAX_TRIES) {
        CCritSectLock lock(&d.lock);
        d.queue.push_front({ w.fileId, w.flags, w.tries + 1 });
        return;
    }
    LogMsg(2, "Download: file %08x failed", fileId);
    if (d.failed)
        d.failed(fileId);
}

// A file its reader refused (and the archive no longer holds) is asked for
// again, ahead of the others, the first time.
bool OnRefused (FileId fileId) {
    Downloader & d = D();
    CCritSectLock lock(&d.lock);
    if (!d.haveServer || std::find(d.refused.begin(), d.refused.end(), fileId) != d.refused.end())
        return false;
    if (d.refused.size() >= DOWNLOAD_MAX_REFUSED) {
        LogMsg(2, "Download: %u refused files fetched again already; file %08x stays missing", DOWNLOAD_MAX_REFUSED, fileId);
        return false;
    }
    d.refused.push_back(fileId);
    if (!Queued(d, fileId))
        d.queue.push_front({ fileId, DOWNLOAD_FLAG_HIGH_PRIORITY, 0 });
    return true;
}

void OnEnded (void *, unsigned reason) {
    LogMsg(1, "Download: the file connection ended (reason %u)", reason);
}

bool Busy (Downloader & d) {
    CCritSectLock lock(&d.lock);
    return !d.queue.empty() || !d.inFlight.empty();
}

// Once nothing is asked for: the stored files committed, then the
// procedures that waited for that.
void RunIdle (Downloader & d) {
    if (Busy(d))
        return;
    Confirm(d);
    if (d.idle.empty())
        return;
    std::vector<IdleProc> procs;
    procs.swap(d.idle);
    for (const IdleProc & p : procs)
        p.proc();
}

} // namespace

namespace {

// The connection closed and the files refused forgotten; the run goes on
// unless it ends here.
void CloseConnection (Downloader & d, bool endRun) {
    FileCli * client = d.client;
    d.client = nullptr;
    FileCliDestroy(client);
    d.inFlight.clear();
    // The record is committed with the files stored last.
    if (endRun && EndRun(d))
        ++d.unconfirmedFiles;
    Confirm(d);
    FileSetRefusedProc(nullptr);
    CCritSectLock lock(&d.lock);
    d.refused.clear();
}

} // namespace

void DownloadStartup (const ExeAddr * server) {
    Downloader & d = D();
    CloseConnection(d, false);
    d.haveServer = server != nullptr;
    d.server = server ? *server : ExeAddr{};
    FileCliRegister();
    FileSetRefusedProc(OnRefused);
    DownloadBeginRun();
}

void DownloadBeginRun () {
    Downloader & d = D();
    if (d.running)
        return;
    // Without an archive there is nothing to keep.
    int error = 0;
    if (HFile probe = FileOpenIdStream(nullptr, DOWNLOAD_USE_FILE_ID, 0, 0, &error))
        HandleClose(probe);
    else if (error == FILE_ERROR_INVALID)
        return;
    const uint32_t last = LoadUses(d);
    {
        CCritSectLock lock(&d.lock);
        d.run = last == 0xFFFFFFFF ? last : last + 1;
        d.running = true;
        d.usesSavedMs = d.clock();
    }
    FileSetOpenedProc(OnOpened);
    // An archive past its budget (a smaller budget, or files stored
    // before it) gives back the files of earlier runs.
    MakeRoom(d, 0, 0);
    ReportRemoved(d);
}

void DownloadSetClock (FDownloadClock clock) {
    D().clock = clock ? clock : TimeGetMs;
}

void DownloadShutdown () {
    CloseConnection(D(), true);
}

void DownloadSetLoadingScreenQuery (bool (*query)()) {
    D().loadingQuery = query;
}

bool ITrackIsLoadingScreenActive () {
    return D().loadingQuery && D().loadingQuery();
}

void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags) {
    if (!count || !fileIds)
        return;
    Downloader & d = D();
    CCritSectLock lock(&d.lock);
    unsigned dropped = 0, unnamed = 0;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t id = fileIds[i];
        // An id no id path holds names no file of the archive.
        if (id > FILE_ID_PATH_MAX) {
            ++unnamed;
            continue;
        }
        // The archive's own record is none of the server's.
        if (id == DOWNLOAD_USE_FILE_ID) {
            LogMsg(2, "Download: file %08x is the archive's record of use: not fetched", id);
            continue;
        }
        if (!id || ArchiveHasFile(nullptr, id, 0) || Queued(d, id))
            continue;
        if (d.queue.size() >= DOWNLOAD_MAX_QUEUED) {
            ++dropped;
            continue;
        }
        if (flags & DOWNLOAD_FLAG_HIGH_PRIORITY)
            d.queue.push_front({ id, flags, 0 });
        else
            d.queue.push_back({ id, flags, 0 });
    }
    if (dropped)
        LogMsg(2, "Download: %u files dropped, %u already wait", dropped, DOWNLOAD_MAX_QUEUED);
    if (unnamed)
        LogMsg(2, "Download: %u file ids past the highest id refused", unnamed);
}

void DownloadWhenIdle (void (*proc)(), unsigned flag) {
    if (!proc)
        return;
    Downloader & d = D();
    if (!Busy(d)) {
        proc();
        return;
    }
    for (const IdleProc & p : d.idle)
        if (p.proc == proc)
            return;
    if (d.idle.size() >= DOWNLOAD_MAX_IDLE_PROCS) {
        LogMsg(2, "Download: too many procedures wait for the downloader; this one runs now");
        proc();
        return;
    }
    d.idle.push_back({ proc, flag });
}

void DownloadCancelWhenIdle (void (*proc)()) {
    Downloader & d = D();
    d.idle.erase(std::remove_if(d.idle.begin(), d.idle.end(), [&] (const IdleProc & p) { return p.proc == proc; }), d.idle.end());
}

void DownloadCancelAll () {
    Downloader & d = D();
    {
        CCritSectLock lock(&d.lock);
        d.queue.erase(std::remove_if(d.queue.begin(), d.queue.end(), [] (const Wanted & w) { return (w.flags & DOWNLOAD_FLAG_CANCELABLE) != 0; }), d.queue.end());
    }
}

void DownloadSetCinematicMode (unsigned flag) {
    D().cinematic = flag != 0;
}

namespace {

// A client that has taken nothing for DOWNLOAD_STALL_MS while files are
// asked for is closed; its files go back to the queue for the next.
void WatchStall (Downloader & d) {
    const unsigned now = d.clock();
    if (!d.client || d.inFlight.empty() || FileCliProgress(d.client) != d.progress) {
        d.progress = FileCliProgress(d.client);
        d.progressMs = now;
        return;
    }
    if (now - d.progressMs < DOWNLOAD_STALL_MS)
        return;
    LogMsg(2, "Download: the file connection took nothing in %u s: closed, its files asked for again", DOWNLOAD_STALL_MS / 1000);
    d.closingStalled = true;
    FileCli * client = d.client;
    FileCliDestroy(client);
    d.client = nullptr;
    d.closingStalled = false;
    d.progress = 0;
    d.progressMs = now;
}

} // namespace

void DownloadPoll () {
    Downloader & d = D();
    WatchStall(d);
    // What reads changed in the record is stored now and then.
    if (d.running && d.clock() - d.usesSavedMs >= DOWNLOAD_USE_SAVE_MS)
        SaveUses(d);
    if (d.client && FileCliIsEnded(d.client) && !FileCliPending(d.client)) {
        FileCliDestroy(d.client);
        d.client = nullptr;
    }
    std::vector<Wanted> next, failed;
    {
        CCritSectLock lock(&d.lock);
        if (!d.haveServer) {
            // Without a file server nothing arrives.
            for (const Wanted & w : d.queue)
                LogMsg(2, "Download: file %08x failed: no file server", w.fileId);
            failed.assign(d.queue.begin(), d.queue.end());
            d.queue.clear();
        }
        while (!d.queue.empty() && d.inFlight.size() + next.size() < FILE_CLI_MAX_PENDING) {
            const Wanted w = d.queue.front();
            // A low-priority file waits while a cinematic plays.
            if (d.cinematic && (w.flags & DOWNLOAD_FLAG_LOW_PRIORITY))
                break;
            d.queue.pop_front();
            if (!InFlight(d, w.fileId) && !ArchiveHasFile(nullptr, w.fileId, 0))
                next.push_back(w);
        }
    }
    // Told outside the lock: the one told may ask for files again.
    for (const Wanted & w : failed)
        if (d.failed)
            d.failed(w.fileId);
    if (!next.empty() && !d.client) {
        d.client = FileCliCreate(OnDone, OnEnded, nullptr);
        if (d.client)
            MsgConnConnectSocket(FileCliConn(d.client), d.server);
    }
    for (const Wanted & w : next) {
        if (d.client && FileCliRequest(d.client, w.fileId)) {
            d.inFlight.push_back(w);
            continue;
        }
        CCritSectLock lock(&d.lock);
        d.queue.push_front(w);
    }
    // New requests leave now rather than at the next flush interval.
    if (d.client && !next.empty())
        MsgConnFlush(FileCliConn(d.client));
    RunIdle(d);
}

void DownloadSetFailedProc (FDownloadFailedProc proc) {
    D().failed = proc;
}

// Any transfer counts: the indicator starts its tracker on seeing one.
bool DownloadIsActive () {
    return Busy(D());
}

unsigned DownloadGetPendingCount () {
    Downloader & d = D();
    CCritSectLock lock(&d.lock);
    return (unsigned)(d.queue.size() + d.inFlight.size());
}

void DownloadTrackSet (uint32_t start, uint32_t target) {
    Downloader & d = D();
    (void)target;
    d.tracking = true;
    d.tracked = start;
    d.moved = 0;
}

uint32_t DownloadTrackGet () {
    Downloader & d = D();
    const uint32_t amount = d.tracked + d.moved;
    // A finished transfer ends as it is read.
    if (d.tracking && !Busy(d)) {
        d.tracking = false;
        RunIdle(d);
    }
    return amount;
}

void DownloadTrackReset () {
    Downloader & d = D();
    d.tracking = false;
    d.tracked = 0;
    d.moved = 0;
}
