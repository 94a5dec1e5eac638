// The data set's start map drawn by the map on the real graphics core and
// its Direct3D 9 back end, under Xvfb, as the game view draws it: the
// meadow's terrain under the sky, read back from the screen (pictures in
// ZQ_TEST_DIR).
#include "tools/dataset/dsfiles.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/terrain/terrain.h"
#include "engine/model/model.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

} // namespace

// The start map as the game view draws it: the meadow's ground lit under
// the sky, with its environment.
TEST(DsOnDevice, TheStartMapShowsItsTerrainUnderTheSky) {
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    if (!device)
        GTEST_SKIP() << "no Direct3D 9 device";
    GrDeviceSetDefault(device);
    GrDeviceSetTitle(device, L"dataset");
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    (void)GrDeviceValidate(device);

    CFileTestDir dir(L"dsdevice");
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    for (const DsFile & f : DsWorldFiles()) {
        HFile file = FileOpenIdStream(nullptr, f.id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, f.bytes.data(), (unsigned)f.bytes.size()));
        EXPECT_TRUE(FileClose(file));
    }
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(DS_MAP_START, path);
    ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
    MapRecord * map = MapGetRecord();

    // From south of the start, above the meadow, looking north over it.
    const MathVec3 eye = { 0, -1200, -400 }, target = { 0, 0, 0 }, up = { 0, 0, -1 };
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
        MapRenderBegin(0.1f, 0, nullptr);
        TArray<HGrModel> models;
        bool clear = false;
        uint8_t color[4] = {};
        (void)MapRenderModels(0.1f, &models, nullptr, &clear, color);
        const uint32_t background = clear ? 0xFF000000u | (uint32_t)color[0] << 16 | (uint32_t)color[1] << 8 | color[2] : 0xFF000000u;
        GrDeviceClear(device, 3, &background);
        GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
        EXPECT_TRUE(GrDeviceCaptureScreen(device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(device);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
    }
    Save(pixels, "start_map.tga");
    // The lower part of the screen is the grass and road of the meadow,
    // greener than it is blue; the top the sky.
    const Rgb ground = Mean(pixels, HEIGHT * 3 / 4, HEIGHT), sky = Mean(pixels, 0, HEIGHT / 8);
    EXPECT_GT(ground.r + ground.g + ground.b, 60) << ground.r << " " << ground.g << " " << ground.b;
    EXPECT_GT(ground.g, ground.b) << ground.r << " " << ground.g << " " << ground.b;
    EXPECT_GT(sky.b, ground.b) << sky.r << " " << sky.g << " " << sky.b;

    MapDestroy();
    ModelShutdown();
    FileTestCloseArchive(archive);
    GrDeviceSetDefault(nullptr);
    HandleClose(device);
}
