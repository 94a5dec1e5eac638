// The bloat step of downloaded ATEX files: a file of one or a few levels
// grows its whole mip chain through the graphics core's image operations,
// one step per call when the caller wants it spread out. It stands beside
// the ATEX reader and writer but belongs to the graphics core's library,
// whose texture loading is its one caller (GrImageBloatAtex).
#include "engine/gr/grimage.h"
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

struct AtexBloatState {
    void ** bits;
    uint32_t * palette;
    void ** argb;
    uint32_t format;
    Coord2u dims;
    uint32_t levelsProvided;
    uint32_t levelCount;
    uint32_t nextScaleLevel;
    uint32_t nextConvertLevel;
    uint32_t step;
};

namespace {

enum : uint32_t {
    BLOAT_LOAD,
    BLOAT_EXPAND,
    BLOAT_SCALE,
    BLOAT_CONVERT,
    BLOAT_ENCODE,
};

void BloatFree (AtexBloatState * s) {
    if (s->argb)
        GrImageFree(s->argb);
    if (s->bits)
        GrImageFree(s->bits);
    MemFree(s);
}

// Runs one step; true when the call sequence is over, with its result.
bool BloatStep (AtexBloatState * s, uint32_t bytes, const void * data, ImgByteArray * out, int * result) {
    *result = 0;
    switch (s->step) {
        case BLOAT_LOAD:
            if (!GrImageLoad(bytes, data, &s->bits, &s->palette, &s->format, &s->dims, &s->levelsProvided))
                return true;
            // Data that only another format's detector took is no ATEX file.
            if (!(ImgFmtClassify(s->format) & IMG_FMT_COMPRESSED) || !s->levelsProvided)
                return true;
            // A file may hold several levels: the chain grows from the last.
            s->levelCount = GrImageGetLevelCount(s->dims);
            if (s->levelsProvided > s->levelCount)
                s->levelsProvided = s->levelCount;
            s->nextScaleLevel = s->nextConvertLevel = s->levelsProvided;
            s->step = BLOAT_EXPAND;
            return false;
        case BLOAT_EXPAND:
            s->argb = GrImageAlloc(GR_FORMAT_ARGB8888, s->dims, 0, nullptr);
            GrImageBlt(s->argb, nullptr, GR_FORMAT_ARGB8888, s->bits, s->palette, s->format, s->dims, s->levelsProvided, 0);
            s->step = BLOAT_SCALE;
            return false;
        case BLOAT_SCALE:
            if (s->nextScaleLevel < s->levelCount) {
                uint32_t n = s->nextScaleLevel++;
                GrImageScale(s->argb + n, nullptr, GR_FORMAT_ARGB8888, ImgLevelDims(s->dims, n), s->argb + n - 1, nullptr, GR_FORMAT_ARGB8888, ImgLevelDims(s->dims, n - 1), 1.0f);
                return false;
            }
            s->step = BLOAT_CONVERT;
            [[fallthrough]];
        case BLOAT_CONVERT:
            if (s->nextConvertLevel < s->levelCount) {
                uint32_t n = s->nextConvertLevel++;
                GrImageBlt(s->bits + n, s->palette, s->format, s->argb + n, nullptr, GR_FORMAT_ARGB8888, ImgLevelDims(s->dims, n), 1, 0);
                return false;
            }
            s->step = BLOAT_ENCODE;
            [[fallthrough]];
        default:
            *result = GrImageEncode(out, L"atex", s->bits, s->palette, s->format, s->dims, s->levelCount) ? 1 : 0;
            return true;
    }
}

} // namespace

int ImgAtexBloat (uint32_t bytes, const void * data, ImgByteArray * out, AtexBloatState ** state) {
    AtexBloatState * s = state ? *state : nullptr;
    if (!s)
        s = static_cast<AtexBloatState *>(ALLOCZERO(sizeof(AtexBloatState)));
    int result;
    while (!BloatStep(s, bytes, data, out, &result)) {
        if (state) {
            *state = s;
            return 1;
        }
    }
    BloatFree(s);
    if (state)
        *state = nullptr;
    return result;
}
