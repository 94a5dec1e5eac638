// Response files are read whole through the platform table's file calls.
#include "base/rtl/cmdfile.h"

#include "base/rtl/array.h"
#include "base/rtl/platform.h"

bool CmdReadFile (const wchar_t path[], TArray<unsigned char> * data) {
    const PlatformOps & platform = Platform();
    void * file = platform.fileOpenForRead(path);
    if (!file)
        return false;
    bool ok = false;
    uint64_t size = 0;
    // The size is tested as 64 bits before it is narrowed, so a huge file is refused, not cut
    // short. An empty file succeeds without a read, and an opened file is closed on every outcome.
    if (platform.fileGetSize(file, &size) && size < MAX_ALLOC) {
        unsigned bytes = (unsigned)size;
        data->ArraySetCount(bytes);
        ok = !bytes || platform.fileRead(file, data->Ptr(), bytes);
    }
    platform.fileClose(file);
    return ok;
}
