// Conversions that read or write the block formats: block copies, decoders,
// encoders, the blits that keep the destination's colour or alpha, the
// blends into block destinations and the direct transcoders.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

//----------------------------------------------------------------------------
// Pixels of the non-block side
//----------------------------------------------------------------------------

uint32_t BytesOf (uint32_t format) {
    return ImgFmtGetBitCount(format) / 8;
}

void PutPixel (uint8_t * p, uint32_t format, uint32_t c) {
    switch (format) {
        case GR_FORMAT_ARGB8888:
            ImgWrite32(p, c);
            break;
        case GR_FORMAT_ARGB4444:
            ImgWrite16(p, (ImgDn4From8(ImgA(c)) << 12) | (ImgDn4From8(ImgR(c)) << 8) | (ImgDn4From8(ImgG(c)) << 4) | ImgDn4From8(ImgB(c)));
            break;
        case GR_FORMAT_ARGB1555:
            ImgWrite16(p, (ImgA(c) >= 0x80 ? 0x8000 : 0) | (ImgDn5From8(ImgR(c)) << 10) | (ImgDn5From8(ImgG(c)) << 5) | ImgDn5From8(ImgB(c)));
            break;
        case GR_FORMAT_RGB565:
            ImgWrite16(p, ImgTo565(c));
            break;
        case GR_FORMAT_A8:
            p[0] = (uint8_t)ImgA(c);
            break;
        case GR_FORMAT_L8:
            p[0] = (uint8_t)ImgLuminance(c);
            break;
        default:
            FATAL("No valid case for switch variable 'format'");
    }
}

uint32_t GetPixel (const uint8_t * p, uint32_t format) {
    if (format == GR_FORMAT_ARGB4444)
        return ImgFrom4444(ImgRead16(p));
    return ImgRead32(p);
}

// The 16 texels of the block at (bx, by) of a pixel region; texels outside
// dims repeat the last one read before them (first0: 0 before the first).
void Gather (uint32_t texels[16], const uint8_t * source, uint32_t pitch, uint32_t format, uint32_t bx, uint32_t by, const Coord2u * dims) {
    uint32_t bytes = BytesOf(format);
    uint32_t last = 0;
    for (uint32_t j = 0; j < 4; ++j) {
        for (uint32_t i = 0; i < 4; ++i) {
            if (bx + i < dims->x && by + j < dims->y)
                last = GetPixel(source + (by + j) * pitch + (bx + i) * bytes, format);
            texels[4 * j + i] = last;
        }
    }
}

// Writes the texels of the block at (bx, by) that lie inside dims.
void Scatter (uint8_t * dest, uint32_t pitch, uint32_t format, uint32_t bx, uint32_t by, const Coord2u * dims, const uint32_t texels[16]) {
    uint32_t bytes = BytesOf(format);
    for (uint32_t j = 0; j < 4 && by + j < dims->y; ++j) {
        for (uint32_t i = 0; i < 4 && bx + i < dims->x; ++i)
            PutPixel(dest + (by + j) * pitch + (bx + i) * bytes, format, texels[4 * j + i]);
    }
}

bool Inside (uint32_t bx, uint32_t by, uint32_t t, const Coord2u * dims) {
    return bx + (t & 3) < dims->x && by + t / 4 < dims->y;
}

// Walks the blocks of a region: f(blockX, blockY, x, y) with x, y in pixels.
template <class F>
void BlockWalk (const Coord2u * dims, F f) {
    for (uint32_t y = 0, r = 0; y < dims->y; y += 4, ++r) {
        for (uint32_t x = 0, c = 0; x < dims->x; x += 4, ++c)
            f(c, r, x, y);
    }
}

void WriteWords (uint8_t * block, const uint32_t * words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        ImgWrite32(block + 4 * i, words[i]);
}

bool FourColor (const uint8_t * colorHalf) {
    return ImgRead16(colorHalf) > ImgRead16(colorHalf + 2);
}

//----------------------------------------------------------------------------
// Copies, decoders and encoders
//----------------------------------------------------------------------------

template <uint32_t BB>
void BlockCopy (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    uint32_t row = ((dims->x + 3) & ~3u) / 4 * BB;
    uint32_t rows = (dims->y + 3) / 4;
    if (destPitch == row && sourcePitch == row) {
        MemCopy(dest, source, row * rows);
        return;
    }
    for (uint32_t r = 0; r < rows; ++r)
        MemCopy(dest + r * destPitch, source + r * sourcePitch, row);
}

