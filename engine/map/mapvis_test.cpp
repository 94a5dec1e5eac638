#include "engine/map/maplocal.h"
#include "engine/map/mapvistest.h"
#include "engine/map/test/maptestmaps.h"

#include "engine/map/occluders/occluders.h"
#include "engine/map/terrain/terrain.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Bit (const uint32_t * words, unsigned level, unsigned x, unsigned y) {
    return (words[y * MapVisRowWords(level) + x / 32] >> (x % 32)) & 1;
}

unsigned s_wallRing; // vertices from the centre vertex at which a wall stands
unsigned s_centre;

float Wall (unsigned column, unsigned row) {
    const int dx = (int)column - (int)s_centre;
    const int dy = (int)row - (int)s_centre;
    const unsigned d = (unsigned)std::max(std::abs(dx), std::abs(dy));
    return d >= s_wallRing && d < s_wallRing + 6 ? -20000.0f : 0.0f;
}

float Flat (unsigned, unsigned) {
    return 0;
}

// A default map of chunks x chunks with a terrain of the given heights,
// and a graphics device (on the recording back end) for the view frustum.
class MapVisTest : public MapTest {
protected:
    HGrDevice m_device = nullptr;
    void SetUp () override {
        MapTest::SetUp();
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown () override {
        MapTest::TearDown();
        HandleClose(m_device);
        GrRecordReset();
    }
    // A map of chunks x chunks whose terrain of cells x cells (0: the
    // map's) has the heights of the vertex column and row.
    void Make (unsigned chunks, float (*height)(unsigned, unsigned), unsigned cells = 0) {
        const float dims = (float)chunks * CHUNK_DIMS;
        MapParams params;
        MapParamsCreate(&params, { dims, dims });
        TrnWriterTerrain terrain = cells ? TrnWriterMake(1, cells, cells, true) : MapWriterTerrain(params.rect, 0);
        MapWriterSetHeights(&terrain, height);
        const MapBytes file = MapWriteTerrainMap({ dims, dims }, terrain);
        MsProgress progress;
        MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"vis.map", 0, (unsigned)file.size(), file.data(), &progress);
        ASSERT_TRUE(map);
        PropSet(MAP_PROP_SLOT, map);
        MapVisReset();
    }
    void Update (float x, float y, float altitude, float water = 1e9f) {
        bool changed = false;
        bool waterSeen = false;
        MapVisUpdate(x, y, altitude, water, &changed, &waterSeen);
    }
};

} // namespace

TEST_F(MapVisTest, OccludersNearTheEyeGoToTheView) {
    const MapBytes chunk = MapWriteOccluders({ { 1, { { 0, 0, 0 }, { 100, 0, 0 }, { 100, 0, -100 }, { 0, 0, -100 } } }, { 2, { { 90000, 0, 0 }, { 90100, 0, 0 }, { 90100, 0, -100 }, { 90000, 0, -100 } } } });
    Occluders * occluders = OccludersDataImport((unsigned)chunk.size(), chunk.data(), nullptr);
    ASSERT_TRUE(occluders);
    EXPECT_EQ(OccludersSubmit(occluders, { 50, -500, -50 }), 1u);
    EXPECT_EQ(OccludersSubmit(occluders, { 90050, -500, -50 }), 1u);
    EXPECT_EQ(OccludersSubmit(occluders, { 45000, -500, -50 }), 0u);
    OccludersDestroy(occluders);
}

TEST_F(MapVisTest, TheCameraCellLiesInTheMiddleOfTheWindow) {
    Make(64, Flat);
    for (float x : { 0.0f, 95.0f, 1500.0f, 3071.0f, -40000.0f }) {
        Update(x, -x * 0.5f, -1000);
        unsigned cx = 0, cy = 0;
        MapVisGetCameraCell(&cx, &cy);
        EXPECT_GE(cx, 192u);
        EXPECT_LE(cx, 207u);
        EXPECT_GE(cy, 192u);
        EXPECT_LE(cy, 207u);
    }
    // The window starts on a chunk boundary: its first cell column holds
    // the heights of a block's first column.
    Update(0, 0, -1000);
    unsigned cx = 0, cy = 0;
    MapVisGetCameraCell(&cx, &cy);
    EXPECT_EQ(cx, 192u);
    EXPECT_EQ(cy, 192u);
}

