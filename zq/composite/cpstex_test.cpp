/*
 * Tests the texture side of composites: the cache, component colour bits, blits into a model's
 * textures, monster models and tabards. A test typically writes files into the test archive or
 * paints textures in memory, calls the code, and reads back pixels, texture ids, log lines or what
 * the model double recorded. The fixture empties the cache and resets the double around each test,
 * but archive files stay for the whole program, so a test that needs a file missing deletes it
 * first. Colours that may have passed through DXT are compared with Near, not for equality.
 */
#include "zq/composite/cpslocal.h"
#include "zq/composite/test/cpsmodeldouble.h"
#include "zq/composite/test/cpstestdata.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"

#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cpstest;

namespace {

constexpr uint32_t RED = 0xffff0000;
constexpr uint32_t GREEN = 0xff00ff00;
constexpr uint32_t BLUE = 0xff0000ff;
constexpr uint32_t GREY = 0xff808080;

class CompositeTex : public testing::Test {
protected:
    // Clears on the way in as well as out, so a test does not depend on what ran before it in the
    // same process.
    void SetUp () override {
        CompositeCacheFlush();
        ModelDoubleReset();
        GrTextureSetModificationBudget(false);
    }
    void TearDown () override {
        CompositeCacheFlush();
        ModelDoubleReset();
    }
    // A model carrying the three composite textures of a resolution.
    static HModel PlayerModel (unsigned resolution = 0) {
        // Slots past the third stay null, which is why the handles are closed with HandleCloseSafe
        // below. The model keeps its textures after that; Blit fetches them from it again.
        HGrTexture blit[MODEL_NUM_TEX_BLITIDS] = {};
        for (unsigned k = 0; k < 3; ++k)
            blit[k] = CompositeTextureCreate(k, resolution, GR_TEXTURE_ENABLE_MODIFICATION);
        const MathVec3 origin = {};
        HModel model = ModelCreateComposite(L"skel", &origin, 0x100, blit);
        for (HGrTexture t : blit)
            HandleCloseSafe(t);
        return model;
    }
    // Null when the model has no such texture; otherwise the caller must close the handle.
    static HGrTexture Blit (HModel model, unsigned id) {
        HGrTexture t = nullptr;
        ModelGetTexture(model, id, &t, nullptr);
        return t;
    }
    // The checked at() throws on a point outside the list, so a texture that came back empty or
    // too small fails the test instead of reading stray memory.
    static uint32_t At (const std::vector<uint32_t> & pixels, const GrDims & dims, unsigned x, unsigned y) { return pixels.at(y * dims.x + x); }
};

// Within a few steps of DXT rounding.
::testing::AssertionResult Near (uint32_t actual, uint32_t expected) {
    // Compares the four bytes one by one, alpha included, each within 12. Grey 0x80 stored in 5
    // bits is 16, which expands to about 132 instead of 128, well inside the margin.
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const int a = (int)(actual >> shift & 0xff), e = (int)(expected >> shift & 0xff);
        if (a - e > 12 || e - a > 12)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(CompositeTex, CacheKeysSetBit31ForHalfSizes) {
    // Two levels, so that the top one can be dropped and 32x32 remains. File 1001 is the half-size
    // companion of 1000; its other colour shows which file an answer came from.
    ASSERT_TRUE(WriteTexture(1000, 64, 64, RED, 2));
    ASSERT_TRUE(WriteTexture(1001, 32, 32, GREEN));
    // Starts as true, so the check below proves that the call cleared it.
    bool pending = true;
    // The half-size companion first (flags 1), then half from the full file
    // (flags 3): one key, the first answer for both.
    HGrTexture a = CompositeCacheGetTexture(1000, 1, &pending);
    EXPECT_FALSE(pending);
    // Asked with flags 3 this would be red if it were loaded now; green shows that the entry made
    // with flags 1 was found.
    HGrTexture b = CompositeCacheGetTexture(1000, 3, &pending);
    EXPECT_EQ(TextureId(a), TextureId(b));
    EXPECT_EQ(DimsOf(b).x, 32u);
    EXPECT_TRUE(Near(Pixels(b)[0], GREEN));
    // Full size is another key.
    HGrTexture c = CompositeCacheGetTexture(1000, 0, &pending);
    EXPECT_NE(TextureId(a), TextureId(c));
    EXPECT_EQ(DimsOf(c).x, 64u);
    // Three requests but two entries, one for half size and one for full.
    EXPECT_EQ(CompositeCacheGetCount(), 2u);
    for (HGrTexture t : { a, b, c })
        HandleClose(t);
    // Flags 3 first: the full file with its top level removed.
    CompositeCacheFlush();
    HGrTexture d = CompositeCacheGetTexture(1000, 3, &pending);
    EXPECT_EQ(DimsOf(d).x, 32u);
    EXPECT_TRUE(Near(Pixels(d)[0], RED));
    // The mirror of the first part: flags 1 now gets the red texture that flags 3 left, not the
    // green companion.
    HGrTexture e = CompositeCacheGetTexture(1000, 1, &pending);
    EXPECT_EQ(TextureId(d), TextureId(e));
    HandleClose(d);
    HandleClose(e);
}

TEST_F(CompositeTex, APlaceholderIsReplacedWhenItsFileComes) {
    // The archive outlives single tests, so the file is removed in case it is already there.
    DeleteArchiveFile(1010);
    ASSERT_TRUE(WriteTexture(1011, 16, 16, BLUE, 2));
    bool pending = false;
    HGrTexture a = CompositeCacheGetTexture(1010, 2, &pending);
    EXPECT_TRUE(pending);
    EXPECT_EQ(DimsOf(a).x, 32u); // twice the half-size file
    EXPECT_TRUE(Near(Pixels(a)[0], BLUE));
    // Asked again before the file comes: the same placeholder.
    HGrTexture b = CompositeCacheGetTexture(1010, 0, &pending);
    EXPECT_TRUE(pending);
    EXPECT_EQ(TextureId(a), TextureId(b));
    // From here the real file exists. The next request has to notice it, although the cache
    // already holds an entry for this id.
    ASSERT_TRUE(WriteTexture(1010, 32, 32, RED));
    HGrTexture c = CompositeCacheGetTexture(1010, 0, &pending);
    EXPECT_FALSE(pending);
    EXPECT_NE(TextureId(a), TextureId(c));
    EXPECT_TRUE(Near(Pixels(c)[0], RED));
    // The placeholder's entry was replaced, not joined by a second one. The handles a and b still
    // hold the old texture and are closed like the rest.
    EXPECT_EQ(CompositeCacheGetCount(), 1u);
    for (HGrTexture t : { a, b, c })
        HandleClose(t);
}

TEST_F(CompositeTex, AMissingFileWithoutPlaceholderIsLoggedNotPending) {
    DeleteArchiveFile(1020);
    // 1021 would be the half-size companion; with both gone there is nothing to stand in for 1020.
    DeleteArchiveFile(1021);
    bool pending = true;
    HGrTexture t = nullptr;
    std::vector<std::wstring> lines = LogLines([&] { t = CompositeCacheGetTexture(1020, 0, &pending); });
    // A missing file still yields a texture handle, so callers have something to close.
    EXPECT_TRUE(t);
    // Pending is false although the file is missing: no placeholder was given out that a later
    // request should replace.
    EXPECT_FALSE(pending);
    EXPECT_EQ(CountLines(lines, L"Composite texture file 1020 missing."), 1u);
    HandleClose(t);
    // With a placeholder allowed but no half-size file either: the plain
    // load, logged, not pending.
    lines = LogLines([&] { t = CompositeCacheGetTexture(1030, 2, &pending); });
    EXPECT_FALSE(pending);
    EXPECT_EQ(CountLines(lines, L"Composite texture file 1030 missing."), 1u);
    HandleClose(t);
}

TEST_F(CompositeTex, ComponentColourBits) {
    // The pairs in a row are an entry number and a file id. Entry 0 is the geometry that sex 0
    // reports below, and entry 5 the one for sex 1.
    DataWriter w(1);
    w.Row(1, RowFlags(3, 1), { { 0, 2000 }, { 1, 2002 }, { 3, 2004 } }); // body: no masks
    w.Row(2, RowFlags(15, 1), { { 0, 2010 }, { 1, 2012 }, { 3, 2014 } }); // item without masks
    // Same geometry as the row before, but the dye flag alone is enough to raise colour bit 2.
    w.Row(3, RowFlags(15, 1) | COMPOSITE_FLAG_DYE_LAYER0, { { 0, 2010 }, { 3, 2014 } });
    // Row 2 with entries 2 and 4 added: those two turn its colour bits from 0 into 3.
    w.Row(4, RowFlags(15, 1), { { 0, 2010 }, { 1, 2012 }, { 2, 2016 }, { 3, 2014 }, { 4, 2018 } });
    w.Row(5, RowFlags(16, 1) | COMPOSITE_FLAG_OVERLAY, { { 5, 2020 }, { 6, 2022 } }); // sex 1 only
    ASSERT_TRUE(WriteArchiveFile(900002, w.Build()));
    ASSERT_TRUE(CompositeDataLoad(900002));
    struct Case {
        unsigned id, sex;
        uint32_t colorBits;
        uint32_t geometry;
        bool overlay;
    };
    // The last two cases use one row: sex 0 has no geometry there and gets 0, yet the overlay
    // answer is still true, as it follows the row's flag and not the geometry.
    const Case cases[] = {
        { 1, 0, 3, 2000, false },
        { 2, 0, 0, 2010, false },
        { 3, 0, 2, 2010, false },
        { 4, 0, 3, 2010, false },
        { 5, 1, 0, 2020, true },
        { 5, 0, 0, 0, true },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " sex " << c.sex);
        CompositeComponent comp = {};
        bool pending = true;
        CompositeComponentSet(&comp, c.id, c.sex, 0, &pending);
        EXPECT_EQ(comp.m_flags & 3, c.colorBits);
        // Set back for each case, so a true left by an earlier one cannot pass for an answer.
        bool overlay = false;
        EXPECT_EQ(CompositeComponentGetGeometry(comp, &overlay), c.geometry);
        EXPECT_EQ(overlay, c.overlay);
        // Clearing releases what the component held and must also make its geometry read as 0.
        CompositeComponentClear(&comp);
        EXPECT_EQ(CompositeComponentGetGeometry(comp, &overlay), 0u);
    }
}

TEST_F(CompositeTex, EmblemPlaces) {
    // Halving comes last, after the rounding and the subtraction. Halving the width first would
    // give 2 * 128 / 3 = 85, rounded to 84, less 64 = 20 instead of 52.
    EXPECT_EQ(CompositeTabardEmblemX(0), 104u);
    EXPECT_EQ(CompositeTabardEmblemX(1), 52u);
}

TEST_F(CompositeTex, TextureSizesByResolution) {
    // Indexed by resolution, then kind, then width and height.
    const unsigned sizes[2][3][2] = { { { 512, 256 }, { 512, 512 }, { 256, 128 } }, { { 256, 128 }, { 256, 256 }, { 128, 64 } } };
    HGrTexture dot = MakeTexture(4, 4, RED);
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned k = 0; k < 3; ++k) {
            HGrTexture t = CompositeTextureCreate(k, r, GR_TEXTURE_ENABLE_MODIFICATION);
            GrTextureCopy(t, { 0, 0 }, dot, 0); // an empty texture has no size yet
            const GrDims dims = DimsOf(t);
            EXPECT_EQ(dims.x, sizes[r][k][0]) << r << " " << k;
            EXPECT_EQ(dims.y, sizes[r][k][1]) << r << " " << k;
            HandleClose(t);
        }
    HandleClose(dot);
}

