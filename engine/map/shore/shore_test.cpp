#include "engine/map/shore/shore.h"

#include "engine/map/map.h"
#include "engine/map/mapvistest.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"
#include "base/rtl/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct ChainDesc {
    uint32_t flags;
    float height, opacity, rate;
    std::vector<MathVec2> points;
    uint32_t texture;
};

template <class T>
void Put (std::vector<uint8_t> * out, T value) {
    const uint8_t * p = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), p, p + sizeof(T));
}

std::vector<uint8_t> Chunk (const std::vector<ChainDesc> & chains, uint32_t version = SHORE_VERSION) {
    std::vector<uint8_t> c;
    Put(&c, SHORE_SIGNATURE);
    Put(&c, version);
    Put(&c, (uint32_t)chains.size());
    for (const ChainDesc & d : chains) {
        Put(&c, d.flags);
        Put(&c, d.height);
        Put(&c, d.opacity);
        Put(&c, d.rate);
        Put(&c, (uint32_t)d.points.size());
        for (const MathVec2 & p : d.points) {
            Put(&c, p.x);
            Put(&c, p.y);
        }
        Put(&c, d.texture);
    }
    Put<uint8_t>(&c, 255);
    Put<uint32_t>(&c, 0);
    return c;
}

const wchar_t NAMES[] = L"surf.tex\0foam.tex\0";
const MathRect SMALL = { 0, 0, 30720, 30720 };
const MathRect LARGE = { 0, 0, 61440, 61440 };

// A chain straight along x through every chunk column: its bounds have no
// height, and the cells it crosses still get its strip.
ChainDesc Across (float y, float x1) {
    ChainDesc d = { 0, 10, 0.8f, 0.5f, {}, 0 };
    for (float x = 100; x < x1; x += 1000)
        d.points.push_back({ x, y });
    return d;
}

class ShoreTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetDefault(m_device);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(m_device);
    }
    void TearDown () override {
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        GrRecordReset();
    }
};

Shores * Import (const MathRect & rect, const std::vector<uint8_t> & c) {
    return ShoreDataImport(rect, (unsigned)c.size(), c.data(), NAMES);
}

std::vector<int32_t> Window (const Shores * s) {
    return { s->window[0], s->window[1], s->window[2], s->window[3] };
}

} // namespace

TEST(Shore, ImportAcceptsSoundChainsAndRefusesCorruptOnes) {
    CLogCapture log;
    const ChainDesc good = { 1, 10, 0.5f, 0.25f, { { 0, 0 }, { 100, 0 }, { 100, 100 } }, 1 };
    Shores * shore = Import(SMALL, Chunk({ good, { 0, 5, 1, 0, { { 5, 5 } }, 0 } }));
    ASSERT_TRUE(shore);
    // The one-point chain makes no strip and is dropped.
    ASSERT_EQ(shore->chains.Count(), 1u);
    EXPECT_STREQ(shore->chains.Ptr()[0]->texture, L"foam.tex");
    EXPECT_TRUE(shore->chains.Ptr()[0]->loop);
    EXPECT_EQ(shore->chains.Ptr()[0]->bounds.x1, 100);
    ShoreDestroy(shore);
    ChainDesc opaque = good;
    opaque.opacity = 1.5f;
    ChainDesc texture = good;
    texture.texture = 2;
    std::vector<uint8_t> signature = Chunk({ good });
    signature[0] ^= 1;
    const std::vector<std::vector<uint8_t>> bad = { Chunk({ opaque }), Chunk({ texture }), Chunk({ good }, 2), signature };
    for (const auto & c : bad)
        EXPECT_EQ(Import(SMALL, c), nullptr);
    // Every truncation and seeded byte flips: refused or loaded, no fault.
    const std::vector<uint8_t> whole = Chunk({ good, Across(500, 9000) });
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_EQ(ShoreDataImport(SMALL, (unsigned)n, whole.data(), NAMES), nullptr) << n;
    TRandom random;
    RandomSeed(&random, 3);
    for (unsigned k = 0; k < 1000; ++k) {
        std::vector<uint8_t> f = whole;
        f[RandomNext(&random) % f.size()] ^= (uint8_t)(1u << (RandomNext(&random) % 8));
        ShoreDestroy(Import(SMALL, f));
    }
}

