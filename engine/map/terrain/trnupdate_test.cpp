#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/writer/trnwriter.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

ITerrain::Terrain * Make (unsigned chunks) {
    const float extent = (float)chunks * TERRAIN_CHUNK_DIMS;
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, extent, extent }, 0);
    // Texture quality 0: every chunk stays far.
    terrain->textureQuality = 0;
    for (unsigned y = 0; y <= chunks * 32; ++y)
        for (unsigned x = 0; x <= chunks * 32; ++x)
            *static_cast<float *>(TileGridAt(terrain->mapMgr.heights, x, y, 4)) = 200.0f * std::sin((float)x * 0.21f) * std::cos((float)y * 0.13f);
    return terrain;
}

// The world point over the middle of chunk (cx, cy).
MathVec3 Over (const ITerrain::Terrain * terrain, float cx, float cy, float z = -500.0f) {
    return { terrain->mapRect.x0 + (cx + 0.5f) * TERRAIN_CHUNK_DIMS, terrain->mapRect.y1 - (cy + 0.5f) * TERRAIN_CHUNK_DIMS, z };
}


} // namespace

TEST(TerrainUpdate, ViewRangeAndRadius) {
    ITerrain::Terrain * terrain = Make(2);
    struct Case {
        float range;
        uint32_t radius;
    };
    for (const Case & c : { Case{ 5000.0f, 3 }, Case{ 25088.0f, 8 }, Case{ -1.0f, 3 }, Case{ NAN, 3 }, Case{ 1e9f, 12 } }) {
        TerrainSetViewRange(terrain, c.range);
        EXPECT_EQ(terrain->update->viewRadius, c.radius) << c.range;
    }
    TerrainDestroy(terrain);

    // Radius 8 with the multiplier 2 is 12: a 25 x 25 window.
    terrain = Make(40);
    TerrainSetViewRange(terrain, 25088.0f);
    TerrainSetRadiusScale(2);
    TerrainEnableUpdates(terrain, false);
    TerrainUpdate(terrain, Over(terrain, 20, 20), {}, true);
    const uint32_t * w = terrain->update->window;
    EXPECT_EQ(w[2] - w[0], 25u);
    EXPECT_EQ(w[3] - w[1], 25u);
    TerrainSetRadiusScale(0);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, TeleportBoostsOneRun) {
    ITerrain::Terrain * terrain = Make(8);
    TerrainSetViewRange(terrain, 5000.0f);
    TerrainUpdate(terrain, Over(terrain, 1, 1), {}, false);
    EXPECT_EQ(terrain->update->boost, 5000u); // from the start position
    TerrainUpdate(terrain, Over(terrain, 1, 1), {}, true);
    // The last update ran nothing: the boost stays 5000 for this run, which
    // then decays it.
    EXPECT_EQ(terrain->update->boost, 3u);
    const MathVec3 from = Over(terrain, 1, 1);
    TerrainUpdate(terrain, { from.x + 2000.0f, from.y, from.z }, {}, false);
    EXPECT_EQ(terrain->update->boost, 5000u);
    TerrainUpdate(terrain, { from.x + 2000.0f, from.y, from.z }, {}, true);
    EXPECT_EQ(terrain->update->boost, 3u);
    // A half-chunk step inside the chunk: a new stamp and a level-of-detail
    // request, the same window.
    const float x = terrain->mapRect.x0 + 3 * TERRAIN_CHUNK_DIMS + 500.0f;
    const float y = terrain->mapRect.y1 - 3 * TERRAIN_CHUNK_DIMS - 500.0f;
    TerrainUpdate(terrain, { x, y, -500 }, {}, true);
    uint32_t window[4];
    std::memcpy(window, terrain->update->window, sizeof(window));
    const uint32_t stamp = terrain->update->stampCounter;
    TerrainUpdate(terrain, { x + 1100.0f, y, -500 }, {}, false);
    EXPECT_EQ(terrain->update->stampCounter, stamp + 1);
    EXPECT_TRUE(terrain->update->flags & 0x4);
    EXPECT_EQ(std::memcmp(window, terrain->update->window, sizeof(window)), 0);
    // A chunk beside the camera waiting for its near model keeps the boost
    // at 10 while the camera creeps.
    ITerrain::Chunk * beside = TerrainChunkGet(terrain, 3, 3);
    ASSERT_NE(beside, nullptr);
    beside->flags |= CHUNK_FLAG_NEAR_PENDING;
    TerrainUpdate(terrain, { x + 1110.0f, y, -500 }, {}, true);
    EXPECT_EQ(terrain->update->boost, 9u); // 10, less the run's decay
    beside->flags |= CHUNK_FLAG_NEAR_PENDING; // the run's install cleared it
    TerrainUpdate(terrain, { x + 1120.0f, y, -500 }, {}, false);
    EXPECT_EQ(terrain->update->boost, 10u);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, AFullWindowIsBuiltInstalledAndDrawn) {
    ITerrain::Terrain * terrain = Make(6);
    TerrainSetViewRange(terrain, 9216.0f); // radius 3
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 2, 2), {}, true);
    const uint32_t * w = terrain->update->window;
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[2], 6u);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    unsigned models = 0;
    for (uint32_t y = w[1]; y < w[3]; ++y) {
        for (uint32_t x = w[0]; x < w[2]; ++x) {
            const ITerrain::Chunk * chunk = TerrainChunkGet(terrain, x, y);
            ASSERT_NE(chunk, nullptr);
            EXPECT_TRUE(chunk->flags & CHUNK_FLAG_BUILT);
            EXPECT_FALSE(chunk->flags & CHUNK_FLAG_AWAITING_INSTALL);
            models += chunk->model != nullptr;
            EXPECT_GE(chunk->triangleCount, 2u);
            EXPECT_LE(chunk->triangleCount, 2048u);
        }
    }
    EXPECT_EQ(models, 36u);
    // The chunk under the camera is at full detail.
    EXPECT_EQ(TerrainChunkGet(terrain, 2, 2)->triangleCount, 2048u);
    TArray<HGrModel> drawn;
    TerrainGatherModels(terrain, 0, &drawn);
    EXPECT_EQ(drawn.Count(), 36u);
    // Hidden rows and columns contribute nothing.
    std::vector<uint32_t> & rows = TrnWriterVisRows();
    rows.assign(25, 0);
    rows[12] = 1u << 12; // the camera chunk
    drawn.ArraySetCount(0);
    TerrainGatherModels(terrain, 0, &drawn);
    EXPECT_EQ(drawn.Count(), 1u);
    rows.assign(25, ~0u);

    // Moving away drops the chunks that leave the window.
    TerrainUpdate(terrain, Over(terrain, 5, 5), {}, true);
    EXPECT_EQ(TerrainChunkGet(terrain, 0, 0), nullptr);
    EXPECT_NE(TerrainChunkGet(terrain, 5, 5)->model, nullptr);
    TerrainDestroy(terrain);
}

