// The allocator: a thin layer over the C run-time's process heap.
#include "base/rtl/mem.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <windows.h>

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
    HANDLE m_file;
    BOOL m_showBoxes;
    const char * m_fileName;
};

void HeapReportProc (void * param, const void * block, unsigned bytes, const char path[], int line) {
    HeapReportRecord * record = static_cast<HeapReportRecord *>(param);
    if (!record->m_file) {
        if (record->m_showBoxes) {
            HWND active = GetActiveWindow();
            if (active) {
                LONG style = GetWindowLongW(active, GWL_STYLE);
                LONG exStyle = GetWindowLongW(active, GWL_EXSTYLE);
                if ((style & WS_POPUP) && (exStyle & WS_EX_TOPMOST)) {
                    SetWindowPos(active, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                    ShowWindow(active, SW_HIDE);
                }
            }
        }
        record->m_file = CreateFileA(record->m_fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (record->m_file == INVALID_HANDLE_VALUE)
            LogMsg(2, "Unable to create file '%s' (%u)", record->m_fileName, (unsigned)GetLastError());
    }
    char text[512];
    _snprintf(text, sizeof(text), "offset %p size %u %s:%d\r\n", block, bytes, path ? path : "", line);
    text[sizeof(text) - 1] = 0;
    if (record->m_file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(record->m_file, text, (DWORD)strlen(text), &written, nullptr);
    }
    if (record->m_showBoxes) {
        int answer = MessageBoxA(nullptr, text, "Memory error", MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
        record->m_showBoxes = answer == IDOK;
    }
}

void HeapReportClose (HeapReportRecord * record) {
    if (record->m_file && record->m_file != INVALID_HANDLE_VALUE)
        CloseHandle(record->m_file);
    record->m_file = nullptr;
}

volatile LONG s_outOfMemory;
volatile DWORD s_reportingThread;
volatile LONG s_leakReportDisabled;

// Room held back for the out-of-memory report: address space for its
// buffer and the heap's growth, and a heap block for its few small
// allocations. Both are released when memory first runs out.
constexpr SIZE_T RESERVE_ADDRESS_BYTES = 1024 * 1024;
constexpr size_t RESERVE_HEAP_BYTES = 64 * 1024;
void * s_reserveAddress;
void * s_reserveHeap;

void ReleaseReserve () {
    if (s_reserveHeap)
        free(s_reserveHeap);
    s_reserveHeap = nullptr;
    if (s_reserveAddress)
        VirtualFree(s_reserveAddress, 0, MEM_RELEASE);
    s_reserveAddress = nullptr;
}

// The heap client: its exit-time destructor writes the leak report, and it
// is constructed before any other file-scope object of the program's own
// modules allocates.
class ExeHeapClient {
public:
    ExeHeapClient() {
        s_reserveAddress = VirtualAlloc(nullptr, RESERVE_ADDRESS_BYTES, MEM_RESERVE, PAGE_NOACCESS);
        s_reserveHeap = malloc(RESERVE_HEAP_BYTES);
    }
    ~ExeHeapClient() {
        if (s_leakReportDisabled)
            return;
        HeapReportRecord record = { nullptr, TRUE, "MemLeak.log" };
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

ExeHeapClient s_heap __attribute__((init_priority(101)));

} // namespace

void * MemAlloc (unsigned bytes, unsigned flags, const char path[], int line) {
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

unsigned MemSize (const void * block) {
    return s_heap.Size(block);
}

void MemWalkBlocks (FHeapWalkProc proc, void * param) {
    s_heap.Walk(proc, param);
}

void MemReportOutOfMemory (const char path[], int line) {
    if (InterlockedExchange(&s_outOfMemory, 1)) {
        // The report itself ran out of memory: end the process rather than
        // lose the report's thread silently.
        if (s_reportingThread == GetCurrentThreadId())
            TerminateProcess(GetCurrentProcess(), 1);
        ExitThread(1);
    }
    s_reportingThread = GetCurrentThreadId();
    ReleaseReserve();
    HeapReportRecord record = { nullptr, FALSE, "MemErr.log" };
    s_heap.Walk(HeapReportProc, &record);
    HeapReportClose(&record);
    ErrAssertFailed("Out of memory", path, line);
}

void MemDisableLeakReport () {
    InterlockedExchange(&s_leakReportDisabled, 1);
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

void OsGetMemoryStatus (MemStatus * status) {
    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    GlobalMemoryStatusEx(&ms);
    auto mb = [] (DWORDLONG bytes) { return (unsigned)(bytes >> 20); };
    status->totalPhysMb = mb(ms.ullTotalPhys);
    status->availPhysMb = mb(ms.ullAvailPhys);
    status->totalPageFileMb = mb(ms.ullTotalPageFile);
    status->availPageFileMb = mb(ms.ullAvailPageFile);
    status->totalVirtualMb = mb(ms.ullTotalVirtual);
    status->availVirtualMb = mb(ms.ullAvailVirtual);
    status->memoryLoad = ms.dwMemoryLoad;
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
