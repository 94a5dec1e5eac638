// Flat Photoshop documents (version 1, 8 bits per channel; only the merged
// image is read) and raw pixel dumps.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

constexpr uint32_t PSD_HEADER_BYTES = 26;
constexpr uint32_t PSD_COMP_RAW = 0;
constexpr uint32_t PSD_COMP_RLE = 1;
constexpr uint32_t PSD_MODE_GREY = 1;
constexpr uint32_t PSD_MODE_INDEXED = 2;
constexpr uint32_t PSD_MODE_RGB = 3;
constexpr uint32_t PSD_PALETTE_BYTES = 0x300;
constexpr uint32_t PSD_MAX_CHANNELS = 4;

uint32_t Be16 (const uint8_t * p) {
    return (p[0] << 8) | p[1];
}
uint32_t Be32 (const uint8_t * p) {
    return ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
void PutBe16 (uint8_t * p, uint32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}
void PutBe32 (uint8_t * p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Where the sections lie; valid only when ok.
struct PsdLayout {
    bool ok;
    uint32_t channels;
    uint32_t mode;
    Coord2u dims;
    uint32_t colorModeLength;
    uint32_t colorModeData;
    uint32_t compression;
    uint32_t imageData; // after the compression word
};

PsdLayout LayoutOf (const uint8_t * d, uint32_t bytes) {
    PsdLayout l = {};
    l.channels = Be16(d + 12);
    l.dims = { Be32(d + 18), Be32(d + 14) };
    l.mode = Be16(d + 24);
    // Colour mode data, image resources, layer and mask information: each a
    // length and its data, each starting inside the file.
    uint64_t offset = PSD_HEADER_BYTES;
    for (uint32_t section = 0; section < 3; ++section) {
        if (offset + 4 > bytes)
            return l;
        uint32_t length = Be32(d + offset);
        if (!section) {
            l.colorModeLength = length;
            l.colorModeData = (uint32_t)offset + 4;
        }
        offset += 4 + (uint64_t)length;
    }
    if (offset + 2 > bytes)
        return l;
    l.compression = Be16(d + offset);
    l.imageData = (uint32_t)offset + 2;
    l.ok = true;
    return l;
}

uint32_t ChannelsRead (const PsdLayout & l) {
    return l.channels < PSD_MAX_CHANNELS ? l.channels : PSD_MAX_CHANNELS;
}

// The texel byte of channel c.
uint32_t ChannelByte (uint32_t channels, uint32_t c) {
    if (channels == 1)
        return 0;
    return c == 3 ? 3 : 2 - c;
}

// Decodes one PackBits row of rowBytes bytes into at most width bytes
// (stride apart; out may be null to check only). False unless the row
// ends exactly at its length without passing the width.
bool UnpackRow (uint8_t * out, uint32_t stride, uint32_t width, const uint8_t * row, uint32_t rowBytes) {
    uint32_t at = 0, x = 0;
    while (at < rowBytes) {
        uint32_t h = row[at++];
        if (h == 0x80)
            continue;
        if (h < 0x80) {
            uint32_t n = h + 1;
            if (n > rowBytes - at || n > width - x)
                return false;
            if (out) {
                for (uint32_t k = 0; k < n; ++k)
                    out[(size_t)(x + k) * stride] = row[at + k];
            }
            at += n;
            x += n;
        } else {
            uint32_t n = 257 - h;
            if (at >= rowBytes || n > width - x)
                return false;
            if (out) {
                for (uint32_t k = 0; k < n; ++k)
                    out[(size_t)(x + k) * stride] = row[at];
            }
            ++at;
            x += n;
        }
    }
    return true;
}

// Walks the compressed rows of the channels read; false when a count runs
// past the file or a row is malformed.
bool WalkRleRows (const uint8_t * d, uint32_t bytes, const PsdLayout & l, uint8_t * out, uint32_t texelBytes) {
    uint64_t table = l.imageData;
    uint64_t rows = (uint64_t)l.channels * l.dims.y;
    uint64_t at = table + 2 * rows;
    if (at > bytes)
        return false;
    uint32_t n = ChannelsRead(l);
    for (uint32_t c = 0; c < n; ++c) {
        for (uint32_t y = 0; y < l.dims.y; ++y) {
            uint32_t rowBytes = Be16(d + table + 2 * ((uint64_t)c * l.dims.y + y));
            if (at + rowBytes > bytes)
                return false;
            uint8_t * o = out ? out + (size_t)y * l.dims.x * texelBytes + ChannelByte(l.channels, c) : nullptr;
            if (!UnpackRow(o, texelBytes, l.dims.x, d + at, rowBytes))
                return false;
            at += rowBytes;
        }
    }
    return true;
}

} // namespace

bool ImgPsdDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < PSD_HEADER_BYTES || MemCompare(d, "8BPS", 4) || Be16(d + 4) != 1 || Be16(d + 22) != 8)
        return false;
    uint32_t channels = Be16(d + 12), mode = Be16(d + 24);
    uint32_t f;
    if (mode == PSD_MODE_GREY && channels == 1)
        f = GR_FORMAT_L8;
    else if (mode == PSD_MODE_INDEXED && channels == 1)
        f = GR_FORMAT_P8;
    else if (mode == PSD_MODE_RGB && channels >= 3)
        f = channels == 3 ? GR_FORMAT_RGB888 : GR_FORMAT_ARGB8888;
    else
        return false;
    Coord2u dm = { Be32(d + 18), Be32(d + 14) };
    if (!ImgFileDimsAllowed(dm))
        return false;
    // The sections, the palette, the compression and the image data are
    // checked here, so that the reader meets only what it can read.
    PsdLayout l = LayoutOf(d, bytes);
    if (!l.ok)
        return false;
    if (f == GR_FORMAT_P8 && l.colorModeLength != PSD_PALETTE_BYTES)
        return false;
    if (l.compression == PSD_COMP_RAW) {
        if ((uint64_t)l.imageData + (uint64_t)ChannelsRead(l) * dm.x * dm.y > bytes)
            return false;
    } else if (l.compression == PSD_COMP_RLE) {
        if (!WalkRleRows(d, bytes, l, nullptr, 0))
            return false;
    } else {
        return false;
    }
    if (format)
        *format = f;
    if (dims)
        *dims = dm;
    if (levels)
        *levels = 1;
    return true;
}