template <uint32_t S, uint32_t D>
void Decode (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    const uint32_t bb = ImgDxtKindOf(S).blockBytes;
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t x, uint32_t y) {
        uint32_t texels[16];
        ImgDxtDecodeFormat(texels, source + r * sourcePitch + c * bb, S);
        Scatter(dest, destPitch, D, x, y, dims, texels);
    });
}

template <uint32_t D>
void Encode (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    const uint32_t bb = ImgDxtKindOf(D).blockBytes;
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t x, uint32_t y) {
        uint32_t texels[16];
        Gather(texels, source, sourcePitch, GR_FORMAT_ARGB8888, x, y, dims);
        ImgDxtEncodeFormat(dest + r * destPitch + c * bb, texels, D);
    });
}

// ARGB 4444 straight to DXT5, each nibble widened first.
void Encode4444 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t x, uint32_t y) {
        uint32_t texels[16];
        Gather(texels, source, sourcePitch, GR_FORMAT_ARGB4444, x, y, dims);
        ImgDxtEncodeFormat(dest + r * destPitch + c * 16, texels, GR_FORMAT_DXT5);
    });
}

//----------------------------------------------------------------------------
// Keeping the destination's colour or alpha
//----------------------------------------------------------------------------

// ARGB 8888 into the alpha half of DXT3 or DXT5; the colour half stays.
template <uint32_t D>
void AlphaOnly (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    ImgDxtKind kind = ImgDxtKindOf(D);
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t x, uint32_t y) {
        uint32_t texels[16], words[4], resultCount;
        Gather(texels, source, sourcePitch, GR_FORMAT_ARGB8888, x, y, dims);
        ImgDxtEncodeBlock(words, &resultCount, texels, kind.alphaEnc, IMG_DXT_COLOR_PLAIN);
        ASSERT(resultCount == 4);
        WriteWords(dest + r * destPitch + c * 16, words, 2);
    });
}

// ARGB 8888 into DXT1 taking only the source's alpha (keepRgb) or only its
// colour (keep alpha).
template <bool KEEP_RGB>
void Dxt1Keep (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t x, uint32_t y) {
        uint8_t * block = dest + r * destPitch + c * 8;
        uint32_t texels[16], src[16], words[4], resultCount;
        ImgDxtDecodeBlock(texels, block, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        Gather(src, source, sourcePitch, GR_FORMAT_ARGB8888, x, y, dims);
        for (unsigned t = 0; t < 16; ++t)
            texels[t] = KEEP_RGB ? (texels[t] & 0xFFFFFF) | (src[t] & 0xFF000000) : (src[t] & 0xFFFFFF) | (texels[t] & 0xFF000000);
        ImgDxtEncodeBlock(words, &resultCount, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        ASSERT(resultCount == 2);
        WriteWords(block, words, 2);
    });
}

void DxtaToDxt3Alpha (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint32_t texels[16] = {}, half[2];
        ImgDxtDecodeInterpAlpha(texels, source + r * sourcePitch + c * 8);
        ImgDxtEncodeExplicitAlpha(half, texels);
        WriteWords(dest + r * destPitch + c * 16, half, 2);
    });
}

void DxtaToDxt5Alpha (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) { MemCopy(dest + r * destPitch + c * 16, source + r * sourcePitch + c * 8, 8); });
}

void DxtaToDxt5 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * block = dest + r * destPitch + c * 16;
        MemCopy(block, source + r * sourcePitch + c * 8, 8);
        ImgWrite32(block + 8, 0xFFFEFFFF);
        ImgWrite32(block + 12, 0);
    });
}

// DXT1 over DXT1: the transparent texels of the source show the
// destination; with keepAlpha the destination's alpha stays as well.
template <bool KEEP_ALPHA>
void Dxt1OverDxt1 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 8;
        const uint8_t * s = source + r * sourcePitch + c * 8;
        bool four = FourColor(s);
        if (!four && ImgRead32(s + 4) == 0xFFFFFFFF)
            return;
        if (four && !KEEP_ALPHA) {
            MemCopy(d, s, 8);
            return;
        }
        uint32_t st[16], dt[16], words[4], resultCount;
        ImgDxtDecodeBlock(st, s, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        ImgDxtDecodeBlock(dt, d, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        uint32_t indices = ImgRead32(s + 4);
        for (unsigned t = 0; t < 16; ++t) {
            bool transparent = !four && ((indices >> (2 * t)) & 3) == 3;
            if (transparent)
                continue;
            dt[t] = KEEP_ALPHA ? (st[t] & 0xFFFFFF) | (dt[t] & 0xFF000000) : st[t];
        }
        ImgDxtEncodeBlock(words, &resultCount, dt, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        WriteWords(d, words, resultCount);
    });
}

