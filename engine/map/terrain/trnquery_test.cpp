#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/writer/trnwriter.h"

#include "engine/map/services/msprogress.h"

#include "engine/gr/grgeo.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

void SetHeight (ITerrain::Terrain * terrain, unsigned x, unsigned y, float z) {
    *static_cast<float *>(TileGridAt(terrain->mapMgr.heights, x, y, 4)) = z;
}

// Every vertex at f(x, y) of its world position, with the chunk bounds.
template <typename F>
void Shape (ITerrain::Terrain * terrain, F f) {
    for (unsigned y = 0; y <= terrain->dims[1]; ++y)
        for (unsigned x = 0; x <= terrain->dims[0]; ++x)
            SetHeight(terrain, x, y, f(terrain->mapRect.x0 + (float)x * 96, terrain->mapRect.y1 - (float)y * 96));
    TerrainMapComputeBounds(&terrain->mapMgr);
}

// A seeded rough terrain of the test writer, imported.
ITerrain::Terrain * Rough (uint32_t seed, uint32_t w, uint32_t h, uint32_t flags = 0) {
    const TrnWriterTerrain t = TrnWriterMake(seed, w, h, false);
    const std::vector<uint8_t> bloated = TrnWriterWriteBloated(t);
    float rect[4];
    TrnWriterRect(t, rect);
    MsProgress progress;
    return TerrainDataImport({ rect[0], rect[1], rect[2], rect[3] }, flags, (unsigned)bloated.size(), bloated.data(), L"\0", &progress);
}

