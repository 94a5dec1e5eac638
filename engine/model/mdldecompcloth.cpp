// Unpacking the cloth records of a model geometry.
#include "engine/model/mdlcloth.h"
#include "engine/model/mdllocal.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/gr/grfvf.h"
#include "engine/services/meshreduce/meshreduce.h"

#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// Shared by the adjacency for the reduction and the one for the constraints, so that both work
// from the same idea of neighbouring faces.
constexpr float CLOTH_WELD_TOLERANCE = 0.1f;
// A constraint must be longer than this. A shorter one in level 0 refuses the record; in level 1
// it only drops that level.
constexpr float CLOTH_MIN_CONSTRAINT = 1e-3f;
constexpr unsigned RIGIDNESS_MAX = 31;

// A decoded copy, not a view of the packed bytes, whose fields are unaligned: mass is at 13,
// indexCount at 22, softLockCount at 29. DecompRecord fills it by position, so the order of the
// fields must match its initializer.
struct PackedClothRecord {
    uint32_t groupCount;
    uint32_t transCount;
    uint32_t material;
    uint8_t flags;
    float mass;
    uint8_t rigidness;
    uint8_t bend;
    uint8_t texCoordSets;
    uint16_t vertexCount;
    uint32_t indexCount;
    uint16_t lockCount;
    uint8_t shapeCount;
    uint16_t softLockCount;
};

// Constraint i joins pairs[2 * i] and pairs[2 * i + 1] at rest distance lengths[i], so pairs has
// twice as many entries as lengths.
struct Level {
    std::vector<uint16_t> pairs;
    std::vector<float> lengths;
};

// Relies on the position being the first 12 bytes of a vertex. The index is not checked here;
// DecompRecord has tested the index list before it gets this far.
MathVec3 Position (const std::vector<uint8_t> & vertices, unsigned vertexSize, unsigned index) {
    MathVec3 p;
    memcpy(&p, vertices.data() + (size_t)index * vertexSize, sizeof(p));
    return p;
}

// Half the length of the cross product of two sides, so the winding does not matter and the result
// has no sign. Corners (0,0,0), (2,0,0), (0,2,0) give a cross product of length 4 and an area of
// 2.
float MdlClothTriangleArea (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c) {
    MathVec3 n = MathCross3(MathSub3(b, a), MathSub3(c, a));
    return 0.5f * std::sqrt(MathDot3(n, n));
}

