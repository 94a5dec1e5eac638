// Layer III frame decoding: header search, side information, the bit
// reservoir, scale factors and Huffman decoding, then the reconstruction of
// each granule (requantisation, joint stereo, reordering, alias reduction,
// the hybrid filter bank and the polyphase synthesis) into 16-bit PCM.
//
// Every read of main data goes through the reservoir's fill: bits past it
// read as 0, so a damaged frame can only produce wrong samples.
#include "engine/sound/mp3/mp3local.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Scale-factor band starts for the six sets 3 x ID + sampling-frequency
// index: MPEG-2 22050, 24000, 16000 Hz, then MPEG-1 44100, 48000, 32000 Hz.
const int16_t s_sfbLong[6][23] = {
    { 0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576 },
    { 0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576 },
    { 0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576 },
    { 0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576 },
    { 0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576 },
    { 0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576 },
};
const int16_t s_sfbShort[6][14] = {
    { 0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192 },
    { 0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192 },
    { 0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192 },
    { 0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192 },
    { 0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192 },
    { 0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192 },
};

const int32_t s_bitRates[2][16] = {
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 },
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 },
};
const int32_t s_sampleRates[3][3] = {
    { 22050, 24000, 16000 },
    { 44100, 48000, 32000 },
    { 11025, 12000, 8000 },
};

const uint8_t s_slen[2][16] = {
    { 0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4 },
    { 0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3 },
};

// MPEG-2 scale-factor partitions: per table, per block kind (long, short,
// mixed), the band counts of the four partitions.
const uint8_t s_lsfPartitions[6][3][4] = {
    { { 6, 5, 5, 5 }, { 9, 9, 9, 9 }, { 6, 9, 9, 9 } },
    { { 6, 5, 7, 3 }, { 9, 9, 12, 6 }, { 6, 9, 12, 6 } },
    { { 11, 10, 0, 0 }, { 18, 18, 0, 0 }, { 15, 18, 0, 0 } },
    { { 7, 7, 7, 0 }, { 12, 12, 12, 0 }, { 6, 15, 12, 0 } },
    { { 6, 6, 6, 3 }, { 12, 9, 9, 6 }, { 6, 12, 9, 6 } },
    { { 8, 8, 5, 0 }, { 15, 12, 9, 0 }, { 6, 18, 9, 0 } },
};

const uint8_t s_pretab[22] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0 };

const uint8_t s_linbits[34] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13, 0, 0 };

// The code book each table decodes with: 4 and 14, unused by the standard,
// take the books of 5 and 15; 16..23 and 24..31 share one book each.
const uint8_t s_bookOfTable[34] = { 0, 0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16 };

const float s_aliasC[8] = { -0.6f, -0.535f, -0.33f, -0.185f, -0.095f, -0.041f, -0.0142f, -0.0037f };

const float SQRT_HALF = 0.70710677f;
const int NOT_INTENSITY = -1;

// Huffman look-up: per book 256 entries indexed by the next 8 bits, then
// the second-level tables of the codes longer than 8 bits. An entry is a
// code's length << 8 | y << 4 | x, or HUFF_SUBTABLE | bits << 16 | start of
// a second-level table indexed by the next bits after the first 8.
constexpr uint32_t HUFF_SUBTABLE = 0x80000000u;
constexpr int HUFF_LUT_ENTRIES = 8192;
uint32_t s_huffLut[HUFF_LUT_ENTRIES];
uint16_t s_huffLutStart[MP3_HUFF_BOOK_COUNT];
float * s_pow43;
float s_globalGain[256]; // 2^((i - 210) / 4), from the power function
float s_gainLong[256]; // 2^(-i/2)
float s_gainShort[256]; // 2^(-2i)
float s_imdctWindow[4][36];
uint16_t s_reorder[6][576];
float s_aliasCs[8];
float s_aliasCa[8];

struct Mp3Granule {
    int16_t quant[2][578];
    float xr[2][576];
    float fb[2][576];
    float out[32 * 18];
};

uint32_t Load32 (const uint8_t * buffer, int32_t byte, int32_t limitBytes) {
    if (byte >= 0 && byte + 4 <= limitBytes)
        return (uint32_t)buffer[byte] << 24 | (uint32_t)buffer[byte + 1] << 16 | (uint32_t)buffer[byte + 2] << 8 | buffer[byte + 3];
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int32_t at = byte + i;
        v = v << 8 | (at >= 0 && at < limitBytes ? buffer[at] : 0);
    }
    return v;
}

