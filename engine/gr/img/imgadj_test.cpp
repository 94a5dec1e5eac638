#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

uint32_t s_seed = 777;
uint32_t Rand () {
    s_seed = s_seed * 1664525 + 1013904223;
    return s_seed >> 8;
}

ImgColorMatrix Identity () {
    ImgColorMatrix m;
    ImgColorMatrixIdentity(&m);
    return m;
}

ImgColorMatrix Rows (std::initializer_list<float> v) {
    ImgColorMatrix m;
    const float * p = v.begin();
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 4; ++c)
            m.m[r][c] = *p++;
    }
    return m;
}

void ExpectMatrix (const ImgColorMatrix & got, const ImgColorMatrix & want, float tolerance = 1e-4f) {
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], tolerance) << "row " << r << " column " << c;
    }
}

// Exchanges red and blue: exact in fixed point and in every format whose
// red and blue fields are equally wide.
ImgColorMatrix SwapRedBlue () {
    return Rows({ 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0 });
}

uint32_t SwapRb (uint32_t c) {
    return (c & 0xFF00FF00) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
}

void Adjust (void * level, uint32_t format, Coord2u dims, const ImgColorMatrix & m) {
    void * bits[1] = { level };
    ImgAdjustColor(bits, format, dims, 1, &m);
}

std::vector<uint8_t> RandomBytes (uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t & b : v)
        b = (uint8_t)Rand();
    return v;
}

// Random blocks; every other colour half is turned into the three-colour
// form (colour 0 <= colour 1), and a few have equal ends.
std::vector<uint8_t> RandomBlocks (uint32_t format, uint32_t count) {
    uint32_t bytes = ImgDxtKindOf(format).blockBytes;
    std::vector<uint8_t> v = RandomBytes(bytes * count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t * half = v.data() + i * bytes + (bytes - 8);
        uint32_t c0 = ImgRead16(half), c1 = ImgRead16(half + 2);
        bool three = i % 2 == 1;
        if (i % 7 == 3)
            c1 = c0;
        else if ((c0 > c1) == three)
            std::swap(c0, c1);
        if (!three && c0 == c1) {
            if (c1)
                --c1;
            else
                c0 = 1;
        }
        ImgWrite16(half, c0);
        ImgWrite16(half + 2, c1);
    }
    return v;
}

std::vector<uint32_t> Decode (const std::vector<uint8_t> & blocks, uint32_t format) {
    uint32_t bytes = ImgDxtKindOf(format).blockBytes;
    std::vector<uint32_t> texels(blocks.size() / bytes * 16);
    for (size_t i = 0; i < blocks.size() / bytes; ++i)
        ImgDxtDecodeFormat(&texels[16 * i], blocks.data() + i * bytes, format);
    return texels;
}

const uint32_t s_blockColorFormats[] = { GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5 };

} // namespace

TEST(ImgColorMatrix, BuildersConcatenateTheirMapsOntoTheMatrix) {
    ExpectMatrix(Identity(), Rows({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 }), 0);

    struct Case {
        const char * name;
        void (*build)(ImgColorMatrix *);
        ImgColorMatrix want;
    };
    const Case cases[] = {
        // Contrast 2 about 128 with brightness 0.25: (0.5 + 1 - 2) x 128.
        { "brightness contrast", [] (ImgColorMatrix * m) { ImgColorMatrixBrightnessContrast(0.25f, 2, m); },
            Rows({ 2, 0, 0, -64, 0, 2, 0, -64, 0, 0, 2, -64 }) },
        { "channel brightness", [] (ImgColorMatrix * m) { ImgColorMatrixChannelBrightness(0.5f, 0, -0.5f, 1, m); },
            Rows({ 1, 0, 0, 128, 0, 1, 0, 0, 0, 0, 1, -128 }) },
        { "scale", [] (ImgColorMatrix * m) { ImgColorMatrixScale(0.5f, 2, 3, m); },
            Rows({ 0.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0 }) },
        // The scale first, then the contrast: the offsets are not scaled.
        { "scale then contrast", [] (ImgColorMatrix * m) { ImgColorMatrixScale(2, 3, 4, m); ImgColorMatrixBrightnessContrast(0, 0.5f, m); },
            Rows({ 1, 0, 0, 64, 0, 1.5f, 0, 64, 0, 0, 2, 64 }) },
        // The contrast first, then the scale: its offsets are.
        { "contrast then scale", [] (ImgColorMatrix * m) { ImgColorMatrixBrightnessContrast(0, 0.5f, m); ImgColorMatrixScale(2, 3, 4, m); },
            Rows({ 1, 0, 0, 128, 0, 1.5f, 0, 192, 0, 0, 2, 256 }) },
        { "hsv neutral", [] (ImgColorMatrix * m) { ImgColorMatrixHsv(0, 1, 1, m); },
            Rows({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 }) },
        // Saturation 0 keeps only the grey axis: every entry 1/3.
        { "no saturation", [] (ImgColorMatrix * m) { ImgColorMatrixHsv(1.0f, 0, 1, m); },
            Rows({ 1 / 3.f, 1 / 3.f, 1 / 3.f, 0, 1 / 3.f, 1 / 3.f, 1 / 3.f, 0, 1 / 3.f, 1 / 3.f, 1 / 3.f, 0 }) },
        { "value 0.5, no saturation", [] (ImgColorMatrix * m) { ImgColorMatrixHsv(0, 0, 0.5f, m); },
            Rows({ 1 / 6.f, 1 / 6.f, 1 / 6.f, 0, 1 / 6.f, 1 / 6.f, 1 / 6.f, 0, 1 / 6.f, 1 / 6.f, 1 / 6.f, 0 }) },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        ImgColorMatrix m = Identity();
        c.build(&m);
        ExpectMatrix(m, c.want);
    }
}

