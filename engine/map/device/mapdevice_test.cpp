// The map's sky, cloud layer, water and fireworks on the real graphics core
// and its Direct3D 9 back end, under Xvfb: a dusk scene drawn and read
// back from the screen.
#include "engine/map/environment/env.h"
#include "engine/map/map.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/mapvistest.h"
#include "engine/map/mapwater.h"
#include "engine/map/props/props.h"
#include "engine/map/shore/shore.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/test/maptestmaps.h"
#include "engine/map/writer/mapwriter.h"

#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/writer/mdlwriter.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grcodecheck.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include "engine/map/writer/znwriter.h"
#include "engine/map/zones/znlocal.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 192;
const MathRect RECT = { -6144, -6144, 6144, 6144 };

struct Rgb {
    int r, g, b;
};

std::wstring Widen (const std::string & s) {
    return std::wstring(s.begin(), s.end());
}

std::string TestDir () {
    const char * dir = getenv("ZQ_TEST_DIR");
    return dir ? dir : ".";
}

// Writes an ARGB image the loaders read back.
std::wstring WriteImage (const char name[], unsigned w, unsigned h, uint32_t (*texel)(unsigned x, unsigned y)) {
    std::vector<uint32_t> pixels(w * h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            pixels[y * w + x] = texel(x, y);
    void * level = pixels.data();
    const std::wstring path = Widen(TestDir() + "/" + name);
    EXPECT_TRUE(GrImageSaveFile(path.c_str(), &level, nullptr, GR_FORMAT_ARGB8888, { w, h }, 1));
    return path;
}

// Dusk: deep blue overhead (v 0) to orange at the horizon (v 1).
uint32_t Ramp (unsigned, unsigned y) {
    const float v = (float)y / 63.0f;
    auto mix = [v] (int top, int low) { return (uint32_t)(top + (low - top) * v); };
    return 0xFF000000u | mix(0x10, 0xF0) << 16 | mix(0x20, 0x80) << 8 | mix(0x60, 0x30);
}

// A soft white disc.
uint32_t Disc (unsigned x, unsigned y) {
    const float dx = ((float)x - 15.5f) / 16.0f, dy = ((float)y - 15.5f) / 16.0f;
    const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
    return (uint32_t)(a * 255.0f) << 24 | 0x00FFFFFF;
}

// Streaks of white cloud.
uint32_t Cloud (unsigned x, unsigned y) {
    const float a = 0.5f + 0.5f * std::sin((float)x * 0.4f) * std::sin((float)y * 0.3f);
    return (uint32_t)(a * 200.0f) << 24 | 0x00FFFFFF;
}

void Save (const std::vector<uint32_t> & pixels, const char name[]) {
    void * level = const_cast<uint32_t *>(pixels.data());
    (void)GrImageSaveFile(Widen(TestDir() + "/" + name).c_str(), &level, nullptr, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, 1);
}

Rgb Mean (const std::vector<uint32_t> & pixels, uint32_t y0, uint32_t y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const uint32_t p = pixels[y * WIDTH + x];
            r += p >> 16 & 0xff;
            g += p >> 8 & 0xff;
            b += p & 0xff;
            ++n;
        }
    }
    return { (int)(r / n), (int)(g / n), (int)(b / n) };
}

class MapOnDevice : public testing::Test {
protected:
    static HGrDevice s_device;

    static void SetUpTestSuite () {
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!s_device)
            return;
        GrDeviceSetDefault(s_device);
        GrDeviceSetTitle(s_device, L"map");
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(s_device);
    }
    static void TearDownTestSuite () {
        GrDeviceSetDefault(nullptr);
        HandleCloseSafe(s_device);
        s_device = nullptr;
    }

    Environment * m_env = nullptr;
    MapWater * m_water = nullptr;
    const MathVec3 m_eye = { 0, 0, -300 };
    const MathVec3 m_target = { -1000, 0, -400 };

    void SetUp () override {
        if (!s_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        m_env = EnvCreate(RECT);
        EnvComponents & g = m_env->global.settings.comp;
        g.sky.ramp = IEnvNameAcquire(WriteImage("ramp.tga", 4, 64, Ramp).c_str());
        g.sky.sun = IEnvNameAcquire(WriteImage("sun.tga", 32, 32, Disc).c_str());
        g.sky.sunSize = 0.1f;
        g.sunAngle = 0.3f;
        g.clouds.texture = IEnvNameAcquire(WriteImage("cloud.tga", 32, 32, Cloud).c_str());
        g.clouds.opacity = 0.8f;
        g.fog = { { 0x30, 0x50, 0x90 }, 20000.0f, 60000.0f, -1000.0f, -1000.0f };
        m_water = MapWaterCreate();
    }
    void TearDown () override {
        EnvDestroy(m_env);
        MapWaterDestroy(m_water);
        if (MapIsCreated())
            MapDestroy();
    }

    // One frame of the environment and the water from the eye; the screen
    // read back.
    std::vector<uint32_t> Frame (float seconds) {
        const MathVec3 d = MathSub3(m_target, m_eye);
        const float len = std::sqrt(MathDot3(d, d));
        EnvUpdate(m_env, m_water, seconds, m_target, MathScale3(d, 1.0f / len));
        TArray<HGrModel> models;
        EnvRender(m_env, m_eye, &models);
        MapWaterAddModels(m_water, &models);
        return Draw(m_eye, m_target, { 0, 0, -1 }, 80000.0f, models);
    }

    // The models drawn once on black from the eye towards the target; the
    // screen read back.
    static std::vector<uint32_t> Draw (const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up, float farPlane, const TArray<HGrModel> & models) {
        (void)GrDeviceValidate(s_device);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, farPlane, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
        GrModelBindTransforms(models.Count(), models.Ptr());
        const uint32_t black = 0xFF000000;
        GrDeviceClear(s_device, 3, &black);
        GrDeviceRenderModels(s_device, models.Count(), models.Ptr(), 0);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        return pixels;
    }
};