void ExpectVec (const MathVec3 & v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

// The smallest parameter at which the segment enters any cell triangle from
// above, over every triangle of the terrain (in doubles).
bool BruteHit (ITerrain::Terrain * terrain, const MathVec3 & s, const MathVec3 & e, double * best) {
    *best = INFINITY;
    const double d[3] = { (double)e.x - s.x, (double)e.y - s.y, (double)e.z - s.z };
    const auto tri = [&] (const double a[3], const double b[3], const double c[3]) {
        const double e1[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
        const double e2[3] = { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
        const double n[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
        const double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        if (nd == 0.0)
            return;
        const double so[3] = { s.x - a[0], s.y - a[1], s.z - a[2] };
        const double t = -(n[0] * so[0] + n[1] * so[1] + n[2] * so[2]) / nd;
        if (t < 0.0 || t > 1.0)
            return;
        // Barycentric test of the projected point.
        const double px = s.x + t * d[0] - a[0];
        const double py = s.y + t * d[1] - a[1];
        const double det = e1[0] * e2[1] - e1[1] * e2[0];
        const double u = (px * e2[1] - py * e2[0]) / det;
        const double v = (e1[0] * py - e1[1] * px) / det;
        if (u >= -1e-9 && v >= -1e-9 && u + v <= 1.0 + 1e-9)
            *best = std::min(*best, t);
    };
    const ITerrain::MapMgr & map = terrain->mapMgr;
    for (unsigned row = 0; row < terrain->dims[1]; ++row) {
        for (unsigned col = 0; col < terrain->dims[0]; ++col) {
            const double x0 = terrain->mapRect.x0 + col * 96.0;
            const double top = terrain->mapRect.y1 - row * 96.0;
            const double tl[3] = { x0, top, TerrainMapHeight(map, col, row) };
            const double tr[3] = { x0 + 96, top, TerrainMapHeight(map, col + 1, row) };
            const double bl[3] = { x0, top - 96, TerrainMapHeight(map, col, row + 1) };
            const double br[3] = { x0 + 96, top - 96, TerrainMapHeight(map, col + 1, row + 1) };
            tri(tl, tr, bl);
            tri(br, tr, bl);
        }
    }
    return *best <= 1.0;
}

} // namespace

TEST(TerrainBasic, ElementSizes) {
    MathVec2 size;
    TerrainGetElementSize(&size, 0);
    EXPECT_EQ(size.x, 3072.0f);
    EXPECT_EQ(size.y, 3072.0f);
    TerrainGetElementSize(&size, 1);
    EXPECT_EQ(size.x, 96.0f);
    EXPECT_EQ(size.y, 96.0f);
}

TEST(TerrainBasic, NearestVertex) {
    ITerrain::Terrain * terrain = TerrainCreate({ 1000, -2000, 1000 + 6144, -2000 + 3072 }, 0);
    ASSERT_NE(terrain, nullptr);
    struct Case {
        float e; // east of the left edge
        float s; // south of the top edge
        bool found;
        uint32_t col;
        uint32_t row;
    };
    const Case cases[] = {
        { -48.0f, 0.0f, true, 0, 0 },
        { -48.5f, 0.0f, false, 0, 0 },
        { 0.0f, -48.0f, true, 0, 0 },
        { 0.0f, -49.0f, false, 0, 0 },
        { 47.0f, 49.0f, true, 0, 1 },
        { 6144.0f + 47.0f, 3072.0f, true, 64, 32 },
        { 6144.0f + 48.0f, 10.0f, false, 0, 0 },
        { 10.0f, 3072.0f + 48.0f, false, 0, 0 },
        { NAN, 10.0f, false, 0, 0 },
        { 10.0f, INFINITY, false, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.e << ", " << c.s);
        uint32_t coord[2] = { 77, 77 };
        ASSERT_EQ(TerrainGetNearestVertex(terrain, { 1000 + c.e, -2000 + 3072 - c.s }, coord), c.found);
        if (c.found) {
            EXPECT_EQ(coord[0], c.col);
            EXPECT_EQ(coord[1], c.row);
        }
    }
    TerrainDestroy(terrain);
}

TEST(TerrainBasic, VertexRect) {
    // 64 x 64 cells from (0, 0); rows count down from y = 6144.
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 6144, 6144 }, 0);
    ASSERT_NE(terrain, nullptr);
    struct Case {
        MapRect rect;
        unsigned alignment;
        bool some;
        TerrainVertexRect expect;
        uint32_t centre[2];
        uint32_t counts[2];
    };
    const Case cases[] = {
        // Centre (1000, 5000) snaps to (960, 4992); half sizes 200 and 100.
        { { 800, 4900, 1200, 5100 }, 1, true, { 8, 11, 13, 14 }, { 10, 12 }, { 5, 3 } },
        { { 800, 4900, 1200, 5100 }, 4, true, { 8, 8, 16, 16 }, { 10, 12 }, { 5, 3 } },
        { { 800, 4900, 1200, 5100 }, 8, true, { 8, 8, 16, 16 }, { 10, 12 }, { 5, 3 } },
        // Clipped at the terrain's top-left corner, and aligned to its end.
        { { -500, 5900, 300, 6400 }, 1, true, { 0, 0, 4, 4 }, { 0, 0 }, { 9, 7 } },
        { { 6000, 100, 7000, 200 }, 16, true, { 48, 48, 64, 64 }, { 64, 62 }, { 11, 3 } },
        // Wholly outside.
        { { 7000, 100, 8000, 200 }, 1, false, {}, { 64, 62 }, { 11, 3 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x0 << ", " << c.rect.y0 << " / " << c.alignment);
        TerrainVertexRect r = {};
        uint32_t centre[2] = {};
        uint32_t counts[2] = {};
        ASSERT_EQ(TerrainGetVertexRect(terrain, c.rect, c.alignment, &r, centre, counts), c.some);
        EXPECT_EQ(centre[0], c.centre[0]);
        EXPECT_EQ(centre[1], c.centre[1]);
        EXPECT_EQ(counts[0], c.counts[0]);
        EXPECT_EQ(counts[1], c.counts[1]);
        if (!c.some)
            continue;
        EXPECT_EQ(r.x0, c.expect.x0);
        EXPECT_EQ(r.y0, c.expect.y0);
        EXPECT_EQ(r.x1, c.expect.x1);
        EXPECT_EQ(r.y1, c.expect.y1);
        EXPECT_EQ(r.x0 % c.alignment, 0u);
        EXPECT_EQ(r.y0 % c.alignment, 0u);
    }
    // Rectangles from outside that are inverted or not finite are refused.
    for (const MapRect & bad : { MapRect{ 10, 10, 5, 20 }, MapRect{ NAN, 0, 10, 10 }, MapRect{ 0, 0, INFINITY, 10 }, MapRect{ -INFINITY, 0, 10, 10 } }) {
        TerrainVertexRect r = { 1, 1, 1, 1 };
        EXPECT_FALSE(TerrainGetVertexRect(terrain, bad, 1, &r, nullptr, nullptr));
    }
    TerrainDestroy(terrain);
}

TEST(TerrainNormal, PlanesAndTheDiagonal) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 3072, 3072 }, 0);
    ASSERT_NE(terrain, nullptr);
    const float s = 1.0f / std::sqrt(2.0f);
    struct Case {
        float dzdx;
        float dzdy;
        double nx, ny, nz;
    };
    const Case planes[] = {
        { 0, 0, 0, 0, -1 },
        { 1, 0, s, 0, -s },
        { 0, 1, 0, s, -s },
        { -1, 0, -s, 0, -s },
    };
    for (const Case & c : planes) {
        SCOPED_TRACE(testing::Message() << c.dzdx << ", " << c.dzdy);
        Shape(terrain, [&] (float x, float y) { return -500.0f + c.dzdx * x + c.dzdy * y; });
        for (const MathVec2 p : { MathVec2{ 500, 500 }, MathVec2{ 1000.5f, 2000.25f }, MathVec2{ 0, 3072 }, MathVec2{ 3072, 0 } }) {
            MathVec3 n;
            TerrainQueryNormal(terrain, p, &n);
            ExpectVec(n, c.nx, c.ny, c.nz);
        }
        MathVec3 n;
        TerrainQueryNormalCircle(terrain, { 1500, 1500, 400 }, &n);
        ExpectVec(n, c.nx, c.ny, c.nz);
    }
    // One cell whose top-left triangle is flat and whose bottom-right corner
    // is raised by 96: the point just above the diagonal is flat, just below
    // it tilts.
    Shape(terrain, [] (float, float) { return 0.0f; });
    SetHeight(terrain, 6, 6, -96.0f);
    const float x0 = 5 * 96;
    const float top = 3072 - 5 * 96;
    MathVec3 n;
    TerrainQueryNormal(terrain, { x0 + 47.9f, top - 47.9f }, &n);
    ExpectVec(n, 0, 0, -1);
    TerrainQueryNormal(terrain, { x0 + 48.1f, top - 48.1f }, &n);
    const float r = 1.0f / std::sqrt(3.0f);
    ExpectVec(n, -r, r, -r);
    TerrainDestroy(terrain);
}

