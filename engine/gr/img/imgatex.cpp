// ATEX and ATTX texture files: the levels of one block-compressed image,
// each reordered so that like words stand together and shortened by the
// level codings (fully transparent DXT1 blocks, uniform alpha halves and
// solid colour halves stand as runs in a bit stream).
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

#include <algorithm>

namespace {

constexpr uint32_t ATEX_HEADER_BYTES = 12;
constexpr uint32_t ATEX_RECORD_HEAD = 8;
constexpr uint32_t ATEX_CODINGS_LIMIT = 32;
constexpr uint32_t ATEX_MAX_RUN = 18;
constexpr uint32_t TERRAIN_SIDE = 256;
constexpr uint32_t TERRAIN_BLOCKS = 64;

bool IsMagic (const uint8_t * d, const char magic[4]) {
    return MemCompare(d, magic, 4) == 0;
}

// The head of a level record: the record's size with this head, and the
// codings its data begins with.
struct AtexLevel {
    uint32_t bytes;
    uint32_t codings;
};

AtexLevel LevelAt (const uint8_t * head) {
    return { ImgRead32(head), ImgRead32(head + 4) };
}

void LevelPut (uint8_t * head, const AtexLevel & level) {
    ImgWrite32(head, level.bytes);
    ImgWrite32(head + 4, level.codings);
}

//----------------------------------------------------------------------------
// Block layout of a format in level memory
//----------------------------------------------------------------------------

struct AtexBlocks {
    uint32_t * words;
    uint32_t count;
    uint32_t wordsPerBlock;
    bool first; // an alpha (or normal-map) first half
    bool color; // a colour half, after the first half
    uint32_t * alphaDone;
    uint32_t * colorDone;