// A new detail scale given with the terrain re-decimates the window on the
// next update, without the camera moving.
TEST(TerrainUpdate, LodScaleRedecimatesTheWindow) {
    ITerrain::Terrain * terrain = Make(6);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 2, 2), {}, true);
    ASSERT_EQ(terrain->taskMgr.count, 0u);
    auto triangles = [terrain] {
        unsigned sum = 0;
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 6; ++x)
                sum += TerrainChunkGet(terrain, x, y)->triangleCount;
        return sum;
    };
    const unsigned before = triangles();
    TerrainSetLodScale(terrain, 4.0f);
    for (unsigned i = 0; i < 2000 && terrain->taskMgr.count; ++i)
        TerrainUpdate(terrain, Over(terrain, 2, 2), {}, true);
    if (!terrain->taskMgr.count)
        TerrainUpdate(terrain, Over(terrain, 2, 2), {}, true);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    EXPECT_GT(triangles(), before);
    TerrainSetLodScale(nullptr, 1.0f);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, SmallBudgetsSpreadTheWork) {
    ITerrain::Terrain * terrain = Make(10);
    TerrainSetViewRange(terrain, 9216.0f);
    // Just west of the border between chunk columns 4 and 5.
    const float x = terrain->mapRect.x0 + 5 * TERRAIN_CHUNK_DIMS - 100.0f;
    const float y = Over(terrain, 4, 4).y;
    TerrainUpdate(terrain, { x, y, -500 }, {}, true);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    // A 200-unit step into the next column queues its new chunks, done at
    // 3000 units a run.
    unsigned runs = 0;
    TerrainUpdate(terrain, { x + 200.0f, y, -500 }, {}, true);
    for (; runs < 200 && terrain->taskMgr.count; ++runs)
        TerrainUpdate(terrain, { x + 200.0f, y, -500 }, {}, true);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    EXPECT_GT(runs, 1u);
    EXPECT_NE(TerrainChunkGet(terrain, 8, 4)->model, nullptr);
    EXPECT_EQ(TerrainChunkGet(terrain, 1, 4), nullptr);
    // Tasks left at destruction are run first.
    TerrainUpdate(terrain, { x + 400.0f + TERRAIN_CHUNK_DIMS, y, -500 }, {}, false);
    EXPECT_GT(terrain->taskMgr.count, 0u);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, InstallKeepsAFarIndexListForItsFarModel) {
    ITerrain::Terrain * terrain = Make(2);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    ChunkComputeErrors(terrain, chunk);
    ChunkComputePeaks(terrain, chunk);
    const uint32_t color = 0xFFFFFFFF, op = 7, flags = 18;
    HGrTexture solid = GrTextureCreateSolidEx(&color, 0);
    HGrMaterial material = GrMaterialCreate(1, &solid, &op, &flags, nullptr, nullptr, 0, 0);
    // A near model first.
    chunk->flags |= CHUNK_FLAG_NEAR;
    TerrainNearVertices(terrain, chunk);
    TerrainCreatePendingGeoset(terrain, chunk);
    ChunkSetPendingMaterial(chunk, material);
    TerrainInstallChunk(chunk, terrain);
    ASSERT_NE(chunk->model, nullptr);
    EXPECT_TRUE(chunk->flags & CHUNK_FLAG_NEAR_MODEL);
    HGrModel nearModel = chunk->model;
    // The chunk turns far: its far geoset and index list arrive before its
    // far material, and the near model stays until the material comes.
    chunk->flags &= ~CHUNK_FLAG_NEAR;
    TerrainCreatePendingGeoset(terrain, chunk);
    ChunkDecimate(terrain, chunk, { 1e6f, 1e6f, 0 });
    TerrainLodTriangulate(terrain);
    ChunkModel(chunk);
    chunk->hasIndices = true;
    TerrainInstallChunk(chunk, terrain);
    EXPECT_EQ(chunk->model, nearModel);
    EXPECT_TRUE(chunk->hasIndices);
    ChunkSetPendingMaterial(chunk, material);
    TerrainInstallChunk(chunk, terrain);
    EXPECT_NE(chunk->model, nullptr);
    EXPECT_FALSE(chunk->flags & CHUNK_FLAG_NEAR_MODEL);
    EXPECT_FALSE(chunk->hasIndices);
    EXPECT_EQ(chunk->triangleCount, chunk->indices.Count() / 3);
    HandleClose(material);
    HandleClose(solid);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, FarVerticesFollowTheGrid) {
    ITerrain::Terrain * terrain = Make(2);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 1);
    TerrainFarVertices(terrain, chunk);
    const ITerrain::FarVertex & v = terrain->update->farVertices[TerrainLodVertexAt(0, 5)];
    const float h0 = TerrainMapHeight(terrain->mapMgr, 0, 37), h1 = TerrainMapHeight(terrain->mapMgr, 1, 37);
    EXPECT_EQ(v.position[0], terrain->mapRect.x0);
    EXPECT_EQ(v.position[1], terrain->mapRect.y1 - 37 * 96.0f);
    EXPECT_EQ(v.position[2], h0);
    EXPECT_FLOAT_EQ(v.normal[0], (h1 - h0) / 96.0f); // one-sided at the west edge
    EXPECT_EQ(v.normal[2], -2.0f);
    EXPECT_EQ(v.uv[0], 0.00048828125f);
    EXPECT_FLOAT_EQ(terrain->update->farVertices[TerrainLodVertexAt(32, 32)].uv[1], 0.9995117f);
    // The scratch already holds the chunk: nothing is rebuilt.
    terrain->update->farVertices[0].position[2] = 12345.0f;
    TerrainFarVertices(terrain, chunk);
    EXPECT_EQ(terrain->update->farVertices[0].position[2], 12345.0f);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, MeshAltitudeMatchesTheDrawnMesh) {
    ITerrain::Terrain * terrain = Make(6);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    const MathVec3 camera = Over(terrain, 1, 1);
    TerrainUpdate(terrain, camera, {}, true);
    // The chunk under the camera is at full detail: mesh and exact agree.
    for (float d : { 0.0f, 300.0f, 777.0f, 1200.0f }) {
        const TerrainCircle circle = { camera.x + d, camera.y - d * 0.5f, 0.0f };
        float exact, mesh;
        ASSERT_TRUE(TerrainQueryAltitude(terrain, circle, &exact, nullptr));
        ASSERT_TRUE(TerrainQueryMeshAltitude(terrain, circle, &mesh));
        EXPECT_NEAR(mesh, exact, 1e-2) << d;
    }
    // A far chunk answers from its coarse mesh; a circle over all of it
    // reaches its highest sample.
    const ITerrain::Chunk * far = TerrainChunkGet(terrain, 4, 4);
    ASSERT_NE(far, nullptr);
    float mesh;
    const MathVec3 centre = Over(terrain, 4, 4);
    ASSERT_TRUE(TerrainQueryMeshAltitude(terrain, { centre.x, centre.y, 3000.0f }, &mesh));
    EXPECT_LE(mesh, far->minZ); // the circle holds the whole chunk and reaches past it
    unsigned col, row;
    TerrainLodVertex(far->m_peakField[0], &col, &row);
    EXPECT_EQ(TerrainMapHeight(terrain->mapMgr, 4 * 32 + col, 4 * 32 + row), far->minZ);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, InstalledGeosetsHoldTheChunksTriangles) {
    ITerrain::Terrain * terrain = Make(3);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 0, 0), {}, true);
    for (const ITerrain::Chunk * chunk : terrain->chunks) {
        ASSERT_NE(chunk, nullptr);
        SCOPED_TRACE(testing::Message() << chunk->coord[0] << "," << chunk->coord[1]);
        ASSERT_NE(chunk->installedGeoset, nullptr);
        const MathVec3 centre = Over(terrain, (float)chunk->coord[0], (float)chunk->coord[1]);
        TArray<GrTriangle> met;
        GrGeosetCollectTriangles(chunk->installedGeoset, { centre.x, centre.y, -1e5f }, { 0, 0, 1 }, 1e5f, &met);
        ASSERT_EQ(met.Count(), chunk->triangleCount);
        ASSERT_EQ(chunk->indices.Count(), 3 * chunk->triangleCount);
        // Every corner is its sample, in index order.
        for (unsigned i = 0; i < chunk->indices.Count(); ++i) {
            unsigned col, row;
            TerrainLodVertex(chunk->indices[i], &col, &row);
            const unsigned x = chunk->coord[0] * 32 + col, y = chunk->coord[1] * 32 + row;
            const MathVec3 & p = met[i / 3].p[i % 3];
            ASSERT_EQ(p.x, terrain->mapRect.x0 + (float)x * 96);
            ASSERT_EQ(p.y, terrain->mapRect.y1 - (float)y * 96);
            ASSERT_EQ(p.z, TerrainMapHeight(terrain->mapMgr, x, y));
        }
    }
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, NearChunksGetNearModels) {
    ITerrain::Terrain * terrain = Make(4);
    terrain->textureQuality = 2;
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 1, 1), {}, true);
    const ITerrain::Chunk * under = TerrainChunkGet(terrain, 1, 1);
    ASSERT_NE(under->model, nullptr);
    EXPECT_TRUE(under->flags & CHUNK_FLAG_NEAR);
    EXPECT_TRUE(under->flags & CHUNK_FLAG_NEAR_MODEL);
    const ITerrain::Chunk * far = TerrainChunkGet(terrain, 3, 3);
    ASSERT_NE(far->model, nullptr);
    EXPECT_FALSE(far->flags & CHUNK_FLAG_NEAR_MODEL);
    // The camera leaves: the chunk turns far and gets a far model with
    // its index list.
    TerrainUpdate(terrain, Over(terrain, 3, 3), {}, true);
    TerrainUpdate(terrain, Over(terrain, 3, 3), {}, true);
    under = TerrainChunkGet(terrain, 1, 1);
    ASSERT_NE(under->model, nullptr);
    EXPECT_FALSE(under->flags & CHUNK_FLAG_NEAR_MODEL);
    EXPECT_GE(under->triangleCount, 2u);
    EXPECT_TRUE(TerrainChunkGet(terrain, 3, 3)->flags & CHUNK_FLAG_NEAR_MODEL);
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, RelightingFollowsTheLight) {
    ITerrain::Terrain * terrain = Make(2);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 0, 0), {}, true);
    ASSERT_EQ(terrain->taskMgr.count, 0u);
    const ITerrain::Chunk * chunk = TerrainChunkGet(terrain, 1, 1);
    HGrMaterial before = chunk->installedMaterial;
    // A low sun: every vertex of the window is lit again as the bloat would
    // light the whole grid, and the chunks are textured again.
    TerrainSetLightElevation(terrain, 0.3f);
    EXPECT_GT(terrain->taskMgr.count, 0u);
    TerrainFlushTasks(terrain);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    const uint32_t n = 65;
    std::vector<float> heights(n * n);
    std::vector<uint8_t> expected(n * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
            heights[y * n + x] = TerrainMapHeight(terrain->mapMgr, x, y);
    TerrainIntensityCompute(n, n, { std::cos(0.3f), 0.0f, std::sin(0.3f) }, heights.data(), expected.data());
    unsigned lit = 0;
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            ASSERT_EQ(*static_cast<const uint8_t *>(TileGridAt(terrain->mapMgr.intensity, x, y, 1)), expected[y * n + x]) << x << "," << y;
            lit += expected[y * n + x] != 255;
        }
    }
    EXPECT_GT(lit, 100u);
    EXPECT_NE(chunk->texture, nullptr);
    (void)before;
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, AWindowDroppedWhileDecimationRuns) {
    ITerrain::Terrain * terrain = Make(12);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainUpdate(terrain, Over(terrain, 3, 3), {}, false);
    // Small runs until the decimation is queued with chunks on its list.
    bool caught = false;
    for (unsigned i = 0; i < 500 && terrain->taskMgr.count && !caught; ++i) {
        TerrainUpdateRun(terrain, 1);
        caught = terrain->taskMgr.m_queue[ITerrain::TASK_DECIMATE].Count() && terrain->update->triangulationList.Count();
    }
    ASSERT_TRUE(caught);
    // The camera jumps: the whole window is dropped with the chunks the
    // decimation's list names, and the new window builds.
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 10, 10), {}, true);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    EXPECT_EQ(TerrainChunkGet(terrain, 3, 3), nullptr);
    for (uint32_t y = 7; y < 12; ++y) {
        for (uint32_t x = 7; x < 12; ++x) {
            const ITerrain::Chunk * chunk = TerrainChunkGet(terrain, x, y);
            ASSERT_NE(chunk, nullptr);
            EXPECT_NE(chunk->model, nullptr);
            EXPECT_GE(chunk->triangleCount, 2u);
        }
    }
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, DroppedRecordsAreReused) {
    ITerrain::Terrain * terrain = Make(12);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 3, 3), {}, true);
    std::vector<const ITerrain::Chunk *> before;
    for (const ITerrain::Chunk * chunk : terrain->chunks)
        if (chunk)
            before.push_back(chunk);
    ASSERT_EQ(before.size(), 49u);
    // Four chunks east: the west columns leave, as many east ones enter on
    // their records.
    TerrainUpdate(terrain, Over(terrain, 7, 3), {}, true);
    unsigned reused = 0, count = 0;
    for (const ITerrain::Chunk * chunk : terrain->chunks) {
        if (!chunk)
            continue;
        ++count;
        reused += std::find(before.begin(), before.end(), chunk) != before.end();
        EXPECT_FALSE(chunk->flags & CHUNK_FLAG_DESTROYED);
        EXPECT_NE(chunk->model, nullptr);
    }
    EXPECT_EQ(count, 49u);
    EXPECT_EQ(reused, 49u);
    EXPECT_TRUE(terrain->retired.empty());
    TerrainDestroy(terrain);
}

