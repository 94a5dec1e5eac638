// The bit stream of the coders: 32-bit little-endian words filled from the
// most significant bit down.
#include "base/compress/cmplocal.h"

#include "base/rtl/err.h"

namespace {

inline uint32_t LoadWord (CmpBitReader * reader) {
    if (reader->cur == reader->end)
        return 0;
    const uint8_t * p = reader->cur;
    reader->cur += 4;
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

} // namespace

void CmpBitWriterInit (CmpBitWriter * writer, void * data, unsigned bytes) {
    writer->cur = static_cast<uint8_t *>(data);
    writer->end = writer->cur + (bytes & ~3u);
    writer->freeBits = 32;
    writer->acc = 0;
}

void CmpBitFlush (CmpBitWriter * writer) {
    if (writer->freeBits != 32)
        CmpBitStoreWord(writer, writer->acc);
    writer->acc = 0;
    writer->freeBits = 32;
}

unsigned CmpBitWriterBytes (const CmpBitWriter * writer, const void * data) {
    return (unsigned)(writer->cur - static_cast<const uint8_t *>(data));
}

void CmpBitReaderInit (CmpBitReader * reader, const void * data, unsigned bytes) {
    reader->begin = static_cast<const uint8_t *>(data);
    reader->cur = reader->begin;
    reader->end = reader->cur + (bytes & ~3u);
    reader->bitsLeft = (int64_t)(bytes & ~3u) * 8;
    uint64_t first = LoadWord(reader);
    uint64_t second = LoadWord(reader);
    reader->rack = (first << 32) | second;
    reader->rackBits = 64;
}

uint32_t CmpBitLoadWord (CmpBitReader * reader) {
    return LoadWord(reader);
}

void CmpBitSeek (CmpBitReader * reader, uint64_t position) {
    const uint64_t total = (uint64_t)(reader->end - reader->begin) * 8;
    ASSERT(position <= total);
    reader->cur = reader->begin + (size_t)(position / 32) * 4;
    reader->bitsLeft = (int64_t)(total - position);
    const uint64_t first = LoadWord(reader);
    const uint64_t second = LoadWord(reader);
    const unsigned shift = (unsigned)(position % 32);
    reader->rack = ((first << 32) | second) << shift;
    reader->rackBits = 64 - shift;
}
