// The data set's start map drawn by the map on the real graphics core and
// its Direct3D 9 back end, under Xvfb, as the game view draws it: the
// meadow's terrain under the sky, and a character of the composite
// appearance standing on it, read back from the screen (pictures in
// ZQ_TEST_DIR).
#include "tools/dataset/dsfiles.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/terrain/terrain.h"
#include "engine/model/mdlapi.h"
#include "engine/model/model.h"
#include "zq/composite/composite.h"
#include "zq/mission/cli/missioncli.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 320;
constexpr uint32_t HEIGHT = 240;

struct Rgb {
    int r, g, b;
};

Rgb Mean (const std::vector<uint32_t> & pixels, uint32_t y0, uint32_t y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const uint32_t p = pixels[y * WIDTH + x];
            r += p >> 16 & 0xff;
            g += p >> 8 & 0xff;
            b += p & 0xff;
            ++n;
        }
    return { (int)(r / n), (int)(g / n), (int)(b / n) };
}

void Save (const std::vector<uint32_t> & pixels, const char name[]) {
    const char * dir = getenv("ZQ_TEST_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/" + name;
    void * level = const_cast<uint32_t *>(pixels.data());
    (void)GrImageSaveFile(std::wstring(path.begin(), path.end()).c_str(), &level, nullptr, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, 1);
}

// The screen's pixels after 20 frames of the start map seen from eye,
// with the models of draw (called each frame) drawn over it as the game
// view draws the agents' models.
// With a background given, the screen is cleared to it in place of the
// map's clear colour.
template <class T>
std::vector<uint32_t> Shoot (HGrDevice device, const MathVec3 & eye, const MathVec3 & target, T draw, uint32_t forcedBackground = 0) {
    const MathVec3 up = { 0, 0, -1 };
    MapRecord * map = MapGetRecord();
    std::vector<uint32_t> pixels(WIDTH * HEIGHT);
    for (unsigned frame = 0; frame < 20; ++frame) {
        (void)GrDeviceValidate(device);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 80000.0f, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
        ModelAdvanceTime(0.1f);
        MapUpdate(0.1f, eye, target, up, nullptr);
        TerrainFlushTasks(map->terrain);
        TArray<HGrModel> models;
        draw(&models);
        if (models.Count())
            GrModelBindTransforms(models.Count(), models.Ptr());
        MapRenderBegin(0.1f, 0, nullptr);
        bool clear = false;
        uint8_t color[4] = {};
        (void)MapRenderModels(0.1f, &models, nullptr, &clear, color);
        uint32_t background = clear ? 0xFF000000u | (uint32_t)color[0] << 16 | (uint32_t)color[1] << 8 | color[2] : 0xFF000000u;
        if (forcedBackground)
            background = forcedBackground;
        GrDeviceClear(device, 3, &background);
        GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
        EXPECT_TRUE(GrDeviceCaptureScreen(device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(device);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
    }
    return pixels;
}

// The device, the archive with the data set's world and a map (the start
// map unless told) loaded; false when there is no Direct3D 9 device.
class DsDevice {
public:
    bool Open (FileId mapFile = DS_MAP_START) {
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!m_device)
            return false;
        GrDeviceSetDefault(m_device);
        GrDeviceSetTitle(m_device, L"dataset");
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(m_device);
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        EXPECT_TRUE(m_archive) << error;
        if (!m_archive)
            return false;
        ArchiveSetDefault(m_archive);
        for (const DsFile & f : DsWorldFiles()) {
            HFile file = FileOpenIdStream(nullptr, f.id, 0, FILE_OPEN_WRITE, nullptr);
            EXPECT_TRUE(file);
            EXPECT_TRUE(file && FileWrite(file, f.bytes.data(), (unsigned)f.bytes.size()));
            EXPECT_TRUE(file && FileClose(file));
        }
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(mapFile, path);
        m_map = MapCreate(path, 0, nullptr, nullptr);
        EXPECT_TRUE(m_map);
        return m_map;
    }
    ~DsDevice() {
        if (m_map)
            MapDestroy();
        ModelShutdown();
        if (m_archive)
            FileTestCloseArchive(m_archive);
        GrDeviceSetDefault(nullptr);
        if (m_device)
            HandleClose(m_device);
    }
    HGrDevice m_device = nullptr;

private:
    CFileTestDir m_dir{ L"dsdevice" };
    HArchive m_archive = nullptr;
    bool m_map = false;
};

// The pixels of the rectangle x0..x1, y0..y1 that differ between two
// pictures by more than 24 in a channel.
unsigned Differing (const std::vector<uint32_t> & a, const std::vector<uint32_t> & b, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    unsigned n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t p = a[y * WIDTH + x], q = b[y * WIDTH + x];
            for (unsigned shift : { 0u, 8u, 16u })
                if (std::abs((int)(p >> shift & 0xff) - (int)(q >> shift & 0xff)) > 24) {
                    ++n;
                    break;
                }
        }
    return n;
}

} // namespace

