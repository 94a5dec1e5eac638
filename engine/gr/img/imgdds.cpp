// DirectDraw Surface files: a 128-byte header, then the levels exactly as
// level memory holds them.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

constexpr uint32_t DDS_MAGIC = 0x20534444; // "DDS "
constexpr uint32_t DDS_HEADER_BYTES = 128;

constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_LINEARSIZE = 0x80000;

constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;

constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Header fields by byte offset.
enum : uint32_t {
    OFS_SIZE = 4,
    OFS_FLAGS = 8,
    OFS_HEIGHT = 12,
    OFS_WIDTH = 16,
    OFS_PITCH = 20,
    OFS_MIPS = 28,
    OFS_PF_SIZE = 76,
    OFS_PF_FLAGS = 80,
    OFS_FOURCC = 84,
    OFS_BITCOUNT = 88,
    OFS_RMASK = 92,
    OFS_GMASK = 96,
    OFS_BMASK = 100,
    OFS_AMASK = 104,
    OFS_CAPS = 108,
    OFS_CAPS2 = 112,
};

uint32_t FourCC (const char * s) {
    return ImgRead32(s);
}

// Where the level data of a recognised file starts.
uint64_t DataStart (const uint8_t * d) {
    return 4 + (uint64_t)ImgRead32(d + OFS_SIZE);
}

void CopyLevels (const uint8_t * d, uint64_t * offset, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[]) {
    for (uint32_t i = 0; i < levels; ++i) {
        uint32_t size = ImgCalcFormatLevelSize(format, dims, i);
        MemCopy(bits[i], d + *offset, size);
        *offset += size;
    }
}

} // namespace

