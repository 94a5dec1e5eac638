// The Path chunk's import: generated maps read back, every check that
// refuses a corrupt chunk, and seeded damage.
#include "engine/map/path/pathlocal.h"
#include "engine/map/path/test/pathgen.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const uint32_t MAP_ID[4] = { 1, 2, 3, 4 };

TArray<uint8_t> GridChunk (PathGenGrid * grid, PathMap * map) {
    PathGenBuildMap(grid, map);
    PathGenChunk chunk;
    chunk.maps.push_back({ map, {} });
    chunk.propTable = { 0 };
    TArray<uint8_t> out;
    PathGenWrite(chunk, &out);
    return out;
}

} // namespace

TEST(PathData, ImportsAGeneratedMap) {
    PathGenGrid grid = PathGenRandomGrid(8, 6, 20, 5);
    PathMap map;
    TArray<uint8_t> bytes = GridChunk(&grid, &map);
    PathState * state = PathImport(MAP_ID, bytes.Ptr(), bytes.Count(), nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(PathIsEmpty(state));
    EXPECT_EQ(state->staticData->trapezoidCount, map.trapezoids.size());
    EXPECT_TRUE(state->staticData->startPoints.empty());
    PathDestroy(state);
}