// The mission client's map kind, which the composite appearance asks: the
// real client needs the game connection.
unsigned MissionCliGetMap () {
    return MISSION_MAP_OUTPOST;
}

// A character of the composite appearance stands on the meadow, as the
// agent view places a character: on the ground, facing along +x, its
// model's up the world's up. It stands in the middle of the picture, above
// the ground it stands on, and nothing of it is drawn elsewhere.
TEST(DsOnDevice, ACharacterStandsUprightOnTheMeadow) {
    DsDevice d;
    if (!d.Open())
        GTEST_SKIP() << "no Direct3D 9 device";
    ASSERT_TRUE(CompositeInitialize());
    HModel model = nullptr;
    float scale = 0;
    // Profession 1, race 0, sex 0.
    HCompositePlayer player = CompositeCreatePlayer(0, 0, 1u << 20, nullptr, &model, &scale);
    ASSERT_TRUE(player);
    ASSERT_TRUE(model);
    float altitude = 0;
    MathVec3 normal;
    ASSERT_TRUE(MapQueryAltitude({ 0, 0, 0, 0 }, 4, &altitude, &normal));
    const MathVec3 at = { 0, 0, altitude - 1 };
    // From the south, a little above a man's height, looking at the chest.
    const MathVec3 eye = { 0, -260, at.z - 60 }, target = { 0, 0, at.z - 40 };
    const std::vector<uint32_t> meadow = Shoot(d.m_device, eye, target, [] (TArray<HGrModel> *) {});
    const std::vector<uint32_t> standing = Shoot(d.m_device, eye, target, [&] (TArray<HGrModel> * models) {
        CompositeUpdate();
        const MathVec3 forward = { 1, 0, 0 }, up = { 0, 0, -1 };
        ModelSetPositionUp(model, &at, &forward, &up);
        ModelUpdate(model, 0.1f, models, 0);
    });
    Save(standing, "character.tga");
    // The character stands in the middle of the picture.
    const unsigned inside = Differing(meadow, standing, WIDTH / 3, HEIGHT / 4, WIDTH * 2 / 3, HEIGHT * 3 / 4);
    EXPECT_GT(inside, WIDTH * HEIGHT / 200) << "the character is not drawn where it stands";
    const unsigned left = Differing(meadow, standing, 0, 0, WIDTH / 6, HEIGHT);
    const unsigned right = Differing(meadow, standing, WIDTH * 5 / 6, 0, WIDTH, HEIGHT);
    EXPECT_EQ(left + right, 0u);
    HandleClose(model);
    HandleClose(player);
    CompositeReset();
}

// The start map as the game view draws it: the meadow's ground lit under
// the sky, with its environment.
TEST(DsOnDevice, TheStartMapShowsItsTerrainUnderTheSky) {
    DsDevice d;
    if (!d.Open())
        GTEST_SKIP() << "no Direct3D 9 device";
    // From south of the start, above the meadow, looking north over it.
    const std::vector<uint32_t> pixels = Shoot(d.m_device, { 0, -1200, -400 }, { 0, 0, 0 }, [] (TArray<HGrModel> *) {});
    Save(pixels, "start_map.tga");
    // The lower part of the screen is the grass and road of the meadow,
    // greener than it is blue; the top the sky.
    const Rgb ground = Mean(pixels, HEIGHT * 3 / 4, HEIGHT), sky = Mean(pixels, 0, HEIGHT / 8);
    EXPECT_GT(ground.r + ground.g + ground.b, 60) << ground.r << " " << ground.g << " " << ground.b;
    EXPECT_GT(ground.g, ground.b) << ground.r << " " << ground.g << " " << ground.b;
    EXPECT_GT(sky.b, ground.b) << sky.r << " " << sky.g << " " << sky.b;
}

