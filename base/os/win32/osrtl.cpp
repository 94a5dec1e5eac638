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
    return OsFileCreate(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    PathMake,
    PathSplit,
    PathGetProgramPath,
};

struct OsRtlInstall {
    OsRtlInstall() { (void)PlatformInstall(&s_ops); }
};

OsRtlInstall s_install __attribute__((init_priority(101)));

} // namespace
