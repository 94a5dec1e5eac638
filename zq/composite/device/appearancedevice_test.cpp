// Composite textures and footprints on the real graphics core and its
// Direct3D 9 back end, under Xvfb: what they hold is drawn on the screen
// and read back.
#include "zq/agentview/avfootprint.h"
#include "zq/agentview/test/avmapdouble.h"
#include "zq/composite/cpslocal.h"
#include "zq/composite/test/cpsmodeldouble.h"
#include "zq/composite/test/cpsplayerdata.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace cpstest;

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 256;

class AppearanceOnDevice : public testing::Test {
protected:
    static HGrDevice s_device;

    static void SetUpTestSuite () {
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!s_device)
            return;
        GrDeviceSetTitle(s_device, L"appearance");
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(s_device);
    }
    static void TearDownTestSuite () {
        HandleCloseSafe(s_device);
        s_device = nullptr;
    }
    void SetUp () override {
        if (!s_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        GrTextureSetModificationBudget(false);
    }

    // Binds the models to an orthographic view of rect, at depth 10 of 100.
    static void View (unsigned count, const HGrModel models[], const MathRect & rect) {
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, rect, 100);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, 10 });
        for (unsigned i = 0; i < count; ++i)
            GrModelSetTransform(models[i], 0);
        GrModelBindTransforms(count, models);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
    }
    // A quad showing the texture over the whole screen.
    static HGrModel Quad (HGrTexture texture) {
        const uint32_t op = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
        HGrModel model = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, GR_BUILD_TEXMODE_UNIT, material);
        HandleClose(material);
        View(1, &model, { 0, 0, 1, 1 });
        return model;
    }
    static std::vector<uint32_t> Frame (unsigned count, const HGrModel models[]) {
        (void)GrDeviceValidate(s_device);
        const uint32_t black = 0xff000000;
        GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &black);
        GrDeviceRenderModels(s_device, count, models, 0);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
        return pixels;
    }
    // The mean of a channel (shift 0 blue, 8 green, 16 red) over a screen
    // rect; either way up, as the quad may be drawn flipped.
    static int Mean (const std::vector<uint32_t> & p, unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned shift = 0) {
        long sum = 0, n = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = x0; x < x1; ++x) {
                sum += p[y * WIDTH + x] >> shift & 0xff;
                ++n;
            }
        return (int)(sum / n);
    }
    static void Save (const std::vector<uint32_t> & pixels, const char name[]) {
        const char * dir = getenv("ZQ_TEST_DIR");
        if (!dir)
            return;
        std::string path = std::string(dir) + "/" + name;
        FILE * f = fopen(path.c_str(), "wb");
        if (!f)
            return;
        const uint32_t imageBytes = WIDTH * HEIGHT * 4;
        uint8_t header[54] = { 'B', 'M' };
        auto put = [&header] (unsigned at, uint32_t v) {
            for (unsigned i = 0; i < 4; ++i)
                header[at + i] = (uint8_t)(v >> 8 * i);
        };
        put(2, 54 + imageBytes);
        put(10, 54);
        put(14, 40);
        put(18, WIDTH);
        put(22, (uint32_t) - (int32_t)HEIGHT);
        header[26] = 1;
        header[28] = 32;
        put(34, imageBytes);
        fwrite(header, 1, sizeof(header), f);
        fwrite(pixels.data(), 4, pixels.size(), f);
        fclose(f);
    }
};

HGrDevice AppearanceOnDevice::s_device = nullptr;

// Whether the rect's pixels are the given ones upright, or flipped.
int MeanEitherWay (const std::vector<uint32_t> & p, unsigned x0, unsigned y0, unsigned x1, unsigned y1, bool flipped) {
    if (!flipped) {
        long sum = 0, n = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = x0; x < x1; ++x, ++n)
                sum += p[y * WIDTH + x] & 0xff;
        return (int)(sum / n);
    }
    long sum = 0, n = 0;
    for (unsigned y = HEIGHT - y1; y < HEIGHT - y0; ++y)
        for (unsigned x = x0; x < x1; ++x, ++n)
            sum += p[y * WIDTH + x] & 0xff;
    return (int)(sum / n);
}

