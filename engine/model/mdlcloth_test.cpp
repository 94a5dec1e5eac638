/*
 * Tests the cloth unpacker and the lock check on small sheets built in memory. A test takes a
 * sheet, edits its fields, wraps its bytes in a block and unpacks it; Decomp does this for a
 * single record and hands the output to Parse, which splits it into typed sections to be compared
 * with the input. Parse needs the very PackedCloth the record came from, because some section
 * sizes are taken from it. Malformed and mutated blocks skip Parse and go straight to
 * IMdlDecompCloth.
 */
#include "engine/model/mdlcloth.h"

#include "base/rtl/testmutate.h"
#include "engine/model/mdltestcodec.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

using mdlwriter::Block;
using mdlwriter::PackedCloth;
using mdlwriter::Sheet;

// The processed record as fields and sections.
struct Processed {
    uint8_t flags;
    uint16_t vertexCount;
    uint32_t indexCount, lockCount, shapeCount;
    // softLockCount counts weights, not packed entries: zero without soft locks, otherwise one per
    // free vertex.
    uint16_t softLockCount, constraints0, constraints1, level1Vertices;
    uint32_t level1Indices;
    // Flat floats, a stride of in.Floats() per vertex; with one texture set that is 5, so vertex v
    // has x at v * 5 and z at v * 5 + 2.
    std::vector<float> vertices;
    std::vector<uint16_t> indices0;
    std::vector<float> softWeights;
    std::vector<uint16_t> pairs0;
    std::vector<float> lengths0;
    std::vector<uint16_t> pairs1;
    std::vector<float> lengths1;
    std::vector<uint16_t> indices1;
    // Three weights here and three entries in corners for each vertex past level 1, in vertex
    // order: entry t belongs to vertex level1Vertices + t.
    std::vector<float> barycentric;
    std::vector<uint16_t> corners;
    size_t bytes;
};

