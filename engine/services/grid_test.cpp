/*
 * Checks grid walking, the row-chained word array and the polygon queries with GoogleTest. The
 * walker tests turn each walk into a list of (column, row) cells, which is compared with
 * hand-written tables and, for seeded random segments, with a slower clipping calculation. The
 * array tests follow row lengths and contents through growth in both directions. The polygon tests
 * cover containment, centre and squared radius, including empty input.
 */
#include "engine/services/bitarray2d.h"
#include "engine/services/gridwalker.h"
#include "engine/services/polygon.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<uint32_t, uint32_t>;

// The cells a walk visits, in order; at most limit of them.
std::vector<Cell> Walk (GridWalker & w, int begun, unsigned limit = 10000) {
    std::vector<Cell> cells;
    // A zero from the begin call means there is no current cell, so m_column and m_row are not
    // read.
    if (!begun)
        return cells;
    // The begin call already stands on the first cell, so that cell is recorded before the first
    // step. The limit is tested before GridWalkerStep, which ends the loop even if a walk never
    // finishes.
    do {
        cells.push_back({ w.m_column, w.m_row });
    } while (cells.size() < limit && GridWalkerStep(&w));
    return cells;
}

std::vector<Cell> WalkSegment (const MathRect & world, uint32_t dx, uint32_t dy, MathVec2 a, MathVec2 b) {
    GridWalker w;
    GridWalkerInit(&w, world, dx, dy);
    return Walk(w, GridWalkerBeginSegment(&w, a, b));
}

// Rows count downward from the top: row 0 covers y 200-300 and row 2 covers y 0-100. So the point
// (10, 290) lies in cell (0, 0), and a segment going up visits falling row numbers.
const MathRect WORLD = { 0.0f, 0.0f, 400.0f, 300.0f }; // 4 x 3 cells of 100

TEST(GridWalker, SegmentsTable) {
    struct Case {
        const char * what;
        MathVec2 a;
        MathVec2 b;
        std::vector<Cell> cells;
    };
    // An empty cell list means that the begin call must return 0. Without a length the two borders
    // differ: (150, 0) on the bottom border gives cell (1, 2), while (400, 150) on the right
    // border gives none.
    const Case cases[] = {
        { "inside one cell", { 10, 290 }, { 90, 210 }, { { 0, 0 } } },
        { "left to right along row 1", { 5, 150 }, { 395, 150 }, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } } },
        { "ends inside a cell", { 5, 150 }, { 250, 150 }, { { 0, 1 }, { 1, 1 }, { 2, 1 } } },
        { "right to left", { 395, 50 }, { 150, 50 }, { { 3, 2 }, { 2, 2 }, { 1, 2 } } },
        { "upward column", { 250, 10 }, { 250, 290 }, { { 2, 2 }, { 2, 1 }, { 2, 0 } } },
        { "starts outside on the left", { -100, 150 }, { 150, 150 }, { { 0, 1 }, { 1, 1 } } },
        { "starts outside above", { 150, 500 }, { 150, 150 }, { { 1, 0 }, { 1, 1 } } },
        { "crosses the whole grid", { -50, 250 }, { 450, 250 }, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } },
        // Through the corner (100, 200): the vertical move comes first.
        { "through a corner", { 50, 150 }, { 150, 250 }, { { 0, 1 }, { 0, 0 }, { 1, 0 } } },
        { "misses the grid", { -50, -50 }, { 500, -10 }, {} },
        { "stops short of the grid", { -200, 150 }, { -10, 150 }, {} },
        { "zero length inside", { 150, 150 }, { 150, 150 }, { { 1, 1 } } },
        { "zero length outside", { -5, 150 }, { -5, 150 }, {} },
        // The right and bottom borders belong to the last column and row.
        { "from the right border", { 400, 150 }, { 350, 150 }, { { 3, 1 } } },
        { "on the bottom border", { 150, 0 }, { 150, 0 }, { { 1, 2 } } },
        { "from the bottom right corner", { 400, 0 }, { 350, 50 }, { { 3, 2 } } },
        { "zero length on the right border", { 400, 150 }, { 400, 150 }, {} },
    };
    for (const Case & c : cases)
        EXPECT_EQ(WalkSegment(WORLD, 4, 3, c.a, c.b), c.cells) << c.what;
}

