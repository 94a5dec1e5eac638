// The allocator: a thin layer over the C run-time's process heap.
#include "base/rtl/mem.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

// The block report written when memory runs out ("MemErr.log") and at exit
// ("MemLeak.log"). The heap client used here records no blocks, so the walk
// never calls the report procedure; it stays for a recording client.
struct HeapReportRecord {
    OsTextFile * m_file;
    bool m_opened;
    bool m_showBoxes;
    const char * m_fileName;
};

void HeapReportProc (void * param, const void * block, unsigned bytes, const char path[], int line) {
    HeapReportRecord * record = static_cast<HeapReportRecord *>(param);
    if (!record->m_opened) {
        record->m_opened = true;
        record->m_file = Platform().textFileCreate(record->m_fileName);
    }
    char text[512];
    _snprintf(text, sizeof(text), "offset %p size %u %s:%d\r\n", block, bytes, path ? path : "", line);
    text[sizeof(text) - 1] = 0;
    Platform().textFileWrite(record->m_file, text);
    if (record->m_showBoxes)
        record->m_showBoxes = Platform().memoryErrorBox(text);
}

void HeapReportClose (HeapReportRecord * record) {
    Platform().textFileClose(record->m_file);
    record->m_file = nullptr;
}

std::atomic<long> s_outOfMemory;
std::atomic<unsigned> s_reportingThread;
std::atomic<long> s_leakReportDisabled;
std::atomic<unsigned> s_largestRequest;

void NoteRequest (unsigned bytes) {
    unsigned largest = s_largestRequest.load(std::memory_order_relaxed);
    while (bytes > largest && !s_largestRequest.compare_exchange_weak(largest, bytes, std::memory_order_relaxed)) {
    }
}

// Room held back for the out-of-memory report: address space for its
// buffer and the heap's growth, and a heap block for its few small
// allocations. Both are released when memory first runs out.
constexpr unsigned RESERVE_ADDRESS_BYTES = 1024 * 1024;
constexpr size_t RESERVE_HEAP_BYTES = 64 * 1024;
void * s_reserveAddress;
void * s_reserveHeap;

void ReleaseReserve () {
    if (s_reserveHeap)
        free(s_reserveHeap);
    s_reserveHeap = nullptr;
    Platform().releaseAddressSpace(s_reserveAddress);
    s_reserveAddress = nullptr;
}

// The heap client: its exit-time destructor writes the leak report, and it
// is constructed before any other file-scope object of the program's own
// modules allocates.
class ExeHeapClient {
public:
    ExeHeapClient() {
        s_reserveAddress = Platform().reserveAddressSpace(RESERVE_ADDRESS_BYTES);
        s_reserveHeap = malloc(RESERVE_HEAP_BYTES);
    }
    ~ExeHeapClient() {
        if (s_leakReportDisabled)
            return;
        HeapReportRecord record = { nullptr, false, true, "MemLeak.log" };
        Walk(HeapReportProc, &record);
        HeapReportClose(&record);
    }
    void * Alloc (unsigned bytes, unsigned flags) {
        void * block = malloc(bytes ? bytes : 1);
        if (block && (flags & MEM_FLAG_ZERO))
            memset(block, 0, bytes);
        return block;
    }
    void Free (void * block) { free(block); }
    void * Realloc (void * block, unsigned bytes, unsigned flags) {
        if (flags & MEM_FLAG_IN_PLACE) {
            void * same = _expand(block, bytes ? bytes : 1);
            if (same == block && _msize(block) >= bytes)
                return block;
            return nullptr;
        }
        return realloc(block, bytes ? bytes : 1);
    }
    unsigned Size (const void * block) { return (unsigned)_msize(const_cast<void *>(block)); }
    void Walk (FHeapWalkProc, void *) {}
};

ExeHeapClient s_heap __attribute__((init_priority(102)));

} // namespace

void * MemAlloc (unsigned bytes, unsigned flags, const char path[], int line) {
    NoteRequest(bytes);
    if (flags & MEM_FLAG_MAY_FAIL) {
        if (bytes >= MAX_ALLOC)
            return nullptr;
        return s_heap.Alloc(bytes, flags);
    }
    ASSERT(bytes < MAX_ALLOC);
    void * block = s_heap.Alloc(bytes, flags);
    if (!block)
        MemReportOutOfMemory(path, line);
    return block;
}

void * MemRealloc (void * block, unsigned bytes, unsigned flags, const char path[], int line) {
    NoteRequest(bytes);
    ASSERT(bytes < MAX_ALLOC);
    if (!block)
        return MemAlloc(bytes, flags & ~MEM_FLAG_IN_PLACE, path, line);
    void * result = s_heap.Realloc(block, bytes, flags);
    if (!result && !(flags & MEM_FLAG_IN_PLACE))
        MemReportOutOfMemory(path, line);
    return result;
}

void * MemDup (const void * source, unsigned bytes, unsigned flags, const char path[], int line) {
    void * block = MemAlloc(bytes, flags, path, line);
    memcpy(block, source, bytes);
    return block;
}

void MemFree (void * block) {
    if (block)
        s_heap.Free(block);
}

void MemFreeProc (void * block) {
    MemFree(block);
}

unsigned MemGetLargestRequest () {
    return s_largestRequest.load(std::memory_order_relaxed);
}

void MemResetLargestRequest () {
    s_largestRequest.store(0, std::memory_order_relaxed);
}

unsigned MemSize (const void * block) {
    return s_heap.Size(block);
}

