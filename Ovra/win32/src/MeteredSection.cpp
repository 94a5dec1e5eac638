// The metered section over a page-file mapping and an auto-reset event.
#include "Ovra/win32/src/MeteredSection.h"
#include "Ovra/src/ovra_memory.h"
#include <windows.h>

namespace ovra {

namespace {

constexpr size_t METERED_NAME_MAX = 128;

void SpinTake (MeteredShared * shared) {
    while (InterlockedExchange(&shared->m_spinLock, 1) != 0)
        Sleep(1);
}

void SpinGive (MeteredShared * shared) {
    InterlockedExchange(&shared->m_spinLock, 0);
}

} // namespace

MeteredSection * MeteredCreate (long initial, long maximum, const wchar_t * name) {
    if (maximum <= 0 || maximum < initial || initial < 0 || (name && wcslen(name) > METERED_NAME_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto * section = (MeteredSection *)OVRA_ALLOC(sizeof(MeteredSection));
    if (!section)
        return nullptr;
    section->m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    section->m_mapping = section->m_event ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(MeteredShared), name) : nullptr;
    bool existed = section->m_mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    section->m_shared = section->m_mapping ? (MeteredShared *)MapViewOfFile(section->m_mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!section->m_shared) {
        MeteredDestroy(section);
        return nullptr;
    }
    if (existed) {
        while (section->m_shared->m_initialised == 0)
            Sleep(0);
    } else {
        section->m_shared->m_spinLock = 0;
        section->m_shared->m_waiters = 0;
        section->m_shared->m_available = initial;
        section->m_shared->m_maximum = maximum;
        InterlockedExchange(&section->m_shared->m_initialised, 1);
    }
    return section;
}

// A waiter counts itself while it sleeps and takes itself off when it wakes.
// Signals of an auto-reset event merge when they come before the waiter
// runs, so a waiter that takes a count and still sees count free while
// others sleep passes the wake on: no sleeper is left behind a free count.
uint32_t MeteredEnter (MeteredSection * section, uint32_t timeoutMs) {
    MeteredShared * shared = section->m_shared;
    DWORD start = GetTickCount();
    for (;;) {
        SpinTake(shared);
        if (shared->m_available > 0) {
            --shared->m_available;
            bool passOn = shared->m_available > 0 && shared->m_waiters > 0;
            SpinGive(shared);
            if (passOn)
                SetEvent(section->m_event);
            return 0;
        }
        // The lock guards the counts alone: a thread that finds it taken
        // sleeps a millisecond, so no event call runs under it. A signal
        // left from an earlier leave wakes this waiter once more to re-check.
        ++shared->m_waiters;
        SpinGive(shared);
        DWORD wait = timeoutMs;
        if (timeoutMs != OVRA_METERED_INFINITE) {
            DWORD passed = GetTickCount() - start;
            wait = passed >= timeoutMs ? 0 : timeoutMs - passed;
        }
        DWORD woke = WaitForSingleObject(section->m_event, wait);
        SpinTake(shared);
        --shared->m_waiters;
        SpinGive(shared);
        if (woke == WAIT_TIMEOUT)
            return OVRA_METERED_TIMEOUT;
    }
}

bool MeteredLeave (MeteredSection * section, long count, long * outPrevious) {
    MeteredShared * shared = section->m_shared;
    SpinTake(shared);
    if (outPrevious)
        *outPrevious = shared->m_available;
    if (count < 0 || count > shared->m_maximum - shared->m_available) {
        SpinGive(shared);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    shared->m_available += count;
    long wakes = count < shared->m_waiters ? count : shared->m_waiters;
    SpinGive(shared);
    for (long i = 0; i < wakes; ++i)
        SetEvent(section->m_event);
    return true;
}

void MeteredDestroy (MeteredSection * section) {
    if (!section)
        return;
    if (section->m_shared)
        UnmapViewOfFile(section->m_shared);
    if (section->m_mapping)
        CloseHandle(section->m_mapping);
    if (section->m_event)
        CloseHandle(section->m_event);
    OVRA_FREE(section);
}

} // namespace ovra