bool ImgDdsDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels, uint32_t * kind) {
    const uint8_t * d = static_cast<const uint8_t *>(data);
    if (bytes < DDS_HEADER_BYTES || ImgRead32(d) != DDS_MAGIC)
        return false;
    uint32_t size = ImgRead32(d + OFS_SIZE);
    if (size < 124 && size != 120)
        return false;
    uint32_t flags = ImgRead32(d + OFS_FLAGS);
    const uint32_t needed = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    if ((flags & needed) != needed)
        return false;
    uint32_t mips = ImgRead32(d + OFS_MIPS);
    if ((flags & DDSD_MIPMAPCOUNT) && !mips)
        return false;
    if (ImgRead32(d + OFS_PF_SIZE) != 32)
        return false;
    uint32_t pf = ImgRead32(d + OFS_PF_FLAGS);
    uint32_t fourCC = ImgRead32(d + OFS_FOURCC);
    if (((pf & DDPF_FOURCC) != 0) != (fourCC != 0))
        return false;

    uint32_t caps2 = ImgRead32(d + OFS_CAPS2);
    uint32_t k = IMG_DDS_KIND_2D;
    if (caps2 & DDSCAPS2_CUBEMAP) {
        if ((caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES)
            return false;
        k = IMG_DDS_KIND_CUBE;
    } else if (caps2 & DDSCAPS2_VOLUME) {
        k = IMG_DDS_KIND_VOLUME;
    }

    uint32_t f = GR_FORMATS;
    if (pf & DDPF_FOURCC) {
        for (uint32_t i = 0; i < 8; ++i) {
            if (fourCC == FourCC(g_imgBlockFourCCs[i]))
                f = GR_FORMAT_DXT1 + i;
        }
    } else if (pf & DDPF_BUMPDUDV) {
        if (ImgRead32(d + OFS_BITCOUNT) == 16 && ImgRead32(d + OFS_RMASK) == 0xFF && ImgRead32(d + OFS_GMASK) == 0xFF00)
            f = GR_FORMAT_VU88;
    } else {
        ImgChannelMasks m;
        if (pf & (DDPF_ALPHA | DDPF_LUMINANCE)) {
            m.blue = m.green = 0;
            m.red = (pf & DDPF_LUMINANCE) ? ImgRead32(d + OFS_RMASK) : 0;
        } else {
            m.blue = ImgRead32(d + OFS_BMASK);
            m.green = ImgRead32(d + OFS_GMASK);
            m.red = ImgRead32(d + OFS_RMASK);
        }
        m.alpha = (pf & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? ImgRead32(d + OFS_AMASK) : 0;
        f = ImgFmtFromMasks(m, (pf & DDPF_LUMINANCE) != 0);
    }
    if (f >= GR_FORMATS)
        return false;

    Coord2u dm = { ImgRead32(d + OFS_WIDTH), ImgRead32(d + OFS_HEIGHT) };
    if (!ImgFileDimsAllowed(dm))
        return false;
    uint32_t n = (flags & DDSD_MIPMAPCOUNT) ? mips : 1;
    // The full chain first: a wild count is never fitted one level at a time.
    uint32_t chain = ImgCalcLevelCount(dm);
    if (n > chain)
        n = chain;
    uint64_t start = DataStart(d);
    uint64_t room = start <= bytes ? bytes - start : 0;
    uint32_t faces = k == IMG_DDS_KIND_CUBE ? 6 : 1;
    uint32_t bitCount = ImgFmtGetBitCount(f);
    Coord2u block = ImgFmtGetBlockDims(f);
    while (n && faces * ImgCalcLevelsSize(bitCount, block, dm, n) > room)
        --n;
    if (!n)
        return false;

    if (format)
        *format = f;
    if (dims)
        *dims = dm;
    if (levels)
        *levels = n;
    if (kind)
        *kind = k;
    return true;
}

uint32_t ImgDdsRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    ASSERT(!palette);
    (void)bytes;
    const uint8_t * d = static_cast<const uint8_t *>(data);
    uint64_t offset = DataStart(d);
    CopyLevels(d, &offset, format, dims, levels, bits);
    return 0;
}

void ImgDdsReadCube (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const * const faces[6]) {
    (void)bytes;
    const uint8_t * d = static_cast<const uint8_t *>(data);
    uint64_t offset = DataStart(d);
    for (unsigned face = 0; face < 6; ++face)
        CopyLevels(d, &offset, format, dims, levels, faces[face]);
}

bool ImgDdsWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    (void)palette;
    uint32_t cls = ImgFmtClassify(format);
    if ((cls & IMG_FMT_PALETTED) || !levels)
        return false;
    uint32_t bitCount = ImgFmtGetBitCount(format);
    Coord2u block = ImgFmtGetBlockDims(format);
    uint64_t total = DDS_HEADER_BYTES + ImgCalcLevelsSize(bitCount, block, dims, levels);
    ASSERT(total <= IMG_MAX_BYTES);
    out->ArraySetCount((unsigned)total);
    uint8_t * d = out->Ptr();
    MemZero(d, DDS_HEADER_BYTES);
    ImgWrite32(d, DDS_MAGIC);
    ImgWrite32(d + OFS_SIZE, 124);
    bool compressed = (cls & IMG_FMT_COMPRESSED) != 0;
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (compressed ? DDSD_LINEARSIZE : DDSD_PITCH);
    uint32_t caps = DDSCAPS_TEXTURE;
    if (levels > 1) {
        flags |= DDSD_MIPMAPCOUNT;
        caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
        ImgWrite32(d + OFS_MIPS, levels);
    }
    ImgWrite32(d + OFS_FLAGS, flags);
    ImgWrite32(d + OFS_HEIGHT, dims.y);
    ImgWrite32(d + OFS_WIDTH, dims.x);
    ImgWrite32(d + OFS_PITCH, compressed ? ImgCalcFormatLevelSize(format, dims, 0) : dims.x * bitCount / 8);
    ImgWrite32(d + OFS_CAPS, caps);
    ImgWrite32(d + OFS_PF_SIZE, 32);
    if (compressed) {
        if (format < GR_FORMAT_DXT1 || format > GR_FORMAT_DXTN)
            FATAL("No valid case for switch variable 'format'");
        ImgWrite32(d + OFS_PF_FLAGS, DDPF_FOURCC);
        ImgWrite32(d + OFS_FOURCC, FourCC(g_imgBlockFourCCs[format - GR_FORMAT_DXT1]));
    } else {
        uint32_t pf = 0;
        if (cls & IMG_FMT_SIGNED) {
            pf = DDPF_BUMPDUDV;
        } else {
            if (cls & IMG_FMT_COLOR)
                pf |= DDPF_RGB;
            if (cls & IMG_FMT_ALPHA)
                pf |= DDPF_ALPHAPIXELS;
            if (cls & IMG_FMT_LUMINANCE)
                pf |= DDPF_LUMINANCE;
            if ((cls & IMG_FMT_ALPHA) && !(cls & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)))
                pf = DDPF_ALPHA;
        }
        ImgWrite32(d + OFS_PF_FLAGS, pf);
        ImgWrite32(d + OFS_BITCOUNT, bitCount);
        ImgChannelMasks m = ImgFmtGetMasks(format);
        ImgWrite32(d + OFS_RMASK, m.red);
        ImgWrite32(d + OFS_GMASK, m.green);
        ImgWrite32(d + OFS_BMASK, m.blue);
        ImgWrite32(d + OFS_AMASK, m.alpha);
    }
    uint8_t * p = d + DDS_HEADER_BYTES;
    for (uint32_t i = 0; i < levels; ++i) {
        uint32_t size = ImgCalcLevelSize(bitCount, block, dims, i);
        MemCopy(p, bits[i], size);
        p += size;
    }
    return true;
}