// The distance constraints of a level: the unique edges of its faces and,
// with bend, the pair of vertices off each edge shared by two faces; pairs
// of two locked vertices are left out. False for a constraint too short
// or not finite.
bool IMdlDecompClothConstraints (const std::vector<uint8_t> & vertices, unsigned vertexSize, unsigned vertexCount, const std::vector<uint16_t> & indices, unsigned lockCount, bool bend, Level * level) {
    level->pairs.clear();
    level->lengths.clear();
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(vertexSize, vertexCount, vertices.data(), (unsigned)indices.size(), indices.data(), CLOTH_WELD_TOLERANCE, &adjacency);
    std::vector<uint32_t> order;
    std::unordered_set<uint32_t> seen;
    auto add = [&] (uint16_t a, uint16_t b) {
        // The smaller index goes in the high half, so both directions of an edge give one key: (3,
        // 7) and (7, 3) are both 3 * 65536 + 7 = 196615.
        uint32_t key = a < b ? (uint32_t)a << 16 | b : (uint32_t)b << 16 | a;
        // The set only filters repeats. order keeps the keys as first met, so the output does not
        // depend on how the set iterates.
        if (seen.insert(key).second)
            order.push_back(key);
    };
    unsigned faceCount = (unsigned)indices.size() / 3;
    for (unsigned f = 0; f < faceCount; ++f) {
        const uint16_t * face = &indices[3 * f];
        for (unsigned j = 0; j < 3; ++j)
            add(face[j], face[(j + 1) % 3]);
        if (!bend)
            continue;
        for (unsigned j = 0; j < 3; ++j) {
            // The entry for corner j is taken as the face across the edge from corner j to the
            // next; a negative one means there is none.
            int32_t other = adjacency.indexAdjacency[3 * f + j];
            if (other < 0)
                continue;
            uint16_t a = face[j];
            uint16_t b = face[(j + 1) % 3];
            // x is this face's corner off the shared edge and y the neighbour's. For faces (0, 1,
            // 2) and (2, 1, 3) the shared edge is 1-2, and the bend constraint joins 0 and 3.
            uint16_t x = face[(j + 2) % 3];
            const uint16_t * near = &indices[3 * (unsigned)other];
            uint16_t y = near[0];
            for (unsigned k = 0; k < 3; ++k) {
                if (near[k] != a && near[k] != b)
                    y = near[k];
            }
            // Two faces over the same three vertices give x == y; a constraint from a vertex to
            // itself would have length 0 and refuse the level.
            if (x != y)
                add(x, y);
        }
    }
    for (uint32_t key : order) {
        uint16_t a = (uint16_t)(key >> 16);
        uint16_t b = (uint16_t)key;
        // Locked vertices are the first lockCount ones. This skip comes before the length test, so
        // two locked vertices in the same place do not fail the level.
        if (a < lockCount && b < lockCount)
            continue;
        MathVec3 d = MathSub3(Position(vertices, vertexSize, a), Position(vertices, vertexSize, b));
        float dist = std::sqrt(MathDot3(d, d));
        // Written as a negated test so that a NaN distance, which compares false, is refused too.
        if (!(dist > CLOTH_MIN_CONSTRAINT && std::isfinite(dist))) {
            LogMsg(2, "Cloth constraint (%u, %u) has length %g", (unsigned)a, (unsigned)b, (double)dist);
            return false;
        }
        level->pairs.insert(level->pairs.end(), { a, b });
        level->lengths.push_back(dist);
    }
    return true;
}

// count is in elements, not bytes. An empty vector adds nothing, and its data pointer, which may
// be null, is not passed on.
template <class T>
void Append (TArray<uint8_t> * out, const T * data, size_t count) {
    if (count)
        out->ArrayAppend((const uint8_t *)data, (unsigned)(count * sizeof(T)));
}

// The type decides how many bytes are written, so callers name it: lockCount, 2 bytes when packed,
// goes out as 4.
template <class T>
void AppendValue (TArray<uint8_t> * out, T value) {
    Append(out, &value, 1);
}

// Gives the locked vertices their own indices, then the vertices level 1
// uses in the order of their first use there, then the rest in the order
// of their first use in level 0; moves the vertices and rewrites both
// index lists. False when a vertex is used by neither level.
bool IMdlDecompClothReorder (unsigned vertexSize, unsigned vertexCount, unsigned lockCount, std::vector<uint8_t> * vertices, std::vector<uint16_t> * indices0, std::vector<uint16_t> * indices1, std::vector<int32_t> * remap) {
    // Maps old index to new, with -1 for a vertex not numbered yet. The caller needs the map
    // afterwards to move its own per-vertex arrays.
    remap->assign(vertexCount, -1);
    for (unsigned v = 0; v < lockCount; ++v)
        (*remap)[v] = (int32_t)v;
    unsigned next = lockCount;
    // Level 1 must come first for its vertices to end up in front. With 5 vertices, vertex 0
    // locked and level 1 using 0, 3, 4, vertices 3 and 4 become 1 and 2, and the two left to level
    // 0 become 3 and 4.
    for (const std::vector<uint16_t> * list : { indices1, indices0 }) {
        for (uint16_t i : *list) {
            if ((*remap)[i] < 0)
                (*remap)[i] = (int32_t)next++;
        }
    }
    // A vertex without a number would still hold -1, and the copy below would use that as a
    // destination.
    if (next != vertexCount)
        return false;
    // The move needs a second buffer: in place, a vertex could be overwritten before it had been
    // moved itself.
    std::vector<uint8_t> moved(vertices->size());
    for (unsigned v = 0; v < vertexCount; ++v)
        memcpy(moved.data() + (size_t)(*remap)[v] * vertexSize, vertices->data() + (size_t)v * vertexSize, vertexSize);
    vertices->swap(moved);
    for (std::vector<uint16_t> * list : { indices1, indices0 }) {
        for (uint16_t & i : *list)
            i = (uint16_t)(*remap)[i];
    }
    return true;
}

