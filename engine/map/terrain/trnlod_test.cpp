/*
 * Checks the terrain's level-of-detail meshes by building small terrains and looking at the
 * triangles that come out. Make fills the heights from a seed and computes each chunk's errors and
 * peaks; Update then decimates, triangulates and models for one camera. ExpectConforming puts the
 * vertices of all chunks into one set and looks for vertices that lie inside another triangle's
 * edge. The tests run these steps over flat, smooth and rough ground, with near, far and moving
 * cameras, and with a full or a partial list of chunks to triangulate.
 */
#include "engine/map/terrain/trnlocal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace {

// Gives a square terrain with 32 cells of 96 units to a chunk side (3072 / 32). The caller
// destroys it.
ITerrain::Terrain * Make (unsigned chunks, uint32_t seed, float roughness) {
    const float extent = (float)chunks * 3072.0f;
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, extent, extent }, 0);
    std::mt19937 rng(seed);
    // Counts cells, while the loops below run to n inclusive: 2 chunks give 64 cells and 65 x 65
    // vertices, so the extra last column and row are filled too.
    const unsigned n = chunks * 32;
    // Smooth hills with seeded noise on top.
    for (unsigned y = 0; y <= n; ++y) {
        for (unsigned x = 0; x <= n; ++x) {
            const float hill = 300.0f * std::sin((float)x * 0.05f + (float)seed) * std::cos((float)y * 0.07f);
            // rng() % 2001 - 1000 runs from -1000 to 1000, so the noise stays within roughness on
            // either side. It is drawn for each vertex but added only in columns 0 to 23 of each
            // 64, which puts rough chunks beside smooth ones and makes their detail differ at the
            // border.
            const float noise = roughness * (float)((int)(rng() % 2001) - 1000) / 1000.0f;
            *static_cast<float *>(TileGridAt(terrain->mapMgr.heights, x, y, 4)) = hill + (x % 64 < 24 ? noise : 0.0f);
        }
    }
    // Starts after all heights are written, so that errors and peaks come from the final ground.
    for (unsigned cy = 0; cy < chunks; ++cy)
        for (unsigned cx = 0; cx < chunks; ++cx) {
            ITerrain::Chunk * built = TerrainChunkGetOrCreate(terrain, cx, cy);
            ChunkComputeErrors(terrain, built);
            ChunkComputePeaks(terrain, built);
        }
    return terrain;
}

// Decimates, triangulates and models every chunk for the camera.
void Update (ITerrain::Terrain * terrain, const MathVec3 & camera) {
    // Decimation ends for the whole terrain before triangulation starts, because a split in one
    // chunk can force a matching split in its neighbour. The result of ChunkDecimate can be
    // dropped here, as every chunk is triangulated and modelled anyway.
    for (ITerrain::Chunk * chunk : terrain->chunks)
        ChunkDecimate(terrain, chunk, camera);
    TerrainLodTriangulate(terrain);
    for (ITerrain::Chunk * chunk : terrain->chunks)
        ChunkModel(chunk);
}

using Vertex = std::pair<unsigned, unsigned>; // terrain column, row

// No vertex of any chunk lies inside an edge of any triangle: the meshes
// conform inside chunks and across their borders.
void ExpectConforming (ITerrain::Terrain * terrain) {
    // Positions are counted over the whole terrain, so a border vertex used by two chunks is one
    // entry: column 32 of chunk 0 and column 0 of chunk 1 are both 32.
    std::set<Vertex> vertices;
    for (ITerrain::Chunk * chunk : terrain->chunks) {
        for (uint16_t v : chunk->indices) {
            unsigned col, row;
            TerrainLodVertex(v, &col, &row);
            vertices.insert({ chunk->coord[0] * 32 + col, chunk->coord[1] * 32 + row });
        }
    }
    unsigned faults = 0;
    for (ITerrain::Chunk * chunk : terrain->chunks) {
        const TArray<uint16_t> & idx = chunk->indices;
        // Keeps idx[i + 2] below within the array. A failure leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(idx.Count() % 3, 0u);
        for (unsigned i = 0; i < idx.Count(); i += 3) {
            for (unsigned e = 0; e < 3; ++e) {
                unsigned ax, ay, bx, by;
                TerrainLodVertex(idx[i + e], &ax, &ay);
                TerrainLodVertex(idx[i + (e + 1) % 3], &bx, &by);
                const int dx = (int)bx - (int)ax, dy = (int)by - (int)ay;
                // The longer side gives the number of steps, and a step counts only if it lands
                // exactly on a grid vertex. On an edge from (0, 0) to (4, 2), s = 2 is the vertex
                // (2, 1), while s = 1 would be at row 0.5 and is skipped.
                const int steps = std::max(std::abs(dx), std::abs(dy));
                for (int s = 1; s < steps; ++s) {
                    // A negative offset wraps when it joins the unsigned sum, and the sum wraps
                    // back: 32 + 8 with an offset of -4 gives 36.
                    const unsigned x = chunk->coord[0] * 32 + ax + dx * s / steps;
                    const unsigned y = chunk->coord[1] * 32 + ay + dy * s / steps;
                    if ((dx * s) % steps == 0 && (dy * s) % steps == 0 && vertices.count({ x, y }))
                        ++faults;
                }
            }
        }
    }
    EXPECT_EQ(faults, 0u);
}

