// Post-processing on the real graphics core and its Direct3D 9 back end,
// under Xvfb: frames are drawn through the effects and read back from the
// screen.
#include "engine/services/postproc/postproclocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 192;

struct Rgb {
    int r, g, b;
};

class PostProcOnDevice : public testing::Test {
protected:
    static HGrDevice s_device;

    static void SetUpTestSuite () {
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!s_device)
            return;
        GrDeviceSetTitle(s_device, L"postproc");
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(s_device);
    }
    static void TearDownTestSuite () {
        PostProcTerm();
        HandleCloseSafe(s_device);
        s_device = nullptr;
    }

    void SetUp () override {
        if (!s_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        PostProcTerm();
        PostProcInit();
        if (!PostProcGetRenderTarget(POSTPROC_TARGET_SCENE))
            GTEST_SKIP() << "the device has no render-target textures";
    }
    void TearDown () override {
        for (HGrModel & m : m_models)
            HandleCloseSafe(m);
    }

    // A model covering the rect of the screen (all of it by default) in
    // one colour.
    HGrModel Solid (uint32_t color, const MathRect & rect = { 0, 0, 1, 1 }) {
        HGrMaterial material = GrMaterialCreateSolidEx(&color, GR_MATERIAL_DISABLE_CULLING, 0);
        HGrModel model = GrModelCreateQuad(rect, 0.5f, GR_BUILD_TEXMODE_UNIT, material);
        HandleClose(material);
        EXPECT_TRUE(model);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, 1);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrModelSetTransform(model, 0);
        GrModelBindTransforms(1, &model);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        m_models.push_back(model);
        return model;
    }

    // Draws one frame of the model and reads the screen back.
    std::vector<uint32_t> Frame (HGrModel scene) {
        (void)GrDeviceValidate(s_device);
        PostProcUpdate(0.05f);
        PostProcRender(1, &scene, 0, nullptr, true, 0xff000000);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
        return pixels;
    }

    // The mean colour of the middle of the picture.
    static Rgb Centre (const std::vector<uint32_t> & pixels) {
        long r = 0, g = 0, b = 0, n = 0;
        for (uint32_t y = HEIGHT / 4; y < HEIGHT * 3 / 4; ++y) {
            for (uint32_t x = WIDTH / 4; x < WIDTH * 3 / 4; ++x) {
                uint32_t p = pixels[y * WIDTH + x];
                r += p >> 16 & 0xff;
                g += p >> 8 & 0xff;
                b += p & 0xff;
                ++n;
            }
        }
        return { (int)(r / n), (int)(g / n), (int)(b / n) };
    }

    // Writes the picture as a 32-bit BMP where the tests' files go.
    static void Save (const std::vector<uint32_t> & pixels, const char name[]) {
        const char * dir = getenv("ZQ_TEST_DIR");
        if (!dir)
            return;
        std::string path = std::string(dir) + "/" + name;
        FILE * f = fopen(path.c_str(), "wb");
        if (!f)
            return;
        uint32_t imageBytes = WIDTH * HEIGHT * 4;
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

    std::vector<HGrModel> m_models;
};

HGrDevice PostProcOnDevice::s_device = nullptr;

TEST_F(PostProcOnDevice, PlainFrameShowsTheScene) {
    HGrModel scene = Solid(0xff806040);
    Rgb c = Centre(Frame(scene));
    EXPECT_NEAR(c.r, 0x80, 3);
    EXPECT_NEAR(c.g, 0x60, 3);
    EXPECT_NEAR(c.b, 0x40, 3);
}

TEST_F(PostProcOnDevice, SaturationZeroTurnsTheSceneGrey) {
    HGrModel scene = Solid(0xffc04020);
    const uint8_t white[3] = { 255, 255, 255 };
    PostProcSetTint(0, white, 0);
    Frame(scene);
    std::vector<uint32_t> pixels = Frame(scene);
    Save(pixels, "grey.bmp");
    Rgb c = Centre(pixels);
    // 0.299 x 192 + 0.587 x 64 + 0.114 x 32, a little bloom on top.
    int grey = (int)(0.299 * 0xc0 + 0.587 * 0x40 + 0.114 * 0x20);
    EXPECT_NEAR(c.r, c.g, 4);
    EXPECT_NEAR(c.g, c.b, 4);
    EXPECT_GE(c.g, grey - 3);
    EXPECT_LE(c.g, grey + 8);
}