// Level 1: the mesh reduced to half its faces with the locked vertices
// kept, and the vertices reordered so that level 1 uses a prefix.
bool IMdlDecompClothReduce (uint32_t fvf, unsigned vertexSize, unsigned vertexCount, unsigned lockCount, std::vector<uint8_t> * vertices, std::vector<uint16_t> * indices0, std::vector<uint16_t> * indices1, std::vector<int32_t> * remap) {
    const unsigned indexCount = (unsigned)indices0->size();
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(vertexSize, vertexCount, vertices->data(), indexCount, indices0->data(), CLOTH_WELD_TOLERANCE, &adjacency);
    // The locked vertices lead the vertex list, so the list to keep is simply 0 to lockCount - 1.
    std::vector<uint16_t> locked(lockCount);
    for (unsigned v = 0; v < lockCount; ++v)
        locked[v] = (uint16_t)v;
    TArray<uint16_t> reduced;
    // The target is in faces: 600 indices are 200 faces, and 600 / 6 asks for 100.
    if (!MeshReduceToFaceCount(fvf, vertexCount, vertices->data(), indexCount, indices0->data(), lockCount, locked.data(), adjacency, indexCount / 6, 100, 100, &reduced))
        return false;
    // The reduced indices still refer to the old vertex order, the same as indices0, which lets
    // the reorder renumber both lists with one map.
    indices1->assign(reduced.Ptr(), reduced.Ptr() + reduced.Count());
    return IMdlDecompClothReorder(vertexSize, vertexCount, lockCount, vertices, indices0, indices1, remap);
}

// Each vertex past level 1 follows the level-1 triangle that rebuilds its
// position best (the first of equals). A triangle of no area is passed
// over: its weights would not be numbers.
void IMdlDecompClothTransitions (const std::vector<uint8_t> & vertices, unsigned vertexSize, unsigned vertexCount, unsigned level1VertexCount, const std::vector<uint16_t> & indices1, std::vector<float> * barycentric, std::vector<uint16_t> * barycentricVertIndex) {
    // An empty level 1 writes no entries, as there is no triangle whose corners could be read; the
    // caller then drops the level.
    for (unsigned v = level1VertexCount; v < vertexCount && !indices1.empty(); ++v) {
        MathVec3 p = Position(vertices, vertexSize, v);
        float bestError = INFINITY;
        // The fallback if no triangle gives a usable error: full weight on the first corner of the
        // first triangle.
        float bestWeights[3] = { 1, 0, 0 };
        uint16_t bestCorners[3] = { indices1[0], indices1[1], indices1[2] };
        for (size_t f = 0; f + 2 < indices1.size(); f += 3) {
            MathVec3 t[3] = { Position(vertices, vertexSize, indices1[f]), Position(vertices, vertexSize, indices1[f + 1]), Position(vertices, vertexSize, indices1[f + 2]) };
            // Each corner is weighted by the area of the triangle opposite it. For corners (0,0),
            // (1,0), (0,1) and p = (0.25, 0.25) the areas are 0.25, 0.125, 0.125 and the weights
            // 0.5, 0.25, 0.25, which rebuild p exactly. For p outside, the areas sum to more than
            // the triangle, so the rebuilt point misses p and error measures by how much.
            float a[3] = { MdlClothTriangleArea(p, t[1], t[2]), MdlClothTriangleArea(p, t[2], t[0]), MdlClothTriangleArea(p, t[0], t[1]) };
            float s = a[0] + a[1] + a[2];
            if (!(s > 0))
                continue;
            float w[3] = { a[0] / s, a[1] / s, a[2] / s };
            MathVec3 r = MathAdd3(MathAdd3(MathScale3(t[0], w[0]), MathScale3(t[1], w[1])), MathScale3(t[2], w[2]));
            MathVec3 d = MathSub3(r, p);
            float error = MathDot3(d, d);
            if (error < bestError) {
                bestError = error;
                memcpy(bestWeights, w, sizeof(w));
                bestCorners[0] = indices1[f];
                bestCorners[1] = indices1[f + 1];
                bestCorners[2] = indices1[f + 2];
            }
        }
        // Three weights and three corners are added per vertex, in step, so the entry for vertex v
        // is number v - level1VertexCount in both lists.
        barycentric->insert(barycentric->end(), bestWeights, bestWeights + 3);
        barycentricVertIndex->insert(barycentricVertIndex->end(), bestCorners, bestCorners + 3);
    }
}

