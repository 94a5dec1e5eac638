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
#include <deque>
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

// The file's packed form, as it came, is stored as it stands: packing it
// again would only make the same block.
void Store (uint32_t fileId, const void * data, unsigned bytes, const void * packed, unsigned packedBytes) {
    const uint64_t stored = ArchiveGetStoredBytes(nullptr);
    const unsigned adds = packed ? packedBytes : bytes;
    if (stored + adds > DOWNLOAD_ARCHIVE_BUDGET_BYTES) {
        // One line for a run of refusals; the count follows once the
        // downloads are done.
        if (!D().overBudget++)
            LogMsg(2, "Download: file %08x of %u bytes not stored: the archive holds %llu bytes of its budget of %llu", fileId, adds, (unsigned long long)stored, (unsigned long long)DOWNLOAD_ARCHIVE_BUDGET_BYTES);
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
}

// Waits for the archive to commit the files stored since the last wait.
void Confirm (Downloader & d) {
    if (d.overBudget > 1)
        LogMsg(2, "Download: %u files in all not stored past the archive's budget", d.overBudget);
    d.overBudget = 0;
    if (!d.unconfirmedFiles)
        return;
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

void DownloadStartup (const ExeAddr * server) {
    Downloader & d = D();
    DownloadShutdown();
    d.haveServer = server != nullptr;
    d.server = server ? *server : ExeAddr{};
    FileCliRegister();
    FileSetRefusedProc(OnRefused);
}

void DownloadSetClock (FDownloadClock clock) {
    D().clock = clock ? clock : TimeGetMs;
}

void DownloadShutdown () {
    Downloader & d = D();
    FileCli * client = d.client;
    d.client = nullptr;
    FileCliDestroy(client);
    d.inFlight.clear();
    Confirm(d);
    FileSetRefusedProc(nullptr);
    CCritSectLock lock(&d.lock);
    d.refused.clear();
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