    uint32_t * First (uint32_t i) const { return words + (size_t)i * wordsPerBlock; }
    uint32_t * Color (uint32_t i) const { return words + (size_t)i * wordsPerBlock + (first ? 2 : 0); }
};

void LayoutOf (uint32_t format, bool * first, bool * color) {
    uint32_t cls = ImgFmtClassify(format);
    *first = (cls & (IMG_FMT_ALPHA_FULL | IMG_FMT_NORMAL_MAP)) || format == GR_FORMAT_DXTL;
    *color = (cls & (IMG_FMT_COLOR | IMG_FMT_NORMAL_MAP)) != 0;
}

uint32_t BlockCount (const Coord2u & d) {
    return ((d.x + DXT_BLOCK_CX - 1) / DXT_BLOCK_CX) * ((d.y + DXT_BLOCK_CY - 1) / DXT_BLOCK_CY);
}

bool MaskTest (const uint32_t * mask, uint32_t i) {
    return (mask[i >> 5] >> (i & 31)) & 1;
}
void MaskSet (uint32_t * mask, uint32_t i) {
    mask[i >> 5] |= 1u << (i & 31);
}

bool IsTerrainLevel (uint32_t format, const Coord2u & d) {
    return d.x == TERRAIN_SIDE && d.y == TERRAIN_SIDE && (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3);
}

bool IsBorder (uint32_t v) {
    return (TERRAIN_BORDERS >> (v & 31)) & 1;
}

void MarkBorders (const AtexBlocks & b) {
    for (uint32_t i = 0; i < b.count; ++i) {
        if (IsBorder(i % TERRAIN_BLOCKS) || IsBorder(i / TERRAIN_BLOCKS)) {
            MaskSet(b.alphaDone, i);
            MaskSet(b.colorDone, i);
        }
    }
}

//----------------------------------------------------------------------------
// Bit stream: most significant bit first in little-endian 32-bit words
//----------------------------------------------------------------------------

struct AtexBitWriter {
    uint8_t * cur;
    const uint8_t * end;
    uint32_t word;
    uint32_t freeBits;
};

void BitWriterStart (AtexBitWriter * w, uint8_t * at, const uint8_t * end) {
    w->cur = at;
    w->end = end;
    w->word = 0;
    w->freeBits = 32;
}

void BitWriterStore (AtexBitWriter * w) {
    if (w->end - w->cur >= 4) {
        ImgWrite32(w->cur, w->word);
        w->cur += 4;
    }
    w->word = 0;
    w->freeBits = 32;
}

// bitCount <= 24.
void BitWrite (AtexBitWriter * w, uint32_t value, uint32_t bitCount) {
    while (bitCount) {
        if (bitCount <= w->freeBits) {
            w->freeBits -= bitCount;
            w->word |= value << w->freeBits;
            bitCount = 0;
        } else {
            uint32_t k = w->freeBits;
            bitCount -= k;
            w->word |= value >> bitCount;
            value &= (1u << bitCount) - 1;
            w->freeBits = 0;
        }
        if (!w->freeBits)
            BitWriterStore(w);
    }
}

void BitWriterFlush (AtexBitWriter * w) {
    if (w->freeBits < 32)
        BitWriterStore(w);
}

struct AtexBitReader {
    const uint8_t * cur;
    const uint8_t * end;
    uint64_t rack; // the next bits, left-aligned
    uint32_t rackBits;
    uint32_t consumed;
};

void BitReaderFill (AtexBitReader * r) {
    while (r->rackBits <= 32) {
        uint32_t word = 0;
        if (r->cur < r->end) {
            word = ImgRead32(r->cur);
            r->cur += 4;
        }
        r->rack |= (uint64_t)word << (32 - r->rackBits);
        r->rackBits += 32;
    }
}

// The stream holds the whole words of bytes; past them it reads 0 bits.
void BitReaderStart (AtexBitReader * r, const uint8_t * data, uint32_t bytes) {
    r->cur = data;
    r->end = data + (bytes & ~3u);
    r->rack = 0;
    r->rackBits = 0;
    r->consumed = 0;
    BitReaderFill(r);
}

uint32_t BitPeek (const AtexBitReader * r, uint32_t bitCount) {
    return (uint32_t)(r->rack >> (64 - bitCount));
}

void BitConsume (AtexBitReader * r, uint32_t bitCount) {
    r->rack <<= bitCount;
    r->rackBits -= bitCount;
    r->consumed += bitCount;
    BitReaderFill(r);
}

// bitCount 1..24.
uint32_t BitRead (AtexBitReader * r, uint32_t bitCount) {
    uint32_t v = BitPeek(r, bitCount);
    BitConsume(r, bitCount);
    return v;
}

//----------------------------------------------------------------------------
// Run and class codes
//----------------------------------------------------------------------------

uint32_t RunCodeBits (uint32_t length) {
    return length == 1 ? 1 : length == ATEX_MAX_RUN ? 2
                                                    : 6;
}

void WriteRunCode (AtexBitWriter * w, uint32_t length) {
    if (length == 1)
        BitWrite(w, 1, 1);
    else if (length == ATEX_MAX_RUN)
        BitWrite(w, 1, 2);
    else
        BitWrite(w, 17 - length, 6);
}

struct RunCode {
    uint8_t bits;
    uint8_t length;
};

struct RunTable {
    RunCode entries[64];
    constexpr RunTable()
        : entries() {
        for (uint32_t v = 0; v < 64; ++v) {
            if (v & 0x20)
                entries[v] = { 1, 1 };
            else if (v & 0x10)
                entries[v] = { 2, ATEX_MAX_RUN };
            else
                entries[v] = { 6, (uint8_t)(17 - v) };
        }
    }
};
constexpr RunTable s_runTable;

uint32_t ReadRunCode (AtexBitReader * r) {
    const RunCode & c = s_runTable.entries[BitPeek(r, 6)];
    BitConsume(r, c.bits);
    return c.length;
}

// Transparent and colour codings have classes 0 and 1 (one bit); the alpha
// codings 0 (bit 0), 1 (bits 1 0) and 2 (bits 1 1).
uint32_t ClassBits (uint32_t cls, bool threeClasses) {
    return threeClasses && cls ? 2 : 1;
}

void WriteClass (AtexBitWriter * w, uint32_t cls, bool threeClasses) {
    if (threeClasses && cls)
        BitWrite(w, cls == 1 ? 2 : 3, 2);
    else
        BitWrite(w, cls, 1);
}

uint32_t ReadClass (AtexBitReader * r, bool threeClasses) {
    if (!BitRead(r, 1))
        return 0;
    return threeClasses ? 1 + BitRead(r, 1) : 1;
}

// Walks the blocks not in settled as runs of at most 18 blocks of one
// class, calling onRun(length, class) for each.
template <class FClass, class FRun>
void WalkRuns (const uint32_t * settled, uint32_t count, FClass classOf, FRun onRun) {
    uint32_t length = 0, current = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (MaskTest(settled, i))
            continue;
        uint32_t cls = classOf(i);
        if (length && (cls != current || length == ATEX_MAX_RUN)) {
            onRun(length, current);
            length = 0;
        }
        current = cls;
        ++length;
    }
    if (length)
        onRun(length, current);
}

