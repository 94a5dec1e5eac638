// Download requests made before the downloader runs.
#include "zq/main/app.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "zq/download/download.h"

namespace {

// While m_started is false, requests wait in m_requests; once it is true, UiTextDownloadFile
// bypasses the queue. Both fields are read and changed under m_lock.
class DownloadQueue {
public:
    CritSect m_lock;
    TArray<AppDownloadRequest> m_requests;
    bool m_started = false;

    DownloadQueue() { CritSectInit(&m_lock); }
    ~DownloadQueue() { CritSectDelete(&m_lock); }
};

DownloadQueue s_downloads;

} // namespace

void UiTextDownloadFile (uint32_t fileId) {
    {
        CCritSectLock lock(&s_downloads.m_lock);
        if (!s_downloads.m_started) {
            // A full queue drops the new request and keeps the older ones. Repeated ids are not
            // merged, so each takes a place.
            if (s_downloads.m_requests.Count() >= APP_MAX_QUEUED_DOWNLOADS)
                LogMsg(2, "App: download of %08x dropped: %u requests wait for the downloader", fileId, APP_MAX_QUEUED_DOWNLOADS);
            else
                s_downloads.m_requests.ArrayAdd({ fileId, APP_DOWNLOAD_FLAG_HIGH_PRIORITY });
            return;
        }
    }
    // Reached with m_lock already released, so the downloader is not called under it.
    DownloadRequest(1, &fileId, APP_DOWNLOAD_FLAG_HIGH_PRIORITY);
}

void AppDownloadsStarted (bool started) {
    CCritSectLock lock(&s_downloads.m_lock);
    s_downloads.m_started = started;
}

unsigned AppTakeQueuedDownloads (AppDownloadRequest out[], unsigned capacity) {
    CCritSectLock lock(&s_downloads.m_lock);
    unsigned count = s_downloads.m_requests.Count();
    // With 3 requests waiting and a capacity of 2, successive calls return 2, 1 and 0.
    if (count > capacity)
        count = capacity;
    for (unsigned index = 0; index < count; ++index)
        out[index] = s_downloads.m_requests[index];
    // Taking from the front hands requests out oldest first.
    s_downloads.m_requests.ArrayRemoveRange(0, count);
    return count;
}
