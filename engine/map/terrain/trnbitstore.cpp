/*
 * Reads and writes bit strings, most significant bit first, over a byte range that the caller
 * owns. The reader keeps the next 32 bits left-aligned in a window, with a second word behind it
 * from which Skip refills; Read is a Peek followed by a Skip. Past the end it supplies zeros,
 * while its counts stop at the bits really loaded. The writer gathers bits in one word, stores the
 * word when it overflows, and needs a final Flush for the remainder.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/err.h"

namespace {

// Up to four bytes from p, big-endian and left-aligned.
uint32_t LoadLeft (const uint8_t * p, unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i)
        value = (value << 8) | (i < count ? p[i] : 0u);
    return value;
}

} // namespace

void TerrainBitReaderInit (TerrainBitReader * reader, const void * bytes, unsigned length) {
    const auto * p = static_cast<const uint8_t *>(bytes);
    reader->start = p;
    reader->end = p + length;
    const unsigned count = length < 4 ? length : 4;
    reader->window = LoadLeft(p, count);
    reader->windowBits = 8 * count;
    reader->cursor = p + count;
    reader->lookAhead = 0;
    reader->lookAheadBits = 0;
}

uint32_t TerrainBitReaderPeek (const TerrainBitReader & reader, unsigned n) {
    ASSERT(n <= 32);
    // Zero bits are answered apart because a shift by 32 is undefined.
    return n ? reader.window >> (32 - n) : 0;
}

void TerrainBitReaderSkip (TerrainBitReader * reader, unsigned n) {
    ASSERT(n < 32);
    if (!n)
        return;
    // n is 1 to 31 here, which keeps both shifts defined. The look-ahead has zeros under its valid
    // bits, so bits it lacks arrive as zeros, ready for the refill to be or-ed in.
    reader->window = (reader->window << n) | (reader->lookAhead >> (32 - n));
    reader->windowBits -= n < reader->windowBits ? n : reader->windowBits;
    if (reader->lookAheadBits >= n) {
        reader->lookAhead <<= n;
        reader->lookAheadBits -= n;
        reader->windowBits += n;
        return;
    }
    const unsigned had = reader->lookAheadBits;
    const unsigned missing = n - had;
    const unsigned left = (unsigned)(reader->end - reader->cursor);
    if (!left) {
        reader->lookAhead = 0;
        reader->lookAheadBits = 0;
        reader->windowBits += had;
        return;
    }
    const unsigned count = left < 4 ? left : 4;
    const uint32_t c = LoadLeft(reader->cursor, count);
    reader->cursor += count;
    // The window lacks its lowest missing bits; the top of the new word goes there and the rest
    // becomes the look-ahead. With an empty look-ahead, n = 3 and two bytes left, 3 bits go to the
    // window and 13 stay behind.
    reader->window |= c >> (32 - missing);
    const unsigned loaded = 8 * count;
    if (loaded >= missing) {
        reader->lookAhead = missing < 32 ? c << missing : 0;
        reader->lookAheadBits = loaded - missing;
        reader->windowBits += n;
    } else {
        // Fewer bits than the window lacks: the rest are zeros.
        reader->lookAhead = 0;
        reader->lookAheadBits = 0;
        reader->windowBits += had + loaded;
    }
}

uint32_t TerrainBitReaderRead (TerrainBitReader * reader, unsigned n) {
    const uint32_t value = TerrainBitReaderPeek(*reader, n);
    TerrainBitReaderSkip(reader, n);
    return value;
}

void TerrainBitReaderAlign (TerrainBitReader * reader) {
    // Bits are loaded in whole bytes, so the unread count modulo 8 is the rest of the current
    // byte: 48 loaded and 3 read leave 45, and 5 are skipped.
    TerrainBitReaderSkip(reader, (reader->windowBits + reader->lookAheadBits) % 8);
}

unsigned TerrainBitReaderBytesUsed (const TerrainBitReader & reader) {
    const unsigned loaded = 8 * (unsigned)(reader.cursor - reader.start);
    const unsigned left = reader.windowBits + reader.lookAheadBits;
    const unsigned consumed = loaded > left ? loaded - left : 0;
    return (consumed + 7) / 8;
}

void TerrainBitWriterInit (TerrainBitWriter * writer, void * bytes, unsigned length) {
    writer->cursor = static_cast<uint8_t *>(bytes);
    writer->end = writer->cursor + length;
    writer->buffer = 0;
    writer->freeBits = 32;
}

void TerrainBitWriterWrite (TerrainBitWriter * writer, unsigned n, uint32_t value) {
    ASSERT(n < 32);
    ASSERT(!(value & ~((1u << n) - 1)));
    if (!n)
        return;
    if (writer->freeBits >= n) {
        writer->freeBits -= n;
        writer->buffer |= value << writer->freeBits;
        return;
    }
    const unsigned placed = writer->freeBits;
    // The upper bits of the value fill the word and its n - placed lower bits open the next one.
    // With no free bits, placed is 0 and this adds nothing.
    writer->buffer |= value >> (n - placed);
    const unsigned left = (unsigned)(writer->end - writer->cursor);
    const unsigned count = left < 4 ? left : 4;
    for (unsigned i = 0; i < count; ++i)
        *writer->cursor++ = (uint8_t)(writer->buffer >> (24 - 8 * i));
    if (count < 4) {
        // The range is full: whatever follows is lost.
        writer->buffer = 0;
        writer->freeBits = 32;
        writer->end = writer->cursor;
        return;
    }
    writer->freeBits = 32 - (n - placed);
    // The shift drops the bits already placed out of the top.
    writer->buffer = value << writer->freeBits;
}

void TerrainBitWriterFlush (TerrainBitWriter * writer) {
    // Rounds up to whole bytes: 9 bits in use store two bytes, the second padded with zeros.
    const unsigned used = (32 - writer->freeBits + 7) / 8;
    for (unsigned i = 0; i < used && writer->cursor < writer->end; ++i)
        *writer->cursor++ = (uint8_t)(writer->buffer >> (24 - 8 * i));
    writer->buffer = 0;
    writer->freeBits = 32;
}
