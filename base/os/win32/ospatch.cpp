// Self-patching: writing a new program image beside the program, starting
// it, and the copy installing itself over the program.
#include "base/os/win32/ospatch.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osfile.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

#include <windows.h>

namespace {

constexpr unsigned PATCH_WRITE_PIECE = 65536;
constexpr unsigned PATCH_ASIDE_NAMES = 100; // ".000" to ".099"
constexpr unsigned PATCH_IMAGE_NAMES = 1000; // ".000" to ".999" for the image
constexpr unsigned PATCH_RETRY_MS = 50;
constexpr unsigned PATCH_COMMAND_CHARS = 520;
constexpr unsigned PATCH_COPY_WAIT_MS = 2000;

HANDLE s_mutex;

// Holds the patch mutex. A mutex left abandoned by a process that ended
// while holding it belongs to this process once the wait returns.
void TakePatchMutex () {
    s_mutex = CreateMutexA(nullptr, TRUE, OS_PATCH_MUTEX_NAME);
    ASSERT(s_mutex);
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        WaitForSingleObject(s_mutex, INFINITE);
}

void ReleasePatchMutex () {
    BOOL result = ReleaseMutex(s_mutex);
    ASSERT(result);
    CloseHandle(s_mutex);
    s_mutex = nullptr;
}

// path with its extension replaced by ext; false when it does not fit.
bool WithExtension (wchar_t dst[], const wchar_t path[], const wchar_t ext[]) {
    unsigned stem = (unsigned)(PathFindExtension(path) - path);
    if (stem + StrLen(ext) >= MAX_PATH)
        return false;
    PathSetExtension(dst, path, ext, MAX_PATH);
    return true;
}

bool WithNumber (wchar_t dst[], const wchar_t path[], unsigned number) {
    wchar_t ext[8];
    StrPrintf(ext, 8, L".%03u", number);
    return WithExtension(dst, path, ext);
}

void ClearReadOnly (const wchar_t path[]) {
    uint32_t attributes = OsGetFileAttributes(path);
    if (attributes != OS_FILE_ATTR_INVALID && (attributes & OS_FILE_ATTR_READONLY))
        OsSetFileAttributes(path, attributes & ~OS_FILE_ATTR_READONLY);
}

// Moves path aside to the first of its numbered names that can be had;
// each name is deleted first. Works on a running program.
bool MoveAside (const wchar_t path[], wchar_t aside[]) {
    for (unsigned n = 0; n < PATCH_ASIDE_NAMES; ++n) {
        if (!WithNumber(aside, path, n))
            return false;
        ClearReadOnly(aside);
        OsFileDelete(aside);
        if (OsFileMove(path, aside))
            return true;
    }
    return false;
}

// Puts the finished scratch file in place of path.
bool SwapIntoPlace (const wchar_t scratch[], const wchar_t path[], unsigned waitMs) {
    DWORD start = GetTickCount();
    for (;;) {
        ClearReadOnly(path);
        if (MoveFileExW(scratch, path, MOVEFILE_REPLACE_EXISTING))
            return true;
        DWORD error = GetLastError();

        wchar_t aside[MAX_PATH];
        if (OsFileExists(path) && MoveAside(path, aside)) {
            if (OsFileMove(scratch, path))
                return true;
            error = GetLastError();
            OsFileMove(aside, path);
        }

        DWORD elapsed = GetTickCount() - start;
        if (error != ERROR_SHARING_VIOLATION || elapsed >= waitMs) {
            LogMsg(2, L"OsPatch: replace failed [%u]", (unsigned)error);
            return false;
        }
        DWORD left = waitMs - elapsed;
        Sleep(left < PATCH_RETRY_MS ? left : PATCH_RETRY_MS);
    }
}

// Writes data to a new file at path; false (logged) when any byte is not
// written.
bool WriteNewFile (const wchar_t path[], const void * data, unsigned bytes) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogMsg(2, L"OsPatch: create failed [%u]", (unsigned)GetLastError());
        return false;
    }
    bool ok = true;
    const uint8_t * pos = static_cast<const uint8_t *>(data);
    for (unsigned left = bytes; left && ok;) {
        DWORD piece = left < PATCH_WRITE_PIECE ? left : PATCH_WRITE_PIECE;
        DWORD written = 0;
        if (!WriteFile(file, pos, piece, &written, nullptr) || written != piece) {
            LogMsg(2, "OsPatch: write failed [%u]", (unsigned)GetLastError());
            ok = false;
        }
        pos += piece;
        left -= piece;
    }
    if (ok && !FlushFileBuffers(file)) {
        LogMsg(2, "OsPatch: write failed [%u]", (unsigned)GetLastError());
        ok = false;
    }
    if (!CloseHandle(file)) {
        LogMsg(2, "OsPatch: close failed [%u]", (unsigned)GetLastError());
        ok = false;
    }
    return ok;
}

