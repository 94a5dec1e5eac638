/*
 * Builds materials from layers, passes and programs, then reads back what the renderer would be
 * given for them. IGrMaterialGetDrawInfo splits a material into a shader id, a collage id, flags
 * and a sort order; the collage id then leads to texture ids through DdiMaterialGetData, and the
 * shader id to the stages of a pass through DdiProgramGetPassData. The tests share a fixture that
 * makes three fresh textures per test, and they close their own materials before the fixture
 * closes the textures.
 */
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Info {
    uint32_t shaderId, shaderFlags, collageId, materialFlags;
    unsigned sortOrder;
};

Info DrawInfo (HGrMaterial material) {
    Info i{};
    IGrMaterialGetDrawInfo(IGrMaterialFromHandle(material), &i.shaderId, &i.shaderFlags, &i.collageId, &i.materialFlags, &i.sortOrder);
    return i;
}

// Returns a copy, so two results can be compared without depending on how long the array behind
// ids stays put.
std::vector<uint32_t> CollageIds (HGrMaterial material) {
    unsigned count = 0;
    const uint32_t * ids = nullptr;
    DdiMaterialGetData(DrawInfo(material).collageId, &count, &ids);
    return std::vector<uint32_t>(ids, ids + count);
}

class GrMaterialTest : public testing::Test {
protected:
    HGrTexture m_tex[3] = {};
    void SetUp () override {
        for (HGrTexture & t : m_tex)
            t = GrTestTextureCreate(GR_TEXTURE_ENABLE_MODIFICATION);
    }
    void TearDown () override {
        for (HGrTexture t : m_tex)
            HandleClose(t);
    }
    // Asks the texture anew at each call instead of keeping the id, because IGrTextureMakeUnique
    // changes it in the middle of a test.
    uint32_t TexId (unsigned i) { return IGrTextureGetId(IGrTextureFromHandle(m_tex[i])); }
    // The number of operations is the number of layers, and ops[i] goes with m_tex[i], so a
    // request may hold at most three operations.
    HGrMaterial Layers (std::vector<uint32_t> ops, uint32_t materialFlags = 0, unsigned sortOrder = 0) {
        return GrMaterialCreate((unsigned)ops.size(), m_tex, ops.data(), nullptr, nullptr, nullptr, materialFlags, sortOrder);
    }
};

} // namespace

// Operation 0 replaces what lies beneath it. In { 3, 0, 5 } the last 0 is at layer 1, so layer 0
// cannot show and its texture leaves the collage; in { 0, 3 } the last 0 is at layer 0 and both
// textures stay.
TEST_F(GrMaterialTest, LayersBelowTheLastLoadAreDropped) {
    HGrMaterial trimmed = Layers({ 3, 0, 5 });
    EXPECT_EQ(CollageIds(trimmed), (std::vector<uint32_t>{ TexId(1), TexId(2) }));
    HGrMaterial both = Layers({ 0, 3 });
    EXPECT_EQ(CollageIds(both), (std::vector<uint32_t>{ TexId(0), TexId(1) }));
    HandleClose(trimmed);
    HandleClose(both);
}

TEST_F(GrMaterialTest, EqualRequestsShareOneMaterial) {
    HGrMaterial a = Layers({ 0, 3 });
    HGrMaterial b = Layers({ 0, 3 });
    // Differs from a in one operation only: the textures are the same, so the collage id is
    // shared, while the operations give another shader id.
    HGrMaterial c = Layers({ 0, 13 });
    EXPECT_EQ(IGrMaterialFromHandle(a), IGrMaterialFromHandle(b));
    EXPECT_NE(IGrMaterialFromHandle(a), IGrMaterialFromHandle(c));
    EXPECT_EQ(DrawInfo(a).collageId, DrawInfo(c).collageId);
    EXPECT_NE(DrawInfo(a).shaderId, DrawInfo(c).shaderId);
    // The duplicate made and dropped for b leaves the shared one findable.
    HGrMaterial d = Layers({ 0, 3 });
    // Only the sort order differs from a, and the shader id stays equal, so sort order is no part
    // of what identifies a shader.
    HGrMaterial e = Layers({ 0, 3 }, 0, 4);
    EXPECT_EQ(IGrMaterialFromHandle(a), IGrMaterialFromHandle(d));
    EXPECT_EQ(DrawInfo(a).shaderId, DrawInfo(e).shaderId);
    for (HGrMaterial m : { a, b, c, d, e })
        HandleClose(m);
}

