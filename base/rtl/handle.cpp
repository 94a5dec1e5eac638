// The handle table: chunks of handle records and two free lists.
#include "base/rtl/handle.h"

#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/platform.h"
#include "base/rtl/str.h"

#include <new>

struct HandleRec {
    HandleObject * object;
    union {
        const char * typeName;
        HandleRec * nextFree; // while the record is free
    };
    uint32_t accessKey;
    FHandleClose closeProc;
    FHandleDuplicate duplicateProc;
};

namespace {

constexpr unsigned HANDLE_CHUNK_RECS = 256;

struct HandleChunk {
    HandleRec rec[HANDLE_CHUNK_RECS];
    TLink<HandleChunk> link;
};

constexpr uint32_t HANDLE_KEY_CLOSED = 0xFFFFFFFF;

// The table, guarded by the handle lock. Returned records go to the free
// list the selector names; records are taken from the other one.
HandleRec * s_freeList[2];
unsigned s_selector;
unsigned s_allocCount;
unsigned s_chunkCount;

// The lock and the chunk list are made on first use, so that handles may
// be created by static constructors; they live to the end of the process.
struct HandleTable {
    CritSect lock;
    TList<HandleChunk> chunks;

    HandleTable()
        : chunks(offsetof(HandleChunk, link)) {
        Platform().critSectInit(&lock);
    }
};

HandleTable & Table () {
    alignas(HandleTable) static unsigned char s_storage[sizeof(HandleTable)];
    static HandleTable * s_table = new (s_storage) HandleTable;
    return *s_table;
}

HandleRec * TakeRecord () {
    HandleTable & t = Table();
    CPlatformLock lock(&t.lock);
    HandleRec ** list = &s_freeList[s_selector ^ 1];
    if (!*list) {
        s_selector ^= 1;
        list = &s_freeList[s_selector ^ 1];
    }
    if (!*list) {
        ASSERT(s_allocCount == s_chunkCount * HANDLE_CHUNK_RECS);
        void * block = MemAlloc(sizeof(HandleChunk), 0, __FILE__, __LINE__);
        HandleChunk * chunk = new (block) HandleChunk;
        t.chunks.ListLinkTail(chunk);
        ++s_chunkCount;
        for (unsigned i = HANDLE_CHUNK_RECS; i--;) {
            HandleRec * rec = &chunk->rec[i];
            rec->object = nullptr;
            rec->nextFree = *list;
            *list = rec;
        }
    }
    HandleRec * rec = *list;
    *list = rec->nextFree;
    ++s_allocCount;
    ASSERT(s_allocCount);
    return rec;
}

void ReturnRecord (HandleRec * rec) {
    HandleTable & t = Table();
    CPlatformLock lock(&t.lock);
    ASSERT(s_allocCount);
    rec->nextFree = s_freeList[s_selector];
    s_freeList[s_selector] = rec;
    // Chunks stay allocated when the last handle closes, so that a stale
    // handle still names a closed record and fails its check cleanly.
    --s_allocCount;
}

HandleRec * RecordOf (const void * handle) {
    return const_cast<HandleRec *>(static_cast<const HandleRec *>(handle));
}

} // namespace

HandleObject::~HandleObject() {
    ASSERT(!m_refCount);
}

void HandleObject::HandleObjectRelease() {
    int32_t prevCount = m_refCount.fetch_sub(1);
    ASSERT(prevCount);
    if (prevCount == 1)
        delete this;
}

HHandle HandleCreate (HandleObject * object, const char typeName[], uint32_t accessKey, FHandleClose closeProc, FHandleDuplicate duplicateProc) {
    ASSERT(object);
    object->HandleObjectAddRef();
    HandleRec * rec = TakeRecord();
    rec->object = object;
    rec->typeName = typeName;
    rec->accessKey = accessKey;
    rec->closeProc = closeProc;
    rec->duplicateProc = duplicateProc;
    return rec;
}

HandleObject * HandleGet (const void * handle, uint32_t accessKey) {
    if (!handle)
        return nullptr;
    HandleRec * rec = RecordOf(handle);
    ASSERT(rec->object);
    if (rec->accessKey && rec->accessKey != accessKey) {
        char text[81];
        StrPrintf(text, sizeof(text), "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%x)", accessKey, rec->accessKey, (unsigned)(uintptr_t)rec->object);
        FATAL(text);
    }
    return rec->object;
}

void HandleClose (const void * handle) {
    ASSERT(handle);
    HandleRec * rec = RecordOf(handle);
    ASSERT(rec->object);
    HandleObject * object = rec->object;
    FHandleClose closeProc = rec->closeProc;
    object->HandleObjectRelease();
    rec->object = nullptr;
    rec->accessKey = HANDLE_KEY_CLOSED;
    if (closeProc)
        closeProc(rec);
    ReturnRecord(rec);
}

unsigned HandleCloseSafe (const void * handle) {
    if (!handle)
        return 0;
    HandleClose(handle);
    return 1;
}

HHandle HandleDuplicate (const void * handle) {
    ASSERT(handle);
    HandleRec * rec = RecordOf(handle);
    ASSERT(rec->object);
    HHandle duplicate = HandleCreate(rec->object, rec->typeName, rec->accessKey, rec->closeProc, rec->duplicateProc);
    if (rec->duplicateProc)
        rec->duplicateProc(rec, duplicate);
    return duplicate;
}

unsigned HandleGetAllocCount () {
    HandleTable & t = Table();
    CPlatformLock lock(&t.lock);
    return s_allocCount;
}

unsigned HandleGetChunkCount () {
    HandleTable & t = Table();
    CPlatformLock lock(&t.lock);
    return s_chunkCount;
}
