// The follow camera on the device: a generated terrain of rolling ground
// and a wall behind the character, drawn through the camera's eye at three
// distances (near, middle and far, where the wall stops the eye).
#include "zq/ui/device/uidevice.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/array.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"
#include "engine/map/map.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/trntex.h"
#include "engine/map/writer/mapwriter.h"
#include "engine/model/mdlmodel.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charmove.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace uidevice;

// The same id must go to the agent double, the controlled agent and the camera's follow call, or
// the camera would follow an agent with no position.
constexpr unsigned AGENT = 7;
// The wall: vertex columns 24 to 26 stand 400 above the ground.
constexpr unsigned WALL_FIRST = 24, WALL_LAST = 26;

// Height grows toward negative z, so subtracting 400 raises the wall. The rolling part stays
// within 190 of zero, which puts the wall's vertices between -590 and -210. At row 0, column 25
// gives about -549 and column 23, just outside the wall, about -112.
float Ground (unsigned column, unsigned row) {
    const float rolling = -150.0f * std::sin((float)column * 0.31f) * std::cos((float)row * 0.23f) - 40.0f * std::sin((float)row * 0.11f);
    return column >= WALL_FIRST && column <= WALL_LAST ? rolling - 400.0f : rolling;
}

// A DXT3 tile of two colours in a checker of 4 x 4 texel blocks.
std::wstring WriteTile (const wchar_t name[], uint16_t a, uint16_t b) {
    void ** bits = ImgMemAlloc(GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, nullptr);
    for (unsigned k = 0; k < HTILE_LEVELS; ++k) {
        // A 256 texel side is 64 blocks, halved at each level. A level smaller than a block still
        // takes one whole block, so the count stops at 1: 64 >> 7 is 0 and becomes 1.
        const unsigned n = (64 >> k) ? (64 >> k) : 1;
        for (unsigned y = 0; y < n; ++y)
            for (unsigned x = 0; x < n; ++x) {
                uint8_t * block = static_cast<uint8_t *>(bits[k]) + (y * n + x) * 16;
                // x and y count blocks, so a square of the checker is two blocks, or 8 texels,
                // wide: blocks 0 and 1 give 0, blocks 2 and 3 give 1. Levels of one or two blocks
                // a side are all b.
                const uint16_t color = ((x / 2 + y / 2) & 1) ? a : b;
                // The first eight bytes are DXT3's explicit alpha, four bits a texel, here all
                // opaque.
                std::memset(block, 0xff, 8);
                // Both end colours are the same 565 value, low byte first, and the zero indices
                // that follow pick the first for all 16 texels, so the block is one flat colour.
                block[8] = block[10] = (uint8_t)color;
                block[9] = block[11] = (uint8_t)(color >> 8);
                std::memset(block + 12, 0, 4);
            }
    }
    TArray<uint8_t> dds;
    EXPECT_TRUE(ImgDdsWrite(bits, nullptr, GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, &dds));
    MemFree(bits);
    wchar_t dir[260];
    OsGetTempPath(260, dir);
    const std::wstring path = std::wstring(dir) + name;
    FILE * f = _wfopen(path.c_str(), L"wb");
    // The ASSERT macros need a function that returns void, so a failed open is only recorded here
    // and the path is still returned for TearDown to remove.
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(dds.Ptr(), 1, dds.Count(), f);
        std::fclose(f);
    }
    return path;
}

// Load must run before Follow, which draws m_map's terrain. Follow can then run any number of
// times, since it sets the agent and the camera up afresh on each call.
class CameraOnDevice : public UiOnDevice {
protected:
    // Owned by the fixture: Load fills it and also puts it in the map slot, and TearDown destroys
    // it. It stays null if the load fails.
    MapRecord * m_map = nullptr;
    std::wstring m_tiles[3];

    void TearDown () override {
        if (m_context)
            In([&] {
                GmCamReset();
                // The distances set here are the camera's kept ones, which a
                // reset leaves: later tests start from the first state.
                CamStateInit(GmCamGetState(), GmCamGetFov());
                CharCliAgentSetControlled(0);
                GmTestAgentClear();
                // The slot is emptied before the map is destroyed, so it never points at a freed
                // map.
                PropSet(MAP_PROP_SLOT, nullptr);
                if (m_map)
                    MapDataDestroy(m_map);
                ModelShutdown();
            });
        // The tile files are removed after the map that was given their names, and even when there
        // is no context. An empty path was never written and is skipped.
        for (const std::wstring & tile : m_tiles)
            if (!tile.empty())
                _wremove(tile.c_str());
        // The base class comes last because the block above still runs through its In and its
        // context.
        UiOnDevice::TearDown();
    }

