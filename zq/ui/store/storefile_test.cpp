// The product file cache, with a downloader double that counts the
// downloads asked for (the downloader is not part of the program yet).
#include "zq/ui/store/store.h"

#include "zq/download/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

std::vector<uint32_t> g_downloads;

void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags) {
    // The pre-game scene asks for its sound file cancelable; the store's
    // product files are asked for ahead of the queue only.
    if (flags & DOWNLOAD_FLAG_CANCELABLE)
        return;
    EXPECT_EQ(flags, 0x10u);
    for (unsigned i = 0; i < count; ++i)
        g_downloads.push_back(fileIds[i]);
}
void DownloadWhenIdle (void (*proc)(), unsigned) {
    if (proc)
        proc();
}
void DownloadCancelWhenIdle (void (*)()) {}
void DownloadCancelAll () {}
void DownloadSetCinematicMode (unsigned) {}
void DownloadPoll () {}
bool ITrackIsLoadingScreenActive () {
    return false;
}
uint32_t DownloadTrackGet () {
    return 0;
}
void DownloadTrackReset () {}
void DownloadTrackSet (uint32_t, uint32_t) {}
bool DownloadIsActive () {
    return false;
}
unsigned DownloadGetPendingCount () {
    return 0;
}

namespace {

class StoreFiles : public testing::Test {
protected:
    void SetUp () override {
        StoreFilesRelease();
        g_downloads.clear();
    }
    void TearDown () override { StoreFilesRelease(); }
};

TEST_F(StoreFiles, OneDownloadPerIdUntilReleased) {
    // No archive: the files never arrive, and each id is asked for once.
    for (unsigned round = 0; round < 3; ++round) {
        EXPECT_EQ(StoreFileRequest(5001, false), 0);
        EXPECT_EQ(StoreFileRequestClose(5002), 0);
    }
    EXPECT_EQ(g_downloads, (std::vector<uint32_t>{ 5001, 5002 }));
    // Id 0 never touches the cache.
    EXPECT_EQ(StoreFileRequest(0, false), 0);
    EXPECT_EQ(StoreFilesCount(), 2u);
    StoreFilesRelease();
    EXPECT_EQ(StoreFilesCount(), 0u);
    EXPECT_EQ(StoreFileRequest(5001, false), 0);
    EXPECT_EQ(g_downloads, (std::vector<uint32_t>{ 5001, 5002, 5001 }));
}

TEST_F(StoreFiles, CategoryRequestsEachFileOfTheRegionOnce) {
    unsigned first = 0, last = 0;
    ConstStoreGetCategory(0, &first, &last);
    StoreFilesRequestCategory(first, last);
    const size_t asked = g_downloads.size();
    std::vector<uint32_t> expected;
    const unsigned region = StoreGetRegion();
    for (unsigned p = first; p <= last; ++p) {
        const ConstStoreItem & row = ConstStoreGetItem(p);
        if (row.region && row.region != region)
            continue;
        for (uint32_t f : row.files) {
            if (f && std::find(expected.begin(), expected.end(), f) == expected.end())
                expected.push_back(f);
        }
    }
    EXPECT_EQ(g_downloads, expected);
    EXPECT_GT(asked, 0u);
    // Every frame asks again: nothing more is downloaded.
    StoreFilesRequestCategory(first, last);
    EXPECT_EQ(g_downloads.size(), asked);
    // A range past the table stops at its end.
    StoreFilesRequestCategory(CONST_STORE_ITEMS - 1, CONST_STORE_ITEMS + 50);
}

TEST_F(StoreFiles, TheCacheHasABound) {
    for (uint32_t id = 1; id <= STORE_FILES_MAX + 10; ++id)
        (void)StoreFileRequest(id, false);
    EXPECT_EQ(StoreFilesCount(), STORE_FILES_MAX);
    EXPECT_EQ(g_downloads.size(), (size_t)STORE_FILES_MAX);
    // Ids already in still answer.
    EXPECT_EQ(StoreFileRequest(1, false), 0);
    EXPECT_EQ(g_downloads.size(), (size_t)STORE_FILES_MAX);
}

} // namespace
