#include "base/os/win32/osurl.h"

#include <shellapi.h>
#include <windows.h>

uintptr_t OsShellOpen (const char url[]) {
    return (uintptr_t)ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWDEFAULT);
}

uintptr_t OsShellOpenWide (const wchar_t url[]) {
    return (uintptr_t)ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWDEFAULT);
}
