// The store's product files: one cache of the files the store asked for,
// whose first request for an id asks the downloader for it.
#include "zq/ui/store/store.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "zq/download/download.h"
#include "zq/net/cli/gclogin.h"

namespace {

constexpr unsigned DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;

struct FileNode {
    uint32_t id;
    HFile file;
    bool loaded;
};

// Nodes in request order; the slots map an id to its node (open
// addressing over twice the nodes, so a probe always ends).
constexpr unsigned SLOTS = STORE_FILES_MAX * 2;
FileNode s_nodes[STORE_FILES_MAX];
unsigned s_count;
int16_t s_slots[SLOTS];
bool s_slotsReady;
bool s_fullLogged;

void ResetSlots () {
    for (int16_t & slot : s_slots)
        slot = -1;
    s_slotsReady = true;
}

// The slot of the id: its node's, or the empty one where it would go.
unsigned SlotOf (uint32_t id) {
    if (!s_slotsReady)
        ResetSlots();
    unsigned slot = HashKeyDword(id) & (SLOTS - 1);
    while (s_slots[slot] >= 0 && s_nodes[s_slots[slot]].id != id)
        slot = (slot + 1) & (SLOTS - 1);
    return slot;
}

bool Fits (const ConstStoreItem & row, unsigned region) {
    return !row.region || row.region == region;
}

int Request (uint32_t id, bool closeWhenLoaded) {
    if (!id)
        return 0;
    const unsigned slot = SlotOf(id);
    if (s_slots[slot] < 0) {
        if (s_count >= STORE_FILES_MAX) {
            if (!s_fullLogged)
                LogMsg(1, "Store: file %u not asked for, the cache holds %u files", id, STORE_FILES_MAX);
            s_fullLogged = true;
            return 0;
        }
        DownloadRequest(1, &id, DOWNLOAD_FLAG_HIGH_PRIORITY);
        s_nodes[s_count] = { id, nullptr, false };
        s_slots[slot] = (int16_t)s_count++;
    }
    FileNode & node = s_nodes[s_slots[slot]];
    if (node.loaded)
        return 1;
    if (!node.file) {
        node.file = FileOpenById(id, FILE_OPEN_READ, nullptr);
        if (!node.file)
            return 0;
    }
    if (!FileIsLoaded(node.file))
        return 0;
    node.loaded = true;
    FrameBroadcast(STORE_MSG_FILE_LOADED, reinterpret_cast<void *>((uintptr_t)id), nullptr);
    if (closeWhenLoaded) {
        (void)FileClose(node.file);
        node.file = nullptr;
    }
    return 1;
}

} // namespace

int StoreFileRequest (uint32_t fileId, bool closeWhenLoaded) {
    return Request(fileId, closeWhenLoaded);
}

unsigned StoreGetRegion () {
    return ConstStoreGetRegion(GcGetHomeTerritory(), TextGetLanguage());
}

void StoreFilesRequestCategory (unsigned first, unsigned last) {
    const unsigned region = StoreGetRegion();
    for (unsigned p = first; p <= last && p < CONST_STORE_ITEMS; ++p) {
        const ConstStoreItem & row = ConstStoreGetItem(p);
        if (!Fits(row, region))
            continue;
        for (uint32_t file : row.files) {
            if (file)
                (void)Request(file, false);
        }
    }
}

void StoreFilesRelease () {
    for (unsigned i = 0; i < s_count; ++i) {
        if (s_nodes[i].file)
            (void)FileClose(s_nodes[i].file);
        s_nodes[i] = {};
    }
    s_count = 0;
    s_fullLogged = false;
    ResetSlots();
}

unsigned StoreFilesCount () {
    return s_count;
}
