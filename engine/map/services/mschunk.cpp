/*
 * Reads and writes record headers, sizes in the machine's own byte order. The other reads go
 * through MsChunkReadTag, which moves the cursor before judging the body, so an unmoved cursor
 * marks a missing header. A writer calls MsChunkWriteBegin, appends the body, then calls
 * MsChunkWriteEnd.
 */
#include "engine/map/services/mschunk.h"

#include "engine/map/map.h"

#include "base/rtl/mem.h"

unsigned MsChunkHeaderBytes (unsigned stage) {
    return stage == MAP_STAGE_STRIP ? 1 : 5;
}

bool MsChunkReadTag (unsigned stage, const uint8_t ** cursor, const uint8_t * end, unsigned * tag, unsigned * bytes) {
    ASSERT(stage < MAP_STAGES);
    const uint8_t * at = *cursor;
    const unsigned header = MsChunkHeaderBytes(stage);
    // The first test guards the second: with at past end, the cast would turn a negative
    // difference into a huge length.
    if (at > end || (unsigned)(end - at) < header)
        return false;
    *tag = at[0];
    *cursor = at + header;
    if (stage == MAP_STAGE_STRIP)
        return true;
    uint32_t size;
    MemCopy(&size, at + 1, sizeof(size));
    if (bytes)
        *bytes = size;
    // Compared with what is left, never by moving the cursor: a size near
    // 2^32 would wrap it.
    return size <= (unsigned)(end - *cursor);
}

bool MsChunkRead (unsigned stage, const uint8_t ** cursor, const uint8_t * end, unsigned tag, unsigned * bytes) {
    ASSERT(tag < MS_CHUNK_TAGS);
    ASSERT(stage != MAP_STAGE_STRIP || bytes == nullptr);
    unsigned found;
    unsigned size = 0;
    const uint8_t * start = *cursor;
    const bool fits = MsChunkReadTag(stage, cursor, end, &found, &size);
    // Must precede the tag comparison: without a header, found was never set.
    if (*cursor == start)
        return false;
    if (found != tag)
        return false;
    if (bytes)
        *bytes = size;
    return fits;
}

bool MsChunkSkip (unsigned stage, const uint8_t ** cursor, const uint8_t * end) {
    ASSERT(stage != MAP_STAGE_STRIP);
    unsigned tag;
    unsigned size = 0;
    const uint8_t * start = *cursor;
    if (!MsChunkReadTag(stage, cursor, end, &tag, &size)) {
        // A header whose body is cut short sends the cursor to end, leaving nothing more to read.
        if (*cursor != start)
            *cursor = end;
        return false;
    }
    *cursor += size;
    return true;
}

void MsChunkWriteBegin (unsigned stage, unsigned tag, unsigned size, unsigned * sizePos, TArray<uint8_t> * out) {
    ASSERT(tag < MS_CHUNK_TAGS);
    ASSERT(stage < MAP_STAGES);
    const uint8_t tagByte = (uint8_t)tag;
    if (stage == MAP_STAGE_STRIP) {
        out->ArrayAdd(tagByte);
        return;
    }
    // Taken before the tag is added: with 10 bytes in out, the tag goes to offset 10 and the size
    // to 11 through 14.
    if (sizePos)
        *sizePos = out->Count() + 1;
    out->ArrayAdd(tagByte);
    const uint32_t size32 = size;
    out->ArrayAppend(reinterpret_cast<const uint8_t *>(&size32), sizeof(size32));
}

void MsChunkWriteEnd (unsigned stage, unsigned sizePos, TArray<uint8_t> * out) {
    ASSERT(stage != MAP_STAGE_STRIP);
    ASSERT(sizePos + 4 <= out->Count());
    // Counts up to the array's end, so nothing past the body may be appended first. With sizePos
    // 11 and 35 bytes in out, the size is 20.
    const uint32_t size = out->Count() - sizePos - 4;
    MemCopy(out->Ptr() + sizePos, &size, sizeof(size));
}
