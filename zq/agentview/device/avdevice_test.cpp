// The agent view's drawing on the real graphics core and its Direct3D 9
// back end, under Xvfb: a projected shadow rendered into its render
// target, read back by drawing the target over the screen, a streak
// drawn over the screen as it fades, and a character's status bar.
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avghost.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avshadow.h"
#include "zq/agentview/avstreak.h"

#include "zq/agentview/test/avagentdouble.h"
#include "zq/agentview/test/avmapdouble.h"
#include "zq/agentview/test/avmodeldouble.h"
#include "zq/agentview/test/avoverlaydouble.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"
#include "net/msg/msg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The clients' channels registered while the view runs leave the registry
// empty at exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 192;
constexpr uint32_t CLEAR = 0xff000000;
constexpr FileId MODEL_FILE = 0x7301;
constexpr FileId SKIN_FILE = 0x7302;

std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

class AvOnDevice : public testing::Test {
protected:
    static HGrDevice s_device;
    static HArchive s_archive;
    static CFileTestDir * s_dir;

    static void SetUpTestSuite () {
        s_dir = new CFileTestDir(L"avdevice");
        int error = 0;
        s_archive = ArchiveOpen(s_dir->Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        if (!s_archive)
            return;
        ArchiveSetDefault(s_archive);
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!s_device)
            return;
        GrDeviceSetTitle(s_device, L"agent view");
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(s_device);
        StoreModel();
    }
    static void TearDownTestSuite () {
        ModelShutdown();
        HandleCloseSafe(s_device);
        s_device = nullptr;
        if (s_archive)
            FileTestCloseArchive(s_archive);
        s_archive = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp () override {
        if (!s_archive)
            GTEST_SKIP() << "no archive";
        if (!s_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        AvMapDoubleReset({ -4096, -4096, 4096, 4096 });
        avtest::ModelDoubleReset();
        ShadowInitialize();
    }
    void TearDown () override {
        StreakShutdown();
        ShadowShutdown();
        for (HGrModel m : m_grModels)
            HandleCloseSafe(m);
    }

    static void Store (FileId id, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // Two standing squares crossing, 40 wide and 60 tall, with their foot
    // on the ground at the origin: seen from the sun a hexagon.
    static void StoreModel () {
        // A mid-grey skin: the silhouette is white by the fog alone.
        GrWriterImage image;
        image.tag = "TGA ";
        image.format = GR_FORMAT_ARGB8888;
        image.x = image.y = 8;
        image.levels = 1;
        for (unsigned p = 0; p < 64; ++p)
            image.pixels.insert(image.pixels.end(), { 0x80, 0x80, 0x80, 0xff });
        Store(SKIN_FILE, GrWriterImageFile(image));
        mdlwriter::Geometry geometry;
        geometry.flags = MDL_GEOMETRY_GEOSETS;
        geometry.layeredLayers = { 1 };
        mdlwriter::Geoset square = mdlwriter::Grid(1, 1);
        square.material = 0;
        for (size_t v = 0; v < square.positions.size(); v += 3) {
            const float gx = square.positions[v], gy = square.positions[v + 1];
            square.positions[v] = 0;
            square.positions[v + 1] = gx * 40 - 20;
            square.positions[v + 2] = -gy * 60;
        }
        for (size_t n = 0; n < square.normals.size(); n += 3) {
            square.normals[n] = -1;
            square.normals[n + 1] = square.normals[n + 2] = 0;
        }
        // Both windings, so that no culling hides it.
        const size_t count = square.indices.size();
        for (size_t i = 0; i + 2 < count; i += 3)
            square.indices.insert(square.indices.end(), { square.indices[i], square.indices[i + 2], square.indices[i + 1] });
        // The second square across the first.
        mdlwriter::Geoset cross = square;
        for (size_t v = 0; v < cross.positions.size(); v += 3)
            std::swap(cross.positions[v], cross.positions[v + 1]);
        for (size_t n = 0; n < cross.normals.size(); n += 3)
            std::swap(cross.normals[n], cross.normals[n + 1]);
        geometry.geosets = { square, cross };
        const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
        // No bones: the geometry stands as the model is placed.
        mdlwriter::Skeleton skeleton;
        skeleton.flags &= ~MDL_SKELETON_BONES;
        const std::vector<uint8_t> bytes = mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, skeleton.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ IdPath(SKIN_FILE) }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) } });
        Store(MODEL_FILE, bytes);
        StoreBarArt();
    }

    // The status bar's art in its rows of 32 texels: 0 grey, 1 white, 2
    // the filled part's green, 3 the empty part's red; the pointer's art
    // plain white.
    static void StoreBarArt () {
        GrWriterImage image;
        image.tag = "TGA ";
        image.format = GR_FORMAT_ARGB8888;
        image.x = 256;
        image.y = 128;
        image.levels = 1;
        const uint8_t rows[4][4] = { { 0x80, 0x80, 0x80, 0xff }, { 0xff, 0xff, 0xff, 0xff }, { 0x00, 0xff, 0x00, 0xff }, { 0x00, 0x00, 0xff, 0xff } };
        for (unsigned y = 0; y < 128; ++y)
            for (unsigned x = 0; x < 256; ++x)
                image.pixels.insert(image.pixels.end(), rows[y / 32], rows[y / 32] + 4);
        Store(CHAR_BAR_TEXTURE, GrWriterImageFile(image));
        GrWriterImage white = image;
        white.x = white.y = 8;
        white.pixels.assign(8 * 8 * 4, 0xff);
        Store(CHAR_POINTER_TEXTURE, GrWriterImageFile(white));
    }

    // Draws the texture over the whole screen and reads the screen back.
    std::vector<uint32_t> ShowTexture (HGrTexture texture) {
        const uint32_t op = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
        HGrModel quad = GrModelCreateQuad({ 0, 0, 1, 1 }, 0.5f, GR_BUILD_TEXMODE_UNIT, material);
        HandleClose(material);
        EXPECT_TRUE(quad);
        m_grModels.push_back(quad);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, 1);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(quad, 0);
        GrModelBindTransforms(1, &quad);
        GrTransformPop(GR_TRANSFORM_WORLD);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &CLEAR);
        GrDeviceRenderModels(s_device, 1, &quad, 0);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
        return pixels;
    }

    // The mean of one channel (shift 16 red, 8 green, 0 blue) over a
    // rectangle of the picture, in fractions of it.
    static int Channel (const std::vector<uint32_t> & pixels, const MathRect & rect, unsigned shift) {
        long sum = 0, n = 0;
        for (uint32_t y = (uint32_t)(rect.y0 * HEIGHT); y < (uint32_t)(rect.y1 * HEIGHT); ++y) {
            for (uint32_t x = (uint32_t)(rect.x0 * WIDTH); x < (uint32_t)(rect.x1 * WIDTH); ++x) {
                sum += pixels[y * WIDTH + x] >> shift & 0xff;
                ++n;
            }
        }
        return n ? (int)(sum / n) : 0;
    }

    // The mean grey of a rectangle of the picture, in fractions of it.
    static int Grey (const std::vector<uint32_t> & pixels, const MathRect & rect) {
        long sum = 0, n = 0;
        for (uint32_t y = (uint32_t)(rect.y0 * HEIGHT); y < (uint32_t)(rect.y1 * HEIGHT); ++y) {
            for (uint32_t x = (uint32_t)(rect.x0 * WIDTH); x < (uint32_t)(rect.x1 * WIDTH); ++x) {
                const uint32_t p = pixels[y * WIDTH + x];
                sum += ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) / 3;
                ++n;
            }
        }
        return n ? (int)(sum / n) : 0;
    }

    // Writes the picture as a 32-bit BMP where the tests' files go.
    static void Save (const std::vector<uint32_t> & pixels, const char name[]) {
        const char * dir = getenv("ZQ_TEST_DIR");
        if (!dir)
            return;
        const std::string path = std::string(dir) + "/" + name;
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

    std::vector<HGrModel> m_grModels;
};