//----------------------------------------------------------------------------
// Blends into block destinations
//----------------------------------------------------------------------------

uint32_t SatAdd (uint32_t a, uint32_t b) {
    ASSERT(!(a & ~0xffffff));
    ASSERT(!(b & ~0xffffff));
    uint32_t r = ImgR(a) + ImgR(b), g = ImgG(a) + ImgG(b), bl = ImgB(a) + ImgB(b);
    return ImgArgb(0, r > 255 ? 255 : r, g > 255 ? 255 : g, bl > 255 ? 255 : bl);
}

uint32_t Weighted (uint32_t level, uint32_t c) {
    return ImgArgb(0, g_alphaBlendTable[level][ImgR(c)], g_alphaBlendTable[level][ImgG(c)], g_alphaBlendTable[level][ImgB(c)]);
}

uint32_t Max (uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

// ARGB 8888 (or ARGB 4444) over a block destination, block by block.
template <uint32_t D, uint32_t S, bool KEEP_ALPHA>
void BlendInto (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    ImgDxtKind kind = ImgDxtKindOf(D);
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t x, uint32_t y) {
        uint8_t * block = dest + r * destPitch + c * kind.blockBytes;
        uint32_t texels[16], src[16], words[4], resultCount;
        ImgDxtDecodeBlock(texels, block, kind.alphaEnc, kind.colorMode);
        Gather(src, source, sourcePitch, S, x, y, dims);
        for (unsigned t = 0; t < 16; ++t) {
            if (!Inside(x, y, t, dims))
                continue;
            uint32_t s = src[t], d = texels[t];
            uint32_t level = ImgBlendLevel(ImgA(s));
            uint32_t rgb = ImgArgb(0, ImgBlendChannel(level, ImgR(s), ImgR(d)), ImgBlendChannel(level, ImgG(s), ImgG(d)), ImgBlendChannel(level, ImgB(s), ImgB(d)));
            uint32_t alpha = KEEP_ALPHA ? ImgA(d) : Max(ImgA(s), ImgA(d));
            texels[t] = rgb | (alpha << 24);
        }
        ImgDxtEncodeBlock(words, &resultCount, texels, kind.alphaEnc, kind.colorMode);
        WriteWords(block, words, resultCount);
    });
}

enum SourceClass {
    SOURCE_MIXED,
    SOURCE_OPAQUE,
    SOURCE_TRANSPARENT,
};

SourceClass Classify (const uint8_t * s, uint32_t format) {
    if (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3) {
        uint32_t a = ImgRead32(s), b = ImgRead32(s + 4);
        if (a == 0xFFFFFFFF && b == 0xFFFFFFFF)
            return SOURCE_OPAQUE;
        if (!a && !b)
            return SOURCE_TRANSPARENT;
        return SOURCE_MIXED;
    }
    uint64_t indices = ImgDxtInterpIndices(s);
    const uint64_t ALL7 = 0xFFFFFFFFFFFFull, ALL1 = 0x249249249249ull;
    if ((s[0] == 255 && indices == 0) || (s[0] <= s[1] && indices == ALL7))
        return SOURCE_OPAQUE;
    if ((s[1] == 0 && indices == ALL1) || (s[0] == 0 && indices == 0))
        return SOURCE_TRANSPARENT;
    return SOURCE_MIXED;
}

enum Shortcut {
    SHORT_WHOLE, // copy the whole source block
    SHORT_COLOR, // copy the source colour half, keep the destination alpha half
    SHORT_ALPHA, // copy the source alpha half, keep the destination colour half
    SHORT_TO_DXT1, // the source colour half becomes the DXT1 block
    SHORT_TO_DXT1_IF4, // the same when the destination block is four-colour
};

enum ResultAlpha {
    ALPHA_MAX,
    ALPHA_DEST,
    ALPHA_MAX_KEEP_RGB,
};

