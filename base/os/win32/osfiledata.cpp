#include "base/os/win32/osfiledata.h"

#include "base/os/win32/oswin.h"

bool OsFileReadAll (const wchar_t path[], TArray<uint8_t> * data) {
    HANDLE file = OsFileCreate(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = false;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF) {
        unsigned bytes = (unsigned)size.QuadPart;
        data->ArraySetCount(bytes);
        DWORD read = 0;
        ok = !bytes || (ReadFile(file, data->Ptr(), bytes, &read, nullptr) && read == bytes);
        if (!ok)
            data->ArraySetCount(0);
    }
    CloseHandle(file);
    return ok;
}

bool OsFileWriteAll (const wchar_t path[], const void * data, unsigned bytes) {
    HANDLE file = OsFileCreate(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = !bytes || (WriteFile(file, data, bytes, &written, nullptr) && written == bytes);
    ok = CloseHandle(file) && ok;
    return ok;
}