TEST_F(CompositeTex, BlitsGoToTheComponentsRectangles) {
    // Component 3's cell of the armour texture is (384, 0)-(512, 256);
    // component 0's of the skin texture the two halves of (0, 0)-(128, 128).
    HModel model = PlayerModel();
    // As large as the cell, since a source is laid out like the component's bounding rectangle.
    HGrTexture red = MakeTexture(128, 256, RED);
    CompositeTextureBlit(model, red, 1, 0, 1, 3, 0, 0);
    // Two colours, so a rectangle cut from the wrong half of the source would show.
    HGrTexture split = MakeTexture(128, 128, GREEN, BLUE);
    CompositeTextureBlit(model, split, 1, 0, 0, 0, 0, 0);
    HGrTexture armour = Blit(model, 1), skin = Blit(model, 0);
    GrDims dims;
    std::vector<uint32_t> p = Pixels(armour, &dims);
    EXPECT_TRUE(Near(At(p, dims, 400, 10), RED));
    // The last texel inside the cell; its right and bottom edges, 512 and 256, are exclusive.
    EXPECT_TRUE(Near(At(p, dims, 511, 255), RED));
    // A little left of the cell, and in the next check a little below it, the texture must still
    // be black: the blit may not spill over.
    EXPECT_EQ(At(p, dims, 380, 10) & 0xffffff, 0u);
    EXPECT_EQ(At(p, dims, 400, 260) & 0xffffff, 0u);
    p = Pixels(skin, &dims);
    EXPECT_TRUE(Near(At(p, dims, 10, 10), GREEN));
    EXPECT_TRUE(Near(At(p, dims, 100, 100), BLUE));
    EXPECT_EQ(At(p, dims, 140, 10) & 0xffffff, 0u);
    // Half size: the same places halved.
    HModel half = PlayerModel(1);
    // Half the cell's size too, because the blit does not shrink its source.
    HGrTexture small = MakeTexture(64, 128, RED);
    CompositeTextureBlit(half, small, 1, 0, 1, 3, 1, 0);
    HGrTexture halfArmour = Blit(half, 1);
    p = Pixels(halfArmour, &dims);
    EXPECT_EQ(dims.x, 256u);
    // The cell now begins at x 192, so 200 lies inside and 190 outside.
    EXPECT_TRUE(Near(At(p, dims, 200, 10), RED));
    EXPECT_EQ(At(p, dims, 190, 10) & 0xffffff, 0u);
    for (HGrTexture t : { red, split, armour, skin, small, halfArmour })
        HandleClose(t);
    HandleClose(model);
    HandleClose(half);
}

