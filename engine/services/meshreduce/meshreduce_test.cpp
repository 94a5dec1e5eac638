#include "engine/services/meshreduce/meshreduce.h"

#include "engine/gr/grfvf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr uint32_t FVF_POS = GR_FVF_POSITION;
constexpr uint32_t FVF_POS_UV = GR_FVF_POSITION | GR_FVF_TEXCOORD0;

struct Mesh {
    uint32_t fvf = FVF_POS;
    std::vector<float> data;
    std::vector<uint16_t> indices;

    unsigned Floats () const { return fvf == FVF_POS ? 3 : 5; }
    unsigned Stride () const { return Floats() * 4; }
    unsigned VertexCount () const { return (unsigned)data.size() / Floats(); }
    uint16_t Add (float x, float y, float z, float u = 0, float v = 0) {
        uint16_t index = (uint16_t)VertexCount();
        data.insert(data.end(), { x, y, z });
        if (fvf == FVF_POS_UV)
            data.insert(data.end(), { u, v });
        return index;
    }
    void Face (uint16_t a, uint16_t b, uint16_t c) { indices.insert(indices.end(), { a, b, c }); }
    std::array<float, 3> Pos (unsigned i) const { return { data[i * Floats()], data[i * Floats() + 1], data[i * Floats() + 2] }; }
};

MeshReduceAdjacency Adjacency (const Mesh & mesh, float tolerance = 0.1f, int * result = nullptr) {
    MeshReduceAdjacency adjacency;
    int r = MeshReduceBuildAdjacency(mesh.Stride(), mesh.VertexCount(), mesh.data.data(), (unsigned)mesh.indices.size(), mesh.indices.data(), tolerance, &adjacency);
    if (result)
        *result = r;
    return adjacency;
}

std::vector<int32_t> ToVector (const TArray<int32_t> & a) {
    return std::vector<int32_t>(a.Ptr(), a.Ptr() + a.Count());
}

std::vector<uint16_t> ToVector (const TArray<uint16_t> & a) {
    return std::vector<uint16_t>(a.Ptr(), a.Ptr() + a.Count());
}

// The welded groups of an adjacency record as sets of members.
std::set<std::set<uint16_t>> Groups (const MeshReduceAdjacency & adjacency) {
    std::set<std::set<uint16_t>> groups;
    const TArray<uint16_t> & runs = adjacency.sharedGroups;
    for (unsigned at = 0; at < runs.Count(); at += runs[at] + 1u)
        groups.insert(std::set<uint16_t>(runs.Ptr() + at + 1, runs.Ptr() + at + 1 + runs[at]));
    return groups;
}

// A flat grid of cols x rows cells in the plane z = 0, one unit per cell,
// each cell the faces (k, k+1, k+w) and (k+w, k+1, k+w+1).
Mesh Grid (unsigned cols, unsigned rows, bool uv = false) {
    Mesh mesh;
    mesh.fvf = uv ? FVF_POS_UV : FVF_POS;
    for (unsigned y = 0; y <= rows; ++y) {
        for (unsigned x = 0; x <= cols; ++x)
            mesh.Add((float)x, (float)y, 0, (float)x / cols, (float)y / rows);
    }
    unsigned w = cols + 1;
    for (unsigned y = 0; y < rows; ++y) {
        for (unsigned x = 0; x < cols; ++x) {
            uint16_t k = (uint16_t)(y * w + x);
            mesh.Face(k, k + 1, (uint16_t)(k + w));
            mesh.Face((uint16_t)(k + w), k + 1, (uint16_t)(k + w + 1));
        }
    }
    return mesh;
}