void MemWalkBlocks (FHeapWalkProc proc, void * param) {
    s_heap.Walk(proc, param);
}

void MemReportOutOfMemory (const char path[], int line) {
    if (s_outOfMemory.exchange(1)) {
        // The report itself ran out of memory: end the process rather than
        // lose the report's thread silently.
        if (s_reportingThread.load() == Platform().getCurrentThreadId())
            PlatformTerminateProcess(1);
        PlatformExitThread(1);
    }
    s_reportingThread.store(Platform().getCurrentThreadId());
    ReleaseReserve();
    HeapReportRecord record = { nullptr, false, false, "MemErr.log" };
    s_heap.Walk(HeapReportProc, &record);
    HeapReportClose(&record);
    ErrAssertFailed("Out of memory", path, line);
}

void MemDisableLeakReport () {
    s_leakReportDisabled.store(1);
}

bool MemLeakReportDisabled () {
    return s_leakReportDisabled != 0;
}

void MemCopy (void * dst, const void * src, unsigned bytes) {
    memcpy(dst, src, bytes);
}

void MemMove (void * dst, const void * src, unsigned bytes) {
    memmove(dst, src, bytes);
}

void MemSet (void * dst, unsigned value, unsigned bytes) {
    memset(dst, (int)(value & 0xFF), bytes);
}

void MemZero (void * dst, unsigned bytes) {
    memset(dst, 0, bytes);
}

void MemWipe (void * dst, unsigned bytes) {
    memset(dst, 0, bytes);
    // The compiler must assume the zeroed bytes are read here, so it keeps
    // the stores that a later free or return would let it drop.
    __asm__ __volatile__(""
                         :
                         : "r"(dst)
                         : "memory");
}

__attribute__((noinline)) void MemWipeStack (unsigned bytes) {
    void * below = __builtin_alloca(bytes);
    MemWipe(below, bytes);
}

namespace {

// A slot is free while its start is 0. Adding claims a free start by
// exchange and then sets the size; a reader at a crash may see a claimed
// slot of size 0, which covers nothing.
struct SecretBlock {
    std::atomic<uintptr_t> start;
    std::atomic<unsigned> bytes;
};
SecretBlock s_secretBlocks[MEM_SECRET_BLOCKS_MAX];
std::atomic<bool> s_secretTableFullLogged;

} // namespace

void MemSecretAdd (const void * block, unsigned bytes) {
    if (!block || !bytes)
        return;
    for (SecretBlock & slot : s_secretBlocks) {
        uintptr_t expected = 0;
        if (slot.start.compare_exchange_strong(expected, (uintptr_t)block)) {
            slot.bytes.store(bytes);
            return;
        }
    }
    if (!s_secretTableFullLogged.exchange(true))
        LogMsg(1, "Mem: the table of secret blocks is full; a crash report may show a secret");
}

void MemSecretRemove (const void * block) {
    if (!block)
        return;
    for (SecretBlock & slot : s_secretBlocks) {
        if (slot.start.load() == (uintptr_t)block) {
            slot.bytes.store(0);
            slot.start.store(0);
            return;
        }
    }
}

bool MemSecretOverlaps (const void * address, unsigned bytes) {
    const uintptr_t first = (uintptr_t)address;
    const uintptr_t last = first + bytes;
    for (const SecretBlock & slot : s_secretBlocks) {
        const uintptr_t start = slot.start.load();
        const unsigned size = slot.bytes.load();
        if (start && size && first < start + size && start < last)
            return true;
    }
    return false;
}

void MemSecretWipeAll () {
    for (SecretBlock & slot : s_secretBlocks) {
        const uintptr_t start = slot.start.load();
        const unsigned size = slot.bytes.load();
        if (start && size)
            MemWipe((void *)start, size);
    }
}

int MemCompare (const void * a, const void * b, unsigned bytes) {
    const uint8_t * pa = static_cast<const uint8_t *>(a);
    const uint8_t * pb = static_cast<const uint8_t *>(b);
    // Whole words while they are equal; the first unequal word, and the
    // last one to three bytes, are decided byte by byte in address order.
    while (bytes >= 4) {
        uint32_t wa, wb;
        memcpy(&wa, pa, 4);
        memcpy(&wb, pb, 4);
        if (wa != wb)
            break;
        pa += 4;
        pb += 4;
        bytes -= 4;
    }
    for (; bytes; --bytes, ++pa, ++pb) {
        if (*pa != *pb)
            return *pa < *pb ? -1 : 1;
    }
    return 0;
}


// The program's global operator new and delete forward into the allocator.
void * operator new (size_t bytes) {
    return MemAlloc((unsigned)bytes, 0, __FILE__, __LINE__);
}
void * operator new[] (size_t bytes) {
    return MemAlloc((unsigned)bytes, 0, __FILE__, __LINE__);
}
void * operator new (size_t bytes, const std::nothrow_t &) noexcept {
    return MemAlloc((unsigned)bytes, 0, __FILE__, __LINE__);
}
void * operator new[] (size_t bytes, const std::nothrow_t &) noexcept {
    return MemAlloc((unsigned)bytes, 0, __FILE__, __LINE__);
}
void operator delete (void * block) noexcept {
    MemFree(block);
}
void operator delete[] (void * block) noexcept {
    MemFree(block);
}
void operator delete (void * block, size_t) noexcept {
    MemFree(block);
}
void operator delete[] (void * block, size_t) noexcept {
    MemFree(block);
}
