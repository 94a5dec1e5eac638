// The graphics core's image front as far as the image layer calls it: the
// loader's detector chain, the writer table and the conversions, with
// counters for the tests.
#include "engine/gr/img/test/grimagedouble.h"

#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

GrImageDoubleCounts g_grImageDouble;

namespace {

bool DdsDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return ImgDdsDetect(data, bytes, format, dims, levels, nullptr);
}

struct FileKind {
    FImgFileDetect detect;
    FImgFileRead read;
};

const FileKind s_chain[] = {
    { ImgAtexDetect, ImgAtexRead },
    { DdsDetect, ImgDdsRead },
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
    { L"pcx", ImgPcxWrite },
    { L"psd", ImgPsdWrite },
    { L"raw", ImgRawWrite },
    { L"rle", ImgBmpRleWrite },
    { L"tga", ImgTgaWrite },
};

uint32_t Chain (const Coord2u & dims, uint32_t levels) {
    uint32_t full = ImgCalcLevelCount(dims);
    return levels && levels < full ? levels : full;
}

} // namespace

void ** GrImageAlloc (uint32_t format, const Coord2u & dims, uint32_t levels, uint32_t ** palette) {
    ++g_grImageDouble.allocs;
    return ImgMemAlloc(format, dims, levels, palette);
}

void GrImageFree (void ** bits) {
    ++g_grImageDouble.frees;
    MemFree(bits);
}

uint32_t GrImageGetLevelCount (const Coord2u & dims) {
    return ImgCalcLevelCount(dims);
}

bool GrImageLoad (uint32_t bytes, const void * data, void *** bits, uint32_t ** palette, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    ++g_grImageDouble.loads;
    *bits = nullptr;
    *palette = nullptr;
    if (!bytes || !data)
        return false;
    for (const FileKind & kind : s_chain) {
        uint32_t f, l;
        Coord2u d;
        if (!kind.detect(data, bytes, &f, &d, &l))
            continue;
        uint32_t * pal = nullptr;
        void ** b = GrImageAlloc(f, d, 0, (ImgFmtClassify(f) & IMG_FMT_PALETTED) ? &pal : nullptr);
        kind.read(data, bytes, f, d, l, b, pal);
        *bits = b;
        *palette = pal;
        *format = f;
        *dims = d;
        *levels = l;
        return true;
    }
    return false;
}

void GrImageBlt (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const Coord2u & dims, uint32_t levels, uint32_t flags) {
    ++g_grImageDouble.blts;
    ImgBlt(destBits, destPalette, destFormat, nullptr, sourceBits, sourcePalette, sourceFormat, nullptr, dims, Chain(dims, levels), flags, nullptr);
}

void GrImageScale (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const Coord2u & destDims, const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const Coord2u & sourceDims, float sharpness) {
    ++g_grImageDouble.scales;
    ASSERT(destFormat == GR_FORMAT_ARGB8888 && sourceFormat == GR_FORMAT_ARGB8888);
    (void)destPalette;
    (void)sourcePalette;
    ImgScale(static_cast<uint32_t *>(destBits[0]), destDims, static_cast<const uint32_t *>(sourceBits[0]), sourceDims, sharpness);
}

bool GrImageEncode (ImgByteArray * out, const wchar_t name[], const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels) {
    ++g_grImageDouble.encodes;
    for (const Writer & w : s_writers) {
        if (StrCmpI(name, w.extension))
            continue;
        out->ArraySetCount(0);
        out->m_growth = 0x10000;
        return w.write(bits, palette, format, dims, Chain(dims, levels), out);
    }
    return false;
}