HGrDevice MapOnDevice::s_device = nullptr;

void StoreFile (FileId id, const std::vector<uint8_t> & bytes) {
    HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
    EXPECT_TRUE(FileClose(f));
}

// An image file of one colour (bytes in file order).
void StoreImage (FileId id, unsigned w, unsigned h, const std::vector<uint8_t> & texel) {
    GrWriterImage image;
    image.tag = "TGA ";
    image.format = GR_FORMAT_ARGB8888;
    image.x = w;
    image.y = h;
    image.levels = 1;
    for (unsigned p = 0; p < w * h; ++p)
        image.pixels.insert(image.pixels.end(), texel.begin(), texel.end());
    StoreFile(id, GrWriterImageFile(image));
}

// A packed model file of the writer's skeleton and the geometry over one
// texture.
void StoreModel (FileId id, const mdlwriter::Geometry & geometry, const wchar_t texturePath[]) {
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    StoreFile(id, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, mdlwriter::Skeleton().Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ texturePath }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) } }));
}

} // namespace

TEST_F(MapOnDevice, ADuskSkyOverWater) {
    Frame(0.05f);
    std::vector<uint32_t> pixels = Frame(0.05f);
    Save(pixels, "dusk.tga");
    // Orange just above the horizon, the sun low ahead brighter than the
    // sky around it, the water below in its own colour.
    const Rgb horizon = Mean(pixels, HEIGHT / 2, HEIGHT * 58 / 100);
    EXPECT_GT(horizon.r, horizon.b + 40) << horizon.r << " " << horizon.g << " " << horizon.b;
    unsigned bright = 0;
    for (uint32_t y = HEIGHT / 8; y < HEIGHT / 2; ++y)
        for (uint32_t x = WIDTH / 4; x < WIDTH * 3 / 4; ++x)
            bright += (pixels[y * WIDTH + x] & 0xff) > 0xC0;
    EXPECT_GT(bright, 20u);
    EXPECT_TRUE(m_water->model);
    // The water draws one of its shader programs.
    EXPECT_GE(m_water->technique, 2u);
    const Rgb water = Mean(pixels, HEIGHT * 3 / 4, HEIGHT);
    EXPECT_GT(water.b, water.r);

    // The cloud layer overhead brightens the sky: without it only the ramp
    // shows.
    EnvComponents & g = m_env->global.settings.comp;
    IEnvNameRelease(g.clouds.texture);
    g.clouds.texture = nullptr;
    EnvCloudsInvalidate(&m_env->clouds);
    Frame(0.05f);
    const std::vector<uint32_t> clear = Frame(0.05f);
    Save(clear, "dusk_no_clouds.tga");
    const Rgb cloudy = Mean(pixels, 0, HEIGHT / 3);
    const Rgb plain = Mean(clear, 0, HEIGHT / 3);
    EXPECT_GT(cloudy.r + cloudy.g + cloudy.b, plain.r + plain.g + plain.b + 30) << cloudy.r << " " << plain.r;
}

TEST_F(MapOnDevice, FireworksLightUpTheNight) {
    const std::vector<uint32_t> before = Frame(0.05f);
    const std::wstring star = WriteImage("star.tga", 32, 32, Disc);
    const wchar_t * textures[4] = { star.c_str(), star.c_str(), star.c_str(), star.c_str() };
    EnvFireworksStart(m_env, textures, nullptr, nullptr, 0);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 40; ++i)
        pixels = Frame(1.0f / 30);
    Save(pixels, "fireworks.tga");
    ASSERT_TRUE(m_env->fireworks);
    unsigned changed = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        changed += pixels[i] != before[i];
    EXPECT_GT(changed, WIDTH * HEIGHT / 50);
    EnvFireworksStop(m_env);
}

