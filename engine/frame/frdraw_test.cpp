// Content models, image lists, content layers with opacity and fades, and
// the draw cache, drawn by the graphics core on its recording back end.
#include "engine/frame/frdrawtest.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include <algorithm>

#include <cstring>
#include <map>

using namespace frtest;

namespace {

struct Vertex {
    float x, y, z, u, v;
};

std::vector<Vertex> VerticesOf (HGrModel model) {
    return frgr::Vertices<Vertex>(model);
}

std::vector<uint16_t> IndicesOf (HGrModel model) {
    return frgr::Indices(model);
}

// A 64 x 64 source whose pixel (x, y) is PatternAt(x, y).
uint32_t PatternAt (unsigned x, unsigned y) {
    return 0xFF000000u | y << 8 | x;
}
HGrTexture Pattern () {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 64, 64 }, 1, nullptr);
    auto * pixels = static_cast<uint32_t *>(bits[0]);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            pixels[y * 64 + x] = PatternAt(x, y);
    HGrTexture texture = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 64, 64 }, 1, 0x70 });
    GrImageFree(bits);
    return texture;
}

uint32_t AlphaOf (HGrModel model) {
    return frgr::Submodel(model)->color >> 24;
}

// What a test's frames put into their layers on message 8: a solid quad
// over the frame in each layer of the mask that the frame rebuilds.
std::map<FrameId, uint32_t> & LayersOf () {
    static std::map<FrameId, uint32_t> s_layers;
    return s_layers;
}

unsigned & Rebuilds () {
    static unsigned s_count;
    return s_count;
}

bool AddQuads (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
    if (hdr.msgId != FRAME_MSG_UPDATE_CONTENT)
        return false;
    ++Rebuilds();
    const FrameMsgUpdateContent & update = *static_cast<FrameMsgUpdateContent *>(msg);
    auto found = LayersOf().find(hdr.frameId);
    if (found == LayersOf().end())
        return false;
    const uint32_t color = 0xFF102030;
    HGrMaterial material = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
    for (unsigned l = 0; l < FRAME_CONTENT_LAYERS; ++l)
        if ((found->second & update.invalidLayers) >> l & 1)
            FrameAddMaterialContent(hdr.frameId, update.rect, material, { 1, 1 }, { 0, 0 }, l, nullptr);
    HandleClose(material);
    return false;
}

class Draw : public FrameDrawTest {
protected:
    void SetUp () override {
        FrameDrawTest::SetUp();
        LayersOf().clear();
        Rebuilds() = 0;
        ScriptOf<3>().hook = AddQuads;
    }
    void TearDown () override {
        LayersOf().clear();
        FrameDrawTest::TearDown();
    }
    static FrameId Quads (FrameId parent, MathRect rect, uint32_t layers, uint32_t style = 0) {
        FrameId id = FrameCreate(parent, style, 0, D, nullptr, nullptr);
        LayersOf()[id] = layers;
        FrameSetRect(id, { rect.x0, rect.y0 }, { rect.x1 - rect.x0, rect.y1 - rect.y0 });
        return id;
    }
    // One frame pass of the layout, the content and the drawing.
    static void Pass (float seconds = 0.016f) {
        IFrameLayoutPass();
        IFrameContentUpdate(seconds);
        IFrameCacheDraw(seconds);
        frgr::Submit();
    }
    // The submodels of each draw batch the device sent.
    static std::vector<double> RenderCounts () { return frgr::DrawCounts(); }
};

// Models.

TEST_F(Draw, AnOutlineIsFourDashedSides) {
    HGrModel model = IFrameModelOutline({ 0, 0, 64, 32 }, 0xFFFF0000, 0x0F0F0F0F);
    std::vector<Vertex> v = VerticesOf(model);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[1].x, 64);
    EXPECT_EQ(v[1].u, 2); // the pattern repeats every 32 units
    EXPECT_EQ(v[5].y, 32);
    EXPECT_EQ(v[5].u, 1);
    EXPECT_EQ(IndicesOf(model), (std::vector<uint16_t>{ 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7 }));
    frgr::Material m = frgr::MaterialOf(model);
    EXPECT_EQ(m.ops.at(0), 7u);
    EXPECT_EQ(m.texFlags.at(0), 0x400312u);
    EXPECT_EQ(frgr::TextureDims(m.textureIds.at(0)).x, 32u);
    HandleClose(model);
}