TEST(Shore, StripsFadeAtOpenEnds) {
    const std::vector<MathVec2> points = { { 100, 100 }, { 300, 120 }, { 500, 180 }, { 700, 160 }, { 900, 100 } };
    const MathRect cell = { 0, 0, 3072, 3072 };
    TArray<ShoreVertex> v;
    TArray<uint16_t> idx;
    struct Case {
        bool loop;
        unsigned vertices;
        unsigned fadedInner;
    };
    for (const Case & c : { Case{ false, 10, 2 }, Case{ true, 12, 0 } }) {
        ASSERT_TRUE(ShoreBuildStrip(cell, 5, points.data(), 10, c.loop, 128, 112, 1, &v, &idx));
        EXPECT_EQ(v.Count(), c.vertices) << c.loop;
        unsigned faded = 0, outer = 0;
        for (const ShoreVertex & x : v) {
            if (x.z == 9)
                faded += (x.color >> 24) == 0;
            else
                outer += x.z == 4.5f && (x.color >> 24) == 0;
        }
        EXPECT_EQ(faded, c.fadedInner) << c.loop;
        EXPECT_EQ(outer, c.vertices / 2) << c.loop;
        EXPECT_EQ(idx.Count(), (c.vertices / 2 - 1) * 6) << c.loop;
        // The strip is 96 units wide for a texture 112 high.
        const ShoreVertex & first = v.Ptr()[0];
        const ShoreVertex & second = v.Ptr()[1];
        EXPECT_NEAR(std::hypot(first.x - second.x, first.y - second.y), 96, 0.5f);
    }
    // A chain of one point makes nothing; segments outside the cell none.
    EXPECT_FALSE(ShoreBuildStrip(cell, 1, points.data(), 10, false, 128, 112, 1, &v, &idx));
    ASSERT_TRUE(ShoreBuildStrip({ 5000, 5000, 6000, 6000 }, 5, points.data(), 10, false, 128, 112, 1, &v, &idx));
    EXPECT_EQ(v.Count(), 0u);
}

TEST(Shore, AStripEndsBeforeItsIndicesWrap) {
    // 40000 points in one cell would need 80002 vertices.
    std::vector<MathVec2> points;
    for (unsigned i = 0; i < 40000; ++i)
        points.push_back({ 10 + (float)(i % 200) * 10, 10 + (float)(i / 200) * 10 });
    TArray<ShoreVertex> v;
    TArray<uint16_t> idx;
    CLogCapture log;
    ASSERT_TRUE(ShoreBuildStrip({ 0, 0, 3072, 3072 }, (unsigned)points.size(), points.data(), 10, false, 128, 112, 1, &v, &idx));
    EXPECT_LE(v.Count(), SHORE_STRIP_VERTICES_MAX);
    EXPECT_GT(v.Count(), SHORE_STRIP_VERTICES_MAX - 8);
    for (uint16_t i : idx)
        ASSERT_LT(i, v.Count());
    EXPECT_TRUE(log.Contains("Shore strip exceeds"));
}

TEST(Shore, WavePhases) {
    const struct {
        float phase, alpha, v;
    } cases[] = { { 0, 0.5f, -1 }, { 0.5f, 0.9f, 0.0625f }, { 0.75f, 0.6364f, -0.0184f }, { 0.25f, 0.5016f, -0.2487f } };
    for (const auto & c : cases) {
        float alpha, v;
        ShoreWave(c.phase, &alpha, &v);
        EXPECT_NEAR(alpha, c.alpha, 1e-3f) << c.phase;
        EXPECT_NEAR(v, c.v, 1e-3f) << c.phase;
    }
}

