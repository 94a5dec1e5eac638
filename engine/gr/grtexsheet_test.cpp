#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexsheet.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GrTextureSheet, PacksFreesAndMerges) {
    HGrTextureSheet sheet = GrTextureSheetCreate({ 256, 256 });
    EXPECT_TRUE(GrTextureSheetCanFit(sheet, { 128, 128 }));
    EXPECT_TRUE(IGrTextureSheetIsEmptyTree(sheet));
    std::vector<HGrTexture> parts;
    std::vector<std::vector<uint32_t>> rects;
    for (unsigned i = 0; i < 4; ++i) {
        uint32_t rect[4] = {};
        HGrTexture part = GrTextureSheetReserve(sheet, { 128, 128 }, rect);
        ASSERT_TRUE(part);
        parts.push_back(part);
        rects.push_back({ rect[0], rect[1], rect[2], rect[3] });
    }
    // Four distinct quarters.
    std::sort(rects.begin(), rects.end());
    EXPECT_EQ(rects, (std::vector<std::vector<uint32_t>>{ { 0, 0, 128, 128 }, { 0, 128, 128, 256 }, { 128, 0, 256, 128 }, { 128, 128, 256, 256 } }));
    EXPECT_TRUE(GrTextureSheetIsFull(sheet));
    uint32_t rect[4];
    EXPECT_EQ(GrTextureSheetReserve(sheet, { 128, 128 }, rect), nullptr);
    EXPECT_FALSE(GrTextureSheetCanFit(sheet, { 4, 4 }));
    HandleClose(parts[2]);
    HGrTexture again = GrTextureSheetReserve(sheet, { 128, 128 }, rect);
    EXPECT_TRUE(again);
    parts[2] = again;
    for (HGrTexture p : parts)
        HandleClose(p);
    EXPECT_TRUE(IGrTextureSheetIsEmptyTree(sheet));
    HandleClose(sheet);
}

TEST(GrTextureSheet, CanFitChecksTheDimsAndReservesNothing) {
    HGrTextureSheet sheet = GrTextureSheetCreate({ 256, 64 });
    // A quarter of the area, yet wider than the sheet.
    EXPECT_FALSE(GrTextureSheetCanFit(sheet, { 512, 8 }));
    EXPECT_FALSE(GrTextureSheetCanFit(sheet, { 8, 128 }));
    EXPECT_TRUE(GrTextureSheetCanFit(sheet, { 16, 16 }));
    EXPECT_TRUE(IGrTextureSheetIsEmptyTree(sheet));
    uint32_t rect[4];
    HGrTexture small = GrTextureSheetReserve(sheet, { 16, 16 }, rect);
    HGrTexture wide = GrTextureSheetReserve(sheet, { 200, 64 }, rect);
    EXPECT_TRUE(small);
    EXPECT_FALSE(wide);
    HandleClose(small);
    HandleClose(sheet);
}

TEST(GrTextureSheet, DataIsBlittedIntoItsRectangleAndOutlivesTheSheet) {
    CIGrRectangleSheet * sheet = IGrTextureSheetCreate({ 16, 16 }, GR_FORMAT_ARGB8888, GR_TEXTURE_SINGLE_LEVEL);
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 1, nullptr);
    for (unsigned i = 0; i < 16; ++i)
        static_cast<uint32_t *>(bits[0])[i] = 0xff000000 | i;
    uint32_t rect[4] = {};
    CIGrTextureView * a = IGrTextureSheetAllocateData(sheet, { 8, 8 }, bits, GR_FORMAT_ARGB8888, { 4, 4 }, 1, rect);
    CIGrTextureView * b = IGrTextureSheetAllocateData(sheet, { 4, 4 }, bits, GR_FORMAT_ARGB8888, { 4, 4 }, 1, rect);
    ASSERT_TRUE(a && b);
    std::vector<uint32_t> pixels(256);
    uint32_t id = IGrTextureGetId(b);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    DdiTextureGetInfo(id, &dims, &levels, &flags);
    DdiTextureBlt(id, pixels.data(), GR_FORMAT_ARGB8888, 64, 0);
    EXPECT_EQ(pixels[(rect[1] + 1) * 16 + rect[0] + 1], 0xff000005u);
    EXPECT_EQ(pixels[0 * 16 + 1], 0xff000001u);
    EXPECT_EQ(AssertionOf([&] { (void)IGrTextureSheetAllocateData(sheet, { 2, 2 }, bits, GR_FORMAT_ARGB8888, { 4, 4 }, 1, rect); }), "dataDims->x <= dims.x && dataDims->y <= dims.y");
    IGrTextureSheetRelease(sheet);
    // The rectangles' textures outlive the sheet.
    DdiTextureBlt(id, pixels.data(), GR_FORMAT_ARGB8888, 64, 0);
    IGrTextureRelease(a);
    IGrTextureRelease(b);
    GrImageFree(bits);
}