HGrDevice AvOnDevice::s_device = nullptr;
HArchive AvOnDevice::s_archive = nullptr;
CFileTestDir * AvOnDevice::s_dir = nullptr;

// The focus character's projected shadow: its silhouette, seen from the
// sun, fills the middle of its own render target, white on the cleared
// black, and the target's edges stay clear.
TEST_F(AvOnDevice, AProjectedShadowDrawsTheModelsSilhouetteIntoItsTarget) {
    ShadowSetDetail(2);
    const MathVec3 at = { 0, 0, 0 };
    HModel model = ModelCreate(IdPath(MODEL_FILE).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    ASSERT_TRUE(model);
    // Placed as a record places its model: facing x, up -z.
    const MathVec3 forward = { 1, 0, 0 }, up = { 0, 0, -1 };
    ModelSetPositionUp(model, &at, &forward, &up);
    HShadow shadow = ShadowCreate(model, at, true);
    ASSERT_TRUE(ShadowIsProjected(shadow)) << "the device draws into no render target";
    HGrTexture target = ShadowGetTarget(shadow);
    ASSERT_TRUE(target);
    bool drawn = false;
    // A few frames, so that the model's skin has arrived.
    for (int frame = 0; frame < 5; ++frame) {
        (void)GrDeviceValidate(s_device);
        ShadowUpdate(shadow, model, at, 0, 0.05f, 1, 0, &drawn);
        GrDeviceEndFrame(s_device);
    }
    EXPECT_TRUE(drawn);
    const std::vector<uint32_t> pixels = ShowTexture(target);
    Save(pixels, "shadow.bmp");
    EXPECT_GT(Grey(pixels, { 0.4f, 0.4f, 0.6f, 0.6f }), 200);
    EXPECT_LT(Grey(pixels, { 0, 0, 0.05f, 0.05f }), 16);
    EXPECT_LT(Grey(pixels, { 0.95f, 0.95f, 1, 1 }), 16);
    ShadowDestroy(shadow);
    HandleClose(model);
}

// A streak drawn straight over the screen (the unit square seen
// orthographically): its segments lie where its trail points passed, the
// older part fades at the class's rate while the newest stays, and once
// every segment has faded the streak ends and draws nothing.
TEST_F(AvOnDevice, AStreakDrawsWhereItsPointsPassedAndFadesOut) {
    const MathVec3 at = { 0, 0, 0 };
    HModel model = ModelCreate(IdPath(MODEL_FILE).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    ASSERT_TRUE(model);
    auto points = [model] (float x) { avtest::ModelDoubleSetAttachPoints(model, STREAK_TRAIL_KEY, { { x, 0.25f, 0.5f }, { x, 0.75f, 0.5f } }); };
    points(0.2f);
    // Class 3: 128 segments over the streak's 0.1 s, alpha 128 fading in
    // 0.3 s.
    HStreak streak = StreakCreate(3, model, 0.1f, 0);
    ASSERT_TRUE(streak);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, 1);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // One frame of the streak: updated, drawn over the cleared screen and
    // read back; how many models it gave.
    auto frame = [this] (float seconds, std::vector<uint32_t> * pixels) {
        (void)GrDeviceValidate(s_device);
        TArray<HGrModel> list;
        StreakUpdateAll(seconds, &list);
        pixels->assign(WIDTH * HEIGHT, 0);
        GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &CLEAR);
        if (list.Count())
            GrDeviceRenderModels(s_device, list.Count(), list.Ptr(), 0);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels->data()));
        GrDeviceEndFrame(s_device);
        return list.Count();
    };
    std::vector<uint32_t> first, bright, faded, gone;
    points(0.5f);
    EXPECT_EQ(frame(0.05f, &first), 1u);
    points(0.8f);
    EXPECT_EQ(frame(0.05f, &bright), 1u);
    EXPECT_EQ(StreakGetEmitted(streak), 128u);
    Save(bright, "streak.bmp");
    // The ribbon spans x 0.2 to 0.8 between y 0.25 and 0.75, the part laid
    // first (older) already dimmer than the newer; the screen's
    // rows run downward, the square's y upward, both symmetric here.
    const MathRect older = { 0.25f, 0.35f, 0.45f, 0.65f };
    const MathRect newer = { 0.55f, 0.35f, 0.75f, 0.65f };
    const int lit = Grey(bright, older);
    EXPECT_GT(lit, 25);
    EXPECT_GT(Grey(bright, newer), lit);
    for (const MathRect & outside : { MathRect{ 0, 0, 0.15f, 1 }, MathRect{ 0.85f, 0, 1, 1 }, MathRect{ 0.3f, 0, 0.7f, 0.2f }, MathRect{ 0.3f, 0.8f, 0.7f, 1 } })
        EXPECT_LT(Grey(bright, outside), 8) << outside.x0 << " " << outside.y0;
    // Half the fade time: every segment has lost half its alpha.
    points(0.8f);
    EXPECT_EQ(frame(0.15f, &faded), 1u);
    Save(faded, "streak_faded.bmp");
    const int dimmed = Grey(faded, older);
    EXPECT_LT(dimmed, lit * 3 / 4);
    EXPECT_GT(dimmed, lit / 4);
    // Past the fade time: nothing is left to draw and the streak is done.
    EXPECT_EQ(frame(0.2f, &gone), 0u);
    EXPECT_LT(Grey(gone, { 0, 0, 1, 1 }), 2);
    EXPECT_EQ(StreakLiveCount(), 0u);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    StreakClose(streak);
    HandleClose(model);
}