// Copies instead of casting the pointer, because fields of the unpadded record can be misaligned,
// such as the u32 index count at offset 22.
template <class T>
T Get (const uint8_t * p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// Copies count elements and moves the cursor past them, so the calls in Parse must follow the
// order of the sections in the record.
template <class T>
std::vector<T> Section (const uint8_t ** at, size_t count) {
    std::vector<T> v(count);
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (count)
        memcpy(v.data(), *at, count * sizeof(T));
    *at += count * sizeof(T);
    return v;
}

Processed Parse (const TArray<uint8_t> & out, const PackedCloth & in) {
    // Skips the 8-byte block header, so this reads the first record of a block.
    const uint8_t * h = out.Ptr() + 8;
    Processed p{};
    p.flags = h[12];
    p.vertexCount = Get<uint16_t>(h + 20);
    p.indexCount = Get<uint32_t>(h + 22);
    p.lockCount = Get<uint32_t>(h + 26);
    p.shapeCount = Get<uint32_t>(h + 30);
    p.softLockCount = Get<uint16_t>(h + 34);
    p.constraints0 = Get<uint16_t>(h + 36);
    p.constraints1 = Get<uint16_t>(h + 38);
    p.level1Vertices = Get<uint16_t>(h + 40);
    p.level1Indices = Get<uint32_t>(h + 42);
    const uint8_t * at = h + MDL_CLOTH_HEADER_BYTES;
    // Tables 1 to 3 hold u32 entries and are stepped over; their lengths come from the input
    // record.
    at += 4 * (in.table1.size() + in.table2.size() + in.groups.size());
    p.vertices = Section<float>(&at, (size_t)p.vertexCount * in.Floats());
    p.indices0 = Section<uint16_t>(&at, p.indexCount);
    at += 36 * p.shapeCount;
    p.softWeights = Section<float>(&at, p.softLockCount);
    p.pairs0 = Section<uint16_t>(&at, 2u * p.constraints0);
    p.lengths0 = Section<float>(&at, p.constraints0);
    p.pairs1 = Section<uint16_t>(&at, 2u * p.constraints1);
    p.lengths1 = Section<float>(&at, p.constraints1);
    p.indices1 = Section<uint16_t>(&at, p.level1Indices);
    // Without level 1 there are no transition sections. Otherwise 36 vertices with 10 in level 1
    // would leave 26 transitions, thus 78 weights and 78 corners.
    size_t transitions = (p.flags & MDL_CLOTH_FLAG_NO_LEVEL1) ? 0 : p.vertexCount - p.level1Vertices;
    p.barycentric = Section<float>(&at, 3 * transitions);
    p.corners = Section<uint16_t>(&at, 3 * transitions);
    // The distance walked is the record size implied by its own counts, which Decomp holds against
    // the bytes really written.
    p.bytes = (size_t)(at - h);
    return p;
}

// For one-record blocks only, as the sizes are compared with the whole output. It uses EXPECT
// since ASSERT cannot be used in a function that returns a value.
Processed Decomp (const PackedCloth & in) {
    std::vector<uint8_t> block = Block({ in.Bytes() });
    TArray<uint8_t> out;
    EXPECT_TRUE(IMdlDecompCloth(block.data(), (unsigned)block.size(), &out));
    EXPECT_GE(out.Count(), 8u + MDL_CLOTH_HEADER_BYTES);
    Processed p = Parse(out, in);
    EXPECT_EQ(p.bytes, out.Count() - 8u);
    EXPECT_EQ(Get<uint32_t>(out.Ptr()), out.Count() - 8u);
    return p;
}

// Collects undirected edges with the smaller index first, so an edge shared by two faces counts
// once. Edges between two locked vertices are left out: with 4 locked, face 0, 1, 4 gives 0-4 and
// 1-4.
std::set<std::pair<uint16_t, uint16_t>> Edges (const std::vector<uint16_t> & indices, unsigned lockCount) {
    std::set<std::pair<uint16_t, uint16_t>> edges;
    for (size_t f = 0; f < indices.size(); f += 3) {
        for (unsigned j = 0; j < 3; ++j) {
            uint16_t a = indices[f + j], b = indices[f + (j + 1) % 3];
            if (a >= lockCount || b >= lockCount)
                edges.insert({ std::min(a, b), std::max(a, b) });
        }
    }
    return edges;
}

TEST(MdlCloth, AllLockedHasNoLevel1NorConstraints) {
    PackedCloth in = Sheet(3, 3);
    in.lockCount = 9;
    // Without the per-vertex flag the record carries one group per locked vertex, so the groups
    // must grow along with lockCount.
    in.groups.assign(9, 0);
    Processed p = Decomp(in);
    EXPECT_TRUE(p.flags & MDL_CLOTH_FLAG_NO_LEVEL1);
    EXPECT_EQ(p.constraints0, 0u);
    EXPECT_EQ(p.level1Indices, 0u);
    EXPECT_TRUE(p.barycentric.empty());
    EXPECT_EQ(p.vertices, in.vertices);
}

TEST(MdlCloth, ConstraintsAreTheEdgesTouchingAFreeVertex) {
    PackedCloth in = Sheet(4, 4);
    // With level 1 turned off the vertices are not reordered, so the output can be compared
    // directly with the input indices.
    in.flags = MDL_CLOTH_FLAG_NO_LEVEL1;
    Processed p = Decomp(in);
    // Kept as they came.
    EXPECT_EQ(p.vertices, in.vertices);
    EXPECT_EQ(p.indices0, in.indices);
    std::set<std::pair<uint16_t, uint16_t>> got;
    for (size_t i = 0; i < p.pairs0.size(); i += 2)
        got.insert({ std::min(p.pairs0[i], p.pairs0[i + 1]), std::max(p.pairs0[i], p.pairs0[i + 1]) });
    // Equal sizes show that no constraint was written twice, in either direction.
    EXPECT_EQ(got.size(), p.pairs0.size() / 2);
    EXPECT_EQ(got, Edges(in.indices, in.lockCount));
    for (float length : p.lengths0)
        EXPECT_TRUE(length == 1.0f || std::fabs(length - std::sqrt(2.0f)) < 1e-5f);
    // Bend constraints add the vertex pairs across shared edges.
    in.bend = 1;
    Processed bent = Decomp(in);
    EXPECT_GT(bent.constraints0, p.constraints0);
}

TEST(MdlCloth, SoftLocksWithoutEntriesWriteNoWeights) {
    PackedCloth in = Sheet(4, 4);
    in.flags = MDL_CLOTH_FLAG_NO_LEVEL1;
    EXPECT_EQ(Decomp(in).softLockCount, 0u);
    in.softLocks = { { 5, 255 }, { 15, 51 } };
    Processed p = Decomp(in);
    // One weight for each of the 16 - 4 free vertices, though only two entries were given.
    ASSERT_EQ(p.softLockCount, 12u);
    // Weights are indexed from the first free vertex: vertex 5 is at 5 - 4 = 1 and vertex 15 at
    // 11. The byte is scaled by 255, so 51 becomes 0.2; vertices without an entry get 0.
    EXPECT_EQ(p.softWeights[1], 1.0f);
    EXPECT_FLOAT_EQ(p.softWeights[11], 0.2f);
    EXPECT_EQ(p.softWeights[0], 0.0f);
}

TEST(MdlCloth, Level1IsAPrefixAndTransitionsRebuildTheRest) {
    PackedCloth in = Sheet(6, 6);
    Processed p = Decomp(in);
    ASSERT_FALSE(p.flags & MDL_CLOTH_FLAG_NO_LEVEL1);
    EXPECT_GT(p.level1Indices, 0u);
    EXPECT_LT(p.level1Indices, p.indexCount);
    EXPECT_GT(p.constraints1, 0u);
    // Locked vertices keep their place.
    for (unsigned v = 0; v < in.lockCount; ++v)
        EXPECT_EQ(p.vertices[v * 5], in.vertices[v * 5]) << v;
    // Level 1 uses only the prefix; every locked vertex is in it.
    uint16_t largest = *std::max_element(p.indices1.begin(), p.indices1.end());
    // Corner indices are checked against this same bound below.
    EXPECT_EQ(largest + 1u, p.level1Vertices);
    // A flat sheet: every vertex past level 1 lies in a level-1 triangle,
    // rebuilt exactly by weights adding up to 1.
    size_t transitions = p.vertexCount - p.level1Vertices;
    ASSERT_EQ(p.barycentric.size(), 3 * transitions);
    for (size_t t = 0; t < transitions; ++t) {
        SCOPED_TRACE(t);
        const float * w = &p.barycentric[3 * t];
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
        const uint16_t * c = &p.corners[3 * t];
        float x = 0, z = 0;
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_LT(c[k], p.level1Vertices);
            x += w[k] * p.vertices[c[k] * 5];
            z += w[k] * p.vertices[c[k] * 5 + 2];
        }
        // Only x and z are rebuilt, the two axes in which the sheet extends.
        size_t v = p.level1Vertices + t;
        EXPECT_NEAR(x, p.vertices[v * 5], 1e-4f);
        EXPECT_NEAR(z, p.vertices[v * 5 + 2], 1e-4f);
    }
    // The level-0 faces are the input faces, renumbered.
    EXPECT_EQ(p.indices0.size(), in.indices.size());
}