// The common writer: costs the runs, and when they are cheaper than the
// halves they remove writes the value and the runs and calls settle(i) for
// every coded block. Returns whether the coding is used.
template <class FClass, class FSettle>
bool EncodeRuns (AtexBitWriter * w, const uint32_t * settled, uint32_t count, bool threeClasses, uint32_t value, uint32_t valueBits, FClass classOf, FSettle settle) {
    uint64_t cost = valueBits, savings = 0;
    WalkRuns(settled, count, classOf, [&] (uint32_t length, uint32_t cls) {
        cost += RunCodeBits(length) + ClassBits(cls, threeClasses);
        if (cls)
            savings += 64 * (uint64_t)length;
    });
    if (cost >= savings)
        return false;
    if (valueBits)
        BitWrite(w, value, valueBits);
    WalkRuns(settled, count, classOf, [&] (uint32_t length, uint32_t cls) {
        WriteRunCode(w, length);
        WriteClass(w, cls, threeClasses);
    });
    for (uint32_t i = 0; i < count; ++i) {
        if (!MaskTest(settled, i) && classOf(i))
            settle(i);
    }
    return true;
}

// The common reader: runs over the blocks not in settled; a run never
// passes the last block.
template <class FApply>
void DecodeRuns (AtexBitReader * r, const uint32_t * settled, uint32_t count, bool threeClasses, FApply apply) {
    uint32_t i = 0;
    while (i < count) {
        uint32_t length = ReadRunCode(r);
        uint32_t cls = ReadClass(r, threeClasses);
        for (uint32_t k = 0; k < length && i < count; ++i) {
            if (MaskTest(settled, i))
                continue;
            if (cls)
                apply(i, cls);
            ++k;
        }
        while (i < count && MaskTest(settled, i))
            ++i;
    }
}

//----------------------------------------------------------------------------
// Uniform halves
//----------------------------------------------------------------------------

bool IsTransparentDxt1 (const uint32_t * color) {
    uint32_t c0 = color[0] & 0xFFFF, c1 = color[0] >> 16;
    return c1 >= c0 && color[1] == 0xFFFFFFFF;
}

uint64_t Half64 (const uint32_t * half) {
    return half[0] | (uint64_t)half[1] << 32;
}

// The 4-bit value of a uniform explicit alpha half, or -1.
int UniformExplicitAlpha (const uint32_t * half) {
    uint64_t v = Half64(half);
    uint64_t nibble = v & 0xF;
    return v == nibble * 0x1111111111111111ull ? (int)nibble : -1;
}

constexpr uint64_t INTERP_INDEX_ONES = 0x249249249249ull;

bool ImgAtexIsUniformInterpAlpha (const uint8_t * half) {
    uint64_t v = ImgDxtInterpIndices(half);
    return v == (v & 7) * INTERP_INDEX_ONES;
}

uint32_t ImgDxtInterpAlphaOfTexel0 (const uint8_t * half) {
    uint32_t a0 = half[0], a1 = half[1];
    uint32_t k = half[2] & 7;
    if (k == 0)
        return a0;
    if (k == 1)
        return a1;
    if (a0 > a1)
        return ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    if (k == 6)
        return 0;
    if (k == 7)
        return 255;
    return ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
}

// The colour of texel 0 with its alpha (0 for the transparent entry).
uint32_t ImgDxtColorOfTexel0 (const uint32_t * color) {
    uint32_t palette[4];
    ImgDxtColorPalette(palette, (uint16_t)(color[0] & 0xFFFF), (uint16_t)(color[0] >> 16));
    return palette[color[1] & 3];
}

