/*
 * Checks BuildSpeakerMatrix against a table of cases, each with a speaker mode, a channel count, a
 * map type and eight levels. A case lists just its non-zero entries, which the test expands into a
 * full matrix and compares element by element. Where the expected count is 0, it checks instead
 * that the first float still holds its filler.
 */
#include "Ovra/src/ovra_speakermatrix.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace ovra;

namespace {

struct Entry {
    int row, col;
    float value;
};

struct Case {
    const char * what;
    int mode, channels, map;
    float levels[8];
    int count;
    std::vector<Entry> entries; // every other entry is 0
};

TEST(SpeakerMatrix, RowsFollowTheModeAndTheSoundsChannels) {
    const float h = 0.70710677f;
    const Case cases[] = {
        { "stereo, mono, all 1", 2, 1, 0, { 1, 1, 1, 1, 1, 1, 1, 1 }, 1, { { 0, 0, std::sqrt(1.75f) }, { 1, 0, std::sqrt(1.75f) } } },
        { "stereo, mono, centre only", 2, 1, 0, { 0, 0, 1, 0, 0, 0, 0, 0 }, 1, { { 0, 0, h }, { 1, 0, h } } },
        { "5.1, stereo", 5, 2, 0, { 1, 1, 1, 1, 1, 1, 0, 0 }, 2, { { 0, 0, 1 }, { 1, 1, 1 }, { 2, 0, 0.5f }, { 2, 1, 0.5f }, { 3, 0, 0.5f }, { 3, 1, 0.5f }, { 4, 0, 1 }, { 5, 1, 1 } } },
        { "stereo, three channels", 2, 3, 0, { 1, 1, 1, 1, 1, 1, 1, 1 }, 0, {} },
        { "5.1, alternating four", 5, 4, 2, { 0.5f, 0.25f, 1, 1, 1, 1, 1, 1 }, 4, { { 0, 0, 0.5f }, { 0, 2, 0.5f }, { 1, 1, 0.25f }, { 1, 3, 0.25f } } },
        { "surround, mono", 4, 1, 0, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0, 0 }, 1, { { 0, 0, 0.1f }, { 1, 0, 0.2f }, { 2, 0, 0.3f }, { 3, 0, 0.5f }, { 4, 0, 0.6f } } },
        { "quad, all mono", 3, 2, 1, { 1, 1, 0.5f, 1, 1, 1, 1, 1 }, 2, { { 0, 0, 0.3535f }, { 0, 1, 0.3535f }, { 1, 0, 0.3535f }, { 1, 1, 0.3535f } } },
        { "mono, quad sound", 1, 4, 2, { 0.5f, 1, 1, 1, 0.5f, 1, 1, 1 }, 4, { { 0, 0, 0.5f }, { 0, 2, 0.25f } } },
        { "7.1, six", 6, 6, 0, { 1, 1, 1, 1, 1, 1, 1, 1 }, 6, { { 0, 0, 1 }, { 1, 1, 1 }, { 2, 2, 1 }, { 3, 3, 1 }, { 4, 4, 1 }, { 5, 5, 1 }, { 6, 0, 0.5f }, { 6, 4, 0.5f }, { 7, 1, 0.5f }, { 7, 5, 0.5f } } },
        { "matrix stereo, eight", 7, 8, 0, { 1, 1, 1, 1, 1, 1, 1, 1 }, 0, {} },
        { "raw", 0, 2, 0, { 1, 1, 1, 1, 1, 1, 1, 1 }, 0, {} },
    };
    for (const Case & c : cases) {
        // No case expects -7, so an element the builder leaves unwritten shows up in the
        // comparison.
        std::vector<float> matrix(OVRA_SPEAKER_MATRIX_FLOATS, -7.0f);
        int count = -1;
        ASSERT_EQ(BuildSpeakerMatrix(c.levels, c.mode, c.channels, c.map, matrix.data(), &count), ResultOk) << c.what;
        ASSERT_EQ(count, c.count) << c.what;
        if (count == 0) {
            EXPECT_EQ(matrix[0], -7.0f) << c.what;
            continue;
        }
        std::vector<float> expected(OVRA_SPEAKER_MATRIX_FLOATS, 0.0f);
        // Rows are packed count floats apart, not 16: with two channels the entry at row 4, column
        // 0 is float 8.
        for (const Entry & e : c.entries)
            expected[e.row * count + e.col] = e.value;
        // Eight rows are compared whatever the mode, so in the 5.1 cases rows 6 and 7 must have
        // been written as zeros. The tolerance lets 0.3535 stand for 0.5 * 0.70710677.
        for (int i = 0; i < 8 * count; ++i)
            EXPECT_NEAR(matrix[i], expected[i], 1e-4f) << c.what << " row " << i / count << " col " << i % count;
    }
}

} // namespace