unsigned Triangles (const ITerrain::Chunk & chunk) {
    return chunk.indices.Count() / 3;
}

} // namespace

TEST(TerrainLod, VertexNumbersAreCoarseFirst) {
    // No terrain is created in this test, so it fills the tables itself before asking for vertex
    // numbers.
    TerrainInitTables();
    const unsigned expect[5][2] = { { 0, 32 }, { 0, 0 }, { 32, 0 }, { 32, 32 }, { 16, 16 } };
    for (unsigned v = 0; v < 5; ++v) {
        unsigned col, row;
        TerrainLodVertex(v, &col, &row);
        EXPECT_EQ(col, expect[v][0]);
        EXPECT_EQ(row, expect[v][1]);
    }
    std::set<Vertex> all;
    // The round trip and the size of the set together show that the numbering is one to one.
    for (unsigned v = 0; v < TERRAIN_CHUNK_VERTICES; ++v) {
        unsigned col, row;
        TerrainLodVertex(v, &col, &row);
        EXPECT_EQ(TerrainLodVertexAt(col, row), v);
        all.insert({ col, row });
    }
    EXPECT_EQ(all.size(), TERRAIN_CHUNK_VERTICES);
}

TEST(TerrainLod, FlatChunksKeepTwoTriangles) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 6144, 6144 }, 0);
    for (unsigned cy = 0; cy < 2; ++cy)
        for (unsigned cx = 0; cx < 2; ++cx) {
            ITerrain::Chunk * built = TerrainChunkGetOrCreate(terrain, cx, cy);
            ChunkComputeErrors(terrain, built);
            ChunkComputePeaks(terrain, built);
        }
    // The extra row and column of a created terrain are 0, not -100: flatten.
    for (unsigned i = 0; i <= 64; ++i) {
        *static_cast<float *>(TileGridAt(terrain->mapMgr.heights, 64, i, 4)) = -100.0f;
        *static_cast<float *>(TileGridAt(terrain->mapMgr.heights, i, 64, 4)) = -100.0f;
    }
    // The first errors and peaks were taken with a step at the far edges, so both are computed
    // again from the flattened heights.
    for (ITerrain::Chunk * chunk : terrain->chunks) {
        ChunkComputeErrors(terrain, chunk);
        ChunkComputePeaks(terrain, chunk);
        for (uint8_t e : chunk->m_errorField)
            ASSERT_EQ(e, 0);
    }
    // One camera is 100 units above the ground (up is negative z) and one is far away: where the
    // error is 0, distance must make no difference.
    for (const MathVec3 & camera : { MathVec3{ 3000, 3000, -200 }, MathVec3{ 100000, 0, 0 } }) {
        Update(terrain, camera);
        for (ITerrain::Chunk * chunk : terrain->chunks) {
            EXPECT_EQ(Triangles(*chunk), 2u);
            EXPECT_LE(chunk->vertexSpan, 4u);
        }
    }
    TerrainDestroy(terrain);
}

