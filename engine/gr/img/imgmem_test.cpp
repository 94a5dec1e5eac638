#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

namespace {

uint32_t Offset (void ** block, uint32_t level) {
    return (uint32_t)((uint8_t *)block[level] - (uint8_t *)block);
}

} // namespace

TEST(ImgMem, LayoutsAreByteExact) {
    static_assert(sizeof(void *) == 4);
    {
        void ** b = ImgMemAlloc(GR_FORMAT_ARGB8888, { 256, 256 }, 0, nullptr);
        EXPECT_EQ(Offset(b, 8), 56u);
        EXPECT_EQ(Offset(b, 0), 56u + 87380u);
        for (uint32_t i = 9; i < 14; ++i)
            EXPECT_EQ(b[i], nullptr);
        ImgMemLayout l = ImgMemCalcLayout(32, { 1, 1 }, { 256, 256 }, 9, 14, false);
        EXPECT_EQ(l.tableBytes + l.dataBytes, 349580u);
        EXPECT_TRUE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 256, 256 }, 0, nullptr }));
        MemFree(b);
    }
    {
        void ** b = ImgMemAlloc(GR_FORMAT_RGB888, { 3, 1 }, 2, nullptr);
        EXPECT_EQ(Offset(b, 1), 48u);
        EXPECT_EQ(Offset(b, 0), 52u);
        ImgMemLayout l = ImgMemCalcLayout(24, { 1, 1 }, { 3, 1 }, 2, 12, false);
        EXPECT_EQ(l.tableBytes + l.dataBytes, 64u);
        MemFree(b);
    }
    {
        void ** b = ImgMemAlloc(GR_FORMAT_DXT1, { 4, 4 }, 3, nullptr);
        EXPECT_EQ(Offset(b, 2), 48u);
        EXPECT_EQ(Offset(b, 1), 56u);
        EXPECT_EQ(Offset(b, 0), 64u);
        EXPECT_TRUE(ImgMemIsImageBlock({ b, GR_FORMAT_DXT1, { 4, 4 }, 3, nullptr }));
        EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_DXT1, { 4, 4 }, 2, nullptr }));
        EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_DXT5, { 4, 4 }, 3, nullptr }));
        MemFree(b);
    }
}

TEST(ImgMem, PaletteOnlyForPalettedFormatsWhenAsked) {
    uint32_t * palette = (uint32_t *)1;
    void ** b = ImgMemAlloc(GR_FORMAT_P8, { 8, 8 }, 1, &palette);
    EXPECT_EQ((uint8_t *)palette, (uint8_t *)b + 48);
    EXPECT_EQ(Offset(b, 0), 48u + 1024u);
    EXPECT_TRUE(ImgMemIsImageBlock({ b, GR_FORMAT_P8, { 8, 8 }, 1, palette }));
    MemFree(b);

    b = ImgMemAlloc(GR_FORMAT_P8, { 8, 8 }, 1, nullptr);
    EXPECT_EQ(Offset(b, 0), 48u);
    MemFree(b);

    palette = (uint32_t *)1;
    b = ImgMemAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, &palette);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(Offset(b, 0), 48u);
    MemFree(b);
}

TEST(ImgMem, CubeLayout) {
    void ** c = ImgMemAllocCube(GR_FORMAT_DXT5, { 8, 8 }, 0);
    // 4 levels, 12 slots: a 48-byte table, three one-block levels and 8 x 8.
    uint32_t stride = 48 + 16 * 3 + 64;
    for (uint32_t f = 0; f < 6; ++f) {
        void ** face = (void **)c[f];
        EXPECT_EQ((uint8_t *)face, (uint8_t *)c + 24 + f * stride);
        EXPECT_EQ((uint8_t *)face[3], (uint8_t *)face + 48);
        EXPECT_EQ((uint8_t *)face[0], (uint8_t *)face + 48 + 48);
        EXPECT_EQ(face[4], nullptr);
    }
    EXPECT_TRUE(ImgMemIsCubeBlock(c, GR_FORMAT_DXT5, { 8, 8 }, 0));
    EXPECT_FALSE(ImgMemIsCubeBlock(c, GR_FORMAT_DXT5, { 8, 8 }, 3));
    ((void **)c[2])[5] = c;
    EXPECT_FALSE(ImgMemIsCubeBlock(c, GR_FORMAT_DXT5, { 8, 8 }, 0));
    MemFree(c);
    EXPECT_EQ(AssertionOf([] { (void)ImgMemAllocCube(GR_FORMAT_P8, { 8, 8 }, 0); }), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
}

TEST(ImgMem, ResizeKeepsLevelsInPlaceOrByCopy) {
    // Same count: the same block.
    void ** b = ImgMemAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 0, nullptr);
    EXPECT_EQ(ImgMemSetLevelCount(b, GR_FORMAT_ARGB8888, { 4, 4 }, 0), b);
    for (uint32_t i = 0; i < 3; ++i)
        MemSet(b[i], 0x10 + i, ImgCalcFormatLevelSize(GR_FORMAT_ARGB8888, { 4, 4 }, i));

    // Adding a level: the old levels become levels 1 to 3 with their pixels.
    void ** grown = ImgMemSetLevelCount(b, GR_FORMAT_ARGB8888, { 8, 8 }, 0);
    EXPECT_TRUE(ImgMemIsImageBlock({ grown, GR_FORMAT_ARGB8888, { 8, 8 }, 0, nullptr }));
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(*(uint8_t *)grown[i], 0x10 + i - 1) << i;
    MemSet(grown[0], 0x20, 256);

    // Dropping two: the old levels 2 and 3 remain, in place (a block
    // always shrinks where it lies).
    void ** shrunk = ImgMemSetLevelCount(grown, GR_FORMAT_ARGB8888, { 2, 2 }, 0);
    EXPECT_EQ(shrunk, grown);
    EXPECT_TRUE(ImgMemIsImageBlock({ shrunk, GR_FORMAT_ARGB8888, { 2, 2 }, 0, nullptr }));
    EXPECT_EQ(*(uint8_t *)shrunk[0], 0x11);
    EXPECT_EQ(*(uint8_t *)shrunk[1], 0x12);
    EXPECT_EQ(shrunk[2], nullptr);
    MemFree(shrunk);
}

