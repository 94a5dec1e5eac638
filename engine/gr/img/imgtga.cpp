// Truevision TGA files: colour-mapped, true-colour and grey images,
// uncompressed or run-length encoded, with the version 2 footer.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

constexpr uint32_t TGA_HEADER_BYTES = 18;
constexpr uint32_t TGA_FOOTER_BYTES = 26;
constexpr char TGA_SIGNATURE[] = "TRUEVISION-XFILE.";
constexpr uint32_t TGA_SIGNATURE_BYTES = 18; // with its 0 byte
constexpr uint32_t TGA_TYPE_MAPPED = 1;
constexpr uint32_t TGA_TYPE_TRUE = 2;
constexpr uint32_t TGA_TYPE_GREY = 3;
constexpr uint32_t TGA_TYPE_RLE = 0x8;
constexpr uint32_t TGA_DESC_RIGHT_TO_LEFT = 0x10;
constexpr uint32_t TGA_DESC_TOP_TO_BOTTOM = 0x20;

bool HasFooter (const uint8_t * d, uint32_t bytes) {
    if (bytes <= TGA_FOOTER_BYTES)
        return false;
    const uint8_t * s = d + bytes - TGA_SIGNATURE_BYTES;
    for (uint32_t i = 0; i < TGA_SIGNATURE_BYTES; ++i) {
        uint32_t a = s[i], b = (uint8_t)TGA_SIGNATURE[i];
        if (a >= 'a' && a <= 'z')
            a -= 'a' - 'A';
        if (a != b)
            return false;
    }
    return true;
}

struct TgaInfo {
    uint32_t type;
    uint32_t bits;
    uint32_t texelBytes;
    uint32_t descriptor;
    uint32_t mapBytes;
    uint32_t dataStart;
    Coord2u dims;
};

TgaInfo InfoOf (const uint8_t * d) {
    TgaInfo i;
    i.type = d[2];
    i.bits = d[16];
    i.texelBytes = (i.bits + 7) / 8;
    i.descriptor = d[17];
    i.mapBytes = (d[1] & 1) ? ImgRead16(d + 5) * ((d[7] + 7u) / 8) : 0;
    i.dataStart = TGA_HEADER_BYTES + d[0] + i.mapBytes;
    i.dims = { ImgRead16(d + 12), ImgRead16(d + 14) };
    return i;
}

} // namespace

bool ImgTgaDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < TGA_HEADER_BYTES)
        return false;
    TgaInfo info = InfoOf(d);
    bool mapped = (d[1] & 1) != 0;
    uint32_t kind = info.type & 7, bits = info.bits;
    if (kind == TGA_TYPE_MAPPED) {
        if (!mapped || bits != 8)
            return false;
    } else if (kind == TGA_TYPE_TRUE) {
        if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
            return false;
    } else if (kind == TGA_TYPE_GREY) {
        if (bits != 8)
            return false;
    } else {
        return false;
    }
    uint32_t alphaBits = info.descriptor & 0xF;
    if (alphaBits > 8 || alphaBits > bits || ((bits == 15 || bits == 16 || bits == 24) && alphaBits > 1))
        return false;
    if (mapped) {
        uint32_t first = ImgRead16(d + 3), length = ImgRead16(d + 5), entry = d[7];
        if (!length || first + length > 256 || (entry != 15 && entry != 16 && entry != 24 && entry != 32))
            return false;
    }
    uint64_t dataEnd = info.dataStart;
    if (!(info.type & TGA_TYPE_RLE))
        dataEnd += (uint64_t)info.dims.x * info.dims.y * info.texelBytes;
    if (dataEnd > bytes)
        return false;
    if (HasFooter(d, bytes)) {
        if ((uint64_t)bytes < dataEnd + TGA_FOOTER_BYTES)
            return false;
        const uint8_t * f = d + bytes - TGA_FOOTER_BYTES;
        uint32_t ext = ImgRead32(f), dev = ImgRead32(f + 4);
        if (ext > bytes || dev > bytes || (ext && ext < dataEnd) || (dev && dev < dataEnd))
            return false;
    }
    if (!ImgFileDimsAllowed(info.dims))
        return false;
    uint32_t f;
    if (kind == TGA_TYPE_MAPPED)
        f = GR_FORMAT_P8;
    else if (bits == 8)
        f = alphaBits == 8 ? GR_FORMAT_A8 : GR_FORMAT_L8;
    else if (bits == 16 && alphaBits)
        f = GR_FORMAT_ARGB1555;
    else if (bits == 15 || bits == 16)
        f = GR_FORMAT_RGB555;
    else if (bits == 24)
        f = GR_FORMAT_RGB888;
    else
        f = GR_FORMAT_ARGB8888;
    if (format)
        *format = f;
    if (dims)
        *dims = info.dims;
    if (levels)
        *levels = 1;
    return true;
}