TEST(TerrainLod, FullDetailAndRoughBoxes) {
    ITerrain::Terrain * terrain = Make(2, 7, 0.0f);
    terrain->chunks[0]->flags |= CHUNK_FLAG_FULL_DETAIL;
    Update(terrain, { 1e6f, 1e6f, 0 });
    // Full detail is 32 x 32 cells of two triangles, even for a camera this far away.
    EXPECT_EQ(Triangles(*terrain->chunks[0]), 2048u);
    EXPECT_EQ(terrain->chunks[0]->current.stamp, 1024u);
    // The coarse neighbours have to take splits along the borders of the full-detail chunk.
    ExpectConforming(terrain);
    TerrainDestroy(terrain);

    // Boxes whose error exceeds 40 split at any distance.
    terrain = Make(1, 8, 4000.0f);
    Update(terrain, { 1e6f, 1e6f, 0 });
    const ITerrain::Chunk & chunk = *terrain->chunks[0];
    // Confirms that this seed and roughness really give an error above 40, without which the next
    // check would say nothing about rough boxes.
    EXPECT_GT(chunk.m_errorField[0], 40);
    EXPECT_GT(chunk.current.stamp, 1u);
    ExpectConforming(terrain);
    TerrainDestroy(terrain);
}

TEST(TerrainLod, MovingCamerasKeepBordersShared) {
    for (uint32_t seed : { 1u, 2u, 3u }) {
        SCOPED_TRACE(seed);
        ITerrain::Terrain * terrain = Make(4, seed, 60.0f * (float)seed);
        std::mt19937 rng(seed);
        for (unsigned frame = 0; frame < 12; ++frame) {
            // Braced values are evaluated left to right, so the three draws become x, y and z in a
            // fixed order and a seed repeats its cameras. 12288 is 4 chunks of 3072.
            const MathVec3 camera = { (float)(rng() % 12288), (float)(rng() % 12288), -(float)(rng() % 3000) };
            Update(terrain, camera);
            ExpectConforming(terrain);
            unsigned total = 0;
            for (ITerrain::Chunk * chunk : terrain->chunks) {
                total += Triangles(*chunk);
                EXPECT_GE(Triangles(*chunk), 2u);
                EXPECT_LE(Triangles(*chunk), 2048u);
            }
            // 16 chunks at 2048 triangles would be the full mesh, so at least one chunk must be
            // reduced in every frame.
            EXPECT_LT(total, 16u * 2048u);
        }
        TerrainDestroy(terrain);
    }
}

TEST(TerrainLod, LodScale) {
    // The expected factors fit 1 / scale, with 0 and NaN both ending at 10 instead of an infinite
    // or NaN factor.
    TerrainSetLodScale(nullptr, 0.0f);
    EXPECT_FLOAT_EQ(TerrainLodFactor(), 10.0f);
    TerrainSetLodScale(nullptr, NAN);
    EXPECT_FLOAT_EQ(TerrainLodFactor(), 10.0f);
    TerrainSetLodScale(nullptr, 2.0f);
    EXPECT_FLOAT_EQ(TerrainLodFactor(), 0.5f);
    // The scale is set without a terrain and outlasts this test, so it goes back to 1 for the
    // tests that follow.
    TerrainSetLodScale(nullptr, 1.0f);
}

TEST(TerrainLod, ChangedChunksAloneKeepBordersShared) {
    // Only the chunks whose box maps changed are listed; their neighbours
    // follow, the rest keep their meshes and take the splits they need.
    ITerrain::Terrain * terrain = Make(5, 4, 150.0f);
    // Gives every chunk a mesh first, since the frames below redo only some of them.
    Update(terrain, { 0, 0, -500 });
    std::mt19937 rng(4);
    for (unsigned frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE(frame);
        const MathVec3 camera = { (float)(rng() % 15360), (float)(rng() % 15360), -(float)(rng() % 2000) };
        TArray<ITerrain::ChunkCoord> changed;
        for (ITerrain::Chunk * chunk : terrain->chunks)
            if (ChunkDecimate(terrain, chunk, camera))
                changed.ArrayAdd({ chunk->coord[0], chunk->coord[1] });
        TerrainLodTriangulateList(terrain, changed.Ptr(), changed.Count());
        // Goes through all chunks and not just the changed list, because neighbours outside the
        // list can be waiting for modelling too.
        for (ITerrain::Chunk * chunk : terrain->chunks)
            if (chunk->flags & CHUNK_FLAG_AWAITING_MODELING)
                ChunkModel(chunk);
        ExpectConforming(terrain);
    }
    TerrainDestroy(terrain);
}
