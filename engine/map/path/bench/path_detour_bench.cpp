// The path benchmark's native peer: Recast builds a navigation mesh of the
// same grid maps (the free cells' floor, voxels a quarter of a cell), and
// Detour answers the same pairs (findPath, then findStraightPath) and the
// same walks (moveAlongSurface). Reads the files path_bench.exe --export
// wrote, with the Zq and grid A* route lengths, and prints the rates and
// every route length over the shortest of the three.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The steady clock does not jump when the system time is set. Only differences between two calls
// are meaningful.
double Now () {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One exported line, in file order: start, target, unit walk direction, then the two route
// lengths, INFINITY where there was no route.
struct Pair {
    float ax, ay, bx, by, dx, dy, zq, grid;
};

// The cells lie row by row, cell (c, r) at r * columns + c, nonzero where free.
struct MapFile {
    char name[32];
    unsigned columns = 0;
    unsigned rows = 0;
    float cell = 0;
    std::vector<char> free;
    std::vector<Pair> pairs;
};

// Once a field fails to parse, ok stays false and nothing more is read, but the loops still run
// out so that the file is closed on the one way out.
bool Read (const char * path, MapFile * m) {
    FILE * f = fopen(path, "r");
    if (!f)
        return false;
    unsigned count = 0;
    bool ok = fscanf(f, "%31s %u %u %f %u", m->name, &m->columns, &m->rows, &m->cell, &count) == 5;
    m->free.assign((size_t)m->columns * m->rows, 0);
    for (unsigned r = 0; ok && r < m->rows; ++r) {
        // The width in the scan format leaves room for the terminator. A row whose length differs
        // from the column count fails the whole file.
        char line[4096];
        ok = fscanf(f, "%4095s", line) == 1 && strlen(line) == m->columns;
        for (unsigned c = 0; ok && c < m->columns; ++c)
            m->free[(size_t)r * m->columns + c] = line[c] == '1';
    }
    m->pairs.resize(count);
    for (Pair & p : m->pairs) {
        // The lengths are taken as words first, so that an infinite one is recognised by its first
        // three letters whatever atof makes of it.
        char zq[32];
        char grid[32];
        ok = ok && fscanf(f, "%f %f %f %f %f %f %31s %31s", &p.ax, &p.ay, &p.bx, &p.by, &p.dx, &p.dy, zq, grid) == 8;
        p.zq = ok ? (float)atof(zq) : INFINITY;
        p.grid = ok ? (float)atof(grid) : INFINITY;
        if (ok && !strncmp(zq, "inf", 3))
            p.zq = INFINITY;
        if (ok && !strncmp(grid, "inf", 3))
            p.grid = INFINITY;
    }
    fclose(f);
    return ok;
}

// Detour's y is up: map (x, y) is (x, 0, y).
struct Mesh {
    // The query works on nav and refers to it, so nav must outlive it; main frees both.
    dtNavMesh * nav = nullptr;
    dtNavMeshQuery * query = nullptr;
};

// Turns the free cells into floor triangles, then runs Recast's steps in order: heightfield,
// compact heightfield, regions, contours, polygons, detail mesh. Each step reads the result of an
// earlier one, and the last becomes a single Detour tile. The first failing step returns false.
bool Build (const MapFile & m, Mesh * mesh) {
    std::vector<float> verts;
    std::vector<int> tris;
    for (unsigned r = 0; r < m.rows; ++r) {
        for (unsigned c = 0; c < m.columns; ++c) {
            // Blocked cells get no floor at all, so they become holes in the mesh.
            if (!m.free[(size_t)r * m.columns + c])
                continue;
            // Three floats make a vertex, so this is the index of the first of the four added
            // next. Neighbouring cells do not share vertices; the voxels join them.
            const int base = (int)verts.size() / 3;
            const float x0 = c * m.cell, x1 = (c + 1) * m.cell, z0 = r * m.cell, z1 = (r + 1) * m.cell;
            const float quad[12] = { x0, 0, z0, x1, 0, z0, x1, 0, z1, x0, 0, z1 };
            verts.insert(verts.end(), quad, quad + 12);
            // Wound so that the normal points up.
            const int t[6] = { base, base + 2, base + 1, base, base + 3, base + 2 };
            tris.insert(tris.end(), t, t + 6);
        }
    }
    const int nverts = (int)verts.size() / 3;
    const int ntris = (int)tris.size() / 3;
    rcConfig cfg;
    memset(&cfg, 0, sizeof(cfg));
    // Four voxels to a cell put the cell borders on voxel borders: a side of 20 cells becomes 80
    // voxels.
    cfg.cs = m.cell / 4;
    cfg.ch = 1;
    cfg.walkableSlopeAngle = 45;
    // Recast takes height and climb in voxels, here of one unit each since ch is 1.
    cfg.walkableHeight = 4;
    cfg.walkableClimb = 1;
    // With no agent radius the floor is not shrunk, and routes may run right along the blocked
    // cells.
    cfg.walkableRadius = 0;
    // In voxels too: 12 cells of four voxels give 48.
    cfg.maxEdgeLen = (int)(12 * m.cell / cfg.cs);
    // So small a deviation, in voxels, keeps the contours on the cells' corners instead of
    // smoothing them away.
    cfg.maxSimplificationError = 0.01f;
    // Zero for both region sizes keeps even one-cell islands and merges none for being small.
    cfg.minRegionArea = 0;
    cfg.mergeRegionArea = 0;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.bmin[0] = 0;
    // The floor lies at height 0, so the box reaches a little below and above it.
    cfg.bmin[1] = -2;
    cfg.bmin[2] = 0;
    cfg.bmax[0] = m.columns * m.cell;
    cfg.bmax[1] = 2;
    cfg.bmax[2] = m.rows * m.cell;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    rcContext ctx(false);
    rcHeightfield * hf = rcAllocHeightfield();
    // Areas start as unwalkable; the marking below sets those triangles whose upward normal is
    // within the slope. This is why the winding above matters.
    std::vector<unsigned char> areas(ntris, 0);
    if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *hf, cfg.walkableClimb))
        return false;
    rcCompactHeightfield * chf = rcAllocCompactHeightfield();
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return false;
    rcFreeHeightField(hf);
    // The regions grow from the distance field, so that must be built first.
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return false;
    rcContourSet * cset = rcAllocContourSet();
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return false;
    rcPolyMesh * pmesh = rcAllocPolyMesh();
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return false;
    rcPolyMeshDetail * dmesh = rcAllocPolyMeshDetail();
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    // The compact heightfield had to stay until here, because the detail mesh samples its heights.
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    // Recast leaves the flags to the caller, and Detour's default filter passes only polygons with
    // at least one flag set. Left at 0, no polygon would ever be found.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = 1;
    dtNavMeshCreateParams params;
    memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these in world units, so the voxel counts are multiplied back by the voxel
    // height.
    params.walkableHeight = cfg.walkableHeight * cfg.ch;
    params.walkableRadius = 0;
    params.walkableClimb = cfg.walkableClimb * cfg.ch;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char * data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return false;
    // The tile data holds its own copy of both meshes, so they can go now.
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
    mesh->nav = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the buffer to the mesh, which frees it along with itself.
    if (dtStatusFailed(mesh->nav->init(data, size, DT_TILE_FREE_DATA)))
        return false;
    mesh->query = dtAllocNavMeshQuery();
    // The number is the size of the search's node pool. A search that exhausts it returns a
    // partial path, which main recognises by its last polygon.
    return !dtStatusFailed(mesh->query->init(mesh->nav, 65535));
}

} // namespace

