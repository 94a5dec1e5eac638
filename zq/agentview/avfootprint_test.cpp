/*
 * Checks footprint geometry and bookkeeping against a map double: steps are added at chosen
 * points, then chunks, vertices, indices and visited marks are read back and compared. The fixture
 * restarts the footprint module around a test, and its static helpers add a plain step or copy a
 * chunk's geometry out. Footprints are grouped in chunks by squares of 3072 units, addressed by
 * column and row, with room for 512 vertices. The last step's position, the ring position and the
 * order of use carry over between steps, so their order within a test matters; Start clears them
 * midway.
 */
#include "zq/agentview/avfootprint.h"
#include "zq/agentview/test/avmapdouble.h"

#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// 12288 units are 4 chunk squares of 3072 or 128 terrain cells of 96 a side, so steps with x and y
// below 3072 land in the chunk at column 0, row 0, the default of Vertices and Indices.
constexpr MapRect MAP = { 0, 0, 12288, 12288 };

class Footprint : public testing::Test {
protected:
    void SetUp () override { Start(false, MAP); }
    void TearDown () override { FootprintShutdown(); }

    // Shuts down first because it also runs in the middle of a test, with the module live. The map
    // and the mode are set before FootprintInitialize, so the module comes up with both in place.
    static void Start (bool shader, const MapRect & rect) {
        FootprintShutdown();
        AvMapDoubleReset(rect);
        FootprintSetShaderMode(shader);
        FootprintInitialize();
    }
    // A step at (x, y) facing +y on the terrain.
    static void Step (float x, float y, unsigned kind = 2, float scale = 1) {
        FootprintAdd({ x, y, 0, 0 }, { x, y, 0 }, { 0, 1 }, scale, kind);
    }
    static FootprintChunkInfo Chunk (unsigned index = 0) {
        FootprintChunkInfo info = {};
        // A failed lookup is reported but does not end the test; the caller then gets the zeroed
        // info. The index counts existing chunks and is not a column and row.
        EXPECT_TRUE(FootprintGetChunk(index, &info)) << index;
        return info;
    }
    static unsigned Footprints () {
        FootprintChunkInfo info;
        unsigned total = 0;
        // Chunk indices are dense, so the first one refused ends the sum.
        for (unsigned i = 0; FootprintGetChunk(i, &info); ++i)
            total += info.footprints;
        return total;
    }
    static std::vector<FootprintVertex> Vertices (int column = 0, int row = 0) {
        unsigned count = 0;
        const FootprintVertex * v = FootprintGetChunkVertices(column, row, &count);
        // Copies the vertices, so a test can keep them while later steps rewrite the chunk. A null
        // pointer with the count left at 0 gives an empty vector.
        return std::vector<FootprintVertex>(v, v + count);
    }
    static std::vector<uint16_t> Indices (int column = 0, int row = 0) {
        unsigned count = 0;
        const uint16_t * i = FootprintGetChunkIndices(column, row, &count);
        return std::vector<uint16_t>(i, i + count);
    }
    // Every triangle lies on one terrain triangle: inside one 96-unit
    // cell, on one side of its diagonal y - x = const.
    static void ExpectOnTerrainTriangles (int column = 0, int row = 0) {
        const std::vector<FootprintVertex> v = Vertices(column, row);
        const std::vector<uint16_t> idx = Indices(column, row);
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(idx.size() % 3, 0u);
        for (size_t t = 0; t < idx.size(); t += 3) {
            const MathVec3 & a = v.at(idx[t]).position;
            const MathVec3 & b = v.at(idx[t + 1]).position;
            const MathVec3 & c = v.at(idx[t + 2]).position;
            // The centroid decides the cell because a vertex may lie right on a cell line, where
            // floor could pick the neighbour. A triangle with corners at x = 92.5, 92.5 and 96 has
            // its centroid at 93.7, hence cell 0 and the range 0 to 96.
            const float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
            const float x0 = std::floor(cx / 96) * 96, y0 = std::floor(cy / 96) * 96;
            const float side = (cy - y0) - (cx - x0);
            for (const MathVec3 * p : { &a, &b, &c }) {
                EXPECT_GE(p->x, x0 - 1e-3f);
                EXPECT_LE(p->x, x0 + 96 + 1e-3f);
                EXPECT_GE(p->y, y0 - 1e-3f);
                EXPECT_LE(p->y, y0 + 96 + 1e-3f);
                // The sign turns the side the centroid is on into the positive one, so a single
                // comparison serves both halves of the cell. Vertices on the diagonal give 0 and
                // pass for either half.
                EXPECT_GE(((p->y - y0) - (p->x - x0)) * (side > 0 ? 1 : -1), -1e-3f) << "triangle " << t / 3 << " crosses its cell's diagonal";
            }
        }
    }
};