TEST(TerrainUpdate, ChunkBordersAndTheOverlayTransform) {
    ITerrain::Terrain * terrain = Make(4);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, Over(terrain, 1, 1), {}, true);
    TArray<HGrModel> drawn;
    TerrainGatherModels(terrain, 0, &drawn);
    EXPECT_EQ(drawn.Count(), 16u);
    TerrainToggleChunkBorders(terrain);
    drawn.ArraySetCount(0);
    TerrainGatherModels(terrain, 0, &drawn);
    EXPECT_EQ(drawn.Count(), 32u);
    const ITerrain::Chunk * chunk = TerrainChunkGet(terrain, 1, 1);
    ASSERT_NE(chunk->overlay, nullptr);
    // A new geoset drops the overlay; the next gather makes it again.
    const uint32_t rect[4] = { 1, 1, 2, 2 };
    TerrainInvalidateRect(terrain, rect, 1);
    TerrainFlushTasks(terrain);
    EXPECT_EQ(TerrainChunkGet(terrain, 1, 1)->overlay, nullptr);
    drawn.ArraySetCount(0);
    TerrainGatherModels(terrain, 0, &drawn);
    EXPECT_EQ(drawn.Count(), 32u);
    TerrainToggleChunkBorders(terrain);
    drawn.ArraySetCount(0);
    TerrainGatherModels(terrain, 0, &drawn);
    EXPECT_EQ(drawn.Count(), 16u);
    for (const ITerrain::Chunk * c : terrain->chunks)
        EXPECT_EQ(c->overlay, nullptr);
    // Display mode 1 with an overlay: every chunk is installed again with
    // its part of the overlay.
    const uint32_t white = 0xFFFFFFFF;
    HGrTexture overlay = GrTextureCreateSolidEx(&white, 0);
    TerrainSetOverlayTexture(terrain, overlay);
    TerrainSetDisplayMode(terrain, 1);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    for (const ITerrain::Chunk * c : terrain->chunks)
        EXPECT_NE(c->model, nullptr);
    TerrainSetOverlayTexture(terrain, nullptr);
    HandleClose(overlay);
    TerrainDestroy(terrain);
}
