// Glyph bands: the visible part of a string image cut into bands of at
// most 256 columns, and the pages that stack them.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

namespace {

constexpr uint32_t BAND_MAX = 256;
constexpr uint32_t BAND_MIN = 4;

uint32_t Pow2AtLeast (uint32_t value) {
    uint32_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

uint32_t Log2 (uint32_t pow2) {
    return MathHighBitPos(pow2);
}

// value within [0, high]; NaN gives 0.
float Clamp (float value, float high) {
    return value > high ? high : (value > 0.0f ? value : 0.0f);
}

uint32_t LevelBytes (const FntDims & dims, uint32_t level) {
    uint32_t w = dims.x >> level;
    uint32_t h = dims.y >> level;
    return (w ? w : 1) * (h ? h : 1);
}

} // namespace

void FntBandInit (FntBand * band, float height, const FntPoint2 & pos, const FntScreenClip & clip, const FntDims & extent) {
    band->m_bandDims = { 4, 4 };
    band->m_clip = { 0, 0, 0, 0 };
    if (extent.x && extent.y) {
        float w = (float)extent.x;
        float h = (float)extent.y;
        float width = height * w / h;
        if (width != 0.0f && height != 0.0f) {
            FntClip c = { 0, 0, extent.x, extent.y };
            // Each cut is kept within the image before it is rounded, so a
            // string wholly or far outside the clip ends with no columns
            // or rows.
            if (pos.x < clip.minX)
                c.left = MathFloorPositive(Clamp(w * (clip.minX - pos.x) / width, w));
            if (clip.maxX < pos.x + width) {
                float right = clip.maxX - pos.x;
                c.right = MathCeilPositive(Clamp(w * (right > 0.0f ? right : 0.0f) / width, w));
            }
            if (pos.y < clip.minY)
                c.bottom = extent.y - MathFloorPositive(Clamp((clip.minY - pos.y) * h / height, h));
            if (clip.maxY < pos.y + height)
                c.top = MathFloorPositive(Clamp((pos.y + height - clip.maxY) * h / height, h));
            if (c.right > c.left && c.bottom > c.top)
                band->m_clip = c;
        }
    }
    FntBandSetup(band);
}

void FntBandSetup (FntBand * band) {
    const FntClip & c = band->m_clip;
    uint32_t dims[2] = { c.right - c.left + 2, c.bottom - c.top + 1 };
    for (uint32_t & d : dims) {
        if (d > BAND_MAX)
            d = BAND_MAX;
        d = Pow2AtLeast(d);
        if (d < BAND_MIN)
            d = BAND_MIN;
    }
    band->m_bandDims = { dims[0], dims[1] };
    uint32_t logs = Log2(dims[0]) > Log2(dims[1]) ? Log2(dims[0]) : Log2(dims[1]);
    band->m_levelCount = logs + 1;
    uint32_t bytes = band->m_levelCount * (uint32_t)sizeof(uint8_t *);
    for (uint32_t i = 0; i < band->m_levelCount; ++i)
        bytes += LevelBytes(band->m_bandDims, i);
    band->m_levelBlock = MemRealloc(band->m_levelBlock, bytes, 0, __FILE__, __LINE__);
    band->m_levels = static_cast<uint8_t **>(band->m_levelBlock);
    uint8_t * level = reinterpret_cast<uint8_t *>(band->m_levels + band->m_levelCount);
    for (uint32_t i = 0; i < band->m_levelCount; ++i) {
        band->m_levels[i] = level;
        level += LevelBytes(band->m_bandDims, i);
    }
}

void FntBandFree (FntBand * band) {
    MemFree(band->m_levelBlock);
    band->m_levelBlock = nullptr;
    band->m_levels = nullptr;
    band->m_levelCount = 0;
}

FntPages FntBandGetPages (const FntBand * band) {
    uint32_t bandHeight = band->m_bandDims.y;
    uint32_t bandsPerPage = FONT_MAX_CY / bandHeight;
    ASSERT(bandsPerPage * band->m_bandDims.y == FONT_MAX_CY);
    uint32_t w = band->m_clip.right - band->m_clip.left;
    uint32_t n = (w + 255) / 255;
    FntPages pages;
    pages.pages = (n + bandsPerPage - 1) / bandsPerPage;
    uint32_t onLast = (n - 1) % bandsPerPage + 1;
    uint32_t e = w + 2 > 256 ? w + 2 - 255 * (n - 1) : w + 2;
    FntDims last;
    if (onLast == 1) {
        last.x = Pow2AtLeast(e);
        if (last.x < bandHeight)
            last.x = bandHeight;
        if (last.x < BAND_MIN)
            last.x = BAND_MIN;
        last.y = bandHeight;
    } else {
        last.x = 256;
        last.y = Pow2AtLeast(onLast * bandHeight);
        if (last.y < BAND_MIN)
            last.y = BAND_MIN;
    }
    // At most 8:1.
    while (Log2(last.x) > Log2(last.y) + 3)
        last.y *= 2;
    pages.lastPageDims = last;
    pages.fullPageDims = pages.pages >= 2 ? FntDims{ 256, 256 } : last;
    uint32_t lastLog = Log2(last.x) > Log2(last.y) ? Log2(last.x) : Log2(last.y);
    pages.lastLevels = band->m_levelCount < lastLog + 1 ? band->m_levelCount : lastLog + 1;
    pages.fullLevels = pages.pages >= 2 ? band->m_levelCount : pages.lastLevels;
    return pages;
}

bool FntBandGetBand (const FntBand * band, uint32_t i, FntDims * dims, FntBandRect * rect, int32_t * nextClipLeft) {
    ASSERT(dims || rect || nextClipLeft);
    int32_t left = (int32_t)band->m_clip.left;
    int32_t right = (int32_t)band->m_clip.right;
    int32_t bandWidth = (int32_t)band->m_bandDims.x;
    int32_t s = left + (bandWidth - 1) * (int32_t)i;
    if (s - 1 >= right)
        return false;
    int32_t end = s - 1 + bandWidth;
    FntDims d = band->m_bandDims;
    if (end - right > 1) {
        end = right + 1;
        uint32_t x = Pow2AtLeast((uint32_t)(right + 2 - s));
        d.x = x < BAND_MIN ? BAND_MIN : x;
    }
    if (dims)
        *dims = d;
    if (rect)
        *rect = { s - 1, (int32_t)band->m_clip.top, end, (int32_t)band->m_clip.bottom };
    if (nextClipLeft)
        *nextClipLeft = end - 1;
    return true;
}

FntPagePos FntBandGetPagePos (const FntBand * band, uint32_t i) {
    uint32_t per = FONT_MAX_CY / band->m_bandDims.y;
    if (!per)
        per = 1;
    return { i / per, { 0, (i % per) * band->m_bandDims.y } };
}

uint8_t ** FntBandGetLevels (const FntBand * band) {
    return band->m_levels;
}

uint8_t * FntBandClear (FntBand * band, const FntDims & dims) {
    ASSERT(dims.x * dims.y <= LevelBytes(band->m_bandDims, 0));
    MemZero(band->m_levels[0], dims.x * dims.y);
    return band->m_levels[0];
}