// Builds the look-up tables of one book, from *used on in s_huffLut.
void BuildHuffBook (int book, int * used) {
    const Mp3HuffBook & codes = s_mp3HuffBooks[book];
    ASSERT(*used + 256 <= HUFF_LUT_ENTRIES);
    uint32_t * first = s_huffLut + *used;
    s_huffLutStart[book] = (uint16_t)*used;
    *used += 256;
    int longest[256] = {};
    for (unsigned n = 0; n < codes.count; ++n) {
        uint32_t word = s_mp3HuffCodes[codes.first + n];
        int length = (word >> 16) & 255;
        uint32_t code = word & 0xFFFF;
        uint32_t entry = (uint32_t)length << 8 | ((word >> 24) & 15) << 4 | word >> 28;
        if (length <= 8) {
            uint32_t at = code << (8 - length);
            for (uint32_t e = 0; e < (1u << (8 - length)); ++e)
                first[at + e] = entry;
        } else {
            int & l = longest[code >> (length - 8)];
            l = std::max(l, length);
        }
    }
    for (int prefix = 0; prefix < 256; ++prefix) {
        if (!longest[prefix])
            continue;
        int bits = longest[prefix] - 8;
        ASSERT(*used + (1 << bits) <= HUFF_LUT_ENTRIES);
        first[prefix] = HUFF_SUBTABLE | (uint32_t)bits << 16 | (uint32_t)*used;
        *used += 1 << bits;
    }
    for (unsigned n = 0; n < codes.count; ++n) {
        uint32_t word = s_mp3HuffCodes[codes.first + n];
        int length = (word >> 16) & 255;
        if (length <= 8)
            continue;
        uint32_t code = word & 0xFFFF;
        uint32_t sub = first[code >> (length - 8)];
        int bits = (sub >> 16) & 255;
        int rest = length - 8;
        uint32_t at = (sub & 0xFFFF) + ((code & ((1u << rest) - 1)) << (bits - rest));
        uint32_t entry = (uint32_t)length << 8 | ((word >> 24) & 15) << 4 | word >> 28;
        for (uint32_t e = 0; e < (1u << (bits - rest)); ++e)
            s_huffLut[at + e] = entry;
    }
}

// Main data read through a 32-bit cache, most significant bit first: after
// Fill at least 25 bits are ready. Bytes outside the buffer read as 0.
struct BitReader {
    const uint8_t * buffer;
    int32_t limit;
    int32_t next; // the next byte to enter the cache
    uint32_t cache;
    int count; // bits in the cache

    BitReader(const uint8_t * b, int32_t limitBytes, int32_t bitPos)
        : buffer(b), limit(limitBytes), next(bitPos >> 3), cache(0), count(0) {
        Fill();
        Skip(bitPos & 7);
    }
    void Fill () {
        if (count > 24)
            return;
        if (next >= 0 && next + 4 <= limit) {
            // The bits of a byte only partly taken in are taken in again,
            // at the same place, by the next fill: or-ing them twice is
            // harmless.
            uint32_t word = (uint32_t)buffer[next] << 24 | (uint32_t)buffer[next + 1] << 16 | (uint32_t)buffer[next + 2] << 8 | buffer[next + 3];
            int bytes = (32 - count) >> 3;
            cache |= word >> count;
            next += bytes;
            count += 8 * bytes;
            return;
        }
        while (count <= 24) {
            uint32_t byte = next >= 0 && next < limit ? buffer[next] : 0;
            ++next;
            cache |= byte << (24 - count);
            count += 8;
        }
    }
    void Skip (int n) {
        cache <<= n;
        count -= n;
    }
    // n is 1..25 and at most count.
    uint32_t Take (int n) {
        uint32_t v = cache >> (32 - n);
        Skip(n);
        return v;
    }
    int32_t Position () const { return next * 8 - count; }
};

const uint32_t * HuffLut (int table) {
    return s_huffLut + s_huffLutStart[s_bookOfTable[table]];
}

// One Huffman code of a table's look-up: x and y of a pair, or the quadruple's vw and
// xy. The reader is filled; the code takes at most 19 bits.
inline void HuffDecode (const uint32_t * lut, BitReader & r, int * x, int * y) {
    uint32_t e = lut[r.cache >> 24];
    if (e & HUFF_SUBTABLE)
        e = s_huffLut[(e & 0xFFFF) + ((r.cache << 8) >> (32 - ((e >> 16) & 255)))];
    r.Skip((e >> 8) & 31);
    *x = e & 15;
    *y = (e >> 4) & 15;
}

// A value's linbits and sign; the reader holds at least linbits + 1 bits.
inline int16_t ReadValue (int v, int linbits, BitReader & r) {
    if (v == 15 && linbits)
        v += (int)r.Take(linbits);
    if (v && r.Take(1))
        v |= 0x4000;
    return (int16_t)v;
}

// The look-up entry of the code at the reader (filled), not yet skipped.
inline uint32_t HuffEntry (const uint32_t * lut, const BitReader & r) {
    uint32_t e = lut[r.cache >> 24];
    if (e & HUFF_SUBTABLE)
        e = s_huffLut[(e & 0xFFFF) + ((r.cache << 8) >> (32 - ((e >> 16) & 255)))];
    return e;
}

// A pair of values without linbits from its entry e: the code, then a sign
// bit for each value that is not 0, taken by one skip (at most 19 + 2
// bits: the reader is filled).
inline void HuffSmallPair (uint32_t e, BitReader & r, int16_t * out) {
    const int length = (e >> 8) & 31;
    const int x = e & 15;
    const int y = (e >> 4) & 15;
    const int px = x != 0;
    const int py = y != 0;
    // The two bits after the code: x's sign first when x has one.
    const uint32_t signs = (r.cache << length) >> 30;
    const int sx = (int)(signs >> 1) & px;
    const int sy = (int)(signs >> (1 - px)) & py;
    out[0] = (int16_t)(x | sx << 14);
    out[1] = (int16_t)(y | sy << 14);
    r.Skip(length + px + py);
}

// The four values of a quadruple code's bits (v, w, x, y from the top) and
// the sign bits that follow it, one for each value that is 1, the first
// sign the highest: s_quadValues[bits][signs], signs of the bit count's
// width.
struct QuadValues {
    int16_t values[16][16][4];
    uint8_t ones[16];
};
QuadValues s_quad;