// Whether a colour half shows one opaque colour; *colour receives it.
bool IsSolidColor (const uint32_t * color, uint32_t * value) {
    uint32_t idx = color[1];
    if (idx != 0 && idx != 0x55555555 && idx != 0xAAAAAAAA && idx != 0xFFFFFFFF)
        return false;
    uint32_t c = ImgDxtColorOfTexel0(color);
    if (ImgA(c) != 0xFF)
        return false;
    *value = c;
    return true;
}

void SolidColorWords (uint32_t words[2], uint32_t color, bool threeColor) {
    uint8_t half[8];
    ImgDxtSolidColorBlock(half, color & 0xFFFFFF, threeColor);
    words[0] = ImgRead32(half);
    words[1] = ImgRead32(half + 4);
}

// The alpha value most often met among uniform non-zero halves, the first
// to reach the highest count winning a tie; 0 when there is none.
template <class FValue>
uint32_t ChooseAlpha (const AtexBlocks & b, uint32_t limit, FValue valueOf) {
    uint32_t counts[256] = {};
    uint32_t best = 0, bestCount = 0;
    for (uint32_t i = 0; i < b.count; ++i) {
        if (MaskTest(b.alphaDone, i))
            continue;
        int v = valueOf(i);
        if (v <= 0 || (uint32_t)v >= limit)
            continue;
        if (++counts[v] > bestCount) {
            bestCount = counts[v];
            best = (uint32_t)v;
        }
    }
    return best;
}

} // namespace

//============================================================================
// Codings
//============================================================================

