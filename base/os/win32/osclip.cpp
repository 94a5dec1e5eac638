// The clipboard's Unicode text through the Win32 clipboard.
#include "base/os/win32/osclip.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <windows.h>

const wchar_t * OsClipboardGetText (unsigned maxChars, TArray<wchar_t> * text) {
    ASSERT(maxChars);
    ASSERT(text);
    ASSERT(!text->Count());
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const wchar_t * src = (const wchar_t *)GlobalLock(data)) {
                // The block need not hold a terminator: read no further than
                // its size.
                SIZE_T blockChars = GlobalSize(data) / sizeof(wchar_t);
                unsigned limit = maxChars - 1;
                if (blockChars < limit)
                    limit = (unsigned)blockChars;
                unsigned chars = 0;
                while (chars < limit && src[chars])
                    ++chars;
                text->ArrayAppend(src, chars);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    text->ArrayAdd(0);
    return text->Ptr();
}

void OsClipboardSetText (const wchar_t text[]) {
    ASSERT(text);
    if (!OpenClipboard(nullptr))
        return;
    if (EmptyClipboard()) {
        SIZE_T bytes = (wcslen(text) + 1) * sizeof(wchar_t);
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes)) {
            if (void * dst = GlobalLock(block)) {
                MemCopy(dst, text, (unsigned)bytes);
                GlobalUnlock(block);
                if (!SetClipboardData(CF_UNICODETEXT, block))
                    GlobalFree(block);
            } else {
                GlobalFree(block);
            }
        }
    }
    CloseClipboard();
}
