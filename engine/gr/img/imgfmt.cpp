// The pixel format table, channel masks, single-pixel conversion and the
// level count and size rules.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"

#include <initializer_list>

namespace {

struct FmtRow {
    uint32_t bits;
    uint32_t alphaBits;
    uint32_t luminanceBits;
};

const uint32_t s_flags[GR_FORMATS] = {
    0x0B2,
    0x012,
    0x0B2,
    0x072,
    0x012,
    0x012,
    0x012,
    0x100,
    0x1A4,
    0x1A4,
    0x1A4,
    0x104,
    0x0A2,
    0x078,
    0x400,
    0x071,
    0x0B1,
    0x0B1,
    0x0B1,
    0x0B1,
    0x0A1,
    0x011,
    0x201,
};

const FmtRow s_rows[GR_FORMATS] = {
    { 32, 8, 0 },
    { 32, 8, 0 },
    { 16, 4, 0 },
    { 16, 1, 0 },
    { 24, 0, 0 },
    { 16, 0, 0 },
    { 16, 0, 0 },
    { 32, 0, 0 },
    { 16, 8, 8 },
    { 8, 4, 4 },
    { 8, 8, 8 },
    { 8, 0, 8 },
    { 8, 8, 0 },
    { 8, 1, 0 },
    { 16, 0, 0 },
    { 4, 1, 0 },
    { 8, 4, 0 },
    { 8, 4, 0 },
    { 8, 4, 0 },
    { 8, 4, 0 },
    { 4, 4, 0 },
    { 8, 0, 0 },
    { 8, 0, 0 },
};

// Channel widths in the order blue, green, red, alpha.
const uint8_t s_widths[GR_FORMATS][4] = {
    { 8, 8, 8, 8 },
    { 8, 8, 8, 0 },
    { 4, 4, 4, 4 },
    { 5, 5, 5, 1 },
    { 8, 8, 8, 0 },
    { 5, 6, 5, 0 },
    { 5, 5, 5, 0 },
    { 0, 0, 32, 0 },
    { 0, 0, 8, 8 },
    { 0, 0, 4, 4 },
    { 0, 0, 8, 0 },
    { 0, 0, 8, 0 },
    { 0, 0, 0, 8 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
};

const wchar_t * const s_names[GR_FORMATS] = {
    L"ARGB 8888",
    L"XRGB 8888",
    L"ARGB 4444",
    L"ARGB 1555",
    L"RGB 888",
    L"RGB 565",
    L"RGB 555",
    L"R 32F",
    L"AL 88",
    L"AL 44",
    L"AL 8",
    L"L 8",
    L"A 8",
    L"P 8",
    L"VU 88",
    L"DXT1",
    L"DXT2",
    L"DXT3",
    L"DXT4",
    L"DXT5",
    L"DXTA",
    L"DXTL",
    L"DXTN",
};

uint32_t WidthMask (uint32_t width) {
    return (width == 0 || width >= 32) ? 0 : (1u << width) - 1;
}

uint32_t Widen (uint32_t v, uint32_t n) {
    switch (n) {
        case 0:
            return 255;
        case 1:
            return v ? 255 : 0;
        case 8:
            return v;
        default:
            return ((v << (8 - n)) | (v >> (2 * n - 8))) & 0xFF;
    }
}

uint32_t Narrow (uint32_t v, uint32_t n) {
    switch (n) {
        case 0:
            return 0;
        case 1:
            return v >> 7;
        case 8:
            return v;
        default:
            return ((v + 1) * ((1u << n) - 1) + 128) >> 8;
    }
}

} // namespace

uint32_t ImgFmtClassify (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_flags[format];
}

uint32_t ImgFmtGetBitCount (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_rows[format].bits;
}

uint32_t ImgFmtGetAlphaBits (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_rows[format].alphaBits;
}

Coord2u ImgFmtGetBlockDims (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    if (s_flags[format] & IMG_FMT_COMPRESSED)
        return { DXT_BLOCK_CX, DXT_BLOCK_CY };
    return { 1, 1 };
}

const wchar_t * ImgFmtGetName (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_names[format];
}

ImgChannelMasks ImgFmtGetMasks (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    if (format == GR_FORMAT_AL8)
        return { 0, 0, 0xFF, 0xFF };
    if (format == GR_FORMAT_VU88)
        return { 0, 0xFF00, 0xFF, 0 };
    const uint8_t * w = s_widths[format];
    ImgChannelMasks masks;
    masks.blue = WidthMask(w[0]);
    masks.green = WidthMask(w[1]) << w[0];
    masks.red = w[2] >= 32 ? 0 : WidthMask(w[2]) << (w[0] + w[1]);
    masks.alpha = (w[0] + w[1] + w[2]) >= 32 ? 0 : WidthMask(w[3]) << (w[0] + w[1] + w[2]);
    return masks;
}

uint32_t ImgFmtFromMasks (const ImgChannelMasks & masks, bool luminance) {
    uint32_t want = luminance ? IMG_FMT_PACKED_LUMINANCE : IMG_FMT_PACKED_COLOR;
    for (uint32_t format = 0; format < GR_FORMATS; ++format) {
        if (!(s_flags[format] & want))
            continue;
        ImgChannelMasks m = ImgFmtGetMasks(format);
        if (m.blue == masks.blue && m.green == masks.green && m.red == masks.red && m.alpha == masks.alpha)
            return format;
    }
    return GR_FORMATS;
}

uint32_t ImgFmtConvertPixel (uint32_t destFormat, uint32_t sourceFormat, uint32_t value) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    ASSERT(s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE));
    ASSERT(s_flags[sourceFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE));

    // Unpack into blue, green, red, alpha.
    uint32_t c[4];
    const uint8_t * sw = s_widths[sourceFormat];
    uint32_t shift = 0;
    for (unsigned i = 0; i < 4; ++i) {
        uint32_t n = sw[i];
        c[i] = Widen((value >> shift) & WidthMask(n), n);
        shift += n;
    }
    if (sourceFormat == GR_FORMAT_AL8)
        c[3] = c[2];

    bool srcLum = (s_flags[sourceFormat] & IMG_FMT_PACKED_LUMINANCE) != 0;
    bool dstLum = (s_flags[destFormat] & IMG_FMT_PACKED_LUMINANCE) != 0;
    if (srcLum && !dstLum) {
        c[0] = c[2];
        c[1] = c[2];
    } else if (dstLum && !srcLum) {
        uint32_t grey = (c[0] + c[1] + c[2]) / 3;
        c[0] = c[1] = c[2] = grey;
    }

    const uint8_t * dw = s_widths[destFormat];
    uint32_t result = 0;
    shift = 0;
    for (unsigned i = 0; i < 4; ++i) {
        uint32_t n = dw[i];
        if (destFormat == GR_FORMAT_AL8 && i == 3)
            break;
        result |= Narrow(c[i], n) << shift;
        shift += n;
    }
    return result;
}