// The device runs programs: the sky draws its program materials and a
// second dome under the first, which carries the second cloud texture:
// the clouds brighten the dusk overhead, and two skies fade by weight.
TEST_F(MapOnDevice, TheSecondDomeCarriesTheSecondClouds) {
    Frame(0.05f);
    ASSERT_TRUE(m_env->sky.shader) << "caps " << std::hex << GrDeviceGetMetric(s_device, 19);
    ASSERT_TRUE(m_env->sky.secondDome);
    EXPECT_TRUE(m_env->sky.programMaterial);
    EnvComponents & g = m_env->global.settings.comp;
    IEnvNameRelease(g.clouds.texture);
    g.clouds.texture = nullptr;
    EnvCloudsInvalidate(&m_env->clouds);
    Frame(0.05f);
    const std::vector<uint32_t> clear = Frame(0.05f);
    g.sky.cloud2 = IEnvNameAcquire(WriteImage("cloud2.tga", 32, 32, Cloud).c_str());
    g.sky.domeScale2 = 0.5f;
    m_env->current.comp.sky.domeScale2 = 0.5f;
    EnvSkyInvalidate(&m_env->sky);
    Frame(0.05f);
    const std::vector<uint32_t> cloudy = Frame(0.05f);
    Save(cloudy, "dusk_second_clouds.tga");
    EXPECT_EQ(m_env->sky.secondCloud, 1u);
    const Rgb a = Mean(clear, 0, HEIGHT / 3), b = Mean(cloudy, 0, HEIGHT / 3);
    EXPECT_GT(b.r + b.g + b.b, a.r + a.g + a.b + 30) << a.r << " " << b.r;
}

// Direct3D itself takes the sky's and the water's hand-written programs.
TEST(MapPrograms, Direct3DTakesTheSkyAndWaterPrograms) {
    CGrCodeChecker checker;
    struct Program {
        const char * name;
        const uint32_t * code;
        unsigned bytes;
    };
    std::vector<Program> programs;
    for (unsigned p = 0; p < ENV_SKY_PROGRAMS; ++p) {
        Program one = { "sky", nullptr, 0 };
        one.code = IEnvSkyProgramCode(p, &one.bytes);
        programs.push_back(one);
    }
    for (unsigned p = 0; p < MAP_WATER_PROGRAMS; ++p) {
        Program one = { "water", nullptr, 0 };
        unsigned count;
        const char * const * names;
        one.code = IMapWaterProgramCode(p, &one.bytes, &count, &names);
        programs.push_back(one);
    }
    for (unsigned p = 0; p < ZONE_PROGRAMS; ++p) {
        Program one = { "ground cover", nullptr, 0 };
        unsigned count;
        const char * const * names;
        one.code = ZoneGroundCoverProgramCode(p, &one.bytes, &count, &names);
        programs.push_back(one);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        const Program & p = programs[i];
        SCOPED_TRACE(testing::Message() << p.name << " program " << i);
        ASSERT_GE(p.bytes, 8u);
        EXPECT_EQ(p.code[p.bytes / 4 - 1], 0x0000FFFFu);
        const EGrCodeCheck result = checker.Check(p.code);
        if (result == EGrCodeCheck::NO_DEVICE)
            GTEST_SKIP() << "no Direct3D 9 device";
        EXPECT_EQ(result, EGrCodeCheck::ACCEPTED);
    }
}

// The sky's compiled materials of one and two layers, dome and second
// dome, are taken by this device.
TEST_F(MapOnDevice, TheSkysCompiledMaterialsValidate) {
    const uint32_t colors[4] = { 0xFF2040A0, 0x80FFFFFF, 0xFFA04020, 0x40FFFFFF };
    HGrTexture textures[4];
    for (unsigned i = 0; i < 4; ++i)
        textures[i] = GrTextureCreateSolid(&colors[i]);
    const uint32_t transform = 0;
    for (bool second : { false, true }) {
        for (unsigned n : { 1u, 2u }) {
            SCOPED_TRACE(testing::Message() << (second ? "second dome, " : "dome, ") << n);
            const std::vector<uint8_t> & data = IEnvSkyCompiledData(second, n);
            HGrMaterial m = GrMaterialCreateFromData((unsigned)data.size(), data.data(), second ? n : 2 * n, textures, 1, &transform, second ? 0x1C1 : 0xC0);
            ASSERT_TRUE(m);
            EXPECT_TRUE(GrDeviceValidateMaterial(s_device, m));
            HandleClose(m);
        }
    }
    for (HGrTexture t : textures)
        HandleClose(t);
}