TEST(ImgMem, ResizeByCopyMovesEveryKeptLevel) {
    // A 12-slot table has room for 11 levels; 12 levels force a new block.
    Coord2u dims = { 1024, 1 };
    void ** b = ImgMemAlloc(GR_FORMAT_A8, dims, 0, nullptr);
    ASSERT_EQ(ImgCalcLevelCount(dims), 11u);
    for (uint32_t i = 0; i < 11; ++i)
        *(uint8_t *)b[i] = (uint8_t)i;
    void ** g = ImgMemSetLevelCount(b, GR_FORMAT_A8, { 2048, 1 }, 0);
    ASSERT_TRUE(ImgMemIsImageBlock({ g, GR_FORMAT_A8, { 2048, 1 }, 0, nullptr }));
    for (uint32_t i = 1; i < 12; ++i)
        EXPECT_EQ(*(uint8_t *)g[i], i - 1);
    MemFree(g);
}

TEST(ImgMem, ChecksRefuseForeignBlocks) {
    EXPECT_FALSE(ImgMemIsImageBlock({ nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1, nullptr }));

    // Rounding of the allocator: 4096 bytes beyond the layout pass, 4100 fail.
    ImgMemLayout l = ImgMemCalcLayout(32, { 1, 1 }, { 16, 16 }, 1, 12, false);
    uint32_t total = (uint32_t)(l.tableBytes + l.dataBytes);
    for (uint32_t extra : { 4096u, 4100u }) {
        void ** b = (void **)MemAlloc(total + extra, MEM_FLAG_ZERO, __FILE__, __LINE__);
        if (MemSize(b) != total + extra) {
            MemFree(b);
            GTEST_SKIP() << "the allocator rounds blocks";
        }
        ImgMemSetLevelPointers(b, 32, { 1, 1 }, { 16, 16 }, 1, 12, 48);
        EXPECT_EQ(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr }), extra == 4096) << extra;
        MemFree(b);
    }

    // A spare slot that is not null.
    void ** b = ImgMemAlloc(GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr);
    b[1] = b;
    EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr }));
    b[1] = nullptr;
    b[11] = b;
    EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr }));
    b[11] = nullptr;
    EXPECT_TRUE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr }));

    // A level pointer that names a slot count far past the block, and one
    // whose layout sum would wrap 32 bits for huge dims: both answer false
    // without reading past the block.
    b[0] = (uint8_t *)b + 0x7FFFFFF0;
    EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr }));
    b[0] = (uint8_t *)b + 48;
    EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 0x10000, 0x10000 }, 1, nullptr }));
    b[0] = (uint8_t *)b - 8;
    EXPECT_FALSE(ImgMemIsImageBlock({ b, GR_FORMAT_ARGB8888, { 16, 16 }, 1, nullptr }));
    MemFree(b);
}

TEST(ImgMem, LayoutArithmeticIn64Bits) {
    // 40000 x 40000 ARGB 8888 needs 6.4 GB: summed in 32 bits it wrapped to
    // a block smaller than its levels.
    ImgMemLayout l = ImgMemCalcLayout(32, { 1, 1 }, { 40000, 40000 }, 1, 12, false);
    EXPECT_EQ(l.dataBytes, 6400000000ull);
    EXPECT_EQ(AssertionOf([] { (void)ImgMemAlloc(GR_FORMAT_ARGB8888, { 24000, 24000 }, 1, nullptr); }), "total <= IMG_MAX_BYTES");
}
