#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Shrinks one level of packed pixels with the format's filter.
template <class T>
std::vector<T> Shrink (uint32_t format, const std::vector<T> & source, Coord2u dims) {
    Coord2u next = { dims.x / 2 ? dims.x / 2 : 1, dims.y / 2 ? dims.y / 2 : 1 };
    std::vector<T> out(next.x * next.y);
    void * levels[2] = { (void *)source.data(), out.data() };
    ImgMipGenerate(levels, format, &dims, nullptr, 1, 2);
    return out;
}

uint32_t s_seed = 99;
uint32_t Rand () {
    s_seed = s_seed * 1664525 + 1013904223;
    return s_seed >> 8;
}

} // namespace

TEST(ImgMip, PixelRules) {
    struct Case {
        uint32_t p, q, r, s, result;
    };
    static const Case s_boxes[] = {
        { 0xFF0000FF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x3F0000FF }, // the white does not bleed in
        { 0xFF000000, 0xFF000000, 0xFF000001, 0xFF000001, 0xFF000001 },
        { 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000001, 0xFF000000 },
    };
    for (const Case & c : s_boxes)
        EXPECT_EQ(ImgMipAverage4(c.p, c.q, c.r, c.s), c.result);
    EXPECT_EQ(ImgMipAverage2(0x80FF0000, 0x40000000), 0x60AA0000u);
    EXPECT_EQ(ImgMipAverage2(0x40000000, 0x80FF0000), 0x60AA0000u);
    EXPECT_EQ(ImgUnpremultiply(0x11080000), 0x11780000u);
    EXPECT_EQ(ImgUnpremultiply(0x00123456), 0x00123456u);

    // ARGB 1555: two opaque blue and two transparent black give opaque
    // blue; one opaque gives blue with the bit clear; a pair gives the
    // opaque pixel.
    EXPECT_EQ(Shrink<uint16_t>(GR_FORMAT_ARGB1555, { 0x801F, 0x801F, 0x0000, 0x0000 }, { 2, 2 })[0], 0x801F);
    EXPECT_EQ(Shrink<uint16_t>(GR_FORMAT_ARGB1555, { 0x801F, 0x0000, 0x0000, 0x0000 }, { 2, 2 })[0], 0x001F);
    EXPECT_EQ(Shrink<uint16_t>(GR_FORMAT_ARGB1555, { 0x0000, 0x801F }, { 2, 1 })[0], 0x801F);
    EXPECT_EQ(Shrink<uint16_t>(GR_FORMAT_RGB555, { 0xFFFF, 0xFFFF }, { 2, 1 })[0], 0x7FFF);
    EXPECT_EQ(Shrink<uint8_t>(GR_FORMAT_AL44, { 0xF0, 0x0F }, { 2, 1 })[0], 0x70);
    EXPECT_EQ(Shrink<uint16_t>(GR_FORMAT_AL88, { 0xFF00, 0x00FF }, { 2, 1 })[0], 0x7F00);
    EXPECT_EQ(Shrink<uint8_t>(GR_FORMAT_L8, { 0, 0, 1, 1 }, { 2, 2 })[0], 1);
    // XRGB 8888 mixes its top bytes as alpha.
    EXPECT_EQ(Shrink<uint32_t>(GR_FORMAT_XRGB8888, { 0x80FF0000, 0x40000000 }, { 2, 1 })[0], 0x60AA0000u);
    EXPECT_EQ(Shrink<uint32_t>(GR_FORMAT_XRGB8888, { 0x12FF0000, 0x12000000 }, { 2, 1 })[0], 0x12800000u);
    EXPECT_EQ(Shrink<uint8_t>(GR_FORMAT_RGB888, { 10, 20, 30, 11, 21, 31 }, { 2, 1 }).size(), 1u);
}