TEST(TerrainNormal, CircleBelowACellIsThePointNormal) {
    ITerrain::Terrain * terrain = Rough(11, 64, 64);
    ASSERT_NE(terrain, nullptr);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0.0f, 6144.0f);
    for (unsigned i = 0; i < 50; ++i) {
        const float x = pos(rng);
        const float y = pos(rng);
        MathVec3 point, circle;
        TerrainQueryNormal(terrain, { x, y }, &point);
        for (float radius : { 95.0f, 0.0f, -3.0f, NAN }) {
            TerrainQueryNormalCircle(terrain, { x, y, radius }, &circle);
            EXPECT_EQ(circle.x, point.x);
            EXPECT_EQ(circle.y, point.y);
            EXPECT_EQ(circle.z, point.z);
        }
        // A wide circle averages to a unit normal that faces up.
        TerrainQueryNormalCircle(terrain, { x, y, 700.0f }, &circle);
        EXPECT_NEAR(MathDot3(circle, circle), 1.0f, 1e-5);
        EXPECT_LT(circle.z, 0.0f);
    }
    TerrainDestroy(terrain);
}

TEST(TerrainNormal, OffTheTerrainIsFlat) {
    ITerrain::Terrain * terrain = Rough(12, 32, 32);
    ASSERT_NE(terrain, nullptr);
    const MathVec2 points[] = { { -1, 100 }, { 100, 3073 }, { 3072.5f, 5 }, { NAN, 5 }, { 5, INFINITY }, { -1e30f, 1e30f } };
    for (const MathVec2 & p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        MathVec3 n = {};
        TerrainQueryNormal(terrain, p, &n);
        ExpectVec(n, 0, 0, -1);
    }
    const TerrainCircle circles[] = { { -300, 100, 200 }, { 100, 3300, 200 }, { 3400, 5, 200 }, { NAN, 5, 200 }, { 5, -INFINITY, 200 }, { -1e30f, 5, 1e29f } };
    for (const TerrainCircle & c : circles) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
        MathVec3 n = {};
        TerrainQueryNormalCircle(terrain, c, &n);
        ExpectVec(n, 0, 0, -1);
    }
    // A circle over the whole terrain, or of infinite radius, still answers a
    // unit normal.
    for (float radius : { 1e6f, INFINITY }) {
        MathVec3 n = {};
        TerrainQueryNormalCircle(terrain, { 1500, 1500, radius }, &n);
        EXPECT_NEAR(MathDot3(n, n), 1.0f, 1e-5);
    }
    TerrainDestroy(terrain);
}

