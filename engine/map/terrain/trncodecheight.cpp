/*
 * Decodes one terrain chunk's heights from a bit stream: a 40-bit header, a canonical Huffman code
 * description, then 64 blocks of 4x4 coefficients. Each block's first coefficient is a fixed-width
 * offset from a base, and the other fifteen are Huffman symbols. An inverse transform over columns
 * and rows turns them into heights. All steps advance the same bit reader, so reads must keep the
 * stream's order, and a failure at any step ends the chunk.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/log.h"

#include <cstring>

namespace {

constexpr unsigned HUFF_SYMBOLS = 1024;
constexpr unsigned HUFF_SYMBOL_BITS = 10;
constexpr unsigned HUFF_MAX_LENGTH = 18;
constexpr unsigned HUFF_TABLE_BITS = 8;
// Symbols 0 to 1022 stand for values -512 to 510 once the bias is removed; 1023 announces a raw
// value instead.
constexpr unsigned HUFF_ESCAPE = 1023;
constexpr int32_t HUFF_BIAS = 512;

struct HuffEntry {
    uint16_t symbol;
    // Zero marks a prefix that no code of 8 bits or fewer covers, which sends the decoder to the
    // bit-by-bit search.
    uint8_t length;
};

// Canonical decoder of one chunk's code description.
struct TerrainHuffmanDecoder {
    HuffEntry table[1u << HUFF_TABLE_BITS];
    uint16_t symbols[HUFF_SYMBOLS];
    unsigned symbolCount;
    unsigned firstIndex[HUFF_MAX_LENGTH + 1];
    uint32_t firstCode[HUFF_MAX_LENGTH + 1];
    // Signed and wider than a code so that -1 can mark a length without codes.
    int64_t lastCode[HUFF_MAX_LENGTH + 1];
};

// Reads the description and builds the decoder; false when the reader runs
// dry, the counts are wider than 31 bits, or the counts ask for more codes
// than their lengths hold.
bool HuffmanRead (TerrainBitReader * reader, TerrainHuffmanDecoder * dec) {
    const unsigned width = TerrainBitReaderRead(reader, 8) + 1;
    if (width > 31)
        return false;
    uint32_t counts[HUFF_MAX_LENGTH + 1] = {};
    uint64_t total = 0;
    for (unsigned len = 1; len <= HUFF_MAX_LENGTH; ++len) {
        counts[len] = TerrainBitReaderRead(reader, width);
        total += counts[len];
    }
    if (TerrainBitReaderDry(*reader) || total > HUFF_SYMBOLS)
        return false;
    uint64_t code = 0;
    unsigned index = 0;
    std::memset(dec->table, 0, sizeof(dec->table));
    for (unsigned len = 1; len <= HUFF_MAX_LENGTH; ++len) {
        // A length of n bits has 2^n codes, less those under shorter prefixes. Three codes of
        // length 1 fail here, since 3 > 2. This also keeps the table writes below in bounds.
        if (code + counts[len] > (1ull << len))
            return false;
        dec->firstIndex[len] = index;
        dec->firstCode[len] = (uint32_t)code;
        dec->lastCode[len] = counts[len] ? (int64_t)(code + counts[len] - 1) : -1;
        for (uint32_t i = 0; i < counts[len]; ++i, ++index, ++code) {
            const uint16_t symbol = (uint16_t)TerrainBitReaderRead(reader, HUFF_SYMBOL_BITS);
            dec->symbols[index] = symbol;
            if (len <= HUFF_TABLE_BITS) {
                // A short code owns every 8-bit prefix that starts with it: length 3, code 5 gives
                // span 32 and fills entries 160 to 191.
                const unsigned span = 1u << (HUFF_TABLE_BITS - len);
                for (unsigned e = 0; e < span; ++e)
                    dec->table[code * span + e] = { symbol, (uint8_t)len };
            }
        }
        // Moves to the next length by appending a zero bit. With one code of length 1 (0) and two
        // of length 2, code goes from 1 to 2, giving 10 and 11.
        code <<= 1;
    }
    dec->symbolCount = index;
    return true;
}

// One symbol; false when the reader has run dry or no length matches.
bool HuffmanDecode (TerrainBitReader * reader, const TerrainHuffmanDecoder & dec, unsigned * symbol) {
    if (TerrainBitReaderDry(*reader))
        return false;
    const HuffEntry & entry = dec.table[TerrainBitReaderPeek(*reader, HUFF_TABLE_BITS)];
    if (entry.length) {
        TerrainBitReaderSkip(reader, entry.length);
        *symbol = entry.symbol;
        return true;
    }
    // The peek consumed nothing, so the same 8 bits are read here before extending the code one
    // bit at a time.
    uint32_t code = TerrainBitReaderRead(reader, HUFF_TABLE_BITS);
    for (unsigned len = HUFF_TABLE_BITS + 1; len <= HUFF_MAX_LENGTH; ++len) {
        code = (code << 1) | TerrainBitReaderRead(reader, 1);
        if (dec.lastCode[len] >= 0 && (int64_t)code <= dec.lastCode[len]) {
            if (code < dec.firstCode[len])
                return false;
            *symbol = dec.symbols[dec.firstIndex[len] + code - dec.firstCode[len]];
            return true;
        }
    }
    return false;
}

// Reinterprets the low 16 bits as signed: 0xFFFE becomes -2.
int32_t SignExtend16 (uint32_t v) {
    return (int32_t)(int16_t)(uint16_t)v;
}

} // namespace

// Rebuilds four samples in place from their mean a, the half difference b between the pair means,
// and the half differences p and q inside each pair. Inputs 10, 2, 1, 3 give 7, 9, 9, 15. The
// inputs are copied first because the outputs overwrite them.
void TerrainHeightTransformStep (int32_t v[4]) {
    const int32_t a = v[0];
    const int32_t b = v[1];
    const int32_t p = v[2];
    const int32_t q = v[3];
    v[0] = a - b - p;
    v[1] = a - b + p;
    v[2] = a + b - q;
    v[3] = a + b + q;
}

// On false, heights may already hold the blocks decoded before the failure.
bool TerrainHeightDecodeChunk (TerrainBitReader * reader, float heights[TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE]) {
    const int32_t base0 = SignExtend16(TerrainBitReaderRead(reader, 16));
    // Stored as width minus one, so 4 bits cover widths 1 to 16.
    const unsigned w0 = TerrainBitReaderRead(reader, 4) + 1;
    const int32_t base1 = SignExtend16(TerrainBitReaderRead(reader, 16));
    const unsigned w1 = TerrainBitReaderRead(reader, 4) + 1;
    TerrainBitReaderAlign(reader);
    auto * dec = new TerrainHuffmanDecoder;
    bool ok = HuffmanRead(reader, dec);
    for (unsigned block = 0; ok && block < 64; ++block) {
        if (TerrainBitReaderDry(*reader)) {
            ok = false;
            break;
        }
        int32_t c[16];
        // With the other fifteen at zero, both transform passes copy this value to all 16 samples,
        // giving a flat block.
        c[0] = base0 + (int32_t)TerrainBitReaderRead(reader, w0);
        for (unsigned i = 1; i < 16 && ok; ++i) {
            unsigned symbol;
            if (!HuffmanDecode(reader, *dec, &symbol)) {
                ok = false;
                break;
            }
            c[i] = symbol == HUFF_ESCAPE ? base1 + (int32_t)TerrainBitReaderRead(reader, w1) : (int32_t)symbol - HUFF_BIAS;
        }
        if (!ok)
            break;
        for (unsigned col = 0; col < 4; ++col) {
            int32_t v[4] = { c[col], c[4 + col], c[8 + col], c[12 + col] };
            TerrainHeightTransformStep(v);
            for (unsigned r = 0; r < 4; ++r)
                c[4 * r + col] = v[r];
        }
        // Blocks run row by row, eight across: block 10 starts at column 8, row 4.
        const unsigned bx = (block % 8) * 4;
        const unsigned by = (block / 8) * 4;
        for (unsigned r = 0; r < 4; ++r) {
            TerrainHeightTransformStep(&c[4 * r]);
            for (unsigned col = 0; col < 4; ++col)
                heights[(by + r) * TERRAIN_CHUNK_SIZE + bx + col] = (float)c[4 * r + col];
        }
    }
    // Failures leave the loop by break rather than return, so every path frees the decoder here.
    delete dec;
    if (ok)
        TerrainBitReaderAlign(reader);
    return ok;
}