TEST(ImgMip, ChainShapesAndChecks) {
    // 8 x 2: ShrinkXY, then ShrinkX twice; a 1 x 4: ShrinkY.
    std::vector<uint8_t> l0(16), l1(4), l2(2), l3(1);
    for (unsigned i = 0; i < 16; ++i)
        l0[i] = (uint8_t)(i * 16);
    void * levels[4] = { l0.data(), l1.data(), l2.data(), l3.data() };
    Coord2u dims = { 8, 2 };
    ImgMipGenerate(levels, GR_FORMAT_A8, &dims, nullptr, 1, 4);
    EXPECT_EQ(l1[0], (0 + 16 + 128 + 144 + 2) / 4);
    EXPECT_EQ(l2[0], (l1[0] + l1[1] + 1) / 2);
    EXPECT_EQ(l3[0], (l2[0] + l2[1] + 1) / 2);
    std::vector<uint8_t> t0 = { 0, 10, 20, 30 }, t1(2), t2(1);
    void * tall[3] = { t0.data(), t1.data(), t2.data() };
    dims = { 1, 4 };
    ImgMipGenerate(tall, GR_FORMAT_L8, &dims, nullptr, 1, 3);
    EXPECT_EQ(t1[0], 5);
    EXPECT_EQ(t1[1], 25);
    EXPECT_EQ(t2[0], 15);

    // Generation starts from the last provided level.
    std::vector<uint8_t> big(256, 0x77), mid(64, 0x77), small(16, 0x40), tiny(4), one(1);
    void * chain[5] = { big.data(), mid.data(), small.data(), tiny.data(), one.data() };
    dims = { 16, 16 };
    ImgMipGenerate(chain, GR_FORMAT_L8, &dims, nullptr, 3, 5);
    EXPECT_EQ(tiny[0], 0x40);
    EXPECT_EQ(one[0], 0x40);

    // 12 x 12: a 3 x 3 level cannot be halved again.
    std::vector<uint8_t> a(144), b(36), c(9), d(1);
    void * odd[4] = { a.data(), b.data(), c.data(), d.data() };
    dims = { 12, 12 };
    EXPECT_EQ(AssertionOf([&] { ImgMipGenerate(odd, GR_FORMAT_L8, &dims, nullptr, 1, 4); }), "(prevDims.x == 1) || !(prevDims.x & 1)");
    EXPECT_EQ(AssertionOf([&] { ImgMipGenerate(odd, GR_FORMAT_R32F, &dims, nullptr, 1, 1); }), "shrink");
    EXPECT_EQ(AssertionOf([&] { ImgMipGenerate(odd, GR_FORMAT_P8, &dims, nullptr, 1, 2); }), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_EQ(AssertionOf([&] { ImgMipGenerate(odd, GR_FORMAT_L8, &dims, nullptr, 0, 2); }), "levelsProvided");
    EXPECT_EQ(ImgMipFilterFind(GR_FORMAT_ARGB8888), ImgMipFilterFind(GR_FORMAT_ARGB8888));
    EXPECT_EQ(ImgMipFilterFind(GR_FORMAT_DXTN), nullptr);
    EXPECT_EQ(ImgMipFilterFind(GR_FORMAT_VU88), nullptr);
}

TEST(ImgMip, PitchesAreReadForEveryLevelAndGapsLeft) {
    // 4 x 4 ARGB 8888 with row gaps of 8 bytes at both levels.
    const uint32_t p0 = 4 * 4 + 8, p1 = 2 * 4 + 8;
    std::vector<uint8_t> l0(p0 * 4, 0xEE), l1(p1 * 2, 0xEE);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x)
            ImgWrite32(&l0[y * p0 + x * 4], 0xFF000000 | (x * 10 + y * 40));
    }
    uint32_t pitches[2] = { p0, p1 };
    void * levels[2] = { l0.data(), l1.data() };
    Coord2u dims = { 4, 4 };
    ImgMipGenerate(levels, GR_FORMAT_ARGB8888, &dims, pitches, 1, 2);
    EXPECT_EQ(ImgRead32(&l1[0]), 0xFF000000u | ((0 + 10 + 40 + 50 + 2) / 4));
    EXPECT_EQ(ImgRead32(&l1[p1 + 4]), 0xFF000000u | ((100 + 110 + 140 + 150 + 2) / 4));
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t i = 8; i < p1; ++i)
            EXPECT_EQ(l1[y * p1 + i], 0xEE);
    }
}