// A closed torus without texture coordinates or seams.
Mesh Torus (unsigned around, unsigned tube) {
    Mesh mesh;
    const float pi = 3.14159265f;
    for (unsigned i = 0; i < around; ++i) {
        for (unsigned j = 0; j < tube; ++j) {
            float a = 2 * pi * i / around;
            float b = 2 * pi * j / tube;
            float r = 3 + std::cos(b);
            mesh.Add(r * std::cos(a), r * std::sin(a), std::sin(b));
        }
    }
    for (unsigned i = 0; i < around; ++i) {
        for (unsigned j = 0; j < tube; ++j) {
            auto at = [&] (unsigned ii, unsigned jj) { return (uint16_t)((ii % around) * tube + jj % tube); };
            mesh.Face(at(i, j), at(i + 1, j), at(i, j + 1));
            mesh.Face(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    }
    return mesh;
}

// A textured sphere: a column of seam vertices at u = 0 and u = 1, and a
// vertex per column at each pole, so welding joins the seam and the poles.
Mesh SeamedSphere (unsigned slices, unsigned stacks) {
    Mesh mesh;
    mesh.fvf = FVF_POS_UV;
    const float pi = 3.14159265f;
    for (unsigned s = 0; s <= stacks; ++s) {
        for (unsigned c = 0; c <= slices; ++c) {
            float theta = pi * s / stacks;
            float phi = 2 * pi * (c % slices) / slices;
            float x = std::sin(theta) * std::cos(phi);
            float y = std::sin(theta) * std::sin(phi);
            float z = std::cos(theta);
            if (s == 0 || s == stacks)
                x = y = 0;
            mesh.Add(x, y, z, (float)c / slices, (float)s / stacks);
        }
    }
    unsigned w = slices + 1;
    for (unsigned s = 0; s < stacks; ++s) {
        for (unsigned c = 0; c < slices; ++c) {
            uint16_t k = (uint16_t)(s * w + c);
            if (s != 0)
                mesh.Face(k, (uint16_t)(k + w), k + 1);
            if (s != stacks - 1)
                mesh.Face(k + 1, (uint16_t)(k + w), (uint16_t)(k + w + 1));
        }
    }
    return mesh;
}

std::vector<uint16_t> ReduceToError (const Mesh & mesh, float maxError, const std::vector<uint16_t> & locked = {}) {
    MeshReduceAdjacency adjacency = Adjacency(mesh);
    TArray<uint16_t> out;
    EXPECT_TRUE(MeshReduceToError(mesh.fvf, mesh.VertexCount(), mesh.data.data(), (unsigned)mesh.indices.size(), mesh.indices.data(), (unsigned)locked.size(), locked.data(), adjacency, maxError, 100, 100, &out));
    return ToVector(out);
}

std::vector<uint16_t> ReduceToCount (const Mesh & mesh, uint32_t target, const std::vector<uint16_t> & locked = {}) {
    MeshReduceAdjacency adjacency = Adjacency(mesh);
    TArray<uint16_t> out;
    EXPECT_TRUE(MeshReduceToFaceCount(mesh.fvf, mesh.VertexCount(), mesh.data.data(), (unsigned)mesh.indices.size(), mesh.indices.data(), (unsigned)locked.size(), locked.data(), adjacency, target, 100, 100, &out));
    return ToVector(out);
}

// The z of the (unnormalised) normal of each face: the winding in the
// plane of a flat mesh.
std::vector<float> FaceNormalZ (const Mesh & mesh, const std::vector<uint16_t> & indices) {
    std::vector<float> z;
    for (size_t f = 0; f + 2 < indices.size(); f += 3) {
        auto a = mesh.Pos(indices[f]);
        auto b = mesh.Pos(indices[f + 1]);
        auto c = mesh.Pos(indices[f + 2]);
        z.push_back((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    }
    return z;
}

bool Uses (const std::vector<uint16_t> & indices, uint16_t vertex) {
    return std::find(indices.begin(), indices.end(), vertex) != indices.end();
}

// ---------------------------------------------------------------- adjacency

TEST(MeshReduceAdjacency, SeamEdgeHasOnlyASharedNeighbour) {
    // Two faces over the square (0,0)-(1,1); the second face's copies of the
    // diagonal's ends carry other texture coordinates.
    Mesh mesh;
    mesh.fvf = FVF_POS_UV;
    mesh.Add(0, 0, 0, 0, 0);
    mesh.Add(1, 0, 0, 1, 0);
    mesh.Add(1, 1, 0, 1, 1);
    mesh.Add(1, 1, 0, 5, 5);
    mesh.Add(0, 1, 0, 0, 1);
    mesh.Add(0, 0, 0, 6, 6);
    mesh.Face(0, 1, 2);
    mesh.Face(5, 3, 4);
    int result = -1;
    MeshReduceAdjacency adjacency = Adjacency(mesh, 0.1f, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ToVector(adjacency.indexAdjacency), (std::vector<int32_t>{ -1, -1, -1, -1, -1, -1 }));
    EXPECT_EQ(ToVector(adjacency.sharedAdjacency), (std::vector<int32_t>{ -1, -1, 1, 0, -1, -1 }));
    // Groups in the order they were made, the latest member first.
    EXPECT_EQ(ToVector(adjacency.sharedGroups), (std::vector<uint16_t>{ 2, 5, 0, 2, 3, 2 }));
}

TEST(MeshReduceAdjacency, ShareIndexNeighbours) {
    Mesh mesh = Grid(2, 1);
    MeshReduceAdjacency adjacency = Adjacency(mesh);
    // Faces (0,1,3), (3,1,4), (1,2,4), (4,2,5).
    EXPECT_EQ(ToVector(adjacency.indexAdjacency), (std::vector<int32_t>{ -1, 1, -1, 0, 2, -1, -1, 3, 1, 2, -1, -1 }));
    EXPECT_EQ(ToVector(adjacency.sharedAdjacency), ToVector(adjacency.indexAdjacency));
    EXPECT_EQ(adjacency.sharedGroups.Count(), 0u);
}

TEST(MeshReduceAdjacency, LoneTriangle) {
    Mesh mesh;
    mesh.Add(0, 0, 0);
    mesh.Add(1, 0, 0);
    mesh.Add(0, 1, 0);
    mesh.Face(0, 1, 2);
    int result = -1;
    MeshReduceAdjacency adjacency = Adjacency(mesh, 0.1f, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ToVector(adjacency.indexAdjacency), (std::vector<int32_t>{ -1, -1, -1 }));
    EXPECT_EQ(ToVector(adjacency.sharedAdjacency), (std::vector<int32_t>{ -1, -1, -1 }));
    EXPECT_EQ(adjacency.sharedGroups.Count(), 0u);
}

struct WeldCase {
    const char * name;
    float tolerance;
    std::vector<std::array<float, 3>> positions;
    std::set<std::set<uint16_t>> groups;
};

TEST(MeshReduceAdjacency, Welding) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const WeldCase cases[] = {
        { "exactly at the tolerance", 0.5f, { { 0, 0, 0 }, { 0.5f, 0, 0 }, { 9, 9, 9 } }, { { 0, 1 } } },
        { "just past the tolerance", 0.5f, { { 0, 0, 0 }, { 0.5001f, 0, 0 }, { 9, 9, 9 } }, {} },
        // Joining is measured from the group's first member only.
        { "chain", 0.5f, { { 0, 0, 0 }, { 0.4f, 0, 0 }, { 0.8f, 0, 0 } }, { { 0, 1 } } },
        { "sums either side of zero", 0.1f, { { -0.05f, 0, 0 }, { 0.04f, 0, 0 }, { 9, 9, 9 } }, { { 0, 1 } } },
        { "across a cell border", 0.1f, { { 0.99f, 0, 0 }, { 1.01f, 0, 0 }, { 9, 9, 9 } }, { { 0, 1 } } },
        { "across a negative border", 0.1f, { { -1.01f, 0, 0 }, { -0.99f, 0, 0 }, { 9, 9, 9 } }, { { 0, 1 } } },
        { "diagonal neighbours", 0.1f, { { 0.33f, 0.33f, 0.33f }, { 0.36f, 0.36f, 0.36f }, { 9, 9, 9 } }, { { 0, 1 } } },
        { "not finite", 0.1f, { { nan, 0, 0 }, { nan, 0, 0 }, { inf, 0, 0 }, { inf, 0, 0 }, { 1, 1, 1 } }, {} },
        { "past the cell range", 0.1f, { { 1e30f, 0, 0 }, { 1e30f, 0, 0 }, { -1e30f, 0, 0 }, { 3e38f, 3e38f, 0 }, { 3e38f, 3e38f, 0 } }, {} },
    };
    for (const WeldCase & c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        for (const auto & p : c.positions)
            mesh.Add(p[0], p[1], p[2]);
        mesh.Face(0, 1, 2);
        if (c.positions.size() > 3)
            mesh.Face(2, 3, 4);
        MeshReduceAdjacency adjacency = Adjacency(mesh, c.tolerance);
        EXPECT_EQ(Groups(adjacency), c.groups);
        EXPECT_EQ(adjacency.sharedAdjacency.Count(), mesh.indices.size());
    }
}

TEST(MeshReduceAdjacency, DuplicateWindingsSetTheResult) {
    Mesh mesh;
    mesh.Add(0, 0, 0);
    mesh.Add(1, 0, 0);
    mesh.Add(0, 1, 0);
    mesh.Add(1, 0, 0);
    mesh.Add(0, 0, 0);
    mesh.Add(1, 1, 0);
    mesh.Face(0, 1, 2);
    mesh.Face(0, 1, 5);
    int result = 0;
    MeshReduceAdjacency adjacency = Adjacency(mesh, 0.1f, &result);
    EXPECT_EQ(result, 1);
    // Opposite winding over welded copies is a neighbour, not a duplicate.
    Mesh other;
    other.data = mesh.data;
    other.Face(0, 1, 2);
    other.Face(3, 4, 5);
    MeshReduceAdjacency otherAdjacency = Adjacency(other, 0.1f, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(otherAdjacency.sharedAdjacency[0], 1);
    EXPECT_EQ(otherAdjacency.sharedAdjacency[3], 0);
    EXPECT_EQ(otherAdjacency.indexAdjacency[0], -1);
}

// --------------------------------------------------------------- simplifier

TEST(MeshReduce, AllLockedReturnsTheInput) {
    Mesh mesh = Torus(8, 6);
    std::vector<uint16_t> locked;
    for (unsigned i = 0; i < mesh.VertexCount(); ++i)
        locked.push_back((uint16_t)i);
    EXPECT_EQ(ReduceToError(mesh, 1e9f, locked), mesh.indices);
    EXPECT_EQ(ReduceToCount(mesh, 1, locked), mesh.indices);
}

TEST(MeshReduce, ZeroErrorKeepsEveryFaceInOrder) {
    Mesh mesh = SeamedSphere(8, 6);
    EXPECT_EQ(ReduceToError(mesh, 0), mesh.indices);
    Mesh grid = Grid(4, 4);
    EXPECT_EQ(ReduceToError(grid, 0), grid.indices);
}

TEST(MeshReduce, FlatGridCollapsesAtZeroCost) {
    Mesh mesh = Grid(6, 6);
    std::vector<uint16_t> out = ReduceToError(mesh, 1e-6f);
    EXPECT_LT(out.size(), mesh.indices.size() / 4);
    // The square is still covered once, every face wound as before, and its
    // corners stay: moving one costs the penalty of the other border.
    float area = 0;
    for (float z : FaceNormalZ(mesh, out)) {
        EXPECT_GT(z, 0);
        area += z / 2;
    }
    EXPECT_NEAR(area, 36.0f, 1e-3f);
    for (uint16_t corner : { 0, 6, 42, 48 })
        EXPECT_TRUE(Uses(out, (uint16_t)corner)) << corner;
    // Every vertex left lies on the square's border: interior vertices all
    // moved away.
    for (uint16_t i : out) {
        auto p = mesh.Pos(i);
        EXPECT_TRUE(p[0] == 0 || p[0] == 6 || p[1] == 0 || p[1] == 6) << i;
    }
}

TEST(MeshReduce, LockedEndOnlyReceives) {
    // Only the centre of a 2 x 2 grid may move; it collapses onto a locked
    // neighbour and every other vertex stays.
    Mesh mesh = Grid(2, 2);
    std::vector<uint16_t> locked = { 0, 1, 2, 3, 5, 6, 7, 8 };
    std::vector<uint16_t> out = ReduceToCount(mesh, 6, locked);
    EXPECT_EQ(out.size(), 6u * 3);
    EXPECT_FALSE(Uses(out, 4));
    for (uint16_t v : locked)
        EXPECT_TRUE(Uses(out, v)) << v;
}

TEST(MeshReduce, TiesRemoveTheSecondEnd) {
    // A mirrored fan: the interior edge a-b, whose ends share texture
    // coordinates, costs the same both ways; every other move changes the
    // texture. The edge's ends are first and second as its first face
    // winds them.
    for (bool abFirst : { true, false }) {
        SCOPED_TRACE(abFirst);
        Mesh mesh;
        mesh.fvf = FVF_POS_UV;
        uint16_t a = mesh.Add(-1, 0, 0, 0.5f, 0.5f);
        uint16_t b = mesh.Add(1, 0, 0, 0.5f, 0.5f);
        uint16_t top = mesh.Add(0, 2, 0, 0.5f, 1);
        uint16_t bottom = mesh.Add(0, -2, 0, 0.5f, 0);
        uint16_t left = mesh.Add(-3, 0, 0, 0, 0.5f);
        uint16_t right = mesh.Add(3, 0, 0, 1, 0.5f);
        if (abFirst) {
            mesh.Face(a, b, top);
            mesh.Face(b, a, bottom);
        } else {
            mesh.Face(b, a, bottom);
            mesh.Face(a, b, top);
        }
        mesh.Face(left, a, top);
        mesh.Face(a, left, bottom);
        mesh.Face(b, right, top);
        mesh.Face(right, b, bottom);
        std::vector<uint16_t> out = ReduceToCount(mesh, 4, { top, bottom, left, right });
        EXPECT_EQ(out.size(), 4u * 3);
        EXPECT_EQ(Uses(out, a), abFirst);
        EXPECT_EQ(Uses(out, b), !abFirst);
    }
}

TEST(MeshReduce, SeamsStayClosed) {
    Mesh mesh = SeamedSphere(16, 10);
    for (uint32_t target : { 200u, 100u, 40u }) {
        SCOPED_TRACE(target);
        std::vector<uint16_t> out = ReduceToCount(mesh, target);
        ASSERT_FALSE(out.empty());
        EXPECT_LT(out.size() / 3, mesh.indices.size() / 3);
        // Welded by position, the reduced sphere has no border edge.
        Mesh reduced = mesh;
        reduced.indices = out;
        MeshReduceAdjacency adjacency = Adjacency(reduced);
        for (unsigned e = 0; e < adjacency.sharedAdjacency.Count(); ++e)
            EXPECT_NE(adjacency.sharedAdjacency[e], -1) << "edge " << e;
    }
}

TEST(MeshReduce, LockedVertexTwinNeverMoves) {
    Mesh mesh = SeamedSphere(16, 10);
    // Vertex 17 * 5 (column 0 of stack 5) is welded with 17 * 5 + 16.
    uint16_t lockedVertex = 17 * 5;
    uint16_t twin = 17 * 5 + 16;
    std::vector<uint16_t> out = ReduceToCount(mesh, 30, { lockedVertex });
    EXPECT_TRUE(Uses(out, lockedVertex));
    EXPECT_TRUE(Uses(out, twin));
}

TEST(MeshReduce, FaceCountArithmetic) {
    // On a closed mesh without seams every collapse takes two faces.
    Mesh mesh = Torus(12, 8);
    unsigned faces = (unsigned)mesh.indices.size() / 3;
    EXPECT_EQ(ReduceToCount(mesh, faces / 2).size() / 3, faces - 2 * ((faces / 2) / 2));
    EXPECT_EQ(ReduceToCount(mesh, faces / 2 + 1).size() / 3, faces - 2 * ((faces / 2 - 1) / 2));
    EXPECT_EQ(ReduceToCount(mesh, faces).size(), mesh.indices.size());
    // A target above the face count makes no collapse.
    EXPECT_EQ(ReduceToCount(mesh, faces + 10), mesh.indices);
}

TEST(MeshReduce, DuplicateFacesAreKept) {
    Mesh mesh = Grid(3, 3);
    mesh.Face(mesh.indices[12], mesh.indices[13], mesh.indices[14]);
    EXPECT_EQ(ReduceToError(mesh, 0), mesh.indices);
    std::vector<uint16_t> out = ReduceToError(mesh, 1e-6f);
    std::map<std::array<uint16_t, 3>, int> seen;
    for (size_t f = 0; f < out.size(); f += 3) {
        std::array<uint16_t, 3> key = { out[f], out[f + 1], out[f + 2] };
        std::sort(key.begin(), key.end());
        ++seen[key];
    }
    int twice = 0;
    for (auto & entry : seen)
        twice += entry.second == 2;
    EXPECT_LE(twice, 1);
    EXPECT_LT(out.size(), mesh.indices.size());
}

TEST(MeshReduce, DegenerateFacesPassThrough) {
    Mesh mesh = Grid(3, 3);
    mesh.Face(5, 5, 6);
    mesh.Face(7, 7, 7);
    std::vector<uint16_t> out = ReduceToError(mesh, 1e-6f);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(std::vector<uint16_t>(out.end() - 6, out.end()), (std::vector<uint16_t>{ 5, 5, 6, 7, 7, 7 }));
}

TEST(MeshReduce, ZeroAreaFacesCollapseWithoutNaN) {
    // A sliver of three points on a line has no area: its vertices weigh
    // nothing and its edges cost 0; the grid beside it still reduces.
    Mesh mesh = Grid(4, 4);
    uint16_t s0 = mesh.Add(10, 0, 0);
    uint16_t s1 = mesh.Add(11, 0, 0);
    uint16_t s2 = mesh.Add(12, 0, 0);
    mesh.Face(s0, s1, s2);
    std::vector<uint16_t> out = ReduceToError(mesh, 1e-6f);
    EXPECT_FALSE(Uses(out, s0) && Uses(out, s1) && Uses(out, s2));
    EXPECT_LT(out.size(), Grid(4, 4).indices.size() / 2);
}

TEST(MeshReduce, NonFinitePositionsFinish) {
    // Costs that would not be numbers never collapse; the rest reduces.
    Mesh mesh = Grid(3, 3);
    mesh.data[5 * 3] = std::numeric_limits<float>::quiet_NaN();
    mesh.data[6 * 3 + 1] = std::numeric_limits<float>::infinity();
    std::vector<uint16_t> out = ReduceToCount(mesh, 2);
    EXPECT_FALSE(out.empty());
    EXPECT_LT(out.size(), mesh.indices.size());
    for (uint16_t i : out)
        EXPECT_LT(i, mesh.VertexCount());
}


// ------------------------------------------------- unchanged collapse order

// FNV-1a over the output indices: any change in which collapse is taken,
// or in what order, shows as another digest.
uint32_t Digest (const std::vector<uint16_t> & indices) {
    uint32_t h = 2166136261u;
    for (uint16_t i : indices) {
        h = (h ^ (i & 0xff)) * 16777619u;
        h = (h ^ (i >> 8)) * 16777619u;
    }
    return h;
}

// A fixed hash noise in [-1, 1].
float Noise (unsigned x, unsigned y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float)((h ^ (h >> 16)) & 0xffff) / 32767.5f - 1;
}

// A textured height field: rolling hills with noise, a duplicated face and
// a border.
Mesh Hills (unsigned n) {
    Mesh mesh = Grid(n, n, true);
    for (unsigned i = 0; i < mesh.VertexCount(); ++i) {
        unsigned x = i % (n + 1), y = i / (n + 1);
        mesh.data[i * 5 + 2] = 0.8f * std::sin(0.5f * x) * std::cos(0.4f * y) + 0.05f * Noise(x, y);
    }
    mesh.Face(mesh.indices[30], mesh.indices[31], mesh.indices[32]);
    return mesh;
}

// A torus with bumps, so costs differ from edge to edge.
Mesh BumpyTorus (unsigned around, unsigned tube) {
    Mesh mesh = Torus(around, tube);
    for (unsigned i = 0; i < mesh.VertexCount(); ++i)
        mesh.data[i * 3 + 2] += 0.03f * Noise(i, 7);
    return mesh;
}

// A cone of rings round an apex and a base centre, each of them a vertex
// of many faces, with the apex's first face twice: collapses onto either
// centre find the edges and the face twins around it from the rings.
Mesh Cone (unsigned spokes, unsigned rings) {
    Mesh mesh;
    const float pi = 3.14159265f;
    uint16_t apex = mesh.Add(0, 0, 2);
    for (unsigned r = 1; r <= rings; ++r) {
        for (unsigned i = 0; i < spokes; ++i) {
            float a = 2 * pi * i / spokes;
            float radius = (float)r / rings * (1 + 0.1f * Noise(i, r));
            mesh.Add(radius * std::cos(a), radius * std::sin(a), 2 - 2.0f * r / rings);
        }
    }
    uint16_t base = mesh.Add(0, 0, 0);
    auto at = [&] (unsigned r, unsigned i) { return (uint16_t)(1 + (r - 1) * spokes + i % spokes); };
    for (unsigned i = 0; i < spokes; ++i) {
        mesh.Face(apex, at(1, i), at(1, i + 1));
        for (unsigned r = 1; r < rings; ++r) {
            mesh.Face(at(r, i), at(r + 1, i), at(r, i + 1));
            mesh.Face(at(r, i + 1), at(r + 1, i), at(r + 1, i + 1));
        }
        mesh.Face(base, at(rings, i + 1), at(rings, i));
    }
    mesh.Face(apex, at(1, 0), at(1, 1));
    return mesh;
}

struct OrderCase {
    const char * name;
    Mesh mesh;
    bool toError;
    float maxError;
    uint32_t target;
    std::vector<uint16_t> locked;
    size_t indexCount;
    uint32_t digest;
};

// The reduced meshes of fixtures with seams, welded poles, borders, flat
// runs of equal costs, locked vertices, duplicate faces and vertices of
// many faces, as the collapse order gives them: speed work on the
// simplifier must leave them as they are.
TEST(MeshReduce, CollapseOrderIsUnchanged) {
    const OrderCase cases[] = {
        { "sphere to error", SeamedSphere(24, 12), true, 0.15f, 0, {}, 696, 0x7d84fb63 },
        { "sphere to count", SeamedSphere(24, 12), false, 0, 60, {}, 192, 0x635c5dfe },
        { "sphere locked", SeamedSphere(24, 12), false, 0, 100, { 30, 31, 32, 100 }, 312, 0xdea4ec2b },
        { "flat grid to count", Grid(12, 10, true), false, 0, 20, {}, 156, 0x904f91e8 },
        { "flat grid locked", Grid(12, 10), true, 0.5f, 0, { 0, 14, 50, 142 }, 18, 0x74e6cb09 },
        { "hills to error", Hills(20), true, 0.2f, 0, {}, 1029, 0x3eda813f },
        { "hills to count", Hills(20), false, 0, 80, { 5, 6 }, 408, 0x3e3d8a0a },
        { "torus to count", BumpyTorus(30, 14), false, 0, 84, {}, 252, 0xd2a1449a },
        { "torus to error", BumpyTorus(30, 14), true, 0.05f, 0, {}, 1404, 0x5b6e24c2 },
        { "cone to count", Cone(40, 3), false, 0, 40, {}, 114, 0x50506671 },
        { "cone to error", Cone(40, 3), true, 0.3f, 0, {}, 150, 0xa1d4bf38 },
    };
    for (const OrderCase & c : cases) {
        std::vector<uint16_t> out = c.toError ? ReduceToError(c.mesh, c.maxError, c.locked) : ReduceToCount(c.mesh, c.target, c.locked);
        EXPECT_EQ(out.size(), c.indexCount) << c.name;
        EXPECT_EQ(Digest(out), c.digest) << c.name;
    }
}

// The working block is kept between reductions and not cleared: what an
// earlier, larger or smaller, reduction left in it changes nothing, and a
// mesh too large to keep the block for reduces alike.
TEST(MeshReduce, WorkLeftByOtherReductionsChangesNothing) {
    const Mesh sphere = SeamedSphere(24, 12);
    const std::vector<uint16_t> first = ReduceToCount(sphere, 60);
    const Mesh big = Hills(150); // some 45,000 faces: past the kept size
    const std::vector<uint16_t> bigFirst = ReduceToError(big, 0.2f);
    EXPECT_EQ(ReduceToCount(sphere, 60), first);
    EXPECT_EQ(ReduceToError(Hills(20), 0.2f).size(), 1029u);
    EXPECT_EQ(ReduceToError(big, 0.2f), bigFirst);
    EXPECT_EQ(ReduceToCount(sphere, 60), first);
}

} // namespace
