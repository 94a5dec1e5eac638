// Windows bitmap files: uncompressed rows bottom-up, bit-field files and
// 8-bit run-length encoding.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

constexpr uint32_t BMP_MAGIC = 19778; // "BM"
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BMP_FILE_HEADER = 14;
constexpr uint32_t BMP_INFO_HEADER = 40;
constexpr uint32_t RGB_ALIGNMENT = 4;

// Header fields by byte offset.
enum : uint32_t {
    OFS_SIZE = 2,
    OFS_RESERVED = 6,
    OFS_OFFBITS = 10,
    OFS_BISIZE = 14,
    OFS_WIDTH = 18,
    OFS_HEIGHT = 22,
    OFS_PLANES = 26,
    OFS_BITCOUNT = 28,
    OFS_COMPRESSION = 30,
    OFS_SIZEIMAGE = 34,
    OFS_CLRUSED = 46,
    OFS_CLRIMPORTANT = 50,
    OFS_RMASK = 54,
    OFS_GMASK = 58,
    OFS_BMASK = 62,
    OFS_AMASK = 66,
};

// A field the file may be too short to hold reads as 0.
uint32_t Field32 (const uint8_t * d, uint32_t bytes, uint32_t offset) {
    return offset + 4 <= bytes ? ImgRead32(d + offset) : 0;
}
uint32_t Field16 (const uint8_t * d, uint32_t bytes, uint32_t offset) {
    return offset + 2 <= bytes ? ImgRead16(d + offset) : 0;
}

uint64_t Stride (uint32_t bitCount, uint32_t width) {
    return ((uint64_t)bitCount * width / 8 + 3) & ~(uint64_t)3;
}

struct BmpInfo {
    uint32_t biSize;
    uint32_t offBits;
    uint32_t bitCount;
    uint32_t compression;
    uint32_t maskBytes;
    Coord2u dims;
};

BmpInfo InfoOf (const uint8_t * d, uint32_t bytes) {
    BmpInfo i;
    i.biSize = Field32(d, bytes, OFS_BISIZE);
    i.offBits = Field32(d, bytes, OFS_OFFBITS);
    i.bitCount = Field16(d, bytes, OFS_BITCOUNT);
    i.compression = i.biSize >= BMP_INFO_HEADER ? Field32(d, bytes, OFS_COMPRESSION) : BI_RGB;
    i.maskBytes = (i.biSize == BMP_INFO_HEADER && i.compression == BI_BITFIELDS) ? 12 : 0;
    i.dims = { Field32(d, bytes, OFS_WIDTH), Field32(d, bytes, OFS_HEIGHT) };
    return i;
}

// Bytes between the header (with its masks) and the pixel data; negative
// for a file whose data offset lies inside its header.
int64_t PaletteGap (const BmpInfo & i) {
    return (int64_t)i.offBits - i.biSize - i.maskBytes - BMP_FILE_HEADER;
}

} // namespace