// The world does not start at the origin here, so a rect that left out the world's offset would
// fail. The start (-150, 350) is in column 0, row 0, and two steps right lead to column 2, whose
// left side is -200 + 2 * 100 = 0.
TEST(GridWalker, CellRectFollowsTheWalk) {
    GridWalker w;
    GridWalkerInit(&w, { -200.0f, 100.0f, 200.0f, 400.0f }, 4, 3);
    ASSERT_EQ(GridWalkerBeginSegment(&w, { -150.0f, 350.0f }, { 150.0f, 350.0f }), 1);
    MathRect r = GridWalkerGetCellRect(&w);
    EXPECT_FLOAT_EQ(r.x0, -200.0f);
    EXPECT_FLOAT_EQ(r.y0, 300.0f);
    EXPECT_FLOAT_EQ(r.x1, -100.0f);
    EXPECT_FLOAT_EQ(r.y1, 400.0f);
    ASSERT_EQ(GridWalkerStep(&w), 1);
    ASSERT_EQ(GridWalkerStep(&w), 1);
    r = GridWalkerGetCellRect(&w);
    EXPECT_EQ(w.m_column, 2u);
    EXPECT_FLOAT_EQ(r.x0, 0.0f);
    EXPECT_FLOAT_EQ(r.x1, 100.0f);
}

TEST(GridWalker, RayStaysInItsClipRect) {
    GridWalker w;
    GridWalkerInit(&w, WORLD, 4, 3);
    // One cell: (1, 1) covers x 100-200, y 100-200.
    std::vector<Cell> one = Walk(w, GridWalkerBeginRay(&w, { 110, 150 }, { 1, 0 }, { 120, 120, 180, 180 }));
    EXPECT_EQ(one, (std::vector<Cell>{ { 1, 1 } }));
    // A ray has no end point to run out of distance at, so m_remaining stays infinite and the clip
    // rect is what ends the walk.
    EXPECT_TRUE(std::isinf(w.m_remaining));

    // A ray from outside the grid walks on until it leaves the clip rect.
    std::vector<Cell> row = Walk(w, GridWalkerBeginRay(&w, { -1000, 250 }, { 3, 0 }, { 0, 200, 350, 300 }));
    // The clip rect's right side, 350, falls inside column 3 (x 300-400), so that column is still
    // visited. The walker is the one used above, so this also shows that a new ray replaces the
    // previous clip rect.
    EXPECT_EQ(row, (std::vector<Cell>{ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }));

    // A ray that begins outside its clip rect begins nothing.
    EXPECT_EQ(GridWalkerBeginRay(&w, { 50, 50 }, { 1, 0 }, { 200, 200, 300, 300 }), 0);

    // A clip rect off the grid (far or slightly) or not a number begins
    // nothing rather than rounding a negative cell count.
    const MathRect off[] = { { -5000, -5000, -4000, -4000 }, { 500, 0, 600, 300 }, { 0, 300, 400, 310 }, { 1e30f, 0, 2e30f, 100 }, { NAN, 0, 100, 100 } };
    for (const MathRect & clip : off)
        EXPECT_EQ(GridWalkerBeginRay(&w, { 50, 50 }, { 1, 0 }, clip), 0) << clip.x0 << " " << clip.y0;

    // GridWalkerInit lifts the restriction.
    GridWalkerInit(&w, WORLD, 4, 3);
    EXPECT_EQ(w.m_restricted, 0u);
    // WalkSegment builds its own walker; from x 110 to 390 it passes columns 1, 2 and 3.
    EXPECT_EQ(WalkSegment(WORLD, 4, 3, { 110, 150 }, { 390, 150 }).size(), 3u);
}

// Covers both ways to have no usable cells: a column count of zero, and a world of zero width,
// whose columns would be zero units wide.
TEST(GridWalker, NoCellsBeginsNothing) {
    GridWalker w;
    GridWalkerInit(&w, WORLD, 0, 3);
    EXPECT_EQ(GridWalkerBeginSegment(&w, { 10, 10 }, { 20, 20 }), 0);
    EXPECT_EQ(GridWalkerBeginRay(&w, { 10, 10 }, { 1, 0 }, WORLD), 0);
    GridWalkerInit(&w, { 0, 0, 0, 100 }, 2, 2);
    EXPECT_EQ(GridWalkerBeginSegment(&w, { 0, 10 }, { 0, 20 }), 0);
}