uint32_t ImgPsdRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    ASSERT(levels == 1);
    const uint8_t * d = static_cast<const uint8_t *>(data);
    PsdLayout l = LayoutOf(d, bytes);
    ASSERT(l.ok);
    // The detector refused what these checks name.
    const uint32_t colorModeLength = l.colorModeLength, compression = l.compression;
    ASSERT((compression == PSD_COMP_RAW) || (compression == PSD_COMP_RLE));
    if (palette) {
        ASSERT(colorModeLength == 0x300);
        const uint8_t * m = d + l.colorModeData;
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = ImgArgb(0xFF, m[i], m[256 + i], m[512 + i]);
    }
    uint32_t texelBytes = ImgFmtGetBitCount(format) / 8;
    uint8_t * out = static_cast<uint8_t *>(bits[0]);
    const size_t plane = (size_t)dims.x * dims.y;
    if (l.compression == PSD_COMP_RLE) {
        // Rows that end early leave zeros.
        MemZero(out, (unsigned)(plane * texelBytes));
        bool ok = WalkRleRows(d, bytes, l, out, texelBytes);
        ASSERT(ok);
        return 0;
    }
    uint32_t n = ChannelsRead(l);
    for (uint32_t c = 0; c < n; ++c) {
        const uint8_t * s = d + l.imageData + c * plane;
        uint8_t * o = out + ChannelByte(l.channels, c);
        for (size_t i = 0; i < plane; ++i)
            o[i * texelBytes] = s[i];
    }
    return 0;
}

bool ImgPsdWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    if (levels != 1 || (format != GR_FORMAT_ARGB8888 && format != GR_FORMAT_RGB888 && format != GR_FORMAT_L8 && format != GR_FORMAT_P8))
        return false;
    bool paletted = format == GR_FORMAT_P8;
    ASSERT(palette || !paletted);
    uint32_t channels = ImgFmtGetBitCount(format) / 8;
    // The header, three section lengths and the compression word.
    const uint32_t prologue = PSD_HEADER_BYTES + 3 * 4 + 2;
    uint64_t plane = (uint64_t)dims.x * dims.y;
    uint64_t size = channels * plane + prologue + (paletted ? PSD_PALETTE_BYTES : 0);
    ASSERT(size <= IMG_MAX_BYTES);
    out->ArraySetCount((unsigned)size);
    uint8_t * d = out->Ptr();
    MemZero(d, PSD_HEADER_BYTES);
    MemCopy(d, "8BPS", 4);
    PutBe16(d + 4, 1);
    PutBe16(d + 12, channels);
    PutBe32(d + 14, dims.y);
    PutBe32(d + 18, dims.x);
    PutBe16(d + 22, 8);
    PutBe16(d + 24, paletted ? PSD_MODE_INDEXED : format == GR_FORMAT_L8 ? PSD_MODE_GREY
                                                                         : PSD_MODE_RGB);
    uint8_t * p = d + PSD_HEADER_BYTES;
    PutBe32(p, paletted ? PSD_PALETTE_BYTES : 0);
    p += 4;
    if (paletted) {
        for (uint32_t i = 0; i < 256; ++i) {
            p[i] = (uint8_t)ImgR(palette[i]);
            p[256 + i] = (uint8_t)ImgG(palette[i]);
            p[512 + i] = (uint8_t)ImgB(palette[i]);
        }
        p += PSD_PALETTE_BYTES;
    }
    PutBe32(p, 0);
    PutBe32(p + 4, 0);
    PutBe16(p + 8, PSD_COMP_RAW);
    p += 10;
    const uint8_t * source = static_cast<const uint8_t *>(bits[0]);
    for (uint32_t c = 0; c < channels; ++c) {
        uint32_t b = ChannelByte(channels, c);
        for (uint64_t i = 0; i < plane; ++i)
            *p++ = source[i * channels + b];
    }
    return true;
}

bool ImgRawWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    (void)palette;
    if (levels != 1 || (ImgFmtClassify(format) & IMG_FMT_PALETTED))
        return false;
    uint64_t size = (uint64_t)dims.x * dims.y * ImgFmtGetBitCount(format) / 8;
    ASSERT(size <= IMG_MAX_BYTES);
    out->ArrayAssign(static_cast<const uint8_t *>(bits[0]), (unsigned)size);
    return true;
}