void BuildQuadValues () {
    for (int bits = 0; bits < 16; ++bits) {
        int ones = 0;
        for (int b = 3; b >= 0; --b)
            ones += (bits >> b) & 1;
        s_quad.ones[bits] = (uint8_t)ones;
        for (int signs = 0; signs < (1 << ones); ++signs) {
            int left = ones;
            for (int b = 3; b >= 0; --b) {
                int v = (bits >> b) & 1;
                int sign = v ? (signs >> --left) & 1 : 0;
                s_quad.values[bits][signs][3 - b] = (int16_t)(v | sign << 14);
            }
        }
    }
}

// A quadruple: the code and its sign bits by one skip (at most 6 + 4 bits:
// the reader is filled); four values written at out.
inline void HuffQuad (const uint32_t * lut, BitReader & r, int16_t * out) {
    const uint32_t e = HuffEntry(lut, r);
    const int length = (e >> 8) & 31;
    const int bits = (int)((e & 15) << 2 | ((e >> 4) & 15));
    const int ones = s_quad.ones[bits];
    // The top ones bits after the code, by two shifts: one by 32 is not
    // defined, and none at all gives 0.
    const uint32_t signs = ((r.cache << length) >> 1) >> (31 - ones);
    memcpy(out, s_quad.values[bits][signs], sizeof(s_quad.values[0][0]));
    r.Skip(length + ones);
}

int SfbSet (const Mp3Stream * mp) {
    return 3 * mp->m_header.id + mp->m_header.sampleRateIndex;
}

bool IsShort (const Mp3GranuleInfo & gi) {
    return gi.windowSwitching && gi.blockType == 2;
}

bool IsMixed (const Mp3GranuleInfo & gi) {
    return IsShort(gi) && gi.mixedBlock;
}

bool IntensityRight (const Mp3Stream * mp, int ch) {
    return ch == 1 && mp->m_header.mode == 1 && (mp->m_header.modeExtension & 1);
}

uint32_t ReadSf (Mp3Stream * mp, int bits) {
    return bits ? Mp3GetBits(mp->m_reservoir, &mp->m_mainBitPos, bits, mp->m_fill) : 0;
}

void Mp3ReadScaleFactors (Mp3Stream * mp, int gr, int ch) {
    const Mp3GranuleInfo & gi = mp->m_side.granule[gr][ch];
    int slen1 = s_slen[0][gi.scalefacCompress & 15];
    int slen2 = s_slen[1][gi.scalefacCompress & 15];
    int32_t * sf = mp->m_scalefac[gr][ch];
    if (IsShort(gi)) {
        int first = 0;
        if (gi.mixedBlock) {
            for (int b = 0; b < 8; ++b)
                sf[b] = ReadSf(mp, slen1);
            first = 3;
        }
        for (int b = first; b < 12; ++b)
            for (int w = 0; w < 3; ++w)
                sf[22 + 3 * b + w] = ReadSf(mp, b < 6 ? slen1 : slen2);
        for (int w = 0; w < 3; ++w)
            sf[22 + 3 * 12 + w] = 0;
        return;
    }
    static const int groupStart[5] = { 0, 6, 11, 16, 21 };
    for (int g = 0; g < 4; ++g) {
        bool copy = gr == 1 && mp->m_side.scfsi[ch][g];
        for (int b = groupStart[g]; b < groupStart[g + 1]; ++b)
            sf[b] = copy ? mp->m_scalefac[0][ch][b] : ReadSf(mp, g < 2 ? slen1 : slen2);
    }
    sf[21] = 0;
}

void Mp3ReadScaleFactorsLsf (Mp3Stream * mp, int gr, int ch) {
    Mp3GranuleInfo & gi = mp->m_side.granule[gr][ch];
    int32_t * sf = mp->m_scalefac[gr][ch];
    memset(sf, 0, sizeof(mp->m_scalefac[gr][ch]));
    int slen[4] = {};
    int table;
    int sfc = gi.scalefacCompress;
    bool intensity = IntensityRight(mp, ch);
    gi.preflag = 0;
    if (intensity) {
        mp->m_intensityScale = sfc & 1;
        int isfc = sfc >> 1;
        if (isfc < 180) {
            slen[0] = isfc / 36;
            slen[1] = (isfc % 36) / 6;
            slen[2] = (isfc % 36) % 6;
            table = 3;
        } else if (isfc < 244) {
            int x = isfc - 180;
            slen[0] = (x % 64) >> 4;
            slen[1] = (x % 16) >> 2;
            slen[2] = x % 4;
            table = 4;
        } else {
            int x = isfc - 244;
            slen[0] = x / 3;
            slen[1] = x % 3;
            table = 5;
        }
    } else if (sfc < 400) {
        slen[0] = (sfc >> 4) / 5;
        slen[1] = (sfc >> 4) % 5;
        slen[2] = (sfc % 16) >> 2;
        slen[3] = sfc % 4;
        table = 0;
    } else if (sfc < 500) {
        int x = sfc - 400;
        slen[0] = (x >> 2) / 5;
        slen[1] = (x >> 2) % 5;
        slen[2] = x % 4;
        table = 1;
    } else {
        int x = sfc - 500;
        slen[0] = x / 3;
        slen[1] = x % 3;
        gi.preflag = 1;
        table = 2;
    }
    int kind = IsShort(gi) ? (gi.mixedBlock ? 2 : 1) : 0;
    int slot = 0;
    for (int part = 0; part < 4; ++part) {
        int count = s_lsfPartitions[table][kind][part];
        for (int n = 0; n < count; ++n, ++slot) {
            int index;
            if (kind == 0)
                index = slot;
            else if (kind == 1)
                index = 22 + slot;
            else
                index = slot < 6 ? slot : 22 + 9 + (slot - 6);
            sf[index] = ReadSf(mp, slen[part]);
            if (intensity)
                mp->m_illegalPos[index] = (1 << slen[part]) - 1;
        }
    }
}