TEST_F(Draw, ArtModelsShareOneTextureUntilFlushed) {
    const uint32_t region[4] = { 16, 0, 32, 16 };
    unsigned textures = IGrTextureGetCount();
    HGrModel a = IFrameModelArt({ 0, 0, 10, 10 }, L"ui\\Button.tga", { 64, 32 }, region, 3, 0);
    HGrModel b = IFrameModelArt({ 0, 0, 10, 10 }, L"UI\\button.TGA", { 64, 32 }, region, 3, 0);
    EXPECT_EQ(IGrTextureGetCount(), textures + 1);
    EXPECT_EQ(frgr::MaterialOf(a).textureIds, frgr::MaterialOf(b).textureIds);
    std::vector<Vertex> v = VerticesOf(a);
    // Bottom left takes the region's bottom, half a texel inside.
    EXPECT_FLOAT_EQ(v[0].u, 16.5f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 15.5f / 32);
    EXPECT_FLOAT_EQ(v[3].u, 47.5f / 64);
    EXPECT_FLOAT_EQ(v[3].v, 0.5f / 32);
    frgr::Material m = frgr::MaterialOf(a);
    EXPECT_EQ(m.texFlags.at(0), 0x192u);
    EXPECT_EQ(m.flags, 0x3e0u);
    HandleClose(a);
    HandleClose(b);
    FrameFlushModels();
    // The flush let the texture go; the next model loads it again.
    EXPECT_EQ(IGrTextureGetCount(), textures);
    HGrModel c = IFrameModelArt({ 0, 0, 10, 10 }, L"ui\\button.tga", { 64, 32 }, region, 3, 0);
    EXPECT_EQ(IGrTextureGetCount(), textures + 1);
    HandleClose(c);
}

TEST_F(Draw, AGridPairsEachBorderWithTheSameEdgeOfTheArt) {
    // Borders left 8, bottom 4, right 16, top 12 of a 64 x 64 art.
    const float borders[4] = { 8, 4, 16, 12 };
    HGrModel model = IFrameModelGrid({ 0, 0, 100, 50 }, borders, L"grid.tga", { 64, 64 }, 3, 0);
    std::vector<Vertex> v = VerticesOf(model);
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(IndicesOf(model).size(), 54u);
    const float h = 0.5f / 64;
    // Columns at 0, 8, 84, 100.
    EXPECT_EQ(v[1].x, 8);
    EXPECT_EQ(v[2].x, 84);
    EXPECT_FLOAT_EQ(v[1].u, h + (1 - 2 * h) * 8 / 64);
    EXPECT_FLOAT_EQ(v[2].u, h + (1 - 2 * h) * (1 - 16.0f / 64));
    // Rows at 0, 4, 38, 50; the bottom border's row takes the art's bottom
    // border, 4 texels above the art's bottom row.
    EXPECT_EQ(v[4].y, 4);
    EXPECT_EQ(v[8].y, 38);
    EXPECT_FLOAT_EQ(v[0].v, 1 - h);
    EXPECT_FLOAT_EQ(v[4].v, 1 - (h + (1 - 2 * h) * 4 / 64));
    EXPECT_FLOAT_EQ(v[8].v, 1 - (h + (1 - 2 * h) * (1 - 12.0f / 64)));
    EXPECT_FLOAT_EQ(v[12].v, h);
    HandleClose(model);
    // Flipped: the bottom row takes the art's top row and top border, the
    // geometry keeps its winding.
    model = IFrameModelGrid({ 0, 0, 100, 50 }, borders, L"grid.tga", { 64, 64 }, 3, 0, FRAME_ART_GRID_FLIP_V);
    const std::vector<Vertex> f = VerticesOf(model);
    const std::vector<uint16_t> cells = IndicesOf(model);
    ASSERT_EQ(cells.size(), 54u);
    EXPECT_EQ(std::vector<uint16_t>(cells.begin(), cells.begin() + 6), (std::vector<uint16_t>{ 0, 4, 1, 1, 4, 5 }));
    EXPECT_EQ(f[0].y, 0);
    EXPECT_EQ(f[4].y, 12);
    EXPECT_EQ(f[8].y, 46);
    EXPECT_EQ(f[12].y, 50);
    EXPECT_FLOAT_EQ(f[0].v, h);
    EXPECT_FLOAT_EQ(f[4].v, h + (1 - 2 * h) * 12 / 64);
    EXPECT_FLOAT_EQ(f[8].v, h + (1 - 2 * h) * (1 - 4.0f / 64));
    EXPECT_FLOAT_EQ(f[12].v, 1 - h);
    EXPECT_EQ(f[5].u, v[5].u);
    HandleClose(model);
    // Narrower than both side borders: split in their ratio.
    model = IFrameModelGrid({ 0, 0, 12, 50 }, borders, L"grid.tga", { 64, 64 }, 3, 0);
    v = VerticesOf(model);
    EXPECT_FLOAT_EQ(v[1].x, 4);
    EXPECT_FLOAT_EQ(v[2].x, 4);
    EXPECT_FLOAT_EQ(v[1].u, 4.0f / 64);
    EXPECT_FLOAT_EQ(v[2].u, 1 - 8.0f / 64);
    HandleClose(model);
}

// Image lists.

