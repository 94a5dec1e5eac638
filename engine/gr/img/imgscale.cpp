// Cubic resampling of ARGB 8888 images with wrapping edges.
#include "engine/gr/img/imglocal.h"

#include <cmath>

namespace {

// The four tap weights at offsets -1, 0, +1, +2 for fraction t.
void CubicWeights (float w[4], float t, float a) {
    float t2 = t * t;
    float t3 = t2 * t;
    w[0] = -a * t3 + 2 * a * t2 - a * t;
    w[1] = (2 - a) * t3 + (a - 3) * t2 + 1;
    w[2] = (a - 2) * t3 + (3 - 2 * a) * t2 + a * t;
    w[3] = a * t3 - a * t2;
}

uint32_t Round255 (float v) {
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return (uint32_t)(v + 0.5f);
}

// One destination texel from four source rows, the column offsets and the
// row and column weights.
uint32_t FilterTexel (const uint32_t * const rows[4], const uint32_t cols[4], const float wy[4], const float wx[4]) {
    float alpha = 0, weighted[3] = { 0, 0, 0 }, plain[3] = { 0, 0, 0 };
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            uint32_t s = rows[r][cols[c]];
            float w = wy[r] * wx[c];
            float sa = (float)ImgA(s);
            float wa = w * sa;
            alpha += wa;
            float ch[3] = { (float)ImgR(s), (float)ImgG(s), (float)ImgB(s) };
            for (unsigned k = 0; k < 3; ++k) {
                weighted[k] += wa * ch[k];
                plain[k] += w * ch[k];
            }
        }
    }
    if (alpha < 0)
        alpha = 0;
    if (alpha > 255)
        alpha = 255;
    uint32_t a = Round255(alpha);
    uint32_t ch[3];
    for (unsigned k = 0; k < 3; ++k)
        ch[k] = (a != 0 && a != 255) ? Round255(weighted[k] / alpha) : Round255(plain[k]);
    return ImgArgb(a, ch[0], ch[1], ch[2]);
}

// The floor of a source position and the weights of its fraction.
void SourceTaps (uint32_t taps[4], float w[4], uint32_t index, uint32_t destSize, uint32_t sourceSize, float a) {
    float pos = ((float)index + 0.5f) * (float)sourceSize / (float)destSize - 0.5f;
    float fl = std::floor(pos);
    CubicWeights(w, pos - fl, a);
    uint32_t base = (uint32_t)(int32_t)fl;
    for (uint32_t k = 0; k < 4; ++k)
        taps[k] = (base + k - 1) % sourceSize;
}

} // namespace

void ImgScaleBicubic (uint32_t * dest, const Coord2u & destDims, const uint32_t * source, const Coord2u & sourceDims, float sharpness) {
    ASSERT(destDims.x && destDims.y && sourceDims.x && sourceDims.y);
    for (uint32_t i = 0; i < destDims.y; ++i) {
        uint32_t rowIndex[4];
        float wy[4];
        SourceTaps(rowIndex, wy, i, destDims.y, sourceDims.y, sharpness);
        const uint32_t * rows[4];
        for (unsigned k = 0; k < 4; ++k)
            rows[k] = source + (size_t)rowIndex[k] * sourceDims.x;
        for (uint32_t j = 0; j < destDims.x; ++j) {
            uint32_t cols[4];
            float wx[4];
            SourceTaps(cols, wx, j, destDims.x, sourceDims.x, sharpness);
            dest[(size_t)i * destDims.x + j] = FilterTexel(rows, cols, wy, wx);
        }
    }
}

void ImgScaleHalve (uint32_t * dest, const uint32_t * source, const Coord2u & sourceDims, float sharpness) {
    ASSERT(sourceDims.x >= 2 && sourceDims.y >= 2);
    ASSERT(MathIsPow2(sourceDims.x) && MathIsPow2(sourceDims.y));
    float w[4];
    CubicWeights(w, 0.5f, sharpness);
    uint32_t mx = sourceDims.x - 1, my = sourceDims.y - 1;
    uint32_t dw = sourceDims.x / 2, dh = sourceDims.y / 2;
    for (uint32_t y = 0; y < dh; ++y) {
        const uint32_t * rows[4];
        for (uint32_t k = 0; k < 4; ++k)
            rows[k] = source + (size_t)((2 * y + k - 1) & my) * sourceDims.x;
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t cols[4];
            for (uint32_t k = 0; k < 4; ++k)
                cols[k] = (2 * x + k - 1) & mx;
            dest[(size_t)y * dw + x] = FilterTexel(rows, cols, w, w);
        }
    }
}

void ImgScale (uint32_t * dest, const Coord2u & destDims, const uint32_t * source, const Coord2u & sourceDims, float sharpness) {
    if (MathIsPow2(destDims.x) && MathIsPow2(destDims.y) && sourceDims.x == 2 * destDims.x && sourceDims.y == 2 * destDims.y)
        ImgScaleHalve(dest, source, sourceDims, sharpness);
    else
        ImgScaleBicubic(dest, destDims, source, sourceDims, sharpness);
}
