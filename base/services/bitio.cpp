// Bit streams, least significant bit first.
#include "base/services/bitio.h"

#include "base/rtl/err.h"

static uint32_t MathBitMaskCreate (unsigned bitCount) {
    return bitCount >= 32 ? 0xFFFFFFFF : ((uint32_t)1 << bitCount) - 1;
}

void BitReaderInit (BitReader * reader) {
    *reader = BitReader{};
}

void ByteReaderInitBuffer (BitReader * reader, const void * data, unsigned bytes) {
    ASSERT(data || !bytes);
    reader->error = 0;
    reader->m_rackBitCount = 0;
    reader->m_rackData = 0;
    reader->start = (const uint8_t *)data;
    reader->cur = reader->start;
    reader->end = reader->start + bytes;
}

void ByteReaderInit (BitReader * reader, const TArray<uint8_t> & bytes) {
    ByteReaderInitBuffer(reader, bytes.Ptr(), bytes.Count());
}

uint32_t BitReaderRead (BitReader * reader, unsigned bitCount) {
    ASSERT(bitCount <= 32);
    if (!reader->m_rackBitCount && reader->cur == reader->end) {
        if (bitCount)
            reader->error = 1;
        return 0;
    }
    while (reader->m_rackBitCount < bitCount) {
        if (reader->cur == reader->end) {
            reader->error = 1;
            break;
        }
        const uint32_t & m_rackBitCount = reader->m_rackBitCount;
        const uint64_t & m_rackData = reader->m_rackData;
        ASSERT(m_rackBitCount + 8 <= 8 * sizeof(m_rackData));
        reader->m_rackData |= (uint64_t)*reader->cur++ << reader->m_rackBitCount;
        reader->m_rackBitCount += 8;
    }
    uint32_t result = (uint32_t)(reader->m_rackData & MathBitMaskCreate(bitCount));
    if (reader->m_rackBitCount < bitCount) {
        // Ran past the end: the waiting bits are all there is.
        reader->m_rackData = 0;
        reader->m_rackBitCount = 0;
    } else {
        reader->m_rackData >>= bitCount;
        reader->m_rackBitCount -= bitCount;
    }
    return result;
}

bool BitReaderIsDone (const BitReader * reader) {
    return !reader->m_rackBitCount && reader->cur == reader->end;
}

unsigned ByteReaderGetConsumed (const BitReader * reader) {
    return (unsigned)(reader->cur - reader->start);
}

void BitWriterInit (BitWriter * writer) {
    writer->m_rackBitCount = 0;
    writer->m_rackData = 0;
    writer->m_targetArray = nullptr;
}

void BitWriterInitTarget (BitWriter * writer, TArray<uint8_t> * target) {
    BitWriterInit(writer);
    writer->m_targetArray = target;
}

void BitWriterWrite (BitWriter * writer, unsigned bitCount, uint32_t value) {
    ASSERT(bitCount <= 32);
    ASSERT(!(value & ~MathBitMaskCreate(bitCount)));
    ASSERT(writer->m_targetArray);
    unsigned m_rackBitCount = writer->m_rackBitCount;
    uint64_t m_rackData = writer->m_rackData;
    ASSERT(m_rackBitCount + bitCount <= 8 * sizeof(m_rackData));
    m_rackData |= (uint64_t)value << m_rackBitCount;
    m_rackBitCount += bitCount;
    while (m_rackBitCount >= 8) {
        writer->m_targetArray->ArrayAdd((uint8_t)m_rackData);
        m_rackData >>= 8;
        m_rackBitCount -= 8;
    }
    writer->m_rackBitCount = m_rackBitCount;
    writer->m_rackData = m_rackData;
}

void BitWriterFlush (BitWriter * writer) {
    ASSERT(writer->m_targetArray);
    ASSERT(writer->m_rackBitCount < 8);
    if (writer->m_rackBitCount)
        writer->m_targetArray->ArrayAdd((uint8_t)writer->m_rackData);
    writer->m_rackBitCount = 0;
    writer->m_rackData = 0;
}