bool ImgBmpDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < 30 || ImgRead16(d) != BMP_MAGIC)
        return false;
    BmpInfo info = InfoOf(d, bytes);
    if (info.biSize < 16 || info.biSize > bytes || ImgRead32(d + OFS_SIZE) != bytes || ImgRead32(d + OFS_RESERVED) != 0)
        return false;
    if ((uint64_t)info.offBits < (uint64_t)info.biSize + BMP_FILE_HEADER || ImgRead16(d + OFS_PLANES) != 1)
        return false;
    uint32_t bits = info.bitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (info.biSize >= BMP_INFO_HEADER) {
        uint32_t c = info.compression;
        if (c != BI_RGB && c != BI_BITFIELDS && !(c == BI_RLE8 && bits == 8))
            return false;
    }
    // Top-down files (negative height) and other wild dims are refused here.
    if (!ImgFileDimsAllowed(info.dims))
        return false;

    uint32_t clrUsed = Field32(d, bytes, OFS_CLRUSED);
    uint32_t f;
    if (info.compression == BI_BITFIELDS && info.biSize >= BMP_INFO_HEADER && bytes > 65) {
        ImgChannelMasks m;
        m.blue = Field32(d, bytes, OFS_BMASK);
        m.green = Field32(d, bytes, OFS_GMASK);
        m.red = Field32(d, bytes, OFS_RMASK);
        m.alpha = info.biSize >= 56 ? Field32(d, bytes, OFS_AMASK) : 0;
        if (bits == 8 && clrUsed > 0 && !m.blue && !m.green && !m.red && !m.alpha) {
            f = GR_FORMAT_P8;
        } else {
            f = ImgFmtFromMasks(m, false);
            if (f >= GR_FORMATS || bits < ImgFmtGetBitCount(f))
                return false;
        }
    } else {
        f = bits == 8 ? GR_FORMAT_P8 : bits == 16 ? GR_FORMAT_RGB555
                                                  : GR_FORMAT_RGB888;
    }
    if (f == GR_FORMAT_P8) {
        // A negative gap would pass any palette size test; it is refused.
        int64_t gap = PaletteGap(info);
        if (info.biSize < BMP_INFO_HEADER || gap < 0 || gap < 4 * (int64_t)clrUsed)
            return false;
    }
    uint32_t sizeImage = Field32(d, bytes, OFS_SIZEIMAGE);
    if ((uint64_t)bytes < (uint64_t)info.offBits + sizeImage)
        return false;
    bool rle = info.biSize >= BMP_INFO_HEADER && info.compression == BI_RLE8;
    uint64_t rowBytes = (uint64_t)info.dims.y * Stride(bits, info.dims.x);
    if (!rle && sizeImage && sizeImage < rowBytes)
        return false;
    // The reader takes every row from the file.
    if (!rle && bytes - info.offBits < rowBytes)
        return false;

    if (format)
        *format = f;
    if (dims)
        *dims = info.dims;
    if (levels)
        *levels = 1;
    return true;
}

uint32_t ImgBmpRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    ASSERT(levels == 1);
    const uint8_t * d = static_cast<const uint8_t *>(data);
    BmpInfo info = InfoOf(d, bytes);
    if (palette) {
        int64_t gap = PaletteGap(info);
        uint32_t count = gap > 0 ? (uint32_t)(gap / 4 < 256 ? gap / 4 : 256) : 0;
        const uint8_t * p = d + BMP_FILE_HEADER + info.biSize + info.maskBytes;
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = i < count ? ImgArgb(0xFF, p[4 * i + 2], p[4 * i + 1], p[4 * i]) : 0xFF000000;
    }
    uint8_t * out = static_cast<uint8_t *>(bits[0]);
    if (info.biSize >= BMP_INFO_HEADER && info.compression == BI_RLE8) {
        ImgBmpRle8Decode(out, d + info.offBits, d + bytes, dims);
        return 0;
    }
    uint32_t fileTexel = info.bitCount / 8;
    uint32_t texel = ImgFmtGetBitCount(format) / 8;
    uint32_t stride = (uint32_t)Stride(info.bitCount, dims.x);
    for (uint32_t r = 0; r < dims.y; ++r) {
        const uint8_t * s = d + info.offBits + (size_t)r * stride;
        uint8_t * o = out + (size_t)(dims.y - 1 - r) * dims.x * texel;
        if (fileTexel == texel) {
            MemCopy(o, s, dims.x * texel);
        } else {
            for (uint32_t x = 0; x < dims.x; ++x)
                MemCopy(o + x * texel, s + x * fileTexel, texel);
        }
    }
    return 0;
}

