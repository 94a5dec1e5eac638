// Internals shared by the coders of base/compress: the bit stream, the
// canonical prefix codes and the dictionary coder's entry points.
#pragma once

#include "base/rtl/err.h"

#include <cstdint>

// --- Bit stream -------------------------------------------------------------
// A stream is a sequence of 32-bit little-endian words, each filled from its
// most significant bit downward; values are written most significant bit
// first and may straddle two words.

struct CmpBitWriter {
    uint8_t * cur; // next word to store
    uint8_t * end; // one past the last word that may be stored
    uint32_t freeBits; // bits still free in acc; 32 when empty
    uint32_t acc; // filled from its top
};

// end - data must be a multiple of 4. Words past end are dropped.
void CmpBitWriterInit (CmpBitWriter * writer, void * data, unsigned bytes);
// Stores a word at cur, or drops it once cur has reached end.
inline void CmpBitStoreWord (CmpBitWriter * writer, uint32_t word) {
    if (writer->cur == writer->end)
        return;
    writer->cur[0] = (uint8_t)word;
    writer->cur[1] = (uint8_t)(word >> 8);
    writer->cur[2] = (uint8_t)(word >> 16);
    writer->cur[3] = (uint8_t)(word >> 24);
    writer->cur += 4;
}

// bitCount < 32 and value fits in bitCount bits.
inline void CmpBitWrite (CmpBitWriter * writer, uint32_t value, unsigned bitCount) {
    ASSERT(bitCount < 8 * sizeof(value));
    ASSERT(!(value & ~((1 << bitCount) - 1)));
    if (!bitCount)
        return;
    if (bitCount <= writer->freeBits) {
        writer->acc |= value << (writer->freeBits - bitCount);
        writer->freeBits -= bitCount;
        return;
    }
    const unsigned spill = bitCount - writer->freeBits;
    CmpBitStoreWord(writer, writer->acc | (value >> spill));
    writer->acc = value << (32 - spill);
    writer->freeBits += 32 - bitCount;
}
void CmpBitFlush (CmpBitWriter * writer);
// Bytes stored so far (whole words).
unsigned CmpBitWriterBytes (const CmpBitWriter * writer, const void * data);

struct CmpBitReader {
    const uint8_t * begin; // the first word
    const uint8_t * cur; // next word to load
    const uint8_t * end; // one past the last whole word
    uint64_t rack; // the next bits of the stream, left-aligned
    unsigned rackBits; // valid bits in rack, at least 32
    int64_t bitsLeft; // stream bits not yet consumed; negative after an overrun
};

// Covers the first bytes & ~3 bytes of data; past them the stream reads as
// zero bits and the reader records the overrun.
void CmpBitReaderInit (CmpBitReader * reader, const void * data, unsigned bytes);

inline uint32_t CmpBitPeek (const CmpBitReader * reader) {
    return (uint32_t)(reader->rack >> 32);
}

uint32_t CmpBitLoadWord (CmpBitReader * reader);

// bitCount < 32.
inline void CmpBitConsume (CmpBitReader * reader, unsigned bitCount) {
    ASSERT(bitCount < 8 * sizeof(uint32_t));
    reader->rack <<= bitCount;
    reader->rackBits -= bitCount;
    reader->bitsLeft -= bitCount;
    if (reader->rackBits < 32) {
        reader->rack |= (uint64_t)CmpBitLoadWord(reader) << (32 - reader->rackBits);
        reader->rackBits += 32;
    }
}

// Reads bitCount < 32 bits as a value.
inline uint32_t CmpBitRead (CmpBitReader * reader, unsigned bitCount) {
    if (!bitCount)
        return 0;
    uint32_t value = CmpBitPeek(reader) >> (32 - bitCount);
    CmpBitConsume(reader, bitCount);
    return value;
}

// True when more bits were consumed than the stream holds.
inline bool CmpBitOverrun (const CmpBitReader * reader) {
    return reader->bitsLeft < 0;
}

// The stream position in bits consumed, and a move to a position within
// the stream's whole words (the decoders' fast loops read the words
// directly and hand the position back).
inline uint64_t CmpBitTell (const CmpBitReader * reader) {
    return (uint64_t)((int64_t)(reader->end - reader->begin) * 8 - reader->bitsLeft);
}
void CmpBitSeek (CmpBitReader * reader, uint64_t position);

// --- Canonical prefix codes -------------------------------------------------

// The largest alphabet: literal/length symbols of the delta mode.
constexpr unsigned CMP_MAX_SYMBOLS = 314;
constexpr unsigned CMP_MAX_CODE_BITS = 31;

struct CmpHuffCode {
    uint32_t bitCount; // 0..31
    uint32_t value; // right-aligned
};