// On a device that reflects, the water wanting every shader technique
// draws the best, technique 4: its program material validates and it asks
// for the reflection.
TEST_F(MapOnDevice, TheShaderWaterFallsBackToWhatTheDeviceTakes) {
    const uint32_t caps = GrDeviceGetMetric(s_device, 19);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 19, caps | MAP_WATER_CAP_REFLECT);
    WaterSettings s = {};
    s.baseHeight = 400.0f;
    s.radius = 28072.0f;
    s.noiseScale = 1.0f;
    s.patternScale = 1.0f;
    s.perturbation = 1.0f;
    s.fresnel = 0.5f;
    s.specular = 1.0f;
    s.reflectStage = 0.25f;
    s.directionX = 1.0f;
    const uint8_t color[4] = { 0xA0, 0x60, 0x20, 0xC0 }, model[4] = { 0x80, 0x80, 0x80, 0x80 };
    std::memcpy(s.color, color, 4);
    std::memcpy(s.modelColor, model, 4);
    const uint8_t light[3] = { 255, 255, 255 };
    uint32_t reflect = 0;
    MapWaterUpdate(m_water, 0.05f, m_eye, { 0.0f, 0.6f, 0.8f }, light, s, &reflect);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 19, caps);
    EXPECT_EQ(m_water->technique, MAP_WATER_TECHNIQUES - 1);
    for (unsigned t = 2; t < MAP_WATER_TECHNIQUES; ++t)
        EXPECT_EQ(m_water->techniqueAllowed[t], 1u) << t;
    ASSERT_TRUE(m_water->model);
    EXPECT_TRUE(GrDeviceValidateMaterial(s_device, m_water->materials[0]));
    EXPECT_EQ(reflect, 1u);
}

// The sun's highlight on the water shows once, about the sun's mirror
// image ahead: the rest of the water stays without it.
TEST_F(MapOnDevice, TheSunsHighlightShowsOnceOnTheWater) {
    const uint32_t caps = GrDeviceGetMetric(s_device, 19);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 19, caps | MAP_WATER_CAP_REFLECT);
    WaterSettings s = {};
    s.radius = 28072.0f;
    s.noiseScale = 1.0f;
    s.patternScale = 1.0f;
    s.fresnel = 0.5f;
    s.specular = 1.0f;
    s.reflectStage = 0.25f;
    const uint8_t color[4] = { 0x40, 0x20, 0x10, 0xC0 }, model[4] = { 0x80, 0x80, 0x80, 0x80 };
    std::memcpy(s.color, color, 4);
    std::memcpy(s.modelColor, model, 4);
    const uint8_t light[3] = { 255, 255, 255 };
    // The sun low ahead: its mirror image lies on the view's axis.
    const MathVec3 eye = { 0, 0, -300 }, target = { 1000, 0, 0 }, sun = { -0.965f, 0.0f, 0.264f };
    std::vector<uint32_t> pixels;
    for (unsigned frame = 0; frame < 2; ++frame) {
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 80000.0f, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 0, -1 });
        uint32_t reflect = 0;
        MapWaterUpdate(m_water, 0.05f, eye, sun, light, s, &reflect);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        TArray<HGrModel> models;
        MapWaterAddModels(m_water, &models);
        ASSERT_EQ(models.Count(), 1u);
        pixels = Draw(eye, target, { 0, 0, -1 }, 80000.0f, models);
    }
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 19, caps);
    Save(pixels, "highlight.tga");
    ASSERT_EQ(m_water->technique, 4u);
    long nearSun = 0, elsewhere = 0;
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const uint32_t p = pixels[y * WIDTH + x];
            if ((p >> 16 & 0xff) < 0xA0 || (p >> 8 & 0xff) < 0xA0 || (p & 0xff) < 0xA0)
                continue;
            const bool centre = std::abs((int)x - (int)WIDTH / 2) < (int)WIDTH / 5 && std::abs((int)y - (int)HEIGHT / 2) < (int)HEIGHT / 5;
            (centre ? nearSun : elsewhere) += 1;
        }
    }
    EXPECT_GT(nearSun, 20);
    EXPECT_EQ(elsewhere, 0);
}

namespace {

template <class T>
void Put (std::vector<uint8_t> * out, T value) {
    const uint8_t * p = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), p, p + sizeof(T));
}

// A white surf texture, opaque.
uint32_t Surf (unsigned, unsigned) {
    return 0xFFFFFFFF;
}

} // namespace