// A hovered character at half health (without a model, which would hide
// it): its status bar stands over it, facing the eye and highlighted
// (wide), one half filled green and the other red.
// A ghost (an effect or the ground cursor) renders as its update hands it
// over: its model takes the view's transforms (drawn without them the
// device stops the program).
TEST_F(AvOnDevice, AGhostRendersAsItsUpdateHandsItOver) {
    const MathVec3 at = { 0, 0, 0 };
    HModel model = ModelCreate(IdPath(MODEL_FILE).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    ASSERT_TRUE(model);
    AvGhost * ghost = AvGhostCreate(model, 0, 10, at, 0);
    HandleClose(model);
    ASSERT_TRUE(ghost);
    const MathVec3 eye = { 200, 0, -30 }, target = { 0, 0, -30 };
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 1000, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 0, -1 });
    std::vector<uint32_t> pixels(WIDTH * HEIGHT);
    for (int frame = 0; frame < 5; ++frame) {
        (void)GrDeviceValidate(s_device);
        TArray<HGrModel> list;
        ASSERT_TRUE(AvGhostUpdateAll(0.01f, &list));
        GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &CLEAR);
        GrDeviceRenderModels(s_device, list.Count(), list.Ptr(), 0);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
    }
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    Save(pixels, "ghost.bmp");
    // The model stands in the middle of the picture.
    EXPECT_GT(Grey(pixels, { 0.45f, 0.4f, 0.55f, 0.6f }), Grey(pixels, { 0, 0, 0.05f, 0.05f }) + 32);
    AvGhostClearAll();
}

