#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint32_t Id (HGrTexture texture) {
    return IGrTextureGetId(IGrTextureFromHandle(texture));
}

// What the back end reads: the info first (which runs queued changes),
// then the level.
std::vector<uint32_t> Pixels (HGrTexture texture, unsigned w, unsigned h, unsigned level = 0) {
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    DdiTextureGetInfo(Id(texture), &dims, &levels, &flags);
    std::vector<uint32_t> out(w * h);
    DdiTextureBlt(Id(texture), out.data(), GR_FORMAT_ARGB8888, w * 4, level);
    return out;
}

// An 8x8 ARGB 8888 texture filled with one colour, modifiable.
HGrTexture Filled (uint32_t color, unsigned side = 8) {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { side, side }, 1, nullptr);
    auto * p = static_cast<uint32_t *>(bits[0]);
    for (unsigned i = 0; i < side * side; ++i)
        p[i] = color;
    HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { side, side }, 1, GR_TEXTURE_ENABLE_MODIFICATION });
    GrImageFree(bits);
    return t;
}

class GrTextureModTest : public testing::Test {
protected:
    void SetUp () override {
        IGrTextureEndFrame();
        GrTextureSetModificationBudget(true);
    }
    void TearDown () override {
        GrTextureSetModificationBudget(true);
        IGrTextureEndFrame();
    }
    // Spends the rest of the frame's budget on a texture of its own.
    static void SpendBudget () {
        HGrTexture t = Filled(0xff000000);
        for (unsigned i = 0; i < 60; ++i)
            GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
        HandleClose(t);
    }
};

} // namespace