TEST(MdlCloth, Validate) {
    // Two triangles on locked vertex 0, and an island (3, 4, 5).
    const uint16_t connected[] = { 0, 1, 2, 2, 1, 3 };
    EXPECT_TRUE(MdlClothValidate(4, 6, connected, 1));
    const uint16_t island[] = { 0, 1, 2, 3, 4, 5 };
    EXPECT_FALSE(MdlClothValidate(6, 6, island, 1));
    // With 4 locked vertices, vertex 3 is itself a lock and reaches 4 and 5.
    EXPECT_TRUE(MdlClothValidate(6, 6, island, 4));
    // A locked vertex no face uses.
    EXPECT_FALSE(MdlClothValidate(4, 6, connected, 5));
    EXPECT_FALSE(MdlClothValidate(4, 0, connected, 1));
    EXPECT_FALSE(MdlClothValidate(4, 5, connected, 1));
    EXPECT_FALSE(MdlClothValidate(4, 6, connected, 0));
}

TEST(MdlCloth, MalformedRecordsFailTheBlock) {
    struct Case {
        const char * name;
        void (*change)(PackedCloth *);
    };
    // Each change breaks one rule of a 4 by 4 sheet, whose valid vertex indices are 0 to 15; hence
    // 16 is the first bad one.
    const Case cases[] = {
        { "over 8 texture sets", [] (PackedCloth * p) { p->texCoordSets = 9; } },
        { "locked past the vertices", [] (PackedCloth * p) { p->lockCount = 40; } },
        { "index past the vertices", [] (PackedCloth * p) { p->indices[4] = 16; } },
        { "indices not a multiple of 3", [] (PackedCloth * p) { p->indices.pop_back(); } },
        { "no faces", [] (PackedCloth * p) { p->indices.clear(); } },
        { "mass not a number", [] (PackedCloth * p) { p->mass = NAN; } },
        { "mass 0", [] (PackedCloth * p) { p->mass = 0; } },
        { "mass infinite", [] (PackedCloth * p) { p->mass = INFINITY; } },
        { "rigidness 0", [] (PackedCloth * p) { p->rigidness = 0; } },
        { "rigidness 32", [] (PackedCloth * p) { p->rigidness = 32; } },
        { "table 1 not adding up", [] (PackedCloth * p) { p->table1 = { 2 }; } },
        { "soft lock on a locked vertex", [] (PackedCloth * p) { p->softLocks = { { 1, 9 } }; } },
        { "soft lock past the vertices", [] (PackedCloth * p) { p->softLocks = { { 16, 9 } }; } },
        { "a free vertex no face uses", [] (PackedCloth * p) { p->vertices.insert(p->vertices.end(), { 9, 9, 9, 0, 0 }); } },
        { "a constraint of length 0", [] (PackedCloth * p) { p->vertices[5 * 5] = p->vertices[4 * 5]; p->vertices[5 * 5 + 2] = p->vertices[4 * 5 + 2]; } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        PackedCloth in = Sheet(4, 4);
        c.change(&in);
        // The broken record comes second, so the failure happens after a good record has already
        // been processed.
        std::vector<uint8_t> block = Block({ Sheet(3, 3).Bytes(), in.Bytes() });
        TArray<uint8_t> out;
        // The byte already in out must be all that is left after the failure, showing that the
        // first record's output is rolled back.
        out.ArrayAdd(0x5a);
        EXPECT_FALSE(IMdlDecompCloth(block.data(), (unsigned)block.size(), &out));
        EXPECT_EQ(out.Count(), 1u);
    }
    // Sizes past the block, at every cut.
    std::vector<uint8_t> block = Block({ Sheet(4, 4).Bytes() });
    for (size_t cut = 0; cut < block.size(); ++cut) {
        std::vector<uint8_t> shorter(block.begin(), block.begin() + cut);
        // Rewrites the size field to match the shortened block, for example 12 for a cut at 20, so
        // that the record's own bounds checks have to catch the cut. Below 8 bytes the block
        // header itself is incomplete.
        if (cut >= 8) {
            uint32_t size = (uint32_t)cut - 8;
            memcpy(shorter.data(), &size, 4);
        }
        TArray<uint8_t> out;
        EXPECT_FALSE(IMdlDecompCloth(shorter.data(), (unsigned)shorter.size(), &out)) << cut;
    }
    // A size near the top of the u32 range, far past the real block.
    uint32_t huge = 0xfffffff0;
    memcpy(block.data(), &huge, 4);
    TArray<uint8_t> out;
    EXPECT_FALSE(IMdlDecompCloth(block.data(), (unsigned)block.size(), &out));
}

TEST(MdlCloth, SeveralRecordsFollowEachOther) {
    PackedCloth a = Sheet(3, 3);
    a.flags = MDL_CLOTH_FLAG_NO_LEVEL1;
    PackedCloth b = Sheet(5, 4);
    std::vector<uint8_t> block = Block({ a.Bytes(), b.Bytes() });
    TArray<uint8_t> out;
    ASSERT_TRUE(IMdlDecompCloth(block.data(), (unsigned)block.size(), &out));
    EXPECT_EQ(Get<uint32_t>(out.Ptr() + 4), 2u);
    Processed first = Parse(out, a);
    EXPECT_EQ(first.vertexCount, 9u);
    // Parse stops at the end of the first record; bytes left after it belong to the second.
    EXPECT_LT(8 + first.bytes, out.Count());
}

} // namespace

// The seeds cover one and two records, bend constraints and soft locks, so mutations start from
// blocks that reach those paths. The result is discarded because a mutated block may be either
// valid or malformed.
TEST(MdlClothMutation, Blocks) {
    PackedCloth bent = Sheet(4, 3);
    bent.bend = 1;
    bent.softLocks = { { 5, 100 } };
    const std::vector<TestBytes> corpus = { Block({ Sheet(4, 4).Bytes() }), Block({ bent.Bytes(), Sheet(3, 3).Bytes() }) };
    TestMutations(50, corpus, TestMutationCount(1500), [] (const TestBytes & input) {
        mdltest::CGuarded guarded(input);
        TArray<uint8_t> out;
        (void)IMdlDecompCloth(guarded.Ptr(), (unsigned)input.size(), &out);
    });
}
