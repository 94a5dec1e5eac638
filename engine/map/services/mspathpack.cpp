/*
 * Walks a name pack from name to name and records where each one starts.
 */
#include "engine/map/services/mspathpack.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

void MsPathPackIndex (TArray<uint32_t> * charIndex, const wchar_t names[]) {
    ASSERT(!charIndex->Count());
    if (!names)
        return;
    for (uint32_t at = 0; names[at]; at += StrLen(names + at) + 1)
        charIndex->ArrayAdd(at);
}
