// Image files, conversion and mip levels on top of the image library.
#include "engine/gr/grimage.h"

#include "engine/gr/grperf.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cstring>

namespace {

Coord2u C2 (const GrDims & dims) {
    return { dims.x, dims.y };
}

bool IsPaletted (uint32_t format) {
    return (ImgFmtClassify(format) & IMG_FMT_PALETTED) != 0;
}

// The full chain of dims, or count when it is given and smaller.
unsigned ChainLevels (const GrDims & dims, unsigned count) {
    unsigned chain = ImgCalcLevelCount(C2(dims));
    return count && count < chain ? count : chain;
}

struct Detector {
    FImgFileDetect detect;
    FImgFileRead read;
};

bool DdsDetect2d (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    uint32_t kind = 0;
    return ImgDdsDetect(data, bytes, format, dims, levels, &kind);
}

const Detector s_detectors[] = {
    { ImgAtexDetect, ImgAtexRead },
    { DdsDetect2d, ImgDdsRead },
    { ImgBmpDetect, ImgBmpRead },
    { ImgDcxDetect, ImgDcxRead },
    { ImgPcxDetect, ImgPcxRead },
    { ImgPsdDetect, ImgPsdRead },
    { ImgTgaDetect, ImgTgaRead },
};

struct Writer {
    const wchar_t * extension;
    FImgFileWrite write;
};

const Writer s_writers[] = {
    { L"atex", ImgAtexWrite },
    { L"attx", ImgAttxWrite },
    { L"bmp", ImgBmpWrite },
    { L"dcx", ImgDcxWrite },
    { L"dds", ImgDdsWrite },
    { L"jpg", ImgJpegWrite },
    { L"pcx", ImgPcxWrite },
    { L"psd", ImgPsdWrite },
    { L"raw", ImgRawWrite },
    { L"rle", ImgBmpRleWrite },
    { L"tga", ImgTgaWrite },
};

// Whether detected dims and format are ones memory may be allocated for.
bool Acceptable (uint32_t format, const Coord2u & dims) {
    return format < GR_FORMATS && dims.x && dims.y && dims.x <= GR_IMAGE_MAX_DIM && dims.y <= GR_IMAGE_MAX_DIM;
}

bool PaletteHasAlpha (const uint32_t * palette) {
    for (unsigned i = 0; i < 256; ++i) {
        if ((palette[i] >> 24) != 0xff)
            return true;
    }
    return false;
}

void Convert (void * const dest[], const uint32_t * destPalette, uint32_t destFormat, const void * const source[], const uint32_t * sourcePalette, uint32_t sourceFormat, const Coord2u & dims, unsigned levels, uint32_t flags, const char caller[]) {
    uint32_t passes = 0;
    ImgBlt(dest, destPalette, destFormat, nullptr, source, sourcePalette, sourceFormat, nullptr, dims, levels, flags, &passes);
    if (passes > 1)
        IGrPerfWarnNoBlitter(__FILE__, __LINE__, caller, destFormat, sourceFormat, flags);
}

const wchar_t * Extension (const wchar_t filename[]) {
    const wchar_t * dot = nullptr;
    for (const wchar_t * p = filename; *p; ++p) {
        if (*p == L'.')
            dot = p;
        else if (*p == L'\\' || *p == L'/')
            dot = nullptr;
    }
    return dot ? dot + 1 : filename;
}

} // namespace

void ** GrImageAlloc (uint32_t format, const GrDims & dims, uint32_t levels, uint32_t ** palette) {
    return ImgMemAlloc(format, C2(dims), levels, palette);
}

void GrImageFree (void ** image) {
    MemFree(image);
}

uint32_t GrImageGetLevelCount (const GrDims & dims) {
    return ImgCalcLevelCount(C2(dims));
}

