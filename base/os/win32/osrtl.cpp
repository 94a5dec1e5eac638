// The run-time library's platform table (base/rtl/platform.h), filled with
// this layer's Win32 implementation before any other file-scope initialiser
// of the program: the heap's, the log's and the property slots' come after
// it. Every program that links this layer links this file too (the layer's
// link options name OsRtlLinked), though nothing else names it.
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osprocess.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/oswin.h"
#include "base/rtl/platform.h"

static_assert(PLATFORM_PATH_CHARS == OS_PATH_CHARS);

extern "C" {
extern const int OsRtlLinked;
const int OsRtlLinked = 1;
}

namespace {

void * FileOpenForRead (const wchar_t path[]) {
    HANDLE file = OsFileCreate(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool FileGetSize (void * file, uint64_t * bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx((HANDLE)file, &size) || size.QuadPart < 0)
        return false;
    *bytes = (uint64_t)size.QuadPart;
    return true;
}

bool FileRead (void * file, void * data, unsigned bytes) {
    DWORD read = 0;
    return ReadFile((HANDLE)file, data, bytes, &read, nullptr) && read == bytes;
}

void FileClose (void * file) {
    CloseHandle((HANDLE)file);
}

constexpr PlatformOps s_ops = {
    CritSectInit,
    CritSectDelete,
    CritSectEnter,
    CritSectLeave,
    OsStrToWide,
    ExeTimeGetMs,
    ExeTimeGetFileTime,
    OsGetCommandLine,
    OsWipeCommandLineValue,
    OsTerminateProcess,
    OsExitThread,
    OsGetCurrentThreadId,
    OsReserveAddressSpace,
    OsReleaseAddressSpace,
    OsAppendToProgramFile,
    OsTextFileCreate,
    OsTextFileWrite,
    OsTextFileClose,
    OsMemoryErrorBox,
    FileOpenForRead,
    FileGetSize,
    FileRead,
    FileClose,
    PathMake,
    PathSplit,
    PathGetProgramPath,
};

struct OsRtlInstall {
    OsRtlInstall() { (void)PlatformInstall(&s_ops); }
};

OsRtlInstall s_install __attribute__((init_priority(101)));

} // namespace
