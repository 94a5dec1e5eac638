/*
 * Tries the name as an archive id path first, then falls back to copying it; every branch returns
 * a StrDup result.
 */
#include "engine/gr/grfilename.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/str.h"

wchar_t * FileNameFromRef (const wchar_t name[]) {
    if (!name)
        return StrDup(L"");
    unsigned stream = 0;
    if (FileId id = ExtractArchiveFileId(name, &stream)) {
        wchar_t text[16];
        StrPrintf(text, 16, L"%#08x", id);
        return StrDup(text);
    }
    return StrDup(name);
}
