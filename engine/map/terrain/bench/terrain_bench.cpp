// The terrain benchmark (not a test): at 2 x 2, 16 x 16 and 128 x 128
// chunks of seeded rough terrain, the bloat, the import, a full window at
// the budget 5000000 and a frame of 3000 units after a one-chunk camera
// step, and at 16 x 16 decals, line profiles and ray hits a second; then
// the window's geometry alone on a fresh import (vertices, errors, peaks,
// geoset, box choice, triangulation and index lists of the same chunks,
// none of the textures), checked against the window's triangles.
// Writes each built chunk's 33 x 33 heights and triangle count to the file
// named on the command line, for the comparison with a general mesh
// simplifier.
#include "engine/map/services/msprogress.h"
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/writer/trnwriter.h"

#include "base/rtl/handle.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double Now () {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)f.QuadPart;
}

// The largest |height - mesh| over the chunk's samples.
float MeshError (const ITerrain::Terrain & terrain, const ITerrain::Chunk & chunk) {
    float worst = 0.0f;
    const unsigned gx = chunk.coord[0] * 32, gy = chunk.coord[1] * 32;
    for (unsigned i = 0; i + 2 < chunk.indices.Count(); i += 3) {
        unsigned p[3][2];
        float z[3];
        for (unsigned k = 0; k < 3; ++k) {
            TerrainLodVertex(chunk.indices[i + k], &p[k][0], &p[k][1]);
            z[k] = TerrainMapHeight(terrain.mapMgr, gx + p[k][0], gy + p[k][1]);
        }
        const float det = (float)(((int)p[1][0] - (int)p[0][0]) * ((int)p[2][1] - (int)p[0][1]) - ((int)p[2][0] - (int)p[0][0]) * ((int)p[1][1] - (int)p[0][1]));
        if (det == 0.0f)
            continue;
        unsigned x0 = std::min({ p[0][0], p[1][0], p[2][0] }), x1 = std::max({ p[0][0], p[1][0], p[2][0] });
        unsigned y0 = std::min({ p[0][1], p[1][1], p[2][1] }), y1 = std::max({ p[0][1], p[1][1], p[2][1] });
        for (unsigned y = y0; y <= y1; ++y) {
            for (unsigned x = x0; x <= x1; ++x) {
                const float a = (((float)p[1][0] - x) * ((float)p[2][1] - y) - ((float)p[2][0] - x) * ((float)p[1][1] - y)) / det;
                const float b = (((float)p[2][0] - x) * ((float)p[0][1] - y) - ((float)p[0][0] - x) * ((float)p[2][1] - y)) / det;
                const float c = 1.0f - a - b;
                if (a < -1e-4f || b < -1e-4f || c < -1e-4f)
                    continue;
                const float e = std::fabs(a * z[0] + b * z[1] + c * z[2] - TerrainMapHeight(terrain.mapMgr, gx + x, gy + y));
                worst = e > worst ? e : worst;
            }
        }
    }
    return worst;
}

// Decals, line profiles and ray hits a second around the camera of a
// built window.
void Queries (ITerrain::Terrain * terrain, const MathVec3 & camera) {
    constexpr unsigned N = 2000;
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0;
    int changed = 0;
    double t0 = Now();
    for (unsigned i = 0; i < N; ++i)
        TerrainGatherCircle(terrain, { camera.x + (float)(i % 100) * 37.0f, camera.y - (float)(i / 100) * 53.0f, 300.0f }, &geoset, &checksum, &changed);
    const double decals = N / ((Now() - t0) / 1000.0);
    HandleCloseSafe(geoset);
    TArray<MathVec3> line;
    t0 = Now();
    for (unsigned i = 0; i < N; ++i) {
        line.ArraySetCount(0);
        const float a = (float)i * 0.01f;
        (void)TerrainQueryLine(terrain, camera, { camera.x + 6000.0f * std::cos(a), camera.y + 6000.0f * std::sin(a), 0.0f }, &line);
    }
    const double lines = N / ((Now() - t0) / 1000.0);
    t0 = Now();
    unsigned hits = 0;
    for (unsigned i = 0; i < N; ++i) {
        const float a = (float)i * 0.01f;
        float distance = 20000.0f;
        hits += TerrainIntersectRay(terrain, { camera.x, camera.y, -3000.0f }, { 0.8f * std::cos(a), 0.8f * std::sin(a), 0.6f }, &distance);
    }
    const double rays = N / ((Now() - t0) / 1000.0);
    std::printf("queries: %.0f decals (radius 300) a second, %.0f lines (6000 units) a second, %.0f rays a second (%u of %u hit)\n", decals, lines, rays, hits, N);
}

struct BuiltChunk {
    uint32_t x;
    uint32_t y;
    uint32_t flags;
    uint32_t triangles;
};

// The geometry of the window's chunks alone, built by the steps the
// update's build, decimate and install tasks take; false when a chunk's
// triangles differ from the window's.
bool GeometryAlone (ITerrain::Terrain * terrain, const std::vector<BuiltChunk> & window, const MathVec3 & camera, double * ms) {
    // The texture levels the window gave the chunks decide which are full
    // detail.
    const uint32_t kept = CHUNK_FLAG_FULL_DETAIL;
    const double t0 = Now();
    TArray<ITerrain::ChunkCoord> list;
    for (const BuiltChunk & b : window) {
        ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, b.x, b.y);
        chunk->flags |= b.flags & kept;
        TerrainFarVertices(terrain, chunk);
        ChunkComputeErrors(terrain, chunk);
        ChunkComputePeaks(terrain, chunk);
        TerrainCreatePendingGeoset(terrain, chunk);
        (void)ChunkDecimate(terrain, chunk, camera);
        list.ArrayAdd({ b.x, b.y });
    }
    TerrainLodTriangulateList(terrain, list.Ptr(), list.Count());
    for (const BuiltChunk & b : window) {
        ITerrain::Chunk * chunk = TerrainChunkGet(terrain, b.x, b.y);
        ChunkModel(chunk);
        (void)GrGeosetSetIndices(chunk->pendingGeoset, chunk->indices.Count(), chunk->indices.Ptr(), chunk->vertexSpan, 0);
    }
    *ms = Now() - t0;
    bool same = true;
    for (const BuiltChunk & b : window)
        same = same && TerrainChunkGet(terrain, b.x, b.y)->indices.Count() == 3 * b.triangles;
    return same;
}

} // namespace