TEST_F(PostProcOnDevice, BloomBrightens) {
    HGrModel scene = Solid(0xff604020);
    Rgb plain = Centre(Frame(scene));
    PostProcSetBloom(0.5f, false);
    Frame(scene);
    std::vector<uint32_t> pixels = Frame(scene);
    Save(pixels, "bloom.bmp");
    Rgb bright = Centre(pixels);
    // The blurred copy of a flat colour is the colour: about 1.5 times.
    EXPECT_NEAR(bright.r, plain.r * 3 / 2, 8);
    EXPECT_NEAR(bright.g, plain.g * 3 / 2, 8);
    EXPECT_NEAR(bright.b, plain.b * 3 / 2, 8);
}

// A device without render-target textures: the bloom brightens the frame
// through a quad blended over it, by the fallback grey (159 for a bloom of
// 0.5: twice the product, 1.25 times).
class PostProcWithoutTargets : public PostProcOnDevice {
protected:
    void SetUp () override {
        if (!s_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        PostProcTerm();
        PostProcInit();
        if (PostProcGetRenderTarget(POSTPROC_TARGET_SCENE))
            GTEST_SKIP() << "the device has render-target textures";
    }
};

TEST_F(PostProcWithoutTargets, BloomBrightensThroughTheFallbackQuad) {
    HGrModel scene = Solid(0xff604020);
    Rgb plain = Centre(Frame(scene));
    PostProcSetBloom(0.5f, false);
    std::vector<uint32_t> pixels = Frame(scene);
    Save(pixels, "fallback.bmp");
    Rgb bright = Centre(pixels);
    const double gain = 2.0 * IPostProcFallbackGrey(0.5f, false) / 255;
    EXPECT_NEAR(bright.r, plain.r * gain, 6);
    EXPECT_NEAR(bright.g, plain.g * gain, 6);
    EXPECT_NEAR(bright.b, plain.b * gain, 6);
}

TEST_F(PostProcOnDevice, BloomGlowsAroundABrightSquare) {
    HGrModel scene = Solid(0xffffffff, { 0.4f, 0.4f, 0.6f, 0.6f });
    auto grey = [] (const std::vector<uint32_t> & pixels, uint32_t x, uint32_t y) { return (int)(pixels[y * WIDTH + x] & 0xff); };
    std::vector<uint32_t> plain = Frame(scene);
    PostProcSetBloom(1.0f, false);
    Frame(scene);
    std::vector<uint32_t> pixels = Frame(scene);
    Save(pixels, "glow.bmp");
    // Just outside the square's right edge (it covers pixels 103 to 153
    // and rows 77 to 115).
    uint32_t x = 157;
    uint32_t y = HEIGHT / 2;
    EXPECT_EQ(grey(plain, x, y), 0);
    EXPECT_GT(grey(pixels, x, y), 16);
    // The glow lies evenly about the square: each pass samples at its
    // pixels' centres.
    uint32_t left = WIDTH - x;
    EXPECT_NEAR(grey(pixels, left, y), grey(pixels, x, y), 20);
    uint32_t above = 73;
    uint32_t below = HEIGHT - above;
    EXPECT_NEAR(grey(pixels, WIDTH / 2, above), grey(pixels, WIDTH / 2, below), 20);
    // Far from it the background stays dark.
    EXPECT_LT(grey(pixels, 4, 4), 8);
    EXPECT_EQ(grey(pixels, WIDTH / 2, HEIGHT / 2), 255);
}

TEST_F(PostProcOnDevice, MotionBlurMixesTwoFrames) {
    HGrModel first = Solid(0xff000000 | 0xc0 << 16);
    HGrModel second = Solid(0xff000000 | 0xc0);
    // A bloomed frame leaves the first scene in the scene target.
    PostProcSetBloom(0.004f, false);
    Frame(first);
    PostProcSetBloom(0, false);
    PostProcBlendMotionBlur(0.5f, 1.0f);
    PostProcFadeIn(0.001f);
    std::vector<uint32_t> pixels = Frame(second);
    Save(pixels, "motionblur.bmp");
    Rgb c = Centre(pixels);
    EXPECT_NEAR(c.r, 0x60, 6);
    EXPECT_NEAR(c.b, 0x60, 6);
    EXPECT_NEAR(c.g, 0, 3);
}

} // namespace
