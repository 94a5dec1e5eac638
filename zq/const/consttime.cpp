// Times of day for the chat log and the clocks.
#include "zq/const/const.h"

#include "base/os/win32/ostime.h"
#include "engine/text/text.h"

#include <cwchar>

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
        if (flags & CONST_CLOCK_AM_PM)
            suffix = hour < 12 ? L" AM" : L" PM";
        hour %= 12;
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

const wchar_t * ConstTimeFormatDuration (unsigned seconds) {
    wchar_t hours[16], minutes[8], secs[8];
    swprintf(minutes, 8, L"%02u", seconds % 3600 / 60);
    swprintf(secs, 8, L"%02u", seconds % 60);
    if (seconds < 3600)
        return TextEncodeFormat(CONST_TIME_TEXT_MINUTES, 8, minutes, 9, secs, 0);
    swprintf(hours, 16, L"%02u", seconds / 3600);
    return TextEncodeFormat(CONST_TIME_TEXT_HOURS, 7, hours, 8, minutes, 9, secs, 0);
}
