// The process services of the run-time library on Win32.
#include "base/os/win32/osprocess.h"

#include "base/os/win32/ospath.h"
#include "base/rtl/log.h"

#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <cwchar>

void OsTerminateProcess (unsigned exitCode) {
    TerminateProcess(GetCurrentProcess(), exitCode);
    for (;;)
        ExitProcess(exitCode);
}

void OsExitThread (unsigned exitCode) {
    ExitThread(exitCode);
}

unsigned OsGetCurrentThreadId () {
    return GetCurrentThreadId();
}

void * OsReserveAddressSpace (unsigned bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

void OsReleaseAddressSpace (void * address) {
    if (address)
        VirtualFree(address, 0, MEM_RELEASE);
}

void OsDebugOutputLine (const wchar_t text[]) {
    wchar_t line[OS_DEBUG_LINE_CHARS + 2];
    const size_t chars = wcsnlen(text, OS_DEBUG_LINE_CHARS);
    wmemcpy(line, text, chars);
    line[chars] = L'\n';
    line[chars + 1] = 0;
    OutputDebugStringW(line);
}

bool OsAppendToProgramFile (const wchar_t name[], const char text[]) {
    wchar_t path[MAX_PATH];
    const DWORD chars = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!chars || chars >= MAX_PATH)
        return false;
    wchar_t * slash = wcsrchr(path, L'\\');
    wchar_t * file = slash ? slash + 1 : path;
    if ((size_t)(file - path) + wcslen(name) + 1 > MAX_PATH)
        return false;
    wcscpy(file, name);
    HANDLE handle = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    SetFilePointer(handle, 0, nullptr, FILE_END);
    DWORD written = 0;
    const DWORD bytes = (DWORD)strlen(text);
    const bool ok = WriteFile(handle, text, bytes, &written, nullptr) && written == bytes;
    CloseHandle(handle);
    return ok;
}

struct OsTextFile {
    HANDLE m_handle;
};

OsTextFile * OsTextFileCreate (const char name[]) {
    HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        LogMsg(2, "Unable to create file '%s' (%u)", name, (unsigned)GetLastError());
        return nullptr;
    }
    // Made with the process heap: the C++ allocator may be what ran out.
    OsTextFile * file = static_cast<OsTextFile *>(HeapAlloc(GetProcessHeap(), 0, sizeof(OsTextFile)));
    if (!file) {
        CloseHandle(handle);
        return nullptr;
    }
    file->m_handle = handle;
    return file;
}

void OsTextFileWrite (OsTextFile * file, const char text[]) {
    if (!file)
        return;
    DWORD written;
    WriteFile(file->m_handle, text, (DWORD)strlen(text), &written, nullptr);
}

void OsTextFileClose (OsTextFile * file) {
    if (!file)
        return;
    CloseHandle(file->m_handle);
    HeapFree(GetProcessHeap(), 0, file);
}

bool OsMemoryErrorBox (const char text[]) {
    if (HWND active = GetActiveWindow()) {
        LONG style = GetWindowLongW(active, GWL_STYLE);
        LONG exStyle = GetWindowLongW(active, GWL_EXSTYLE);
        if ((style & WS_POPUP) && (exStyle & WS_EX_TOPMOST)) {
            SetWindowPos(active, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ShowWindow(active, SW_HIDE);
        }
    }
    return MessageBoxA(nullptr, text, "Memory error", MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND) == IDOK;
}

void OsGetMemoryStatus (MemStatus * status) {
    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    GlobalMemoryStatusEx(&ms);
    auto mb = [] (DWORDLONG bytes) { return (unsigned)(bytes >> 20); };
    status->totalPhysMb = mb(ms.ullTotalPhys);
    status->availPhysMb = mb(ms.ullAvailPhys);
    status->totalPageFileMb = mb(ms.ullTotalPageFile);
    status->availPageFileMb = mb(ms.ullAvailPageFile);
    status->totalVirtualMb = mb(ms.ullTotalVirtual);
    status->availVirtualMb = mb(ms.ullAvailVirtual);
    status->memoryLoad = ms.dwMemoryLoad;
}

void * OsLibraryLoad (const wchar_t path[]) {
    return (void *)LoadLibraryW(path);
}

void * OsLibraryGetProc (void * library, const char name[]) {
    return library ? (void *)GetProcAddress((HMODULE)library, name) : nullptr;
}

void OsLibraryFree (void * library) {
    if (library)
        FreeLibrary((HMODULE)library);
}

bool OsComInitializeThread () {
    return SUCCEEDED(CoInitialize(nullptr));
}

void OsComUninitializeThread () {
    CoUninitialize();
}

void OsRaiseThreadPriority () {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}
