// The assertion road: every failed check ends here.
#include "base/rtl/err.h"

#include "base/rtl/mem.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

FErrAssertReportProc s_reportProc;
const char * s_builtInTexts[ERR_BUILT_IN_TEXTS];

// Appends text to "Halvorik.log" in the program's folder. Best-effort: a
// log that cannot be opened loses only the log copy.
void AppendToLog (const char text[]) {
    wchar_t path[MAX_PATH];
    DWORD chars = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!chars || chars >= MAX_PATH)
        return;
    wchar_t * slash = wcsrchr(path, L'\\');
    wchar_t * name = slash ? slash + 1 : path;
    if ((size_t)(name - path) + 13 > MAX_PATH)
        return;
    wcscpy(name, L"Halvorik.log");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written;
    WriteFile(file, text, (DWORD)strlen(text), &written, nullptr);
    CloseHandle(file);
}

} // namespace

void ErrSetAssertReportProc (FErrAssertReportProc proc) {
    s_reportProc = proc;
}

void ErrAssertFailed (const char expr[], const char path[], int line) {
    if (!path)
        path = __FILE__;
    if (s_reportProc) {
        s_reportProc(expr, path, line);
    } else {
        char text[2048];
        _snprintf(text, sizeof(text), "*--> Crash <--*\r\n%s: %s\r\n%s(%d)\r\n\r\n", "Assertion", expr ? expr : "", path, line);
        text[sizeof(text) - 1] = 0;
        AppendToLog(text);
    }
    MemDisableLeakReport();
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;)
        ExitProcess(1);
}

void ErrSetBuiltInText (unsigned index, const char text[]) {
    if (index < ERR_BUILT_IN_TEXTS)
        s_builtInTexts[index] = text;
}

const char * ErrGetBuiltInText (unsigned index) {
    return index < ERR_BUILT_IN_TEXTS ? s_builtInTexts[index] : nullptr;
}