TEST_F(MapVisTest, TheCameraRisingMoreThan50SweepsAgain) {
    Make(8, Flat);
    Update(100, 100, -1000);
    const unsigned sweeps = IMapVisGetSweepCount();
    Update(100, 100, -1049);
    EXPECT_EQ(IMapVisGetSweepCount(), sweeps);
    Update(100, 100, -1051);
    EXPECT_EQ(IMapVisGetSweepCount(), sweeps + 1);
    // Moving to another visibility cell sweeps; a new water threshold too.
    Update(400, 100, -1051);
    EXPECT_EQ(IMapVisGetSweepCount(), sweeps + 2);
    Update(400, 100, -1051, 5);
    EXPECT_EQ(IMapVisGetSweepCount(), sweeps + 3);
}

TEST_F(MapVisTest, AFlatMapIsSeenWholeAndAWallHidesWhatLiesBehind) {
    Make(4, Flat);
    Update(0, 0, -1000);
    unsigned cx, cy;
    MapVisGetCameraCell(&cx, &cy);
    const uint32_t * seen = IMapVisGetSweep(0);
    // The map is 64 x 64 visibility cells around the camera.
    for (unsigned y = cy - 30; y < cy + 30; ++y)
        for (unsigned x = cx - 30; x < cx + 30; ++x)
            EXPECT_TRUE(Bit(seen, 0, x, y)) << x << "," << y;
    // Water at the ground's level is reached; below it, never.
    Update(0, 0, -1000, 0);
    EXPECT_TRUE(Bit(IMapVisGetSweep(1), 0, cx + 10, cy + 10));
    Update(0, 0, -1000, 100);
    for (unsigned i = 0; i < MAP_CY * MAP_CX_DWORDS; ++i)
        ASSERT_EQ(IMapVisGetSweep(1)[i], 0u);
    MapDestroy();
    // A wall 12 to 15 visibility cells out: the cells right behind it are hidden
    // from a camera below its top, those before it seen.
    s_centre = 64;
    s_wallRing = 24;
    Make(4, Wall);
    Update(0, 0, -100);
    MapVisGetCameraCell(&cx, &cy);
    seen = IMapVisGetSweep(0);
    EXPECT_TRUE(Bit(seen, 0, cx + 5, cy));
    EXPECT_TRUE(Bit(seen, 0, cx, cy - 5));
    EXPECT_TRUE(Bit(seen, 0, cx + 12, cy));
    EXPECT_FALSE(Bit(seen, 0, cx + 20, cy));
    EXPECT_FALSE(Bit(seen, 0, cx - 20, cy + 3));
    EXPECT_FALSE(Bit(seen, 0, cx + 3, cy + 25));
    // From high above the wall everything is seen again.
    Update(0, 0, -90000);
    EXPECT_TRUE(Bit(IMapVisGetSweep(0), 0, cx + 20, cy));
}

// The terrain draws the chunks the visibility rows show by the window the
// map placed them on: a camera a hair off the edges of the chunks in the
// middle of the map, which the map's window and the terrain's own
// reckoning may place in chunks either side of them, sees the same chunks
// as the camera right on them (those inside a wall round the middle).
TEST_F(MapVisTest, TheTerrainDrawsTheChunksOfTheWindowsOwnPlacing) {
    s_centre = 64;
    s_wallRing = 24;
    Make(4, Wall);
    GrDeviceSetDefault(m_device);
    MapRecord * map = IMapGet();
    const MathVec3 up = { 0, 0, -1 };
    const float hair = 2.3e-5f;
    std::vector<HGrModel> expected;
    for (const MathVec2 at : { MathVec2{ 0, 0 }, MathVec2{ hair, hair }, MathVec2{ -hair, -hair }, MathVec2{ hair, -hair }, MathVec2{ -hair, hair } }) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        const MathVec3 eye = { at.x, at.y, -100 }, target = { at.x, at.y + 500, 0 };
        MapUpdate(0.1f, eye, target, up, nullptr);
        TerrainFlushTasks(map->terrain);
        TArray<HGrModel> models;
        TerrainGatherModels(map->terrain, 0, &models);
        std::vector<HGrModel> seen(models.Ptr(), models.Ptr() + models.Count());
        std::sort(seen.begin(), seen.end());
        if (expected.empty())
            expected = seen;
        EXPECT_EQ(seen, expected);
    }
    EXPECT_GE(expected.size(), 4u) << "the four chunks round the middle";
    GrDeviceSetDefault(nullptr);
}