// A shore's strip drawn from above on the real device, with the pass
// material the device takes and with the layer material: a white band
// across the middle of the black screen that fades from its inner edge to
// its outer.
TEST_F(MapOnDevice, AShoreStripShowsAlongItsChain) {
    const std::wstring texture = WriteImage("surf.tga", 128, 128, Surf);
    std::vector<uint8_t> chunk;
    Put(&chunk, SHORE_SIGNATURE);
    Put(&chunk, SHORE_VERSION);
    Put<uint32_t>(&chunk, 1);
    Put<uint32_t>(&chunk, 0); // flags: an open chain
    Put(&chunk, 10.0f); // height
    Put(&chunk, 1.0f); // opacity
    Put(&chunk, 0.0f); // wave rate: still
    Put<uint32_t>(&chunk, 13);
    for (unsigned i = 0; i < 13; ++i) {
        Put(&chunk, 100.0f + 500.0f * (float)i);
        Put(&chunk, 1500.0f);
    }
    Put<uint32_t>(&chunk, 0);
    Put<uint8_t>(&chunk, 255);
    Put<uint32_t>(&chunk, 0);
    const std::wstring names = texture + L'\0' + L'\0';
    uint32_t * mask = IMapVisGetLevel(0, 4);
    const uint32_t * end = nullptr;
    MapGetVisList(0, 4, &end);
    const std::vector<uint32_t> saved(mask, mask + (end - mask));
    std::fill(mask, mask + saved.size(), ~0u);
    for (const bool layer : { false, true }) {
        SCOPED_TRACE(layer ? "layer material" : "pass material");
        Shores * shore = ShoreDataImport({ 0, 0, 30720, 30720 }, (unsigned)chunk.size(), chunk.data(), names.c_str());
        ASSERT_TRUE(shore);
        if (layer)
            shore->materialFlags = 0;
        const MathVec3 eye = { 3000, 1500, -600 };
        ShoreUpdate(shore, 0.05f, 0, eye);
        EXPECT_EQ(shore->materialFlags, layer ? 0u : SHORE_MATERIAL_PASSES);
        TArray<HGrModel> models;
        ShoreRender(shore, &models);
        EXPECT_GT(models.Count(), 0u);
        const std::vector<uint32_t> pixels = Draw(eye, { 3000, 1500, 0 }, { 0, 1, 0 }, 10000.0f, models);
        Save(pixels, layer ? "shore_layer.tga" : "shore.tga");
        ShoreDestroy(shore);
        // The band's rows: the brightest near the middle; the top and the
        // bottom of the screen stay black.
        std::vector<int> rows(HEIGHT);
        int best = 0;
        for (uint32_t y = 0; y < HEIGHT; ++y) {
            rows[y] = Mean(pixels, y, y + 1).g;
            if (rows[y] > rows[(size_t)best])
                best = (int)y;
        }
        EXPECT_GT(rows[(size_t)best], 200);
        EXPECT_NEAR(best, (int)HEIGHT / 2, (int)HEIGHT / 4);
        EXPECT_LT(Mean(pixels, 0, 8).g, 10);
        EXPECT_LT(Mean(pixels, HEIGHT - 8, HEIGHT).g, 10);
        // Towards the outer edge the band grows dark before it ends: both
        // materials take the strip's vertex alpha.
        unsigned dim = 0;
        for (int v : rows)
            dim += v > 20 && v < 150;
        EXPECT_GT(dim, 5u);
    }
    std::copy(saved.begin(), saved.end(), mask);
}

namespace {

// A red square model file in the default archive, its texture beside it;
// its name. The square's side is size units, from the model's place
// towards +x and +y. The skeleton sets the world slots of its two bones
// only: a group bound to a slot past them would stay at the zero matrix
// and never be seen; the second bone carries no keys of its own.
std::wstring StoreSquareModel (float size) {
    const auto store = [] (FileId id, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    };
    GrWriterImage image;
    image.tag = "TGA ";
    image.format = GR_FORMAT_ARGB8888;
    image.x = image.y = 8;
    image.levels = 1;
    for (unsigned p = 0; p < 64; ++p)
        image.pixels.insert(image.pixels.end(), { 0x10, 0x20, 0xFF, 0xFF });
    store(0x7301, GrWriterImageFile(image));
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    mdlwriter::Geoset square = mdlwriter::Grid(1, 1);
    square.material = 0;
    square.boneIndices = { 1 };
    for (size_t v = 0; v < square.positions.size(); v += 3) {
        square.positions[v] *= size;
        square.positions[v + 1] *= size;
    }
    geometry.geosets = { square };
    wchar_t texturePath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x7301, texturePath);
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    store(0x7302, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, mdlwriter::Skeleton().Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ texturePath }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) } }));

    wchar_t modelPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x7302, modelPath);
    return modelPath;
}

} // namespace