TEST_F(Draw, ABlankImageListHoldsOneImageOfAPowerOfTwoPagePerPage) {
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 3, 0, { 20, 40 });
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(FrameImageListAllocImage(list), i);
    MathVec2 dims, pos;
    HGrTexture source = Pattern();
    FrameImageListUpdateImage(list, 3, source, { 4, 8 }, 0, 0);
    HGrMaterial material = FrameImageListGetImage(list, 3, &dims, &pos);
    EXPECT_FLOAT_EQ(dims.x, 20.0f / 32 - 1.0f / 32);
    EXPECT_FLOAT_EQ(dims.y, 40.0f / 64 - 1.0f / 64);
    EXPECT_FLOAT_EQ(pos.x, 0.5f / 32);
    EXPECT_FLOAT_EQ(pos.y, 0.5f / 64);
    frgr::Material m = frgr::MaterialOf(material);
    ASSERT_EQ(m.textureIds.size(), 1u);
    EXPECT_EQ(frgr::TextureDims(m.textureIds[0]).x, 32u);
    EXPECT_EQ(frgr::TextureDims(m.textureIds[0]).y, 64u);
    EXPECT_EQ(m.flags, 0x3e0u);
    // Page 3's texture was made for the write: the image blitted at
    // (0, 0) from (4, 8) of the source.
    std::vector<uint32_t> page(32 * 64);
    DdiTextureBlt(m.textureIds[0], page.data(), GR_FORMAT_ARGB8888, 32 * 4, 0);
    EXPECT_EQ(page[0], PatternAt(4, 8));
    EXPECT_EQ(page[31 * 32 + 5], PatternAt(9, 39));
    HandleClose(material);
    HandleClose(source);
    HandleClose(list);
}

TEST_F(Draw, ImageListsRejectImagesThatFitNoPage) {
    EXPECT_EQ(AssertionOf([] { HandleClose(FrameImageListCreateBlank(0, 3, 0, { 0, 8 })); }), "imgDims.x && imgDims.x <= MAX_PAGE");
    EXPECT_EQ(AssertionOf([] { HandleClose(FrameImageListCreateBlank(0, 3, 0, { 8, 600 })); }), "imgDims.y && imgDims.y <= MAX_PAGE");
}

TEST_F(Draw, AnArtImageListAddressesImagesByRowsAndReusesFreedIndices) {
    HFrameImageList list = FrameImageListCreate(GR_FORMAT_ARGB8888, 3, 0, { 32, 32 }, { 256, 256 }, L"icons.tga", 64);
    MathVec2 dims, pos;
    HGrMaterial material = FrameImageListGetImage(list, 9, &dims, &pos);
    EXPECT_FLOAT_EQ(pos.x, 32.5f / 256);
    EXPECT_FLOAT_EQ(pos.y, 32.5f / 256);
    HandleClose(material);
    FrameImageListFreeImage(list, 5);
    FrameImageListFreeImage(list, 7);
    EXPECT_EQ(FrameImageListAllocImage(list), 7u);
    EXPECT_EQ(FrameImageListAllocImage(list), 5u);
    EXPECT_EQ(FrameImageListAllocImage(list), 64u);
    FrameImageListFreeImage(list, 64);
    EXPECT_EQ(AssertionOf([&] { FrameImageListFreeImage(list, 64); }), "index != *ptr");
    EXPECT_EQ(AssertionOf([&] { HandleClose(FrameImageListGetImage(list, 65, &dims, &pos)); }), "index < m_nextIndex");
    // A second layer's page made by a write joins the page's next material.
    FrameImageListAddLayer(list, GR_FORMAT_ARGB8888, 5, 0);
    HGrTexture source = Pattern();
    FrameImageListUpdateImage(list, 9, source, { 0, 0 }, 0, 2);
    material = FrameImageListGetImage(list, 9, &dims, &pos);
    EXPECT_EQ(frgr::MaterialOf(material).textureIds.size(), 2u);
    EXPECT_EQ(frgr::MaterialOf(material).ops, (std::vector<uint32_t>{ 3, 5 }));
    HandleClose(material);
    EXPECT_EQ(AssertionOf([&] { FrameImageListAddLayer(list, 0, 0, 0); }), "layer < FRAME_IMAGE_LIST_LAYERS");
    HGrTexture bits = FrameImageListGetImageBits(list, 9, &dims, &pos);
    EXPECT_FLOAT_EQ(dims.x, 31.0f / 32);
    HandleClose(bits);
    HandleClose(source);
    HandleClose(list);
}

// Content layers.

TEST_F(Draw, ModelsAreAddedOnlyWhileTheirLayerIsRebuilt) {
    FrameId id = Quads(0, { 0, 0, 10, 10 }, 1u << 3);
    const uint32_t color = 0xFF000000;
    HGrMaterial material = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
    EXPECT_EQ(AssertionOf([&] { FrameAddMaterialContent(id, { 0, 0, 1, 1 }, material, { 1, 1 }, { 0, 0 }, 3, nullptr); }), "s.m_rebuilding == frame && (s.s_layerInvalid & 1u << layer)");
    HandleClose(material);
    Pass();
    EXPECT_EQ(CMsg::Lookup(id)->content.CountModels(3), 1u);
    // Only the invalid layers are rebuilt.
    FrameInvalidateLayers(id, 1u << 5);
    Pass();
    EXPECT_EQ(CMsg::Lookup(id)->content.CountModels(3), 1u);
    EXPECT_EQ(Rebuilds(), 2u);
}

TEST_F(Draw, TheLayerZeroMessageCarriesZeroedWords) {
    FrameId id = Quads(0, { 0, 0, 10, 20 }, 0);
    FrameElement seen = {};
    seen.state = 0xDEADBEEF;
    ScriptOf<3>().hook = [&] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_ADD_ELEMENT && hdr.frameId == id)
            seen = *static_cast<FrameElement *>(msg);
        return false;
    };
    Pass();
    EXPECT_EQ(seen.kind, 0u);
    EXPECT_EQ(seen.state, 0u);
    EXPECT_EQ(seen.rect[3], 20);
    EXPECT_EQ(seen.layer, 0u);
    EXPECT_EQ(seen.model, nullptr);
}