// Reads a whole file into a new allocator block.
bool ReadWholeFile (const wchar_t path[], void ** data, unsigned * bytes) {
    *data = nullptr;
    *bytes = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < MAX_ALLOC;
    if (ok) {
        *bytes = (unsigned)size.QuadPart;
        *data = MemAlloc(*bytes, 0, __FILE__, __LINE__);
        DWORD got = 0;
        ok = !*bytes || (ReadFile(file, *data, *bytes, &got, nullptr) && got == *bytes);
    }
    CloseHandle(file);
    if (!ok) {
        MemFree(*data);
        *data = nullptr;
    }
    return ok;
}

bool IsExe (const wchar_t path[]) {
    return !StrCmpI(PathFindExtension(path), L".exe");
}

} // namespace

bool OsPatch (const wchar_t path[], const void * data, unsigned bytes, unsigned waitMs) {
    ASSERT(path);
    ASSERT(data || !bytes);
    wchar_t scratch[MAX_PATH];
    if (StrLen(path) + 4 >= MAX_PATH)
        return false;
    StrCopy(scratch, path, MAX_PATH);
    StrCat(scratch, L".new", MAX_PATH);

    if (!WriteNewFile(scratch, data, bytes) || !SwapIntoPlace(scratch, path, waitMs)) {
        OsFileDelete(scratch);
        return false;
    }
    OsFileGrantAllAccess(path);
    return true;
}

bool OsRunProgram (const wchar_t path[], bool imageFlag) {
    ASSERT(path);
    // The arguments start at the first space after the program name.
    const wchar_t * own = OsGetCommandLine();
    const wchar_t * args = own ? own : L"";
    if (*args == L'"') {
        const wchar_t * close = StrChr(args + 1, L'"');
        args = close ? close + 1 : args + StrLen(args);
    }
    const wchar_t * space = StrChr(args, L' ');
    args = space ? space : args + StrLen(args);

    wchar_t command[PATCH_COMMAND_CHARS];
    unsigned needed = StrLen(path) + 2 + StrLen(args) + (imageFlag ? 7 : 0);
    if (needed >= PATCH_COMMAND_CHARS) {
        // A cut command line would start the program with other arguments.
        LogMsg(2, L"OsRunProgram(%s): command line too long", path);
        return false;
    }
    StrPrintf(command, PATCH_COMMAND_CHARS, L"\"%s\"%s%s", path, args, imageFlag ? L" -image" : L"");

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }
    // The command line may hold the password: only the program is logged.
    LogMsg(2, L"CreateProcess(%s) failed [%u]", path, (unsigned)GetLastError());

    char narrow[PATCH_COMMAND_CHARS];
    OsStrToAnsi(narrow, command, PATCH_COMMAND_CHARS);
    UINT result = WinExec(narrow, SW_SHOWNORMAL);
    if (result > 31)
        return true;
    LogMsg(2, L"WinExec(%s) failed [%u, %u]", path, result, (unsigned)GetLastError());
    return false;
}

void OsFileGrantAllAccess (const wchar_t path[]) {
    // A file written beside the program carries the entries it inherited
    // from the folder; they stay as they are.
    ASSERT(path);
}

void OsPatchApply (const void * data, unsigned bytes, const wchar_t target[], bool imageFlag) {
    TakePatchMutex();

    wchar_t path[MAX_PATH];
    if (target && OsFileExists(target))
        StrCopy(path, target, MAX_PATH);
    else
        PathGetProgramPath(path, MAX_PATH);

    wchar_t run[MAX_PATH];
    StrCopy(run, path, MAX_PATH);
    if (bytes) {
        bool written = false;
        for (unsigned n = 0; !written && n <= PATCH_IMAGE_NAMES; ++n) {
            bool named = n ? WithNumber(run, path, n - 1) : WithExtension(run, path, L".tmp");
            if (!named)
                break;
            written = OsPatch(run, data, bytes, 0);
            if (!written && !OsFileExists(run))
                break;
        }
        if (!written)
            ExeFatal("Unable to write patch file '%S'", run);
    }
    if (!OsRunProgram(run, imageFlag))
        ExeFatal("Unable to execute patch file '%S'", run);
}

bool OsPatchCheck () {
    TakePatchMutex();

    wchar_t own[MAX_PATH];
    PathGetProgramPath(own, MAX_PATH);
    if (own[0] && !IsExe(own)) {
        // A patch copy: install this image as the program and start it.
        wchar_t exe[MAX_PATH];
        void * data;
        unsigned bytes;
        if (WithExtension(exe, own, L".exe") && ReadWholeFile(own, &data, &bytes)) {
            bool installed = OsPatch(exe, data, bytes, PATCH_COPY_WAIT_MS) && OsRunProgram(exe, false);
            MemFree(data);
            if (installed)
                return false;
        }
    } else if (own[0]) {
        // The real program: clear the leftovers of an earlier patch.
        wchar_t name[MAX_PATH];
        if (WithExtension(name, own, L".tmp"))
            (void)OsPatch(name, nullptr, 0, 0);
        for (unsigned n = 0; n < PATCH_ASIDE_NAMES; ++n) {
            if (!WithNumber(name, own, n) || !OsFileDeleteChecked(name))
                break;
        }
    }
    ReleasePatchMutex();
    return true;
}
