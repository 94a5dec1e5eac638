#include "engine/gr/img/imglocal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Scaled (const std::vector<uint32_t> & source, Coord2u sourceDims, Coord2u destDims, float sharpness) {
    std::vector<uint32_t> dest(destDims.x * destDims.y);
    ImgScale(dest.data(), destDims, source.data(), sourceDims, sharpness);
    return dest;
}

std::vector<uint32_t> Pattern (uint32_t count, uint32_t seed) {
    std::vector<uint32_t> v(count);
    for (uint32_t & t : v) {
        seed = seed * 1664525u + 1013904223u;
        t = seed;
    }
    return v;
}

} // namespace

TEST(ImgScale, SameDimsCopyEveryTexel) {
    std::vector<uint32_t> source = Pattern(15, 4);
    for (float a : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ(Scaled(source, { 5, 3 }, { 5, 3 }, a), source);
}

TEST(ImgScale, HalvingTwoByTwoWithSharpnessZeroAverages) {
    std::vector<uint32_t> source = { 0xFF000000, 0xFF040404, 0xFF080808, 0xFF0C0C10 };
    EXPECT_EQ(Scaled(source, { 2, 2 }, { 1, 1 }, 0.0f), std::vector<uint32_t>{ 0xFF060607 });
}

TEST(ImgScale, TransparentTexelsLendNoColour) {
    std::vector<uint32_t> source = { 0x00FF0000, 0xFF00FF00, 0xFF00FF00, 0x00FF0000 };
    EXPECT_EQ(Scaled(source, { 2, 2 }, { 1, 1 }, 0.0f), std::vector<uint32_t>{ 0x8000FF00 });
}

TEST(ImgScale, NegativeLobesClampAlpha) {
    // Opaque in the four centre taps of texel (0, 0) and clear around it:
    // the sum passes 255; the complement falls below 0.
    std::vector<uint32_t> inner(16, 0x00FFFFFF), outer(16, 0xFF808080);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) {
            inner[y * 4 + x] = 0xFF808080;
            outer[y * 4 + x] = 0x00FFFFFF;
        }
    }
    EXPECT_EQ(ImgA(Scaled(inner, { 4, 4 }, { 2, 2 }, 1.0f)[0]), 255u);
    EXPECT_EQ(ImgA(Scaled(outer, { 4, 4 }, { 2, 2 }, 1.0f)[0]), 0u);
}

TEST(ImgScale, HalvingAndBicubicAgreeOnTwoToOne) {
    std::vector<uint32_t> source = Pattern(64, 9);
    std::vector<uint32_t> halved(16), cubic(16);
    ImgScaleHalve(halved.data(), source.data(), { 8, 8 }, 0.5f);
    ImgScaleBicubic(cubic.data(), { 4, 4 }, source.data(), { 8, 8 }, 0.5f);
    EXPECT_EQ(halved, cubic);
    EXPECT_EQ(Scaled(source, { 8, 8 }, { 4, 4 }, 0.5f), halved);
    // 4 x 4 to 3 x 3 is no exact halving.
    std::vector<uint32_t> small(16);
    std::vector<uint32_t> s16(source.begin(), source.begin() + 16);
    std::vector<uint32_t> expect(9);
    ImgScaleBicubic(expect.data(), { 3, 3 }, s16.data(), { 4, 4 }, 0.5f);
    EXPECT_EQ(Scaled(s16, { 4, 4 }, { 3, 3 }, 0.5f), expect);
}

TEST(ImgScale, EdgesWrap) {
    // A single bright column at x = 0 reaches the last destination column
    // through the wrapped tap at x = -1.
    std::vector<uint32_t> source(8 * 2, 0xFF000000);
    source[0] = source[8] = 0xFFFFFFFF;
    std::vector<uint32_t> dest = Scaled(source, { 8, 2 }, { 4, 1 }, 0.0f);
    EXPECT_GT(ImgR(dest[0]), 0u);
    EXPECT_EQ(ImgR(dest[1]), 0u);
    EXPECT_EQ(ImgR(dest[2]), 0u);
    EXPECT_EQ(ImgR(dest[3]), 0u);
    // A black column in grey: the last column's wrapped +2 tap is black,
    // and its negative weight brightens it.
    std::vector<uint32_t> grey(8 * 2, 0xFF808080);
    grey[0] = grey[8] = 0xFF000000;
    dest = Scaled(grey, { 8, 2 }, { 4, 1 }, 1.0f);
    EXPECT_EQ(dest[2], 0xFF808080u);
    EXPECT_EQ(dest[3], 0xFF909090u);
}