bool GrImageLoad (uint32_t bytes, const void * data, void *** bits, uint32_t ** palette, uint32_t * format, GrDims * dims, uint32_t * levels) {
    ASSERT(bits || !palette);
    if (bits)
        *bits = nullptr;
    if (palette)
        *palette = nullptr;
    if (format)
        *format = GR_FORMATS;
    if (dims)
        *dims = { 0, 0 };
    if (levels)
        *levels = 0;
    if (!bytes || !data)
        return false;

    const Detector * found = nullptr;
    uint32_t fileFormat = GR_FORMATS;
    Coord2u fileDims{ 0, 0 };
    uint32_t fileLevels = 0;
    for (const Detector & d : s_detectors) {
        if (d.detect(data, bytes, &fileFormat, &fileDims, &fileLevels)) {
            found = &d;
            break;
        }
    }
    // A header's dims decide the allocation: refuse what no texture can
    // be before asking for memory, and read at most the chain.
    if (!found || !Acceptable(fileFormat, fileDims))
        return false;
    fileLevels = std::clamp<uint32_t>(fileLevels, 1, ImgCalcLevelCount(fileDims));

    bool paletted = IsPaletted(fileFormat);
    if (!bits && !(format && paletted)) {
        if (format)
            *format = fileFormat;
        if (dims)
            *dims = { fileDims.x, fileDims.y };
        if (levels)
            *levels = fileLevels;
        return true;
    }

    uint32_t * filePalette = nullptr;
    void ** image = ImgMemAlloc(fileFormat, fileDims, 0, paletted ? &filePalette : nullptr);
    // The detector vouched for the data: the reader fills what it holds.
    found->read(data, bytes, fileFormat, fileDims, fileLevels, image, filePalette);
    if (paletted && !palette) {
        uint32_t target = PaletteHasAlpha(filePalette) ? GR_FORMAT_ARGB8888 : GR_FORMAT_RGB888;
        if (bits) {
            void ** expanded = ImgMemAlloc(target, fileDims, 0, nullptr);
            Convert(expanded, nullptr, target, image, filePalette, fileFormat, fileDims, fileLevels, 0, "Depalettize()");
            MemFree(image);
            image = expanded;
        }
        filePalette = nullptr;
        fileFormat = target;
    }
    if (format)
        *format = fileFormat;
    if (dims)
        *dims = { fileDims.x, fileDims.y };
    if (levels)
        *levels = fileLevels;
    if (palette)
        *palette = filePalette;
    if (bits)
        *bits = image;
    else
        MemFree(image);
    return true;
}

bool GrImageLoadFile (const wchar_t filename[], void *** bits, uint32_t ** palette, uint32_t * format, GrDims * dims, unsigned * levels) {
    HFile file = FileOpen(filename, FILE_OPEN_READ, nullptr);
    if (!file)
        return GrImageLoad(0, nullptr, bits, palette, format, dims, levels);
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    bool result = GrImageLoad(bytes, data, bits, palette, format, dims, levels);
    FileUnlock(file, data);
    HandleClose(file);
    return result;
}

bool GrImageLoadCube (unsigned bytes, const void * data, void *** bits, uint32_t * format, GrDims * dims, unsigned * levels) {
    if (bits)
        *bits = nullptr;
    if (format)
        *format = GR_FORMATS;
    if (dims)
        *dims = { 0, 0 };
    if (levels)
        *levels = 0;
    if (!bytes || !data)
        return false;
    uint32_t fileFormat = GR_FORMATS;
    Coord2u fileDims{ 0, 0 };
    uint32_t fileLevels = 0;
    uint32_t kind = 0;
    if (!ImgDdsDetect(data, bytes, &fileFormat, &fileDims, &fileLevels, &kind) || kind != 2)
        return false;
    if (!Acceptable(fileFormat, fileDims) || IsPaletted(fileFormat))
        return false;
    fileLevels = std::clamp<uint32_t>(fileLevels, 1, ImgCalcLevelCount(fileDims));
    if (bits) {
        void ** faces = ImgMemAllocCube(fileFormat, fileDims, 0);
        ImgDdsReadCube(data, bytes, fileFormat, fileDims, fileLevels, reinterpret_cast<void * const * const *>(faces));
        *bits = faces;
    }
    if (format)
        *format = fileFormat;
    if (dims)
        *dims = { fileDims.x, fileDims.y };
    if (levels)
        *levels = fileLevels;
    return true;
}