void ImgBmpRle8Decode (uint8_t * out, const uint8_t * source, const uint8_t * sourceEnd, const Coord2u & dims) {
    const size_t avail = sourceEnd > source ? (size_t)(sourceEnd - source) : 0;
    size_t at = 0;
    auto next = [&] () -> uint32_t { return at < avail ? source[at++] : (++at, 0u); };
    const uint32_t w = dims.x, h = dims.y;
    uint32_t x = 0, row = 0; // row 0 is the bottom image row
    bool wrapped = false; // the row was completed by wrapping, no end of line yet
    auto put = [&] (uint8_t v) {
        out[(size_t)(h - 1 - row) * w + x] = v;
        if (++x == w) {
            x = 0;
            ++row;
            wrapped = true;
        }
    };
    while (row < h) {
        uint32_t n = next();
        uint32_t v = next();
        if (n) {
            for (uint32_t k = 0; k < n && !wrapped && row < h; ++k)
                put((uint8_t)v);
            continue;
        }
        switch (v) {
            case 0: // end of line
                if (!wrapped) {
                    if (x) {
                        while (x)
                            put(0xFF);
                    } else {
                        for (uint32_t k = 0; k < w; ++k)
                            put(0xFF);
                    }
                }
                wrapped = false;
                break;
            case 1: // end of bitmap
                wrapped = false;
                while (row < h) {
                    put(0xFF);
                    wrapped = false;
                }
                return;
            case 2: { // delta: the skipped texels are 0, up to the last texel
                uint32_t dx = next();
                uint32_t dy = next();
                uint64_t skip = (uint64_t)dy * w + dx;
                wrapped = false;
                for (uint64_t k = 0; k < skip && row < h; ++k) {
                    put(0);
                    wrapped = false;
                }
                break;
            }
            default: { // absolute: v texels and a pad byte when v is odd
                for (uint32_t k = 0; k < v; ++k) {
                    uint32_t t = next();
                    if (!wrapped && row < h)
                        put((uint8_t)t);
                }
                if (v & 1)
                    next();
                break;
            }
        }
    }
}

uint32_t ImgBmpRle8Encode (uint8_t * out, const uint8_t * end, const uint8_t * source, const Coord2u & dims) {
    uint8_t * p = out;
    auto emit = [&] (uint32_t b) {
        if (p < end)
            *p++ = (uint8_t)b;
    };
    const uint32_t w = dims.x;
    for (uint32_t r = dims.y; r-- > 0;) {
        const uint8_t * row = source + (size_t)r * w;
        uint32_t pending = 0;
        auto flush = [&] (uint32_t x) {
            const uint8_t * lit = row + x - pending;
            if (pending < 3) {
                for (uint32_t k = 0; k < pending; ++k) {
                    emit(1);
                    emit(lit[k]);
                }
            } else {
                emit(0);
                emit(pending);
                for (uint32_t k = 0; k < pending; ++k)
                    emit(lit[k]);
                if (pending & 1)
                    emit(0);
            }
            pending = 0;
        };
        uint32_t x = 0;
        while (x < w) {
            uint32_t run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x])
                ++run;
            if (run < 4) {
                ++pending;
                ++x;
                if (pending == 254 || x == w)
                    flush(x);
                continue;
            }
            if (pending)
                flush(x);
            emit(run);
            emit(row[x]);
            x += run;
        }
        emit(0);
        emit(r ? 0 : 1);
    }
    return (uint32_t)(p - out);
}