// Returns 2 without a directory, and 1 as soon as a file cannot be read or its mesh not built.
int main (int argc, char ** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: path_detour_bench DIR (the files of path_bench.exe --export DIR)\n");
        return 2;
    }
    printf("%-8s %10s %12s %12s %10s %10s %10s\n", "outlines", "build ms", "find /s", "walk /s", "zq/best", "A*/best", "dt/best");
    // These sides must match those path_bench exports, as they make up the file names.
    for (unsigned side : { 20u, 64u, 200u }) {
        MapFile m;
        const std::string path = std::string(argv[1]) + "/path_" + std::to_string(side) + ".txt";
        if (!Read(path.c_str(), &m)) {
            fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        Mesh mesh;
        double t0 = Now();
        if (!Build(m, &mesh)) {
            fprintf(stderr, "the navigation mesh of %s was not built\n", path.c_str());
            return 1;
        }
        const double buildMs = (Now() - t0) * 1000;
        dtQueryFilter filter;
        // Half sizes of the box searched for the nearest polygon: 2 units to each side, 4 up and
        // down.
        const float extents[3] = { 2, 4, 2 };
        constexpr int MAX_POLYS = 4096;
        std::vector<dtPolyRef> polys(MAX_POLYS);
        std::vector<float> straight(MAX_POLYS * 3);
        std::vector<float> lengths(m.pairs.size(), INFINITY);
        t0 = Now();
        for (size_t i = 0; i < m.pairs.size(); ++i) {
            const Pair & p = m.pairs[i];
            const float a[3] = { p.ax, 0, p.ay };
            const float b[3] = { p.bx, 0, p.by };
            dtPolyRef ra = 0, rb = 0;
            float na[3], nb[3];
            mesh.query->findNearestPoly(a, extents, &filter, &ra, na);
            mesh.query->findNearestPoly(b, extents, &filter, &rb, nb);
            // The pair keeps its infinite length and drops out of the averages.
            if (!ra || !rb)
                continue;
            int npolys = 0;
            mesh.query->findPath(ra, rb, na, nb, &filter, polys.data(), &npolys, MAX_POLYS);
            // For an unreachable target findPath still succeeds, with a path to the polygon
            // closest to it. Only a path that ends in the target's own polygon counts.
            if (!npolys || polys[npolys - 1] != rb)
                continue;
            int nstraight = 0;
            mesh.query->findStraightPath(na, nb, polys.data(), npolys, straight.data(), nullptr, nullptr, &nstraight, MAX_POLYS);
            float length = 0;
            // Points are x, y, z triples and y is height, so only x and z count. For k = 1 the
            // differences are elements 3 - 0 and 5 - 2.
            for (int k = 1; k < nstraight; ++k)
                length += std::hypot(straight[k * 3] - straight[k * 3 - 3], straight[k * 3 + 2] - straight[k * 3 - 1]);
            lengths[i] = length;
        }
        const double findRate = m.pairs.size() / (Now() - t0);
        t0 = Now();
        dtPolyRef visited[256];
        for (const Pair & p : m.pairs) {
            const float a[3] = { p.ax, 0, p.ay };
            // Ten cells ahead along the unit direction, the same distance as the walk in
            // path_bench.
            const float b[3] = { p.ax + p.dx * 10 * m.cell, 0, p.ay + p.dy * 10 * m.cell };
            dtPolyRef ra = 0;
            float na[3], out[3];
            mesh.query->findNearestPoly(a, extents, &filter, &ra, na);
            int nvisited = 0;
            if (ra)
                mesh.query->moveAlongSurface(ra, na, b, &filter, out, visited, &nvisited, 256);
        }
        const double walkRate = m.pairs.size() / (Now() - t0);
        double sums[3] = {};
        unsigned all = 0;
        for (size_t i = 0; i < m.pairs.size(); ++i) {
            const float v[3] = { m.pairs[i].zq, m.pairs[i].grid, lengths[i] };
            // A pair counts only if all three searches solved it. The averages can therefore
            // differ from those path_bench prints, which compare two searches only.
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
                continue;
            const float best = std::fmin(v[0], std::fmin(v[1], v[2]));
            // Equal start and target give length 0, which would divide by zero.
            if (best <= 0)
                continue;
            for (int k = 0; k < 3; ++k)
                sums[k] += v[k] / best;
            ++all;
        }
        printf("%-8s %10.1f %12.0f %12.0f %10.3f %10.3f %10.3f\n", m.name, buildMs, findRate, walkRate, all ? sums[0] / all : 0, all ? sums[1] / all : 0, all ? sums[2] / all : 0);
        // The query goes first, since it refers to the mesh.
        dtFreeNavMeshQuery(mesh.query);
        dtFreeNavMesh(mesh.nav);
    }
    return 0;
}
