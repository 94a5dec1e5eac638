// The frontier lines: where the zero line runs and where it does not, a
// closed loop drawn whole, and the band's alpha at the thresholds.
#include "zq/ui/game/map/mapfrontier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

size_t Nodes (const std::vector<MapFrontierChain> & chains) {
    size_t n = 0;
    for (const MapFrontierChain & c : chains)
        n += c.nodes.size();
    return n;
}

TEST(MapFrontier, LinesOnlyWhereBothSidesMeet) {
    const MapFrontierParams params;
    struct Case {
        const char * what;
        std::vector<MapFrontierPoint> points;
        bool line;
    };
    const Case cases[] = {
        { "one owner only", { { 1, 0, { 0, 0 } }, { 2, 0, { 300, 0 } } }, false },
        { "two owners 1000 apart", { { 1, 0, { 0, 0 } }, { 2, 1, { 1000, 0 } } }, false },
        { "two owners 1400 apart", { { 1, 0, { 0, 0 } }, { 2, 1, { 1400, 0 } } }, false },
        { "two owners 610 apart", { { 1, 0, { 0, 0 } }, { 2, 1, { 610, 0 } } }, true },
        { "no points", {}, false },
    };
    for (const Case & c : cases) {
        std::vector<MapFrontierChain> chains;
        ASSERT_TRUE(MapFrontierTrace(c.points, params, 0, &chains)) << c.what;
        EXPECT_EQ(!chains.empty(), c.line) << c.what;
    }
}

TEST(MapFrontier, TheLineRunsBetweenTheSidesAndTheFieldPointsAcross) {
    const std::vector<MapFrontierPoint> points = { { 1, 0, { 0, 0 } }, { 2, 1, { 610, 0 } } };
    std::vector<MapFrontierChain> chains;
    ASSERT_TRUE(MapFrontierTrace(points, MapFrontierParams{}, 0, &chains));
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_FALSE(chains[0].closed);
    for (const MapFrontierNode & n : chains[0].nodes) {
        EXPECT_NEAR(n.pos.x, 305, 3) << n.pos.y;
        // From the owner's side towards the other.
        EXPECT_GT(n.direction.x, 0);
    }
    const MapFrontierSample near = MapFrontierEvaluate(points, MapFrontierParams{}, 0, { 50, 0 });
    EXPECT_GT(near.value, 0);
    EXPECT_LT(MapFrontierEvaluate(points, MapFrontierParams{}, 1, { 50, 0 }).value, 0);
}

TEST(MapFrontier, AnEnclosedPointGivesAClosedLoopDrawnWhole) {
    std::vector<MapFrontierPoint> points = { { 1, 0, { 0, 0 } } };
    for (int i = 0; i < 8; ++i) {
        const float a = 3.14159265f * (float)i / 4;
        points.push_back({ 2u + (uint32_t)i, 1, { 450 * std::cos(a), 450 * std::sin(a) } });
    }
    std::vector<MapFrontierChain> chains;
    ASSERT_TRUE(MapFrontierTrace(points, MapFrontierParams{}, 0, &chains));
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_TRUE(chains[0].closed);
    for (const MapFrontierNode & n : chains[0].nodes)
        EXPECT_LT(std::hypot(n.pos.x, n.pos.y), 450);
    std::vector<MapFrontierVertex> vertices;
    std::vector<uint32_t> indices;
    MapFrontierRibbon(chains, MapFrontierParams{}, 0.5f, &vertices, &indices);
    // Every segment of the loop, the closing one too, is a quad.
    EXPECT_EQ(indices.size(), 6 * chains[0].nodes.size());
}

TEST(MapFrontier, TheBandFadesBetweenTheThresholds) {
    MapFrontierChain chain = { {}, false };
    for (float other : { 0.1f, 0.17f, 0.175f, 0.18f, 0.5f })
        chain.nodes.push_back({ { (float)chain.nodes.size() * 10, 0 }, { 0, 1 }, other });
    std::vector<MapFrontierVertex> vertices;
    std::vector<uint32_t> indices;
    MapFrontierRibbon({ chain }, MapFrontierParams{}, 1, &vertices, &indices);
    // The first segment has two invisible ends: no quad; three quads.
    EXPECT_EQ(indices.size(), 18u);
    std::vector<uint32_t> alphas;
    for (size_t i = 0; i < vertices.size(); i += 2)
        alphas.push_back(vertices[i].color >> 24);
    EXPECT_EQ(alphas, (std::vector<uint32_t>{ 0, 127, 255, 255 }));
    // The band lies 32 units into the owner's side, against the direction.
    EXPECT_FLOAT_EQ(vertices[0].y, -MAP_FRONTIER_BAND);
    EXPECT_EQ(vertices[0].v, 1);
    EXPECT_EQ(vertices[1].v, 0);
}

TEST(MapFrontier, BadNumbersGiveNoLines) {
    const float nan = std::nanf("");
    std::vector<MapFrontierChain> chains;
    // A point of no number counts for nothing.
    const std::vector<MapFrontierPoint> withNan = { { 1, 0, { 0, 0 } }, { 2, 1, { 610, 0 } }, { 3, 1, { nan, 5 } } };
    ASSERT_TRUE(MapFrontierTrace(withNan, MapFrontierParams{}, 0, &chains));
    EXPECT_EQ(chains.size(), 1u);
    // Infinite bounds and too fine a grid are not traced.
    EXPECT_FALSE(MapFrontierTrace({ { 1, 0, { INFINITY, 0 } }, { 2, 1, { 0, 0 } } }, MapFrontierParams{}, 0, &chains));
    EXPECT_TRUE(chains.empty());
    MapFrontierParams fine;
    fine.cell = 0.01f;
    EXPECT_FALSE(MapFrontierTrace(withNan, fine, 0, &chains));
    MapFrontierParams endless;
    endless.endDistance = nan;
    ASSERT_TRUE(MapFrontierTrace(withNan, endless, 0, &chains));
    EXPECT_EQ(chains.size(), 1u);
    (void)Nodes;
}

} // namespace