    // Two chunks by two: grass over the rolling ground, rock on the wall,
    // a path of sand along the row through the middle.
    void Load () {
        // The index in m_tiles is the tile id used further down: 0 grass, 1 rock, 2 sand.
        m_tiles[0] = WriteTile(L"zq_cam_dev_grass.dds", 0x2c64, 0x3d06);
        m_tiles[1] = WriteTile(L"zq_cam_dev_rock.dds", 0x8410, 0x6b4d);
        m_tiles[2] = WriteTile(L"zq_cam_dev_sand.dds", 0xc5ac, 0xb50a);
        MapParams params;
        MapParamsCreate(&params, { 2 * CHUNK_DIMS, 2 * CHUNK_DIMS });
        TrnWriterTerrain terrain = MapWriterTerrain(params.rect, 0);
        MapWriterSetHeights(&terrain, Ground);
        // No shadows: an empty bitmap and mask for every chunk.
        const unsigned chunks = (terrain.w / 32) * (terrain.h / 32);
        // One blank bitmap is compressed once and its bytes are reused for each chunk. The packed
        // buffer has four times the raw size as room for the compressor's output.
        std::vector<uint8_t> bitmap(TERRAIN_SHADOW_BYTES), packed(4 * TERRAIN_SHADOW_BYTES);
        const unsigned packedBytes = TerrainShadowCompress(bitmap.data(), TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_STRIDE, packed.data(), (unsigned)packed.size());
        terrain.shadows.clear();
        for (unsigned c = 0; c < chunks; ++c) {
            // A chunk's record is the packed size as four raw bytes, the packed bitmap, then the
            // mask, so the size must come first.
            const uint8_t * n = reinterpret_cast<const uint8_t *>(&packedBytes);
            terrain.shadows.insert(terrain.shadows.end(), n, n + 4);
            terrain.shadows.insert(terrain.shadows.end(), packed.begin(), packed.begin() + packedBytes);
            terrain.shadows.insert(terrain.shadows.end(), TERRAIN_SHADOW_MASK_BYTES, 0);
        }
        terrain.tileTypes = { 1, 2, 3 };
        terrain.tileFlags = { 0, 0, 0 };
        const unsigned across = terrain.w / 32;
        // Ids are stored chunk after chunk, 32 by 32 cells each, and not row by row over the map.
        // With two chunks across, i = 1060 is cell 36 of chunk 1: column 32 + 4 = 36, row 0 + 1 =
        // 1.
        for (size_t i = 0; i < terrain.tileIds.size(); ++i) {
            const unsigned chunk = (unsigned)(i / 1024), cell = (unsigned)(i % 1024);
            const unsigned column = chunk % across * 32 + cell % 32, row = chunk / across * 32 + cell / 32;
            // A cell lies between two vertex columns, so the wall's rising side is cell 23, one
            // before its first vertex. Rock is tested first, so the path breaks off at the wall:
            // row 31 is sand at column 22 and rock at column 25.
            terrain.tileIds[i] = column >= WALL_FIRST - 1 && column <= WALL_LAST ? 1 : (row >= 30 && row <= 33) ? 2
                                                                                                                : 0;
        }
        const MapBytes file = MapWriteTerrainMap({ 2 * CHUNK_DIMS, 2 * CHUNK_DIMS }, terrain);
        In([&] {
            MsProgress progress;
            m_map = MapDataLoad(MAP_TYPE_CLIENT, L"camera.map", 0, (unsigned)file.size(), file.data(), &progress);
            ASSERT_TRUE(m_map);
            ASSERT_TRUE(m_map->terrain);
            const wchar_t * names[3] = { m_tiles[0].c_str(), m_tiles[1].c_str(), m_tiles[2].c_str() };
            ASSERT_TRUE(TerrainSetTileTextures(m_map->terrain, 3, names));
            TerrainSetTextureQuality(m_map->terrain, 0);
            PropSet(MAP_PROP_SLOT, m_map);
        });
    }

