// The path map overlay on the recording back end.
#include "engine/map/path/pathlocal.h"
#include "engine/map/path/test/pathfixture.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

namespace {

PathState * Load (std::vector<PathMap *> maps, const PathObstacleGrid & grid = {}) {
    PathGenChunk chunk;
    for (PathMap * map : maps) {
        std::vector<uint16_t> pairs(map->portals.size(), 7);
        chunk.maps.push_back({ map, pairs });
    }
    chunk.propTable = { 0 };
    chunk.obstacles = grid;
    TArray<uint8_t> bytes;
    PathGenWrite(chunk, &bytes);
    const uint32_t id[4] = {};
    return PathImport(id, bytes.Ptr(), bytes.Count(), nullptr);
}

} // namespace

TEST(PathDebug, VisibleEdges) {
    PathMap rect;
    PathFixtureRect(&rect, 0, 0, 100, 100);
    std::vector<PathDebugLine> lines;
    PathDebugCollectLines(rect, &lines);
    EXPECT_EQ(lines.size(), 4u);
    // A portal side is not drawn.
    PathFixtureRooms rooms;
    lines.clear();
    PathDebugCollectLines(rooms.a, &lines);
    EXPECT_EQ(lines.size(), 3u);
    // An L: the lower row's top edge is drawn where no cell lies above.
    PathGenGrid grid;
    grid.columns = 2;
    grid.rows = 2;
    grid.free = { 1, 1, 1, 0 };
    PathMap l;
    PathGenBuildMap(&grid, &l);
    lines.clear();
    PathDebugCollectLines(l, &lines);
    float openTop = 0;
    for (const PathDebugLine & line : lines) {
        if (line.a.y == 100 && line.b.y == 100)
            openTop += line.b.x - line.a.x;
    }
    EXPECT_EQ(openTop, 100);
}

TEST(PathDebug, ToggleBuildsAndDropsTheModelCutAt60000Indices) {
    GrRecordReset();
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_TRUE(device);
    // Single-cell runs: two walls each and more quads than one geoset holds.
    PathGenGrid grid;
    grid.columns = 200;
    grid.rows = 60;
    grid.free.resize(grid.columns * grid.rows);
    for (unsigned i = 0; i < grid.free.size(); ++i)
        grid.free[i] = (i % grid.columns) % 2;
    PathMap map;
    PathGenBuildMap(&grid, &map);
    std::vector<PathDebugLine> lines;
    PathDebugCollectLines(map, &lines);
    ASSERT_GT(lines.size(), 10000u);
    PathObstacleGrid obstacles;
    obstacles.columns = 1;
    obstacles.rows = 1;
    obstacles.circles = { { 50, 50, 10 } };
    obstacles.cells = { { 1, 0 } };
    PathState * state = Load({ &map }, obstacles);
    ASSERT_NE(state, nullptr);
    TArray<HGrModel> models;
    PathAddDebugModel(state, &models);
    EXPECT_EQ(models.Count(), 0u);
    PathToggleDebugDraw(state, 0xFF00FF00);
    ASSERT_NE(state->debugModel, nullptr);
    // Quads of 6 indices, 10000 to a geoset, and one cylinder.
    const unsigned geosets = (unsigned)((lines.size() + 9999) / 10000) + 1;
    EXPECT_EQ(IGrModelGetSubmodelCount(IGrModelFromHandle(state->debugModel)), geosets);
    PathAddDebugModel(state, &models);
    EXPECT_EQ(models.Count(), 1u);
    // On again replaces only the material.
    HGrModel model = state->debugModel;
    PathSetDebugDraw(state, true, 0xFFFF0000);
    EXPECT_EQ(state->debugModel, model);
    PathToggleDebugDraw(state, 0xFF00FF00);
    EXPECT_EQ(state->debugModel, nullptr);
    // Without path maps nothing is built.
    const uint32_t id[4] = {};
    PathState * empty = PathCreate(id, 0, nullptr);
    PathToggleDebugDraw(empty, 0xFF00FF00);
    EXPECT_EQ(empty->debugModel, nullptr);
    PathDestroy(empty);
    PathToggleDebugDraw(state, 0xFF00FF00);
    PathDestroy(state);
    HandleClose(device);
    GrRecordReset();
}
