/*
 * Packs hand-built meshes with the mdltest codec, expands them and reads the processed bytes back
 * at fixed offsets. The Expand helper runs one geoset and hands back the result, the bytes and how
 * far the input was read; the geometry size check reuses it to learn how much the geosets grow.
 * Tests of good input compare header words, section sizes and reduced levels. Tests of bad input
 * change one thing in a mesh that otherwise expands, then demand false and an output as long as
 * before. The closing mutation run feeds altered buffers to both entry points and leaves their
 * results unread.
 */
#include "engine/model/mdldecomp.h"

#include "base/rtl/testmutate.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdltestcodec.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace mdltest;

// Copies the value out because fields in the processed bytes need not be aligned for T. The caller
// must know that sizeof(T) bytes are there to read.
template <class T>
T Get (const uint8_t * p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// bytes holds just what the expander appended, without the marker Expand puts in front; consumed
// is the distance the input pointer moved, 0 if it stayed.
struct Expanded {
    bool ok;
    std::vector<uint8_t> bytes;
    size_t consumed;
};

// The output starts with one marker byte, so an expander that writes from index 0 instead of
// appending is caught by the check on out[0]. With the marker skipped, an output cut back after a
// refusal shows up as empty bytes.
Expanded Expand (const Geoset & g, float first = 0, float second = 0, bool groupVertices = false) {
    std::vector<uint8_t> packed = g.Pack();
    const uint8_t * p = packed.data();
    TArray<uint8_t> out;
    out.ArrayAdd(0xa5);
    bool ok = IMdlDecompGeoset(&p, packed.data() + packed.size(), first, second, groupVertices, &out);
    Expanded e{ ok, std::vector<uint8_t>(out.Ptr() + 1, out.Ptr() + out.Count()), (size_t)(p - packed.data()) };
    EXPECT_EQ(out[0], 0xa5);
    return e;
}

// Grid(3, 2) yields 12 vertices and 36 indices. The group sizes 5 + 7 must make up the 12 vertices
// and the bone counts 2 + 1 the three bone indices, or the geoset would be refused.
TEST(MdlDecompGeoset, RoundTrip) {
    Geoset g = Grid(3, 2);
    g.flags = 0x20;
    g.groupVertices = { 5, 7 };
    g.boneCounts = { 2, 1 };
    g.boneIndices = { 4, 9, 2 };
    g.seamVertices = { 0, 3, 11 };
    Expanded e = Expand(g);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.consumed, g.Pack().size());
    const uint8_t * h = e.bytes.data();
    EXPECT_EQ(Get<uint16_t>(h), 5u);
    EXPECT_EQ(Get<uint16_t>(h + 2), 1u);
    // With both thresholds 0 no reduced level is made, and the two reduced counts repeat the full
    // count of 36.
    EXPECT_EQ(Get<uint32_t>(h + 4), 36u);
    EXPECT_EQ(Get<uint32_t>(h + 8), 36u);
    EXPECT_EQ(Get<uint32_t>(h + 12), 36u);
    EXPECT_EQ(Get<uint32_t>(h + 16), 12u);
    uint32_t fvf = Get<uint32_t>(h + 20);
    EXPECT_EQ(fvf, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORD0);
    EXPECT_EQ(Get<uint32_t>(h + 24), 2u);
    EXPECT_EQ(Get<uint32_t>(h + 28), 3u);
    EXPECT_EQ(Get<uint32_t>(h + 32), 3u);
    const unsigned stride = GrFvfGetStride(fvf);
    // The sum is the 36-byte header, one index level, the vertices, a word per group, a word per
    // bone index and 12 bytes per seam vertex.
    ASSERT_EQ(e.bytes.size(), 36 + 2 * 36 + 12 * stride + 4 * 2 + 4 * 3 + 12 * 3);
    const uint8_t * indices = h + 36;
    for (unsigned i = 0; i < 36; ++i)
        EXPECT_EQ(Get<uint16_t>(indices + 2 * i), g.indices[i]);
    const uint8_t * vertices = indices + 72;
    for (unsigned v = 0; v < 12; ++v) {
        SCOPED_TRACE(v);
        const uint8_t * vx = vertices + v * stride;
        EXPECT_EQ(Get<float>(vx), g.positions[3 * v]);
        EXPECT_EQ(Get<float>(vx + 4), g.positions[3 * v + 1]);
        // The position takes 12 bytes, the group word 4 and the normal 12, so the normal's z is at
        // 24 and the texture pair at 28. Group sizes 5 and 7 put vertices 0 to 4 in group 0 and
        // the others in group 1.
        EXPECT_EQ(Get<uint32_t>(vx + 12), v < 5 ? 0u : 1u);
        // Indices and positions must come back exactly; normals and texture coordinates only to
        // within 1e-4.
        EXPECT_NEAR(Get<float>(vx + 24), -1.0f, 1e-4f);
        EXPECT_NEAR(Get<float>(vx + 28), g.uvs[2 * v], 1e-4f);
        EXPECT_NEAR(Get<float>(vx + 32), g.uvs[2 * v + 1], 1e-4f);
    }
    // The tail holds the bone counts 2, 1, then the bone indices 4, 9, 2, then the seam records
    // from byte 20. The word at 20 + 12 therefore opens the second seam record, which is for
    // vertex 3.
    const uint8_t * tail = vertices + 12 * stride;
    EXPECT_EQ(Get<uint32_t>(tail), 2u);
    EXPECT_EQ(Get<uint32_t>(tail + 4), 1u);
    EXPECT_EQ(Get<uint32_t>(tail + 8), 4u);
    EXPECT_EQ(Get<uint32_t>(tail + 16), 2u);
    EXPECT_EQ(Get<uint32_t>(tail + 20 + 12), 3u);
}

