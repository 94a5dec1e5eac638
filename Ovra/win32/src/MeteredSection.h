// The metered section: a counted lock kept in a 20-byte shared memory block
// with an auto-reset event that wakes waiters, who re-check the count. The
// OS layer's semaphores are built on it.
#pragma once
#include <cstdint>

namespace ovra {

struct MeteredShared {
    volatile long m_initialised;
    volatile long m_spinLock;
    long m_waiters;
    long m_available;
    long m_maximum;
};
static_assert(sizeof(MeteredShared) == 20);

struct MeteredSection {
    void * m_event;
    void * m_mapping;
    MeteredShared * m_shared;
};

constexpr uint32_t OVRA_METERED_TIMEOUT = 258; // WAIT_TIMEOUT
constexpr uint32_t OVRA_METERED_INFINITE = 0xFFFFFFFF;

// Null (with the invalid-parameter error set) for a maximum <= 0, a maximum
// below the initial count, a negative initial count or a name longer than
// 128 characters, or when the event or the mapping cannot be made.
MeteredSection * MeteredCreate (long initial, long maximum, const wchar_t * name);
// 0 once a count is taken, 258 when the time-out passes first.
uint32_t MeteredEnter (MeteredSection * section, uint32_t timeoutMs);
// Adds count and wakes up to that many waiters; false (and nothing changes)
// for a negative count or one that would pass the maximum.
bool MeteredLeave (MeteredSection * section, long count, long * outPrevious);
void MeteredDestroy (MeteredSection * section);

} // namespace ovra