TEST(TerrainIntersect, SegmentsAgainstEveryTriangle) {
    ITerrain::Terrain * terrain = Rough(21, 96, 64);
    ASSERT_NE(terrain, nullptr);
    float zMin = INFINITY, zMax = -INFINITY;
    for (unsigned y = 0; y <= terrain->dims[1]; ++y)
        for (unsigned x = 0; x <= terrain->dims[0]; ++x) {
            zMin = std::min(zMin, TerrainMapHeight(terrain->mapMgr, x, y));
            zMax = std::max(zMax, TerrainMapHeight(terrain->mapMgr, x, y));
        }
    ASSERT_LT(zMin, zMax);
    const MapRect & rect = terrain->mapRect;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> px(rect.x0 - 500, rect.x1 + 500);
    std::uniform_real_distribution<float> py(rect.y0 - 500, rect.y1 + 500);
    std::uniform_real_distribution<float> reach(-4000, 4000);
    std::uniform_real_distribution<float> pz(zMin - 300, zMax + 300);
    unsigned hits = 0;
    for (unsigned i = 0; i < 300; ++i) {
        const MathVec3 s = { px(rng), py(rng), zMin - 50 - (float)(i % 7) * 40 };
        MathVec3 e = { s.x + reach(rng), s.y + reach(rng), pz(rng) };
        if (i % 10 == 0)
            e = { s.x, s.y, zMax + 10 }; // straight down
        SCOPED_TRACE(testing::Message() << i << ": " << s.x << ", " << s.y << ", " << s.z << " to " << e.x << ", " << e.y << ", " << e.z);
        double expect;
        const bool brute = BruteHit(terrain, s, e, &expect);
        float fraction = -1;
        ASSERT_EQ(TerrainIntersectSegment(terrain, s, e, &fraction), brute);
        if (!brute) {
            EXPECT_EQ(fraction, 0.0f);
            continue;
        }
        ++hits;
        const double length = std::sqrt(MathDot3(MathSub3(e, s), MathSub3(e, s)));
        EXPECT_NEAR(fraction * length, expect * length, 0.5);
        // The same as a ray.
        MathVec3 dir = MathSub3(e, s);
        dir = MathScale3(dir, 1.0f / (float)length);
        float distance = (float)length;
        ASSERT_TRUE(TerrainIntersectRay(terrain, s, dir, &distance));
        EXPECT_NEAR(distance, expect * length, 0.5);
    }
    EXPECT_GT(hits, 50u);
    TerrainDestroy(terrain);
}

