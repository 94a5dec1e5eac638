// OS time: conversions between FILETIME values and dates, the performance
// counter and the user's clock format.
#include "base/os/win32/ostime.h"

#include "base/rtl/err.h"

#include <windows.h>

namespace {

// 299 years of 365 days are 109135, plus 72 leap days: 74 multiples of four, less 1700 and 1800.
constexpr uint64_t DAYS_1601_TO_1900 = 109207;
constexpr uint64_t MINUTES_PER_DAY = 1440;
// 60 seconds of 10000000 units of 100 ns.
constexpr uint64_t FILETIME_PER_MINUTE = 600000000;

FILETIME ToFileTime (uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)value;
    ft.dwHighDateTime = (DWORD)(value >> 32);
    return ft;
}

void ToDate (const SYSTEMTIME & st, OsDate * desc) {
    desc->year = st.wYear;
    desc->month = st.wMonth;
    desc->day = st.wDay;
    desc->dayOfWeek = st.wDayOfWeek;
    desc->hour = st.wHour;
    desc->minute = st.wMinute;
    desc->second = st.wSecond;
}

// Scale divides by this value, so it has to be above zero.
uint64_t Frequency () {
    LARGE_INTEGER frequency;
    BOOL result = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    ASSERT(result);
    return (uint64_t)frequency.QuadPart;
}

// ticks * scale / frequency without overflowing the product.
unsigned Scale (uint64_t ticks, uint64_t scale) {
    // Whole seconds and the remainder are scaled apart, which keeps the second product below
    // frequency * scale. With a frequency of 10000000, 25000000 ticks at scale 1000 give 2 * 1000
    // + 500 = 2500.
    uint64_t frequency = Frequency();
    return (unsigned)(ticks / frequency * scale + ticks % frequency * scale / frequency);
}

} // namespace

void OsTimeFileTimeToDate (uint64_t fileTime, OsDate * desc) {
    ASSERT(desc);
    FILETIME ft = ToFileTime(fileTime);
    // Zeroed first, so a value the system cannot convert gives a date of all zeros.
    SYSTEMTIME st = {};
    FileTimeToSystemTime(&ft, &st);
    ToDate(st, desc);
}

void OsTimeFileTimeToLocalDate (uint64_t fileTime, OsDate * desc) {
    ASSERT(desc);
    FILETIME ft = ToFileTime(fileTime);
    SYSTEMTIME utc = {};
    SYSTEMTIME local = {};
    if (FileTimeToSystemTime(&ft, &utc))
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    ToDate(local, desc);
}

uint64_t OsTimeDateToFileTime (const OsDate & date) {
    // Checked here: not every system rejects a day past the month's end.
    static const int32_t s_monthDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must be checked before it indexes the table below. 1601 and 30827 are the system's
    // own limits for the year.
    if (date.year < 1601 || date.year > 30827 || date.month < 1 || date.month > 12)
        return 0;
    bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    int32_t monthDays = s_monthDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    // The ranges are tested on the 32-bit fields because the WORD casts below would cut a day of
    // 65537 to 1.
    if (date.day < 1 || date.day > monthDays || date.hour < 0 || date.hour > 23 || date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59)
        return 0;

    SYSTEMTIME st = {};
    st.wYear = (WORD)date.year;
    st.wMonth = (WORD)date.month;
    st.wDay = (WORD)date.day;
    st.wHour = (WORD)date.hour;
    st.wMinute = (WORD)date.minute;
    st.wSecond = (WORD)date.second;
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return 0;
    return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

uint64_t TimeDaysMinutesToFileTime (uint32_t daysMinutes) {
    uint64_t days = daysMinutes & 0xFFFF;
    uint64_t minutes = daysMinutes >> 16;
    // 0x003C0001 is day 1, minute 60: 109208 * 1440 + 60 = 157259580 minutes since 1601. The
    // 64-bit operands keep the last product from overflowing.
    return ((days + DAYS_1601_TO_1900) * MINUTES_PER_DAY + minutes) * FILETIME_PER_MINUTE;
}

unsigned OsTimeClockFormatOf (const wchar_t format[]) {
    ASSERT(format);
    bool hasH = false;
    bool hasT = false;
    bool leadingZero = false;
    bool quoted = false;
    for (const wchar_t * p = format; *p; ++p) {
        // Quoted text is literal, so a letter h or t inside it must not count. A doubled quote
        // toggles twice and leaves the state as it was.
        if (*p == L'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (*p == L'H')
            hasH = true;
        else if (*p == L't')
            hasT = true;
        // p[1] is at worst the terminator, since *p is not null here.
        if ((*p == L'H' || *p == L'h') && p[1] == *p)
            leadingZero = true;
    }
    unsigned flags = 0;
    // 'H' wins over 't'. "HH:mm" gives 1 | 4 = 5 and "hh:mm tt" gives 2 | 4 = 6.
    if (hasH)
        flags |= OS_CLOCK_24_HOUR;
    else if (hasT)
        flags |= OS_CLOCK_AM_PM;
    if (leadingZero)
        flags |= OS_CLOCK_LEADING_ZERO;
    return flags;
}

unsigned OsTimeGetClockFormat () {
    wchar_t format[80];
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80))
        return 0;
    return OsTimeClockFormatOf(format);
}

uint64_t OsTimeGetCounter () {
    LARGE_INTEGER counter;
    BOOL result = QueryPerformanceCounter(&counter);
    ASSERT(result);
    return (uint64_t)counter.QuadPart;
}

// The result wraps after about 71 minutes, so pass the difference of two counter readings, not a
// reading itself.
unsigned OsTimeCounterToMicroseconds (uint64_t ticks) {
    return Scale(ticks, 1000000);
}

// Wraps after about 49.7 days.
unsigned OsTimeCounterToMilliseconds (uint64_t ticks) {
    return Scale(ticks, 1000);
}