bool GrImageEncode (ImgByteArray * fileData, const wchar_t filename[], const void * const image[], const uint32_t * palette, uint32_t format, const GrDims & dims, uint32_t levels) {
    ASSERT(fileData);
    ASSERT(palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    levels = ChainLevels(dims, levels);
    const wchar_t * extension = Extension(filename);
    for (const Writer & w : s_writers) {
        if (!StrCmpI(extension, w.extension)) {
            *fileData = TArray<uint8_t>(65536);
            return w.write(image, palette, format, C2(dims), levels, fileData);
        }
    }
    return false;
}

bool GrImageSaveFile (const wchar_t filename[], void * const * image, const void * palette, uint32_t format, const GrDims & dims, unsigned levels) {
    ASSERT(palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    TArray<uint8_t> fileData(65536);
    if (!GrImageEncode(&fileData, filename, image, static_cast<const uint32_t *>(palette), format, dims, levels))
        return false;
    HFile file = FileOpen(filename, FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, nullptr);
    if (!file)
        return false;
    bool written = FileWrite(file, fileData.Ptr(), fileData.Count());
    bool closed = FileClose(file);
    return written && closed;
}

void GrImageBlt (void * const dest[], const uint32_t * destPalette, uint32_t destFormat, const void * const source[], const uint32_t * sourcePalette, uint32_t sourceFormat, const GrDims & dims, uint32_t levels, uint32_t flags) {
    ASSERT(destPalette || !(ImgFmtClassify(destFormat) & IMG_FMT_PALETTED));
    ASSERT(sourcePalette || !(ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED));
    Convert(dest, destPalette, destFormat, source, sourcePalette, sourceFormat, C2(dims), ChainLevels(dims, levels), flags, "GrImageBlt()");
}

void GrImageBltRect (void ** dest, void * destPalette, uint32_t destFormat, const GrPoint & destPosIn, const GrDims & destDims, void * const * source, const void * sourcePalette, uint32_t sourceFormat, const uint32_t rect[4], const GrDims & sourceDims, unsigned levels, uint32_t flags) {
    Coord2u destBlock = (ImgFmtClassify(destFormat) & IMG_FMT_COMPRESSED) ? Coord2u{ 4, 4 } : Coord2u{ 1, 1 };
    const Coord2u destPos{ (uint32_t)destPosIn.x, (uint32_t)destPosIn.y };
    const ImgRect sourceRect{ rect[0], rect[1], rect[2], rect[3] };
    ASSERT(destPalette || !(ImgFmtClassify(destFormat) & IMG_FMT_PALETTED));
    ASSERT(sourcePalette || !(ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED));
    ASSERT(!((destPos.x | destDims.x) & (destBlock.x - 1)));
    ASSERT(!((destPos.y | destDims.y) & (destBlock.y - 1)));
    ASSERT(!((sourceRect.x0 | sourceRect.x1 | sourceDims.x) & (destBlock.x - 1)));
    ASSERT(!((sourceRect.y0 | sourceRect.y1 | sourceDims.y) & (destBlock.y - 1)));
    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(MathIsPow2(sourceDims.x));
    ASSERT(MathIsPow2(sourceDims.y));
    unsigned chain = std::min(ImgCalcLevelCount(C2(destDims)), ImgCalcLevelCount(C2(sourceDims)));
    if (levels && levels < chain)
        chain = levels;
    uint32_t passes = 0;
    ImgBltRect(dest, static_cast<const uint32_t *>(destPalette), destFormat, destPos, C2(destDims), nullptr, source, static_cast<const uint32_t *>(sourcePalette), sourceFormat, sourceRect, C2(sourceDims), nullptr, chain, flags, &passes);
    if (passes > 1)
        IGrPerfWarnNoBlitter(__FILE__, __LINE__, "GrImageBlt()", destFormat, sourceFormat, flags);
}

void GrImageBuildMips (void ** image, const uint32_t * palette, uint32_t format, const GrDims & dims, unsigned levelsProvided, unsigned levels, float sharpness) {
    ASSERT(format < GR_FORMATS);
    ASSERT(levelsProvided);
    levels = ChainLevels(dims, levels);
    if (levelsProvided >= levels)
        return;
    const uint32_t * pal = palette;
    void ** work = image;
    if (format != GR_FORMAT_ARGB8888) {
        work = ImgMemAlloc(GR_FORMAT_ARGB8888, C2(dims), levels, nullptr);
        Convert(work, nullptr, GR_FORMAT_ARGB8888, image, pal, format, C2(dims), levelsProvided, 0, "GrImageBlt()");
    }
    for (unsigned i = levelsProvided; i < levels; ++i) {
        Coord2u below{ std::max(dims.x >> (i - 1), 1u), std::max(dims.y >> (i - 1), 1u) };
        Coord2u level{ std::max(dims.x >> i, 1u), std::max(dims.y >> i, 1u) };
        ImgScale(static_cast<uint32_t *>(work[i]), level, static_cast<const uint32_t *>(work[i - 1]), below, sharpness);
    }
    if (work != image) {
        Coord2u first{ std::max(dims.x >> levelsProvided, 1u), std::max(dims.y >> levelsProvided, 1u) };
        Convert(image + levelsProvided, pal, format, work + levelsProvided, nullptr, GR_FORMAT_ARGB8888, first, levels - levelsProvided, 0, "GrImageBlt()");
        MemFree(work);
    }
}

void GrImageScale (void * const dest[], const uint32_t * destPalette, uint32_t destFormat, const GrDims & destDims, const void * const source[], const uint32_t * sourcePalette, uint32_t sourceFormat, const GrDims & sourceDims, float sharpness) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(destDims.x);
    ASSERT(destDims.y);
    ASSERT(sourceFormat < GR_FORMATS);
    ASSERT(sourceDims.x);
    ASSERT(sourceDims.y);
    const void * const * from = source;
    void ** sourceTemp = nullptr;
    if (sourceFormat != GR_FORMAT_ARGB8888) {
        sourceTemp = ImgMemAlloc(GR_FORMAT_ARGB8888, C2(sourceDims), 1, nullptr);
        Convert(sourceTemp, nullptr, GR_FORMAT_ARGB8888, source, sourcePalette, sourceFormat, C2(sourceDims), 1, 0, "GrImageBlt()");
        from = sourceTemp;
    }
    void * const * to = dest;
    void ** destTemp = nullptr;
    if (destFormat != GR_FORMAT_ARGB8888) {
        destTemp = ImgMemAlloc(GR_FORMAT_ARGB8888, C2(destDims), 1, nullptr);
        to = destTemp;
    }
    ImgScale(static_cast<uint32_t *>(to[0]), C2(destDims), static_cast<const uint32_t *>(from[0]), C2(sourceDims), sharpness);
    if (destTemp) {
        Convert(dest, destPalette, destFormat, destTemp, nullptr, GR_FORMAT_ARGB8888, C2(destDims), 1, 0, "GrImageBlt()");
        MemFree(destTemp);
    }
    if (sourceTemp)
        MemFree(sourceTemp);
}

int GrImageBloatAtex (uint32_t bytes, const void * data, ImgByteArray * out, AtexBloatState ** state) {
    if (bytes < 4 || !data || std::memcmp(data, "ATEX", 4))
        return 0;
    return ImgAtexBloat(bytes, data, out, state);
}
