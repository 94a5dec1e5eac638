// The score chart's line rebuild for 1 and 8 teams at 100, 1,000 and
// 10,000 slices, scrolled to the start and to the newest slice. Not a test.
#include "zq/ui/game/score/score.h"

#include <chrono>
#include <cstdio>
#include <vector>

// Times ScoreChartBuildLine over made-up series and prints the mean microseconds for rebuilding
// the lines of all teams once, not for one line.
int main () {
    const float width = 512, height = 256;
    for (unsigned teams : { 1u, 8u }) {
        for (unsigned slices : { 100u, 1000u, 10000u }) {
            std::vector<std::vector<uint32_t>> series(teams, std::vector<uint32_t>(slices));
            for (unsigned t = 0; t < teams; ++t)
                for (unsigned k = 0; k < slices; ++k)
                    series[t][k] = (k * 37 + t * 11) % 256;
            // Enough for the cap at width 512: 3 * 512 - 2 = 1534 vertices, with 9 * 512 - 12 =
            // 4596 indices.
            std::vector<ScoreChartVertex> v(3 * 512);
            std::vector<uint16_t> idx(9 * 512);
            // At 100 slices the extent is 0, so both passes measure the same offset; at 1,000 the
            // second starts at 1488.
            for (uint32_t scroll : { 0u, ScoreChartExtent(slices, width) & ~1u }) {
                const unsigned reps = 2000;
                unsigned sink = 0;
                const auto start = std::chrono::steady_clock::now();
                for (unsigned r = 0; r < reps; ++r)
                    for (unsigned t = 0; t < teams; ++t)
                        sink += ScoreChartBuildLine(series[t].data(), slices, scroll, width, height, v.data(), idx.data());
                const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / reps;
                // Printing the index total also keeps the results of the timed calls in use.
                std::printf("line rebuild: %u teams, %5u slices, scroll %5u: %8.2f us (%u indices)\n", teams, slices, scroll, us, sink / reps);
            }
        }
    }
    return 0;
}