TEST(TerrainIntersect, RaysOverFlatGround) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 6144, 6144 }, 0);
    ASSERT_NE(terrain, nullptr);
    Shape(terrain, [] (float, float) { return -100.0f; });
    struct Case {
        MathVec3 start;
        MathVec3 direction;
        float distance;
        bool hit;
        float result; // the distance after the call
    };
    const float s = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        { { 500, 500, -1000 }, { 0, 0, 1 }, 5000, true, 900 },
        { { 500, 500, -1000 }, { 0, 0, 1 }, 800, false, 800 },
        // Upwards, from below the ground or above it, never hits.
        { { 500, 500, 50 }, { 0, 0, -1 }, 5000, false, 5000 },
        { { 500, 500, -1000 }, { 0, 0, -1 }, 5000, false, 5000 },
        { { 1000, 1000, -1100 }, { s, 0, s }, 5000, true, 1000 * std::sqrt(2.0f) },
        // Across a chunk border.
        { { 3000, 1000, -1100 }, { s, 0, s }, 5000, true, 1000 * std::sqrt(2.0f) },
        // Cut at 40000: the ground at 40400 is out of reach, at 38900 not.
        { { 500, 500, -40500 }, { 0, 0, 1 }, 1e6f, false, 40000 },
        { { 500, 500, -39000 }, { 0, 0, 1 }, 1e6f, true, 38900 },
        { { 500, 500, -39000 }, { 0, 0, 1 }, NAN, true, 38900 },
        { { 500, 500, -1000 }, { 0, 0, 1 }, -5, false, -5 },
        // Not finite, or off the terrain.
        { { NAN, 500, -1000 }, { 0, 0, 1 }, 5000, false, 5000 },
        { { 500, 500, -1000 }, { 0, INFINITY, 1 }, 5000, false, 5000 },
        { { -500, 500, -1000 }, { 0, 0, 1 }, 5000, false, 5000 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << ", " << c.start.z << " dir z " << c.direction.z << " d " << c.distance);
        float distance = c.distance;
        ASSERT_EQ(TerrainIntersectRay(terrain, c.start, c.direction, &distance), c.hit);
        EXPECT_NEAR(distance, c.result, 0.05);
    }
    TerrainDestroy(terrain);
}

TEST(TerrainIntersect, TheZeroPlane) {
    // Ground at 100 lies below z = 0; with the flag the plane is hit first.
    for (uint32_t flags : { 0u, TERRAIN_FLAG_ZERO_CLAMP }) {
        SCOPED_TRACE(flags);
        ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 3072, 3072 }, flags);
        ASSERT_NE(terrain, nullptr);
        Shape(terrain, [] (float, float) { return 100.0f; });
        float fraction = -1;
        ASSERT_TRUE(TerrainIntersectSegment(terrain, { 500, 500, -500 }, { 500, 500, 500 }, &fraction));
        EXPECT_NEAR(fraction, flags ? 0.5f : 0.6f, 1e-5);
        // Ending between the plane and the ground.
        fraction = -1;
        EXPECT_EQ(TerrainIntersectSegment(terrain, { 500, 500, -500 }, { 500, 500, 50 }, &fraction), flags != 0);
        EXPECT_NEAR(fraction, flags ? 500.0f / 550.0f : 0.0f, 1e-5);
        // Coming up through the plane never hits it.
        EXPECT_FALSE(TerrainIntersectSegment(terrain, { 500, 500, 50 }, { 500, 500, -500 }, &fraction));
        // The plane's hit counts only over the terrain.
        EXPECT_FALSE(TerrainIntersectSegment(terrain, { -500, 500, -500 }, { -400, 500, 50 }, &fraction));
        TerrainDestroy(terrain);
    }
}