void Mp3HuffmanDecode (Mp3Stream * mp, int gr, int ch, int16_t * quant) {
    const Mp3GranuleInfo & gi = mp->m_side.granule[gr][ch];
    int32_t part2Start = mp->m_mainBitPos;
    if (mp->m_header.id)
        Mp3ReadScaleFactors(mp, gr, ch);
    else
        Mp3ReadScaleFactorsLsf(mp, gr, ch);

    BitReader r(mp->m_reservoir, mp->m_fill, mp->m_mainBitPos);
    int32_t end = part2Start + gi.part23Length;
    const int16_t * lb = s_sfbLong[SfbSet(mp)];
    const int16_t * sb = s_sfbShort[SfbSet(mp)];
    int bigEnd = std::min(2 * gi.bigValues, 576);
    int r0;
    int r1;
    if (gi.windowSwitching) {
        r0 = IsShort(gi) && !gi.mixedBlock ? 3 * sb[3] : lb[8];
        r1 = 576;
    } else {
        // Region 1 may end past the last band boundary on a damaged frame:
        // the band index is kept within the table.
        r0 = lb[std::min(gi.region0Count + 1, 22)];
        r1 = lb[std::min(gi.region0Count + gi.region1Count + 2, 22)];
    }
    int ends[3] = { std::min(r0, bigEnd), std::min(std::max(r0, r1), bigEnd), bigEnd };
    int line = 0;
    for (int region = 0; region < 3; ++region) {
        int table = gi.tableSelect[region];
        if (!table) {
            for (; line < ends[region]; ++line)
                quant[line] = 0;
            continue;
        }
        int linbits = s_linbits[table];
        const uint32_t * lut = HuffLut(table);
        if (!linbits) {
            // At most 19 code bits and two sign bits: one fill per pair.
            for (; line < ends[region]; line += 2) {
                r.Fill();
                HuffSmallPair(HuffEntry(lut, r), r, quant + line);
            }
            continue;
        }
        for (; line < ends[region]; line += 2) {
            r.Fill();
            int x;
            int y;
            HuffDecode(lut, r, &x, &y);
            r.Fill();
            quant[line] = ReadValue(x, linbits, r);
            r.Fill();
            quant[line + 1] = ReadValue(y, linbits, r);
        }
    }
    const uint32_t * count1 = HuffLut(32 + gi.count1TableSelect);
    while (r.Position() < end && line < 576) {
        r.Fill();
        HuffQuad(count1, r, quant + line);
        line += 4;
    }
    int nonzero = std::min(line, 576);
    for (int i = nonzero; i < 578; ++i)
        quant[i] = 0;
    mp->m_nonzero[ch] = nonzero;
    mp->m_zero[ch] = 576 - nonzero;
    mp->m_mainBitPos = end;
}

void Mp3Requantize (Mp3Stream * mp, int gr, int ch, const int16_t * quant, float * xr) {
    const Mp3GranuleInfo & gi = mp->m_side.granule[gr][ch];
    const int32_t * sf = mp->m_scalefac[gr][ch];
    const int16_t * lb = s_sfbLong[SfbSet(mp)];
    const int16_t * sb = s_sfbShort[SfbSet(mp)];
    int nonzero = mp->m_nonzero[ch];
    float gain = s_globalGain[gi.globalGain & 255];
    int shift = 1 + gi.scalefacScale;
    // The sign bit picks the gain or its negation: no branch per line, and
    // the same product, since negation is exact.
    auto lines = [&] (int first, int stop, float g) {
        const float gains[2] = { g, -g };
        for (int line = first; line < stop; ++line) {
            int q = quant[line];
            xr[line] = s_pow43[q & 0x3FFF] * gains[(q >> 14) & 1];
        }
    };
    int longEnd = IsShort(gi) ? (gi.mixedBlock ? 36 : 0) : 576;
    for (int b = 0; b < 22 && lb[b] < longEnd; ++b) {
        int i = shift * (sf[b] + gi.preflag * s_pretab[b]);
        float g = gain * s_gainLong[i & 255];
        lines(lb[b], std::min<int>(std::min<int>(lb[b + 1], longEnd), nonzero), g);
    }
    if (longEnd < 576) {
        for (int b = gi.mixedBlock ? 3 : 0; b < 13; ++b) {
            int width = sb[b + 1] - sb[b];
            for (int w = 0; w < 3; ++w) {
                int i = shift * sf[22 + 3 * b + w];
                float g = gain * s_gainShort[gi.subblockGain[w] & 7] * s_gainLong[i & 255];
                int first = 3 * sb[b] + w * width;
                lines(first, std::min(first + width, nonzero), g);
            }
        }
    }
    for (int line = nonzero; line < 576; ++line)
        xr[line] = 0.0f;
}

