// The machine's identity: computer and user names and GUIDs.
#include "base/os/win32/osident.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <windows.h>

namespace {

using FCoCreateGuid = HRESULT(WINAPI *)(GUID *);

// The COM library is loaded on first use and kept for the process's life.
FCoCreateGuid GuidProc () {
    static FCoCreateGuid s_proc = [] {
        HMODULE ole = LoadLibraryW(L"ole32.dll");
        return ole ? reinterpret_cast<FCoCreateGuid>(reinterpret_cast<void *>(GetProcAddress(ole, "CoCreateGuid"))) : nullptr;
    }();
    return s_proc;
}

} // namespace

void OsGetComputerName (unsigned chars, wchar_t dst[]) {
    ASSERT(dst);
    if (!chars)
        return;
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        name[0] = 0;
    StrCopy(dst, name, chars);
}

void OsGetUserName (unsigned chars, wchar_t dst[]) {
    ASSERT(dst);
    if (!chars)
        return;
    wchar_t name[257];
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        name[0] = 0;
    StrCopy(dst, name, chars);
}

bool OsCreateGuid (void * guid) {
    ASSERT(guid);
    FCoCreateGuid proc = GuidProc();
    if (proc && SUCCEEDED(proc(static_cast<GUID *>(guid))))
        return true;
    MemZero(guid, sizeof(GUID));
    return false;
}