TEST(ImgColorMatrix, ConcatAppliesTheOldMatrixFirst) {
    // a . m for two general affine maps, worked by hand.
    ImgColorMatrix m = Rows({ 1, 2, 0, 10, 0, 1, 0, 20, 3, 0, 1, 30 });
    const ImgColorMatrix a = Rows({ 0, 1, 0, 1, 2, 0, 0, 2, 0, 0, 1, 3 });
    ImgColorMatrixConcat(a, &m);
    ExpectMatrix(m, Rows({ 0, 1, 0, 21, 2, 4, 0, 22, 3, 0, 1, 33 }), 0);
}

TEST(ImgColorMatrix, HueTurnsAboutTheGreyAxis) {
    // A third of a turn maps the three channels onto each other and keeps
    // grey where it is.
    ImgColorMatrix m = Identity();
    ImgColorMatrixHsv(2.0943951f, 1, 1, &m);
    for (unsigned r = 0; r < 3; ++r) {
        unsigned ones = 0;
        for (unsigned c = 0; c < 3; ++c) {
            float v = m.m[r][c];
            EXPECT_TRUE(std::fabs(v) < 1e-4f || std::fabs(v - 1) < 1e-4f) << r << " " << c << " " << v;
            ones += std::fabs(v - 1) < 1e-4f;
        }
        EXPECT_EQ(ones, 1u);
        EXPECT_LT(std::fabs(m.m[r][r]), 1e-4f);
    }
    uint32_t grey = 0xFF646464;
    Adjust(&grey, GR_FORMAT_ARGB8888, { 1, 1 }, m);
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_NEAR((int)((grey >> (8 * k)) & 0xFF), 0x64, 1);
}

TEST(ImgColorMatrix, FixedPointTruncatesTowardZero) {
    ImgColorMatrix m = Rows({ 1, -1.00001f, 0.9999999f, 255.5f, -0.00001f, 0.5f, -2.5f, 1e20f, -1e20f, 0, 0, 0 });
    int32_t f[12];
    ImgColorMatrixToFixed(f, m);
    const int32_t want[12] = { 65536, -65536, 65535, 16744448, 0, 32768, -163840, INT32_MAX, INT32_MIN, 0, 0, 0 };
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(f[i], want[i]) << i;
}

TEST(ImgAdjustColor, IdentityKeepsEveryPackedFormat) {
    const ImgColorMatrix id = Identity();
    for (uint32_t format = 0; format < GR_FORMATS; ++format) {
        if (!ImgColorAdjusterFind(format) || (ImgFmtClassify(format) & IMG_FMT_COMPRESSED))
            continue;
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Every code of each 16-bit format, random pixels otherwise.
        const Coord2u dims = { 256, 256 };
        uint32_t bytes = ImgCalcFormatLevelSize(format, dims, 0);
        std::vector<uint8_t> level = RandomBytes(bytes);
        if (ImgFmtGetBitCount(format) == 16) {
            for (uint32_t v = 0; v < 65536; ++v)
                ImgWrite16(&level[2 * v], format == GR_FORMAT_RGB555 ? v & 0x7FFF : v);
        } else if (ImgFmtGetBitCount(format) == 8) {
            for (uint32_t v = 0; v < bytes; ++v)
                level[v] = (uint8_t)v;
        }
        std::vector<uint8_t> before = level;
        Adjust(level.data(), format, dims, id);
        EXPECT_TRUE(level == before);
    }
}