void Mp3LsfIntensityFactors (int position, float base, float * left, float * right) {
    auto power = [&] (int n) {
        if (n > 16)
            return (float)std::pow((double)base, (double)n);
        float v = 1.0f;
        for (int i = 0; i < n; ++i)
            v *= base;
        return v;
    };
    *left = 1.0f;
    *right = 1.0f;
    if (position & 1)
        *left = power((position + 1) / 2);
    else if (position)
        *right = power(position / 2);
}

// Marks the lines of a band as intensity coded with a position, unless the
// position is the band's illegal one.
void MarkIntensity (int16_t * positions, int first, int count, int position, int illegal) {
    if (position == illegal)
        return;
    for (int line = first; line < first + count; ++line)
        positions[line] = (int16_t)position;
}

void Mp3Stereo (Mp3Stream * mp, int gr, Mp3Granule & g) {
    const Mp3Header & h = mp->m_header;
    if (mp->m_channels == 2 && h.mode == 1 && !(h.modeExtension & 1)) {
        // Mid/side alone, up to the larger nonzero count: both channels are
        // 0 from there on.
        if (h.modeExtension & 2) {
            float * l = g.xr[0];
            float * r = g.xr[1];
            int stop = std::max(mp->m_nonzero[0], mp->m_nonzero[1]);
            for (int line = 0; line < stop; ++line) {
                float m = l[line];
                float s = r[line];
                l[line] = (m + s) * SQRT_HALF;
                r[line] = (m - s) * SQRT_HALF;
            }
        }
    } else if (mp->m_channels == 2 && h.mode == 1) {
        // Intensity coding, with mid/side on the lines it leaves.
        bool ms = h.modeExtension & 2;
        int16_t positions[576];
        for (int16_t & p : positions)
            p = NOT_INTENSITY;
        const int16_t * lb = s_sfbLong[SfbSet(mp)];
        const int16_t * sb = s_sfbShort[SfbSet(mp)];
        const Mp3GranuleInfo & left = mp->m_side.granule[gr][0];
        const int32_t * sfr = mp->m_scalefac[gr][1];
        const float * right = g.xr[1];
        auto illegalAt = [&] (int index) { return h.id ? 7 : mp->m_illegalPos[index]; };
        if (!IsShort(left)) {
            int last = 575;
            while (last >= 0 && right[last] == 0.0f)
                --last;
            int band = 0;
            if (last >= 0) {
                while (band < 21 && lb[band + 1] <= last)
                    ++band;
                ++band;
            }
            for (int b = band; b < 22; ++b) {
                int at = std::min(b, 20);
                MarkIntensity(positions, lb[b], lb[b + 1] - lb[b], sfr[at], illegalAt(at));
            }
        } else {
            int lowest = left.mixedBlock ? 3 : 0;
            bool anyNonzero = false;
            for (int w = 0; w < 3; ++w) {
                int start = lowest;
                for (int b = 12; b >= lowest; --b) {
                    int width = sb[b + 1] - sb[b];
                    int first = 3 * sb[b] + w * width;
                    bool nonzero = false;
                    for (int line = first; line < first + width; ++line)
                        nonzero = nonzero || right[line] != 0.0f;
                    if (nonzero) {
                        start = b + 1;
                        anyNonzero = true;
                        break;
                    }
                }
                for (int b = start; b < 13; ++b) {
                    int width = sb[b + 1] - sb[b];
                    int at = 22 + 3 * std::min(b, 11) + w;
                    MarkIntensity(positions, 3 * sb[b] + w * width, width, sfr[at], illegalAt(at));
                }
            }
            if (left.mixedBlock && !anyNonzero) {
                int last = 35;
                while (last >= 0 && right[last] == 0.0f)
                    --last;
                int topBand = h.id ? 7 : 5;
                int band = 0;
                if (last >= 0) {
                    while (band < topBand && lb[band + 1] <= last)
                        ++band;
                    ++band;
                }
                for (int b = band; b <= topBand; ++b)
                    MarkIntensity(positions, lb[b], lb[b + 1] - lb[b], sfr[b], illegalAt(b));
            }
        }
        float base = mp->m_intensityScale ? 0.70710677f : 0.8408964f;
        float * l = g.xr[0];
        float * r = g.xr[1];
        for (int line = 0; line < 576; ++line) {
            int p = positions[line];
            if (p == NOT_INTENSITY) {
                if (ms) {
                    float m = l[line];
                    float s = r[line];
                    l[line] = (m + s) * SQRT_HALF;
                    r[line] = (m - s) * SQRT_HALF;
                }
                continue;
            }
            float x = l[line];
            if (h.id) {
                float ratio = std::tan(p * 0.2617994f);
                l[line] = x * ratio / (1.0f + ratio);
                r[line] = x / (1.0f + ratio);
            } else {
                float fl;
                float fr;
                Mp3LsfIntensityFactors(p, base, &fl, &fr);
                l[line] = x * fl;
                r[line] = x * fr;
            }
        }
    }
    const uint16_t * reorder = s_reorder[SfbSet(mp)];
    for (int ch = 0; ch < mp->m_channels; ++ch) {
        const Mp3GranuleInfo & gi = mp->m_side.granule[gr][ch];
        const float * xr = g.xr[ch];
        float * fb = g.fb[ch];
        if (!IsShort(gi)) {
            memcpy(fb, xr, sizeof(g.fb[ch]));
            continue;
        }
        int first = gi.mixedBlock ? 36 : 0;
        for (int line = 0; line < first; ++line)
            fb[line] = xr[line];
        for (int line = first; line < 576; ++line)
            fb[reorder[line]] = xr[line];
    }
}