uint32_t ImgCalcLevelCount (const Coord2u & dims) {
    ASSERT(dims.x);
    ASSERT(dims.y);
    uint32_t m = dims.x > dims.y ? dims.x : dims.y;
    uint32_t h = MathHighBitPos(m);
    if (h > 0 && (m & (m - 1)) && (m & (1u << (h - 1))))
        return h + 2;
    return h + 1;
}

uint64_t ImgCalcLevelSize64 (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t level) {
    for (uint32_t multiple : { blockSize.x, blockSize.y }) {
        ASSERT(multiple);
        ASSERT(MathIsPow2(multiple));
    }
    uint64_t w = level < 32 ? dims.x >> level : 0;
    uint64_t h = level < 32 ? dims.y >> level : 0;
    if (!w)
        w = 1;
    if (!h)
        h = 1;
    w = (w + blockSize.x - 1) & ~(uint64_t)(blockSize.x - 1);
    h = (h + blockSize.y - 1) & ~(uint64_t)(blockSize.y - 1);
    return w * h * bitCount / 8;
}

uint32_t ImgCalcLevelSize (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t level) {
    uint64_t size = ImgCalcLevelSize64(bitCount, blockSize, dims, level);
    // A level must fit in one allocation.
    ASSERT(size <= IMG_MAX_BYTES);
    return (uint32_t)size;
}

uint32_t ImgCalcFormatLevelSize (uint32_t format, const Coord2u & dims, uint32_t level) {
    return ImgCalcLevelSize(ImgFmtGetBitCount(format), ImgFmtGetBlockDims(format), dims, level);
}

bool ImgFileDimsAllowed (const Coord2u & dims) {
    return dims.x && dims.y && ImgCalcLevelCount(dims) <= IMG_FILE_MAX_LEVELS;
}

uint64_t ImgCalcLevelsSize (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t i = levels; i-- > 0;)
        total += ImgCalcLevelSize64(bitCount, blockSize, dims, i);
    return total;
}

const char * const g_imgBlockFourCCs[8] = { "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN" };
