// Bit streams for compact records: values of 0 to 32 bits packed one after
// the other, least significant bit first. Bit i of the stream is bit i % 8
// of byte i / 8; the writer pads its last byte with zero bits.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

struct BitReader {
    // Set once a read ran past the end; the missing bits read as zeros.
    uint32_t error;
    uint32_t m_rackBitCount;
    uint64_t m_rackData;
    const uint8_t * start;
    const uint8_t * cur;
    const uint8_t * end;
};

struct BitWriter {
    uint32_t m_rackBitCount;
    uint64_t m_rackData;
    TArray<uint8_t> * m_targetArray;
};

// An empty reader.
void BitReaderInit (BitReader * reader);
// A reader over the contents of bytes, or over a buffer.
void ByteReaderInit (BitReader * reader, const TArray<uint8_t> & bytes);
void ByteReaderInitBuffer (BitReader * reader, const void * data, unsigned bytes);

// The next bitCount (0 to 32) bits.
uint32_t BitReaderRead (BitReader * reader, unsigned bitCount);
// True when no bits wait and every byte has been loaded; the error flag is
// not part of it.
bool BitReaderIsDone (const BitReader * reader);
// Bytes loaded so far; bits still waiting count as consumed.
unsigned ByteReaderGetConsumed (const BitReader * reader);

// A writer without or with the byte array its bytes are appended to.
void BitWriterInit (BitWriter * writer);
void BitWriterInitTarget (BitWriter * writer, TArray<uint8_t> * target);
// Appends the low bitCount (0 to 32) bits; value must fit in them.
void BitWriterWrite (BitWriter * writer, unsigned bitCount, uint32_t value);
// Stores a last partial byte.
void BitWriterFlush (BitWriter * writer);