TEST_F(AvOnDevice, AHighlightedStatusBarAtHalfHealthFacesTheEye) {
    CharViewsInitialize();
    avtest::AgentDoubleReset();
    avtest::AgentDouble(8).point = { 0, 0, 0, 0 };
    ManagerInit();
    IAgentView::CCharData * record = CharViewCreate(8, 7, 1, 0);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->GetBarModel()) << "no bar material";
    CharVisSetStatCurrent(8, AV_CHAR_STAT_HEALTH, 0.5f);
    record->SetFlag(AV_FLAG_HOVER, true);
    // The eye 100 units away along x at the bar's height (up is -z).
    const MathVec3 eye = { 100, 0, -CHAR_BAR_HEIGHT }, target = { 0, 0, -CHAR_BAR_HEIGHT };
    AvSetCamera(eye, target);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 1000, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 0, -1 });
    // A few frames, so that the art has arrived; the last one read back.
    auto draw = [this, record] {
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        for (int frame = 0; frame < 3; ++frame) {
            (void)GrDeviceValidate(s_device);
            record->Update(0.01f);
            TArray<HGrModel> list;
            record->Animate(false, 0.01f, &list);
            // As the manager's draw binds what the records gave.
            GrModelBindTransforms(list.Count(), list.Ptr());
            GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &CLEAR);
            GrDeviceRenderModels(s_device, list.Count(), list.Ptr(), 0);
            EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
            GrDeviceEndFrame(s_device);
        }
        return pixels;
    };
    const std::vector<uint32_t> lit = draw();
    Save(lit, "statusbar.bmp");
    EXPECT_TRUE(record->IsBarHighlighted());
    EXPECT_FLOAT_EQ(record->GetBarFill(), 0.5f);
    // 60.75 units wide at 100 units under a field of 1 radian: 0.56 of the
    // screen, in the middle; the green half left, the red right, full.
    const MathRect leftHalf = { 0.3f, 0.49f, 0.45f, 0.53f }, rightHalf = { 0.55f, 0.49f, 0.7f, 0.53f };
    EXPECT_GT(Channel(lit, leftHalf, 8), 200);
    EXPECT_LT(Channel(lit, leftHalf, 16), 40);
    EXPECT_GT(Channel(lit, rightHalf, 16), 200);
    EXPECT_LT(Channel(lit, rightHalf, 8), 40);
    for (const MathRect & outside : { MathRect{ 0, 0, 1, 0.4f }, MathRect{ 0, 0.6f, 1, 1 }, MathRect{ 0, 0.45f, 0.18f, 0.55f }, MathRect{ 0.82f, 0.45f, 1, 0.55f } })
        EXPECT_LT(Grey(lit, outside), 4) << outside.x0 << " " << outside.y0;
    // No longer hovered: a quarter of the screen wide (how the second
    // layer's row shades it is the art's).
    record->SetFlag(AV_FLAG_HOVER, false);
    const std::vector<uint32_t> plain = draw();
    Save(plain, "statusbar_plain.bmp");
    EXPECT_FALSE(record->IsBarHighlighted());
    EXPECT_LT(Grey(plain, { 0.3f, 0.49f, 0.34f, 0.53f }), 4);
    EXPECT_GT(Channel(plain, { 0.4f, 0.49f, 0.47f, 0.53f }, 8), 90);
    EXPECT_GT(Channel(plain, { 0.53f, 0.49f, 0.6f, 0.53f }, 16), 90);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    ManagerDestroyAgent(record);
    ManagerShutdown();
    CharVisShutdown();
    CharViewsShutdown();
}