// Brute force: the length of the segment inside each cell rect, in double
// precision. Lines that pass near a grid vertex are left out, as there the
// cell order is a tie.
double ClipLength (double ax, double ay, double bx, double by, double x0, double y0, double x1, double y1) {
    // The segment is a + t * d with t from 0 to 1, and each axis narrows the range of t that lies
    // inside the rect. From (50, 150) to (250, 150) against x 100-200, t runs from 0.25 to 0.75,
    // which gives 0.5 * 200 = 100 units.
    double t0 = 0.0, t1 = 1.0;
    double d[2] = { bx - ax, by - ay };
    double p[2] = { ax, ay };
    double lo[2] = { x0, y0 };
    double hi[2] = { x1, y1 };
    for (int k = 0; k < 2; ++k) {
        // Parallel to this pair of sides, the segment is either between them for its whole length
        // or never; dividing by d[k] would be a division by zero.
        if (d[k] == 0.0) {
            if (p[k] < lo[k] || p[k] > hi[k])
                return 0.0;
            continue;
        }
        double ta = (lo[k] - p[k]) / d[k];
        double tb = (hi[k] - p[k]) / d[k];
        // When the segment runs toward smaller coordinates it meets the hi side first, so the two
        // values are put in order.
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    // Touching the rect in a single point makes t1 equal t0 and counts as zero length, so such a
    // cell is not expected in the walk.
    return t1 > t0 ? (t1 - t0) * std::hypot(d[0], d[1]) : 0.0;
}

// For each random segment, the set of cells the walker visits must equal the set of cells in which
// ClipLength finds some length. The order of the walk is then checked separately, as a set does
// not keep it.
TEST(GridWalker, SeededSegmentsMatchBruteForce) {
    struct Grid {
        MathRect world;
        uint32_t dx;
        uint32_t dy;
    };
    const Grid grids[] = {
        { { 0, 0, 3072, 3072 }, 32, 32 },
        { { -1000, 500, 2000, 2300 }, 10, 6 },
        { { 0, 0, 96, 960 }, 1, 10 },
    };
    std::mt19937 rng(52);
    unsigned compared = 0;
    for (const Grid & g : grids) {
        double w = g.world.x1 - g.world.x0;
        double h = g.world.y1 - g.world.y0;
        double cw = w / g.dx, ch = h / g.dy;
        // End points may lie up to a quarter of the world's size beyond each side, so segments
        // that enter, leave or miss the grid turn up as well.
        std::uniform_real_distribution<double> ux(g.world.x0 - w / 4, g.world.x1 + w / 4);
        std::uniform_real_distribution<double> uy(g.world.y0 - h / 4, g.world.y1 + h / 4);
        for (int n = 0; n < 400; ++n) {
            // Rounding to float first gives the double calculation exactly the end points that the
            // walker receives.
            double ax = (float)ux(rng), ay = (float)uy(rng), bx = (float)ux(rng), by = (float)uy(rng);
            double len = std::hypot(bx - ax, by - ay);
            // Leave out lines near a vertex or ends near an edge.
            bool nearTie = false;
            for (uint32_t i = 0; i <= g.dx && !nearTie; ++i)
                for (uint32_t j = 0; j <= g.dy && !nearTie; ++j) {
                    double vx = g.world.x0 + i * cw, vy = g.world.y0 + j * ch;
                    // The cross product divided by the segment's length is the distance from the
                    // vertex to the infinite line, so a vertex beyond the segment's ends can also
                    // rule it out.
                    double cross = std::fabs((bx - ax) * (vy - ay) - (by - ay) * (vx - ax)) / len;
                    nearTie = cross < 0.5;
                }
            // std::remainder gives the signed distance to the nearest multiple of the cell width.
            // With cells 96 wide from 0, an end at x 191.7 gives -0.3 and is left out.
            for (double e : { ax, bx })
                nearTie = nearTie || std::fabs(std::remainder(e - g.world.x0, cw)) < 0.5;
            for (double e : { ay, by })
                nearTie = nearTie || std::fabs(std::remainder(e - g.world.y0, ch)) < 0.5;
            if (nearTie)
                continue;
            std::set<Cell> expected;
            for (uint32_t c = 0; c < g.dx; ++c)
                for (uint32_t r = 0; r < g.dy; ++r) {
                    // Row r hangs down from the world's top. In the first grid, cells are 96 high,
                    // so row 1 runs from 3072 - 96 = 2976 down to 2880.
                    double y1 = g.world.y1 - r * ch;
                    if (ClipLength(ax, ay, bx, by, g.world.x0 + c * cw, y1 - ch, g.world.x0 + (c + 1) * cw, y1) > 0.0)
                        expected.insert({ c, r });
                }
            std::vector<Cell> walked = WalkSegment(g.world, g.dx, g.dy, { (float)ax, (float)ay }, { (float)bx, (float)by });
            std::set<Cell> walkedSet(walked.begin(), walked.end());
            // The set drops repeats, so equal sizes mean that no cell came up twice.
            ASSERT_EQ(walkedSet.size(), walked.size()) << "a cell visited twice, line " << n;
            ASSERT_EQ(walkedSet, expected) << "line " << n << ": " << ax << "," << ay << " - " << bx << "," << by;
            // Each step moves to a side neighbour, in the line's direction.
            for (size_t i = 1; i < walked.size(); ++i) {
                int dc = (int)walked[i].first - (int)walked[i - 1].first;
                int dr = (int)walked[i].second - (int)walked[i - 1].second;
                ASSERT_EQ(std::abs(dc) + std::abs(dr), 1);
                if (dc) {
                    ASSERT_EQ(dc > 0, bx > ax);
                }
                if (dr) {
                    // Row numbers rise as y falls, hence the comparison is the reverse of the one
                    // for columns.
                    ASSERT_EQ(dr > 0, by < ay);
                }
            }
            ++compared;
        }
    }
    // Guards against the tie filter throwing away nearly everything: of the 3 * 400 = 1200
    // candidates, more than half must really have been compared.
    EXPECT_GT(compared, 600u);
}

TEST(BitArray2d, RowsStayEquallyLong) {
    BitArray2d head;
    BitArray2dSetColumns(&head, 3);
    ASSERT_EQ(head.m_words.Count(), 4u);
    // A marked word in the head: the rows added next must not pick it up, and it must still be
    // there after the columns grow.
    head.m_words[3] = 0xABCD;
    BitArray2dAddRows(&head, 2);
    // Added rows copy the head's length, zeroed, with the row growth step.
    BitArray2d * cursor = nullptr;
    // Each added row is its own allocation, so these pointers stay good while the word arrays
    // inside the rows grow.
    std::vector<BitArray2d *> rows;
    while (BitArray2dNextRow(&head, &cursor))
        rows.push_back(cursor);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cursor, nullptr);
    for (unsigned i = 1; i < 3; ++i) {
        EXPECT_EQ(rows[i]->m_words.Count(), 4u);
        EXPECT_EQ(rows[i]->m_words.m_growth, BIT_ARRAY_2D_ROW_GROWTH);
        for (uint32_t v : rows[i]->m_words)
            EXPECT_EQ(v, 0u);
    }
    BitArray2dGetRow(&head, 2)[1] = 7;
    BitArray2dSetColumns(&head, 9);
    for (BitArray2d * row : rows) {
        ASSERT_EQ(row->m_words.Count(), 10u);
        // Index 9 asks for 10 words, so words 4 to 9 are the new ones and must be zero in the head
        // as well as in the added rows.
        for (unsigned i = 4; i < 10; ++i)
            EXPECT_EQ(row->m_words[i], 0u);
    }
    EXPECT_EQ(BitArray2dGetRow(&head, 0)[3], 0xABCDu);
    EXPECT_EQ(BitArray2dGetRow(&head, 2)[1], 7u);
    // A smaller column count shrinks nothing; a later row takes the
    // head's current length.
    BitArray2dSetColumns(&head, 1);
    // Index 1 asks for just 2 words; each row already has 10 and is skipped.
    EXPECT_EQ(head.m_words.Count(), 10u);
    BitArray2dAddRows(&head, 4);
    EXPECT_EQ(BitArray2dGetRow(&head, 3), rows[2]->m_next->m_words.Ptr());
    cursor = rows[2]->m_next->m_next;
    EXPECT_EQ(cursor->m_words.Count(), 10u);
    EXPECT_EQ(cursor->m_words[9], 0u);
}

