#include "base/os/win32/osurl.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

uintptr_t OsShellOpen (const char url[]) {
    return (uintptr_t)ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWDEFAULT);
}

uintptr_t OsShellOpenWide (const wchar_t url[]) {
    return (uintptr_t)ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWDEFAULT);
}