TEST(ImgAdjustColor, IdentityKeepsTheTexelsOfEveryBlockFormat) {
    const ImgColorMatrix id = Identity();
    for (uint32_t format : s_blockColorFormats) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        std::vector<uint8_t> blocks = RandomBlocks(format, 64);
        std::vector<uint32_t> before = Decode(blocks, format);
        Adjust(blocks.data(), format, { 32, 32 }, id);
        EXPECT_TRUE(Decode(blocks, format) == before);
    }
    // A three-colour colour half in DXT5 using the midpoint and index 3:
    // exchanging its ends and flipping every index would turn those texels
    // into the two thirds of a four-colour half.
    uint8_t block[16] = { 200, 100, 0, 0, 0, 0, 0, 0 };
    ImgWrite16(block + 8, 0x001F);
    ImgWrite16(block + 10, 0xF800);
    ImgWrite32(block + 12, 0xE4E4E4E4);
    uint32_t before[16], after[16];
    ImgDxtDecodeFormat(before, block, GR_FORMAT_DXT5);
    Adjust(block, GR_FORMAT_DXT5, { 4, 4 }, id);
    ImgDxtDecodeFormat(after, block, GR_FORMAT_DXT5);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof(before)));
    EXPECT_EQ(ImgRead16(block + 8), 0x001Fu);
    EXPECT_EQ(ImgRead32(block + 12), 0xE4E4E4E4u);
}

TEST(ImgAdjustColor, DxtlBlocksAreDecodedAdjustedAndEncodedAgain) {
    std::vector<uint8_t> blocks = RandomBytes(16 * 4);
    std::vector<uint8_t> want = blocks;
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t texels[16], words[4], count;
        ImgDxtDecodeBlock(texels, &want[16 * i], IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
        for (uint32_t & t : texels)
            t = SwapRb(t);
        ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
        ASSERT_EQ(count, 4u);
        std::memcpy(&want[16 * i], words, 16);
    }
    Adjust(blocks.data(), GR_FORMAT_DXTL, { 8, 8 }, SwapRedBlue());
    EXPECT_TRUE(blocks == want);
}

TEST(ImgAdjustColor, BlockEndsExchangeWithoutChangingTheTexels) {
    // Red and blue are both 5 bits wide in RGB 565 and the palettes are
    // worked per channel, so exchanging them commutes with decoding; the
    // ends of most blocks come out in the other order.
    for (uint32_t format : s_blockColorFormats) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        std::vector<uint8_t> blocks = RandomBlocks(format, 256);
        std::vector<uint32_t> want = Decode(blocks, format);
        for (uint32_t & t : want)
            t = SwapRb(t);
        Adjust(blocks.data(), format, { 64, 64 }, SwapRedBlue());
        EXPECT_TRUE(Decode(blocks, format) == want);
    }
}

