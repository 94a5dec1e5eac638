// PCX files (version 5, run-length encoded, 8 bits per plane) and DCX
// files, whose PCX pages hold the levels of a mip chain.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

constexpr uint32_t PCX_HEADER_BYTES = 128;
constexpr uint32_t PCX_PALETTE_BYTES = 769;
constexpr uint32_t SIGNATURE2 = 0x0C;
constexpr uint32_t DCX_MAGIC = 0x3ADE68B1;
constexpr uint32_t DCX_MAX_PAGES = 1024;

struct PcxHeader {
    uint32_t planes;
    uint32_t paletteInfo;
    Coord2u dims;
};

PcxHeader HeaderOf (const uint8_t * d) {
    PcxHeader h;
    h.planes = d[65];
    h.paletteInfo = ImgRead16(d + 68);
    h.dims = { ImgRead16(d + 8) - ImgRead16(d + 4) + 1u, ImgRead16(d + 10) - ImgRead16(d + 6) + 1u };
    return h;
}

} // namespace

bool ImgPcxDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < PCX_HEADER_BYTES || d[0] != 10 || d[1] <= 4 || d[2] != 1 || d[3] != 8)
        return false;
    if (ImgRead16(d + 8) < ImgRead16(d + 4) || ImgRead16(d + 10) < ImgRead16(d + 6) || d[64] != 0)
        return false;
    PcxHeader h = HeaderOf(d);
    if ((h.planes != 1 && h.planes != 3) || ImgRead16(d + 66) != h.dims.x || (h.paletteInfo != 1 && h.paletteInfo != 2))
        return false;
    uint32_t f;
    if (h.planes == 3) {
        f = GR_FORMAT_RGB888;
    } else if (h.paletteInfo == 2) {
        f = GR_FORMAT_L8;
    } else {
        if (bytes < PCX_HEADER_BYTES + PCX_PALETTE_BYTES || d[bytes - PCX_PALETTE_BYTES] != SIGNATURE2)
            return false;
        f = GR_FORMAT_P8;
    }
    if (!ImgFileDimsAllowed(h.dims))
        return false;
    uint64_t least = PCX_HEADER_BYTES + (uint64_t)h.planes * h.dims.y + (f == GR_FORMAT_P8 ? PCX_PALETTE_BYTES : 0);
    if (bytes < least)
        return false;
    if (format)
        *format = f;
    if (dims)
        *dims = h.dims;
    if (levels)
        *levels = 1;
    return true;
}

uint32_t ImgPcxRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    ASSERT(levels == 1);
    const uint8_t * d = static_cast<const uint8_t *>(data);
    PcxHeader h = HeaderOf(d);
    bool paletted = format == GR_FORMAT_P8;
    uint32_t end = paletted ? bytes - PCX_PALETTE_BYTES : bytes;
    uint32_t at = PCX_HEADER_BYTES;
    auto next = [&] () -> uint32_t { return at < end ? d[at++] : 0u; };
    uint8_t * out = static_cast<uint8_t *>(bits[0]);
    const uint32_t planes = h.planes;
    for (uint32_t y = 0; y < dims.y; ++y) {
        uint8_t * row = out + (size_t)y * dims.x * planes;
        for (uint32_t p = 0; p < planes; ++p) {
            uint8_t * o = row + (planes - 1 - p);
            uint32_t x = 0;
            while (x < dims.x) {
                uint32_t b = next();
                uint32_t count = 1;
                if (b >= 0xC0) {
                    count = b & 0x3F;
                    b = next();
                }
                // A run stops at the end of its plane line.
                for (uint32_t k = 0; k < count && x < dims.x; ++k, ++x)
                    o[(size_t)x * planes] = (uint8_t)b;
            }
        }
    }
    if (paletted && palette) {
        const uint8_t * block = d + bytes - PCX_PALETTE_BYTES;
        // The detector refused a file without the marker.
        if (block[0] != SIGNATURE2)
            ErrAssertFailed("footer.signature2 == SIGNATURE2", __FILE__, __LINE__);
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = ImgArgb(0xFF, block[1 + 3 * i], block[2 + 3 * i], block[3 + 3 * i]);
    }
    return 0;
}