namespace {

bool ImgAtexEncodeTransparent (uint32_t * codings, AtexBitWriter * w, const AtexBlocks & b) {
    bool used = EncodeRuns(
        w, b.colorDone, b.count, false, 0, 0, [&] (uint32_t i) { return IsTransparentDxt1(b.Color(i)) ? 1u : 0u; },
        [&] (uint32_t i) {
            MaskSet(b.alphaDone, i);
            MaskSet(b.colorDone, i);
        });
    if (used)
        *codings |= ATEX_CODE_TRANSPARENT;
    return used;
}

void ImgAtexDecodeTransparent (AtexBitReader * r, const AtexBlocks & b) {
    DecodeRuns(r, b.colorDone, b.count, false, [&] (uint32_t i, uint32_t) {
        uint32_t * c = b.Color(i);
        c[0] = 0xFFFFFFFE;
        c[1] = 0xFFFFFFFF;
        MaskSet(b.alphaDone, i);
        MaskSet(b.colorDone, i);
    });
}

bool ImgAtexEncodeExplicitAlpha (uint32_t * codings, AtexBitWriter * w, const AtexBlocks & b) {
    auto valueOf = [&] (uint32_t i) { return UniformExplicitAlpha(b.First(i)); };
    uint32_t best = ChooseAlpha(b, 16, valueOf);
    bool used = EncodeRuns(
        w, b.alphaDone, b.count, true, best, 4,
        [&] (uint32_t i) {
            int v = valueOf(i);
            return v == 0 ? 1u : (best && v == (int)best) ? 2u
                                                          : 0u;
        },
        [&] (uint32_t i) { MaskSet(b.alphaDone, i); });
    if (used)
        *codings |= ATEX_CODE_EXPLICIT_ALPHA;
    return used;
}

void ImgAtexDecodeExplicitAlpha (AtexBitReader * r, const AtexBlocks & b) {
    uint32_t best = BitRead(r, 4);
    uint32_t fill = best * 0x11111111u;
    DecodeRuns(r, b.alphaDone, b.count, true, [&] (uint32_t i, uint32_t cls) {
        uint32_t * h = b.First(i);
        h[0] = h[1] = cls == 1 ? 0 : fill;
        MaskSet(b.alphaDone, i);
    });
}

bool ImgAtexEncodeInterpAlpha (uint32_t * codings, AtexBitWriter * w, const AtexBlocks & b) {
    auto valueOf = [&] (uint32_t i) {
        const uint8_t * h = reinterpret_cast<const uint8_t *>(b.First(i));
        return ImgAtexIsUniformInterpAlpha(h) ? (int)ImgDxtInterpAlphaOfTexel0(h) : -1;
    };
    uint32_t best = ChooseAlpha(b, 256, valueOf);
    bool used = EncodeRuns(
        w, b.alphaDone, b.count, true, best, 8,
        [&] (uint32_t i) {
            int v = valueOf(i);
            return v == 0 ? 1u : (best && v == (int)best) ? 2u
                                                          : 0u;
        },
        [&] (uint32_t i) { MaskSet(b.alphaDone, i); });
    if (used)
        *codings |= ATEX_CODE_INTERP_ALPHA;
    return used;
}

void ImgAtexDecodeInterpAlpha (AtexBitReader * r, const AtexBlocks & b) {
    uint32_t best = BitRead(r, 8);
    DecodeRuns(r, b.alphaDone, b.count, true, [&] (uint32_t i, uint32_t cls) {
        uint32_t * h = b.First(i);
        h[0] = cls == 1 ? 0 : best | best << 8;
        h[1] = 0;
        MaskSet(b.alphaDone, i);
    });
}

bool ImgAtexEncodeColor (uint32_t * codings, AtexBitWriter * w, const AtexBlocks & b, bool threeColor) {
    // The most frequent solid colour, the smallest of the most frequent.
    uint32_t * colors = static_cast<uint32_t *>(ALLOC(b.count * (unsigned)sizeof(uint32_t) + 4));
    uint32_t n = 0;
    for (uint32_t i = 0; i < b.count; ++i) {
        uint32_t c;
        if (!MaskTest(b.colorDone, i) && IsSolidColor(b.Color(i), &c))
            colors[n++] = c & 0xFFFFFF;
    }
    if (!n) {
        MemFree(colors);
        return false;
    }
    std::sort(colors, colors + n);
    uint32_t frequent = colors[0], bestRun = 0;
    for (uint32_t i = 0; i < n;) {
        uint32_t j = i;
        while (j < n && colors[j] == colors[i])
            ++j;
        if (j - i > bestRun) {
            bestRun = j - i;
            frequent = colors[i];
        }
        i = j;
    }
    MemFree(colors);

    // The value written: the first colour that its own solid block shows
    // again exactly.
    uint32_t value = frequent;
    for (unsigned step = 0; step < 16; ++step) {
        uint32_t words[2];
        SolidColorWords(words, value, threeColor);
        uint32_t shown = ImgDxtColorOfTexel0(words) & 0xFFFFFF;
        if (shown == value)
            break;
        value = shown;
    }

    bool used = EncodeRuns(
        w, b.colorDone, b.count, false, value, 24,
        [&] (uint32_t i) {
            uint32_t c;
            return IsSolidColor(b.Color(i), &c) && (c & 0xFFFFFF) == frequent ? 1u : 0u;
        },
        [&] (uint32_t i) { MaskSet(b.colorDone, i); });
    if (used)
        *codings |= ATEX_CODE_COLOR;
    return used;
}

void ImgAtexDecodeColor (AtexBitReader * r, const AtexBlocks & b, bool threeColor) {
    uint32_t words[2];
    SolidColorWords(words, BitRead(r, 24), threeColor);
    DecodeRuns(r, b.colorDone, b.count, false, [&] (uint32_t i, uint32_t) {
        uint32_t * c = b.Color(i);
        c[0] = words[0];
        c[1] = words[1];
        MaskSet(b.colorDone, i);
    });
}

bool IsInterpAlphaFormat (uint32_t format) {
    return format == GR_FORMAT_DXT4 || format == GR_FORMAT_DXT5 || format == GR_FORMAT_DXTA || format == GR_FORMAT_DXTL;
}

bool IsExplicitAlphaFormat (uint32_t format) {
    return format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3;
}

uint32_t ReverseNibblesInRows (uint32_t w) {
    uint32_t r = 0;
    for (uint32_t row = 0; row < 2; ++row) {
        uint32_t h = (w >> (16 * row)) & 0xFFFF;
        uint32_t m = ((h & 0xF) << 12) | ((h & 0xF0) << 4) | ((h >> 4) & 0xF0) | (h >> 12);
        r |= m << (16 * row);
    }
    return r;
}

uint32_t ReverseIndicesInBytes (uint32_t w) {
    uint32_t r = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t b = (w >> (8 * k)) & 0xFF;
        uint32_t m = ((b & 3) << 6) | ((b & 0xC) << 2) | ((b >> 2) & 0xC) | (b >> 6);
        r |= m << (8 * k);
    }
    return r;
}