void ImgTgaReadColorMap (uint32_t palette[256], const uint8_t * map, uint32_t first, uint32_t length, uint32_t entryBits) {
    uint32_t entryBytes = (entryBits + 7) / 8;
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < first || i >= first + length) {
            palette[i] = 0xFF000000;
            continue;
        }
        const uint8_t * e = map + (size_t)(i - first) * entryBytes;
        switch (entryBits) {
            case 15:
            case 16: {
                uint32_t v = ImgRead16(e);
                uint32_t a = entryBits == 15 || (v & 0x8000) ? 0xFF : 0;
                palette[i] = ImgArgb(a, ImgUp8From5((v >> 10) & 0x1F), ImgUp8From5((v >> 5) & 0x1F), ImgUp8From5(v & 0x1F));
                break;
            }
            case 24:
                palette[i] = ImgArgb(0xFF, e[2], e[1], e[0]);
                break;
            default:
                palette[i] = ImgRead32(e);
                break;
        }
    }
}

uint32_t ImgTgaRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    ASSERT(levels == 1);
    (void)format;
    const uint8_t * d = static_cast<const uint8_t *>(data);
    TgaInfo info = InfoOf(d);
    if (palette) {
        if (d[1] & 1)
            ImgTgaReadColorMap(palette, d + TGA_HEADER_BYTES + d[0], ImgRead16(d + 3), ImgRead16(d + 5), d[7]);
        else
            ImgTgaReadColorMap(palette, nullptr, 0, 0, 32);
    }
    uint32_t term = bytes;
    if (HasFooter(d, bytes)) {
        const uint8_t * f = d + bytes - TGA_FOOTER_BYTES;
        uint32_t ext = ImgRead32(f), dev = ImgRead32(f + 4);
        term = bytes - TGA_FOOTER_BYTES;
        if (ext && ext < term)
            term = ext;
        if (dev && dev < term)
            term = dev;
    }
    const uint32_t tb = info.texelBytes;
    uint8_t * out = static_cast<uint8_t *>(bits[0]);
    bool topDown = (info.descriptor & TGA_DESC_TOP_TO_BOTTOM) != 0;
    bool rightToLeft = (info.descriptor & TGA_DESC_RIGHT_TO_LEFT) != 0;
    // The image place of the n-th stored texel.
    auto place = [&] (uint64_t n) {
        uint32_t r = (uint32_t)(n / dims.x), c = (uint32_t)(n % dims.x);
        uint32_t y = topDown ? r : dims.y - 1 - r;
        uint32_t x = rightToLeft ? dims.x - 1 - c : c;
        return out + ((size_t)y * dims.x + x) * tb;
    };
    const uint64_t total = (uint64_t)dims.x * dims.y;
    uint64_t at = info.dataStart;
    if (!(info.type & TGA_TYPE_RLE)) {
        for (uint64_t n = 0; n < total; ++n, at += tb)
            MemCopy(place(n), d + at, tb);
        return 0;
    }
    auto byteAt = [&] (uint64_t i) -> uint8_t { return i < term ? d[i] : 0; };
    uint64_t n = 0;
    while (n < total) {
        uint32_t h = byteAt(at++);
        uint32_t count = (h & 0x7F) + 1;
        if (h & 0x80) {
            uint8_t texel[4];
            for (uint32_t k = 0; k < tb; ++k)
                texel[k] = byteAt(at++);
            for (uint32_t k = 0; k < count && n < total; ++k)
                MemCopy(place(n++), texel, tb);
        } else {
            for (uint32_t k = 0; k < count && n < total; ++k) {
                uint8_t * p = place(n++);
                for (uint32_t b = 0; b < tb; ++b)
                    p[b] = byteAt(at++);
            }
        }
    }
    return 0;
}