TEST_F(CompositeTex, DyedBlitsFollowTheMask) {
    // Dyed to black through a mask whose left half is opaque: the left half
    // of component 4's armour cell is black, the right half keeps the grey.
    HModel model = PlayerModel();
    HGrTexture grey = MakeTexture(128, 256, GREY);
    // The right half is clear white rather than 0, because 0 would mean no split. Only the mask's
    // alpha is used, so its colour does not matter.
    HGrTexture mask = MakeTexture(128, 256, 0xffffffff, 0x00ffffff);
    // The first value, a brightness of -1, is what drives the grey to black.
    const CCompositeColor black({ -1, 1, 0, 1, 1 });
    CompositeTextureBlitDyed(model, grey, 1, 0, 1, 4, 0, 0, black, mask);
    // Without a mask the whole cell of component 5 is dyed.
    CompositeTextureBlitDyed(model, grey, 1, 0, 1, 5, 0, 0, black, nullptr);
    HGrTexture armour = Blit(model, 1);
    GrDims dims;
    const std::vector<uint32_t> p = Pixels(armour, &dims);
    // Component 4: (0, 256)-(128, 512); component 5: (128, 256)-(256, 512).
    EXPECT_TRUE(Near(At(p, dims, 10, 300) | 0xff000000, 0xff000000));
    // x 100 lies in the right half of the cell, from 64 to 127, where the mask is clear. Setting
    // the alpha bits on the actual value leaves only the colours to compare.
    EXPECT_TRUE(Near(At(p, dims, 100, 300) | 0xff000000, GREY));
    // Beyond component 4, in the cell that was dyed without a mask.
    EXPECT_TRUE(Near(At(p, dims, 200, 300) | 0xff000000, 0xff000000));
    EXPECT_TRUE(Near(Pixels(grey)[0], GREY)); // the source is untouched
    // A component without rectangles blits nothing.
    HGrTexture skinBefore = Blit(model, 0);
    const std::vector<uint32_t> before = Pixels(skinBefore);
    // Component 1 has no rectangle in texture 0 for this profession and sex. The pixels can be
    // compared exactly, since nothing at all may be written.
    CompositeTextureBlitDyed(model, grey, 1, 0, 0, 1, 0, 1, black, mask);
    EXPECT_EQ(Pixels(skinBefore), before);
    for (HGrTexture t : { grey, mask, armour, skinBefore })
        HandleClose(t);
    HandleClose(model);
}