bool ImgBmpEncode (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, bool compress, ImgByteArray * out) {
    uint32_t cls = ImgFmtClassify(format);
    if (levels != 1 || !(cls & (IMG_FMT_PACKED_COLOR | IMG_FMT_PALETTED)) || ((cls & IMG_FMT_PACKED_COLOR) && (cls & IMG_FMT_ALPHA)))
        return false;
    bool paletted = (cls & IMG_FMT_PALETTED) != 0;
    ASSERT(palette || !paletted);
    bool bitFields = (cls & IMG_FMT_PACKED_COLOR) && format != GR_FORMAT_RGB888 && format != GR_FORMAT_RGB555;
    uint32_t bitCount = ImgFmtGetBitCount(format);
    compress = compress && bitCount == 8 && !bitFields;

    uint32_t header = BMP_FILE_HEADER + BMP_INFO_HEADER + (bitFields ? 12 : 0) + (paletted ? 1024 : 0);
    uint32_t aligned = (header + RGB_ALIGNMENT - 1) & ~(RGB_ALIGNMENT - 1);
    uint64_t stride64 = Stride(bitCount, dims.x);
    uint64_t size = aligned + (uint64_t)dims.y * stride64;
    ASSERT(size <= IMG_MAX_BYTES);
    uint32_t stride = (uint32_t)stride64;
    out->ArraySetCount((unsigned)size);
    uint8_t * d = out->Ptr();
    MemZero(d, aligned);
    ImgWrite16(d, BMP_MAGIC);
    ImgWrite32(d + OFS_BISIZE, BMP_INFO_HEADER);
    ImgWrite32(d + OFS_WIDTH, dims.x);
    ImgWrite32(d + OFS_HEIGHT, dims.y);
    ImgWrite16(d + OFS_PLANES, 1);
    ImgWrite16(d + OFS_BITCOUNT, bitCount);
    if (paletted) {
        ImgWrite32(d + OFS_CLRUSED, 256);
        ImgWrite32(d + OFS_CLRIMPORTANT, 256);
        uint8_t * p = d + BMP_FILE_HEADER + BMP_INFO_HEADER;
        for (uint32_t i = 0; i < 256; ++i) {
            p[4 * i] = (uint8_t)ImgB(palette[i]);
            p[4 * i + 1] = (uint8_t)ImgG(palette[i]);
            p[4 * i + 2] = (uint8_t)ImgR(palette[i]);
            p[4 * i + 3] = 0;
        }
    }
    uint32_t compression = BI_RGB;
    if (bitFields) {
        ImgChannelMasks m = ImgFmtGetMasks(format);
        ImgWrite32(d + OFS_RMASK, m.red);
        ImgWrite32(d + OFS_GMASK, m.green);
        ImgWrite32(d + OFS_BMASK, m.blue);
        compression = BI_BITFIELDS;
    }
    const uint8_t * source = static_cast<const uint8_t *>(bits[0]);
    uint32_t total = (uint32_t)size;
    uint32_t dataOffset = aligned;
    bool compressed = false;
    if (compress) {
        uint32_t imageOffsetCompressed = header;
        uint32_t room = total - imageOffsetCompressed;
        uint32_t written = ImgBmpRle8Encode(d + imageOffsetCompressed, d + total, source, dims);
        if (written < room) {
            const uint32_t offset = header;
            ASSERT(offset == imageOffsetCompressed);
            total = imageOffsetCompressed + written;
            dataOffset = imageOffsetCompressed;
            compression = BI_RLE8;
            compressed = true;
        } else {
            MemZero(d + header, aligned - header);
        }
    }
    if (!compressed) {
        uint32_t rowBytes = dims.x * bitCount / 8;
        uint8_t * p = d + aligned;
        for (uint32_t r = dims.y; r-- > 0;) {
            MemCopy(p, source + (size_t)r * rowBytes, rowBytes);
            MemZero(p + rowBytes, stride - rowBytes);
            p += stride;
        }
    }
    ImgWrite32(d + OFS_SIZE, total);
    ImgWrite32(d + OFS_OFFBITS, dataOffset);
    ImgWrite32(d + OFS_SIZEIMAGE, total - dataOffset);
    ImgWrite32(d + OFS_COMPRESSION, compression);
    out->ArraySetCount(total);
    return true;
}

bool ImgBmpWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    return ImgBmpEncode(bits, palette, format, dims, levels, false, out);
}

bool ImgBmpRleWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    return ImgBmpEncode(bits, palette, format, dims, levels, true, out);
}