TEST(ImgAdjustColor, BrightnessOneMakesWhiteAndMinusOneBlack) {
    struct Case {
        uint32_t format;
        uint32_t pixel;
        uint32_t white;
        uint32_t black;
    };
    const Case cases[] = {
        { GR_FORMAT_ARGB8888, 0x80123456, 0x80FFFFFF, 0x80000000 },
        { GR_FORMAT_XRGB8888, 0x5A123456, 0x5AFFFFFF, 0x5A000000 },
        { GR_FORMAT_ARGB4444, 0x7123, 0x7FFF, 0x7000 },
        { GR_FORMAT_ARGB1555, 0x8123, 0xFFFF, 0x8000 },
        { GR_FORMAT_RGB888, 0x123456, 0xFFFFFF, 0 },
        { GR_FORMAT_RGB565, 0x1234, 0xFFFF, 0 },
        { GR_FORMAT_RGB555, 0x9234, 0x7FFF, 0 },
        { GR_FORMAT_AL88, 0x3C55, 0x3CFF, 0x3C00 },
        { GR_FORMAT_AL44, 0x35, 0x3F, 0x30 },
        { GR_FORMAT_AL8, 0x55, 0xFF, 0 },
        { GR_FORMAT_L8, 0x55, 0xFF, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        for (float brightness : { 1.0f, -1.0f }) {
            ImgColorMatrix m = Identity();
            ImgColorMatrixBrightnessContrast(brightness, 1, &m);
            uint32_t v = c.pixel;
            Adjust(&v, c.format, { 1, 1 }, m);
            uint32_t mask = ImgFmtGetBitCount(c.format) == 32 ? ~0u : (1u << ImgFmtGetBitCount(c.format)) - 1;
            EXPECT_EQ(v & mask, brightness > 0 ? c.white : c.black);
            EXPECT_EQ(v & ~mask, c.pixel & ~mask) << "bytes past the pixel";
        }
    }
}

TEST(ImgAdjustColor, LargeCoefficientsClampInsteadOfWrapping) {
    // 255 x 60 x 65536 three times passes 2^31: the sum must still clamp
    // to white, not wrap round to black.
    const ImgColorMatrix m = Rows({ 60, 60, 60, 0, 60, 60, 60, 0, -60, -60, -60, 0 });
    uint32_t c = 0x12FFFFFF;
    Adjust(&c, GR_FORMAT_ARGB8888, { 1, 1 }, m);
    EXPECT_EQ(c, 0x1200FFFFu);
}

TEST(ImgAdjustColor, GreyFormatsFoldTheChannelsByLuminance) {
    // Only red kept: L' = (L x 14443) >> 16, as 255 x 14443 >> 16 = 56.
    ImgColorMatrix m = Identity();
    ImgColorMatrixScale(0, 0, 1, &m);
    uint8_t l8[2] = { 255, 128 };
    Adjust(l8, GR_FORMAT_L8, { 2, 1 }, m);
    EXPECT_EQ(l8[0], 56);
    EXPECT_EQ(l8[1], (128 * 14443) >> 16);
    uint8_t al44 = 0xAF;
    Adjust(&al44, GR_FORMAT_AL44, { 1, 1 }, m);
    EXPECT_EQ(al44, 0xA3) << "56 narrowed to 4 bits is 3; the alpha nibble stays";

    // Saturation 0 leaves a colour grey near its mean.
    ImgColorMatrix grey = Identity();
    ImgColorMatrixHsv(0.3f, 0, 1, &grey);
    uint32_t c = 0x7F0A32C8;
    Adjust(&c, GR_FORMAT_ARGB8888, { 1, 1 }, grey);
    EXPECT_EQ(c >> 24, 0x7Fu);
    EXPECT_LE(std::abs((int)ImgR(c) - (int)ImgB(c)), 1);
    EXPECT_LE(std::abs((int)ImgG(c) - (int)ImgB(c)), 1);
    EXPECT_NEAR((int)ImgG(c), (10 + 50 + 200) / 3, 2);
}

TEST(ImgAdjustColor, Dxt1FixUpKeepsEachBlocksForm) {
    ImgColorMatrix white = Identity();
    ImgColorMatrixBrightnessContrast(1, 1, &white);

    // A four-colour block whose ends both become white: index word 0.
    uint8_t four[8];
    ImgWrite16(four, 0xF800);
    ImgWrite16(four + 2, 0x001F);
    ImgWrite32(four + 4, 0x1B1B1B1B);
    Adjust(four, GR_FORMAT_DXT1, { 4, 4 }, white);
    EXPECT_EQ(ImgRead32(four + 4), 0u);
    uint32_t texels[16];
    ImgDxtDecodeFormat(texels, four, GR_FORMAT_DXT1);
    for (uint32_t t : texels)
        EXPECT_EQ(t, 0xFFFFFFFFu);

    // A three-colour block keeps its transparent texels under any matrix.
    const ImgColorMatrix matrices[] = { white, SwapRedBlue(), Rows({ 0.2f, 0.3f, 0.1f, 40, 1, 0, 0, -30, 0, 2, 0, 0 }) };
    for (const ImgColorMatrix & m : matrices) {
        uint8_t three[8];
        ImgWrite16(three, 0x1234);
        ImgWrite16(three + 2, 0x8765);
        ImgWrite32(three + 4, 0xE4E4E4E4);
        uint32_t before[16], after[16];
        ImgDxtDecodeFormat(before, three, GR_FORMAT_DXT1);
        Adjust(three, GR_FORMAT_DXT1, { 4, 4 }, m);
        ImgDxtDecodeFormat(after, three, GR_FORMAT_DXT1);
        EXPECT_LE(ImgRead16(three), ImgRead16(three + 2));
        for (unsigned t = 0; t < 16; ++t)
            EXPECT_EQ(ImgA(after[t]), ImgA(before[t])) << t;
    }
}

TEST(ImgAdjustColor, LevelsWalkWholeBlocksAndStopAtOnePixel) {
    ImgColorMatrix white = Identity();
    ImgColorMatrixBrightnessContrast(1, 1, &white);

    // 5 x 3 DXT5: 2 x 1 blocks; the third block stays.
    std::vector<uint8_t> blocks = RandomBlocks(GR_FORMAT_DXT5, 3);
    for (uint32_t i = 0; i < 3; ++i)
        ImgWrite32(&blocks[16 * i + 12], 0);
    std::vector<uint8_t> before = blocks;
    Adjust(blocks.data(), GR_FORMAT_DXT5, { 5, 3 }, white);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ImgRead16(&blocks[16 * i + 8]), 0xFFFFu) << i;
        EXPECT_EQ(0, std::memcmp(&blocks[16 * i], &before[16 * i], 8)) << "alpha half of " << i;
    }
    EXPECT_EQ(0, std::memcmp(&blocks[32], &before[32], 16));

    // 1 x 1 ARGB 8888: one pixel.
    uint32_t two[2] = { 0x11223344, 0x11223344 };
    Adjust(two, GR_FORMAT_ARGB8888, { 1, 1 }, white);
    EXPECT_EQ(two[0], 0x11FFFFFFu);
    EXPECT_EQ(two[1], 0x11223344u);

    // 8 x 2 down to 1 x 1 and 1 x 4 down to 1 x 1, each level followed by
    // one pixel that must stay.
    const Coord2u shapes[] = { { 8, 2 }, { 1, 4 } };
    for (Coord2u dims : shapes) {
        SCOPED_TRACE(testing::Message() << dims.x << " x " << dims.y);
        uint32_t levels = ImgCalcLevelCount(dims);
        std::vector<std::vector<uint32_t>> store;
        std::vector<void *> bits;
        for (uint32_t i = 0; i < levels; ++i) {
            uint32_t w = dims.x >> i ? dims.x >> i : 1, h = dims.y >> i ? dims.y >> i : 1;
            store.push_back(std::vector<uint32_t>(w * h + 1, 0x40102030));
        }
        for (auto & level : store)
            bits.push_back(level.data());
        ImgAdjustColor(bits.data(), GR_FORMAT_ARGB8888, dims, levels, &white);
        for (auto & level : store) {
            for (size_t k = 0; k + 1 < level.size(); ++k)
                EXPECT_EQ(level[k], 0x40FFFFFFu);
            EXPECT_EQ(level.back(), 0x40102030u);
        }
    }
}

