// The clock's time of day.
#include "zq/const/const.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"

namespace {

constexpr uint32_t TEXT_LITERAL = 8;

} // namespace

const wchar_t * ConstTimeFormatClock (uint64_t fileTime, uint32_t flags) {
    OsDate date = {};
    if (flags & CONST_CLOCK_UTC)
        OsTimeFileTimeToDate(fileTime, &date);
    else
        OsTimeFileTimeToLocalDate(fileTime, &date);
    int hour = date.hour;
    const wchar_t * suffix = L"";
    if (!(flags & CONST_CLOCK_24_HOUR)) {
        if (flags & CONST_CLOCK_AM_PM)
            suffix = hour < 12 ? L" AM" : L" PM";
        hour %= 12;
        if (!hour)
            hour = 12;
    }
    wchar_t text[16];
    StrPrintf(text, 16, (flags & CONST_CLOCK_TWO_DIGIT_HOUR) ? L"%02i:%02i%s" : L"%i:%02i%s", hour, date.minute, suffix);
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}
