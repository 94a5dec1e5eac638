// Windows for the OS layer's tests: the hidden windows the layer's threads
// make, found as the system finds them when it asks the program to close.
#pragma once

#include <windows.h>

#include <cwchar>
#include <vector>

struct TestWindowSearch {
    const wchar_t * className;
    std::vector<HWND> found;
};

inline BOOL CALLBACK TestWindowSearchProc (HWND window, LPARAM param) {
    auto & search = *reinterpret_cast<TestWindowSearch *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64];
    if (process == GetCurrentProcessId() && GetClassNameW(window, name, 64) && !wcscmp(name, search.className))
        search.found.push_back(window);
    return TRUE;
}

// The top-level windows of this process whose class is className.
inline std::vector<HWND> TestProcessWindows (const wchar_t className[]) {
    TestWindowSearch search = { className, {} };
    EnumWindows(TestWindowSearchProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