float High (unsigned, unsigned) {
    return -1000;
}

TEST_F(MapVisTest, BlocksPastTheTerrainReadAsGround) {
    Make(4, High, 32);
    Update(-6000, 6000, -5000);
    unsigned cx, cy;
    MapVisGetCameraCell(&cx, &cy);
    // The camera stands in the terrain's one chunk at the map's top left;
    // the next block to the right lies past the terrain.
    EXPECT_EQ(IMapVisGetHeight(cx, cy, false), -1240.0f);
    EXPECT_EQ(IMapVisGetHeight(cx + 20, cy, false), -240.0f);
    EXPECT_EQ(IMapVisGetHeight(cx + 20, cy, true), 0.0f);
    // Outside the map.
    EXPECT_EQ(IMapVisGetHeight(cx - 10, cy, true), -FLT_MAX);
}

// Seeded height fields: random hills of a phase and frequency per seed.
uint32_t s_fieldSeed;
float Seeded (unsigned x, unsigned y) {
    const float a = (float)(s_fieldSeed % 7 + 1) * 0.013f;
    const float b = (float)(s_fieldSeed % 5 + 1) * 0.029f;
    const float ridge = std::fabs(std::sin((float)x * a + (float)s_fieldSeed)) * std::cos((float)y * b);
    return -1500.0f * ridge - (float)((x * 7919u + y * 104729u + s_fieldSeed) % 97);
}

TEST_F(MapVisTest, LevelsHalveTheSweepOfSeededFieldsAsABruteForceOrDoes) {
    TRandom random;
    RandomSeed(&random, 1234);
    for (unsigned round = 0; round < 4; ++round) {
        s_fieldSeed = RandomNext(&random);
        Make(8, Seeded);
        const float x = (float)(RandomNext(&random) % 20000) - 10000.0f;
        const float y = (float)(RandomNext(&random) % 20000) - 10000.0f;
        Update(x, y, -500.0f - (float)(RandomNext(&random) % 3000), -200);
        unsigned cx, cy;
        MapVisGetCameraCell(&cx, &cy);
        EXPECT_TRUE(Bit(IMapVisGetSweep(0), 0, cx, cy));
        // Level 0 is the sweep as it is; the levels above are built from it.
        uint32_t * level0 = IMapVisGetLevel(0, 0);
        std::memcpy(level0, IMapVisGetSweep(0), MAP_CY * MAP_CX_DWORDS * 4);
        IMapVisBuildPyramid(0);
        for (unsigned level = 1; level < MAP_VIS_LEVELS; ++level) {
            const uint32_t * words = IMapVisGetLevel(0, level);
            const unsigned size = MAP_CX >> level;
            for (unsigned y = 0; y < size; ++y) {
                for (unsigned x = 0; x < size; ++x) {
                    bool any = false;
                    const unsigned span = 1u << level;
                    for (unsigned v = 0; v < span && !any; ++v)
                        for (unsigned u = 0; u < span && !any; ++u)
                            any = Bit(level0, 0, x * span + u, y * span + v);
                    ASSERT_EQ(Bit(words, level, x, y), any) << level << ":" << x << "," << y;
                }
                // The padding past the row's cells stays clear.
                for (unsigned x = size; x < MapVisRowWords(level) * 32; ++x)
                    ASSERT_FALSE(Bit(words, level, x, y));
            }
        }
        // From above every height, the whole map is in view.
        Update(x, y, -1e6f, -200);
        for (unsigned v = 0; v < MAP_CY; ++v) {
            for (unsigned u = 0; u < MAP_CX; ++u) {
                if (IMapVisGetHeight(u, v, true) != -FLT_MAX) {
                    ASSERT_TRUE(Bit(IMapVisGetSweep(0), 0, u, v)) << u << "," << v;
                }
            }
        }
        MapDestroy();
    }
    MapVisSetAllVisible();
    const uint32_t * end = nullptr;
    const uint32_t * words = MapGetVisList(1, 4, &end);
    EXPECT_EQ(end - words, 25 * 1);
    EXPECT_EQ(words[24], 0xFFFFFFFFu);
}