TEST_F(Draw, AFrameThatInvalidatesItselfIsRebuiltOncePerUpdate) {
    FrameId id = Quads(0, { 0, 0, 10, 10 }, 1u << 2);
    ScriptOf<3>().hook = [&] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT && hdr.frameId == id)
            FrameInvalidateLayers(id, 1u << 2);
        return AddQuads(hdr, msg, result, answer);
    };
    Pass();
    EXPECT_EQ(Rebuilds(), 1u);
    std::vector<std::wstring> lines = Logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"Frame: Cyclical model invalidation detected (layers:4)");
    Pass();
    EXPECT_EQ(Rebuilds(), 2u);
}

TEST_F(Draw, FadesRunOverTimeAndOpacityZeroIsNotDrawn) {
    FrameId id = Quads(0, { 0, 0, 10, 10 }, 1u << 3);
    FrameId child = Quads(id, { 0, 0, 5, 5 }, 1u << 3);
    Pass();
    FrameSetOpacity(id, 0.5f);
    HGrModel childModel = CMsg::Lookup(child)->content.m_layers[3][0];
    EXPECT_EQ(AlphaOf(childModel), 128u);
    // From 0 to 1 over 2 seconds, started at 0.5: one second more.
    FrameFade(id, 0, 1, 2, 0);
    Pass(0.5f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(id), 0.75f);
    Pass(0.5f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(id), 1);
    EXPECT_FALSE(CMsg::Lookup(id)->content.m_fadeLink.IsLinked());
    // With flag 4 it starts again from the source.
    FrameFade(id, 1, 0, 1, FRAME_FADE_FROM_SOURCE);
    Pass(1);
    EXPECT_EQ(FrameGetOpacity(id), 0);
    EXPECT_TRUE(CMsg::Lookup(id)->state.Test(FRAME_STATE_TRANSPARENT));
    EXPECT_TRUE(CMsg::Lookup(child)->state.Test(FRAME_STATE_TRANSPARENT));
    unsigned count;
    Frame * const * list = IFrameCacheGetDrawList(&count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(list[0], IFrameGetRoot());
    FrameSetOpacity(id, 0.01f);
    IFrameCacheGetDrawList(&count);
    EXPECT_EQ(count, 3u);
    // A fade of 0 seconds that destroys its frame: the target at the next
    // update, the destruction at the one after.
    FrameFade(id, 1, 0, 0, FRAME_FADE_DESTROY);
    Pass();
    EXPECT_TRUE(FrameIsValid(id));
    Pass();
    EXPECT_FALSE(FrameIsValid(id));
}

TEST_F(Draw, AnOpacityHandlerMayDestroyAnotherFadingFrame) {
    FrameId first = Quads(0, { 0, 0, 10, 10 }, 0);
    FrameId second = Quads(0, { 20, 0, 30, 10 }, 0);
    FrameSetOwnOpacity(first, 1);
    std::vector<float> seen;
    ScriptOf<3>().hook = [&] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_OPACITY && hdr.frameId == first) {
            seen.push_back(*static_cast<float *>(msg));
            FrameDestroy(second);
        }
        return false;
    };
    Pass();
    FrameFade(first, 1, 0.5f, 1, 0);
    FrameFade(second, 1, 0.5f, 1, 0);
    Pass(0.5f);
    EXPECT_FALSE(FrameIsValid(second));
    EXPECT_EQ(seen, (std::vector<float>{ 0.75f }));
}

TEST_F(Draw, AHiddenFrameKeepsNoModelsUntilShownAgain) {
    FrameId id = Quads(0, { 0, 0, 10, 10 }, 1u << 3);
    FrameId child = Quads(id, { 0, 0, 5, 5 }, 1u << 3);
    Pass();
    FrameShow(id, 0);
    Pass();
    EXPECT_EQ(CMsg::Lookup(child)->content.CountModels(3), 0u);
    FrameShow(id, 1);
    Pass();
    EXPECT_EQ(CMsg::Lookup(child)->content.CountModels(3), 1u);
}

// The draw cache.

TEST_F(Draw, FramesOfOneDepthAndViewportAreDrawnLayerByLayer) {
    const MathRect r = { 10, 10, 50, 50 };
    std::vector<FrameId> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(Quads(0, r, 1u << 0 | 1u << 2));
    frgr::ClearCalls();
    Pass();
    // Two batches of three models; the root has none.
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 3, 3 }));
    EXPECT_EQ(IFrameCacheCommandCount(3), 1u); // the root has no layers
    // Nothing changed: the commands are replayed.
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 3, 3 }));
    EXPECT_EQ(frgr::Count(DDI_CMD_SET_VIEWPORT), 2u);
    // One of them moves: it leaves the batch.
    FrameSetRect(frames[2], { 100, 10 }, { 40, 40 });
    Pass();
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 2, 2, 1, 1 }));
    FrameSetRect(frames[2], { 10, 10 }, { 40, 40 });
    Pass();
    // Frames with their own rectangles are drawn frame by frame.
    FrameId other = Quads(0, { 60, 10, 90, 50 }, 1u << 0);
    Pass();
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 3, 3, 1 }));
    (void)other;
}