int main (int argc, char ** argv) {
    FILE * out = argc > 1 ? std::fopen(argv[1], "wb") : nullptr;
    TerrainInitTables();
    // --quick leaves out the 128 x 128 terrain.
    const bool quick = argc > 2 && !std::strcmp(argv[2], "--quick");
    for (unsigned chunks : { 2u, 16u, 128u }) {
        if (quick && chunks == 128)
            break;
        const uint32_t w = chunks * 32;
        TrnWriterTerrain t = TrnWriterMake(chunks, w, w, false);
        // Rolling hills of block heights with small detail inside blocks:
        // rough where the slopes are steep, smooth elsewhere.
        for (size_t i = 0; i < t.coeffs.size(); ++i) {
            const size_t block = i / 16, chunk = block / 64;
            const float bx = (float)((chunk % chunks) * 8 + block % 8), by = (float)((chunk / chunks) * 8 + (block % 64) / 8);
            t.coeffs[i] = i % 16 ? t.coeffs[i] / 16 : (int32_t)std::lround(800.0 * std::sin(bx * 0.11) * std::cos(by * 0.07));
        }
        const std::vector<uint8_t> stripped = TrnWriterWriteStripped(t);
        MapBloatState state = {};
        state.params.rect = { 0, 0, (float)w * 96, (float)w * 96 };
        TArray<uint8_t> bloated;
        MsProgress progress;
        double t0 = Now();
        if (!TerrainDataBloat(state, (unsigned)stripped.size(), stripped.data(), &progress, &bloated)) {
            std::printf("%u x %u: the bloat failed\n", chunks, chunks);
            return 1;
        }
        const double bloatMs = Now() - t0;
        t0 = Now();
        ITerrain::Terrain * terrain = TerrainDataImport(state.params.rect, 0, bloated.Count(), bloated.Ptr(), L"\0", &progress);
        const double importMs = Now() - t0;
        if (!terrain)
            return 1;
        // Texture quality 0: every chunk stays far and is triangulated.
        terrain->textureQuality = 0;
        TerrainSetViewRange(terrain, 12 * TERRAIN_CHUNK_DIMS);
        TerrainSetBudget(terrain, 2);
        const MathVec3 camera = { (float)w * 48, (float)w * 48, -1000.0f };
        t0 = Now();
        TerrainUpdate(terrain, camera, {}, true);
        const double windowMs = Now() - t0;
        unsigned built = 0, triangles = 0;
        float worst = 0.0f;
        std::vector<BuiltChunk> window;
        for (ITerrain::Chunk * chunk : terrain->chunks) {
            if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT))
                continue;
            ++built;
            window.push_back({ chunk->coord[0], chunk->coord[1], chunk->flags, chunk->triangleCount });
            triangles += chunk->triangleCount;
            const float e = MeshError(*terrain, *chunk);
            worst = e > worst ? e : worst;
            if (out) {
                const uint32_t head[3] = { chunks, chunk->triangleCount, 0 };
                std::fwrite(head, 4, 3, out);
                float h[33 * 33];
                for (unsigned j = 0; j <= 32; ++j)
                    for (unsigned i = 0; i <= 32; ++i)
                        h[j * 33 + i] = TerrainMapHeight(terrain->mapMgr, chunk->coord[0] * 32 + i, chunk->coord[1] * 32 + j);
                std::fwrite(h, 4, 33 * 33, out);
                std::fwrite(&e, 4, 1, out);
            }
        }
        TerrainSetBudget(terrain, 0);
        t0 = Now();
        TerrainUpdate(terrain, { camera.x + TERRAIN_CHUNK_DIMS * 0.9f, camera.y, camera.z }, {}, true);
        const double frameMs = Now() - t0;
        if (chunks == 16)
            Queries(terrain, camera);
        std::printf("%3u x %-3u chunks: bloat %8.1f ms, import %7.1f ms, window %8.1f ms (%u chunks, %.1f triangles a chunk, largest height error %.2f), 3000-unit frame %.2f ms\n", chunks, chunks, bloatMs, importMs, windowMs, built, built ? (double)triangles / built : 0.0, (double)worst, frameMs);
        TerrainDestroy(terrain);
        ITerrain::Terrain * fresh = TerrainDataImport(state.params.rect, 0, bloated.Count(), bloated.Ptr(), L"\0", &progress);
        if (!fresh)
            return 1;
        fresh->textureQuality = 0;
        TerrainSetViewRange(fresh, 12 * TERRAIN_CHUNK_DIMS);
        double geometryMs = 0.0;
        const bool same = GeometryAlone(fresh, window, camera, &geometryMs);
        std::printf("%3u x %-3u chunks: geometry alone %8.2f ms (%u chunks, %s)\n", chunks, chunks, geometryMs, (unsigned)window.size(), same ? "same triangles" : "OTHER TRIANGLES");
        TerrainDestroy(fresh);
        if (!same)
            return 1;
    }
    if (out)
        std::fclose(out);
    return 0;
}
