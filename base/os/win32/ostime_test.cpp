#include "base/os/win32/ostime.h"

#include "base/os/win32/osident.h"
#include "base/rtl/str.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

//============================================================================
// Dates and FILETIME values
//============================================================================

TEST(OsTime, DaysMinutesCountFrom1900) {
    struct Case {
        uint32_t packed;
        uint64_t fileTime;
    };
    static const Case s_cases[] = {
        { 0, 94354848000000000ull },
        { 1, 94354848000000000ull + 1440ull * 600000000ull },
        { (90u << 16) | 2, 94354848000000000ull + (2 * 1440ull + 90) * 600000000ull },
        // 2001-01-01 is day 36890.
        { 36890, 126227808000000000ull },
        { 0xFFFFFFFF, 94354848000000000ull + (65535ull * 1440 + 65535) * 600000000ull },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(TimeDaysMinutesToFileTime(c.packed), c.fileTime);
    }
}

TEST(OsTime, DatesRoundTrip) {
    struct Case {
        OsDate date;
        uint64_t fileTime;
    };
    static const Case s_cases[] = {
        { { 1900, 1, 1, 1, 0, 0, 0 }, 94354848000000000ull },
        { { 2001, 1, 1, 1, 0, 0, 0 }, 126227808000000000ull },
        { { 2024, 2, 29, 4, 23, 59, 59 }, 133537247990000000ull },
        { { 1601, 1, 1, 1, 0, 0, 0 }, 0 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.fileTime);
        OsDate date;
        OsTimeFileTimeToDate(c.fileTime, &date);
        EXPECT_EQ(memcmp(&date, &c.date, sizeof(date)), 0) << date.year << "-" << date.month << "-" << date.day << " dow " << date.dayOfWeek;
        if (c.fileTime) {
            EXPECT_EQ(OsTimeDateToFileTime(c.date), c.fileTime);
        }
    }
}

TEST(OsTime, InvalidDatesGiveZero) {
    static const OsDate s_cases[] = {
        { 2024, 13, 1, 0, 0, 0, 0 },
        { 2024, 0, 1, 0, 0, 0, 0 },
        { 2023, 2, 29, 0, 0, 0, 0 },
        { 2024, 4, 31, 0, 0, 0, 0 },
        { 2024, 1, 1, 0, 24, 0, 0 },
        { 2024, 1, 1, 0, 0, 60, 0 },
        { 2024, 1, -1, 0, 0, 0, 0 },
        { 70000, 1, 1, 0, 0, 0, 0 },
    };
    for (const OsDate & d : s_cases) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute);
        EXPECT_EQ(OsTimeDateToFileTime(d), 0u);
    }
}

TEST(OsTime, LocalDateIsTheSystemsLocalTime) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME local;
    GetLocalTime(&local);
    OsDate date;
    OsTimeFileTimeToLocalDate(((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime, &date);
    EXPECT_EQ(date.year, local.wYear);
    EXPECT_EQ(date.month, local.wMonth);
    EXPECT_EQ(date.day, local.wDay);
    EXPECT_EQ(date.hour, local.wHour);
    EXPECT_NEAR(date.minute * 60 + date.second, local.wMinute * 60 + local.wSecond, 2);
}

//============================================================================
// Clock format and counter
//============================================================================

TEST(OsTime, ClockFormatOfTimeFormats) {
    struct Case {
        const wchar_t * format;
        unsigned flags;
    };
    static const Case s_cases[] = {
        { L"h:mm:ss tt", OS_CLOCK_AM_PM },
        { L"HH:mm:ss", OS_CLOCK_24_HOUR | OS_CLOCK_LEADING_ZERO },
        { L"H:mm:ss", OS_CLOCK_24_HOUR },
        { L"hh:mm tt", OS_CLOCK_AM_PM | OS_CLOCK_LEADING_ZERO },
        { L"H:mm tt", OS_CLOCK_24_HOUR },
        { L"h:mm 'Uhr'", 0 },
        { L"tt h:mm", OS_CLOCK_AM_PM },
        { L"", 0 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.flags);
        EXPECT_EQ(OsTimeClockFormatOf(c.format), c.flags);
    }
    wchar_t format[80];
    ASSERT_TRUE(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80));
    EXPECT_EQ(OsTimeGetClockFormat(), OsTimeClockFormatOf(format));
}

TEST(OsTime, CounterConversionsAvoidOverflow) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    uint64_t f = (uint64_t)frequency.QuadPart;
    EXPECT_EQ(OsTimeCounterToMicroseconds(f), 1000000u);
    EXPECT_EQ(OsTimeCounterToMilliseconds(f), 1000u);
    EXPECT_EQ(OsTimeCounterToMicroseconds(f / 2), 500000u);
    EXPECT_EQ(OsTimeCounterToMilliseconds(0), 0u);
    // 35 days of ticks: ticks * 1000000 does not fit 64 bits.
    EXPECT_EQ(OsTimeCounterToMilliseconds(f * 3000000), 3000000000u);
    EXPECT_EQ(OsTimeCounterToMicroseconds(f * 3000000), (unsigned)(3000000ull * 1000000ull));

    uint64_t a = OsTimeGetCounter();
    uint64_t b = OsTimeGetCounter();
    EXPECT_LE(a, b);
}

//============================================================================
// Identity
//============================================================================

TEST(OsIdent, NamesAreCutAtCapacity) {
    wchar_t name[32];
    OsGetComputerName(32, name);
    EXPECT_GT(StrLen(name), 0u);
    EXPECT_LE(StrLen(name), 15u);
    wchar_t cut[3];
    OsGetComputerName(3, cut);
    EXPECT_EQ(StrLen(cut), 2u);
    EXPECT_EQ(StrCmp(cut, name, 2), 0);

    wchar_t user[300];
    OsGetUserName(300, user);
    EXPECT_GT(StrLen(user), 0u);
    OsGetUserName(2, cut);
    EXPECT_EQ(StrLen(cut), 1u);
    EXPECT_EQ(cut[0], user[0]);
}

TEST(OsIdent, GuidsAreFreshVersion4) {
    uint8_t a[16], b[16];
    ASSERT_TRUE(OsCreateGuid(a));
    ASSERT_TRUE(OsCreateGuid(b));
    EXPECT_NE(memcmp(a, b, 16), 0);
    // GUID byte 7 carries the version in its high nibble (the third field
    // is stored little-endian).
    EXPECT_EQ(a[7] >> 4, 4);
}