TEST(TerrainLine, FollowsTheDrawnMesh) {
    const float extent = 4 * TERRAIN_CHUNK_DIMS;
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, extent, extent }, 0);
    ASSERT_NE(terrain, nullptr);
    for (unsigned y = 0; y <= 128; ++y)
        for (unsigned x = 0; x <= 128; ++x)
            SetHeight(terrain, x, y, 200.0f * std::sin((float)x * 0.21f) * std::cos((float)y * 0.13f));
    TerrainMapComputeBounds(&terrain->mapMgr);
    TerrainSetViewRange(terrain, 9216.0f);
    // The camera low over chunk (0, 0): near detail there, coarse far away.
    const MathVec3 camera = { 1536, extent - 1536, -400 };
    for (unsigned i = 0; i < 40; ++i) {
        TerrainUpdate(terrain, camera, {}, true);
        TerrainFlushTasks(terrain);
    }
    for (uint32_t cx = 0; cx < 4; ++cx) {
        const ITerrain::Chunk * chunk = TerrainChunkGet(terrain, cx, 0);
        ASSERT_NE(chunk, nullptr);
        ASSERT_TRUE(chunk->flags & CHUNK_FLAG_BUILT) << cx;
    }
    // The chunk under the camera is drawn finer than the far one.
    EXPECT_GT(TerrainChunkGet(terrain, 0, 0)->leaves.Count(), TerrainChunkGet(terrain, 3, 0)->leaves.Count());
    struct Case {
        MathVec3 start;
        MathVec3 end;
    };
    const Case cases[] = {
        { { 1000, extent - 1000, 0 }, { 11000, extent - 2500, 0 } },
        { { 11900, extent - 100, 0 }, { 200, extent - 3000, 0 } },
        { { 500, extent - 3072, 0 }, { 11000, extent - 3072, 0 } }, // along a chunk border
        { { -2000, extent - 700, 0 }, { 20000, extent - 700, 0 } }, // clipped at both ends
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << ", " << c.start.y << " to " << c.end.x << ", " << c.end.y);
        TArray<MathVec3> line;
        ASSERT_TRUE(TerrainQueryLine(terrain, c.start, c.end, &line));
        ASSERT_GT(line.Count(), 8u);
        // The walk gave its scratch stack back: it can be taken again.
        void * stack = TerrainStackAcquire(0);
        EXPECT_NE(stack, nullptr);
        TerrainStackRelease(0);
        const MathVec3 d = MathSub3(c.end, c.start);
        const float d2 = d.x * d.x + d.y * d.y;
        float last = -1.0f;
        for (unsigned i = 0; i < line.Count(); ++i) {
            const MathVec3 & v = line[i];
            // On the line, in order, inside the terrain.
            const float u = ((v.x - c.start.x) * d.x + (v.y - c.start.y) * d.y) / d2;
            EXPECT_NEAR(std::fabs((v.x - c.start.x) * d.y - (v.y - c.start.y) * d.x) / std::sqrt(d2), 0.0f, 0.05f) << i;
            EXPECT_GE(u, last - 1e-5f) << i;
            last = u;
            EXPECT_TRUE(v.x >= -0.01f && v.x <= extent + 0.01f && v.y >= -0.01f && v.y <= extent + 0.01f) << i;
            // The profile is straight between its vertices, as the drawn
            // triangles are.
            float z;
            ASSERT_TRUE(TerrainQueryMeshAltitude(terrain, { v.x, v.y, 0.0f }, &z));
            EXPECT_NEAR(v.z, z, 1.0f) << i;
            if (i + 1 < line.Count()) {
                const MathVec3 & w = line[i + 1];
                ASSERT_TRUE(TerrainQueryMeshAltitude(terrain, { (v.x + w.x) / 2, (v.y + w.y) / 2, 0.0f }, &z));
                EXPECT_NEAR((v.z + w.z) / 2, z, 1.0f) << i << ": " << v.x << ", " << v.y << ", " << v.z << " to " << w.x << ", " << w.y << ", " << w.z;
            }
        }
    }
    TerrainDestroy(terrain);
}