// The commands follow the draw list even when another reader (the mouse's
// hit test, a key's choice) rebuilt it before the draw: frames left out
// while input is suspended go from the screen and come back.
TEST_F(Draw, TheCommandsFollowADrawListRebuiltBeforeTheDraw) {
    const MathRect r = { 10, 10, 50, 50 };
    const FrameId kept = Quads(0, r, 1u << 0);
    const FrameId hidden = Quads(0, { 60, 10, 90, 50 }, 1u << 0);
    FrameSetHiddenWhileSuspended(kept, 0);
    Pass();
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 1, 1 }));
    unsigned count = 0;
    auto rebuildThenDraw = [&] {
        (void)IFrameCacheGetDrawList(&count);
        Pass();
        frgr::ClearCalls();
        IFrameCacheDraw(0);
    };
    EXPECT_FALSE(FrameEnableInput(0));
    rebuildThenDraw();
    Frame * const * list = IFrameCacheGetDrawList(&count);
    EXPECT_EQ(std::find(list, list + count, CMsg::Lookup(hidden)), list + count);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 1 }));
    EXPECT_TRUE(FrameEnableInput(1));
    rebuildThenDraw();
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 1, 1 }));
}

// A pass over a tree in which nothing changed reaches no frame procedure
// and draws what the pass that built the lists drew; a changed frame is the
// only one whose procedure runs.
TEST_F(Draw, AnUnchangedPassRunsNoProcedureAndDrawsTheSame) {
    std::vector<FrameId> frames;
    for (int w = 0; w < 3; ++w) {
        FrameId window = Quads(0, { 60.0f * (float)w, 10, 60.0f * (float)w + 50, 60 }, 1u << 0 | 1u << 6);
        frames.push_back(window);
        for (int c = 0; c < 3; ++c)
            frames.push_back(Quads(window, { 60.0f * (float)w + 15.0f * (float)c, 20, 60.0f * (float)w + 15.0f * (float)c + 12, 32 }, 1u << 0 | 1u << 6));
    }
    // The draw cache's viewports and batches, without the state the device
    // applies when it opens a sub-frame. The first pass sets its first
    // viewport before the device is in a frame: its "immediate" word is
    // left out.
    auto drawn = [] {
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> out;
        for (const GrRecordedCmd & c : frgr::Commands()) {
            if (c.type == DDI_CMD_SET_VIEWPORT)
                out.emplace_back(c.type, std::vector<uint32_t>(c.payload.begin(), c.payload.begin() + std::min<size_t>(4, c.payload.size())));
            else if (c.type == DDI_CMD_DRAW_BATCH || c.type == DDI_CMD_SET_SHADER || c.type == DDI_CMD_SET_COLLAGE || c.type == DDI_CMD_DRAW_GEOSET || c.type == DDI_CMD_DRAW_DYNAMIC)
                out.emplace_back(c.type, c.payload);
        }
        return out;
    };
    frgr::ClearCalls();
    Pass();
    auto built = drawn();
    ASSERT_EQ(RenderCounts().size(), 24u);
    for (int i = 0; i < 3; ++i) {
        Log().clear();
        Rebuilds() = 0;
        frgr::ClearCalls();
        Pass();
        EXPECT_TRUE(Log().empty()) << Log().size() << " messages, the first " << Log().front().msgId;
        EXPECT_EQ(Rebuilds(), 0u);
        EXPECT_EQ(drawn(), built);
    }
    // One child changes: only its procedure runs, and the others draw as
    // before.
    Log().clear();
    frgr::ClearCalls();
    FrameInvalidate(frames[6]);
    Pass();
    EXPECT_FALSE(Log().empty());
    for (const Msg & m : Log())
        EXPECT_EQ(m.frameId, frames[6]) << "message " << m.msgId;
    EXPECT_EQ(Rebuilds(), 1u);
    EXPECT_EQ(RenderCounts().size(), 24u);

    // A view frame without models of its own (its custom draw keeps the
    // command list as it moves) moves and comes back: the passes between
    // set its viewport where it stands.
    const FrameId view = Quads(0, { 200, 10, 260, 60 }, 0, FRAME_STYLE_VIEW);
    auto viewports = [&] {
        std::vector<std::vector<uint32_t>> out;
        for (const auto & c : drawn())
            if (c.first == DDI_CMD_SET_VIEWPORT)
                out.push_back(c.second);
        return out;
    };
    frgr::ClearCalls();
    Pass();
    const auto before = viewports();
    for (float x : { 205.0f, 200.0f }) {
        SCOPED_TRACE(x);
        FrameSetRect(view, { x, 10 }, { 60, 50 });
        frgr::ClearCalls();
        Pass();
        const auto moved = viewports();
        frgr::ClearCalls();
        Pass();
        EXPECT_EQ(viewports(), moved);
        ASSERT_EQ(moved.size(), before.size());
        unsigned changed = 0;
        for (size_t i = 0; i < moved.size(); ++i)
            changed += moved[i] != before[i];
        EXPECT_EQ(changed, x != 200.0f ? 1u : 0u);
    }
}