// Takes the whole record from the cursor, checks it, builds level 1 and the constraints in local
// vectors, and only then writes. Nothing is appended before the last check has passed, so a
// refused record leaves no partial output of its own.
bool DecompRecord (MdlCursor * c, TArray<uint8_t> * out) {
    RecordReader h;
    if (!c->Take(MDL_CLOTH_PACKED_HEADER_BYTES, &h))
        return false;
    PackedClothRecord ph = { h.At<uint32_t>(0), h.At<uint32_t>(4), h.At<uint32_t>(8), h.At<uint8_t>(12), h.At<float>(13), h.At<uint8_t>(17), h.At<uint8_t>(18), h.At<uint8_t>(19), h.At<uint16_t>(20), h.At<uint32_t>(22), h.At<uint16_t>(26), h.At<uint8_t>(28), h.At<uint16_t>(29) };
    // The mass test is negated so that NaN fails it. lockCount <= vertexCount matters later, where
    // their difference sizes the soft weights and must not wrap.
    if (ph.texCoordSets > MDL_CLOTH_TEXCOORD_SETS_MAX || ph.lockCount > ph.vertexCount || !ph.vertexCount || !ph.indexCount || ph.indexCount % 3 || !(ph.mass > 0) || !std::isfinite(ph.mass) || ph.rigidness < 1 || ph.rigidness > RIGIDNESS_MAX)
        return false;
    // Two texture sets make a vertex of 12 + 16 = 28 bytes and format bits 0x300, one bit per set
    // from bit 8 up.
    const unsigned vertexSize = 12 + 8 * ph.texCoordSets;
    const uint32_t fvf = GR_FVF_POSITION | ((1u << ph.texCoordSets) - 1) << 8;
    const unsigned vertexCount = ph.vertexCount;
    const unsigned lockCount = ph.lockCount;
    // Groups are stored either for each vertex or for the locked ones alone.
    const unsigned groupEntries = (ph.flags & MDL_CLOTH_FLAG_GROUP_PER_VERTEX) ? vertexCount : lockCount;
    RecordReader table1, table2, table3, vertexBytes, indexBytes, shapes, softLocks;
    // The sizes are computed in 64 bits: in 32 bits a groupCount of 0x40000000 times 4 would wrap
    // to 0 and pass. Taking the bytes first also bounds the vectors sized from these counts below.
    if (!c->Take(4ull * ph.groupCount, &table1) || !c->Take(4ull * ph.transCount, &table2) || !c->Take(4ull * groupEntries, &table3) || !c->Take((uint64_t)vertexCount * vertexSize, &vertexBytes) || !c->Take(2ull * ph.indexCount, &indexBytes) || !c->Take((uint64_t)MDL_CLOTH_SHAPE_BYTES * ph.shapeCount, &shapes) || !c->Take(3ull * ph.softLockCount, &softLocks))
        return false;
    // Summed in 64 bits so that huge group sizes cannot wrap around to match transCount.
    uint64_t transforms = 0;
    for (uint32_t g = 0; g < ph.groupCount; ++g)
        transforms += table1.At<uint32_t>(4 * g);
    if (transforms != ph.transCount)
        return false;

    // Copied because building level 1 reorders the vertices and rewrites the indices.
    std::vector<uint8_t> vertices(vertexBytes.at, vertexBytes.end);
    std::vector<uint16_t> indices0(ph.indexCount);
    indexBytes.Bytes(indices0.data(), 2ull * ph.indexCount);
    std::vector<bool> used(vertexCount, false);
    // Each index is tested here, before the reduction and the constraints use it to reach
    // vertices.
    for (uint16_t i : indices0) {
        if (i >= vertexCount)
            return false;
        used[i] = true;
    }
    std::vector<uint32_t> groups(groupEntries);
    table3.Bytes(groups.data(), 4ull * groupEntries);

    std::vector<float> softWeights;
    if (ph.softLockCount) {
        // The packed list names single vertices; this one has a weight for each free vertex, 0
        // where none was given. A byte of 51 becomes 0.2, and if a vertex is listed twice the
        // later weight stands.
        softWeights.assign(vertexCount - lockCount, 0.0f);
        for (unsigned s = 0; s < ph.softLockCount; ++s) {
            uint16_t v = softLocks.At<uint16_t>(3 * s);
            if (v < lockCount || v >= vertexCount)
                return false;
            softWeights[v - lockCount] = softLocks.At<uint8_t>(3 * s + 2) / 255.0f;
        }
    }

    uint8_t flags = ph.flags;
    // With each vertex locked there is none the reduction could remove.
    if (vertexCount == lockCount)
        flags |= MDL_CLOTH_FLAG_NO_LEVEL1;
    std::vector<uint16_t> indices1;
    std::vector<float> barycentric;
    std::vector<uint16_t> barycentricVertIndex;
    unsigned level1VertexCount = 0;
    std::vector<int32_t> remap;
    if (!(flags & MDL_CLOTH_FLAG_NO_LEVEL1)) {
        // Every free vertex must be reached by the renumbering below.
        for (unsigned v = lockCount; v < vertexCount; ++v) {
            if (!used[v])
                return false;
        }
        // From here on vertices and indices0 are in the new order, so arrays kept per vertex must
        // be moved with remap as well.
        if (!IMdlDecompClothReduce(fvf, vertexSize, vertexCount, lockCount, &vertices, &indices0, &indices1, &remap))
            return false;
        // Groups for locked vertices alone need no move, since those vertices keep their indices.
        if (ph.flags & MDL_CLOTH_FLAG_GROUP_PER_VERTEX) {
            std::vector<uint32_t> g(vertexCount);
            for (unsigned v = 0; v < vertexCount; ++v)
                g[remap[v]] = groups[v];
            groups.swap(g);
        }
        if (!softWeights.empty()) {
            std::vector<float> w(softWeights.size());
            // remap[v] is at least lockCount for a free vertex, because the locked ones hold the
            // numbers below; the subtraction cannot go negative.
            for (unsigned v = lockCount; v < vertexCount; ++v)
                w[remap[v] - lockCount] = softWeights[v - lockCount];
            softWeights.swap(w);
        }
        // The reorder put the vertices of level 1 in front, so its highest index plus one is their
        // count: highest index 41 means 42 vertices.
        for (uint16_t i : indices1)
            level1VertexCount = i + 1u > level1VertexCount ? i + 1u : level1VertexCount;
        IMdlDecompClothTransitions(vertices, vertexSize, vertexCount, level1VertexCount, indices1, &barycentric, &barycentricVertIndex);
    }

    Level level0, level1;
    // Runs after the reorder so that the pairs use the final vertex numbers. A failure here
    // refuses the record, while the same failure for level 1 only drops that level.
    if (!IMdlDecompClothConstraints(vertices, vertexSize, vertexCount, indices0, lockCount, ph.bend != 0, &level0))
        return false;
    if (!(flags & MDL_CLOTH_FLAG_NO_LEVEL1)) {
        // A level 1 without a face or a lock, or with an edge that reaches
        // no locked vertex, is dropped.
        bool keep = !indices1.empty() && lockCount && IMdlDecompClothConstraints(vertices, vertexSize, level1VertexCount, indices1, lockCount, ph.bend != 0, &level1) && MdlClothValidate(level1VertexCount, (unsigned)indices1.size(), indices1.data(), lockCount);
        // The lists, the vertex count and the flag change together, so the header written below
        // describes no level 1. The vertices may stay in their new order, as indices0 was
        // rewritten to match.
        if (!keep) {
            level1 = {};
            indices1.clear();
            barycentric.clear();
            barycentricVertIndex.clear();
            level1VertexCount = 0;
            flags |= MDL_CLOTH_FLAG_NO_LEVEL1;
        }
    }
    // Both constraint counts are written as 16-bit values below.
    if (level0.lengths.size() > 0xffff || level1.lengths.size() > 0xffff)
        return false;

    // The first 20 header bytes as they came, with the flags updated.
    unsigned headerAt = out->Count();
    Append(out, h.at, 20);
    (*out)[headerAt + 12] = flags;
    AppendValue<uint16_t>(out, ph.vertexCount);
    AppendValue<uint32_t>(out, ph.indexCount);
    AppendValue<uint32_t>(out, lockCount);
    AppendValue<uint32_t>(out, ph.shapeCount);
    // The number of weights, either 0 or vertexCount - lockCount, not the number of soft locks in
    // the packed record.
    AppendValue<uint16_t>(out, (uint16_t)softWeights.size());
    AppendValue<uint16_t>(out, (uint16_t)level0.lengths.size());
    AppendValue<uint16_t>(out, (uint16_t)level1.lengths.size());
    AppendValue<uint16_t>(out, (uint16_t)level1VertexCount);
    AppendValue<uint32_t>(out, (uint32_t)indices1.size());
    // No offsets are stored: a reader finds each array by walking the ones before it with the
    // header's counts, so this order must not change.
    Append(out, table1.at, table1.Left());
    Append(out, table2.at, table2.Left());
    Append(out, groups.data(), groups.size());
    Append(out, vertices.data(), vertices.size());
    Append(out, indices0.data(), indices0.size());
    Append(out, shapes.at, shapes.Left());
    Append(out, softWeights.data(), softWeights.size());
    Append(out, level0.pairs.data(), level0.pairs.size());
    Append(out, level0.lengths.data(), level0.lengths.size());
    Append(out, level1.pairs.data(), level1.pairs.size());
    Append(out, level1.lengths.data(), level1.lengths.size());
    Append(out, indices1.data(), indices1.size());
    Append(out, barycentric.data(), barycentric.size());
    Append(out, barycentricVertIndex.data(), barycentricVertIndex.size());
    return true;
}

} // namespace