// The same mesh gains the group component only through the last argument. RoundTrip gets it
// without asking, from a mesh of two groups.
TEST(MdlDecompGeoset, GroupComponentWhenAsked) {
    Geoset g = Grid(2, 2);
    EXPECT_EQ(Get<uint32_t>(Expand(g).bytes.data() + 20), GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0);
    EXPECT_EQ(Get<uint32_t>(Expand(g, 0, 0, true).bytes.data() + 20), GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORD0);
}

// Texture coordinates are dropped so that a vertex is just position and normal, the 24 bytes used
// in the size check below.
TEST(MdlDecompGeoset, ReducedLevels) {
    Geoset g = Grid(8, 8);
    g.uvs.clear();
    g.sets = 0;
    struct Case {
        uint32_t flags;
        float first, second;
        bool firstKept, secondKept;
    };
    // A level is wanted when its threshold is above 0 and its flag bit is clear: 0x2 turns off the
    // first level and 0x4 the second, so 0x6 leaves only the full one.
    const Case cases[] = {
        { 0, 0, 0, false, false },
        { 0, 1e-3f, 0, true, false },
        { 0, 0, 1e-3f, false, true },
        { 0x2, 1e-3f, 1e-3f, false, true },
        { 0x4, 1e-3f, 1e-3f, true, false },
        { 0x6, 1e-3f, 1e-3f, false, false },
    };
    for (const Case & c : cases) {
        // Makes a readable case number: flags 0x6 with both thresholds set traces as 611.
        SCOPED_TRACE(c.flags * 100 + (c.first != 0) * 10 + (c.second != 0));
        g.flags = c.flags;
        Expanded e = Expand(g, c.first, c.second);
        ASSERT_TRUE(e.ok);
        uint32_t full = Get<uint32_t>(e.bytes.data() + 4);
        uint32_t first = Get<uint32_t>(e.bytes.data() + 8);
        uint32_t second = Get<uint32_t>(e.bytes.data() + 12);
        EXPECT_EQ(full, g.indices.size());
        // A level that was not made repeats the count of the level before it, so a smaller count
        // is the sign that it was kept.
        EXPECT_EQ(first < full, c.firstKept);
        if (c.firstKept) {
            EXPECT_LT(first, 0.9f * full);
        }
        EXPECT_EQ(second < first || (second < full && !c.firstKept), c.secondKept);
        // A level's indices are stored only if its count differs from the one before. Counts of
        // 384, 300 and 300 would mean 684 stored indices, not 984.
        size_t stored = full + (first != full ? first : 0) + (second != first ? second : 0);
        EXPECT_EQ(e.bytes.size(), 36 + 2 * stored + (size_t)g.VertexCount() * 24 + 4 + 4);
    }
}