TEST(MapVisData, ASpansMaskHoldsTheColumnsItCoversOnTheMap) {
    // Against the rule column by column: spans before, across, inside and
    // past the map's columns, empty and reversed ones.
    const int edges[] = { -100, -33, -32, -1, 0, 1, 5, 31, 32, 33, 63, 64, 65, 200, 383, 384, 399, 400, 401, 416, 500 };
    for (int first : edges) {
        for (int end : edges) {
            for (unsigned w = 0; w < MAP_CX_DWORDS; ++w) {
                uint32_t want = 0;
                for (unsigned b = 0; b < 32; ++b) {
                    const int col = (int)(w * 32 + b);
                    if (col >= first && col < end && col < (int)MAP_CX)
                        want |= 1u << b;
                }
                ASSERT_EQ(IMapVisSpanMask(first, end, w), want) << first << ".." << end << " word " << w;
            }
        }
    }
}

TEST(MapVisData, RunCodesMustMakeExactly256Cells) {
    uint8_t heights[256];
    for (unsigned i = 0; i < 256; ++i)
        heights[i] = (uint8_t)(i < 100 ? 0 : i < 200 ? 3
                                                     : i);
    const MapBytes exact = MapWriteVisCode(heights);
    // One cell short (the last single byte gone), one cell over.
    const MapBytes shortCode(exact.begin(), exact.begin() + (exact.size() - 1));
    MapBytes longCode = shortCode;
    longCode.insert(longCode.end(), { 254, 1 });
    MapParams params = {};
    params.rect = { 0, 0, 6144, 3072 };
    const MapBytes chunk = MapWriteVisData(100, { { -1000, -10, exact }, { 0, 0, {} } });
    CLogCapture log;
    MapVisData * vis = MapVisDataImport(params, (unsigned)chunk.size(), chunk.data());
    ASSERT_TRUE(vis);
    float out[256];
    for (float & h : out)
        h = -1020;
    MapVisDataGetChunkHeights(vis, 0, 0, out);
    EXPECT_EQ(out[0], -1020.0f);
    EXPECT_EQ(out[150], -1030.0f);
    EXPECT_EQ(out[255], -3550.0f);
    // The chunk with offset -1 leaves the heights alone.
    for (float & h : out)
        h = 5;
    MapVisDataGetChunkHeights(vis, 1, 0, out);
    EXPECT_EQ(out[150], 5.0f);
    MapVisDataFree(vis);
    EXPECT_FALSE(log.Contains("dropped"));
    for (const MapBytes & bad : { shortCode, longCode }) {
        const MapBytes c = MapWriteVisData(100, { { 0, 1, bad }, { 0, 0, {} } });
        vis = MapVisDataImport(params, (unsigned)c.size(), c.data());
        ASSERT_TRUE(vis);
        for (float & h : out)
            h = 5;
        MapVisDataGetChunkHeights(vis, 0, 0, out);
        EXPECT_EQ(out[150], 5.0f);
        MapVisDataFree(vis);
    }
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "VisData: heights of 1 corrupt chunks dropped"), 2);
    // A blob too small for the offsets of the map's chunks: no record.
    const MapBytes few = MapWriteVisData(100, {});
    EXPECT_FALSE(MapVisDataImport(params, (unsigned)few.size(), few.data()));
    MapVisSetHeightOffset(240);
}