// A prop of the map's props drawn on the real device: its model is made
// when the props first show it, fades in once its textures are there as
// the model clock runs (the game view's pre-draw advances it), and its red
// square is seen from above where the prop stands, the ground around it
// black.
TEST_F(MapOnDevice, APropsModelIsSeen) {
    CFileTestDir dir(L"mapdeviceprops");
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    const std::wstring modelPath = StoreSquareModel(1);
    const std::wstring propNames = modelPath + L'\0' + L'\0';
    MapWriterProp p;
    p.position = { 100, 100, 0 };
    p.scale = 128;
    p.flags = PROP_FLAG_ALWAYS;
    const MapBytes stripped = MapWriteProps({ p }, {});
    TArray<uint8_t> bloated;
    ASSERT_TRUE(PropsDataBloat((unsigned)stripped.size(), stripped.data(), propNames.c_str(), nullptr, &bloated));
    const MapParams params = { { -6144, -6144, 6144, 6144 }, 0, {} };
    Props * props = PropsDataImport(params, bloated.Count(), bloated.Ptr(), propNames.c_str(), false);
    ASSERT_TRUE(props);
    const MathVec3 eye = { 100, 100, -3 }, target = { 100, 100, 0 };
    std::vector<uint32_t> pixels(WIDTH * HEIGHT);
    unsigned drawn = 0;
    const uint32_t FRAMES = 40;
    for (uint32_t frame = 1; frame <= FRAMES; ++frame) {
        ModelAdvanceTime(0.1f);
        PropsUpdate(props, eye, target, 100000);
        TArray<HGrModel> models, second;
        drawn = PropsRender(props, false, 0.1f, frame, &models, &second);
        pixels = Draw(eye, target, { 0, 1, 0 }, 1000.0f, models);
    }
    Save(pixels, "prop.tga");
    EXPECT_GT(drawn, 0u);
    EXPECT_TRUE(PropsGetModelName(props, 0)) << "the model was made";
    // Red in the middle of the screen, black at its corners; the square
    // reaches from the prop's place towards +x, so nothing left of the
    // middle is red.
    const auto isRed = [&pixels] (uint32_t x, uint32_t y) { return (pixels[y * WIDTH + x] >> 16 & 0xff) > 0x80 && (pixels[y * WIDTH + x] & 0xff) < 0x60; };
    long red = 0, corner = 0, left = 0;
    for (uint32_t y = HEIGHT * 3 / 8; y < HEIGHT * 5 / 8; ++y)
        for (uint32_t x = WIDTH * 3 / 8; x < WIDTH * 5 / 8; ++x)
            red += isRed(x, y);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            corner += (pixels[y * WIDTH + x] & 0xffffff) != 0;
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x + 2 < WIDTH / 2; ++x)
            left += isRed(x, y);
    EXPECT_GT(red, (long)(WIDTH * HEIGHT / 64) / 2);
    EXPECT_EQ(corner, 0);
    EXPECT_EQ(left, 0);
    PropsDestroy(props);
    ModelShutdown();
    FileTestCloseArchive(archive);
}