TEST_F(CompositeTex, MonstersShareOneShiftedSkin) {
    ASSERT_TRUE(WriteTexture(3000, 32, 32, GREY));
    // The class names the model file first and the skin file second; only the skin has been
    // written to the archive.
    ASSERT_TRUE(CharCliMonsterClassSet(17, { 3100, 3000 }));
    CharCliAgentRemoveAll();
    // Only the low 24 bits count as a shift, so this agent has a hue step of 10, while the next
    // one has no shift of its own.
    ASSERT_TRUE(CharCliAgentSetColorShift(501, 100u << 24 | 0x00000a)); // hue 10
    ASSERT_TRUE(CharCliAgentSetColorShift(502, 120u << 24));
    const MathVec3 origin = {};
    HModel a = CompositeCreateMonsterModel(501, 17, origin);
    EXPECT_EQ(CompositeSkinCacheGetCount(), 1u);
    // The second agent gets the first one's shifted skin from the cache; had it loaded its own,
    // the texture ids below would differ.
    HModel b = CompositeCreateMonsterModel(502, 17, origin);
    EXPECT_EQ(CompositeSkinCacheGetCount(), 1u);
    HGrTexture sa = Blit(a, 0), sb = Blit(b, 0);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(TextureId(sa), TextureId(sb));
    EXPECT_EQ(ModelDoubleGet(a)->renderFlags, 1u);
    // Without the composite flag on its class data, the agent gets a plain model.
    EXPECT_FALSE(ModelDoubleGet(a)->composite);
    HandleClose(sa);
    HandleClose(sb);
    HandleClose(a);
    HandleClose(b);
    // The agents outlive the test, as they are not part of what the fixture resets.
    CharCliAgentRemoveAll();
}

