// OS text: code-page conversions, system error texts and window texts.
#include "base/os/win32/osstr.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <windows.h>

namespace {

// Converts into a temporary block when the text does not fit, so that the
// destination receives the cut text rather than whatever the system leaves
// in a buffer that was too small.
template <class TDst, class TSrc, class FConvert>
unsigned Convert (TDst dest[], const TSrc src[], unsigned destChars, FConvert convert) {
    ASSERT(destChars != (unsigned)-1);
    ASSERT(dest != NULL);
    ASSERT(src);
    if (!destChars)
        return 0;

    int written = convert(src, dest, (int)destChars);
    if (written > 0)
        return (unsigned)written - 1;

    int needed = convert(src, nullptr, 0);
    if (needed <= 0) {
        dest[0] = 0;
        return 0;
    }
    TDst * temp = (TDst *)MemAlloc((unsigned)needed * sizeof(TDst), 0, __FILE__, __LINE__);
    written = convert(src, temp, needed);
    unsigned chars = written > 0 ? (unsigned)written - 1 : 0;
    if (chars > destChars - 1)
        chars = destChars - 1;
    MemCopy(dest, temp, chars * sizeof(TDst));
    dest[chars] = 0;
    MemFree(temp);
    return chars;
}

} // namespace

unsigned OsStrToAnsi (char dest[], const wchar_t src[], unsigned destChars) {
    return Convert(dest, src, destChars, [] (const wchar_t * s, char * d, int n) {
        return WideCharToMultiByte(CP_ACP, 0, s, -1, d, n, nullptr, nullptr);
    });
}

unsigned OsStrToWide (wchar_t dest[], const char src[], unsigned destChars) {
    return Convert(dest, src, destChars, [] (const char * s, wchar_t * d, int n) {
        return MultiByteToWideChar(CP_ACP, 0, s, -1, d, n);
    });
}

void OsFormatSystemError (unsigned error, unsigned chars, wchar_t dest[]) {
    ASSERT(chars);
    ASSERT(dest);
    DWORD len = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, dest, chars, nullptr);
    if (!len || len >= chars)
        len = 0;
    dest[len] = 0;
    for (wchar_t * p = dest; *p; ++p) {
        if (*p == L'\r' || *p == L'\n')
            *p = L' ';
    }
    while (len && dest[len - 1] == L' ')
        dest[--len] = 0;
}

void OsGetWindowText (HWND__ * window, wchar_t dest[], unsigned chars) {
    ASSERT(dest);
    if (!chars)
        return;
    if (GetWindowTextW(window, dest, (int)chars) <= 0)
        dest[0] = 0;
    dest[chars - 1] = 0;
}

bool OsSetWindowText (HWND__ * window, const wchar_t text[]) {
    return SetWindowTextW(window, text) != FALSE;
}