// One frame of the whole map on the real device, as the game view runs it:
// the map's update, its water reflection pass and its models (a prop, an
// overlay on the ground, the water and the sky) drawn and read back.
TEST_F(MapOnDevice, AMapFrameOfPropsOverlayWaterAndSky) {
    CFileTestDir dir(L"mapdeviceframe");
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    const std::wstring modelPath = StoreSquareModel(300);
    TestMapUsePathexDouble();
    MapRecord * map = TestMapLoad();
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->environment && map->water);

    // The sky of the other tests, and water a little under the ground that
    // reflects everything.
    EnvComponents & g = map->environment->global.settings.comp;
    g.sky.ramp = IEnvNameAcquire(WriteImage("ramp.tga", 4, 64, Ramp).c_str());
    g.sky.sun = IEnvNameAcquire(WriteImage("sun.tga", 32, 32, Disc).c_str());
    g.sky.sunSize = 0.1f;
    g.sunAngle = 0.3f;
    g.fog = { { 0x30, 0x50, 0x90 }, 20000.0f, 60000.0f, -1000.0f, -1000.0f };
    EnvWater & w = g.water;
    // Still water: no waves, no scrolling, so that frames apart compare.
    w.values[0] = w.values[1] = w.values[4] = w.values[6] = 0;
    w.values[2] = w.values[5] = w.values[3] = 1;
    w.values[7] = 0.5f;
    w.values[8] = 1;
    w.values[9] = 0.25f;
    w.flags = 7;
    w.color1 = 0xC02060A0;
    w.color2 = 0x80808080;
    MapSetPref(MAP_PREF_REFLECTION, 3);

    // A prop hovering over the water, and an overlay on the ground.
    const std::wstring propNames = modelPath + L'\0' + L'\0';
    MapWriterProp p;
    p.position = { -600, 0, -200 };
    p.scale = 128;
    p.flags = PROP_FLAG_ALWAYS;
    const MapBytes stripped = MapWriteProps({ p }, {});
    TArray<uint8_t> bloated;
    ASSERT_TRUE(PropsDataBloat((unsigned)stripped.size(), stripped.data(), propNames.c_str(), nullptr, &bloated));
    PropsDestroy(map->props);
    map->props = PropsDataImport(map->params, bloated.Count(), bloated.Ptr(), propNames.c_str(), false);
    ASSERT_TRUE(map->props);
    const uint32_t green = 0xFF20FF20;
    HGrTexture texture = GrTextureCreateSolid(&green);
    HMapOverlay overlay = MapOverlayCreateSized(300, 1, &texture, nullptr);
    MapOverlaySetPosition(overlay, { 400, 0, 0, 0 }, { 1, 0 });

    const MathVec3 eye = { 0, -1500, -700 }, target = { 0, 0, 0 }, up = { 0, 0, -1 };
    bool water = false;
    const auto frames = [&] (uint32_t count) {
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        for (uint32_t frame = 0; frame < count; ++frame) {
            // The camera's view is current through the update, as the
            // water projects the sun's image with it.
            (void)GrDeviceValidate(s_device);
            GrTransformPush(GR_TRANSFORM_PROJECTION);
            GrTransformPush(GR_TRANSFORM_VIEW);
            GrTransformIdentity(GR_TRANSFORM_PROJECTION);
            GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 80000.0f, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
            GrTransformIdentity(GR_TRANSFORM_VIEW);
            GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
            ModelAdvanceTime(0.1f);
            MapUpdate(0.1f, eye, target, up, nullptr);
            TerrainFlushTasks(map->terrain);
            MapRenderBegin(0.1f, 0, nullptr);
            TArray<HGrModel> models;
            bool clear = false;
            uint8_t color[4] = {};
            water = MapRenderModels(0.1f, &models, nullptr, &clear, color);
            // Cleared as the game view clears, to the fog colour with water
            // in view.
            const uint32_t background = clear ? 0xFF000000u | (uint32_t)color[0] << 16 | (uint32_t)color[1] << 8 | color[2] : 0xFF000000u;
            GrDeviceClear(s_device, 3, &background);
            GrDeviceRenderModels(s_device, models.Count(), models.Ptr(), 0);
            EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
            GrDeviceEndFrame(s_device);
            GrTransformPop(GR_TRANSFORM_VIEW);
            GrTransformPop(GR_TRANSFORM_PROJECTION);
        }
        return pixels;
    };
    const uint32_t caps = GrDeviceGetMetric(s_device, 19);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 19, caps | MAP_WATER_CAP_REFLECT);
    const std::vector<uint32_t> pixels = frames(30);
    Save(pixels, "frame.tga");
    // The water is in view and draws its best technique, reflecting into
    // its own target.
    EXPECT_TRUE(water);
    EXPECT_EQ(map->water->technique, MAP_WATER_TECHNIQUES - 1);
    EXPECT_TRUE(map->water->reflectionTarget);
    EXPECT_EQ(EnvGetWaterState(map->environment), 1u);
    // Without the prop only the prop's side of the screen changes.
    PropsDestroy(map->props);
    map->props = nullptr;
    const std::vector<uint32_t> bare = frames(5);
    Save(bare, "frame_no_prop.tga");
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, 19, caps);
    long propLeft = 0, propRight = 0, greenLeft = 0, greenRight = 0, black = 0, mirrored = 0;
    uint32_t propBottom = 0, mirrorTop = HEIGHT;
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const uint32_t a = pixels[y * WIDTH + x], b = bare[y * WIDTH + x];
            int d = 0;
            for (unsigned shift : { 0u, 8u, 16u })
                d += std::abs((int)(a >> shift & 0xff) - (int)(b >> shift & 0xff));
            const bool left = x < WIDTH / 2;
            (left ? propLeft : propRight) += d > 24;
            // The prop's own red, and its dimmer mirror image in the water
            // under it.
            const int r = (int)(a >> 16 & 0xff), g = (int)(a >> 8 & 0xff), bl = (int)(a & 0xff);
            if (d > 24 && r > 0xC0 && g < 0x60) {
                propBottom = std::max(propBottom, y);
            } else if (d > 24 && r > bl) {
                ++mirrored;
                mirrorTop = std::min(mirrorTop, y);
            }
            (left ? greenLeft : greenRight) += (a >> 8 & 0xff) > 0xC0 && (a >> 16 & 0xff) < 0x60;
            black += (a & 0xffffff) == 0;
        }
    }
    EXPECT_GT(propLeft, 100);
    EXPECT_EQ(propRight, 0);
    // The water shows, and its reflection carries the prop: a reddish
    // patch below the prop that goes with it.
    EXPECT_GT(mirrored, 100);
    EXPECT_GT(mirrorTop, propBottom);
    // The overlay lies right of the middle.
    EXPECT_GT(greenRight, 1000);
    EXPECT_EQ(greenLeft, 0);
    // Sky and water cover the screen, from blue at one edge to the
    // horizon's orange at the other.
    EXPECT_EQ(black, 0);
    const Rgb top = Mean(pixels, 0, 8), bottom = Mean(pixels, HEIGHT - 8, HEIGHT);
    EXPECT_GT(std::abs(top.r - bottom.r), 40) << top.r << " " << bottom.r;
    HandleClose(overlay);
    HandleClose(texture);
    MapDestroy();
    ModelShutdown();
    FileTestCloseArchive(archive);
}