// Pixels much darker than the grey ground.
unsigned Dark (const std::vector<uint32_t> & shot) {
    unsigned dark = 0;
    for (uint32_t p : shot)
        dark += (p & 0xff) < 0x50;
    return dark;
}

} // namespace

TEST_F(AppearanceOnDevice, APlayersThreeTextures) {
    ASSERT_TRUE(WritePlayerFiles());
    ASSERT_TRUE(CompositeDataLoad(PLAYER_DATA_FILE));
    // The tabard's files: a grey base and a white emblem, loaded first.
    const ConstCapeShape & shape = ConstGuildCapeGetShape(2);
    ASSERT_TRUE(WriteTexture(shape.baseFile, 256, 128, 0xff808080, 1, 0, GR_FORMAT_DXT5));
    ASSERT_TRUE(WriteTexture(ConstGuildEmblemGet(5), 64, 64, 0xffffffff, 1, 0, GR_FORMAT_DXT5));
    for (FileId file : { shape.baseFile, ConstGuildEmblemGet(5) }) {
        bool pending = false;
        HGrTexture t = CompositeCacheGetTexture(file, 0, &pending);
        EXPECT_FALSE(Pixels(t).empty());
        HandleClose(t);
    }
    auto * p = new CICompositePlayer;
    p->HandleObjectAddRef();
    ASSERT_TRUE(p->CompositePlayerInit(0, 0, Word(3, 1, 0), {}, nullptr, nullptr));
    ASSERT_TRUE(ItemCliSetData(1, { MASKED, 11, 0, 0x8000, 0, ITEM_FLAG_COMPOSITE }));
    p->CompositeBaseSetSlotItem(2, 1, 0);
    const uint32_t cape[7] = { 0, 0, 0x9c000000, 2, 0, 5, 0 };
    p->CompositePlayerSetTabard(0, reinterpret_cast<const CompositeCape *>(cape));
    CompositeUpdate();
    HGrTexture blit[3] = {};
    for (unsigned k = 0; k < 3; ++k) {
        ModelGetTexture(p->m_model, k, &blit[k], nullptr);
        ASSERT_TRUE(blit[k]) << k;
    }
    const char * names[3] = { "skin.bmp", "armour.bmp", "tabard.bmp" };
    std::vector<uint32_t> shots[3];
    for (unsigned k = 0; k < 3; ++k) {
        HGrModel quad = Quad(blit[k]);
        shots[k] = Frame(1, &quad);
        Save(shots[k], names[k]);
        HandleClose(quad);
    }
    // Which way up the quad is drawn: the skin's face cell (texture 0..128
    // of 512 x 256, screen x 0..64 and half the height) is lit, the cell
    // below it (component 4's, no face) is too, and the far right column
    // (component 3 and 7 of the skin) too; the armour texture's component 3
    // cell shows which half is dyed.
    const std::vector<uint32_t> & skin = shots[0];
    const int faceUp = MeanEitherWay(skin, 4, 4, 60, 124, false);
    const int faceDown = MeanEitherWay(skin, 4, 4, 60, 124, true);
    const bool flipped = faceDown > faceUp;
    EXPECT_GT(flipped ? faceDown : faceUp, 0x80 + 12) << "the skin colour brightens the face's grey";
    // Armour (512 x 512 on 256 x 256): component 3's cell is x 192..256,
    // y 0..128; its left half is dyed dark through the mask.
    const std::vector<uint32_t> & armour = shots[1];
    const int dyed = MeanEitherWay(armour, 196, 4, 220, 124, flipped);
    const int clear = MeanEitherWay(armour, 228, 4, 252, 124, flipped);
    EXPECT_NEAR(clear, 0x80, 16);
    EXPECT_LT(dyed, clear - 16);
    // Tabard (256 x 128 on 256 x 256): the emblem is black at x 104..168
    // over the top half of the texture; the rest grey.
    const std::vector<uint32_t> & tabard = shots[2];
    EXPECT_LT(MeanEitherWay(tabard, 110, 8, 160, 120, flipped), 0x20);
    EXPECT_NEAR(MeanEitherWay(tabard, 8, 8, 90, 120, flipped), 0x80, 16);
    EXPECT_NEAR(MeanEitherWay(tabard, 8, 136, 250, 250, flipped), 0x80, 16);
    for (HGrTexture t : blit)
        HandleClose(t);
    p->HandleObjectRelease();
    CompositeReset();
}