TEST_F(GrTextureModTest, DuplicatesCopyBeforeTheyChange) {
    HGrTexture a = Filled(0xff102030);
    HGrTexture b = GrTextureDuplicate(a);
    uint32_t copies = IGrTextureGetCopyCount();
    GrTextureAdjustColor(b, -1, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGetCopyCount(), copies + 1);
    EXPECT_EQ(Pixels(a, 8, 8)[0], 0xff102030u);
    EXPECT_EQ(Pixels(b, 8, 8)[0], 0xff000000u);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(GrTextureModTest, TheSixtyFirstChangeOfAFrameWaits) {
    HGrTexture t = Filled(0xff000000);
    for (unsigned i = 0; i < 60; ++i)
        GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    GrTextureAdjustColor(t, 1, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGetModCount(), 1u);
    EXPECT_FALSE(IGrTextureIsLoaded(IGrTextureFromHandle(t)));
    IGrTextureProcessFiles();
    EXPECT_EQ(IGrTextureGetModCount(), 1u);
    IGrTextureEndFrame();
    IGrTextureProcessFiles();
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    EXPECT_EQ(Pixels(t, 8, 8)[5], 0xffffffffu);

    GrTextureSetModificationBudget(false);
    for (unsigned i = 0; i < 100; ++i)
        GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    HandleClose(t);
}

TEST_F(GrTextureModTest, QueuedChangesKeepTheirOrderAcrossSourceAndTarget) {
    HGrTexture source = Filled(0xff808080);
    HGrTexture dest = Filled(0xff00ff00);
    SpendBudget();
    GrTextureAdjustColor(source, -1, 1, 0, 1, 1); // to black, queued
    GrTextureCopy(dest, { 0, 0 }, source, 0); // after it
    GrTextureAdjustColor(source, 1, 1, 0, 1, 1); // to white, after the copy
    EXPECT_EQ(IGrTextureGetModCount(), 2u);
    // Asking for the target's data runs the queues without budget.
    EXPECT_EQ(Pixels(dest, 8, 8)[9], 0xff000000u);
    EXPECT_EQ(Pixels(source, 8, 8)[9], 0xffffffffu);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    HandleClose(source);
    HandleClose(dest);
}

TEST_F(GrTextureModTest, AQueuedCopySurvivesTheClosingOfItsSource) {
    HGrTexture source = Filled(0xff808080);
    HGrTexture dest = Filled(0xff00ff00);
    SpendBudget();
    GrTextureAdjustColor(source, -1, 1, 0, 1, 1); // to black, queued
    GrTextureCopy(dest, { 0, 0 }, source, 0);
    HandleClose(source);
    EXPECT_EQ(Pixels(dest, 8, 8)[9], 0xff000000u);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    // A closed texture's own changes that nothing reads are dropped.
    HGrTexture alone = Filled(0xff808080);
    SpendBudget();
    GrTextureAdjustColor(alone, -1, 1, 0, 1, 1);
    HandleClose(alone);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    HandleClose(dest);
}

TEST_F(GrTextureModTest, BlitsAreClippedAndBadOnesLogged) {
    HGrTexture source = Filled(0xff0000ff, 4);
    HGrTexture dest = Filled(0xff00ff00);
    // Clipped at the destination's right edge: only columns 6 and 7 change.
    const uint32_t rect[4] = { 0, 0, 4, 4 };
    GrTextureBlt(dest, { 6, 2 }, source, rect, 0, 0);
    std::vector<uint32_t> p = Pixels(dest, 8, 8);
    EXPECT_EQ(p[2 * 8 + 5], 0xff00ff00u);
    EXPECT_EQ(p[2 * 8 + 6], 0xff0000ffu);
    EXPECT_EQ(p[5 * 8 + 7], 0xff0000ffu);
    EXPECT_EQ(p[6 * 8 + 7], 0xff00ff00u);

    struct Case {
        uint32_t rect[4];
        unsigned level;
        const char * line;
    };
    const Case cases[] = {
        { { 4, 0, 8, 4 }, 0, "ProcessBlt(): Rectangle entirely outside bounds" },
        { { 0, 0, 4, 4 }, 5, "ProcessBlt(): Level offset beyond available level data" },
    };
    for (const Case & c : cases) {
        CLogCapture log;
        GrTextureBlt(dest, { 0, 0 }, source, c.rect, c.level, 0);
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        EXPECT_EQ(Pixels(dest, 8, 8), p);
    }
    HandleClose(source);
    HandleClose(dest);
}

TEST_F(GrTextureModTest, LevelsAreRemovedDownToTheLast) {
    HGrTexture t = Filled(0xff123456);
    GrTextureRemoveLevel(t, true);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    DdiTextureGetInfo(Id(t), &dims, &levels, &flags);
    EXPECT_EQ(dims.x, 4u);
    EXPECT_EQ(levels, 3u);
    EXPECT_EQ(Pixels(t, 4, 4)[0], 0xff123456u);
    HandleClose(t);

    HGrTexture dxt = GrTextureCreateModifiable(GR_FORMAT_DXT1, { 4, 4 }, 0, 0);
    CLogCapture log;
    GrTextureRemoveLevel(dxt, true);
    EXPECT_TRUE(log.Contains("ProcessRemoveLevel(): Attempted to remove last level"));
    HandleClose(dxt);

    HGrTexture fixed = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 4, 4 }, 0, 0);
    HGrTexture target = GrTextureCreateRenderTarget({ 8, 8 }, true);
    EXPECT_EQ(AssertionOf([&] { GrTextureRemoveLevel(target, true); }), "data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
    HandleClose(fixed);
    HandleClose(target);
}

TEST_F(GrTextureModTest, SamplingAlphaPastTheLastLevelSamplesTheLast) {
    // One DXT5 block per level, of alpha 0x40, 0x80 and 0xc0.
    void ** bits = GrImageAlloc(GR_FORMAT_DXT5, { 4, 4 }, 0, nullptr);
    const uint32_t alphas[3] = { 0x40, 0x80, 0xc0 };
    for (unsigned level = 0; level < 3; ++level) {
        auto * block = static_cast<uint8_t *>(bits[level]);
        ImgDxtSolidAlphaBlock(block, alphas[level]);
        ImgDxtSolidColorBlock(block + 8, 0xffffff, false);
    }
    HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_DXT5, { 4, 4 }, 3, 0 });
    GrImageFree(bits);
    const float uv[2] = { 0.5f, 0.5f };
    EXPECT_EQ(GrTextureSampleAlpha(t, uv, 0), 0x40u);
    EXPECT_EQ(GrTextureSampleAlpha(t, uv, 1), 0x80u);
    EXPECT_EQ(GrTextureSampleAlpha(t, uv, 9), 0xc0u);
    HandleClose(t);
}