// From every start point of both maps, as the game's camera shows a
// character standing there (from behind it, near and far, facing each of
// the four ways), the picture is sky and land to its edges: the screen
// cleared to a colour nothing of the world has shows none of it, neither
// a band between the land's far edge and the sky, nor a void past the
// map, nor ground left undrawn.
TEST(DsOnDevice, FromEveryStartPointTheHorizonIsSkyOrLand) {
    constexpr uint32_t VOID_COLOR = 0xFFFF00FF;
    for (FileId mapFile : { DS_MAP_START, DS_MAP_TRAVEL }) {
        SCOPED_TRACE(testing::Message() << std::hex << mapFile);
        DsDevice d;
        if (!d.Open(mapFile))
            GTEST_SKIP() << "no Direct3D 9 device";
        for (unsigned i = 0; i < MapGetStartPointCount(0); ++i) {
            const MapStartPoint start = *MapGetStartPoint(0, i);
            float altitude = 0;
            MathVec3 normal;
            ASSERT_TRUE(MapQueryAltitude({ start.x, start.y, 0, 0 }, 4, &altitude, &normal));
            for (unsigned way = 0; way < 4; ++way)
                for (float behind : { 260.0f, 400.0f }) {
                    SCOPED_TRACE(testing::Message() << "start " << i << ", way " << way << ", " << behind << " behind");
                    const float angle = start.angle + (float)way * std::numbers::pi_v<float> / 2;
                    const MathVec3 ahead = { std::cos(angle), std::sin(angle), 0 };
                    const MathVec3 eye = { start.x - behind * ahead.x, start.y - behind * ahead.y, altitude - 220 };
                    const MathVec3 target = { start.x + 400 * ahead.x, start.y + 400 * ahead.y, altitude - 60 };
                    const std::vector<uint32_t> pixels = Shoot(
                        d.m_device, eye, target, [] (TArray<HGrModel> *) {}, VOID_COLOR);
                    unsigned voids = 0;
                    for (uint32_t p : pixels)
                        voids += (p & 0xFFFFFF) == (VOID_COLOR & 0xFFFFFF);
                    EXPECT_EQ(voids, 0u);
                    if (voids || behind == 400.0f)
                        Save(pixels, (std::string(mapFile == DS_MAP_START ? "horizon_start_" : "horizon_travel_") + std::to_string(i) + "_" + std::to_string(way) + "_" + std::to_string((int)behind) + ".tga").c_str());
                }
        }
    }
}

