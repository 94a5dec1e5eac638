#include "engine/gr/img/imglocal.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

struct FmtRowCase {
    uint32_t format;
    const wchar_t * name;
    uint32_t bits;
    uint32_t alphaBits;
    uint32_t flags;
    ImgChannelMasks masks;
};
static const FmtRowCase s_fmtRows[] = {
    { GR_FORMAT_ARGB8888, L"ARGB 8888", 32, 8, 0x0B2, { 0xFF, 0xFF00, 0xFF0000, 0xFF000000 } },
    { GR_FORMAT_XRGB8888, L"XRGB 8888", 32, 8, 0x012, { 0xFF, 0xFF00, 0xFF0000, 0 } },
    { GR_FORMAT_ARGB4444, L"ARGB 4444", 16, 4, 0x0B2, { 0xF, 0xF0, 0xF00, 0xF000 } },
    { GR_FORMAT_ARGB1555, L"ARGB 1555", 16, 1, 0x072, { 0x1F, 0x3E0, 0x7C00, 0x8000 } },
    { GR_FORMAT_RGB888, L"RGB 888", 24, 0, 0x012, { 0xFF, 0xFF00, 0xFF0000, 0 } },
    { GR_FORMAT_RGB565, L"RGB 565", 16, 0, 0x012, { 0x1F, 0x7E0, 0xF800, 0 } },
    { GR_FORMAT_RGB555, L"RGB 555", 16, 0, 0x012, { 0x1F, 0x3E0, 0x7C00, 0 } },
    { GR_FORMAT_R32F, L"R 32F", 32, 0, 0x100, { 0, 0, 0, 0 } },
    { GR_FORMAT_AL88, L"AL 88", 16, 8, 0x1A4, { 0, 0, 0xFF, 0xFF00 } },
    { GR_FORMAT_AL44, L"AL 44", 8, 4, 0x1A4, { 0, 0, 0xF, 0xF0 } },
    { GR_FORMAT_AL8, L"AL 8", 8, 8, 0x1A4, { 0, 0, 0xFF, 0xFF } },
    { GR_FORMAT_L8, L"L 8", 8, 0, 0x104, { 0, 0, 0xFF, 0 } },
    { GR_FORMAT_A8, L"A 8", 8, 8, 0x0A2, { 0, 0, 0, 0xFF } },
    { GR_FORMAT_P8, L"P 8", 8, 1, 0x078, { 0, 0, 0, 0 } },
    { GR_FORMAT_VU88, L"VU 88", 16, 0, 0x400, { 0, 0xFF00, 0xFF, 0 } },
    { GR_FORMAT_DXT1, L"DXT1", 4, 1, 0x071, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXT2, L"DXT2", 8, 4, 0x0B1, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXT3, L"DXT3", 8, 4, 0x0B1, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXT4, L"DXT4", 8, 4, 0x0B1, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXT5, L"DXT5", 8, 4, 0x0B1, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXTA, L"DXTA", 4, 4, 0x0A1, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXTL, L"DXTL", 8, 0, 0x011, { 0, 0, 0, 0 } },
    { GR_FORMAT_DXTN, L"DXTN", 8, 0, 0x201, { 0, 0, 0, 0 } },
};

TEST(ImgFmt, TableRowsAndMasks) {
    ASSERT_EQ(std::size(s_fmtRows), (size_t)GR_FORMATS);
    for (const FmtRowCase & c : s_fmtRows) {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(ImgFmtGetName(c.format), c.name);
        EXPECT_EQ(ImgFmtGetBitCount(c.format), c.bits);
        EXPECT_EQ(ImgFmtGetAlphaBits(c.format), c.alphaBits);
        EXPECT_EQ(ImgFmtClassify(c.format), c.flags);
        Coord2u block = ImgFmtGetBlockDims(c.format);
        uint32_t side = (c.flags & IMG_FMT_COMPRESSED) ? 4 : 1;
        EXPECT_EQ(block.x, side);
        EXPECT_EQ(block.y, side);
        ImgChannelMasks m = ImgFmtGetMasks(c.format);
        EXPECT_EQ(m.blue, c.masks.blue);
        EXPECT_EQ(m.green, c.masks.green);
        EXPECT_EQ(m.red, c.masks.red);
        EXPECT_EQ(m.alpha, c.masks.alpha);
    }
}

