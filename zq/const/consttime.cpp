// Times of day for the chat log and the clocks.
#include "zq/const/const.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"

#include <cwchar>
#include <iterator>

// Turns file times and counts of seconds into display text. Clock times are built as plain digits
// in the caller's buffer, and the encoded variant passes that text on to TextEncodeFormat; dates
// and durations go to that call directly. Elapsed time is first split into a count and a unit,
// whose index picks a name id from a table.
void ConstTimeFormatClockPlain (uint64_t fileTime, unsigned flags, wchar_t out[16]) {
    OsDate date{};
    if (flags & CONST_CLOCK_UTC)
        OsTimeFileTimeToDate(fileTime, &date);
    else
        OsTimeFileTimeToLocalDate(fileTime, &date);
    const unsigned minute = (unsigned)date.minute % 60;
    unsigned hour = (unsigned)date.hour % 24;
    const wchar_t * suffix = L"";
    if (!(flags & CONST_CLOCK_24_HOUR)) {
        // Chosen before the hour is reduced, since 13 becomes 1 and could no longer be told from
        // morning. In 24-hour form the AM/PM flag has no effect.
        if (flags & CONST_CLOCK_AM_PM)
            suffix = hour < 12 ? L" AM" : L" PM";
        hour %= 12;
        // Midnight and noon both reduce to 0 and show as 12.
        if (!hour)
            hour = 12;
    }
    swprintf(out, 16, (flags & CONST_CLOCK_LEADING_ZERO) ? L"%02u:%02u%ls" : L"%u:%02u%ls", hour, minute, suffix);
}

const wchar_t * ConstTimeFormatClock (uint64_t fileTime, unsigned flags) {
    wchar_t text[16];
    ConstTimeFormatClockPlain(fileTime, flags, text);
    return TextEncodeFormat(8, 7, text, 0);
}

namespace {

constexpr uint32_t TEXT_DATE = 1630;
constexpr uint32_t TEXT_DATE_OTHER = 61774;
constexpr uint32_t TEXT_ELAPSED = 1635;
constexpr uint32_t TEXT_EMPTY = 100298;
// Seconds, minutes, hours, days, weeks, months, years.
const uint32_t s_unitName[] = { 1636, 1637, 1638, 1639, 1640, 1641, 1642 };

} // namespace

const wchar_t * ConstTimeFormatDate (uint64_t fileTime, unsigned form) {
    OsDate date{};
    OsTimeFileTimeToLocalDate(fileTime, &date);
    return TextEncodeFormat(form == 1 ? TEXT_DATE : TEXT_DATE_OTHER, 2, (unsigned)date.month, 3, (unsigned)date.day, 4, (unsigned)date.year, 0);
}

uint32_t ConstTimeGetUnitName (unsigned unit) {
    // Units past the table, 7 and up, give 0, which ConstTimeFormatElapsedDesc takes as having no
    // name.
    return unit < std::size(s_unitName) ? s_unitName[unit] : 0;
}

const wchar_t * ConstTimeFormatElapsedDesc (const TimeUnitCount & elapsed) {
    const uint32_t name = ConstTimeGetUnitName(elapsed.unit);
    if (!name) {
        LogMsg(2, "Const: time unit %u has no name", elapsed.unit);
        return TextEncode(TEXT_EMPTY);
    }
    wchar_t unit[32];
    StrCopy(unit, TextEncode(name), 32);
    return TextEncodeFormat(TEXT_ELAPSED, 1, elapsed.count, 10, unit, 0);
}

const wchar_t * ConstTimeFormatElapsed (unsigned seconds) {
    TimeUnitCount elapsed{};
    TimeSplitLargestUnit(seconds, &elapsed);
    return ConstTimeFormatElapsedDesc(elapsed);
}

const wchar_t * ConstTimeFormatDuration (unsigned seconds) {
    wchar_t hours[16], minutes[8], secs[8];
    // For 3725 seconds the remainder 125 gives 02 minutes; the seconds are 05 and the hours 01.
    swprintf(minutes, 8, L"%02u", seconds % 3600 / 60);
    swprintf(secs, 8, L"%02u", seconds % 60);
    if (seconds < 3600)
        return TextEncodeFormat(CONST_TIME_TEXT_MINUTES, 8, minutes, 9, secs, 0);
    // Hours do not wrap into days: 90000 seconds shows 25.
    swprintf(hours, 16, L"%02u", seconds / 3600);
    return TextEncodeFormat(CONST_TIME_TEXT_HOURS, 7, hours, 8, minutes, 9, secs, 0);
}