// Characters of different appearance, each standing alone on the meadow
// facing the camera, differ in their pictures: a man of the first face
// and hair style and a woman of the second; and the same man of another
// skin and hair colour, which the composite paints into the textures his
// parts draw. None of them is drawn dark, as parts drawing textures that
// were never painted would be.
TEST(DsOnDevice, CharactersOfDifferentAppearanceDiffer) {
    DsDevice d;
    if (!d.Open())
        GTEST_SKIP() << "no Direct3D 9 device";
    ASSERT_TRUE(CompositeInitialize());
    float altitude = 0;
    MathVec3 normal;
    ASSERT_TRUE(MapQueryAltitude({ 0, 0, 0, 0 }, 4, &altitude, &normal));
    const MathVec3 at = { 0, 0, altitude - 1 };
    const MathVec3 eye = { 0, -110, at.z - 45 }, target = { 0, 0, at.z - 33 };
    const std::vector<uint32_t> meadow = Shoot(d.m_device, eye, target, [] (TArray<HGrModel> *) {});
    // Profession 1; sex in bit 0, the skin colour in bits 5-9, the hair
    // colour in bits 10-14, the face in bits 15-19, the hair style in bits
    // 24-29.
    constexpr unsigned LOOKS = 3;
    const uint32_t appearances[LOOKS] = { 1u << 20, 1u | 1u << 20 | 1u << 15 | 1u << 24, 1u << 20 | 3u << 5 | 3u << 10 };
    std::vector<uint32_t> pictures[LOOKS];
    for (unsigned k = 0; k < LOOKS; ++k) {
        SCOPED_TRACE(testing::Message() << "appearance " << std::hex << appearances[k]);
        HModel model = nullptr;
        float scale = 0;
        HCompositePlayer player = CompositeCreatePlayer(0, 0, appearances[k], nullptr, &model, &scale);
        ASSERT_TRUE(player);
        ASSERT_TRUE(model);
        pictures[k] = Shoot(d.m_device, eye, target, [&] (TArray<HGrModel> * models) {
            CompositeUpdate();
            const MathVec3 forward = { 0, -1, 0 }, up = { 0, 0, -1 };
            ModelSetPositionUp(model, &at, &forward, &up);
            ModelUpdate(model, 0.1f, models, 0);
        });
        Save(pictures[k], ("character_" + std::to_string(k) + ".tga").c_str());
        HandleClose(model);
        HandleClose(player);
        // The character's own pixels: those that differ from the meadow.
        long sum = 0, n = 0;
        for (size_t i = 0; i < meadow.size(); ++i)
            if (Differing(meadow, pictures[k], (uint32_t)(i % WIDTH), (uint32_t)(i / WIDTH), (uint32_t)(i % WIDTH) + 1, (uint32_t)(i / WIDTH) + 1)) {
                const uint32_t p = pictures[k][i];
                sum += (p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff);
                ++n;
            }
        ASSERT_GT(n, (long)(WIDTH * HEIGHT / 40)) << "the character is not drawn";
        EXPECT_GT(sum / n, 3 * 60) << "the character is drawn dark";
    }
    CompositeReset();
    const unsigned differing = Differing(pictures[0], pictures[1], WIDTH / 4, 0, WIDTH * 3 / 4, HEIGHT);
    EXPECT_GT(differing, WIDTH * HEIGHT / 40) << "the two characters look alike";
    const unsigned recoloured = Differing(pictures[0], pictures[2], WIDTH / 4, 0, WIDTH * 3 / 4, HEIGHT);
    EXPECT_GT(recoloured, WIDTH * HEIGHT / 100) << "the skin and hair colours do not show";
}

// The slopes turned from the sun are shaded ground, not a colour of their
// own: from the start, looking at each of the four ridges, the ridge's
// rows (above the meadow's far edge, under the sky) are no bluer than the
// rock and grass they are made of.
TEST(DsOnDevice, EveryRidgeIsShadedGroundFromTheStart) {
    DsDevice d;
    if (!d.Open())
        GTEST_SKIP() << "no Direct3D 9 device";
    float altitude = 0;
    MathVec3 normal;
    ASSERT_TRUE(MapQueryAltitude({ 0, 0, 0, 0 }, 4, &altitude, &normal));
    const struct {
        float x, y;
        const char * name;
    } ways[] = { { -1000, 0, "west" }, { 1000, 0, "east" }, { 0, 1000, "north" }, { 0, -1000, "south" } };
    for (const auto & way : ways) {
        SCOPED_TRACE(way.name);
        const MathVec3 eye = { 0, 0, altitude - 220 }, target = { way.x, way.y, altitude - 120 };
        const std::vector<uint32_t> pixels = Shoot(d.m_device, eye, target, [] (TArray<HGrModel> *) {});
        Save(pixels, (std::string("ridge_") + way.name + ".tga").c_str());
        // The picture is read bottom row first: the ridge lies in the rows
        // from a third to a half of the height up.
        const Rgb ridge = Mean(pixels, HEIGHT * 11 / 20, HEIGHT * 13 / 20);
        EXPECT_LT(ridge.b - (ridge.r + ridge.g) / 2, 40) << ridge.r << " " << ridge.g << " " << ridge.b;
    }
}