TEST(TerrainLine, AMissIsTwoVerticesAtZero) {
    ITerrain::Terrain * terrain = Rough(31, 32, 32);
    ASSERT_NE(terrain, nullptr);
    struct Case {
        MathVec3 start;
        MathVec3 end;
        bool ran;
    };
    const Case cases[] = {
        { { -500, 100, -50 }, { -100, 3000, 70 }, false },
        { { 100, 4000, 0 }, { 3000, 3500, 0 }, false },
        { { NAN, 100, 0 }, { 300, 300, 0 }, false },
        { { 100, 100, 0 }, { INFINITY, 300, 0 }, false },
        // Over the terrain without chunk records the walk runs but has one
        // vertex only.
        { { 100, 100, 0 }, { 3000, 2000, 0 }, true },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << ", " << c.start.y);
        TArray<MathVec3> line;
        EXPECT_EQ(TerrainQueryLine(terrain, c.start, c.end, &line), c.ran);
        ASSERT_EQ(line.Count(), 2u);
        EXPECT_EQ(std::memcmp(&line[0], &c.start, 8), 0);
        EXPECT_EQ(line[0].z, 0.0f);
        EXPECT_EQ(std::memcmp(&line[1], &c.end, 8), 0);
        EXPECT_EQ(line[1].z, 0.0f);
    }
    TerrainDestroy(terrain);
}

namespace {

struct Decal {
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0;
    int changed = -1;
};

unsigned Vertices (HGrGeoset geoset) {
    return geoset ? IGrGeosetGetIndexCount(IGrGeosetFromHandle(geoset)) : 0;
}

} // namespace