bool ImgPcxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    if (levels != 1 || (format != GR_FORMAT_RGB888 && format != GR_FORMAT_L8 && format != GR_FORMAT_P8))
        return false;
    ASSERT(palette || format != GR_FORMAT_P8);
    uint32_t planes = format == GR_FORMAT_RGB888 ? 3 : 1;
    uint64_t size = PCX_HEADER_BYTES + (uint64_t)dims.x * dims.y * planes * 2 + (planes == 1 ? PCX_PALETTE_BYTES : 0);
    ASSERT(size <= IMG_MAX_BYTES);
    out->ArraySetCount((unsigned)size);
    uint8_t * d = out->Ptr();
    MemZero(d, PCX_HEADER_BYTES);
    d[0] = 10;
    d[1] = 5;
    d[2] = 1;
    d[3] = 8;
    ImgWrite16(d + 8, dims.x - 1);
    ImgWrite16(d + 10, dims.y - 1);
    ImgWrite16(d + 12, 72);
    ImgWrite16(d + 14, 72);
    d[65] = (uint8_t)planes;
    ImgWrite16(d + 66, dims.x);
    ImgWrite16(d + 68, format == GR_FORMAT_L8 ? 2 : 1);

    const uint8_t * source = static_cast<const uint8_t *>(bits[0]);
    uint8_t * p = d + PCX_HEADER_BYTES;
    for (uint32_t y = 0; y < dims.y; ++y) {
        const uint8_t * row = source + (size_t)y * dims.x * planes;
        for (uint32_t plane = 0; plane < planes; ++plane) {
            const uint8_t * s = row + (planes - 1 - plane);
            uint32_t x = 0;
            while (x < dims.x) {
                uint8_t v = s[(size_t)x * planes];
                uint32_t run = 1;
                while (run < 63 && x + run < dims.x && s[(size_t)(x + run) * planes] == v)
                    ++run;
                if (run >= 2 || v >= 0xC0)
                    *p++ = (uint8_t)(0xC0 | run);
                *p++ = v;
                x += run;
            }
        }
    }
    if (planes == 1) {
        *p++ = SIGNATURE2;
        uint8_t * block = p;
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = format == GR_FORMAT_P8 ? palette[i] : ImgArgb(0xFF, i, i, i);
            *p++ = (uint8_t)ImgR(c);
            *p++ = (uint8_t)ImgG(c);
            *p++ = (uint8_t)ImgB(c);
        }
        MemCopy(d + 16, block + 3 * 240, 48);
    }
    out->ArraySetCount((unsigned)(p - d));
    return true;
}

namespace {

struct DcxPages {
    uint32_t count;
    uint32_t tableEnd;
};

// Offsets up to a 0 entry, 1024 entries or the end of the file.
DcxPages PagesOf (const uint8_t * d, uint32_t bytes) {
    DcxPages pages = { 0, 4 };
    while (pages.count < DCX_MAX_PAGES && 4 + 4 * (pages.count + 1) <= bytes) {
        if (!ImgRead32(d + 4 + 4 * pages.count)) {
            pages.tableEnd += 4;
            break;
        }
        ++pages.count;
        pages.tableEnd += 4;
    }
    return pages;
}

void PageBounds (const uint8_t * d, uint32_t bytes, const DcxPages & pages, uint32_t n, uint32_t * start, uint32_t * end) {
    *start = ImgRead32(d + 4 + 4 * n);
    *end = n + 1 < pages.count ? ImgRead32(d + 8 + 4 * n) : bytes;
}

} // namespace

bool ImgDcxDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < 12 || ImgRead32(d) != DCX_MAGIC)
        return false;
    DcxPages pages = PagesOf(d, bytes);
    if (!pages.count)
        return false;
    for (uint32_t n = 1; n < pages.count; ++n) {
        if (ImgRead32(d + 4 + 4 * n) <= ImgRead32(d + 4 * n))
            return false;
    }
    uint32_t f0 = GR_FORMATS;
    Coord2u d0 = {};
    for (uint32_t n = 0; n < pages.count; ++n) {
        uint32_t start, end;
        PageBounds(d, bytes, pages, n, &start, &end);
        if (start < pages.tableEnd || end > bytes || start >= end)
            return false;
        uint32_t f, l;
        Coord2u dm;
        if (!ImgPcxDetect(d + start, end - start, &f, &dm, &l) || l != 1)
            return false;
        if (!n) {
            f0 = f;
            d0 = dm;
            continue;
        }
        Coord2u want = ImgLevelDims(d0, n);
        if (f != f0 || dm.x != want.x || dm.y != want.y)
            return false;
    }
    // Pages past the full chain have no level to go to.
    uint32_t chain = ImgCalcLevelCount(d0);
    if (format)
        *format = f0;
    if (dims)
        *dims = d0;
    if (levels)
        *levels = pages.count < chain ? pages.count : chain;
    return true;
}

uint32_t ImgDcxRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    DcxPages pages = PagesOf(d, bytes);
    for (uint32_t n = 0; n < levels && n < pages.count; ++n) {
        uint32_t start, end;
        PageBounds(d, bytes, pages, n, &start, &end);
        void * level[1] = { bits[n] };
        ImgPcxRead(d + start, end - start, format, ImgLevelDims(dims, n), 1, level, palette);
    }
    return 0;
}

bool ImgDcxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    if (levels < 1 || levels > DCX_MAX_PAGES)
        return false;
    uint32_t table = 4 + 4 * levels + (levels < DCX_MAX_PAGES ? 4 : 0);
    out->ArraySetCount(table);
    MemZero(out->Ptr(), table);
    ImgWrite32(out->Ptr(), DCX_MAGIC);
    ImgByteArray page(0x10000);
    for (uint32_t n = 0; n < levels; ++n) {
        ImgWrite32(out->Ptr() + 4 + 4 * n, out->Count());
        page.ArraySetCount(0);
        const void * level[1] = { bits[n] };
        if (!ImgPcxWrite(level, palette, format, ImgLevelDims(dims, n), 1, &page))
            return false;
        out->ArrayAppend(page.Ptr(), page.Count());
    }
    return true;
}