uint32_t SwapRows (uint32_t w) {
    return (w << 16) | (w >> 16);
}

uint32_t ReverseBytes (uint32_t w) {
    return (w << 24) | ((w & 0xFF00) << 8) | ((w >> 8) & 0xFF00) | (w >> 24);
}

} // namespace

void ImgAtexRebuildBorders (void * level) {
    uint32_t * blocks = static_cast<uint32_t *>(level);
    for (uint32_t i = 0; i < TERRAIN_BLOCKS * TERRAIN_BLOCKS; ++i) {
        uint32_t x = i % TERRAIN_BLOCKS, y = i / TERRAIN_BLOCKS;
        bool bx = IsBorder(x), by = IsBorder(y);
        if (!bx && !by)
            continue;
        uint32_t sx = bx ? x ^ 3 : x, sy = by ? y ^ 3 : y;
        const uint32_t * s = blocks + 4 * (sy * TERRAIN_BLOCKS + sx);
        uint32_t a0 = s[0], a1 = s[1], ends = s[2], idx = s[3];
        if (bx) {
            a0 = ReverseNibblesInRows(a0);
            a1 = ReverseNibblesInRows(a1);
            idx = ReverseIndicesInBytes(idx);
        }
        if (by) {
            uint32_t t = SwapRows(a0);
            a0 = SwapRows(a1);
            a1 = t;
            idx = ReverseBytes(idx);
        }
        uint32_t * d = blocks + 4 * i;
        d[0] = a0;
        d[1] = a1;
        d[2] = ends;
        d[3] = idx;
    }
}

bool ImgAtexDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < 20 || (!IsMagic(d, "ATEX") && !IsMagic(d, "ATTX")))
        return false;
    uint32_t f = GR_FORMATS;
    for (uint32_t i = 0; i < 8; ++i) {
        if (IsMagic(d + 4, g_imgBlockFourCCs[i]))
            f = GR_FORMAT_DXT1 + i;
    }
    if (f >= GR_FORMATS)
        return false;
    Coord2u dm = { ImgRead16(d + 8), ImgRead16(d + 10) };
    if (!ImgFileDimsAllowed(dm))
        return false;
    uint32_t offset = ATEX_HEADER_BYTES, n = 0;
    while (offset != bytes) {
        if (!(dm.x >> n) && !(dm.y >> n))
            break;
        uint32_t remaining = bytes - offset;
        if (remaining < ATEX_RECORD_HEAD)
            return false;
        AtexLevel level = LevelAt(d + offset);
        // Compared with what remains, so a record near 4 GiB cannot wrap.
        if (level.bytes <= ATEX_RECORD_HEAD || level.bytes > remaining)
            return false;
        if (level.codings >= ATEX_CODINGS_LIMIT)
            return false;
        offset += level.bytes;
        ++n;
    }
    if (format)
        *format = f;
    if (dims)
        *dims = dm;
    if (levels)
        *levels = n;
    return true;
}