// A view frame gets its custom draw (message 49) once a draw, whether or
// not it has models of its own: a frame without layers ends only after it.
TEST_F(Draw, AViewFrameGetsItsCustomDrawWithOrWithoutLayers) {
    static unsigned s_renders;
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * ret) {
        if (hdr.msgId == FRAME_MSG_RENDER)
            ++s_renders;
        return AddQuads(hdr, msg, result, ret);
    };
    for (uint32_t layers : { 0u, 1u << 0, 1u << 5 }) {
        SCOPED_TRACE(layers);
        s_renders = 0;
        const FrameId view = Quads(0, { 10, 10, 110, 90 }, layers, FRAME_STYLE_VIEW);
        Pass();
        EXPECT_EQ(IFrameCacheCommandCount(1), 1u);
        EXPECT_EQ(s_renders, 1u);
        FrameDestroy(view);
        Pass();
    }
}

TEST_F(Draw, AClientRectOffTheScreenDrawsOnlyTheFrameLayers) {
    FrameId id = FrameCreate(0, 0, 0, D, nullptr, nullptr);
    LayersOf()[id] = 1u << 1 | 1u << 5;
    ScriptOf<3>().hook = [&] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        if (hdr.msgId == FRAME_MSG_GET_MARGINS && hdr.frameId == id)
            *static_cast<MathRect *>(result) = { 2000, 0, 0, 0 };
        return AddQuads(hdr, msg, result, answer);
    };
    FrameSetRect(id, { 1000, 0 }, { 20, 20 });
    frgr::ClearCalls();
    Pass();
    EXPECT_EQ(CMsg::Lookup(id)->content.CountModels(5), 0u); // an empty client rect builds nothing
    FrameSetRect(id, { 1000, 0 }, { 3000, 20 });
    Pass();
    ASSERT_EQ(CMsg::Lookup(id)->content.CountModels(5), 1u);
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 1 }));
    EXPECT_EQ(IFrameCacheCommandCount(2), 0u);
}

TEST_F(Draw, EqualDepthsKeepCreationOrder) {
    std::vector<FrameId> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(Quads(0, { 0, 0, 10, 10 }, 0));
    Pass();
    unsigned count;
    Frame * const * list = IFrameCacheGetDrawList(&count);
    ASSERT_EQ(count, 41u);
    for (unsigned i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(list[i + 1], CMsg::Lookup(ids[i]));
        EXPECT_EQ(IFrameCacheGetDepth(list[i + 1]), 1u);
    }
    // A popup is drawn above every frame of the tree.
    FrameId popup = Quads(ids[0], { 0, 0, 5, 5 }, 0, FRAME_STYLE_POPUP);
    Pass();
    list = IFrameCacheGetDrawList(&count);
    EXPECT_EQ(list[count - 1], CMsg::Lookup(popup));
    EXPECT_EQ(IFrameCacheGetDepth(list[count - 1]), 2u);
    // Its parent hidden, it is neither drawn nor under the mouse; shown
    // again, it is back.
    FrameShow(ids[0], 0);
    Pass();
    list = IFrameCacheGetDrawList(&count);
    EXPECT_EQ(std::find(list, list + count, CMsg::Lookup(popup)), list + count);
    FrameShow(ids[0], 1);
    Pass();
    list = IFrameCacheGetDrawList(&count);
    EXPECT_EQ(list[count - 1], CMsg::Lookup(popup));
}

// After a reader rebuilt the draw list before the draw, the draw is due
// when the list changed: a frame raised above its sibling is drawn over
// it, and a frame faded out beside a new one leaves the new one drawn
// whole.
TEST_F(Draw, ARaisedOrFadedFrameIsDrawnAsTheRebuiltListSays) {
    const FrameId first = Quads(0, { 10, 10, 50, 50 }, 1u << 0);
    Quads(0, { 60, 10, 100, 50 }, 1u << 0);
    frgr::ClearCalls();
    Pass();
    // Each in its own viewport: a batch each, in the draw list's order.
    auto drawnModels = [] {
        std::vector<uint32_t> models;
        for (const GrRecordedCmd & c : frgr::Commands())
            if (c.type == DDI_CMD_DRAW_GEOSET)
                models.push_back(c.payload[0]);
        return models;
    };
    const std::vector<uint32_t> both = drawnModels();
    ASSERT_EQ(both.size(), 2u);
    unsigned count;
    auto hitTestThenDraw = [&] (const char * step) {
        SCOPED_TRACE(step);
        IFrameLayoutPass();
        IFrameCacheGetDrawList(&count);
        IFrameContentUpdate(0.016f);
        frgr::ClearCalls();
        EXPECT_TRUE(IFrameCacheDrawDue());
        IFrameCacheDraw(0.016f);
        frgr::Submit();
    };
    // The first raised over the second: a depth of its own, drawn after.
    FrameSetLayer(first, 1);
    hitTestThenDraw("raised");
    EXPECT_EQ(drawnModels(), (std::vector<uint32_t>{ both[1], both[0] }));
    FrameSetLayer(first, 0);

    // The first fades out as a new frame comes beside the second.
    FrameFade(first, 1, 0, 0.5f, 0);
    Pass(0.25f);
    const FrameId third = Quads(0, { 10, 60, 50, 100 }, 1u << 0);
    Pass(0.25f);
    EXPECT_TRUE(CMsg::Lookup(first)->state.Test(FRAME_STATE_TRANSPARENT));
    hitTestThenDraw("faded");
    const HGrModel model = CMsg::Lookup(third)->content.m_layers[0][0];
    EXPECT_EQ(AlphaOf(model), 255u);
    const std::vector<uint32_t> drawn = drawnModels();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], both[1]);
}