void Mp3AliasReduce (Mp3Stream * mp, int gr, int ch, float * fb) {
    if (IsShort(mp->m_side.granule[gr][ch]))
        return;
    // Lines from the larger nonzero count on are 0 in both channels after
    // joint stereo, and a butterfly of zeros leaves zeros: the boundaries
    // whose lower lines all lie there are skipped.
    int nonzero = mp->m_nonzero[0];
    if (mp->m_channels == 2)
        nonzero = std::max(nonzero, mp->m_nonzero[1]);
    for (int sbIndex = 1; sbIndex < 32 && 18 * sbIndex - 8 < nonzero; ++sbIndex) {
        float * x = fb + 18 * sbIndex;
        for (int i = 0; i < 8; ++i) {
            float bu = x[-1 - i];
            float bd = x[i];
            x[-1 - i] = bu * s_aliasCs[i] - bd * s_aliasCa[i];
            x[i] = bd * s_aliasCs[i] + bu * s_aliasCa[i];
        }
    }
}

void FilterBank (Mp3Stream * mp, int gr, int ch, int limit, Mp3Granule & g) {
    const Mp3GranuleInfo & gi = mp->m_side.granule[gr][ch];
    bool isShort = IsShort(gi);
    bool mixed = IsMixed(gi);
    int type = gi.windowSwitching && (gi.blockType == 1 || gi.blockType == 3) ? gi.blockType : 0;
    int transformed = std::max(limit, 2);
    for (int sbIndex = 0; sbIndex < 32; ++sbIndex) {
        float * lines = g.fb[ch] + 18 * sbIndex;
        float * overlap = mp->m_overlap[ch][sbIndex];
        float * out = g.out + 18 * sbIndex;
        if (sbIndex >= transformed) {
            for (int i = 0; i < 18; ++i) {
                out[i] = (sbIndex & i & 1) ? -overlap[i] : overlap[i];
                overlap[i] = 0.0f;
            }
        } else if (isShort && !(mixed && sbIndex < 2)) {
            Mp3ImdctShort(lines, sbIndex, out, overlap);
        } else {
            Mp3ImdctLong(lines, sbIndex, out, overlap, s_imdctWindow[mixed ? 0 : type]);
        }
    }
}

void Synthesize (Mp3Stream * mp, int ch, const float * samples) {
    int channels = mp->m_channels;
    int16_t * pcm = (int16_t *)(mp->m_staging + mp->m_produced) + ch;
    float * ring = mp->m_ring + ch * MP3_RING_FLOATS;
    for (int slot = 0; slot < 18; ++slot) {
        int position = mp->m_ringPos[ch];
        int half = mp->m_ringHalf[ch];
        float * thisHalf = ring + half * 17 * 16;
        float * otherHalf = ring + (1 - half) * 17 * 16;
        Mp3SynthMatrix(samples, s_mp3MatrixConstants, slot, thisHalf + position, otherHalf + position);
        Mp3SynthWindow(thisHalf, s_mp3SynthWindow, position, pcm + slot * 32 * channels, 2 * channels, half);
        mp->m_ringPos[ch] = (position + 15) & 15;
        mp->m_ringHalf[ch] = half ^ 1;
    }
}

} // namespace

uint32_t Mp3GetBits (const uint8_t * buffer, int32_t * bitPos, int n, int32_t limitBytes) {
    uint32_t word = Load32(buffer, *bitPos >> 3, limitBytes) << (*bitPos & 7);
    *bitPos += n;
    return word >> (32 - n);
}

uint32_t Mp3PeekByte (const uint8_t * buffer, int32_t bitPos, int32_t limitBytes) {
    return (Load32(buffer, bitPos >> 3, limitBytes) << (bitPos & 7)) >> 24;
}

void Mp3HuffmanPairForTest (int table, const uint8_t * buffer, int32_t * bitPos, int32_t limitBytes, int * x, int * y) {
    BitReader r(buffer, limitBytes, *bitPos);
    HuffDecode(HuffLut(table), r, x, y);
    if (table < 32) {
        r.Fill();
        *x = ReadValue(*x, s_linbits[table], r);
        r.Fill();
        *y = ReadValue(*y, s_linbits[table], r);
    }
    *bitPos = r.Position();
}