TEST_F(ShoreTest, TheWindowFollowsTheCameraByChunks) {
    Shores * shore = Import(LARGE, Chunk({ Across(7 * 3072 + 1500, 61000) }));
    ASSERT_TRUE(shore);
    ShoreUpdate(shore, 0, 0, { 10, 10, 0 });
    EXPECT_EQ(Window(shore), (std::vector<int32_t>{ 0, 0, 5, 5 }));
    ShoreUpdate(shore, 0, 0, { 7 * 3072 + 10, 7 * 3072 + 10, 0 });
    EXPECT_EQ(Window(shore), (std::vector<int32_t>{ 2, 2, 12, 12 }));
    const HGrModel kept = shore->grid[(5 - 2) + SHORE_GRID * (7 - 2)].model;
    ASSERT_TRUE(kept);
    EXPECT_TRUE(shore->grid[0 + SHORE_GRID * (7 - 2)].model);
    ShoreUpdate(shore, 0, 0, { 8 * 3072 + 10, 7 * 3072 + 10, 0 });
    EXPECT_EQ(Window(shore), (std::vector<int32_t>{ 3, 2, 13, 12 }));
    // Chunk 5 moved one slot left with its model; column 12 was built.
    EXPECT_EQ(shore->grid[(5 - 3) + SHORE_GRID * (7 - 2)].model, kept);
    EXPECT_TRUE(shore->grid[(12 - 3) + SHORE_GRID * (7 - 2)].model);
    EXPECT_FALSE(shore->grid[(12 - 3) + SHORE_GRID * (6 - 2)].model);
    // Each built cell the main view sees draws its model and the clone.
    // The camera's chunk is column 8, row 12 from the top of the 20-chunk
    // map; the strip's row 7 is mask row 12, its columns 3..12 bits 7..16.
    const uint32_t * end = nullptr;
    uint32_t * mask = IMapVisGetLevel(0, 4);
    ASSERT_EQ(MapGetVisList(0, 4, &end), mask);
    const std::vector<uint32_t> saved(mask, mask + (end - mask));
    ASSERT_GE(saved.size(), 25u);
    const struct {
        uint32_t row12, others;
        unsigned models;
    } cases[] = {
        { ~0u, ~0u, 20 },
        { ~0u & ~(1u << 9), ~0u, 18 }, // column 5 hidden
        { 0x1ff80u, 0, 20 }, // exactly bits 7..16
        { 0x1ff80u & ~(1u << 16), 0, 18 }, // column 12 hidden
        { 0, ~0u, 0 }, // the strip's row hidden
        { ~0x1ff80u, ~0u, 0 }, // only columns outside the window
    };
    for (const auto & c : cases) {
        for (unsigned r = 0; r < saved.size(); ++r)
            mask[r] = r == 12 ? c.row12 : c.others;
        TArray<HGrModel> list;
        list.ArrayAdd(nullptr);
        ShoreRender(shore, &list);
        EXPECT_EQ(list.Count(), 1 + c.models) << std::hex << c.row12;
        EXPECT_EQ(list.Ptr()[0], nullptr);
    }
    // Two chunks north of the strip, mask rows count down from the top:
    // the strip (camera row 10 from the top) is mask row 14, not row 10.
    ShoreUpdate(shore, 0, 0, { 8 * 3072 + 10, 9 * 3072 + 10, 0 });
    for (const unsigned row : { 14u, 10u }) {
        std::fill(mask, mask + saved.size(), 0u);
        mask[row] = ~0u;
        TArray<HGrModel> list;
        ShoreRender(shore, &list);
        EXPECT_EQ(list.Count(), row == 14 ? 20u : 0u) << row;
    }
    std::copy(saved.begin(), saved.end(), mask);
    ShoreUpdate(shore, 0, 0, { 8 * 3072 + 10, 7 * 3072 + 10, 0 });
    // The same camera costs nothing; animation runs.
    ShoreUpdate(shore, 0.5f, -20, { 8 * 3072 + 10, 7 * 3072 + 10, 0 });
    EXPECT_EQ(shore->clock, 0.5f);
    ShoreDestroy(shore);
    // In the middle of a large map the window is 10 x 10.
    shore = ShoreCreate(LARGE);
    ShoreUpdate(shore, 0, 0, { 30000, 30000, 0 });
    EXPECT_EQ(Window(shore), (std::vector<int32_t>{ 4, 4, 14, 14 }));
    ShoreDestroy(shore);
}

TEST(Shore, LightTintsTheShoreColour) {
    Shores * shore = ShoreCreate(SMALL);
    const uint8_t diffuse[3] = { 255, 128, 0 };
    const uint8_t ambient[3] = { 0, 51, 255 };
    ShoreSetLight(shore, { 0, 0, 0.5f }, diffuse, 1, ambient, 0.2f);
    EXPECT_EQ(shore->color[0], 127);
    EXPECT_EQ(shore->color[1], 74);
    EXPECT_EQ(shore->color[2], 51);
    ShoreDestroy(shore);
}

// The strips' pass material is tried on the device once and, taken, used
// for every later cell untried; a shore whose try failed keeps to the layer
// material, its cells built all the same.
TEST_F(ShoreTest, ThePassMaterialIsTriedOnceOnTheDevice) {
    for (const uint32_t failed : { 0u, 1u }) {
        SCOPED_TRACE(failed);
        Shores * shore = Import(LARGE, Chunk({ Across(7 * 3072 + 1500, 61000) }));
        ASSERT_TRUE(shore);
        EXPECT_EQ(shore->materialFlags, SHORE_MATERIAL_TEST);
        if (failed)
            shore->materialFlags = 0;
        ShoreUpdate(shore, 0, 0, { 7 * 3072 + 10, 7 * 3072 + 10, 0 });
        const uint32_t expected = failed ? 0 : SHORE_MATERIAL_PASSES;
        EXPECT_EQ(shore->materialFlags, expected);
        EXPECT_TRUE(shore->grid[(5 - 2) + SHORE_GRID * (7 - 2)].model);
        ShoreUpdate(shore, 0, 0, { 8 * 3072 + 10, 7 * 3072 + 10, 0 });
        EXPECT_EQ(shore->materialFlags, expected);
        EXPECT_TRUE(shore->grid[(12 - 3) + SHORE_GRID * (7 - 2)].model);
        ShoreDestroy(shore);
    }
}