// A block source over a block destination.
template <uint32_t D, uint32_t S, Shortcut SHORT, ResultAlpha ALPHA>
void BlockOver (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    ImgDxtKind dk = ImgDxtKindOf(D), sk = ImgDxtKindOf(S);
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * dk.blockBytes;
        const uint8_t * s = source + r * sourcePitch + c * sk.blockBytes;
        SourceClass cls = Classify(s, S);
        if (cls == SOURCE_TRANSPARENT)
            return;
        if (cls == SOURCE_OPAQUE) {
            switch (SHORT) {
                case SHORT_WHOLE:
                    MemCopy(d, s, 16);
                    return;
                case SHORT_COLOR:
                    MemCopy(d + 8, s + 8, 8);
                    return;
                case SHORT_ALPHA:
                    MemCopy(d, s, 8);
                    return;
                case SHORT_TO_DXT1:
                    // A three-colour source half would show its index-3
                    // texels transparent in DXT1: such blocks take the
                    // mixed path, which encodes them anew.
                    if (FourColor(s + 8)) {
                        MemCopy(d, s + 8, 8);
                        return;
                    }
                    break;
                case SHORT_TO_DXT1_IF4:
                    if (FourColor(d) && FourColor(s + 8)) {
                        MemCopy(d, s + 8, 8);
                        return;
                    }
                    break;
            }
        }
        uint32_t palette[4];
        ImgDxtColorPalette(palette, (uint16_t)ImgRead16(s + 8), (uint16_t)ImgRead16(s + 10));
        uint32_t sIdx = ImgRead32(s + 12);
        uint32_t sAlpha[16] = {};
        uint32_t sLevel[16];
        if (sk.alphaEnc == IMG_DXT_ALPHA_EXPLICIT) {
            for (unsigned t = 0; t < 16; ++t) {
                uint32_t v = (s[t / 2] >> (4 * (t & 1))) & 0xF;
                sLevel[t] = v;
                sAlpha[t] = 17 * v;
            }
        } else {
            ImgDxtDecodeInterpAlpha(sAlpha, s);
            for (unsigned t = 0; t < 16; ++t) {
                sAlpha[t] = ImgA(sAlpha[t]);
                sLevel[t] = ImgBlendLevel(sAlpha[t]);
            }
        }
        uint32_t texels[16], words[4], resultCount;
        ImgDxtDecodeBlock(texels, d, dk.alphaEnc, dk.colorMode);
        bool premultiplied = sk.colorMode == IMG_DXT_COLOR_PREMULTIPLIED;
        for (unsigned t = 0; t < 16; ++t) {
            uint32_t sc = palette[(sIdx >> (2 * t)) & 3] & 0xFFFFFF;
            uint32_t dc = texels[t] & 0xFFFFFF, da = ImgA(texels[t]);
            uint32_t level = sLevel[t];
            uint32_t rgb;
            if (ALPHA == ALPHA_MAX_KEEP_RGB)
                rgb = dc;
            else
                rgb = SatAdd(premultiplied ? sc : Weighted(level, sc), Weighted(15 - level, dc));
            uint32_t alpha = ALPHA == ALPHA_DEST ? da : Max(sAlpha[t], da);
            texels[t] = rgb | (alpha << 24);
        }
        ImgDxtEncodeBlock(words, &resultCount, texels, dk.alphaEnc, dk.colorMode);
        if (D == GR_FORMAT_DXT1)
            ASSERT(resultCount == 2);
        WriteWords(d, words, resultCount);
    });
}

//----------------------------------------------------------------------------
// Direct transcoders
//----------------------------------------------------------------------------

void Dxt1ToDxt3 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 16;
        const uint8_t * s = source + r * sourcePitch + c * 8;
        uint64_t alpha = ~(uint64_t)0;
        if (!FourColor(s)) {
            uint32_t indices = ImgRead32(s + 4);
            alpha = 0;
            for (unsigned t = 0; t < 16; ++t) {
                if (((indices >> (2 * t)) & 3) != 3)
                    alpha |= (uint64_t)0xF << (4 * t);
            }
        }
        ImgWrite32(d, (uint32_t)alpha);
        ImgWrite32(d + 4, (uint32_t)(alpha >> 32));
        MemCopy(d + 8, s, 8);
    });
}