TEST(BitArray2d, MissingRowIsTheCallersMistake) {
    BitArray2d head;
    BitArray2dAddRows(&head, 1);
    // Rows 0 and 1 exist, so the second pass of the loop in BitArray2dGetRow moves to null, and
    // the assertion after the loop is the one that fires.
    EXPECT_EQ(AssertionOf([&] { BitArray2dGetRow(&head, 2); }), "array");
    EXPECT_EQ(AssertionOf([&] { BitArray2dGetRow(&head, 1); }), "");
}

TArray<MathVec2> Poly (std::initializer_list<MathVec2> points) {
    TArray<MathVec2> a;
    for (const MathVec2 & p : points)
        a.ArrayAdd(p);
    return a;
}

TEST(Polygon, ContainsPointTable) {
    // Square and clockwise hold the same corners in opposite order; the answer must not depend on
    // the direction of drawing.
    TArray<MathVec2> square = Poly({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } });
    TArray<MathVec2> clockwise = Poly({ { 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 } });
    // A star drawn in one stroke: its centre is wound twice.
    TArray<MathVec2> star = Poly({ { 50, 0 }, { 79, 90 }, { 2, 35 }, { 98, 35 }, { 21, 90 } });
    // A concave U.
    TArray<MathVec2> u = Poly({ { 0, 0 }, { 300, 0 }, { 300, 300 }, { 200, 300 }, { 200, 100 }, { 100, 100 }, { 100, 300 }, { 0, 300 } });
    // Over 46,000 units a side: an integer side value would overflow.
    TArray<MathVec2> huge = Poly({ { -60000, -60000 }, { 60000, -60000 }, { 60000, 60000 }, { -60000, 60000 } });
    TArray<MathVec2> empty;
    struct Case {
        const char * what;
        const TArray<MathVec2> * poly;
        MathVec2 p;
        int inside;
    };
    // The star centre tells the winding rule from an even-odd count, which would call a point
    // wound twice outside. The result is compared with exactly 1, so a raw winding number of 2 or
    // -1 would fail. Points on the right edge, or 0.005 short of it, count as outside.
    const Case cases[] = {
        { "square centre", &square, { 50, 50 }, 1 },
        { "square outside", &square, { 150, 50 }, 0 },
        { "clockwise centre", &clockwise, { 50, 50 }, 1 },
        { "on the right edge", &square, { 100, 50 }, 0 },
        { "within rounding of the right edge", &square, { 99.995f, 50 }, 0 },
        { "star centre, wound twice", &star, { 50, 45 }, 1 },
        { "star point", &star, { 50, 10 }, 1 },
        { "outside the star", &star, { 5, 80 }, 0 },
        { "U arm", &u, { 50, 250 }, 1 },
        { "U notch", &u, { 150, 250 }, 0 },
        { "U base", &u, { 150, 50 }, 1 },
        { "huge centre", &huge, { 0, 0 }, 1 },
        { "huge near the corner", &huge, { 59000, 59000 }, 1 },
        { "outside huge", &huge, { 61000, 0 }, 0 },
        { "empty", &empty, { 0, 0 }, 0 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(PolygonContainsPoint(c.p, *c.poly), c.inside) << c.what;
}

TEST(Polygon, CentreAndRadius) {
    MathVec2 centre;
    float radiusSq;
    PolygonGetCentreRadius(Poly({ { 0, 0 }, { 100, 0 }, { 100, 50 }, { 0, 50 } }), &centre, &radiusSq);
    EXPECT_FLOAT_EQ(centre.x, 50.0f);
    EXPECT_FLOAT_EQ(centre.y, 25.0f);
    // The squared distance from the centre to a corner: 2500 + 625 = 3125. No square root is
    // taken.
    EXPECT_FLOAT_EQ(radiusSq, 50.0f * 50.0f + 25.0f * 25.0f);
    PolygonGetCentreRadius(Poly({ { 10, 20 } }), &centre, &radiusSq);
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(radiusSq, 0.0f);
    PolygonGetCentreRadius(TArray<MathVec2>(), &centre, &radiusSq);
    // Before the call centre.x held 10 from the single point, so a zero here shows that the
    // function writes the centre even for an empty polygon.
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(radiusSq, 0.0f);
}

} // namespace