TEST(MdlDecompGeoset, SeamVerticesStayInReducedLevels) {
    Geoset g = Grid(6, 6);
    g.uvs.clear();
    g.sets = 0;
    g.seamVertices = { 16, 24, 32 };
    Expanded e = Expand(g, 1e-3f, 0);
    ASSERT_TRUE(e.ok);
    uint32_t full = Get<uint32_t>(e.bytes.data() + 4);
    uint32_t first = Get<uint32_t>(e.bytes.data() + 8);
    // Without a smaller first level no second index list would be stored, and the search below
    // would read other data as indices.
    ASSERT_LT(first, full);
    // The first reduced level lies right after the header and the full level's 2-byte indices.
    const uint8_t * level = e.bytes.data() + 36 + 2 * full;
    for (uint32_t s : g.seamVertices) {
        bool found = false;
        for (uint32_t i = 0; i < first; ++i)
            found |= Get<uint16_t>(level + 2 * i) == s;
        EXPECT_TRUE(found) << s;
    }
}

TEST(MdlDecompGeoset, MalformedGeosetsAreRefused) {
    struct Case {
        const char * name;
        std::function<void(Geoset *)> change;
    };
    // Grid(2, 2) has 9 vertices and 24 indices. A case either edits the mesh before packing or,
    // through damage, the packed bytes. Those offsets pass a 32-byte header, 48 index bytes and
    // 108 position bytes, so the normals start at 188; 36 bytes of normals and 4 more lead to the
    // texture run at 228.
    const Case cases[] = {
        { "no indices", [] (Geoset * g) { g->indices.clear(); } },
        { "no vertices", [] (Geoset * g) { g->positions.clear(); g->normals.clear(); g->uvs.clear(); g->groupVertices = { 0 }; } },
        { "index past the vertices", [] (Geoset * g) { g->indices[7] = 200; } },
        { "index count not a multiple of 3", [] (Geoset * g) { g->indices.pop_back(); } },
        { "indices past their bound", [] (Geoset * g) { g->indices.resize(MDL_GEOSET_INDICES_MAX + 3, 1); } },
        { "groups not adding up", [] (Geoset * g) { g->groupVertices = { 3 }; } },
        { "bones not adding up", [] (Geoset * g) { g->boneCounts = { 2 }; } },
        { "seam past the vertices", [] (Geoset * g) { g->seamVertices = { 1, 99 }; } },
        { "seams out of order", [] (Geoset * g) { g->seamVertices = { 5, 2 }; } },
        { "nine texture sets", [] (Geoset * g) { g->damage = [] (std::vector<uint8_t> * b) { (*b)[16] = 9; }; } },
        { "a texture run of length 0", [] (Geoset * g) { g->damage = [] (std::vector<uint8_t> * b) { unsigned at = 32 + 2 * 24 + 12 * 9 + 4 * 9 + 4; (*b)[at] = 0; (*b)[at + 1] = 0; }; } },
        { "a normal off its length", [] (Geoset * g) { g->damage = [] (std::vector<uint8_t> * b) { unsigned at = 32 + 2 * 24 + 12 * 9; (*b)[at] = 0xff; (*b)[at + 1] = 0xff; (*b)[at + 2] = 0xff; (*b)[at + 3] = 0x7f; }; } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Geoset g = Grid(2, 2);
        c.change(&g);
        // Both thresholds are set so that the refusal must also hold when reduced levels are asked
        // for.
        Expanded e = Expand(g, 1e-3f, 1e-2f);
        EXPECT_FALSE(e.ok);
        // A refusal must leave both the output and the input pointer where they were, so a caller
        // has nothing to undo.
        EXPECT_TRUE(e.bytes.empty());
        EXPECT_EQ(e.consumed, 0u);
    }
    // The bound itself is taken, its reduced levels made.
    Geoset most = Grid(2, 2);
    // The extra indices are all 1, which is in range, so the count is the only thing put to the
    // test. Three more indices are refused above.
    most.indices.resize(MDL_GEOSET_INDICES_MAX, 1);
    EXPECT_TRUE(Expand(most, 1e-3f, 1e-2f).ok);
    // Cut anywhere.
    std::vector<uint8_t> packed = Grid(2, 2).Pack();
    for (size_t cut = 0; cut < packed.size(); ++cut) {
        // Each cut gets a buffer of its own size, so a read past the end leaves the buffer instead
        // of landing on the remaining packed bytes.
        std::vector<uint8_t> shorter(packed.begin(), packed.begin() + cut);
        const uint8_t * p = shorter.data();
        TArray<uint8_t> out;
        EXPECT_FALSE(IMdlDecompGeoset(&p, shorter.data() + shorter.size(), 0, 0, false, &out)) << cut;
        EXPECT_EQ(out.Count(), 0u);
    }
}

} // namespace