void Dxt1ToDxt5 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 16;
        const uint8_t * s = source + r * sourcePitch + c * 8;
        if (FourColor(s)) {
            MemSet(d, 0xFF, 8);
        } else {
            uint32_t texels[16], half[2];
            uint32_t indices = ImgRead32(s + 4);
            for (unsigned t = 0; t < 16; ++t)
                texels[t] = ((indices >> (2 * t)) & 3) == 3 ? 0 : 0xFF000000;
            ImgDxtEncodeAlphaBlock(half, texels);
            WriteWords(d, half, 2);
        }
        MemCopy(d + 8, s, 8);
    });
}

// Encodes 16 texels as a DXT1 block.
void EncodeDxt1 (uint8_t * d, uint32_t texels[16]) {
    uint32_t words[4], resultCount;
    ImgDxtEncodeBlock(words, &resultCount, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
    ASSERT(resultCount == 2);
    WriteWords(d, words, 2);
}

void Dxt3ToDxt1 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 8;
        const uint8_t * s = source + r * sourcePitch + c * 16;
        uint32_t a = ImgRead32(s), b = ImgRead32(s + 4);
        // A three-colour source half is encoded anew: copied, its index-3
        // texels would turn transparent.
        if (a == 0xFFFFFFFF && b == 0xFFFFFFFF && FourColor(s + 8)) {
            MemCopy(d, s + 8, 8);
            return;
        }
        if (!a && !b) {
            uint32_t c0 = ImgRead16(s + 8);
            ImgWrite16(d, c0);
            ImgWrite16(d + 2, c0);
            ImgWrite32(d + 4, 0xFFFFFFFF);
            return;
        }
        uint32_t texels[16];
        ImgDxtDecodeBlock(texels, s, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
        EncodeDxt1(d, texels);
    });
}

void Dxt5ToDxt3 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 16;
        const uint8_t * s = source + r * sourcePitch + c * 16;
        uint32_t texels[16] = {}, half[2];
        ImgDxtDecodeInterpAlpha(texels, s);
        ImgDxtEncodeExplicitAlpha(half, texels);
        WriteWords(d, half, 2);
        MemCopy(d + 8, s + 8, 8);
    });
}

void DxtlToDxt1 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 8;
        const uint8_t * s = source + r * sourcePitch + c * 16;
        uint64_t indices = ImgDxtInterpIndices(s);
        const uint64_t ALL7 = 0xFFFFFFFFFFFFull, ALL1 = 0x249249249249ull;
        bool full = (s[0] == 255 && indices == 0) || (s[0] <= s[1] && indices == ALL7);
        bool black = (s[1] == 0 && indices == ALL1) || (s[0] == 0 && indices == 0);
        if (full && FourColor(s + 8)) {
            MemCopy(d, s + 8, 8);
            return;
        }
        if (black && !full) {
            ImgWrite16(d, 0x0001);
            ImgWrite16(d + 2, 0x0000);
            ImgWrite32(d + 4, 0x55555555);
            return;
        }
        uint32_t texels[16];
        ImgDxtDecodeBlock(texels, s, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
        EncodeDxt1(d, texels);
    });
}

void Dxt1KeepRgb (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) {
        uint8_t * d = dest + r * destPitch + c * 8;
        const uint8_t * s = source + r * sourcePitch + c * 8;
        bool sFour = FourColor(s), dFour = FourColor(d);
        auto allTransparent = [] (const uint8_t * b) { return ImgRead16(b + 2) > ImgRead16(b) && ImgRead32(b + 4) == 0xFFFFFFFF; };
        if ((sFour && dFour) || (allTransparent(s) && allTransparent(d)))
            return;
        uint32_t c0 = ImgRead16(d), c1 = ImgRead16(d + 2);
        if (c0 > c1) {
            uint32_t t = c0;
            c0 = c1;
            c1 = t;
        }
        uint32_t sIdx = ImgRead32(s + 4), indices = 0;
        for (unsigned t = 0; t < 16; ++t) {
            if (!sFour && ((sIdx >> (2 * t)) & 3) == 3)
                indices |= 3u << (2 * t);
        }
        ImgWrite16(d, c0);
        ImgWrite16(d + 2, c1);
        ImgWrite32(d + 4, indices);
    });
}

template <uint32_t D>
void CopyAlphaHalf (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    BlockWalk(dims, [&] (uint32_t c, uint32_t r, uint32_t, uint32_t) { MemCopy(dest + r * destPitch + c * 16, source + r * sourcePitch + c * 16, 8); });
}