TEST(ImgAdjustColor, RefusesFormatsWithoutAnAdjuster) {
    const ImgColorMatrix id = Identity();
    uint32_t pixels[16] = {};
    void * bits[1] = { pixels };
    struct Case {
        uint32_t format;
        const char * assertion;
    };
    const Case cases[] = {
        { GR_FORMAT_R32F, "adj" },
        { GR_FORMAT_P8, "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)" },
        { GR_FORMAT_A8, "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)" },
        { GR_FORMAT_VU88, "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)" },
        { GR_FORMAT_DXTA, "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)" },
        { GR_FORMAT_DXTN, "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)" },
    };
    for (const Case & c : cases)
        EXPECT_EQ(AssertionOf([&] { ImgAdjustColor(bits, c.format, { 4, 4 }, 1, &id); }), c.assertion) << c.format;
    EXPECT_EQ(AssertionOf([&] { ImgAdjustColor(bits, GR_FORMAT_ARGB8888, { 4, 4 }, 0, &id); }), "levels");
    EXPECT_EQ(AssertionOf([&] { ImgAdjustColor(bits, GR_FORMAT_ARGB8888, { 4, 4 }, 1, nullptr); }), "matrix");
    unsigned registered = 0;
    for (uint32_t format = 0; format < GR_FORMATS; ++format)
        registered += ImgColorAdjusterFind(format) != nullptr;
    EXPECT_EQ(registered, 17u);
}