TEST(ImgFmt, FormatFromMasks) {
    struct Case {
        ImgChannelMasks masks;
        bool luminance;
        uint32_t format;
    };
    static const Case s_cases[] = {
        { { 0xFF, 0xFF00, 0xFF0000, 0 }, false, GR_FORMAT_XRGB8888 }, // never RGB 888: the lower code wins
        { { 0xFF, 0xFF00, 0xFF0000, 0xFF000000 }, false, GR_FORMAT_ARGB8888 },
        { { 0x1F, 0x7E0, 0xF800, 0 }, false, GR_FORMAT_RGB565 },
        { { 0, 0, 0xFF, 0xFF }, true, GR_FORMAT_AL8 },
        { { 0, 0, 0xFF, 0xFF }, false, GR_FORMATS },
        { { 0, 0, 0, 0xFF }, false, GR_FORMAT_A8 },
        { { 0, 0, 0xFF, 0 }, true, GR_FORMAT_L8 },
        { { 0, 0xFF00, 0xFF, 0 }, false, GR_FORMATS }, // VU 88 is never found
        { { 0, 0, 0, 0 }, false, GR_FORMATS },
        { { 0, 0, 0, 0 }, true, GR_FORMATS },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ImgFmtFromMasks(c.masks, c.luminance), c.format);
    }
}

TEST(ImgFmt, ConvertPixel) {
    struct Case {
        uint32_t dest, source, value, result;
    };
    static const Case s_cases[] = {
        { GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, 0x80FF8040, 0x8F84 },
        { GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, 0x80FF8040, 0xFE08 },
        { GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, 0x80FF8040, 0xFC08 },
        { GR_FORMAT_L8, GR_FORMAT_ARGB8888, 0x80FF8040, 0x95 },
        { GR_FORMAT_AL88, GR_FORMAT_ARGB8888, 0x80FF8040, 0x8095 },
        { GR_FORMAT_AL44, GR_FORMAT_ARGB8888, 0x80FF8040, 0x89 },
        { GR_FORMAT_A8, GR_FORMAT_ARGB8888, 0x80FF8040, 0x80 },
        { GR_FORMAT_AL8, GR_FORMAT_ARGB8888, 0x80FF8040, 0x95 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, 0xFC08, 0xFFFF8242 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_L8, 0x95, 0xFF959595 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_AL44, 0x8F, 0x88FFFFFF },
        { GR_FORMAT_ARGB8888, GR_FORMAT_AL8, 0x40, 0x40404040 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_ARGB1555, 0x0001, 0x00000008 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, 0x0020, 0xFF000400 },
        { GR_FORMAT_RGB888, GR_FORMAT_ARGB8888, 0x12345678, 0x345678 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.dest << " <- " << c.source << " " << std::hex << c.value);
        EXPECT_EQ(ImgFmtConvertPixel(c.dest, c.source, c.value), c.result);
    }
    EXPECT_EQ(AssertionOf([] { ImgFmtConvertPixel(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, 0); }), "s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
    EXPECT_EQ(AssertionOf([] { ImgFmtClassify(GR_FORMATS); }), "format < GR_FORMATS");
}

TEST(ImgFmt, LevelCountsAndSizes) {
    struct CountCase {
        Coord2u dims;
        uint32_t levels;
    };
    static const CountCase s_counts[] = {
        { { 1, 1 }, 1 },
        { { 4, 1 }, 3 },
        { { 3, 3 }, 3 },
        { { 6, 2 }, 4 },
        { { 256, 256 }, 9 },
        { { 300, 8 }, 9 },
        { { 384, 2 }, 10 },
        { { 2, 512 }, 10 },
        { { 0x80000000u, 1 }, 32 },
    };
    for (const CountCase & c : s_counts) {
        SCOPED_TRACE(testing::Message() << c.dims.x << "x" << c.dims.y);
        EXPECT_EQ(ImgCalcLevelCount(c.dims), c.levels);
    }
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_DXT1, { 4, 4 }, 2), 8u);
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_RGB888, { 3, 1 }, 0), 9u);
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_DXT5, { 4, 4 }, 0), 16u);
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_ARGB8888, { 256, 256 }, 0), 262144u);
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_DXT1, { 6, 2 }, 0), 16u);
    // A 384-pixel chain ends in two 1-pixel levels.
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_A8, { 384, 1 }, 9), 1u);
    EXPECT_EQ(AssertionOf([] { ImgCalcLevelCount({ 0, 4 }); }), "dims.x");
    // Block dims round the level up to whole blocks: each a power of two.
    EXPECT_EQ(AssertionOf([] { ImgCalcLevelSize(32, { 0, 4 }, { 4, 4 }, 0); }), "multiple");
    EXPECT_EQ(AssertionOf([] { ImgCalcLevelSize(32, { 4, 3 }, { 4, 4 }, 0); }), "MathIsPow2(multiple)");
}