//----------------------------------------------------------------------------
// Registrations
//----------------------------------------------------------------------------

using Proc = ImgBlitterProc;
constexpr uint32_t B = GR_BLT_ALPHA_BLEND;
constexpr uint32_t BA = GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA;
constexpr uint32_t BR = GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_RGB;
constexpr uint32_t KA = GR_BLT_PRESERVE_DEST_ALPHA;
constexpr uint32_t KR = GR_BLT_PRESERVE_DEST_RGB;

// Same block format on both sides.
const Proc s_copyDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT1, 0, BlockCopy<8>);
const Proc s_blendDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT1, B, Dxt1OverDxt1<false>);
const Proc s_blendKeepDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT1, BA, Dxt1OverDxt1<true>);
const Proc s_keepRgbDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT1, KR, Dxt1KeepRgb);
const Proc s_copyDxt2(GR_FORMAT_DXT2, GR_FORMAT_DXT2, 0, BlockCopy<16>);
const Proc s_blendDxt2(GR_FORMAT_DXT2, GR_FORMAT_DXT2, B, BlockOver<GR_FORMAT_DXT2, GR_FORMAT_DXT2, SHORT_WHOLE, ALPHA_MAX>);
const Proc s_blendKeepDxt2(GR_FORMAT_DXT2, GR_FORMAT_DXT2, BA, BlockOver<GR_FORMAT_DXT2, GR_FORMAT_DXT2, SHORT_COLOR, ALPHA_DEST>);
const Proc s_copyDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT3, 0, BlockCopy<16>);
const Proc s_blendDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT3, B, BlockOver<GR_FORMAT_DXT3, GR_FORMAT_DXT3, SHORT_WHOLE, ALPHA_MAX>);
const Proc s_blendKeepDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT3, BA, BlockOver<GR_FORMAT_DXT3, GR_FORMAT_DXT3, SHORT_COLOR, ALPHA_DEST>);
const Proc s_keepRgbDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT3, KR, CopyAlphaHalf<GR_FORMAT_DXT3>);
const Proc s_copyDxt4(GR_FORMAT_DXT4, GR_FORMAT_DXT4, 0, BlockCopy<16>);
const Proc s_blendDxt4(GR_FORMAT_DXT4, GR_FORMAT_DXT4, B, BlockOver<GR_FORMAT_DXT4, GR_FORMAT_DXT4, SHORT_WHOLE, ALPHA_MAX>);
const Proc s_blendKeepDxt4(GR_FORMAT_DXT4, GR_FORMAT_DXT4, BA, BlockOver<GR_FORMAT_DXT4, GR_FORMAT_DXT4, SHORT_COLOR, ALPHA_DEST>);
const Proc s_copyDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXT5, 0, BlockCopy<16>);
const Proc s_blendDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXT5, B, BlockOver<GR_FORMAT_DXT5, GR_FORMAT_DXT5, SHORT_WHOLE, ALPHA_MAX>);
const Proc s_blendKeepDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXT5, BA, BlockOver<GR_FORMAT_DXT5, GR_FORMAT_DXT5, SHORT_COLOR, ALPHA_DEST>);
const Proc s_keepRgbDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXT5, KR, CopyAlphaHalf<GR_FORMAT_DXT5>);
const Proc s_blendKeepRgbDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXT5, BR, BlockOver<GR_FORMAT_DXT5, GR_FORMAT_DXT5, SHORT_ALPHA, ALPHA_MAX_KEEP_RGB>);
const Proc s_copyDxta(GR_FORMAT_DXTA, GR_FORMAT_DXTA, 0, BlockCopy<8>);
const Proc s_blendDxta(GR_FORMAT_DXTA, GR_FORMAT_DXTA, B, BlockCopy<8>);
const Proc s_copyDxtl(GR_FORMAT_DXTL, GR_FORMAT_DXTL, 0, BlockCopy<16>);
const Proc s_blendDxtl(GR_FORMAT_DXTL, GR_FORMAT_DXTL, B, BlockCopy<16>);
const Proc s_copyDxtn(GR_FORMAT_DXTN, GR_FORMAT_DXTN, 0, BlockCopy<16>);

