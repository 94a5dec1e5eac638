// Download requests made before the downloader runs.
#include "zq/main/app.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"

namespace {

class DownloadQueue {
public:
    CritSect m_lock;
    TArray<AppDownloadRequest> m_requests;

    DownloadQueue() { CritSectInit(&m_lock); }
    ~DownloadQueue() { CritSectDelete(&m_lock); }
};

DownloadQueue s_downloads;

} // namespace

void UiTextDownloadFile (uint32_t fileId) {
    CCritSectLock lock(&s_downloads.m_lock);
    s_downloads.m_requests.ArrayAdd({ fileId, APP_DOWNLOAD_FLAG_HIGH_PRIORITY });
}

unsigned AppTakeQueuedDownloads (AppDownloadRequest out[], unsigned capacity) {
    CCritSectLock lock(&s_downloads.m_lock);
    unsigned count = s_downloads.m_requests.Count();
    if (count > capacity)
        count = capacity;
    for (unsigned index = 0; index < count; ++index)
        out[index] = s_downloads.m_requests[index];
    s_downloads.m_requests.ArrayRemoveRange(0, count);
    return count;
}