TEST(TerrainGather, DecalsKeepTheirGeosetOverUnchangedGround) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 8 * TERRAIN_CHUNK_DIMS, 8 * TERRAIN_CHUNK_DIMS }, 0);
    ASSERT_NE(terrain, nullptr);
    Shape(terrain, [] (float x, float y) { return 50.0f * std::sin(x * 0.01f) + y * 0.02f; });
    TerrainSetViewRange(terrain, 9216.0f); // radius 3
    const float top = terrain->mapRect.y1;
    TerrainUpdate(terrain, { 1536, top - 1536, -400 }, {}, true);
    TerrainFlushTasks(terrain);
    ASSERT_EQ(terrain->update->window[2], 4u); // chunks 0 to 3 of each row

    Decal d;
    const TerrainCircle circle = { 1000, top - 1000, 300 };
    TerrainGatherCircle(terrain, circle, &d.geoset, &d.checksum, &d.changed);
    ASSERT_NE(d.geoset, nullptr);
    EXPECT_EQ(d.changed, 1);
    EXPECT_NE(d.checksum, 0u);
    EXPECT_EQ(Vertices(d.geoset) % 3, 0u);
    // The same circle again: no change, the same geoset.
    const HGrGeoset first = d.geoset;
    const uint32_t sum = d.checksum;
    TerrainGatherCircle(terrain, circle, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(d.changed, 0);
    EXPECT_EQ(d.geoset, first);
    EXPECT_EQ(d.checksum, sum);
    // Moved: a new geoset.
    TerrainGatherCircle(terrain, { 1400, top - 1000, 300 }, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(d.changed, 1);
    EXPECT_NE(d.checksum, sum);
    ASSERT_NE(d.geoset, nullptr);
    // Radius 0, not a number, off the terrain, or outside the active window:
    // released, changed.
    const TerrainCircle empty[] = { { 1000, top - 1000, 0 }, { 1000, top - 1000, -5 }, { 1000, top - 1000, NAN }, { NAN, 100, 300 }, { -2000, 100, 300 }, { 7 * TERRAIN_CHUNK_DIMS, 1000, 300 } };
    for (const TerrainCircle & c : empty) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
        TerrainGatherCircle(terrain, { 1000, top - 1000, 300 }, &d.geoset, &d.checksum, &d.changed);
        ASSERT_NE(d.geoset, nullptr);
        TerrainGatherCircle(terrain, c, &d.geoset, &d.checksum, &d.changed);
        EXPECT_EQ(d.geoset, nullptr);
        EXPECT_EQ(d.checksum, 0u);
        EXPECT_EQ(d.changed, 1);
    }
    // Quads: one over the ground, one of either winding, and ones that miss.
    const MathVec2 quad[4] = { { 900, top - 900 }, { 1300, top - 950 }, { 1250, top - 1300 }, { 950, top - 1250 } };
    TerrainGatherQuad(terrain, quad, &d.geoset, &d.checksum, &d.changed);
    ASSERT_NE(d.geoset, nullptr);
    const uint32_t quadSum = d.checksum;
    const MathVec2 reversed[4] = { quad[3], quad[2], quad[1], quad[0] };
    TerrainGatherQuad(terrain, reversed, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(d.changed, 0);
    EXPECT_EQ(d.checksum, quadSum);
    const MathVec2 off[4] = { { -900, 100 }, { -500, 100 }, { -500, 400 }, { -900, 400 } };
    TerrainGatherQuad(terrain, off, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(d.geoset, nullptr);
    const MathVec2 bad[4] = { { 900, 900 }, { NAN, 950 }, { 1250, 1300 }, { 950, 1250 } };
    TerrainGatherQuad(terrain, quad, &d.geoset, &d.checksum, &d.changed);
    TerrainGatherQuad(terrain, bad, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(d.geoset, nullptr);
    // A small circle on the diagonal of a cell under the camera, where the
    // mesh is at full detail: the cell's two triangles.
    TerrainGatherCircle(terrain, { 1536 + 48, top - 1536 - 48, 10 }, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(Vertices(d.geoset), 6u);
    // A circle over more vertices than the geoset's indices hold keeps the
    // whole triangles that fit, and asking again changes nothing.
    TerrainGatherCircle(terrain, { 6000, top - 6000, 5000 }, &d.geoset, &d.checksum, &d.changed);
    ASSERT_NE(d.geoset, nullptr);
    EXPECT_EQ(Vertices(d.geoset), 16383u);
    TerrainGatherCircle(terrain, { 6000, top - 6000, 5000 }, &d.geoset, &d.checksum, &d.changed);
    EXPECT_EQ(d.changed, 0);
    HandleCloseSafe(d.geoset);
    TerrainDestroy(terrain);
}

TEST(TerrainBasic, AGridWalkListsTheCellsInTheOrderTheLineMeetsThem) {
    // A 4 x 4 grid of 10-unit cells from (0, 40) down to (40, 0), walked by
    // lines that meet the cells out of the grid's row order.
    const struct {
        MathVec3 s, d;
        unsigned cells;
    } cases[] = {
        { { 1, 1, 0 }, { 38, 38, 0 }, 7 }, // up and to the right: bottom row first
        { { 39, 39, 0 }, { -38, -38, 0 }, 7 }, // down and to the left
        { { 35, 2, 0 }, { -30, 36, 0 }, 7 },
        { { 5, 5, 0 }, { 30, 30, 0 }, 4 }, // through the cells' corners only
        { { -10, 15, 0 }, { 60, 0, 0 }, 4 }, // from outside, across a row
    };
    std::vector<TerrainWalkStep> steps;
    for (const auto & c : cases) {
        TerrainWalkGrid(c.s, c.d, 0, 40, 10, 4, 4, &steps);
        ASSERT_GE(steps.size(), c.cells) << c.s.x << "," << c.s.y;
        // Each cell starts no later than the line left the cells before
        // it (cells touched at a corner included), and none before another
        // listed ahead of it.
        float reached = steps[0].t1;
        for (size_t i = 1; i < steps.size(); ++i) {
            EXPECT_LE(steps[i - 1].t0, steps[i].t0) << i;
            EXPECT_LE(steps[i].t0, reached + 1e-5f) << i;
            reached = std::max(reached, steps[i].t1);
        }
    }
}