// Decoders to ARGB 8888.
const Proc s_decDxt1(GR_FORMAT_ARGB8888, GR_FORMAT_DXT1, 0, Decode<GR_FORMAT_DXT1, GR_FORMAT_ARGB8888>);
const Proc s_decDxt2(GR_FORMAT_ARGB8888, GR_FORMAT_DXT2, 0, Decode<GR_FORMAT_DXT2, GR_FORMAT_ARGB8888>);
const Proc s_decDxt3(GR_FORMAT_ARGB8888, GR_FORMAT_DXT3, 0, Decode<GR_FORMAT_DXT3, GR_FORMAT_ARGB8888>);
const Proc s_decDxt4(GR_FORMAT_ARGB8888, GR_FORMAT_DXT4, 0, Decode<GR_FORMAT_DXT4, GR_FORMAT_ARGB8888>);
const Proc s_decDxt5(GR_FORMAT_ARGB8888, GR_FORMAT_DXT5, 0, Decode<GR_FORMAT_DXT5, GR_FORMAT_ARGB8888>);
const Proc s_decDxta(GR_FORMAT_ARGB8888, GR_FORMAT_DXTA, 0, Decode<GR_FORMAT_DXTA, GR_FORMAT_ARGB8888>);
const Proc s_decDxtl(GR_FORMAT_ARGB8888, GR_FORMAT_DXTL, 0, Decode<GR_FORMAT_DXTL, GR_FORMAT_ARGB8888>);
const Proc s_decDxtn(GR_FORMAT_ARGB8888, GR_FORMAT_DXTN, 0, Decode<GR_FORMAT_DXTN, GR_FORMAT_ARGB8888>);

// From ARGB 8888.
const Proc s_encDxt1(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXT1>);
const Proc s_ontoDxt1(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, false>);
const Proc s_keepADxt1(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, KA, Dxt1Keep<false>);
const Proc s_ontoKeepDxt1(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, true>);
const Proc s_keepRDxt1(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, KR, Dxt1Keep<true>);
const Proc s_encDxt2(GR_FORMAT_DXT2, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXT2>);
const Proc s_ontoDxt2(GR_FORMAT_DXT2, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXT2, GR_FORMAT_ARGB8888, false>);
const Proc s_ontoKeepDxt2(GR_FORMAT_DXT2, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXT2, GR_FORMAT_ARGB8888, true>);
const Proc s_encDxt3(GR_FORMAT_DXT3, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXT3>);
const Proc s_ontoDxt3(GR_FORMAT_DXT3, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXT3, GR_FORMAT_ARGB8888, false>);
const Proc s_ontoKeepDxt3(GR_FORMAT_DXT3, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXT3, GR_FORMAT_ARGB8888, true>);
const Proc s_keepRDxt3(GR_FORMAT_DXT3, GR_FORMAT_ARGB8888, KR, AlphaOnly<GR_FORMAT_DXT3>);
const Proc s_encDxt4(GR_FORMAT_DXT4, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXT4>);
const Proc s_ontoDxt4(GR_FORMAT_DXT4, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXT4, GR_FORMAT_ARGB8888, false>);
const Proc s_ontoKeepDxt4(GR_FORMAT_DXT4, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXT4, GR_FORMAT_ARGB8888, true>);
const Proc s_encDxt5(GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXT5>);
const Proc s_ontoDxt5(GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, false>);
const Proc s_ontoKeepDxt5(GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, true>);
const Proc s_keepRDxt5(GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, KR, AlphaOnly<GR_FORMAT_DXT5>);
const Proc s_encDxta(GR_FORMAT_DXTA, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXTA>);
const Proc s_ontoDxta(GR_FORMAT_DXTA, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXTA, GR_FORMAT_ARGB8888, false>);
const Proc s_ontoKeepDxta(GR_FORMAT_DXTA, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXTA, GR_FORMAT_ARGB8888, true>);
const Proc s_encDxtl(GR_FORMAT_DXTL, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXTL>);
const Proc s_ontoDxtl(GR_FORMAT_DXTL, GR_FORMAT_ARGB8888, B, BlendInto<GR_FORMAT_DXTL, GR_FORMAT_ARGB8888, false>);
const Proc s_ontoKeepDxtl(GR_FORMAT_DXTL, GR_FORMAT_ARGB8888, BA, BlendInto<GR_FORMAT_DXTL, GR_FORMAT_ARGB8888, true>);
const Proc s_encDxtn(GR_FORMAT_DXTN, GR_FORMAT_ARGB8888, 0, Encode<GR_FORMAT_DXTN>);

