// Response files are read whole through the OS layer's file calls.
#include "base/rtl/cmdfile.h"

#include "base/rtl/array.h"
#include "base/rtl/platform.h"

#include <windows.h>

bool CmdReadFile (const wchar_t path[], TArray<unsigned char> * data) {
    HANDLE file = Platform().fileOpenForRead(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = false;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart < MAX_ALLOC) {
        unsigned bytes = (unsigned)size.QuadPart;
        data->ArraySetCount(bytes);
        DWORD read = 0;
        ok = !bytes || (ReadFile(file, data->Ptr(), bytes, &read, nullptr) && read == bytes);
    }
    CloseHandle(file);
    return ok;
}