TEST_F(AppearanceOnDevice, FootprintsInBothVertexModes) {
    // The footprint chunks' geometry in both vertex formats over a grey
    // ground quad, drawn in a solid dark material: the steps show as dark
    // marks along the walk. (The footprint material itself, layer
    // operation 14 over the ground, leaves the ground as it is on this back
    // end.)
    ASSERT_TRUE(WriteTexture(FOOTPRINT_TEXTURE_FIXED, 64, 64, 0xff000000, 1, 0, GR_FORMAT_DXT5));
    ASSERT_TRUE(WriteTexture(FOOTPRINT_TEXTURE_SHADER, 64, 64, 0xff000000, 1, 0, GR_FORMAT_DXT5));
    const MathRect view = { 960, 1372, 1344, 1628 };
    const uint32_t grey = 0xff808080;
    HGrMaterial groundMaterial = GrMaterialCreateSolidEx(&grey, GR_MATERIAL_DISABLE_CULLING, 0);
    HGrModel ground = GrModelCreateQuad(view, 0, GR_BUILD_TEXMODE_UNIT, groundMaterial);
    HandleClose(groundMaterial);
    for (bool shader : { false, true }) {
        SCOPED_TRACE(shader ? "shader mode" : "fixed-function mode");
        FootprintShutdown();
        AvMapDoubleReset({ 0, 0, 3072, 3072 });
        FootprintSetShaderMode(shader);
        FootprintInitialize();
        for (unsigned i = 0; i < 8; ++i)
            FootprintAdd({ 1000 + 40.0f * i, 1500 + 10.0f * (i & 1), 0, 0 }, { 1000 + 40.0f * i, 1500 + 10.0f * (i & 1), 0 }, { 1, 0 }, 2, i & 1);
        TArray<HGrModel> drawn;
        drawn.ArrayAdd(ground);
        FootprintCollect(&drawn, { 1100, 1500 });
        ASSERT_EQ(drawn.Count(), 2u);
        const uint32_t mark = 0xff202020;
        HGrMaterial markMaterial = GrMaterialCreateSolidEx(&mark, GR_MATERIAL_DISABLE_CULLING, 0);
        GrModelSetMaterialAll(drawn[1], markMaterial);
        HandleClose(markMaterial);
        View(drawn.Count(), drawn.Ptr(), view);
        // The texture file loads in the background: a few frames first.
        std::vector<uint32_t> shot;
        unsigned dark = 0;
        for (unsigned frame = 0; frame < 20 && dark < 100; ++frame) {
            shot = Frame(drawn.Count(), drawn.Ptr());
            dark = Dark(shot);
            if (dark < 100)
                Sleep(20);
        }
        Save(shot, shader ? "footprints_shader.bmp" : "footprints_fixed.bmp");
        EXPECT_GT(dark, 100u);
        EXPECT_LT(dark, WIDTH * HEIGHT / 4);
        // The ground shows around them.
        EXPECT_NEAR(Mean(shot, 0, 0, WIDTH, 16), 0x80, 12);
    }
    HandleClose(ground);
    FootprintShutdown();
}