TEST_F(Draw, AnInvalidViewportIsLoggedAndSkipped) {
    FrameId id = Quads(0, { 10, 10, 50, 50 }, 1u << 0);
    Pass();
    Logged();
    // The rect turns inverted behind the command list's back (told as the
    // layout tells of the rects it sets).
    CMsg::Lookup(id)->rect.m_outer = { 512, 10, 256, 50 };
    IFrameRectNoteChange();
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    std::vector<std::wstring> lines = Logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"FrCache: ignored invalid frame viewport rect (0.500000,0.013021,0.250000,0.065104)");
    EXPECT_EQ(frgr::Count(DDI_CMD_SET_VIEWPORT), 1u); // the reset only
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 1 }));
    CMsg::Lookup(id)->rect.m_outer = { 10, 10, 50, 50 };
    IFrameRectNoteChange();
}

// Views.

TEST_F(Draw, TheContentViewMapsTheVisibleRectAndTheClientOrigin) {
    FrameId id = Quads(0, { 100, 200, 300, 300 }, 0);
    Pass();
    IFrameSetContentView(CMsg::Lookup(id), false);
    // The root's visible rect: 2 / 1024 wide, times the near z 1/1024.
    const GrMatrix & projection = frgr::Transform(0);
    EXPECT_FLOAT_EQ(projection.m[0][0], 2.0f / 1024 / 1024);
    EXPECT_FLOAT_EQ(projection.m[1][1], 2.0f / 768 / 1024);
    const GrMatrix & view = frgr::Transform(1);
    EXPECT_FLOAT_EQ(view.m[0][3], 100);
    EXPECT_FLOAT_EQ(view.m[1][3], 200);
    EXPECT_EQ(AssertionOf([&] { FrameSetPerspective(id, 0, 10, 0); }), "fov > 0.0f");
    EXPECT_EQ(AssertionOf([&] { FrameSetPerspective(id, 1, 0, 0); }), "zFar > 0.0f");
    FrameSetPerspective(id, 1, 100, 1);
    // A perspective projection now, not the orthographic content view.
    const GrMatrix & set = frgr::Transform(0);
    EXPECT_FALSE(set.flags & GR_MATRIX_ORTHOGRAPHIC);
    EXPECT_GT(set.m[0][0], 0.0f);
    EXPECT_NE(set.m[0][0], 2.0f / 1024 / 1024);
}

// A frame between pixels is drawn on whole pixels: its origin on the
// nearest pixel, its size rounded, and its view maps just those pixels, so
// that its content is neither stretched nor moved and ends within half a
// pixel of its far edges (a border there keeps its last pixels, a text as
// tall as its box its top row).
TEST_F(Draw, AFrameBetweenPixelsIsViewedAtItsViewportsPixels) {
    struct Case {
        MathRect rect;
        MathRect drawn;
    };
    const Case cases[] = {
        { { 100.4f, 200.6f, 300.4f, 300.4f }, { 100, 201, 300, 301 } },
        { { 264.6f, 280.4f, 519.4f, 300.4f }, { 265, 280, 520, 300 } },
    };
    const float near = 1.0f / 1024;
    for (const Case & c : cases) {
        FrameId id = Quads(0, c.rect, 1u << 4);
        frgr::ClearCalls();
        Pass();
        const GrMatrix & projection = frgr::Transform(0);
        const float sx = 2.0f / (c.drawn.x1 - c.drawn.x0) * near, sy = 2.0f / (c.drawn.y1 - c.drawn.y0) * near;
        EXPECT_FLOAT_EQ(projection.m[0][0], sx);
        EXPECT_FLOAT_EQ(projection.m[1][1], sy);
        EXPECT_FLOAT_EQ(projection.m[0][3], -sx * (c.drawn.x0 + c.drawn.x1) / 2);
        EXPECT_FLOAT_EQ(projection.m[1][3], -sy * (c.drawn.y0 + c.drawn.y1) / 2);
        const GrMatrix & view = frgr::Transform(1);
        EXPECT_FLOAT_EQ(view.m[0][3], c.drawn.x0);
        EXPECT_FLOAT_EQ(view.m[1][3], c.drawn.y0);
        std::vector<GrRecordedCmd> viewports = frgr::Of(DDI_CMD_SET_VIEWPORT);
        ASSERT_EQ(viewports.size(), 2u);
        float v[4];
        std::memcpy(v, viewports[0].payload.data(), sizeof v);
        EXPECT_FLOAT_EQ(v[0] * 1024, c.drawn.x0);
        EXPECT_FLOAT_EQ(v[2] * 1024, c.drawn.x1);
        EXPECT_FLOAT_EQ(v[1] * 768, c.drawn.y0);
        EXPECT_FLOAT_EQ(v[3] * 768, c.drawn.y1);
        FrameDestroy(id);
    }
}