TEST(ImgFmt, LevelSizePast2GiBAsserts) {
    // 65536 x 65536 ARGB 8888 is 16 GiB: a truncated size would wrap to 0.
    EXPECT_EQ(ImgCalcLevelSize64(32, { 1, 1 }, { 65536, 65536 }, 0), 0x400000000ull);
    EXPECT_EQ(AssertionOf([] { ImgCalcFormatLevelSize(GR_FORMAT_ARGB8888, { 65536, 65536 }, 0); }), "size <= IMG_MAX_BYTES");
    EXPECT_EQ(ImgCalcFormatLevelSize(GR_FORMAT_ARGB8888, { 65536, 65536 }, 2), 0x40000000u);
}

TEST(ImgTables, PrecisionAndAlphaEntries) {
    ImgPrecCheck();
    ImgAlphaCheck();
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_UP_8_5 + 31], 255u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_UP_8_6 + 63], 255u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_UP_8_4 + 15], 255u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_5_8 + 255], 31u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_5_8 + 4], 1u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_5_8 + 3], 0u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_6_8 + 2], 1u);
    EXPECT_EQ(g_imgPrecTable[IMG_PREC_DN_4_5 + 31], 15u);
    // Narrowing a widened value gives it back.
    for (uint32_t a = 0; a < 16; ++a)
        EXPECT_EQ(ImgDn4From8(ImgUp8From4(a)), a);
    for (uint32_t a = 0; a < 32; ++a)
        EXPECT_EQ(ImgDn5From8(ImgUp8From5(a)), a);
    for (uint32_t a = 0; a < 64; ++a)
        EXPECT_EQ(ImgDn6From8(ImgUp8From6(a)), a);

    EXPECT_EQ(g_alphaBlendTable[8][1], 0u);
    EXPECT_EQ(g_alphaBlendTable[7][1], 1u);
    EXPECT_EQ(g_alphaExpandTable[15], 0xFF000000u);
    for (uint32_t a = 0; a < 16; ++a) {
        for (uint32_t v = 0; v < 256; ++v) {
            ASSERT_EQ(ImgBlendChannel(a, v, v), v);
            ASSERT_LE(g_alphaBlendTable[a][v] + g_alphaBlendTable[15 - a][255], 255u);
        }
    }
    EXPECT_EQ(ImgBlendLevel(8), 0u);
    EXPECT_EQ(ImgBlendLevel(9), 1u);
    EXPECT_EQ(ImgBlendLevel(247), 15u);
    EXPECT_EQ(ImgBlendChannel(ImgBlendLevel(8), 200, 17), 17u);
    EXPECT_EQ(ImgBlendChannel(ImgBlendLevel(247), 200, 17), 200u);
}