// Direct decoders.
const Proc s_dxt1To565(GR_FORMAT_RGB565, GR_FORMAT_DXT1, 0, Decode<GR_FORMAT_DXT1, GR_FORMAT_RGB565>);
const Proc s_dxt1To1555(GR_FORMAT_ARGB1555, GR_FORMAT_DXT1, 0, Decode<GR_FORMAT_DXT1, GR_FORMAT_ARGB1555>);
const Proc s_dxt1ToA8(GR_FORMAT_A8, GR_FORMAT_DXT1, 0, Decode<GR_FORMAT_DXT1, GR_FORMAT_A8>);
const Proc s_dxt1ToL8(GR_FORMAT_L8, GR_FORMAT_DXT1, 0, Decode<GR_FORMAT_DXT1, GR_FORMAT_L8>);
const Proc s_dxt2To4444(GR_FORMAT_ARGB4444, GR_FORMAT_DXT2, 0, Decode<GR_FORMAT_DXT2, GR_FORMAT_ARGB4444>);
const Proc s_dxt3To4444(GR_FORMAT_ARGB4444, GR_FORMAT_DXT3, 0, Decode<GR_FORMAT_DXT3, GR_FORMAT_ARGB4444>);
const Proc s_dxt4To4444(GR_FORMAT_ARGB4444, GR_FORMAT_DXT4, 0, Decode<GR_FORMAT_DXT4, GR_FORMAT_ARGB4444>);
const Proc s_dxt5To4444(GR_FORMAT_ARGB4444, GR_FORMAT_DXT5, 0, Decode<GR_FORMAT_DXT5, GR_FORMAT_ARGB4444>);
const Proc s_dxtaTo4444(GR_FORMAT_ARGB4444, GR_FORMAT_DXTA, 0, Decode<GR_FORMAT_DXTA, GR_FORMAT_ARGB4444>);
const Proc s_dxtlTo565(GR_FORMAT_RGB565, GR_FORMAT_DXTL, 0, Decode<GR_FORMAT_DXTL, GR_FORMAT_RGB565>);

// Other block pairs.
const Proc s_dxtaToDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXTA, 0, DxtaToDxt5);
const Proc s_dxtaKeepDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXTA, KR, DxtaToDxt3Alpha);
const Proc s_dxtaKeepDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXTA, KR, DxtaToDxt5Alpha);
const Proc s_dxt1ToDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT1, 0, Dxt1ToDxt3);
const Proc s_dxt1ToDxt5(GR_FORMAT_DXT5, GR_FORMAT_DXT1, 0, Dxt1ToDxt5);
const Proc s_dxt3ToDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0, Dxt3ToDxt1);
const Proc s_dxt5ToDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT5, 0, Dxt5ToDxt3);
const Proc s_dxtlToDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXTL, 0, DxtlToDxt1);
const Proc s_4444ToDxt5(GR_FORMAT_DXT5, GR_FORMAT_ARGB4444, 0, Encode4444);
const Proc s_4444OntoDxt5(GR_FORMAT_DXT5, GR_FORMAT_ARGB4444, B, BlendInto<GR_FORMAT_DXT5, GR_FORMAT_ARGB4444, false>);
const Proc s_dxt2OntoDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT2, B, BlockOver<GR_FORMAT_DXT3, GR_FORMAT_DXT2, SHORT_WHOLE, ALPHA_MAX>);
const Proc s_dxt2OntoKeepDxt3(GR_FORMAT_DXT3, GR_FORMAT_DXT2, BA, BlockOver<GR_FORMAT_DXT3, GR_FORMAT_DXT2, SHORT_COLOR, ALPHA_DEST>);
const Proc s_dxt2OntoDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT2, B, BlockOver<GR_FORMAT_DXT1, GR_FORMAT_DXT2, SHORT_TO_DXT1, ALPHA_MAX>);
const Proc s_dxt3OntoDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT3, B, BlockOver<GR_FORMAT_DXT1, GR_FORMAT_DXT3, SHORT_TO_DXT1, ALPHA_MAX>);
const Proc s_dxt5OntoKeepDxt1(GR_FORMAT_DXT1, GR_FORMAT_DXT5, BA, BlockOver<GR_FORMAT_DXT1, GR_FORMAT_DXT5, SHORT_TO_DXT1_IF4, ALPHA_DEST>);

} // namespace

// Referenced by the registry so that the linker keeps these registrations.
void ImgBltDxtRegistrations () {}