// A hovered character at half health over its model (the two crossing
// grey squares, 60 tall): the bar stands over the model's top, not
// inside it, green and red halves, with the model below it.
TEST_F(AvOnDevice, AHighlightedStatusBarStandsOverTheCharactersModel) {
    CharViewsInitialize();
    avtest::AgentDoubleReset();
    avtest::AgentDouble(8).point = { 0, 0, 0, 0 };
    ManagerInit();
    IAgentView::CCharData * record = CharViewCreate(8, 7, 1, 0);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->GetBarModel()) << "no bar material";
    const MathVec3 at = { 0, 0, 0 };
    HModel model = ModelCreate(IdPath(MODEL_FILE).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    ASSERT_TRUE(model);
    record->SetModel(model);
    HandleClose(model);
    // The model's bounds give its height (a little over the squares').
    ASSERT_GE(record->GetHeight(), 60);
    CharVisSetStatCurrent(8, AV_CHAR_STAT_HEALTH, 0.5f);
    record->SetFlag(AV_FLAG_HOVER, true);
    // The eye 200 units away along x at the bar's height (up is -z).
    const float barZ = -(record->GetHeight() + CHAR_BAR_HEIGHT);
    const MathVec3 eye = { 200, 0, barZ }, target = { 0, 0, barZ };
    AvSetCamera(eye, target);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 1000, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 0, -1 });
    std::vector<uint32_t> pixels(WIDTH * HEIGHT);
    unsigned drawn = 0;
    for (int frame = 0; frame < 5; ++frame) {
        (void)GrDeviceValidate(s_device);
        record->Update(0.01f);
        TArray<HGrModel> list;
        drawn = record->Animate(false, 0.01f, &list);
        GrModelBindTransforms(list.Count(), list.Ptr());
        GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &CLEAR);
        GrDeviceRenderModels(s_device, list.Count(), list.Ptr(), 0);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
    }
    Save(pixels, "statusbar_model.bmp");
    EXPECT_EQ(drawn, 2u);
    EXPECT_TRUE(record->IsBarHighlighted());
    EXPECT_FLOAT_EQ(record->GetBarFill(), 0.5f);
    // The bar in the middle, 0.28 of the screen wide: green left, red
    // right.
    const MathRect leftHalf = { 0.38f, 0.49f, 0.48f, 0.51f }, rightHalf = { 0.52f, 0.49f, 0.62f, 0.51f };
    EXPECT_GT(Channel(pixels, leftHalf, 8), 200);
    EXPECT_LT(Channel(pixels, leftHalf, 16), 40);
    EXPECT_GT(Channel(pixels, rightHalf, 16), 200);
    EXPECT_LT(Channel(pixels, rightHalf, 8), 40);
    // The model's top 16 units under the bar, 0.58 of the screen down; the
    // gap between is clear, the model (a third of the screen wide, white
    // by the fog) fills the middle below it and the sides stay clear.
    EXPECT_LT(Grey(pixels, { 0.35f, 0.53f, 0.65f, 0.565f }), 4);
    EXPECT_GT(Grey(pixels, { 0.4f, 0.7f, 0.6f, 0.95f }), 200);
    EXPECT_LT(Grey(pixels, { 0, 0.7f, 0.3f, 0.95f }), 4);
    EXPECT_LT(Grey(pixels, { 0.7f, 0.7f, 1, 0.95f }), 4);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    ManagerDestroyAgent(record);
    ManagerShutdown();
    CharVisShutdown();
    CharViewsShutdown();
}

} // namespace
