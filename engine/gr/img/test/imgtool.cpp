// img_tool: reads and writes image files through the image layer, for the
// exchange with other programs' readers and writers.
//   img_tool decode FILE OUT [LEVEL]   any file the loader takes -> OUT
//   img_tool encode IN FORMAT EXT OUT  IN -> a file of the format and extension
// OUT and IN hold u32 width, u32 height, then RGBA bytes, rows top down.
// FORMAT is argb8888, rgb888, p8, l8, dxt1 or dxt5; EXT one of the
// writers' extensions. dcx files get a whole mip chain.
#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"

#include "base/rtl/mem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool ReadWhole (const char * path, std::vector<uint8_t> * out) {
    FILE * f = fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    fclose(f);
    return true;
}

bool WriteWhole (const char * path, const void * data, size_t bytes) {
    FILE * f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, bytes, f) == bytes;
    return fclose(f) == 0 && ok;
}

// ARGB 8888 texels (blue first in memory) to and from RGBA bytes.
void SwapRedBlue (uint8_t * p, size_t texels) {
    for (size_t i = 0; i < texels; ++i, p += 4) {
        uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

int Decode (const char * in, const char * out, uint32_t level) {
    std::vector<uint8_t> file;
    if (!ReadWhole(in, &file)) {
        fprintf(stderr, "cannot read %s\n", in);
        return 1;
    }
    void ** bits;
    uint32_t * palette;
    uint32_t format, levels;
    Coord2u dims;
    if (!GrImageLoad((uint32_t)file.size(), file.data(), &bits, &palette, &format, &dims, &levels)) {
        fprintf(stderr, "%s: not recognised\n", in);
        return 1;
    }
    if (level >= levels) {
        fprintf(stderr, "%s: %u levels\n", in, levels);
        return 1;
    }
    Coord2u d = { dims.x >> level ? dims.x >> level : 1, dims.y >> level ? dims.y >> level : 1 };
    Coord2u padded = d;
    if (ImgFmtClassify(format) & IMG_FMT_COMPRESSED)
        padded = { (d.x + 3) & ~3u, (d.y + 3) & ~3u };
    std::vector<uint8_t> rgba(8 + (size_t)padded.x * padded.y * 4);
    void * dest[1] = { rgba.data() + 8 };
    const void * source[1] = { bits[level] };
    ImgBlt(dest, nullptr, GR_FORMAT_ARGB8888, nullptr, source, palette, format, nullptr, padded, 1, 0, nullptr);
    // Rows of the image itself when blocks padded them.
    for (uint32_t y = 0; y < d.y; ++y)
        memmove(rgba.data() + 8 + (size_t)y * d.x * 4, rgba.data() + 8 + (size_t)y * padded.x * 4, d.x * 4);
    rgba.resize(8 + (size_t)d.x * d.y * 4);
    for (int i = 0; i < 4; ++i) {
        rgba[i] = (uint8_t)(d.x >> (8 * i));
        rgba[4 + i] = (uint8_t)(d.y >> (8 * i));
    }
    SwapRedBlue(rgba.data() + 8, (size_t)d.x * d.y);
    GrImageFree(bits);
    fprintf(stdout, "%s: format %u, %u x %u, %u levels\n", in, format, dims.x, dims.y, levels);
    return WriteWhole(out, rgba.data(), rgba.size()) ? 0 : 1;
}

struct FormatName {
    const char * name;
    uint32_t format;
};
const FormatName s_formats[] = {
    { "argb8888", GR_FORMAT_ARGB8888 },
    { "rgb888", GR_FORMAT_RGB888 },
    { "p8", GR_FORMAT_P8 },
    { "l8", GR_FORMAT_L8 },
    { "dxt1", GR_FORMAT_DXT1 },
    { "dxt5", GR_FORMAT_DXT5 },
};

int Encode (const char * in, const char * formatName, const char * ext, const char * out) {
    std::vector<uint8_t> raw;
    if (!ReadWhole(in, &raw) || raw.size() < 8) {
        fprintf(stderr, "cannot read %s\n", in);
        return 1;
    }
    Coord2u dims = { raw[0] | raw[1] << 8 | raw[2] << 16 | (uint32_t)raw[3] << 24, raw[4] | raw[5] << 8 | raw[6] << 16 | (uint32_t)raw[7] << 24 };
    if (!dims.x || !dims.y || raw.size() != 8 + (size_t)dims.x * dims.y * 4) {
        fprintf(stderr, "%s: bad size\n", in);
        return 1;
    }
    uint32_t format = GR_FORMATS;
    for (const FormatName & f : s_formats) {
        if (!strcmp(f.name, formatName))
            format = f.format;
    }
    if (format == GR_FORMATS) {
        fprintf(stderr, "unknown format %s\n", formatName);
        return 1;
    }
    bool chain = !strcmp(ext, "dcx");
    uint32_t levels = chain ? ImgCalcLevelCount(dims) : 1;
    void ** argb = ImgMemAlloc(GR_FORMAT_ARGB8888, dims, levels, nullptr);
    memcpy(argb[0], raw.data() + 8, (size_t)dims.x * dims.y * 4);
    SwapRedBlue(static_cast<uint8_t *>(argb[0]), (size_t)dims.x * dims.y);
    if (levels > 1)
        ImgMipGenerate(argb, GR_FORMAT_ARGB8888, &dims, nullptr, 1, levels);

    uint32_t * palette = nullptr;
    void ** image = ImgMemAlloc(format, dims, levels, format == GR_FORMAT_P8 ? &palette : nullptr);
    if (palette) {
        // The image's own colours, which must be at most 256.
        uint32_t count = 0;
        const uint32_t * t = static_cast<const uint32_t *>(argb[0]);
        for (size_t i = 0; i < (size_t)dims.x * dims.y; ++i) {
            uint32_t k = 0;
            while (k < count && palette[k] != t[i])
                ++k;
            if (k == count) {
                if (count == 256) {
                    fprintf(stderr, "%s: more than 256 colours\n", in);
                    return 1;
                }
                palette[count++] = t[i];
            }
        }
        for (uint32_t k = count; k < 256; ++k)
            palette[k] = palette[0];
    }
    ImgBlt(image, palette, format, nullptr, argb, nullptr, GR_FORMAT_ARGB8888, nullptr, dims, levels, 0, nullptr);
    ImgByteArray file;
    wchar_t wext[16] = {};
    for (size_t i = 0; i < 15 && ext[i]; ++i)
        wext[i] = (wchar_t)ext[i];
    bool ok = GrImageEncode(&file, wext, image, palette, format, dims, levels);
    MemFree(image);
    MemFree(argb);
    if (!ok) {
        fprintf(stderr, "no %s writer for %s\n", ext, formatName);
        return 1;
    }
    return WriteWhole(out, file.Ptr(), file.Count()) ? 0 : 1;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc >= 4 && !strcmp(argv[1], "decode"))
        return Decode(argv[2], argv[3], argc > 4 ? (uint32_t)atoi(argv[4]) : 0);
    if (argc == 6 && !strcmp(argv[1], "encode"))
        return Encode(argv[2], argv[3], argv[4], argv[5]);
    fprintf(stderr, "usage: img_tool decode FILE OUT [LEVEL] | encode IN FORMAT EXT OUT\n");
    return 2;
}