// Ground cover on the real device: a field of one green blade model merged
// into clusters, textured from the atlas, seen from above; the ground
// between the blades stays black.
TEST_F(MapOnDevice, GroundCoverClustersAreSeen) {
    CFileTestDir dir(L"mapdevicezones");
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    // The blade's texture takes its size class: 16 x 8.
    StoreImage(0x7311, 16, 8, { 0x20, 0xF0, 0x20, 0xFF });
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.binary = { { 0, 0, 0 } };
    mdlwriter::Geoset blade = mdlwriter::Grid(1, 1);
    for (float & v : blade.positions)
        v *= 12;
    blade.material = 0;
    geometry.geosets = { blade };
    wchar_t texturePath[FILE_ID_PATH_CHARS], modelPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x7311, texturePath);
    FileMakeIdPath(0x7312, modelPath);
    StoreModel(0x7312, geometry, texturePath);

    using namespace znwriter;
    const MathRect rect = { 0, 0, 6144, 6144 };
    const std::vector<uint8_t> stripped = Stripped({ OneLayer(1, { 0, 5, 0, 1, 0, 4, 1 }) }, { { 1, 7, 40000, Square(0, 0, 6144, 6144) } }, { 0 });
    TArray<uint8_t> bloated;
    ASSERT_TRUE(ZonesBloat(rect, 0, (unsigned)stripped.size(), stripped.data(), &bloated));
    const std::wstring modelNames = std::wstring(modelPath) + L'\0' + L'\0';
    Zones * zones = ZonesLoad(rect, 0, bloated.Count(), bloated.Ptr(), modelNames.c_str());
    ASSERT_TRUE(zones);
    uint32_t * mask = IMapVisGetLevel(0, 1);
    const uint32_t * end = nullptr;
    MapGetVisList(0, 1, &end);
    const std::vector<uint32_t> saved(mask, mask + (end - mask));
    std::fill(mask, mask + saved.size(), ~0u);
    ZonesUpdate(zones, { 3000, 3000, 0 }, { 3001, 3000, 0 });
    unsigned count, used;
    const ZoneProp * props = ZoneMapGetChunkProps(&zones->map, 0, 31, 31, &count, &used);
    ASSERT_TRUE(props && count);
    const MathVec3 target = props[0].position;
    const MathVec3 eye = { target.x, target.y, target.z - 60 };
    ZonesUpdate(zones, eye, target);
    std::vector<uint32_t> pixels;
    unsigned drawn = 0;
    for (uint32_t frame = 1; frame <= 20; ++frame) {
        TArray<HGrModel> models;
        ZonesRender(zones, 0, 0.05f, 1, frame, &models);
        drawn = models.Count();
        pixels = Draw(eye, target, { 0, 1, 0 }, 1000.0f, models);
    }
    Save(pixels, "groundcover.tga");
    EXPECT_GT(drawn, 0u);
    long green = 0, black = 0;
    for (uint32_t p : pixels) {
        const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        green += g > 0x80 && r < 0x60 && b < 0x60;
        black += (p & 0xffffff) == 0;
    }
    EXPECT_GT(green, (long)(WIDTH * HEIGHT / 50));
    EXPECT_GT(black, 0);
    // Over a light map this device takes the swaying programs: the
    // material validates and the series constants are set.
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, nullptr);
    ASSERT_TRUE(bits);
    std::fill(static_cast<uint32_t *>(bits[0]), static_cast<uint32_t *>(bits[0]) + 64, 0xFFFFFFFFu);
    HGrTexture light = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 8 }, 1, GR_TEXTURE_TRANSFER_OWNERSHIP });
    ASSERT_TRUE(light);
    uint8_t flags = 0;
    uint32_t generators = 0;
    HGrMaterial material = ZoneGroundCoverMaterial(&zones->map, light, true, &flags, &generators);
    ASSERT_TRUE(material);
    if (GrDeviceGetMetric(nullptr, 19) & 0x200) {
        EXPECT_EQ(zones->map.programFlags, ZONE_PROGRAM_FLAG_UNTRIED | ZONE_PROGRAM_FLAG_VALIDATED);
        EXPECT_EQ(flags, CLUSTER_FLAG_MULTITEXTURED | ZONE_CLUSTER_SECOND_PASS);
        EXPECT_EQ(generators, 0x310u);
        // The blade drawn through them, the light map white: as green as
        // before, where the programs put it.
        const uint32_t white = 0xFFFFFFFF;
        const ZoneAtlasEntry & e = zones->map.atlasEntries.Ptr()[1];
        const float w = (float)zones->map.atlasSize[0], h = (float)zones->map.atlasSize[1];
        const MdlMatrix34 m = MdlMatrixFromAxes(target, { 0, 1, 0 }, { 0, 0, -1 }, 1);
        const float u[1][3] = { { (float)e.width / w, 0, (float)e.x / w } };
        const float v[1][3] = { { 0, (float)e.height / h, (float)e.y / h } };
        HGrModel model = GrModelCreateMerged(1, &e.geoset, material, &m.m[0], &m.m[1], &m.m[2], u, v, generators);
        ASSERT_TRUE(model);
        GrModelSetSubmodelColor(model, 0, &white);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
        TArray<HGrModel> one;
        one.ArrayAdd(model);
        pixels = Draw(eye, target, { 0, 1, 0 }, 1000.0f, one);
        Save(pixels, "groundcoverprograms.tga");
        long swayed = 0;
        for (uint32_t p : pixels) {
            const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
            swayed += g > 0x80 && r < 0x60 && b < 0x60;
        }
        EXPECT_GT(swayed, (long)(WIDTH * HEIGHT / 50));
        HandleClose(model);
    }
    HandleClose(material);
    HandleClose(light);
    ZonesDestroy(zones);
    std::copy(saved.begin(), saved.end(), mask);
    ModelShutdown();
    FileTestCloseArchive(archive);
}