uint32_t ImgAtexRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    ASSERT(!palette);
    const uint8_t * d = static_cast<const uint8_t *>(data);
    AtexBlocks b;
    LayoutOf(format, &b.first, &b.color);
    b.wordsPerBlock = (b.first ? 2 : 0) + (b.color ? 2 : 0);
    uint32_t maskWords = (BlockCount(ImgLevelDims(dims, 0)) + 31) / 32;
    uint32_t * masks = static_cast<uint32_t *>(ALLOC(2 * maskWords * (unsigned)sizeof(uint32_t)));
    b.alphaDone = masks;
    b.colorDone = masks + maskWords;

    uint32_t offset = ATEX_HEADER_BYTES;
    for (uint32_t level = 0; level < levels; ++level) {
        // The bounds the detector tested, tested again.
        if (offset > bytes || bytes - offset < ATEX_RECORD_HEAD)
            break;
        AtexLevel record = LevelAt(d + offset);
        uint32_t recordBytes = record.bytes;
        if (recordBytes <= ATEX_RECORD_HEAD || recordBytes > bytes - offset)
            break;
        uint32_t codings = record.codings;
        const uint8_t * levelData = d + offset + ATEX_RECORD_HEAD;
        uint32_t dataBytes = recordBytes - ATEX_RECORD_HEAD;

        Coord2u ld = ImgLevelDims(dims, level);
        b.words = static_cast<uint32_t *>(bits[level]);
        b.count = BlockCount(ld);
        uint32_t words = (b.count + 31) / 32;
        MemZero(b.alphaDone, words * sizeof(uint32_t));
        MemZero(b.colorDone, words * sizeof(uint32_t));

        uint64_t rawStart = 0;
        bool borders = (codings & ATEX_CODE_TERRAIN_BORDERS) && IsTerrainLevel(format, ld);
        if (codings) {
            AtexBitReader r;
            BitReaderStart(&r, levelData, dataBytes);
            if (borders)
                MarkBorders(b);
            if ((codings & ATEX_CODE_TRANSPARENT) && format == GR_FORMAT_DXT1)
                ImgAtexDecodeTransparent(&r, b);
            if ((codings & ATEX_CODE_EXPLICIT_ALPHA) && IsExplicitAlphaFormat(format))
                ImgAtexDecodeExplicitAlpha(&r, b);
            if ((codings & ATEX_CODE_INTERP_ALPHA) && IsInterpAlphaFormat(format))
                ImgAtexDecodeInterpAlpha(&r, b);
            if ((codings & ATEX_CODE_COLOR) && b.color)
                ImgAtexDecodeColor(&r, b, format == GR_FORMAT_DXT1);
            rawStart = 4 * (((uint64_t)r.consumed + 31) / 32);
        }

        // The raw parts: whole words from the raw start to the record's
        // end; a start past the record leaves no raw words.
        uint32_t rawWords = rawStart <= dataBytes ? (uint32_t)((dataBytes - rawStart) / 4) : 0;
        const uint8_t * raw = levelData + (rawStart <= dataBytes ? rawStart : 0);
        uint32_t next = 0;
        auto word = [&] () { return next < rawWords ? ImgRead32(raw + 4 * next++) : 0u; };
        if (b.first) {
            for (uint32_t i = 0; i < b.count; ++i) {
                if (MaskTest(b.alphaDone, i))
                    continue;
                uint32_t * h = b.First(i);
                h[0] = word();
                h[1] = word();
            }
        }
        if (b.color) {
            for (uint32_t i = 0; i < b.count; ++i) {
                if (!MaskTest(b.colorDone, i))
                    b.Color(i)[0] = word();
            }
            for (uint32_t i = 0; i < b.count; ++i) {
                if (!MaskTest(b.colorDone, i))
                    b.Color(i)[1] = word();
            }
        }
        if (borders)
            ImgAtexRebuildBorders(bits[level]);
        offset += recordBytes;
    }
    MemFree(masks);
    return 0;
}