void Mp3DecodeStartup () {
    int used = 0;
    for (int book = 0; book < (int)MP3_HUFF_BOOK_COUNT; ++book)
        BuildHuffBook(book, &used);
    BuildQuadValues();
    s_pow43 = (float *)ALLOC(sizeof(float) * MP3_POW43_COUNT);
    for (unsigned i = 0; i < MP3_POW43_COUNT; ++i)
        s_pow43[i] = (float)std::pow((double)i, 1.3333333730697632);
    for (int i = 0; i < 256; ++i) {
        s_globalGain[i] = (float)std::pow(2.0, (i - 210) * 0.25);
        s_gainLong[i] = (float)std::pow(2.0, -0.5 * i);
        s_gainShort[i] = (float)std::pow(2.0, -2.0 * i);
    }
    const double step36 = 0.0872664600610733;
    const double step12 = 0.2617993950843811;
    for (int i = 0; i < 36; ++i) {
        s_imdctWindow[0][i] = (float)std::sin(step36 * (i + 0.5));
        double start;
        if (i < 18)
            start = std::sin(step36 * (i + 0.5));
        else if (i < 24)
            start = 1.0;
        else if (i < 30)
            start = std::sin(step12 * (i - 18 + 0.5));
        else
            start = 0.0;
        s_imdctWindow[1][i] = (float)start;
        double stop;
        if (i < 6)
            stop = 0.0;
        else if (i < 12)
            stop = std::sin(step12 * (i - 6 + 0.5));
        else if (i < 18)
            stop = 1.0;
        else
            stop = std::sin(step36 * (i + 0.5));
        s_imdctWindow[3][i] = (float)stop;
    }
    for (int set = 0; set < 6; ++set) {
        const int16_t * sb = s_sfbShort[set];
        for (int b = 0; b < 13; ++b) {
            int width = sb[b + 1] - sb[b];
            for (int w = 0; w < 3; ++w) {
                for (int j = 0; j < width; ++j) {
                    int source = 3 * sb[b] + w * width + j;
                    int f = sb[b] + j;
                    s_reorder[set][source] = (uint16_t)((f / 6) * 18 + w * 6 + f % 6);
                }
            }
        }
    }
    for (int i = 0; i < 8; ++i) {
        double c = s_aliasC[i];
        double root = std::sqrt(1.0 + c * c);
        s_aliasCs[i] = (float)(1.0 / root);
        s_aliasCa[i] = (float)(c / root);
    }
}

void Mp3DecodeShutdown () {
    MemFree(s_pow43);
    s_pow43 = nullptr;
}

uint32_t Mp3ReadInput (Mp3Stream * mp, void * dst, uint32_t count, int64_t position) {
    if (position != -1)
        mp->m_readPos = (uint32_t)std::min<int64_t>(position, mp->m_dataBytes);
    uint32_t left = mp->m_dataBytes - std::min(mp->m_readPos, mp->m_dataBytes);
    uint32_t n = std::min(count, left);
    memcpy(dst, mp->m_data + mp->m_readPos, n);
    mp->m_readPos += n;
    return n;
}

int Mp3FindHeader (Mp3Stream * mp, int64_t startOffset) {
    mp->m_produced = 0;
    if (startOffset != -1)
        mp->m_searchPos = (uint32_t)startOffset;
    const uint64_t begin = mp->m_searchPos;
    uint32_t window = 0;
    int have = 0;
    for (;;) {
        if (mp->m_searchPos > begin + 4096)
            return 0;
        uint8_t byte;
        if (!Mp3ReadInput(mp, &byte, 1, mp->m_searchPos))
            return 0;
        ++mp->m_searchPos;
        window = window << 8 | byte;
        if (++have < 4 || (window >> 21) != 0x7FF)
            continue;
        Mp3Header h;
        h.mpeg25 = !((window >> 20) & 1);
        h.id = (window >> 19) & 1;
        h.layer = (window >> 17) & 3;
        h.protection = (window >> 16) & 1;
        h.bitRateIndex = (window >> 12) & 15;
        h.sampleRateIndex = (window >> 10) & 3;
        h.padding = (window >> 9) & 1;
        h.privateBit = (window >> 8) & 1;
        h.mode = (window >> 6) & 3;
        h.modeExtension = (window >> 4) & 3;
        h.copyright = (window >> 3) & 1;
        h.original = (window >> 2) & 1;
        h.emphasis = window & 3;
        if (h.layer != 1 || h.bitRateIndex == 15 || h.sampleRateIndex == 3)
            continue;
        Mp3RefHeader & ref = mp->m_ref;
        if (ref.set) {
            // A change of version, rate or channel count is a false sync:
            // the stream's format was fixed by its first frame.
            if (h.id != ref.id || h.mpeg25 != ref.mpeg25 || h.sampleRateIndex != ref.sampleRateIndex || (h.mode == 3) != (ref.mode == 3))
                continue;
        } else {
            ref = { 1, h.id, h.mpeg25, h.layer, h.protection, h.sampleRateIndex, h.mode, h.copyright, h.original };
        }
        mp->m_header = h;
        mp->m_headerBytes[0] = (uint8_t)(window >> 24);
        mp->m_headerBytes[1] = (uint8_t)(window >> 16);
        mp->m_headerBytes[2] = (uint8_t)(window >> 8);
        mp->m_headerBytes[3] = (uint8_t)window;
        mp->m_headerByteCount = 4;
        mp->m_headerBitPos = 32;
        if (!h.protection) {
            if (Mp3ReadInput(mp, mp->m_headerBytes + 4, 2, mp->m_searchPos) < 2)
                return 0;
            mp->m_searchPos += 2;
            mp->m_headerBitPos += 16;
            mp->m_headerByteCount = 6;
        }
        mp->m_frameDecoder = Mp3DecodeFrame;
        mp->m_sideInfoReader = Mp3ReadSideInfo;
        return Mp3ReadSideInfo(mp);
    }
}