// A sort order that does not suit the shader is replaced by the default and logged, not refused.
// The default is 11 for translucent, 2 for opaque, and 13 for opaque with material flag 0x200000;
// thus { 3 } with order 1 ends at 11, while { 3 } with order 7 keeps 7 silently.
TEST_F(GrMaterialTest, SortOrdersSuitTheShader) {
    struct Case {
        std::vector<uint32_t> ops;
        uint32_t materialFlags;
        unsigned sortOrder;
        unsigned expected;
        const char * line; // logged, or null
    };
    const Case cases[] = {
        { { 3 }, 0, 1, 11, "Sort order 1 not valid for translucent material" },
        { { 0 }, 0, 5, 2, "Sort order 5 not valid for opaque material" },
        { { 0 }, 0x200000, GR_SORT_DEFAULT, 13, nullptr },
        { { 3 }, 0, GR_SORT_DEFAULT, 11, nullptr },
        { { 0 }, 0, GR_SORT_DEFAULT, 2, nullptr },
        { { 3 }, 0, 7, 7, nullptr },
        { { 0 }, 0, 12, 12, nullptr },
    };
    for (const Case & c : cases) {
        // Made anew for each case and before the material, so the check for an empty log sees only
        // lines from this creation.
        CLogCapture log;
        HGrMaterial m = Layers(c.ops, c.materialFlags, c.sortOrder);
        EXPECT_EQ(DrawInfo(m).sortOrder, c.expected) << c.sortOrder;
        if (c.line)
            EXPECT_TRUE(log.Contains(c.line)) << c.line;
        else
            EXPECT_TRUE(log.Lines().empty()) << c.sortOrder;
        HandleClose(m);
    }
    // 17 equals GR_SORTS, the first value out of range; unlike an unsuitable order, this one
    // asserts.
    EXPECT_EQ(AssertionOf([&] { (void)Layers({ 0 }, 0, 17); }), "sortOrder < GR_SORTS");
}

TEST_F(GrMaterialTest, TranslucencyAndComplexBlendOfLayers) {
    struct Case {
        std::vector<uint32_t> ops;
        bool translucent, complex;
    };
    // A layer that replaces the ones beneath makes the material opaque: { 3, 1 } is opaque where {
    // 3, 3 } is not, by its last operation alone. Repeating operation 3 is still a simple blend;
    // mixing 3 with 13 is complex, and 4 is complex even on its own.
    const Case cases[] = {
        { { 0, 3 }, false, false },
        { { 3 }, true, false },
        { { 3, 3 }, true, false },
        { { 3, 13 }, true, true },
        { { 4 }, true, true },
        { { 3, 1 }, false, false },
    };
    for (const Case & c : cases) {
        HGrMaterial m = Layers(c.ops, 0x20000);
        Info i = DrawInfo(m);
        EXPECT_EQ((i.shaderFlags & 0x4000000) != 0, c.translucent) << c.ops[0];
        EXPECT_EQ((i.shaderFlags & 0x400000) != 0, c.complex) << c.ops[0];
        // The argument flags stay only with a complex blend.
        EXPECT_EQ((i.materialFlags & 0x20000) != 0, c.complex);
        HandleClose(m);
    }
}

