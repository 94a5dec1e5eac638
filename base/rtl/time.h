// Time: the program's clocks and its time scales.
//
// Modules read time here, never from the system directly. While event
// contexts exist (TimeUseContext), a thread whose property context carries
// a time record reads that record, which the event layer sets and advances
// step by step; otherwise queries answer from the OS layer's clocks.
//
// File time: 100 ns units since 1601-01-01 00:00 UTC. Seconds and minutes
// count from the program epoch, 2001-01-01 00:00 UTC. The millisecond
// clock is 32-bit and wraps: compare two times by the sign of their
// 32-bit difference, never directly.
#pragma once

#include <cstdint>

constexpr uint64_t TIME_EPOCH_FILETIME = 126227808000000000ull;
constexpr uint64_t TIME_FILETIME_PER_SECOND = 10000000ull;
constexpr uint64_t TIME_FILETIME_PER_MS = 10000ull;

// The time record of property slot 1.
struct TimeContext {
    uint64_t realTime; // file time; 0 until set
    uint32_t ms; // millisecond counter
};

// Units of TimeSplitLargestUnit.
enum ETimeUnit : unsigned {
    TIME_UNIT_SECONDS,
    TIME_UNIT_MINUTES,
    TIME_UNIT_HOURS,
    TIME_UNIT_DAYS,
    TIME_UNIT_WEEKS,
    TIME_UNIT_MONTHS,
    TIME_UNIT_YEARS,
};

struct TimeUnitCount {
    unsigned unit;
    unsigned count;
};

// Switch between the contexts' time records (on creation of the first
// event context) and the system clocks (when the last one goes).
void TimeUseContext ();
void TimeUseSystem ();

// Sets the calling thread's time record once; realTime must not be 0.
void TimeContextSet (uint64_t realTime, unsigned ms);

// Advances the calling thread's time record and returns its new counter.
unsigned TimeAdvance (unsigned ms);

// The millisecond clock: the thread's record in context mode, else the OS
// layer's clock. TimeGetMsRaw is always the OS layer's clock.
unsigned TimeGetMs ();
unsigned TimeGetMsRaw ();

// The current file time, from the record or the OS layer as TimeGetMs.
uint64_t TimeGetFileTime ();

// Seconds since the program epoch (low 32 bits).
unsigned TimeGetSeconds ();
unsigned TimeFileTimeToSeconds (uint64_t fileTime);
uint64_t TimeSecondsToFileTime (unsigned seconds);

// Minutes since the program epoch.
unsigned TimeGetMinutes ();

// The largest unit that seconds reaches, and how many whole units it is.
void TimeSplitLargestUnit (unsigned seconds, TimeUnitCount * result);
