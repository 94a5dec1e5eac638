// The OS layer over kernel32 and winmm: locks, semaphores, files, libraries,
// clocks, OS threads, the device-count poll and the stopwatch.
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/win32/src/MeteredSection.h"
#include <atomic>
#include <windows.h>

#include <mmsystem.h>
#include <process.h>

namespace ovra {

// Kernel32 and winmm calls are wrapped here as small functions, most of which check their
// arguments and answer with OvraResult codes. Handles and heap-made locks belong to the caller
// until the matching close, free or destroy call. A few values are shared by the whole process:
// the static lock, the last device count and the switch for vector code. The stopwatch works in a
// cycle of start, optional pauses and stop; each stop folds the run into a smoothed usage
// percentage built on the microsecond clock.
struct OsCriticalSection {
    CRITICAL_SECTION m_section;
};

namespace {

// Its address also marks it: OsCriticalSectionDestroy compares against it and never frees it.
OsCriticalSection s_staticSection;
// -1 means not polled yet, so the first poll reports no change.
long s_deviceCount = -1;

// Returning TRUE marks the initialisation as done; FALSE would make the next InitOnceExecuteOnce
// try again.
BOOL CALLBACK InitStaticSection (PINIT_ONCE, PVOID, PVOID *) {
    InitializeCriticalSection(&s_staticSection.m_section);
    return TRUE;
}

} // namespace

// With useStatic every caller shares one lock; otherwise each gets its own from the heap, to be
// given to OsCriticalSectionDestroy.
OvraResult OsCriticalSectionCreate (OsCriticalSection ** out, bool useStatic) {
    if (!out)
        return ResultInvalidParameter;
    if (useStatic) {
        // The one static section is initialised once: a second request
        // gets it as it is, never a reinitialised lock that may be held.
        static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
        InitOnceExecuteOnce(&s_once, InitStaticSection, nullptr, nullptr);
        *out = &s_staticSection;
        return ResultOk;
    }
    auto * section = (OsCriticalSection *)OVRA_ALLOC(sizeof(OsCriticalSection));
    if (!section)
        return ResultOutOfMemory;
    InitializeCriticalSection(&section->m_section);
    *out = section;
    return ResultOk;
}

// No thread may hold the section or wait for it any more, as its memory is freed here.
OvraResult OsCriticalSectionDestroy (OsCriticalSection * section) {
    if (!section)
        return ResultInvalidParameter;
    if (section == &s_staticSection)
        return ResultOk; // the static section lives for the process
    DeleteCriticalSection(&section->m_section);
    OVRA_FREE(section);
    return ResultOk;
}

// The owning thread may enter again without blocking, but each enter needs its own leave.
OvraResult OsCriticalSectionEnter (OsCriticalSection * section) {
    if (!section)
        return ResultInvalidParameter;
    EnterCriticalSection(&section->m_section);
    return ResultOk;
}

OvraResult OsCriticalSectionLeave (OsCriticalSection * section) {
    if (!section)
        return ResultInvalidParameter;
    LeaveCriticalSection(&section->m_section);
    return ResultOk;
}

OvraResult OsSemaphoreCreate (OsSemaphore * out) {
    if (!out)
        return ResultInvalidParameter;
    *out = MeteredCreate(0, 65535, nullptr);
    return *out ? ResultOk : ResultOutOfMemory;
}

// Null and -1 both count as no semaphore, here as in the wait and the signal.
OvraResult OsSemaphoreDestroy (OsSemaphore semaphore) {
    if (!semaphore || semaphore == (OsSemaphore)-1)
        return ResultInvalidParameter;
    MeteredDestroy(semaphore);
    return ResultOk;
}

OvraResult OsSemaphoreWait (OsSemaphore semaphore) {
    if (!semaphore || semaphore == (OsSemaphore)-1)
        return ResultInvalidParameter;
    MeteredEnter(semaphore, OVRA_METERED_INFINITE);
    return ResultOk;
}

OvraResult OsSemaphoreSignal (OsSemaphore semaphore) {
    if (!semaphore || semaphore == (OsSemaphore)-1)
        return ResultInvalidParameter;
    MeteredLeave(semaphore, 1, nullptr);
    return ResultOk;
}

// name points to wchar_t when wide is set and to char otherwise. Other openers may read the file
// but not write it; one already open for writing elsewhere fails to open and gives ResultFileBad.
OvraResult OsFileOpen (const void * name, bool wide, uint32_t * outSize, OsFileHandle * outHandle) {
    if (!name || !outSize || !outHandle)
        return ResultInvalidParameter;
    HANDLE file = wide ? CreateFileW((const wchar_t *)name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : CreateFileA((const char *)name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Read straight away, before another system call can replace it.
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return ResultFileNotFound;
        return ResultFileBad;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // The file layer's positions are 32-bit: a larger file reads as its
    // first 4 GiB less one byte.
    *outSize = high ? 0xFFFFFFFEu : low;
    *outHandle = file;
    return ResultOk;
}

OvraResult OsFileClose (OsFileHandle handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return ResultFileBad;
    CloseHandle(handle);
    return ResultOk;
}

// Reading past the end is no failure of ReadFile, only a short count: 100 bytes asked with 40 left
// gives outRead 40 and ResultEndOfData, with the 40 bytes valid in the buffer.
OvraResult OsFileRead (OsFileHandle handle, void * buffer, uint32_t length, uint32_t * outRead) {
    DWORD read = 0;
    if (outRead)
        *outRead = 0;
    if (!handle || handle == INVALID_HANDLE_VALUE || !ReadFile(handle, buffer, length, &read, nullptr))
        return ResultFileBad;
    if (outRead)
        *outRead = read;
    return read == length ? ResultOk : ResultEndOfData;
}

OvraResult OsFileSeek (OsFileHandle handle, uint32_t position) {
    LARGE_INTEGER to;
    // The unsigned position widens to 64 bits without a sign, so offsets from 2 GiB up stay
    // positive. Seeking past the end succeeds; the next read then reports ResultEndOfData.
    to.QuadPart = position;
    if (!handle || handle == INVALID_HANDLE_VALUE || !SetFilePointerEx(handle, to, nullptr, FILE_BEGIN))
        return ResultFileBad;
    return ResultOk;
}

OvraResult OsFileFullPath (const void * name, bool wide, void * out, uint32_t capacity) {
    if (!name || !out || capacity == 0)
        return ResultInvalidParameter;
    DWORD length = wide ? GetFullPathNameW((const wchar_t *)name, capacity, (wchar_t *)out, nullptr)
                        : GetFullPathNameA((const char *)name, capacity, (char *)out, nullptr);
    // On success the length leaves out the terminator, but when the path does not fit it is the
    // size needed with it. A 10-character path gives 10 with a capacity of 11 (accepted) and 11
    // with a capacity of 10 (refused). The capacity counts characters, not bytes, also for wide
    // names.
    if (length == 0 || length >= capacity)
        return ResultInvalidParameter;
    return ResultOk;
}

// Windows counts the loads of a library, so each successful load needs its own OsLibraryFree.
OvraResult OsLibraryLoad (const char * fileName, OsModule * outModule) {
    if (!fileName || !outModule)
        return ResultInvalidParameter;
    *outModule = LoadLibraryA(fileName);
    return *outModule ? ResultOk : ResultFileNotFound;
}

OvraResult OsLibraryGetSymbol (OsModule module, const char * name, void ** outAddress) {
    if (!module || !outAddress)
        return ResultInvalidParameter;
    *outAddress = (void *)GetProcAddress((HMODULE)module, name);
    return *outAddress ? ResultOk : ResultFormat;
}

OvraResult OsLibraryFree (OsModule module) {
    if (!module || !FreeLibrary((HMODULE)module))
        return ResultInvalidParameter;
    return ResultOk;
}

// Only the low 32 bits are kept, so the value starts again from 0 after about 71.6 minutes (2^32
// us). Without a performance counter it moves in steps of whole milliseconds.
OvraResult OsClockUs (uint32_t * out) {
    LARGE_INTEGER frequency, counter;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart && QueryPerformanceCounter(&counter)) {
        *out = (uint32_t)((uint64_t)counter.QuadPart * 1000000ull / (uint64_t)frequency.QuadPart);
    } else {
        *out = timeGetTime() * 1000u;
    }
    return ResultOk;
}

OvraResult OsClockMs (uint32_t * out) {
    *out = timeGetTime();
    return ResultOk;
}

void OsSleep (uint32_t milliseconds) {
    Sleep(milliseconds);
}

OvraResult OsCurrentThreadId (uint32_t * out) {
    *out = GetCurrentThreadId();
    return ResultOk;
}

// The thread starts at once and may run, or even end, before its priority is set and outHandle is
// written, so the routine must not depend on either. The caller closes the handle with
// OsThreadClose.
OvraResult OsThreadCreate (const char *, unsigned (*routine)(void *), void * parameter, int priority, uint32_t, OsThreadHandle * outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    auto * start = (unsigned(__stdcall *)(void *))routine;
    uintptr_t thread = _beginthreadex(nullptr, 0, start, parameter, 0, nullptr);
    if (!thread)
        return ResultOutOfMemory;
    static const int s_priorities[] = { THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL };
    // Shifts -2..3 to the indices 0..5: -2 is lowest, 0 normal, 3 time critical. Values outside
    // leave the thread at its default priority.
    if (priority >= -2 && priority <= 3)
        SetThreadPriority((HANDLE)thread, s_priorities[priority + 2]);
    *outHandle = (OsThreadHandle)thread;
    return ResultOk;
}

// Closes the handle without ending the thread; a join has to come before it.
OvraResult OsThreadClose (OsThreadHandle handle) {
    if (handle)
        CloseHandle(handle);
    return ResultOk;
}

void OsThreadJoin (OsThreadHandle handle) {
    if (handle)
        WaitForSingleObject(handle, INFINITE);
}

// Compares only the number of wave outputs and inputs together: 3 then 4 is a change, but one
// device swapped for another between two polls is not noticed. The exchange makes each of several
// polling threads compare with the count stored just before its own.
OvraResult OsDeviceCountPoll (bool * outChanged) {
    long count = (long)waveOutGetNumDevs() + (long)waveInGetNumDevs();
    long previous = InterlockedExchange(&s_deviceCount, count);
    if (outChanged)
        *outChanged = previous != -1 && previous != count;
    return ResultOk;
}

// The major version is the lowest byte of GetVersion. Windows 8.1 and later report 6 to a program
// whose manifest does not declare support for them.
int OsMajorVersion () {
    return (int)(LOBYTE(LOWORD(GetVersion())));
}

bool OsCpuHasSse2 () {
    static const bool s_has = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) && IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
    return s_has;
}

namespace {
// Held inverted, so that the initial false leaves vector code on. Relaxed order is enough, as no
// other data is published through the flag.
std::atomic<bool> s_vectorOff{ false };
} // namespace

bool OsVectorPaths () {
    return !s_vectorOff.load(std::memory_order_relaxed) && OsCpuHasSse2();
}

void OsSetVectorPaths (bool enabled) {
    s_vectorOff.store(!enabled, std::memory_order_relaxed);
}

// Leaves the excluded time and the pause depth alone: the stop before has already cleared them.
void StopwatchStart (Stopwatch * watch) {
    OsClockUs(&watch->m_start);
    watch->m_running = 1;
}

void StopwatchStop (Stopwatch * watch, float smoothingPercent) {
    uint32_t now = 0;
    OsClockUs(&now);
    StopwatchStopAt(watch, smoothingPercent, now);
}

// Keeps two decaying sums, of periods between stops and of busy shares, each multiplied by d per
// stop. A smoothing of 0 gives the last run's share alone; at 100 the divisor is 0 and no run is
// added.
void StopwatchStopAt (Stopwatch * watch, float smoothingPercent, uint32_t now) {
    float d = smoothingPercent * 0.01f;
    watch->m_stop = now;
    // A clock that has wrapped since the last stop would give a huge difference; the period counts
    // as 0 instead.
    float period = now >= watch->m_previousStop ? (float)(now - watch->m_previousStop) : 0.0f;
    watch->m_periodAccumulator = period + d * watch->m_periodAccumulator;
    watch->m_busyAccumulator = d * watch->m_busyAccumulator;
    // Scaling by 1 - d turns the decayed sum into an average period: with d = 0.9 and steady
    // periods of 10000 us the sum nears 100000 and the divisor 10000.
    float divisor = (1.0f - d) * watch->m_periodAccumulator;
    if (now > watch->m_start && divisor > 0.0f)
        watch->m_busyAccumulator += (float)(now - watch->m_excluded - watch->m_start) * 100.0f / divisor;
    // In that example, 2000 us busy per period adds 20 each time, the sum nears 200 and the usage
    // 20 percent.
    watch->m_usage = (1.0f - d) * watch->m_busyAccumulator;
    watch->m_previousStop = now;
    watch->m_excluded = 0;
    watch->m_pauseDepth = 0;
    watch->m_running = 0;
}

// Pauses nest, and only the outermost pair is measured: pause at 100, pause at 120, resume at 150
// and resume at 180 exclude 80 us. Calls on a stopped watch do nothing.
void StopwatchPause (Stopwatch * watch, bool pause) {
    if (!watch->m_running)
        return;
    if (pause) {
        if (watch->m_pauseDepth == 0)
            OsClockUs(&watch->m_pauseStart);
        ++watch->m_pauseDepth;
    } else if (watch->m_pauseDepth > 0 && --watch->m_pauseDepth == 0) {
        OsClockUs(&watch->m_pauseEnd);
        // Skips a pause during which the clock wrapped, whose unsigned length would be wrong here.
        if (watch->m_pauseEnd > watch->m_pauseStart)
            watch->m_excluded += watch->m_pauseEnd - watch->m_pauseStart;
    }
    watch->m_paused = pause;
}

float StopwatchGetUsage (const Stopwatch * watch) {
    return watch->m_usage;
}

} // namespace ovra