    // The follow camera after three seconds at the distance, facing east
    // from the middle of the map; the terrain drawn through its eye, and the
    // ground under the eye.
    std::vector<uint32_t> Follow (float distance, MathVec3 * eyeOut, float * groundUnderEye) {
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        In([&] {
            const float ground = MapGetTerrainAltitude({ 0.0f, 0.0f }, 0.0f);
            const float position[3] = { 0.0f, 0.0f, ground };
            GmTestAgentClear();
            GmTestAgentSet(AGENT, position, 100.0f);
            CharCliAgentSetControlled(AGENT);
            CharCliSetFacing({ 1.0f, 0.0f });
            // The field of view is set first because CamStateInit below takes it from GmCamGetFov.
            GmCamSetFovDegrees(75.0f);
            GmCamReset();
            CamStateInit(GmCamGetState(), GmCamGetFov());
            GmCamFollowAgent(AGENT);
            CamState & s = *GmCamGetState();
            // Set after CamStateInit, which would put the first state's distances back. With all
            // three equal, the camera has no change of distance to glide through.
            s.m_distanceTarget = s.m_distance = s.m_persistentDistance = distance;
            MathVec3 eye = {}, lookAt = {};
            float fov = 0.0f;
            for (unsigned i = 0; i < 300; ++i)
                GmCamUpdate(0.01f, &eye, &lookAt, &fov);
            *eyeOut = eye;
            *groundUnderEye = MapGetTerrainAltitude({ eye.x, eye.y }, 0.0f);
            // Up is negative z, so a smaller z is higher throughout this file.
            const MathVec3 up = { 0.0f, 0.0f, -1.0f };
            // Each frame captures into the same buffer, so the fourth is the one returned; the
            // earlier ones let the terrain settle.
            for (unsigned frame = 0; frame < 4; ++frame) {
                (void)GrDeviceValidate(m_device);
                GrTransformPush(GR_TRANSFORM_PROJECTION);
                GrTransformPush(GR_TRANSFORM_VIEW);
                GrTransformIdentity(GR_TRANSFORM_PROJECTION);
                // The camera's angle is taken as the diagonal one of a 4:3 picture, whose height
                // is 3/5 of its diagonal. So 75 degrees becomes 2 * atan(0.6 * tan(37.5)), about
                // 49 degrees of vertical view.
                const float vertical = GrTransformConvertFov(fov, 1.3333334f, GR_PERSPECTIVE_DIAGONAL, GR_PERSPECTIVE_VERTICAL);
                GrTransformPerspective(GR_TRANSFORM_PROJECTION, vertical, 48000.0f, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_VERTICAL);
                GrTransformIdentity(GR_TRANSFORM_VIEW);
                GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, up);
                MapUpdate(0.1f, eye, lookAt, up, nullptr);
                // Pending terrain work is finished before the models are gathered, so the picture
                // does not depend on how far it had got.
                TerrainFlushTasks(m_map->terrain);
                TArray<HGrModel> models;
                TerrainGatherModels(m_map->terrain, 0, &models);
                // The chunks lie in world coordinates.
                GrTransformPush(GR_TRANSFORM_WORLD);
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                for (HGrModel model : models)
                    GrModelSetTransform(model, 0);
                GrTransformPop(GR_TRANSFORM_WORLD);
                GrModelBindTransforms(models.Count(), models.Ptr());
                // The sky count in the test looks for exactly this colour, so the two must change
                // together.
                const uint32_t background = 0xFF6890B8u;
                GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &background);
                GrDeviceRenderModels(m_device, models.Count(), models.Ptr(), 0);
                // The picture is read back before the frame is ended, while the view and
                // projection pushed above are still in place.
                EXPECT_TRUE(GrDeviceCaptureScreen(m_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
                GrDeviceEndFrame(m_device);
                GrTransformPop(GR_TRANSFORM_VIEW);
                GrTransformPop(GR_TRANSFORM_PROJECTION);
            }
        });
        return pixels;
    }
};

// Near, the path climbs a hill ahead under the sky; at the middle
// distance more of the hills show, the sky a strip above them; far back
// the wall behind the character holds the eye above its top, its rock
// across the lower screen.
TEST_F(CameraOnDevice, TheFollowCameraOverGeneratedTerrain) {
    Load();
    struct Case {
        const char * golden;
        float distance;
        bool skyShows;
        bool wallBelow;
    };
    const Case cases[] = {
        { "camera_follow_near", 150.0f, true, false },
        { "camera_follow_middle", 500.0f, true, false },
        { "camera_follow_far", 1000.0f, false, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.golden);
        MathVec3 eye = {};
        float ground = 0.0f;
        const std::vector<uint32_t> pixels = Follow(k.distance, &eye, &ground);
        unsigned sky = 0, rock = 0;
        for (unsigned i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            sky += (p & 0xFFFFFF) == 0x6890B8u;
            const int r = (int)(p >> 16 & 0xff), g = (int)(p >> 8 & 0xff), b = (int)(p & 0xff);
            // Rock is near-grey and not dark, counted only in the bottom quarter of the picture.
            // The rock tile's colours, about (132, 130, 132) and (107, 105, 107), pass; the sky
            // fails with red and green 40 apart, the sand with green and blue far apart.
            rock += i >= pixels.size() * 3 / 4 && std::abs(r - g) < 16 && std::abs(g - b) < 24 && r > 0x50;
        }
        EXPECT_EQ(sky > 0, k.skyShows) << sky;
        // An eighth of the screen is half of the quarter that was counted.
        EXPECT_EQ(rock > WIDTH * HEIGHT / 8, k.wallBelow) << rock;
        if (k.wallBelow) {
            // The rolling ground alone never goes below -190, so a value under -300 can come only
            // from the raised wall.
            EXPECT_LT(ground, -300.0f) << "the eye stands over the wall";
            EXPECT_LT(eye.z, ground - 40.0f) << "the eye rests above the wall";
        }
        CheckGolden(k.golden, pixels);
    }
}

} // namespace