// Chooses code lengths for symbols 0..symbols-1 from their frequencies,
// assigns the canonical codes into codes[symbols] and, given a writer,
// writes the code-length table.
void CmpHuffBuildCodes (const uint32_t freq[], unsigned symbols, CmpHuffCode codes[], CmpBitWriter * writer);

// Writes the code of symbol (symbol < symbols of the code array).
inline void CmpHuffWriteSymbol (const CmpHuffCode codes[], unsigned symbols, CmpBitWriter * writer, unsigned symbol) {
    const unsigned index = symbol;
    const unsigned m_count = symbols;
    ASSERT(index < m_count);
    const CmpHuffCode & code = codes[index];
    ASSERT(code.bitCount < 8 * sizeof(code.value));
    CmpBitWrite(writer, code.value, code.bitCount);
}

// The wide table resolves every code of up to CMP_WIDE_BITS bits in one
// look-up of the next CMP_WIDE_BITS bits: an entry is (symbol << 8) |
// bitCount, or CMP_WIDE_SLOW where the ranges of the longer codes decide.
constexpr unsigned CMP_WIDE_BITS = 10;
constexpr uint32_t CMP_WIDE_SLOW = 0xFFFFFFFF;

struct CmpHuffDecoder {
    struct Range {
        uint32_t firstCode; // smallest code of the length, left-aligned
        uint32_t lastIndex; // long-symbol index of the smallest code
        uint32_t bitCount;
        uint32_t firstIndex; // long-symbol index of the length's first symbol
    };
    Range ranges[CMP_MAX_CODE_BITS - 8];
    unsigned rangeCount;
    uint32_t longSymbols[CMP_MAX_SYMBOLS];
    unsigned longCount;
    uint32_t wide[1u << CMP_WIDE_BITS];
};

// Builds the decoding table of the canonical code given by lengths[symbols]
// (0 with hasCode[s] false: no code). Returns false for an over-subscribed
// code, leaving the table empty.
bool CmpHuffBuildDecoder (CmpHuffDecoder * decoder, const uint8_t lengths[], const bool hasCode[], unsigned symbols);

// Reads a code-length table of at most maxSymbols symbols and builds the
// decoding table. Returns false for an invalid table (a run past symbol 0,
// an over-subscribed code, more symbols than the alphabet, or an overrun).
[[nodiscard]] bool CmpHuffReadTable (CmpHuffDecoder * decoder, CmpBitReader * reader, unsigned maxSymbols);

// The fixed code (256 byte values) that codes the records of code-length
// tables.
const CmpHuffCode * CmpHuffFixedCodes ();

// Decodes one symbol; returns false when the bits match no code.
[[nodiscard]] bool CmpHuffDecodeSymbol (const CmpHuffDecoder * decoder, CmpBitReader * reader, unsigned * symbol);
// The symbol whose code of more than CMP_WIDE_BITS bits begins the next 32
// bits x, and its length, by the ranges (the wide table holds the shorter
// codes); false when the bits match no such code.
[[nodiscard]] bool CmpHuffDecodeBits (const CmpHuffDecoder * decoder, uint32_t x, unsigned * symbol, unsigned * bitCount);

// --- Dictionary coder -------------------------------------------------------

// The code of a match length value (0-255) and its extra bits.
unsigned CmpLengthCode (unsigned lengthValue);
unsigned CmpLengthExtraBits (unsigned code);
// The code of a window distance value (0-32767), or of a delta magnitude.
unsigned CmpDistanceCode (uint32_t value);
// The delta distance symbol of a delta value.
unsigned CmpDeltaCode (int32_t value);
// Called after the mode nibble has been written or consumed.

void CmpDictCompressPlain (CmpBitWriter * writer, const uint8_t source[], unsigned sourceBytes);
void CmpDictCompressDelta (CmpBitWriter * writer, const uint8_t source[], unsigned sourceBytes, const uint8_t oldSource[], unsigned oldSourceBytes);
[[nodiscard]] bool CmpDictDecompressPlain (uint8_t output[], unsigned outputBytes, CmpBitReader * reader);
[[nodiscard]] bool CmpDictDecompressDelta (uint8_t output[], unsigned outputBytes, CmpBitReader * reader, const uint8_t oldSource[], unsigned oldSourceBytes);
// Either mode through the careful road alone, symbol by symbol through the
// reader: the same results as the two above, which decode from the words
// directly where the margins allow. A null output only counts: the block
// is checked as it would be expanded, and nothing is written (the old
// source is then not read, only its size).
[[nodiscard]] bool CmpDictDecompressCareful (uint8_t output[], unsigned outputBytes, CmpBitReader * reader, const uint8_t oldSource[], unsigned oldSourceBytes, bool delta);
