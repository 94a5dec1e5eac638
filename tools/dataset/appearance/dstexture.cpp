// The data set's textures: images painted texel by texel, converted and
// written by the image layer.
#include "tools/dataset/dsfiles.h"

#include "engine/gr/img/img.h"

#include "base/rtl/mem.h"

// Paints the top level in ARGB, derives the smaller levels from it, and converts them together
// when another format is asked for, so the mips are made before any conversion. A failed write
// gives an empty vector.
std::vector<uint8_t> DsTextureDds (uint32_t format, unsigned width, unsigned height, unsigned levels, const DsTexel & texel) {
    const Coord2u dims = { width, height };
    void ** argb = ImgMemAlloc(GR_FORMAT_ARGB8888, dims, levels, nullptr);
    auto * top = static_cast<uint32_t *>(argb[0]);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            top[(size_t)y * width + x] = texel(x, y);
    ImgMipGenerate(argb, GR_FORMAT_ARGB8888, &dims, nullptr, 1, levels);
    void ** bits = argb;
    if (format != GR_FORMAT_ARGB8888) {
        bits = ImgMemAlloc(format, dims, levels, nullptr);
        ImgBlt(bits, nullptr, format, nullptr, argb, nullptr, GR_FORMAT_ARGB8888, nullptr, dims, levels, 0, nullptr);
    }
    ImgByteArray out(65536);
    const bool written = ImgDdsWrite(bits, nullptr, format, dims, levels, &out);
    // Without a conversion bits is argb itself, and freeing both would free one block twice.
    if (bits != argb)
        MemFree(bits);
    MemFree(argb);
    if (!written)
        return {};
    return std::vector<uint8_t>(out.Ptr(), out.Ptr() + out.Count());
}

// The returned string is a copy, as path ends with the call.
std::wstring DsIdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}
