// The public file-request entries: argument checks, then the operation
// table's file slots.
#include "base/os/win32/exe/exefile.h"

#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/w9x/w9xfile.h"
#include "base/os/win32/osfile.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"


namespace {

// The Win32 file requests fill the table's file slots before the entry.
struct ExeFileOpsInit {
    // Runs as a static constructor, and C++ leaves the order of those between source files open,
    // so another file's static constructor cannot count on the slots being filled.
    ExeFileOpsInit() { ExeApiSetFileOps(W9xFileGetOps()); }
} s_fileOpsInit;

// Fetches the table afresh for every request and stops at the assertion if the file slots were not
// filled.
const ExeApiFileOps & Ops () {
    const ExeApiFileOps * ops = ExeApiGet().file;
    ASSERT(ops);
    return *ops;
}

} // namespace

W9xFile * ExeFileOpen (const wchar_t fullPath[], FExeFileNotifyProc notifyProc, unsigned * error, unsigned flags, uintptr_t notifyParam, uint64_t * size, uint64_t * lastWriteTime) {
    ASSERT(fullPath);
    ASSERT(notifyProc);
    ASSERT(error);
    wchar_t temp[OS_PATH_CHARS];
    // The path is normalised into temp just for the comparison, which ignores case: a path such as
    // C:\a\..\b comes back as C:\b and is refused.
    ASSERT(PathFromString(temp, fullPath, arrsize(temp)));
    ASSERT(!StrCmpI(fullPath, temp));
    constexpr unsigned FLAGS = EXE_FILE_OPEN_WRITE | EXE_FILE_OPEN_READ_ONLY;
    // Write is 1 and read-only is 8, so flags holding both (9) are refused; either one alone, or
    // neither, passes.
    ASSERT((flags & FLAGS) != FLAGS);
    // Must come before the slot call, since this is where the layer is started; the requests below
    // take a file that was opened already.
    ExeInitialize();
    return Ops().fileOpen(fullPath, notifyProc, error, flags, notifyParam, size, lastWriteTime);
}

unsigned ExeFileRead (W9xFile * file, void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result) {
    ASSERT(file);
    ASSERT(buffer);
    ASSERT(bytes);
    return Ops().fileRead(file, buffer, offset, bytes, flags, param, result);
}

unsigned ExeFileWrite (W9xFile * file, const void * buffer, uint64_t offset, unsigned bytes, unsigned flags, uintptr_t param, ExeFileResult * result) {
    ASSERT(file);
    ASSERT(buffer);
    ASSERT(bytes);
    return Ops().fileWrite(file, buffer, offset, bytes, flags, param, result);
}

unsigned ExeFileRequest (W9xFile * file, bool notify, uint64_t size, uintptr_t param) {
    ASSERT(file);
    return Ops().fileFlush(file, notify, size, param);
}

// Goes to the marker slot, while ExeFileRequest uses the flush slot.
unsigned ExeFileFlush (W9xFile * file, bool notify, uintptr_t param) {
    ASSERT(file);
    return Ops().fileMarker(file, notify, param);
}

unsigned ExeFileClose (W9xFile * file, uint64_t size) {
    ASSERT(file);
    return Ops().fileClose(file, size);
}

bool ExeFileDelete (const wchar_t path[]) {
    ASSERT(path);
    return OsFileDelete(path);
}