namespace {

using namespace mdltest;

// Under 5 bytes a chunk counts as empty and is accepted. classFlags starts at 1 to show that it is
// really set to 0.
TEST(MdlDecompGeometry, ShortChunkWritesNothing) {
    TArray<uint8_t> out;
    uint32_t classFlags = 1;
    const uint8_t bytes[4] = { 38, 0, 0, 0 };
    EXPECT_TRUE(IMdlDecompGeometry(bytes, 4, &out, &classFlags));
    EXPECT_EQ(out.Count(), 0u);
    EXPECT_EQ(classFlags, 0u);
}

TEST(MdlDecompGeometry, SectionsAndCounts) {
    Geometry g = RichGeometry();
    std::vector<uint8_t> packed = g.Pack();
    TArray<uint8_t> out;
    uint32_t classFlags = 0;
    ASSERT_TRUE(IMdlDecompGeometry(packed.data(), (unsigned)packed.size(), &out, &classFlags));
    EXPECT_EQ(classFlags, 0x9000u);
    const uint8_t * h = out.Ptr();
    // The packed header is 48 bytes and is carried over unchanged; the counts checked next live in
    // the 36 bytes added after it.
    EXPECT_EQ(memcmp(h, packed.data(), 48), 0);
    EXPECT_EQ(h[48], 2u);
    EXPECT_EQ(h[49], 2u);
    EXPECT_EQ(h[50], 3u);
    // The cloud data size follows from the three counts checked below, 1, 2 and 3: 88 + 160 + 220
    // + 12 = 480.
    EXPECT_EQ(Get<uint32_t>(h + 52), 88u + 160 + 20 * 11 + 12);
    EXPECT_EQ(Get<uint32_t>(h + 56), 1u);
    EXPECT_EQ(Get<uint32_t>(h + 60), 2u);
    EXPECT_EQ(Get<uint32_t>(h + 64), 3u);
    EXPECT_EQ(Get<uint32_t>(h + 68), 2u);
    EXPECT_EQ(Get<uint32_t>(h + 72), 3u);
    EXPECT_EQ(Get<uint16_t>(h + 76), 2u);
    // The first processed geoset follows the lights and materials.
    const uint8_t * geoset = h + 84 + 2 * 28 + (2 * 8 + 3 * 9) + (9 + 3 + 2 * 8 + 2 * 6 + 8);
    // The geoset starts at byte 231: the 84-byte header, 56 bytes of lights, 43 of layered
    // materials and layers, and 48 of binary materials with their references, constant rows, names
    // and transforms.
    EXPECT_EQ(Get<uint32_t>(geoset + 4), 24u);
    EXPECT_EQ(Get<uint32_t>(geoset + 16), 9u);
    // Each section's count moved into the header: the processed chunk is
    // the packed one less the lights, geosets, collision and visibility
    // counts, the two streak counts and the cloud header, plus 36 header
    // bytes and what the geosets grew by.
    size_t packedGeosets = 0, processedGeosets = 0;
    for (const Geoset & s : g.geosets) {
        packedGeosets += s.Pack().size();
        // The thresholds and group flag used here must match those RichGeometry packs, or the
        // sizes would not add up.
        processedGeosets += Expand(s).bytes.size();
    }
    EXPECT_EQ(out.Count(), packed.size() + 36 - 4 * 4 - 8 - 16 + processedGeosets - packedGeosets);
}

TEST(MdlDecompGeometry, MalformedChunksAreRefused) {
    struct Case {
        const char * name;
        std::function<void(Geometry *)> change;
    };
    // headerBytes pairs a header offset with the value to put there. The damage offset of the
    // geoset case sums to 199, the low byte of the geoset count. The last case strips the chunk
    // down to one constant row, so that the final byte is the end of its name.
    const Case cases[] = {
        { "five lights", [] (Geometry * g) { g->lights.resize(5, std::vector<uint8_t>(28, 0)); } },
        { "255 layered materials", [] (Geometry * g) { g->headerBytes = { { 24, 255 } }; } },
        { "128 layers", [] (Geometry * g) { g->headerBytes = { { 28, 128 } }; } },
        { "type word 8", [] (Geometry * g) { g->typeWord = 8; } },
        { "layers not adding up", [] (Geometry * g) { g->headerBytes = { { 28, 4 } }; } },
        { "constant rows not adding up", [] (Geometry * g) { g->headerBytes = { { 26, 1 } }; } },
        { "255 geosets", [] (Geometry * g) { g->damage = [] (std::vector<uint8_t> * b) { unsigned at = 48 + 4 + 56 + 16 + 27 + 9 + 3 + 16 + 12 + 8; (*b)[at] = 255; }; } },
        { "a malformed geoset", [] (Geometry * g) { g->geosets[1].indices[0] = 99; } },
        { "streaks 0", [] (Geometry * g) { g->streaks[0] = 0; } },
        { "streaks 33", [] (Geometry * g) { g->streaks[0] = 33; } },
        { "streak emitters 256", [] (Geometry * g) { g->streaks[1] = 256; } },
        { "a byte past the sections", [] (Geometry * g) { g->damage = [] (std::vector<uint8_t> * b) { b->push_back(0); }; } },
        { "a constant name without its end", [] (Geometry * g) { g->flags = 0; g->binary = { { 0, 1, 0 } }; g->layeredLayers.clear(); g->damage = [](std::vector<uint8_t> * b) { b->back() = 'x'; }; } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = RichGeometry();
        c.change(&g);
        std::vector<uint8_t> packed = g.Pack();
        TArray<uint8_t> out;
        // With one byte already present, a count of 1 afterwards shows that only the expander's
        // own bytes were dropped.
        out.ArrayAdd(7);
        uint32_t classFlags;
        EXPECT_FALSE(IMdlDecompGeometry(packed.data(), (unsigned)packed.size(), &out, &classFlags));
        EXPECT_EQ(out.Count(), 1u);
    }
    std::vector<uint8_t> packed = RichGeometry().Pack();
    // Starts at 5 because shorter chunks are accepted as empty.
    for (size_t cut = 5; cut < packed.size(); ++cut) {
        TArray<uint8_t> out;
        uint32_t classFlags;
        EXPECT_FALSE(IMdlDecompGeometry(packed.data(), (unsigned)cut, &out, &classFlags)) << cut;
        EXPECT_EQ(out.Count(), 0u);
    }
}

} // namespace

TEST(MdlDecompMutation, GeometryAndGeosets) {
    // Adds a seed with both thresholds set, so mutated chunks also reach the code that makes
    // reduced levels.
    Geometry reduced = RichGeometry();
    reduced.reduce[0] = 1e-3f;
    reduced.reduce[1] = 1e-2f;
    const std::vector<TestBytes> corpus = { RichGeometry().Pack(), reduced.Pack(), Grid(3, 3).Pack() };
    // Each input goes to both expanders, whatever it was packed as. Either result is acceptable
    // for altered bytes, so none is checked.
    TestMutations(48, corpus, TestMutationCount(3000), [] (const TestBytes & input) {
        mdltest::CGuarded guarded(input);
        TArray<uint8_t> out;
        uint32_t classFlags;
        (void)IMdlDecompGeometry(guarded.Ptr(), (unsigned)input.size(), &out, &classFlags);
        const uint8_t * p = guarded.Ptr();
        TArray<uint8_t> geoset;
        (void)IMdlDecompGeoset(&p, guarded.Ptr() + input.size(), 1e-3f, 0, true, &geoset);
    });
}
