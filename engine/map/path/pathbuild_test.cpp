// The build's gathering: seeds from start points, segments and portals
// from collision points, vertex truncation.
#include "engine/map/path/pathbuild.h"

#include <gtest/gtest.h>

TEST(PathBuild, StartPointsBecomeSeeds) {
    struct Case {
        MathVec2 start;
        bool kept;
        double x;
        double y;
    };
    const Case cases[] = {
        { { 5.6f, -7.2f }, true, 4, -4 },
        { { 0, 0 }, true, 0, 0 },
        { { 131070, -131070 }, true, 131068, -131068 },
        { { 131071, 0 }, false, 0, 0 },
        { { 0, -131072 }, false, 0, 0 },
        { { std::numeric_limits<float>::infinity(), 0 }, false, 0, 0 },
    };
    for (const Case & c : cases) {
        PathBuildInput input;
        PathBuildAddStartPoints(1, &c.start, &input);
        ASSERT_EQ(input.seeds.size(), c.kept ? 1u : 0u) << c.start.x;
        if (c.kept) {
            EXPECT_EQ(input.seeds[0].x, c.x);
            EXPECT_EQ(input.seeds[0].y, c.y);
            EXPECT_EQ(input.seeds[0].map, 0u);
        }
    }
}

TEST(PathBuild, CollisionPointsGiveSegmentsPortalsAndSeeds) {
    const CollisionPathVertex points[] = {
        { 0, 0, 0, 0, 0, 0, 0 },
        { 10, 10, 0, 0, 0, 0, 0 },
        // Same coordinates: a degenerate segment, dropped.
        { 10, 10, 0, 0, PATH_POINT_END, 0, 0 },
        { 50, 50, 0, 0, PATH_POINT_SEED, 0, 0 },
        // Path map 1: a portal whose ends are swapped (the second is upper).
        { 0, 0, 0, 1, PATH_POINT_PORTAL | PATH_POINT_SIDE_A, 9, 0 },
        { 0, 10, 0, 1, PATH_POINT_PORTAL | PATH_POINT_SIDE_B, 9, 0 },
        // The last point starts no segment.
        { 5, 5, 0, 1, 0, 0, 0 },
    };
    PathBuildInput input;
    PathBuildAddCollision(7, points, &input);
    ASSERT_EQ(input.seeds.size(), 1u);
    EXPECT_EQ(input.seeds[0].x, 50);
    ASSERT_EQ(input.segments.size(), 3u);
    // The upper end first: (10, 10) above (0, 0).
    EXPECT_EQ(input.segments[0].ux, 10);
    EXPECT_EQ(input.segments[0].dy, -10);
    EXPECT_EQ(input.segments[0].portal, -1);
    // Path map 1's portals count from 0: side A of a swapped segment is 2,
    // side B of one kept in order is 2 too.
    EXPECT_EQ(input.segments[1].ux, 0);
    EXPECT_EQ(input.segments[1].uy, 10);
    ASSERT_EQ(input.portals.size(), 2u);
    EXPECT_EQ(input.segments[1].portal, 0);
    EXPECT_EQ(input.segments[2].portal, 1);
    EXPECT_EQ(input.portals[0].side, 2);
    EXPECT_EQ(input.portals[0].pairId, 9);
    EXPECT_EQ(input.portals[1].side, 2);
    EXPECT_EQ(input.segments[2].map, 1);
}

TEST(PathBuild, VerticesTruncateToHundredths) {
    EXPECT_EQ(PathBuildTruncate(1.234), PathBuildTruncate(1.239));
    EXPECT_NEAR(PathBuildTruncate(1.239), 1.23, 1e-12);
    EXPECT_NEAR(PathBuildTruncate(-1.239), -1.23, 1e-12);
}
