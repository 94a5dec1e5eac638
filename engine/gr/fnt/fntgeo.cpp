// The pen that places glyphs side by side, and the quads of a string's
// bands.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"

namespace {

uint32_t Max (uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

} // namespace

void FntPenInit (FntPen * pen, uint32_t x) {
    pen->x = x;
    for (uint32_t & e : pen->edge)
        e = x;
}

void FntPenClear (FntPen * pen) {
    FntPenInit(pen, 0);
}

uint32_t FntPenSpace (FntPen * pen, uint32_t width) {
    uint32_t m = pen->x;
    for (uint32_t e : pen->edge)
        m = Max(m, e);
    FntPenInit(pen, m + width);
    return m;
}

uint32_t FntPenPlace (FntPen * pen, const FntProfile & profile, uint32_t spacing, bool forceProfile) {
    // A glyph without a profile goes past the ink of every quarter: the
    // glyph before it may have left the first quarter empty.
    if (!profile.m_valid && !forceProfile) {
        uint32_t x = pen->x;
        for (uint32_t e : pen->edge)
            x = Max(x, e);
        pen->x = x + spacing;
        return pen->x;
    }
    uint32_t x = pen->x;
    uint32_t ext = 0;
    for (unsigned q = 0; q < 4; ++q) {
        if (!profile.m_width[q])
            continue;
        uint32_t edge = pen->edge[q];
        uint32_t c = profile.m_left[q] > edge ? edge : edge - profile.m_left[q];
        x = Max(x, c);
        ext = Max(ext, profile.m_left[q] + profile.m_width[q]);
    }
    x += spacing;
    // Never more than a third of the glyph's inked width into any
    // quarter's ink.
    uint32_t t = ext / 3;
    for (unsigned q = 0; q < 4; ++q) {
        if (pen->edge[q] >= t)
            x = Max(x, pen->edge[q] - t);
    }
    pen->x = x;
    return x;
}

uint32_t FntPenAdvance (FntPen * pen, const FntProfile & profile, uint32_t spacing) {
    pen->x += spacing;
    if (profile.m_valid) {
        uint32_t extent = pen->x;
        for (unsigned q = 0; q < 4; ++q) {
            uint32_t r = profile.m_width[q] ? profile.m_left[q] + profile.m_width[q] : 0;
            pen->edge[q] = Max(pen->edge[q] + spacing, pen->x + r);
            extent = Max(extent, pen->edge[q]);
        }
        return extent;
    }
    uint32_t e = pen->x + profile.m_width[0];
    for (uint32_t edge : pen->edge)
        e = Max(e, edge + spacing);
    for (uint32_t & edge : pen->edge)
        edge = e;
    return e;
}

void FntGeoBuild (float height, const FntPoint3 & pos, const FntScreenClip & clip, const Coord2u & extent, const FntBand * band, uint32_t bandCount,
    TArray<FntVertex> * vertices, TArray<uint16_t> * indices, TArray<uint32_t> * starts) {
    FntPages pages = FntBandGetPages(band);
    vertices->ArraySetCount(4 * bandCount);
    indices->ArraySetCount(6 * bandCount);
    starts->ArraySetCount(pages.pages + 1);
    (*starts)[0] = 0;
    float s = extent.y ? height / (float)extent.y : 0.0f;
    float cx = pos.x > clip.minX ? pos.x : clip.minX;
    float y0 = pos.y > clip.minY ? pos.y : clip.minY;
    uint32_t lastPage = 0;
    uint32_t onPage = 0;
    for (uint32_t i = 0; i < bandCount; ++i) {
        FntBandRect rect = {};
        if (!FntBandGetBand(band, i, nullptr, &rect, nullptr))
            rect = {};
        float bw = (float)(rect.right - rect.left);
        float bh = (float)(rect.bottom - rect.top);
        float x1 = cx + (bw - 1) * s;
        float y1 = y0 + bh * s;
        FntPagePos place = FntBandGetPagePos(band, i);
        ASSERT(place.page >= lastPage);
        ASSERT(place.page < pages.pages);
        if (place.page != lastPage)
            onPage = 0;
        lastPage = place.page;
        const Coord2u & dims = place.page + 1 == pages.pages ? pages.lastPageDims : pages.fullPageDims;
        float pageW = (float)dims.x;
        float pageH = (float)dims.y;
        float uLeft = (float)place.pos.x / pageW;
        float uRight = ((float)place.pos.x + bw) / pageW;
        float vTop = (float)place.pos.y / pageH;
        float vBottom = ((float)place.pos.y + bh) / pageH;
        FntVertex * v = vertices->Ptr() + 4 * i;
        v[0] = { cx, y1, pos.z, uLeft, vTop };
        v[1] = { x1, y1, pos.z, uRight, vTop };
        v[2] = { cx, y0, pos.z, uLeft, vBottom };
        v[3] = { x1, y0, pos.z, uRight, vBottom };
        uint16_t b = (uint16_t)(4 * onPage);
        uint16_t * index = indices->Ptr() + 6 * i;
        index[0] = b;
        index[1] = (uint16_t)(b + 1);
        index[2] = (uint16_t)(b + 2);
        index[3] = (uint16_t)(b + 2);
        index[4] = (uint16_t)(b + 1);
        index[5] = (uint16_t)(b + 3);
        (*starts)[place.page + 1] = 4 * (i + 1);
        ++onPage;
        cx = x1;
    }
}