// The block is a size word, a count word and the records, and the output keeps that shape. out may
// already hold data; it is only appended to, and a refusal cuts it back to its old length.
bool IMdlDecompCloth (const void * block, unsigned blockBytes, TArray<uint8_t> * out) {
    const auto * bytes = (const uint8_t *)block;
    if (!bytes || blockBytes < 8)
        return false;
    MdlCursor c = { bytes, bytes + blockBytes };
    uint32_t recordBytes, count;
    c.U32(&recordBytes);
    c.U32(&count);
    if (recordBytes > c.Left())
        return false;
    // Narrows the cursor to the declared size, so a record cannot run on into bytes that follow
    // the block.
    c.end = c.at + recordBytes;
    unsigned start = out->Count();
    // A placeholder: the processed size is known only after the records have been expanded.
    AppendValue<uint32_t>(out, 0);
    AppendValue<uint32_t>(out, count);
    // count needs no limit of its own, as a record takes bytes from the cursor and a count too
    // large fails when they run out.
    for (uint32_t r = 0; r < count; ++r) {
        if (!DecompRecord(&c, out)) {
            LogMsg(2, "Cloth record %u is malformed", (unsigned)r);
            // Drops the records already expanded along with the placeholder header.
            out->ArrayTruncate(start);
            return false;
        }
    }
    // Like the packed size word, this leaves out the 8 header bytes. The pointer is fetched only
    // now, since appending can move the array's storage.
    uint32_t processed = out->Count() - start - 8;
    memcpy(out->Ptr() + start, &processed, 4);
    return true;
}