TEST(ImgMip, BlockFilters) {
    // A 4 x 4 DXT5 level halved to 2 x 2: only quadrant (0, 0) is read and
    // its averages fill the block four times over.
    uint32_t texels[16];
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = ImgArgb(255, t * 16, 255 - t * 16, 0x40);
    uint8_t l0[16], l1[16];
    uint32_t words[4], count;
    uint32_t scratch[16];
    memcpy(scratch, texels, sizeof(texels));
    ImgDxtEncodeBlock(words, &count, scratch, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
    memcpy(l0, words, 16);
    void * levels[2] = { l0, l1 };
    Coord2u dims = { 4, 4 };
    ImgMipGenerate(levels, GR_FORMAT_DXT5, &dims, nullptr, 1, 2);
    uint32_t dec0[16], dec1[16], want[16];
    ImgDxtDecodeBlock(dec0, l0, IMG_DXT_ALPHA_INTERP, 0);
    for (unsigned j = 0; j < 2; ++j) {
        for (unsigned k = 0; k < 2; ++k) {
            for (unsigned r = 0; r < 2; ++r) {
                for (unsigned c = 0; c < 2; ++c)
                    want[4 * (2 * j + r) + 2 * k + c] = ImgMipAverage4(dec0[8 * r + 2 * c], dec0[8 * r + 2 * c + 1], dec0[8 * r + 4 + 2 * c], dec0[8 * r + 4 + 2 * c + 1]);
            }
        }
    }
    ImgDxtEncodeBlock(words, &count, want, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
    EXPECT_EQ(memcmp(l1, words, 16), 0);
    ImgDxtDecodeBlock(dec1, l1, IMG_DXT_ALPHA_INTERP, 0);
    EXPECT_EQ(dec1[0], dec1[2]);
    EXPECT_EQ(dec1[0], dec1[8]);

    // DXT1: two opaque and two transparent texels average to opaque; one
    // opaque and three transparent to transparent.
    uint8_t d1[8], d1h[8];
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = (t == 0 || t == 1) ? 0xFFFF0000 : (t == 2 ? 0xFFFF0000 : 0x00000000);
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, 0);
    memcpy(d1, words, 8);
    void * l1levels[2] = { d1, d1h };
    dims = { 4, 4 };
    ImgMipGenerate(l1levels, GR_FORMAT_DXT1, &dims, nullptr, 1, 2);
    ImgDxtDecodeBlock(dec1, d1h, IMG_DXT_ALPHA_1BIT, 0);
    EXPECT_EQ(ImgA(dec1[0]), 255u); // texels 0, 1 opaque, 4, 5 transparent
    EXPECT_EQ(ImgA(dec1[1]), 0u); // texels 2 opaque, 3, 6, 7 transparent

    // Packed 4 x 16 DXT1 halved to 2 x 8 reads block rows 0 to 3, 8 bytes
    // apart: rows 0 and 1 for the first destination block.
    std::vector<uint8_t> tall(4 * 8), half(2 * 8);
    for (unsigned r = 0; r < 4; ++r) {
        uint8_t solid[8];
        ImgDxtSolidColorBlock(solid, r < 2 ? 0xFF0000 : 0x0000FF, false);
        memcpy(&tall[r * 8], solid, 8);
    }
    void * tl[2] = { tall.data(), half.data() };
    dims = { 4, 16 };
    ImgMipGenerate(tl, GR_FORMAT_DXT1, &dims, nullptr, 1, 2);
    ImgDxtDecodeBlock(dec1, &half[0], IMG_DXT_ALPHA_1BIT, 0);
    EXPECT_GE(ImgR(dec1[0]), 240u);
    ImgDxtDecodeBlock(dec1, &half[8], IMG_DXT_ALPHA_1BIT, 0);
    EXPECT_GE(ImgB(dec1[0]), 240u);

    // DXTL averages the stored factor on its own: 255, 255, 0, 0 give 128.
    uint8_t dl[16] = { 255, 0, 0, 0, 0, 0, 0, 0 }, dlh[16];
    uint64_t idx = 0;
    for (unsigned t = 0; t < 16; ++t)
        idx |= (uint64_t)((t & 2) ? 1 : 0) << (3 * t);
    ImgDxtSetInterpIndices(dl, idx);
    ImgDxtSolidColorBlock(dl + 8, 0x808080, false);
    void * ll[2] = { dl, dlh };
    dims = { 4, 4 };
    ImgMipGenerate(ll, GR_FORMAT_DXTL, &dims, nullptr, 1, 2);
    uint32_t la[16] = {};
    ImgDxtDecodeInterpAlpha(la, dlh);
    EXPECT_NEAR((int)ImgA(la[0]), 255, 1); // texels 0, 1, 4, 5 all 255
    EXPECT_NEAR((int)ImgA(la[1]), 0, 1); // texels 2, 3, 6, 7 all 0
    (void)Rand;
}