uint32_t ImgTgaRleEncode (uint8_t * out, const uint8_t * end, const uint8_t * source, uint32_t bytesPerTexel, const Coord2u & dims) {
    uint8_t * p = out;
    auto emit = [&] (uint8_t b) -> uint8_t * {
        if (p >= end)
            return nullptr;
        *p = b;
        return p++;
    };
    const uint64_t total = (uint64_t)dims.x * dims.y;
    auto texel = [&] (uint64_t n) {
        uint32_t r = (uint32_t)(n / dims.x), c = (uint32_t)(n % dims.x);
        return source + ((size_t)(dims.y - 1 - r) * dims.x + c) * bytesPerTexel;
    };
    uint8_t * literal = nullptr; // the open literal packet's header
    uint32_t literalCount = 0;
    uint64_t n = 0;
    while (n < total) {
        const uint8_t * t = texel(n);
        uint32_t equal = 0;
        while (equal < 127 && n + 1 + equal < total && MemCompare(texel(n + 1 + equal), t, bytesPerTexel) == 0)
            ++equal;
        if (equal) {
            literalCount = 0;
            emit((uint8_t)(0x80 | equal));
            for (uint32_t b = 0; b < bytesPerTexel; ++b)
                emit(t[b]);
            n += equal + 1;
            continue;
        }
        if (literalCount && literalCount < 128) {
            if (literal)
                *literal = (uint8_t)literalCount;
            ++literalCount;
        } else {
            literal = emit(0);
            literalCount = 1;
        }
        for (uint32_t b = 0; b < bytesPerTexel; ++b)
            emit(t[b]);
        ++n;
    }
    return (uint32_t)(p - out);
}

bool ImgTgaWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    if (levels != 1)
        return false;
    switch (format) {
        case GR_FORMAT_ARGB8888:
        case GR_FORMAT_ARGB1555:
        case GR_FORMAT_RGB888:
        case GR_FORMAT_RGB555:
        case GR_FORMAT_L8:
        case GR_FORMAT_A8:
        case GR_FORMAT_P8:
            break;
        default:
            return false;
    }
    bool paletted = format == GR_FORMAT_P8;
    ASSERT(palette || !paletted);
    uint32_t entryBits = paletted ? (ImgPalHasAlpha(palette) ? 32 : 24) : 0;
    uint32_t mapBytes = 256 * entryBits / 8;
    uint32_t bitCount = ImgFmtGetBitCount(format);
    uint32_t tb = bitCount / 8;
    uint64_t imageBytes64 = (uint64_t)dims.x * dims.y * tb;
    uint64_t size = TGA_HEADER_BYTES + mapBytes + imageBytes64 + TGA_FOOTER_BYTES;
    ASSERT(size <= IMG_MAX_BYTES);
    uint32_t imageBytes = (uint32_t)imageBytes64;
    out->ArraySetCount((unsigned)size);
    uint8_t * d = out->Ptr();
    MemZero(d, TGA_HEADER_BYTES);
    ImgWrite16(d + 12, dims.x);
    ImgWrite16(d + 14, dims.y);
    d[16] = (uint8_t)bitCount;
    uint32_t type;
    if (paletted) {
        d[1] = 1;
        ImgWrite16(d + 5, 256);
        d[7] = (uint8_t)entryBits;
        type = TGA_TYPE_MAPPED;
        d[17] = 8;
        uint8_t * m = d + TGA_HEADER_BYTES;
        for (uint32_t i = 0; i < 256; ++i) {
            if (entryBits == 32) {
                ImgWrite32(m + 4 * i, palette[i]);
            } else {
                m[3 * i] = (uint8_t)ImgB(palette[i]);
                m[3 * i + 1] = (uint8_t)ImgG(palette[i]);
                m[3 * i + 2] = (uint8_t)ImgR(palette[i]);
            }
        }
    } else {
        type = bitCount == 8 ? TGA_TYPE_GREY : TGA_TYPE_TRUE;
        d[17] = (uint8_t)ImgFmtGetAlphaBits(format);
    }
    const uint8_t * source = static_cast<const uint8_t *>(bits[0]);
    uint8_t * image = d + TGA_HEADER_BYTES + mapBytes;
    uint32_t written = ImgTgaRleEncode(image, d + size, source, tb, dims);
    if (written < imageBytes) {
        type |= TGA_TYPE_RLE;
    } else {
        uint32_t rowBytes = dims.x * tb;
        for (uint32_t r = 0; r < dims.y; ++r)
            MemCopy(image + (size_t)r * rowBytes, source + (size_t)(dims.y - 1 - r) * rowBytes, rowBytes);
        written = imageBytes;
    }
    d[2] = (uint8_t)type;
    uint8_t * f = image + written;
    MemZero(f, 8);
    MemCopy(f + 8, TGA_SIGNATURE, TGA_SIGNATURE_BYTES);
    out->ArraySetCount((unsigned)(f + TGA_FOOTER_BYTES - d));
    return true;
}