TEST_F(Footprint, SpacingSurfacesAndTheMapEdge) {
    struct Case {
        const char * name;
        float x, y;
        uint32_t surface;
        float scale;
        bool made;
    };
    // The rows build on one another. Row 3 is 3.1 units from row 1 and passes, so the step refused
    // at 2.9 units did not become the last position; a step refused for its surface does. The edge
    // margin is 7 units times the scale: at scale 2, x = 12274 leaves 14 units and passes, 12275
    // leaves 13 and fails.
    const Case cases[] = {
        { "first", 1000, 1000, 4, 1, true },
        { "2.9 units on", 1000, 1002.9f, 4, 1, false },
        { "3.1 units on", 1000, 1003.1f, 4, 1, true },
        { "surface 8", 2000, 2000, 8, 1, false },
        { "near that one", 2000, 2001, 4, 1, false }, // it became the last position
        { "surface 12", 2100, 2000, 12, 1, false },
        { "surface 28", 2200, 2000, 28, 1, false },
        { "surface 40", 2300, 2000, 40, 1, false },
        { "surface 24", 2400, 2000, 24, 1, true },
        { "6.9 from the edge", 6.9f, 3000, 4, 1, false },
        { "7 from the edge", 7, 3100, 4, 1, true },
        { "13 from the far edge at scale 2", 12275, 3000, 4, 2, false },
        { "14 from the far edge at scale 2", 12274, 3100, 4, 2, true },
        { "off the map", -50, 3000, 4, 1, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the map double alone. Restarting the footprints here would lose the last position
        // that the next rows depend on.
        AvMapDoubleReset(MAP);
        AvMapDoubleAddSurface(MAP, c.surface);
        // Earlier rows' footprints are still there, so the row is judged by the difference.
        const unsigned before = Footprints();
        Step(c.x, c.y, 2, c.scale);
        EXPECT_EQ(Footprints(), before + (c.made ? 1 : 0));
    }
}

TEST_F(Footprint, OnAPropPlaneNone) {
    // The third member of the point is the plane, 3 here and 0 in Step. Otherwise this matches the
    // first step of the spacing test, which is accepted, so the plane is what refuses it.
    FootprintAdd({ 1000, 1000, 3, 0 }, { 1000, 1000, 0 }, { 0, 1 }, 1, 2);
    EXPECT_EQ(Footprints(), 0u);
}

TEST_F(Footprint, ALoneCellIsCutByItsDiagonalOnly) {
    // 7 x 14 around (48, 48): inside cell (0, 0); the diagonal y = x
    // crosses its long sides, giving two quadrilaterals.
    Step(48, 48);
    // The footprint spans x 44.5 to 51.5 and y 41 to 55. Its 4 corners and the crossings at (44.5,
    // 44.5) and (51.5, 51.5) make 6 vertices, shared by both quadrilaterals; 2 quadrilaterals of 2
    // triangles make 12 indices.
    EXPECT_EQ(Vertices().size(), 6u);
    EXPECT_EQ(Indices().size(), 12u);
    ExpectOnTerrainTriangles();
    // The same in a cell away from the origin: its own corner's diagonal.
    Step(96 * 5 + 48, 96 * 3 + 48);
    EXPECT_EQ(Vertices().size(), 12u);
    ExpectOnTerrainTriangles();
}

TEST_F(Footprint, CrossingCellLinesCutsThere) {
    struct Case {
        float x, y;
        unsigned vertices; // the line crossed adds its two crossings
        float onX, onY; // a vertex on the line
    };
    // The points keep clear of the cells' diagonals, so 4 corners and 2 crossings give 6. At (96,
    // 48) the footprint covers y 41 to 55, while the diagonals on both sides of x = 96 pass at y
    // 92.5 to 96 and 0 to 3.5. NAN marks the axis that is not checked.
    const Case cases[] = {
        { 96, 48, 6, 96, NAN },
        { 48, 960, 6, NAN, 960 },
        { 1000.3f, 1055.7f, 6, NAN, 1056 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Start(false, MAP);
        Step(c.x, c.y);
        ExpectOnTerrainTriangles();
        const std::vector<FootprintVertex> v = Vertices();
        EXPECT_EQ(v.size(), c.vertices);
        bool on = false;
        for (const FootprintVertex & p : v)
            on |= std::isnan(c.onX) ? std::fabs(p.position.y - c.onY) < 1e-3f : std::fabs(p.position.x - c.onX) < 1e-3f;
        EXPECT_TRUE(on);
    }
    // Corners of four cells, and slanted steps crossing many lines.
    Start(false, MAP);
    // Centred on a corner where four cells meet. The corners and the crossings with x = 96 and y =
    // 96 come to 8 vertices, so more than 8 shows that the inner cuts were made too.
    Step(96, 96);
    ExpectOnTerrainTriangles();
    EXPECT_GT(Vertices().size(), 8u);
    // Facing x and y, a unit vector, then the scale. The last one faces along the diagonals and is
    // centred on one, so that diagonal runs down the length of the footprint.
    const float slants[][3] = { { 0.6f, 0.8f, 3 }, { -0.8f, 0.6f, 5 }, { 0.70710677f, 0.70710677f, 2 } };
    for (const auto & f : slants) {
        Start(false, MAP);
        FootprintAdd({ 2000, 2000, 0, 0 }, { 2000, 2000, 0 }, { f[0], f[1] }, f[2], 0);
        ExpectOnTerrainTriangles();
    }
}

TEST_F(Footprint, VerticesLieOneUnitAboveTheGround) {
    AvMapDoubleSetSlope(0.25f, -0.5f, 100);
    // The ground height at the step: 250 - 500 + 100 = -150. Smaller z is higher, which is why a
    // vertex one unit above the ground has 1 subtracted.
    const float fz = 0.25f * 1000 - 0.5f * 1000 + 100;
    FootprintAdd({ 1000, 1000, 0, 0 }, { 1000, 1000, fz }, { 1, 0 }, 1.5f, 1);
    const std::vector<FootprintVertex> v = Vertices();
    ASSERT_FALSE(v.empty());
    for (const FootprintVertex & p : v)
        EXPECT_NEAR(p.position.z, 0.25f * p.position.x - 0.5f * p.position.y + 100 - 1, 1e-2f);
    const FootprintChunkInfo info = Chunk();
    // The bounds are 7 units either way from the step's own height, -157 to -143, even at scale
    // 1.5. Along this slope the footprint's ground varies by 5.25 units from the centre, so its
    // vertices stay inside.
    EXPECT_FLOAT_EQ(info.minZ, fz - 7);
    EXPECT_FLOAT_EQ(info.maxZ, fz + 7);
}

TEST_F(Footprint, KindsPickTheAtlasHalfAndMirror) {
    // Vertex 0 is the corner on the negative side at the front.
    for (unsigned kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        Start(true, MAP);
        Step(1000, 1000, kind);
        const std::vector<FootprintVertex> v = Vertices();
        ASSERT_GE(v.size(), 4u);
        // Starts from the wrong ends of the range 0 to 1, so the first vertex sets both.
        float lo = 1, hi = 0;
        for (const FootprintVertex & p : v) {
            lo = std::fmin(lo, p.u);
            hi = std::fmax(hi, p.u);
        }
        EXPECT_FLOAT_EQ(hi - lo, 0.25f);
        // Kinds 0 and 1 use u from 0.5 to 1, kinds 2 and 3 from 0 to 0.5. Either quarter of that
        // half is accepted, so kind 2 may span 0 to 0.25 or 0.25 to 0.5.
        const float half = kind < 2 ? 0.5f : 0;
        EXPECT_TRUE(lo == half || lo == half + 0.25f) << lo;
        // Mirrored kinds put the larger u on the negative side and turn the
        // side tangent round.
        EXPECT_FLOAT_EQ(v[0].u, kind & 1 ? hi : lo);
        EXPECT_FLOAT_EQ(v[1].u, kind & 1 ? lo : hi);
        // Vertex 1 is the other front corner, so this vector points across the footprint. Its dot
        // product with the side tangent is positive for even kinds and negative for the mirrored
        // odd ones.
        const MathVec3 toPositive = { v[1].position.x - v[0].position.x, v[1].position.y - v[0].position.y, 0 };
        const float dot = toPositive.x * v[0].side.x + toPositive.y * v[0].side.y;
        EXPECT_EQ(dot > 0, !(kind & 1));
    }
}

TEST_F(Footprint, SurfacesPickTheRowAndStrength) {
    struct Case {
        bool shader;
        uint32_t surface;
        float vLow;
        float strength;
    };
    // The strength is compared in shader mode only; in the other rows it is a filler. Surface 4
    // moves from the lower v half to the upper one between the modes, and surface 48 the other
    // way.
    const Case cases[] = {
        { false, 4, 0.5f, 1 },
        { false, 24, 0, 1 },
        { false, 44, 0, 1 },
        { false, 48, 0, 1 },
        { true, 4, 0, 1 },
        { true, 12 + 0, 0, 4 }, // 12 is refused; 16 is row 4 of the table
        { true, 48, 0.5f, 4 },
        { true, 24, 0, 0.1f },
        { true, 60, 0, 1 },
    };
    // Taken by value because the row with surface 12 is rewritten to 16 below.
    for (Case c : cases) {
        if (c.surface == 12)
            c.surface = 16;
        SCOPED_TRACE(testing::Message() << c.shader << " " << c.surface);
        Start(c.shader, MAP);
        // Must come after Start, which resets the map double.
        AvMapDoubleAddSurface(MAP, c.surface);
        Step(1000, 1000);
        const std::vector<FootprintVertex> v = Vertices();
        ASSERT_FALSE(v.empty());
        float lo = 1;
        for (const FootprintVertex & p : v)
            lo = std::fmin(lo, p.v);
        EXPECT_FLOAT_EQ(lo, c.vLow);
        if (c.shader) {
            // The tangents are the half width 3.5 and the half length 7 times the strength: 14 and
            // 28 for surface 16, 0.35 and 0.7 for surface 24.
            const float sideLength = std::sqrt(v[0].side.x * v[0].side.x + v[0].side.y * v[0].side.y + v[0].side.z * v[0].side.z);
            const float backLength = std::sqrt(v[0].back.x * v[0].back.x + v[0].back.y * v[0].back.y + v[0].back.z * v[0].back.z);
            EXPECT_NEAR(sideLength, 3.5f * c.strength, 1e-4f);
            EXPECT_NEAR(backLength, 7 * c.strength, 1e-4f);
        }
    }
}

TEST_F(Footprint, AFullChunkReplacesItsOldestFootprints) {
    // Each step inside a cell costs 6 vertices and 12 indices: 85 fill 510
    // of the 512 vertices.
    for (unsigned i = 0; i < 85; ++i)
        Step(48 + 96 * (float)(i % 30), 48 + 96 * (float)(i / 30));
    FootprintChunkInfo info = Chunk();
    // The checks below rely on these totals: 2 vertices stay free, too few for the 6 of another
    // step.
    ASSERT_EQ(info.vertexCount, 510u);
    ASSERT_EQ(info.footprints, 85u);
    const std::vector<uint16_t> before = Indices();
    // The 86th takes the oldest one's room; the one after it the next's.
    for (unsigned i = 0; i < 2; ++i) {
        // Row 10 is untouched so far, and the step sits mid-cell, so it costs 6 vertices again and
        // fits exactly in the room of the one it replaces. That is why the slack stays 0.
        Step(48 + 96 * (float)i, 48 + 96 * 10);
        info = Chunk();
        EXPECT_EQ(info.vertexCount, 510u);
        EXPECT_EQ(info.footprints, 85u);
        EXPECT_EQ(info.indexCount, 85u * 12);
        EXPECT_EQ(info.ringPosition, 6u * (i + 1));
        EXPECT_EQ(info.slack, 0u);
    }
    const std::vector<uint16_t> after = Indices();
    // The two oldest footprints' triangles are gone; the rest keep theirs,
    // and the two newest use the slots 0..11 again.
    EXPECT_EQ(std::vector<uint16_t>(after.begin(), after.begin() + 83 * 12), std::vector<uint16_t>(before.begin() + 24, before.end()));
    for (size_t k = 83 * 12; k < after.size(); ++k)
        EXPECT_LT(after[k], 12u);
    const std::vector<FootprintVertex> v = Vertices();
    // Slot 0 now holds a vertex of the 86th step, within its half length of 7 around y = 1008. The
    // first step's vertices were near y = 48.
    EXPECT_NEAR(v[0].position.y, 48 + 960, 8);
    ExpectOnTerrainTriangles();
}

TEST_F(Footprint, AFootprintLargerThanAChunkIsRefused) {
    std::vector<std::wstring> lines;
    // Created before the step so that the refusal's log line reaches it.
    LogQueue * reader = LogQueueCreate(0);
    // At scale 150 the edge margin is 1050 units, well met at (6000, 6000), so it is the vertex
    // count that refuses the step.
    Step(6000, 6000, 2, 150);
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    EXPECT_EQ(Footprints(), 0u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(L"do not fit a chunk"), std::wstring::npos);
}

TEST_F(Footprint, AFootprintLargerThanTheRestStartsTheChunkOver) {
    // A footprint of n vertices after m small ones of 6, where 6 m < n (all
    // their room would not hold it) and 6 m + n > 512 (it does not fit
    // beside them).
    unsigned big = 0;
    float scale = 4;
    for (; scale < 150 && !big; scale += 0.5f) {
        Start(false, MAP);
        Step(1500, 1500, 2, scale);
        const unsigned n = (unsigned)Vertices().size();
        if (n > 300 && n <= 512)
            big = n;
    }
    ASSERT_TRUE(big) << "no scale gives 301 to 512 vertices";
    // The loop adds 0.5 once more after big is set, so this goes back to the scale that gave it.
    scale -= 0.5f;
    Start(false, MAP);
    // The largest m with 6 m < big. For big = 301 it is 50: 300 vertices are fewer than 301, and
    // 300 + 301 exceeds 512. For big = 512 it is 85, which still fits the chunk without replacing
    // anything.
    const unsigned small = (big - 1) / 6;
    for (unsigned i = 0; i < small; ++i)
        Step(48 + 96 * (float)(i % 10), 48 + 96 * (float)(i / 10));
    ASSERT_EQ(Chunk().footprints, small);
    Step(1500, 1500, 2, scale);
    const FootprintChunkInfo info = Chunk();
    EXPECT_EQ(info.footprints, 1u);
    EXPECT_EQ(info.vertexCount, big);
    ExpectOnTerrainTriangles();
}

TEST_F(Footprint, The257thChunkEvictsTheLeastRecentlyUsed) {
    const MapRect big = { 0, 0, 3072 * 20, 3072 * 20 };
    Start(false, big);
    // The centre of square i, in rows of 16: square 18 is column 2, row 1, and square 256 is
    // column 0, row 16.
    auto square = [] (unsigned i) { return MathVec2{ 1536 + 3072 * (float)(i % 16), 1536 + 3072 * (float)(i / 16) }; };
    for (unsigned i = 0; i < 256; ++i)
        Step(square(i).x, square(i).y);
    EXPECT_EQ(FootprintGetChunkCount(), 256u);
    // Stepping on square 0 again makes square 1 the least recently used.
    Step(square(0).x + 100, square(0).y);
    Step(square(256).x, square(256).y);
    EXPECT_EQ(FootprintGetChunkCount(), 256u);
    unsigned count = 0;
    EXPECT_FALSE(FootprintGetChunkVertices(1, 0, &count));
    EXPECT_TRUE(FootprintGetChunkVertices(0, 0, &count));
    EXPECT_TRUE(FootprintGetChunkVertices(0, 16, &count));
    // Drawing square 2's neighbourhood keeps it; square 3... go first.
    TArray<HGrModel> drawn;
    FootprintCollect(&drawn, square(18)); // squares 1..3 of rows 0..2 (1 is gone)
    EXPECT_EQ(drawn.Count(), 8u);
    Step(square(257).x, square(257).y);
    // Collecting counted as a use of squares 2 and 3, and square 1 is already gone, so square 4 is
    // the oldest left.
    EXPECT_FALSE(FootprintGetChunkVertices(4, 0, &count));
    EXPECT_TRUE(FootprintGetChunkVertices(2, 0, &count));
}

TEST_F(Footprint, CollectDrawsTheNineSquaresAround) {
    Step(1536, 1536);
    Step(1536 + 3072, 1536);
    Step(1536 + 3072 * 2, 1536);
    Step(1536, 1536 + 3072 * 2);
    TArray<HGrModel> drawn;
    FootprintCollect(&drawn, { 100, 100 });
    // The point is in square (0, 0), whose neighbourhood on the map is columns and rows 0 to 1;
    // two of the four chunks are there. From square (1, 1) below, columns and rows 0 to 2 take in
    // all four.
    EXPECT_EQ(drawn.Count(), 2u);
    drawn.ArraySetCount(0);
    FootprintCollect(&drawn, { 3072 + 100, 3072 + 100 });
    EXPECT_EQ(drawn.Count(), 4u);
    // Tells four different models from one that was collected repeatedly.
    std::set<HGrModel> distinct(drawn.begin(), drawn.end());
    EXPECT_EQ(distinct.size(), 4u);
}

TEST_F(Footprint, VisitedMarks) {
    const MapRect rect = { -1000, -2000, 1000 + 1152 * 9, 1152 * 6 - 2000 };
    Start(false, rect);
    unsigned w = 0, h = 0;
    const uint16_t * grid = FootprintGetGrid(&w, &h);
    ASSERT_TRUE(grid);
    EXPECT_EQ(w, 11u); // floor(12368 / 1152) + 1
    EXPECT_EQ(h, 7u);
    // Fetches the grid anew at each call, so it reads the marks as they are now. Cells are stored
    // row by row.
    auto cell = [&] (unsigned c, unsigned r) { return FootprintGetGrid(&w, &h)[r * w + c]; };
    // (c 2, r 0) with fx 31 and fy 5.
    FootprintMarkVisited(-1000 + 1152 * 2 + 576, -2000 + 100);
    // Bit 0x8000 says marked, fy sits above the 6 bits of fx: 0x815f here. Offsets 576 and 100
    // within the 1152-unit cell become 31 and 5, as truncating offset * 63 / 1152 gives.
    EXPECT_EQ(cell(2, 0), 0x8000 | 5 << 6 | 31);
    // The cell keeps its first mark.
    FootprintMarkVisited(-1000 + 1152 * 2 + 1100, -2000 + 1100);
    EXPECT_EQ(cell(2, 0), 0x8000 | 5 << 6 | 31);
    // A point in the next cell within 1152 units of that mark: none.
    FootprintMarkVisited(-1000 + 1152 * 3 + 100, -2000 + 100);
    EXPECT_EQ(cell(3, 0), 0);
    // Farther than 1152 units: marked.
    FootprintMarkVisited(-1000 + 1152 * 3 + 600, -2000 + 100);
    EXPECT_NE(cell(3, 0), 0);
    // Off the map and on its far edge: none.
    FootprintMarkVisited(rect.x1, -2000 + 100);
    FootprintMarkVisited(rect.x0 - 1, 0);
    FootprintMarkVisited(0, rect.y1);
    unsigned marks = 0;
    for (unsigned i = 0; i < w * h; ++i)
        marks += FootprintGetGrid(&w, &h)[i] != 0;
    EXPECT_EQ(marks, 2u);
}

TEST(FootprintMode, ShaderModeByCapabilities) {
    // Bits 0x800000 and 0x8000 are both needed, and bit 0x200 rules the mode out even when they
    // are set.
    EXPECT_TRUE(FootprintWantsShaderMode(0x808000));
    EXPECT_FALSE(FootprintWantsShaderMode(0x808200));
    EXPECT_FALSE(FootprintWantsShaderMode(0x800000));
    EXPECT_FALSE(FootprintWantsShaderMode(0x8000));
}

} // namespace
