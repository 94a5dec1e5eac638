// Reading the material effect table file.
#include "engine/model/amet/amet.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"

#include <cstring>

bool AmetCheckHeader (const uint8_t * bytes, unsigned count) {
    // The size test comes before memcmp, so short input is never read past its end. A file of
    // exactly 12 bytes fails too, as nothing follows the header.
    if (!bytes || count <= AMET_HEADER_BYTES || memcmp(bytes, "AMET", 4))
        return false;
    uint32_t version, offset;
    // Copying avoids unaligned reads from the byte buffer.
    memcpy(&version, bytes + 4, 4);
    memcpy(&offset, bytes + 8, 4);
    return version == AMET_VERSION && offset < count;
}

bool AmetLoad (const wchar_t filename[], TArray<uint8_t> * dataBuffer, const uint8_t ** data) {
    ASSERT(filename);
    ASSERT(dataBuffer);
    ASSERT(data);
    if (!filename || !dataBuffer || !data)
        return false;
    *data = nullptr;
    HFile file = FileOpen(filename, FILE_OPEN_READ | FILE_OPEN_SHARE_READ, nullptr);
    if (!file)
        return false;
    unsigned bytes = 0;
    const void * contents = FileLock(file, &bytes);
    // The bytes are copied before the unlock; an empty file appends nothing and then fails the
    // header check.
    if (contents && bytes)
        dataBuffer->ArrayAppend((const uint8_t *)contents, bytes);
    if (contents)
        FileUnlock(file, contents);
    (void)FileClose(file);
    if (!AmetCheckHeader(dataBuffer->Ptr(), dataBuffer->Count()))
        return false;
    *data = dataBuffer->Ptr();
    // The returned pointer aims into dataBuffer, so it lasts only while that buffer is neither
    // changed nor freed.
    return true;
}