// A page taller than the scrolled frame it lies in is drawn cut to that
// frame's client rect: the viewport and the view take the cut rect, the
// origin stays the page's own, and a new clip (the scrolled frame shrinks,
// the page stays put) views the page again.
TEST_F(Draw, AScrolledFramesChildIsDrawnCutToItsClientRect) {
    FrameId view = Quads(0, { 100, 100, 300, 200 }, 0);
    FrameSetScrollOffset(view, { 0, 0 });
    FrameId page = Quads(view, { 0, -50, 200, 150 }, 1u << 0);
    const float near = 1.0f / 1024;
    struct Case {
        const char * what;
        MathRect viewRect;
        float scrollY;
        MathRect cut;
        float originY;
    };
    const Case cases[] = {
        { "a page past both edges", { 100, 100, 300, 200 }, 0, { 100, 100, 300, 200 }, 50 },
        { "the view shrinks, the page stays", { 100, 100, 300, 160 }, 0, { 100, 100, 300, 160 }, 50 },
        { "the page scrolls up", { 100, 100, 300, 160 }, 40, { 100, 100, 300, 160 }, 90 },
        { "the page's top inside the view", { 100, 100, 300, 300 }, 40, { 100, 100, 300, 290 }, 90 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        FrameSetRect(view, { c.viewRect.x0, c.viewRect.y0 }, { c.viewRect.x1 - c.viewRect.x0, c.viewRect.y1 - c.viewRect.y0 });
        FrameSetScrollOffset(view, { 0, c.scrollY });
        frgr::ClearCalls();
        Pass();
        // The page's two viewports are its cut rect; nothing reaches past it.
        std::vector<GrRecordedCmd> viewports = frgr::Of(DDI_CMD_SET_VIEWPORT);
        ASSERT_EQ(viewports.size(), 2u); // the page's and the reset
        float v[4];
        std::memcpy(v, viewports[0].payload.data(), sizeof v);
        EXPECT_FLOAT_EQ(v[0], c.cut.x0 / 1024);
        EXPECT_FLOAT_EQ(v[1], c.cut.y0 / 768);
        EXPECT_FLOAT_EQ(v[2], c.cut.x1 / 1024);
        EXPECT_FLOAT_EQ(v[3], c.cut.y1 / 768);
        const GrMatrix & projection = frgr::Transform(0);
        const float sx = 2 / (c.cut.x1 - c.cut.x0) * near, sy = 2 / (c.cut.y1 - c.cut.y0) * near;
        EXPECT_FLOAT_EQ(projection.m[0][0], sx);
        EXPECT_FLOAT_EQ(projection.m[1][1], sy);
        EXPECT_FLOAT_EQ(projection.m[1][3], -sy * (c.cut.y0 + c.cut.y1) / 2);
        const GrMatrix & origin = frgr::Transform(1);
        EXPECT_FLOAT_EQ(origin.m[0][3], 100);
        EXPECT_FLOAT_EQ(origin.m[1][3], c.originY);
    }
    // Scrolled wholly out of the view, the page is not drawn at all; its
    // view is that of its own rectangle, not stacks left reset (a measure
    // that reads them next took a wrong scale).
    FrameSetScrollOffset(view, { 0, 400 });
    frgr::ClearCalls();
    Pass();
    EXPECT_TRUE(RenderCounts().empty());
    EXPECT_FLOAT_EQ(frgr::Transform(0).m[0][0], 2.0f / 200 * near);
    (void)page;
}

TEST_F(Draw, AModalFrameDimsTheScreenBehindIt) {
    FrameId modal = Quads(0, { 10, 10, 50, 50 }, 0, FRAME_STYLE_MODAL);
    Pass(0);
    HGrModel dim = CMsg::Lookup(modal)->content.m_dim->model;
    ASSERT_TRUE(dim);
    EXPECT_EQ(AlphaOf(dim), 0u);
    std::vector<Vertex> v = VerticesOf(dim);
    EXPECT_EQ(v[0].x, -10); // the whole root, in the frame's coordinates
    EXPECT_EQ(v[3].x, 1014);
    Pass(0.125f);
    EXPECT_EQ(AlphaOf(dim), 38u);
    Pass(0.125f);
    EXPECT_EQ(AlphaOf(dim), 51u);
    // The overlay is drawn first in layer 0.
    frgr::ClearCalls();
    IFrameCacheDraw(0);
    EXPECT_EQ(RenderCounts(), (std::vector<double>{ 1 }));
}

TEST_F(Draw, ANewScreenSizeLaysEverythingOutAgain) {
    Pass();
    FrameId id = FrameCreate(0, 0, 0, D, nullptr, nullptr);
    FrameSetRectAligned(id, { 24, 0 }, { 1000, 10 }, FRAME_ALIGN_LEFT | FRAME_ALIGN_RIGHT | FRAME_ALIGN_BOTTOM);
    Pass();
    EXPECT_EQ(Outer(id).x1, 1024);
    FrameSetScreenSize(1280, 1024);
    IFrameRelayoutAll();
    Log().clear();
    Pass();
    EXPECT_EQ(Outer(id).x1, 1280);
    EXPECT_EQ(Of(FRAME_MSG_RECT_CHANGED).size(), 1u);
}

} // namespace
