// OS time: FILETIME values and calendar dates, the high-resolution
// counter and the user's clock format.
//
// FILETIME values are 100 ns units since 1601-01-01 00:00 UTC.
#pragma once

#include <cstdint>

struct OsDate {
    int32_t year;
    int32_t month; // 1-12
    int32_t day; // 1-31
    int32_t dayOfWeek; // 0 Sunday
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(OsDate) == 28);

// The UTC and the local calendar date of a FILETIME.
void OsTimeFileTimeToDate (uint64_t fileTime, OsDate * desc);
void OsTimeFileTimeToLocalDate (uint64_t fileTime, OsDate * desc);

// The FILETIME of a UTC date (day of week ignored, milliseconds 0); 0 when
// the date is invalid.
uint64_t OsTimeDateToFileTime (const OsDate & date);

// A packed day and minute: days since 1900-01-01 in the low 16 bits,
// minutes since midnight in the high 16 bits. Returns its UTC FILETIME.
uint64_t TimeDaysMinutesToFileTime (uint32_t daysMinutes);

// Clock format flags.
constexpr unsigned OS_CLOCK_24_HOUR = 1; // 'H' in the time format
constexpr unsigned OS_CLOCK_AM_PM = 2; // 't' in it, without 'H'
constexpr unsigned OS_CLOCK_LEADING_ZERO = 4; // "hh" or "HH"

// The flags of the user's default time format, and of a format text.
unsigned OsTimeGetClockFormat ();
unsigned OsTimeClockFormatOf (const wchar_t format[]);

// The 64-bit performance counter, and counter ticks in microseconds and
// milliseconds (cut to 32 bits).
uint64_t OsTimeGetCounter ();
unsigned OsTimeCounterToMicroseconds (uint64_t ticks);
unsigned OsTimeCounterToMilliseconds (uint64_t ticks);