TEST_F(GrMaterialTest, PassesMaterials) {
    // The second pass has buffer operation 0 and overwrites the first, so the whole material is
    // opaque although pass 0 blends with 3.
    const uint32_t bufferOp[] = { 3, 0 };
    const unsigned stageCount[] = { 1, 1 };
    const uint32_t texArg[] = { 1, 1 };
    const HGrTexture textures[] = { m_tex[0], nullptr };
    const uint32_t colorOp[] = { 0, 0 };
    const uint32_t alphaOp[] = { 16, 16 };
    HGrMaterial m = GrMaterialCreatePasses(2, bufferOp, stageCount, 2, texArg, textures, colorOp, alphaOp, nullptr, nullptr, nullptr, 0, 0);
    Info i = DrawInfo(m);
    EXPECT_FALSE(i.shaderFlags & 0x4000000);
    EXPECT_EQ(i.sortOrder, 2u);
    EXPECT_EQ(CollageIds(m), (std::vector<uint32_t>{ TexId(0) }));

    DdiStageDef defs[8];
    // Goes in as the room in defs and comes back as the number of stages. Pass 0 returns 2: its
    // one stage plus the end stage, which carries bufferOp[0] as its colorOp.
    unsigned counts[2] = { 8, 8 };
    uint32_t flags = 0;
    bool last = false;
    EXPECT_TRUE(DdiProgramGetPassData(i.shaderId, 0, counts, defs, &flags, &last));
    EXPECT_EQ(counts[0], 2u);
    EXPECT_FALSE(last);
    EXPECT_EQ(defs[1].colorOp, 3);
    EXPECT_EQ(defs[1].alphaOp, 24);
    EXPECT_TRUE(DdiProgramGetPassData(i.shaderId, 1, counts, defs, &flags, &last));
    EXPECT_TRUE(last);
    // The null texture of pass 1 gives a stage with texLayer -1, and it also adds no entry to the
    // collage checked above.
    EXPECT_EQ(defs[0].texLayer, -1);
    // No room: the fallback pass.
    unsigned tight[1] = { 1 };
    // Pass 0 needs two stages and is offered room for one. The call returns false but still fills
    // defs, with argMask 16 in place of the requested 1, so the return value is what tells a
    // fallback from the real pass.
    EXPECT_FALSE(DdiProgramGetPassData(i.shaderId, 0, tight, defs, &flags, &last));
    EXPECT_EQ(tight[0], 2u);
    EXPECT_EQ(defs[0].argMask, 16);
    EXPECT_EQ(defs[1].alphaOp, 24);
    HandleClose(m);

    // With 3 in both passes nothing overwrites the frame, so the same stages now make a
    // translucent material with default order 11.
    const uint32_t translucentOps[] = { 3, 3 };
    HGrMaterial t = GrMaterialCreatePasses(2, translucentOps, stageCount, 2, texArg, textures, colorOp, alphaOp, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(DrawInfo(t).shaderFlags & 0x4000000);
    EXPECT_EQ(DrawInfo(t).sortOrder, 11u);
    HandleClose(t);
}

TEST_F(GrMaterialTest, LayersPassDataIsPlannedAndCompleted) {
    const uint32_t ops[] = { 0, 3 };
    const uint32_t flags[] = { 0x9, 0 };
    const int32_t arrays[] = { 1, 0 };
    HGrMaterial m = GrMaterialCreate(2, m_tex, ops, flags, arrays, nullptr, 0, 0);
    Info i = DrawInfo(m);
    EXPECT_TRUE(i.shaderFlags & 0x20000);
    // The range is the highest array index plus one: indices 1 and 0 give 2.
    EXPECT_EQ(IGrMaterialGetTexArrayRange(IGrMaterialFromHandle(m)), 2u);
    DdiStageDef defs[8];
    unsigned counts[1] = { 4 };
    uint32_t shaderFlags = 0;
    bool last = false;
    EXPECT_TRUE(DdiProgramGetPassData(i.shaderId, 0, counts, defs, &shaderFlags, &last));
    EXPECT_TRUE(last);
    // Two layers plus the end stage, which has no texture array index and holds 0x7fffffff there.
    ASSERT_EQ(counts[0], 3u);
    EXPECT_EQ(defs[0].argMask, 0x101);
    EXPECT_EQ(defs[0].texArray, 1);
    EXPECT_EQ(defs[1].argMask, 0x1);
    EXPECT_EQ(defs[1].texArray, 0);
    EXPECT_EQ(defs[2].texArray, 0x7fffffff);
    EXPECT_EQ(shaderFlags, i.shaderFlags);
    HandleClose(m);
    // Flag 0x1 makes a layer take an array index, so texArray may be null only if no layer sets
    // it. The request above sets the same bit within 0x9 and passes because arrays is given.
    const uint32_t bad[] = { 0x1, 0 };
    EXPECT_EQ(AssertionOf([&] { (void)GrMaterialCreate(2, m_tex, ops, bad, nullptr, nullptr, 0, 0); }), "!opArg || args");
}

TEST_F(GrMaterialTest, ReadinessWaitsForTexturesWhenAsked) {
    // Texture 1 is used by both materials below, so they differ only in the wait flag. Readiness
    // is worked out at the time of the call: setting m_loaded back is enough, with no new
    // material.
    GrTestTextureData(m_tex[1])->m_loaded = false;
    HGrMaterial waits = Layers({ 0, 3 }, GR_MATERIAL_WAIT_FOR_TEXTURES);
    HGrMaterial eager = Layers({ 0, 3 });
    EXPECT_FALSE(GrMaterialIsReady(waits));
    EXPECT_TRUE(GrMaterialIsReady(eager));
    GrTestTextureData(m_tex[1])->m_loaded = true;
    EXPECT_TRUE(GrMaterialIsReady(waits));

    // A texture that gets data of its own shows under its new id.
    uint32_t before = TexId(0);
    // The duplicate shares data with m_tex[0], which gives IGrTextureMakeUnique something to
    // separate; it has to exist before that call. The material made earlier must then report the
    // new id.
    HGrTexture dup = GrTextureDuplicate(m_tex[0]);
    IGrTextureMakeUnique(IGrTextureFromHandle(m_tex[0]));
    EXPECT_NE(TexId(0), before);
    EXPECT_EQ(CollageIds(eager)[0], TexId(0));
    HandleClose(dup);
    HandleClose(waits);
    HandleClose(eager);
}

TEST_F(GrMaterialTest, ProgramMaterialsHaveOnePassPerProgram) {
    const uint32_t code[] = { 0xffff0101, 7, 0x0000ffff };
    HGrMaterialProgram pixel = GrMaterialProgramCreate(0, sizeof(code), code, 0, nullptr);
    const unsigned textureCount[] = { 2 };
    // Blend 3 for the only pass leaves the frame visible beneath, hence the translucent flag and
    // sort order 11 below.
    const uint32_t blend[] = { 3 };
    HGrMaterial m = GrMaterialCreateProgram(1, &pixel, nullptr, textureCount, m_tex, nullptr, nullptr, nullptr, blend, 0, 0);
    Info i = DrawInfo(m);
    EXPECT_TRUE(i.shaderFlags & 0x10000000);
    EXPECT_TRUE(i.shaderFlags & 0x4000000);
    EXPECT_EQ(i.sortOrder, 11u);
    EXPECT_EQ(CollageIds(m), (std::vector<uint32_t>{ TexId(0), TexId(1) }));
    DdiStageDef defs[8];
    unsigned counts[1] = { 8 };
    uint32_t flags = 0;
    bool last = false;
    EXPECT_TRUE(DdiProgramGetPassData(i.shaderId, 0, counts, defs, &flags, &last));
    EXPECT_TRUE(last);
    // One stage for each of the two textures, then the end stage, which carries the blend and the
    // program ids; -1 stands for no vertex program, as none was passed.
    ASSERT_EQ(counts[0], 3u);
    EXPECT_EQ(defs[1].texLayer, 1);
    EXPECT_EQ(defs[2].colorOp, 3);
    EXPECT_EQ(defs[2].pixelProgram, (int32_t)IGrMaterialProgramFromHandle(pixel)->GetId());
    EXPECT_EQ(defs[2].vertexProgram, -1);
    EXPECT_EQ(DdiProgramGetType(i.shaderId), 0u);
    HandleClose(m);
    HandleClose(pixel);
}
