// The segment BSP: hand cases, and seeded segments whose answers match a
// comparison with every stored segment.
#include "engine/map/path/pathbsp.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The segment between two points, upper end first (greater y, then x).
PathBspSegment Seg (double ax, double ay, double bx, double by) {
    if (by > ay || (by == ay && bx >= ax)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    return { ax, ay, bx, by, bx - ax, by - ay, false };
}

} // namespace

TEST(PathBsp, HandCases) {
    PathBsp * bsp = PathBspCreate(0);
    PathBspSegment trimmed;
    std::vector<PathBspAnswer> answers;
    PathBspInsert(bsp, Seg(0, 10, 10, 0), &trimmed, &answers);
    ASSERT_EQ(answers.size(), 2u);
    // A proper crossing: a new vertex halfway.
    PathBspInsert(bsp, Seg(0, 0, 10, 10), &trimmed, &answers);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_DOUBLE_EQ(answers[1].t, 0.5);
    EXPECT_TRUE(answers[1].vertex);
    // Meeting an end: that end is no new vertex.
    PathBspInsert(bsp, Seg(10, 0, 20, 5), &trimmed, &answers);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].vertex || answers[0].t != 0);
    // The same segment again: already present.
    PathBspInsert(bsp, Seg(0, 10, 10, 0), &trimmed, &answers);
    EXPECT_TRUE(answers.empty());
    // Overlapping on one line past an end: split where the old one ends.
    PathBspInsert(bsp, Seg(15, 2.5, 30, 10), &trimmed, &answers);
    ASSERT_EQ(answers.size(), 2u);
    PathBspDestroy(bsp);
}

TEST(PathBsp, AnswersMatchBruteForce) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        PathBsp * bsp = PathBspCreate(0);
        std::vector<PathBspSegment> stored;
        for (unsigned i = 0; i < 60; ++i) {
            double c[4];
            for (double & v : c)
                v = (double)(random() % 9);
            if (c[0] == c[2] && c[1] == c[3])
                continue;
            PathBspSegment s = Seg(c[0], c[1], c[2], c[3]);
            std::vector<PathBspAnswer> expect = { { 0, true }, { 1, true } };
            std::vector<PathBspRange> ranges;
            for (const PathBspSegment & p : stored) {
                bool crossed;
                PathBspCompare(s, p, &expect, &ranges, &crossed);
            }
            bool store = stored.empty() || PathBspFinish(&expect, &ranges);
            PathBspSegment trimmed;
            std::vector<PathBspAnswer> answers;
            PathBspInsert(bsp, s, &trimmed, &answers);
            ASSERT_EQ(answers.size(), expect.size()) << "seed " << seed << " segment " << i;
            for (size_t k = 0; k < answers.size(); ++k) {
                EXPECT_EQ(answers[k].t, expect[k].t) << "seed " << seed << " segment " << i;
                EXPECT_EQ(answers[k].vertex, expect[k].vertex) << "seed " << seed << " segment " << i;
            }
            if (store)
                stored.push_back(trimmed);
        }
        PathBspDestroy(bsp);
    }
}