int Mp3ReadSideInfo (Mp3Stream * mp) {
    const Mp3Header & h = mp->m_header;
    bool mono = h.mode == 3;
    int bytes = h.id ? (mono ? 17 : 32) : (mono ? 9 : 17);
    mp->m_sideInfoBytes = bytes;
    uint8_t * side = mp->m_headerBytes + mp->m_headerByteCount;
    memset(side, 0, sizeof(mp->m_headerBytes) - mp->m_headerByteCount);
    if (Mp3ReadInput(mp, side, bytes, mp->m_searchPos) < (uint32_t)bytes)
        return 0;
    mp->m_searchPos += bytes;
    mp->m_channels = mono ? 1 : 2;
    mp->m_granules = h.id ? 2 : 1;

    const uint8_t * buffer = mp->m_headerBytes;
    int32_t * pos = &mp->m_headerBitPos;
    const int32_t limit = sizeof(mp->m_headerBytes);
    auto get = [&] (int n) { return (int32_t)Mp3GetBits(buffer, pos, n, limit); };
    Mp3SideInfo & si = mp->m_side;
    if (h.id) {
        si.mainDataBegin = get(9);
        get(mono ? 5 : 3);
        for (int ch = 0; ch < mp->m_channels; ++ch)
            for (int g = 0; g < 4; ++g)
                si.scfsi[ch][g] = get(1);
    } else {
        si.mainDataBegin = get(8);
        get(mono ? 1 : 2);
    }
    for (int gr = 0; gr < mp->m_granules; ++gr) {
        for (int ch = 0; ch < mp->m_channels; ++ch) {
            Mp3GranuleInfo & gi = si.granule[gr][ch];
            gi.part23Length = get(12);
            gi.bigValues = get(9);
            gi.globalGain = get(8);
            gi.scalefacCompress = get(h.id ? 4 : 9);
            gi.windowSwitching = get(1);
            if (gi.windowSwitching) {
                gi.blockType = get(2);
                gi.mixedBlock = get(1);
                gi.tableSelect[0] = get(5);
                gi.tableSelect[1] = get(5);
                gi.tableSelect[2] = 0;
                for (int w = 0; w < 3; ++w)
                    gi.subblockGain[w] = get(3);
                gi.region0Count = 0;
                gi.region1Count = 0;
            } else {
                gi.blockType = 0;
                gi.mixedBlock = 0;
                for (int r = 0; r < 3; ++r)
                    gi.tableSelect[r] = get(5);
                for (int w = 0; w < 3; ++w)
                    gi.subblockGain[w] = 0;
                gi.region0Count = get(4);
                gi.region1Count = get(3);
            }
            gi.preflag = h.id ? get(1) : 0;
            gi.scalefacScale = get(1);
            gi.count1TableSelect = get(1);
        }
    }
    int version = h.id ? 1 : (h.mpeg25 ? 2 : 0);
    mp->m_bitRate = s_bitRates[h.id][h.bitRateIndex] * 1000;
    mp->m_sampleRate = s_sampleRates[version][h.sampleRateIndex];
    mp->m_frameLength = mp->m_bitRate * (h.id ? 144 : 72) / mp->m_sampleRate;
    mp->m_frameMainBytes = std::max(0, mp->m_frameLength + h.padding - bytes - mp->m_headerByteCount);
    return 1;
}

int Mp3DecodeFrame (Mp3Stream * mp) {
    if (mp->m_fill + mp->m_frameMainBytes >= (int32_t)MP3_RESERVOIR_BYTES - 4) {
        memmove(mp->m_reservoir, mp->m_reservoir + 4096, 4096);
        memset(mp->m_reservoir + 4096, 0, 4096);
        mp->m_fill -= 4096;
        mp->m_mainBitPos -= 32768;
    }
    int32_t fillBefore = mp->m_fill;
    uint32_t got = Mp3ReadInput(mp, mp->m_reservoir + fillBefore, mp->m_frameMainBytes, mp->m_searchPos);
    memset(mp->m_reservoir + fillBefore + got, 0, mp->m_frameMainBytes - got);
    mp->m_searchPos += mp->m_frameMainBytes;
    mp->m_fill += mp->m_frameMainBytes;
    mp->m_mainBitPos = (fillBefore - mp->m_side.mainDataBegin) * 8;
    if (mp->m_mainBitPos < 0)
        return 1;

    Mp3Granule g;
    for (int gr = 0; gr < mp->m_granules; ++gr) {
        for (int ch = 0; ch < mp->m_channels; ++ch) {
            Mp3HuffmanDecode(mp, gr, ch, g.quant[ch]);
            Mp3Requantize(mp, gr, ch, g.quant[ch], g.xr[ch]);
        }
        Mp3Stereo(mp, gr, g);
        int limit = 0;
        bool anyShort = false;
        for (int ch = 0; ch < mp->m_channels; ++ch) {
            Mp3AliasReduce(mp, gr, ch, g.fb[ch]);
            anyShort = anyShort || IsShort(mp->m_side.granule[gr][ch]);
            // One subband past the last that holds a value: alias reduction
            // moves part of that subband's top lines into the next one.
            limit = std::max(limit, std::min(32, (mp->m_nonzero[ch] - 1) / 18 + 2));
        }
        if (anyShort)
            limit = 32;
        for (int ch = 0; ch < mp->m_channels; ++ch) {
            FilterBank(mp, gr, ch, limit, g);
            Synthesize(mp, ch, g.out);
        }
        mp->m_produced += 1152 * mp->m_channels;
    }
    return 1;
}