TEST_F(CompositeTex, MonsterGeometryFromTheAgentsIds) {
    ASSERT_TRUE(CharCliMonsterClassSet(18, { 3200, 0 }));
    CharCliAgentRemoveAll();
    // One more than fits, so both the cut after eight and its log line can be seen.
    const uint16_t nine[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    ASSERT_TRUE(CharCliAgentSetClassFlags(601, CHAR_CLASS_FLAG_COMPOSITE | CHAR_CLASS_FLAG_OUTPOST_MODEL));
    ASSERT_TRUE(CharCliAgentSetCompositeIds(601, 9, nine));
    // Has the composite flag but is given no ids.
    ASSERT_TRUE(CharCliAgentSetClassFlags(602, CHAR_CLASS_FLAG_COMPOSITE));
    const MathVec3 origin = {};
    HModel m = nullptr;
    const std::vector<std::wstring> lines = LogLines([&] { m = CompositeCreateMonsterModel(601, 18, origin); });
    EXPECT_EQ(CountLines(lines, L"returned more than 7 composite ids"), 1u);
    ModelRecord * r = ModelDoubleGet(m);
    EXPECT_TRUE(r->composite);
    // The first eight in their order; the ninth is dropped.
    EXPECT_EQ(r->geometryFiles, (std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(r->sequenceKey, 0xd0997ae3u);
    // No hue shift and no skin file: nothing cached.
    EXPECT_EQ(CompositeSkinCacheGetCount(), 0u);
    // The flag without ids: a plain model.
    HModel plain = CompositeCreateMonsterModel(602, 18, origin);
    EXPECT_FALSE(ModelDoubleGet(plain)->composite);
    HandleClose(m);
    HandleClose(plain);
    CharCliAgentRemoveAll();
}

TEST_F(CompositeTex, TabardOfTeamColourAndCape) {
    const ConstCapeShape & shape = ConstGuildCapeGetShape(2);
    // The game's texture files are DXT5.
    ASSERT_TRUE(WriteTexture(shape.baseFile, 256, 128, GREY, 1, 0, GR_FORMAT_DXT5));
    // Shape 0 is what a tabard without a cape uses, so its base is needed for the team colour
    // part.
    ASSERT_TRUE(WriteTexture(ConstGuildCapeGetShape(0).baseFile, 256, 128, GREY, 1, 0, GR_FORMAT_DXT5));
    ASSERT_TRUE(WriteTexture(ConstGuildEmblemGet(5), 64, 64, 0xffffffff, 1, 0, GR_FORMAT_DXT5));
    // The files are loaded before the tabard is drawn.
    for (FileId file : { shape.baseFile, ConstGuildCapeGetShape(0).baseFile, ConstGuildEmblemGet(5) }) {
        bool pending = false;
        HGrTexture t = CompositeCacheGetTexture(file, 0, &pending);
        // Reading the pixels makes sure that the texture has its data, not just a handle.
        EXPECT_FALSE(Pixels(t).empty());
        HandleClose(t);
    }
    HGrTexture tabard = CompositeTextureCreate(2, 0, GR_TEXTURE_ENABLE_MODIFICATION);
    // Team colour alone: the base, adjusted.
    CompositeBuildTabardTexture(tabard, 0, 3, nullptr);
    GrDims dims;
    std::vector<uint32_t> p = Pixels(tabard, &dims);
    // The exact team colour is not fixed here, only that something was drawn.
    EXPECT_FALSE(Near(At(p, dims, 10, 10), 0));
    // A cape with an emblem drawn at x 104 in its colour (made black).
    const CompositeCape cape = { 0, 0, 0x9c000000, 2, 0, 5, 0 };
    // A new target, so nothing of the team colour tabard can show through.
    HGrTexture fresh = CompositeTextureCreate(2, 0, GR_TEXTURE_ENABLE_MODIFICATION);
    CompositeBuildTabardTexture(fresh, 0, 0, &cape);
    p = Pixels(fresh, &dims);
    EXPECT_TRUE(Near(At(p, dims, 50, 10) | 0xff000000, GREY));
    // The 64x64 emblem covers x 104 to 167 and y 0 to 63. This check and the next take its first
    // column and its last corner; 103 and 170 lie outside and keep the base's grey.
    EXPECT_TRUE(Near(At(p, dims, 104, 10) | 0xff000000, 0xff000000));
    EXPECT_TRUE(Near(At(p, dims, 167, 63) | 0xff000000, 0xff000000));
    EXPECT_TRUE(Near(At(p, dims, 170, 10) | 0xff000000, GREY));
    EXPECT_TRUE(Near(At(p, dims, 103, 10) | 0xff000000, GREY));
    // A preset past the table leaves the pattern out, logged.
    const CompositeCape wild = { 0, 0, 0, 2, 0, 0, 14 };
    // Mask and emblem are 0 in this cape, so beyond the base only the pattern could be drawn.
    // Presets end at 13, which makes 14 the first one refused.
    const std::vector<std::wstring> lines = LogLines([&] { CompositeBuildTabardTexture(fresh, 0, 0, &wild); });
    EXPECT_EQ(CountLines(lines, L"pattern preset 14"), 1u);
    HandleClose(tabard);
    HandleClose(fresh);
}

// A cape file of a format its blends do not take (the file server's to
// choose) is refused with its log line: no cape, and no assertion. A file
// not there yet is no reason to refuse.
TEST_F(CompositeTex, ACapeFileNotDxt5DrawsNoCape) {
    const ConstCapeShape & shape = ConstGuildCapeGetShape(2);
    // The base is a good file, so a refusal can only come from the emblem.
    ASSERT_TRUE(WriteTexture(shape.baseFile, 256, 128, GREY, 1, 0, GR_FORMAT_DXT5));
    ASSERT_TRUE(WriteTexture(ConstGuildEmblemGet(6), 64, 64, 0xffffffff, 1, 0, GR_FORMAT_ARGB8888));
    ASSERT_TRUE(WriteTexture(ConstGuildEmblemGet(7), 64, 64, 0xffffffff, 1, 0, GR_FORMAT_DXT1));
    struct Case {
        uint32_t emblem;
        const wchar_t * line; // null: drawn
    };
    const Case cases[] = {
        { 6, L"is ARGB 8888, not DXT5; no cape is drawn" },
        { 7, L"is DXT1, not DXT5; no cape is drawn" },
        { 8, nullptr },
    };
    // Emblem 8 stands for a file that is not there yet: the cape must be drawn without it.
    for (const Case & c : cases) {
        const CompositeCape cape = { 0, 0, 0x9c000000, 2, 0, c.emblem, 0 };
        // Made anew for each case; otherwise the clear check could meet pixels from the case
        // before.
        HGrTexture tabard = CompositeTextureCreate(2, 0, GR_TEXTURE_ENABLE_MODIFICATION);
        // The pixels are read inside the capture because queued changes run by then, and a line
        // they log has to be counted as well.
        const std::vector<std::wstring> lines = LogLines([&] {
            CompositeBuildTabardTexture(tabard, 0, 0, &cape);
            (void)Pixels(tabard);
        });
        // A case that should draw looks for the common ending of the refusal lines and expects
        // none.
        EXPECT_EQ(CountLines(lines, c.line ? c.line : L"no cape is drawn"), c.line ? 1u : 0u) << c.emblem;
        // Refused: nothing drawn, clear throughout; else the base shows.
        GrDims dims;
        const std::vector<uint32_t> p = Pixels(tabard, &dims);
        // Alpha 0 throughout means that not even the base was drawn. The check also holds for an
        // empty list, which is what a texture without a size gives.
        if (c.line)
            EXPECT_TRUE(std::all_of(p.begin(), p.end(), [] (uint32_t v) { return (v >> 24) == 0; })) << c.emblem;
        else
            EXPECT_TRUE(Near(At(p, dims, 50, 10) | 0xff000000, GREY));
        HandleClose(tabard);
    }
}