bool ImgAtexEncodeLevels (const void * const bits[], uint32_t format, const Coord2u & dims, uint32_t levels, const char magic[4], ImgByteArray * out) {
    if (format >= GR_FORMATS || !(ImgFmtClassify(format) & IMG_FMT_COMPRESSED) || dims.x >= 65536 || dims.y >= 65536 || !levels)
        return false;
    uint32_t bitCount = ImgFmtGetBitCount(format);
    const Coord2u block = { DXT_BLOCK_CX, DXT_BLOCK_CY };
    uint64_t total = ATEX_HEADER_BYTES;
    for (uint32_t i = 0; i < levels; ++i)
        total += ATEX_RECORD_HEAD + ImgCalcLevelSize64(bitCount, block, dims, i);
    ASSERT(total <= IMG_MAX_BYTES);
    out->ArraySetCount((unsigned)total);
    uint8_t * start = out->Ptr();
    const uint8_t * end = start + total;
    MemCopy(start, magic, 4);
    MemCopy(start + 4, g_imgBlockFourCCs[format - GR_FORMAT_DXT1], 4);
    ImgWrite16(start + 8, dims.x);
    ImgWrite16(start + 10, dims.y);

    AtexBlocks b;
    LayoutOf(format, &b.first, &b.color);
    b.wordsPerBlock = (b.first ? 2 : 0) + (b.color ? 2 : 0);
    uint32_t maskWords = (BlockCount(ImgLevelDims(dims, 0)) + 31) / 32;
    uint32_t * masks = static_cast<uint32_t *>(ALLOC(2 * maskWords * (unsigned)sizeof(uint32_t)));
    b.alphaDone = masks;
    b.colorDone = masks + maskWords;
    bool terrain = MemCompare(magic, "ATTX", 4) == 0;

    uint8_t * pos = start + ATEX_HEADER_BYTES;
    for (uint32_t level = 0; level < levels; ++level) {
        Coord2u ld = ImgLevelDims(dims, level);
        b.words = const_cast<uint32_t *>(static_cast<const uint32_t *>(bits[level]));
        b.count = BlockCount(ld);
        uint32_t words = (b.count + 31) / 32;
        MemZero(b.alphaDone, words * sizeof(uint32_t));
        MemZero(b.colorDone, words * sizeof(uint32_t));

        uint8_t * head = pos;
        uint32_t codings = 0;
        AtexBitWriter w;
        BitWriterStart(&w, head + ATEX_RECORD_HEAD, end);
        if (terrain && level == 0 && IsTerrainLevel(format, ld)) {
            codings |= ATEX_CODE_TERRAIN_BORDERS;
            MarkBorders(b);
        }
        if (b.color && !b.first && format != GR_FORMAT_DXTL)
            ImgAtexEncodeTransparent(&codings, &w, b);
        if (IsExplicitAlphaFormat(format))
            ImgAtexEncodeExplicitAlpha(&codings, &w, b);
        if (IsInterpAlphaFormat(format))
            ImgAtexEncodeInterpAlpha(&codings, &w, b);
        if (b.color)
            ImgAtexEncodeColor(&codings, &w, b, format == GR_FORMAT_DXT1);
        BitWriterFlush(&w);

        uint32_t rawWords = 0;
        for (uint32_t i = 0; i < b.count; ++i) {
            if (b.first && !MaskTest(b.alphaDone, i))
                rawWords += 2;
            if (b.color && !MaskTest(b.colorDone, i))
                rawWords += 2;
        }
        uint8_t * p = w.cur;
        ASSERT((uint64_t)(end - p) >= 4 * (uint64_t)rawWords);
        if (b.first) {
            for (uint32_t i = 0; i < b.count; ++i) {
                if (MaskTest(b.alphaDone, i))
                    continue;
                const uint32_t * h = b.First(i);
                ImgWrite32(p, h[0]);
                ImgWrite32(p + 4, h[1]);
                p += 8;
            }
        }
        if (b.color) {
            for (uint32_t k = 0; k < 2; ++k) {
                for (uint32_t i = 0; i < b.count; ++i) {
                    if (MaskTest(b.colorDone, i))
                        continue;
                    ImgWrite32(p, b.Color(i)[k]);
                    p += 4;
                }
            }
        }
        uint32_t recordBytes = (uint32_t)(p - head);
        // The codings' cost tests keep every record within the raw level.
        if (!(recordBytes <= 2 * sizeof(uint32_t) + ImgCalcLevelSize(bitCount, Coord2u{ DXT_BLOCK_CX, DXT_BLOCK_CY }, dims, level)))
            ErrAssertFailed("levelInfo->bytes <= 2 * sizeof(dword) + ImgCalcLevelSize(bitCount, Coord2u(DXT_BLOCK_CX, DXT_BLOCK_CY), dims, level)", __FILE__, __LINE__);
        LevelPut(head, { recordBytes, codings });
        pos = p;
    }
    MemFree(masks);
    out->ArraySetCount((unsigned)(pos - start));
    return true;
}

bool ImgAtexWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    (void)palette;
    return ImgAtexEncodeLevels(bits, format, dims, levels, "ATEX", out);
}

bool ImgAttxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    (void)palette;
    return ImgAtexEncodeLevels(bits, format, dims, levels, "ATTX", out);
}
