/*
 * Builds draw batches as raw 32-bit words, or calls the draw helpers directly, and checks what the
 * DX9 code makes of them. Scene data such as geosets, views, materials and matrices is planted in
 * the object from Dx9StandinGet, programs are set by number, and the outcome is read from the
 * context's selected state or from the Direct3D calls that the hook records. Tests clear the hook
 * log just before the step they measure, since setup calls would otherwise be counted too.
 * Register writes and render states pass through caches, so several tests first force a difference
 * or repeat a call to see it filtered.
 */
#include "base/rtl/math.h"
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/dx9/test/dx9drawtest.h"

#include <cmath>

using namespace dx9test;

namespace {

// A draw batch as the core writes it.
struct Batch {
    // Records lie back to back, each starting with its size in bytes and its command code.
    // Appending may move the storage, so a pointer from Done holds only until the next append.
    std::vector<uint32_t> w;
    explicit Batch(uint32_t ambient = 0) {
        // The fourth word is the byte size of the whole batch and stays zero until Done fills it
        // in.
        w = { 16, DDI_CMD_DRAW_BATCH, ambient, 0 };
    }
    // The shader is not repeated per draw: it applies to the geosets appended after it, so it has
    // to come first.
    Batch & Shader (uint32_t id, uint32_t flags = 0) {
        w.insert(w.end(), { 16, DDI_CMD_SET_SHADER, id, flags });
        return *this;
    }
    Batch & Material (uint32_t id) {
        w.insert(w.end(), { 16, DDI_CMD_SET_COLLAGE, id, MathFloatBits(1.0f) });
        return *this;
    }
    // Twelve words, 48 bytes. Counting from zero, the geoset is word 4, the view 5, the flags 6,
    // the colour 7, the group 8, the light mask 9, and the constants' address and count 10 and 11.
    // Tests that build a draw by hand rely on the same positions. Only the address of the
    // constants is stored, so they must outlive the batch's use.
    Batch & Geoset (uint32_t geoset, uint32_t group = 0, uint32_t flags = 0, uint32_t lights = 0, uint32_t color = 0xFFFFFFFF, uint32_t view = 0, const DxMaterialConstant * constants = nullptr, uint32_t count = 0) {
        w.insert(w.end(), { 48, DDI_CMD_DRAW_GEOSET, 1, 0, geoset, view, flags, color, group, lights, uint32_t(uintptr_t(constants)), count });
        return *this;
    }
    const uint32_t * Done () {
        // A header, one shader and one geoset make 4 + 4 + 12 = 20 words, so 80 is written here.
        // Call it after the last append, or the size leaves out the later records.
        w[3] = uint32_t(w.size() * 4);
        return w.data();
    }
};

// These are bit sets: 0x109 is 0x101 | 0x9 and 0x105 is 0x101 | 0x5. The combined values still
// count as formats of their own when draws are sorted.
const uint32_t POS_TEX = 0x101, POS_DIFFUSE = 0x9, POS_NORMAL = 0x5, POS_DIFFUSE_TEX = 0x109, POS_NORMAL_TEX = 0x105;

} // namespace

// Within a group draws keep their order per vertex format; formats come
// in the order they first appear, the fourth and later sharing a chain.
TEST_F(Dx9Draw, DrawListOrdersDrawsByVertexFormatPerGroup) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_TEX, 0, 0, 1, 1), Quad(POS_DIFFUSE, 0, 0, 1, 1), Quad(POS_TEX, 0, 0, 1, 1), Quad(POS_NORMAL, 0, 0, 1, 1), Quad(POS_DIFFUSE_TEX, 0, 0, 1, 1), Quad(POS_NORMAL_TEX, 0, 0, 1, 1), Quad(POS_TEX, 0, 0, 1, 1) };
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 } });
    Batch b;
    // Geosets 0 and 2 share the first format, so 2 moves ahead of 1. Geosets 4 and 5 bring the
    // fourth and fifth formats and stay in batch order. Geoset 6 has the first format again, but
    // its group is 2, so it may not join 0 and 2.
    b.Shader(1).Geoset(0, 1).Geoset(1, 1).Geoset(2, 1).Geoset(3, 1).Geoset(4, 1).Geoset(5, 1).Geoset(6, 2);
    ASSERT_EQ(IDxDrawBuildList(Context(), b.Done()), 7u);
    std::vector<uint32_t> order;
    // The list is walked until a null record marks its end; word 4 of a record is its geoset
    // number.
    for (unsigned i = 0; const uint32_t * r = IDxDrawListRecord(i); ++i)
        order.push_back(r[4]);
    EXPECT_EQ(order, (std::vector<uint32_t>{ 0, 2, 1, 3, 4, 5, 6 }));
}

// The three quads share a format and a shader and so form one run. The whole run is drawn for the
// first pass and then again for the second, giving the order 0 1 2 0 1 2 rather than 0 0 1 1 2 2.
TEST_F(Dx9Draw, TwoPassShaderDrawsItsRunTwice) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -1, -1, 0, 0), Quad(POS_DIFFUSE, 0, -1, 1, 0), Quad(POS_DIFFUSE, -1, 0, 0, 1) };
    SetProgram(2, { { { { Diffuse(), End(0) } }, 0 }, { { { Diffuse(), End(3) } }, 0 } });
    Batch b;
    b.Shader(2).Geoset(0).Geoset(1).Geoset(2);
    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    b.Done();
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, uint32_t(b.w.size() * 4), b.w.data()), DDI_OK);
    auto draws = Dx9HookCallsOf(Dx9HookCall::DRAW_INDEXED);
    ASSERT_EQ(draws.size(), 6u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].values[0], draws[i + 3].values[0]) << i;
        EXPECT_EQ(draws[i].b, draws[i + 3].b) << i;
    }
    // Without this check the pairwise comparison above would also pass if all six calls drew the
    // same quad.
    EXPECT_NE(std::make_pair(draws[0].values[0], draws[0].b), std::make_pair(draws[1].values[0], draws[1].b));
    // The second pass draws on equal depth.
    bool equal = false;
    // For a render state call, b holds the state and c the value set.
    for (const Dx9HookCall & c : Dx9HookCallsOf(Dx9HookCall::RENDER_STATE))
        equal |= c.b == D3DRS_ZFUNC && c.c == D3DCMP_EQUAL;
    EXPECT_TRUE(equal);
    EXPECT_EQ(Present(), DDI_OK);
}

TEST_F(Dx9Draw, HeaderOnlyBatchSetsTheAmbientAndDrawsNothing) {
    DxContext * c = Context();
    Batch b(0x00203040);
    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    b.Done();
    // The 16 bytes are the header alone, so the ambient colour is the only thing the batch
    // carries.
    EXPECT_EQ(IDx9DdiExecute(DRAW_SLOT, 16, b.w.data()), DDI_OK);
    EXPECT_EQ(c->ambientColor, 0x00203040u);
    EXPECT_EQ(c->drawInBatch, 0);
    auto rs = Dx9HookCallsOf(Dx9HookCall::RENDER_STATE);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].b, unsigned(D3DRS_AMBIENT));
    // The same ambient is sent a second time; since the device already has it, no render state
    // call may follow.
    Dx9HookClear();
    EXPECT_EQ(IDx9DdiExecute(DRAW_SLOT, 16, b.w.data()), DDI_OK);
    EXPECT_TRUE(Dx9HookCallsOf(Dx9HookCall::RENDER_STATE).empty());
    EXPECT_EQ(Present(), DDI_OK);
}

// Nine directional lights: the eight highest slots are used, all nine
// add their second colour to the ambient.
TEST_F(Dx9Draw, LitDrawTakesTheEightHighestLights) {
    DxContext * c = Context();
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_NORMAL, -1, -1, 1, 1) };
    // Each light shines the same way with the same second colour, so the sum does not depend on
    // the order in which slots are visited.
    for (uint32_t slot = 0; slot < 9; ++slot) {
        DdiCmdSetLight light{ { sizeof(DdiCmdSetLight), DDI_CMD_SET_LIGHT }, slot, 0, { 0, 0, 1 }, { 0.01f, 0.02f, 0.1f }, { 0, 0, 1 }, 0, 100 };
        ASSERT_EQ(SendTo(DRAW_SLOT, light), DDI_OK);
    }
    SetProgram(3, { { { { Diffuse(), End(0) } }, 0 } });
    Batch b;
    // The mask 0x1FF has bits 0 to 8 set, one for each of the nine slots. The batch's own ambient
    // is left at 0, so the ambient read below comes from the lights alone.
    b.Shader(3, 0x80000).Geoset(0, 0, 0, 0x1FF);
    ASSERT_EQ(Clear(0), DDI_OK);
    b.Done();
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, uint32_t(b.w.size() * 4), b.w.data()), DDI_OK);
    const DxSelected & s = c->selected;
    EXPECT_EQ(s.dirCount, 8u);
    EXPECT_EQ(s.omniCount, 0u);
    // The slots are taken from the top down, 8, 7 and so on to 1, which leaves out slot 0.
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(s.dirLights[i], 8 - i);
    // The light command stores red, green, blue from blue, green, red.
    EXPECT_NEAR(s.ambient[0], 0.9f, 1e-5);
    EXPECT_NEAR(s.ambient[1], 0.18f, 1e-5);
    EXPECT_NEAR(s.ambient[2], 0.09f, 1e-5);
    EXPECT_EQ(Present(), DDI_OK);
}

// Depth states per pass, shader and draw flags.
TEST_F(Dx9Draw, DepthStatesFollowTheFlags) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -1, -1, 1, 1) };
    SetProgram(4, { { { { Diffuse(), End(0) } }, 0 } });
    // Shader flag 0x80 turns off the depth test, while 0x100, 0x800000 and 0x4000000 each turn off
    // depth writes. Adding 0x400000 to 0x4000000 brings writes back, unless the draw carries
    // 0x20000. Draw flag 0x4 changes the compare function and nothing else.
    const struct {
        uint32_t shaderFlags, drawFlags;
        uint32_t func, write, test;
    } cases[] = {
        { 0, 0, D3DCMP_LESSEQUAL, 1, 1 },
        { 0x80, 0, D3DCMP_LESSEQUAL, 1, 0 },
        { 0x100, 0, D3DCMP_LESSEQUAL, 0, 1 },
        { 0, 0x4, D3DCMP_EQUAL, 1, 1 },
        { 0x800000, 0, D3DCMP_LESSEQUAL, 0, 1 },
        { 0x4000000, 0, D3DCMP_LESSEQUAL, 0, 1 },
        { 0x4400000, 0, D3DCMP_LESSEQUAL, 1, 1 },
        { 0x4400000, 0x20000, D3DCMP_LESSEQUAL, 0, 1 },
    };
    ASSERT_EQ(Clear(0), DDI_OK);
    // The cases share one context, so each also shows that the states left by the case before it
    // are replaced.
    for (const auto & d : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << d.shaderFlags << " " << d.drawFlags);
        Batch b;
        b.Shader(4, d.shaderFlags).Geoset(0, 0, d.drawFlags);
        b.Done();
        ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, uint32_t(b.w.size() * 4), b.w.data()), DDI_OK);
        const DxSelected & s = Context()->selected;
        EXPECT_EQ(s.depthFunc, d.func);
        EXPECT_EQ(s.depthWrite, d.write);
        EXPECT_EQ(s.depthTest, d.test);
    }
    EXPECT_EQ(Present(), DDI_OK);
}

// A sampler of a layer the material does not have binds no texture.
TEST_F(Dx9Draw, LayerPastTheMaterialBindsNothing) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_TEX, -1, -1, 1, 1) };
    core.materials = { { 3 } };
    // The material names texture 3, so four entries are needed for that index to exist. New
    // entries copy the first texture if there is one, and otherwise get a plain 4 by 4 one.
    core.textures.resize(4, core.textures.empty() ? Dx9StandinTexture{ 0, 4, 4, 1, 0, { { GR_FORMAT_ARGB8888, 32 } }, 0xFF00FF00, {} } : core.textures[0]);
    SetProgram(5, { { { { Texture(2), End(0) } }, 0 } });
    Batch b;
    b.Shader(5).Material(0).Geoset(0);
    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    b.Done();
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, uint32_t(b.w.size() * 4), b.w.data()), DDI_OK);
    // A run with no texture call at all passes too; what may not happen is a call with a non-null
    // texture. The draw itself must still go out.
    for (const Dx9HookCall & t : Dx9HookCallsOf(Dx9HookCall::SET_TEXTURE))
        EXPECT_EQ(t.b, 0u);
    EXPECT_EQ(Dx9HookCallsOf(Dx9HookCall::DRAW_INDEXED).size(), 1u);
    EXPECT_EQ(Present(), DDI_OK);
}

// The projection with one clip plane in force: clip-space depth becomes
// the distance to the plane. A mirrored view keeps its plane.
TEST_F(Dx9Draw, ClipPlaneFoldsIntoTheProjection) {
    DxContext * c = Context();
    auto & core = Dx9StandinGet();
    Dx9StandinView mirrored = {};
    // Every fifth element of a 4 by 4 matrix lies on its diagonal, so this writes the identity.
    for (unsigned i = 0; i < 16; ++i)
        mirrored.view[i] = mirrored.projection[i] = (i % 5) ? 0.0f : 1.0f;
    mirrored.view[0] = -1;
    core.views = { Dx9StandinView{}, mirrored };
    for (unsigned i = 0; i < 16; i += 5)
        core.views[0].view[i] = core.views[0].projection[i] = 1;
    // The plane must follow the command directly in memory, and the byte size covers both.
    struct {
        DdiCmdSetClipPlanes cmd;
        GrPlane plane;
    } clip = { { { sizeof(clip), DDI_CMD_SET_CLIP_PLANES }, 1, 1 }, { 0.5f, 0.25f, 1, 2 } };
    ASSERT_EQ(SendTo(DRAW_SLOT, clip), DDI_OK);
    ASSERT_EQ(c->clipPlanes, 1u);
    for (uint32_t view : { 0u, 1u }) {
        SCOPED_TRACE(view);
        // Works on a copy, so the changes below do not reach the context's own selection.
        DxSelected s = c->selected;
        // Matches neither view 0 nor view 1, so the view counts as changed and its matrices are
        // sent.
        s.viewId = 0xFFFFFFFF;
        // All ones marks a constant that the shader does not use. An entry in use holds the
        // register count in the high 16 bits and the first register in the low 16, so the
        // projection takes registers 60 to 63.
        std::fill(std::begin(s.regs), std::end(s.regs), 0xFFFFFFFFu);
        s.regs[DX_CONST_PROJECTION] = (4u << 16) | 60;
        uint32_t draw[12] = { 48, 24, 1, 0, 0, view, 0, 0, 0, 0, 0, 0 };
        Dx9HookClear();
        IDxDrawApplyTransforms(c, &s, draw, true);
        auto vs = Dx9HookCallsOf(Dx9HookCall::VS_CONST);
        ASSERT_EQ(vs.size(), 1u);
        ASSERT_EQ(vs[0].a, 60u);
        // Register 62 is the projection's third column.
        const float expected[4] = { view ? -0.5f : 0.5f, 0.25f, 1, 2 };
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(vs[0].values[8 + k], expected[k]) << k;
    }
    // A count of zero switches the planes off, and the command then shrinks to its fixed part.
    clip.cmd.count = 0;
    clip.cmd.byteSize = sizeof(DdiCmdSetClipPlanes);
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, sizeof(DdiCmdSetClipPlanes), &clip.cmd), DDI_OK);
    EXPECT_EQ(c->clipPlanes, 0u);
}

TEST_F(Dx9Draw, InverseOfMirroredAndFlatMatrices) {
    // This maps x to -2x + 3, so the inverse maps x to -0.5x + 1.5. The determinant is -2: a
    // negative one is still invertible and must not be taken for a flat matrix.
    const float mirror[16] = { -2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1 };
    float inverse[16], product[16];
    IDxMatrixInverse(mirror, inverse);
    IDxMatrixMultiply(mirror, inverse, product);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], (i % 5) ? 0.0f : 1.0f, 1e-6) << i;
    // The third row is zero, so there is no inverse. The result is then all zeros instead of the
    // infinities or NaNs a division by the zero determinant would give.
    const float flat[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    IDxMatrixInverse(flat, inverse);
    for (float v : inverse)
        EXPECT_EQ(v, 0.0f);
}

// Twenty bone matrices fill sixty registers from the bones' first; world
// space vertices get the identity world and the view as world-view.
TEST_F(Dx9Draw, BonesAndWorldSpace) {
    DxContext * c = Context();
    auto & core = Dx9StandinGet();
    core.views.clear();
    // Each bone is three rows of four floats, an identity with the bone's number as the fourth
    // element of its first row.
    core.groupMatrices.assign(20 * 12, 0.0f);
    for (unsigned g = 0; g < 20; ++g)
        for (unsigned r = 0; r < 3; ++r)
            core.groupMatrices[g * 12 + r * 5] = 1, core.groupMatrices[g * 12 + 3] = float(g);
    DxSelected s = c->selected;
    s.viewId = 0xFFFFFFFF;
    std::fill(std::begin(s.regs), std::end(s.regs), 0xFFFFFFFFu);
    s.regs[DX_CONST_BONES] = (60u << 16) | 53;
    s.regs[DX_CONST_WORLD] = (4u << 16) | 40;
    uint32_t draw[12] = { 48, 24, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    Dx9HookClear();
    IDxDrawApplyTransforms(c, &s, draw, false);
    auto vs = Dx9HookCallsOf(Dx9HookCall::VS_CONST);
    // The world registers are asked for as well, so more uploads may follow; the bones come first.
    ASSERT_GE(vs.size(), 1u);
    EXPECT_EQ(vs[0].a, 53u);
    EXPECT_EQ(vs[0].b, 60u);
    // Bone 19 starts at row 19 * 3 = 57, whose fourth element is its number, 19. Row 59 is the
    // bone's last and has 0 there. Together they show that the final bone arrives whole and in row
    // order.
    EXPECT_FLOAT_EQ(vs[0].values[59 * 4 + 3], 0.0f);
    EXPECT_FLOAT_EQ(vs[0].values[57 * 4 + 3], 19.0f);
    core.groupMatrices.clear();
}

// A user pixel constant in the draw's overrides and in the device's
// constants takes the override; one only on the device takes the device's.
TEST_F(Dx9Draw, PixelConstantsPreferTheDrawsOverrides) {
    DxContext * c = Context();
    auto & core = Dx9StandinGet();
    core.deviceConstants = { { 0, 0, 0, 0 }, { MathFloatBits(5), MathFloatBits(6), MathFloatBits(7), MathFloatBits(8) }, { MathFloatBits(9), MathFloatBits(9), MathFloatBits(9), MathFloatBits(9) } };
    const DxMaterialConstant overrides[] = { { 2, { 1, 2, 3, 4 } } };
    uint32_t draw[12] = { 48, 24, 1, 0, 0, 0, 0, 0xFF0000FF, 0, 0, uint32_t(uintptr_t(overrides)), 1 };
    // Pairs of source and target register. Sources from 54 on are user constants, so 54 + 2 is
    // user constant 2, which both the overrides and the device have. Constant 1 is only on the
    // device, and constant 7 is in neither.
    const uint32_t pairs[] = { 54 + 2, 3, 54 + 1, 4, 48, 5, 54 + 7, 6 };
    DxSelected s = c->selected;
    s.dirCount = 0;
    const float ones[4] = { 1, 1, 1, 1 };
    // Register 6 is filled with ones first, so that the zeros expected for it differ from the
    // cached value and are really sent.
    IDxShaderSetPixelConstant(c, 6, ones);
    Dx9HookClear();
    IDxDrawApplyPixelConstants(c, &s, pairs, 4, draw);
    auto ps = Dx9HookCallsOf(Dx9HookCall::PS_CONST);
    ASSERT_EQ(ps.size(), 4u);
    EXPECT_EQ(ps[0].values, (std::vector<float>{ 1, 2, 3, 4 }));
    EXPECT_EQ(ps[1].values, (std::vector<float>{ 5, 6, 7, 8 }));
    // The draw's colour word 0xFF0000FF, split into red, green, blue and alpha: 0, 0, 1, 1.
    EXPECT_EQ(ps[2].values, (std::vector<float>{ 0, 0, 1, 1 }));
    // A user constant found in neither place is sent as zeros, so the register does not keep the
    // ones.
    EXPECT_EQ(ps[3].values, (std::vector<float>{ 0, 0, 0, 0 }));
    core.deviceConstants.clear();
}

// A shader that reads a light direction when no light is selected must get zeros, not whatever an
// earlier draw left in the register.
TEST_F(Dx9Draw, NoDirectionalLightSendsZeroDirection) {
    DxContext * c = Context();
    DxSelected s = c->selected;
    std::fill(std::begin(s.regs), std::end(s.regs), 0xFFFFFFFFu);
    s.regs[DX_CONST_LIGHT_DIR_DIR0] = (1u << 16) | 20;
    s.dirCount = 0;
    s.omniCount = 0;
    const float ones[4] = { 1, 1, 1, 1 };
    // Puts a non-zero value in the register and its cache; otherwise the zero write could be
    // dropped as unchanged.
    IDxShaderSetVertexConstant(c, 20, ones);
    Dx9HookClear();
    IDxDrawApplyLights(c, &s);
    auto vs = Dx9HookCallsOf(Dx9HookCall::VS_CONST);
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].a, 20u);
    EXPECT_EQ(vs[0].values, (std::vector<float>{ 0, 0, 0, 0 }));
}

TEST(Dx9DrawTime, SecondsWithinEightHours) {
    // Eight hours are 28800 seconds, here at 10000000 ticks each. The time wraps to 0 at a full
    // cycle, and one second before that it is 28799. Taking the remainder keeps the value small
    // enough for a float to hold with useful precision.
    const uint64_t cycle = 288000000000ull;
    EXPECT_EQ(IDxDrawTimeConstant(0), 0.0f);
    EXPECT_EQ(IDxDrawTimeConstant(cycle), 0.0f);
    EXPECT_FLOAT_EQ(IDxDrawTimeConstant(5 * cycle + 123 * 10000000ull), 123.0f);
    EXPECT_FLOAT_EQ(IDxDrawTimeConstant(cycle - 10000000ull), 28799.0f);
}

// Texture-coordinate matrices go transposed to their registers through
// the cache; perturbation matrices to the stages whose source asks.
TEST_F(Dx9Draw, TextureAndPerturbationMatrices) {
    DxContext * c = Context();
    auto & core = Dx9StandinGet();
    // Room for two matrices; the second holds 0 to 15, so each element tells where it came from.
    core.texMatrices.assign(32, 0.0f);
    for (unsigned i = 0; i < 16; ++i)
        core.texMatrices[16 + i] = float(i);
    core.bumpMatrices = { 0, 0, 0, 0, 0.5f, -0.25f, 0.125f, 1 };
    DxSelected s = c->selected;
    std::fill(std::begin(s.regs), std::end(s.regs), 0xFFFFFFFFu);
    s.regs[DX_CONST_TEX_TRANS0 + 1] = (4u << 16) | 30;
    s.regs[DX_CONST_TEX_TRANS0] = (4u << 16) | 34;
    s.texCoordCount = 2;
    // Only the second set asks for a matrix. The first has registers 34 to 37 reserved, yet
    // nothing may be written to them.
    const uint32_t texGen[2] = { 0, 0x10000 };
    const uint32_t sources[2] = { 0xFFFFFFFF, 0x101 };
    uint32_t draw[12] = { 48, 24, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    Dx9HookClear();
    IDxDrawApplyTexCoordMatrices(c, draw, &s, texGen, sources);
    auto vs = Dx9HookCallsOf(Dx9HookCall::VS_CONST);
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].a, 30u);
    EXPECT_EQ(vs[0].b, 4u);
    // Element 4 starts the second row of the source matrix. Finding it second in the first
    // register shows the matrix was transposed.
    EXPECT_EQ(vs[0].values[1], 4.0f); // column 0, row 1
    Dx9HookClear();
    // The same matrix again is already in the registers, so the cache holds back the upload.
    IDxDrawApplyTexCoordMatrices(c, draw, &s, texGen, sources);
    EXPECT_TRUE(Dx9HookCallsOf(Dx9HookCall::VS_CONST).empty());

    ASSERT_EQ(Clear(0), DDI_OK);
    Dx9HookClear();
    IDxDrawApplyPerturbation(c->device, draw, 2, sources);
    auto st = Dx9HookCallsOf(Dx9HookCall::STAGE_STATE);
    // Only stage 1 asks, and its matrix takes four stage states. They come from elements 4 to 7 of
    // the matrix array, so the first is 0.5 and the last 1.
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].a, 1u);
    EXPECT_EQ(st[0].b, unsigned(D3DTSS_BUMPENVMAT00));
    EXPECT_EQ(st[0].c, MathFloatBits(0.5f));
    EXPECT_EQ(st[3].c, MathFloatBits(1.0f));
    EXPECT_EQ(Present(), DDI_OK);
}

// A record that claims more than its batch holds ends the list; short
// draw records are passed over.
TEST_F(Dx9Draw, BatchRecordsStayInsideTheirBatch) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, 0, 0, 1, 1), Quad(POS_DIFFUSE, 0, 0, 1, 1) };
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 } });
    Batch b;
    b.Shader(1).Geoset(0);
    // Three words are too few for a draw, but the stated size is honest, so the walk can step over
    // the record and still reach geoset 1.
    b.w.insert(b.w.end(), { 12, DDI_CMD_DRAW_GEOSET, 1 });
    b.Geoset(1);
    // Claims 400 bytes where only 16 are left. Following that size would read past the end of the
    // buffer, so the list stops with the two good draws.
    b.w.insert(b.w.end(), { 400, DDI_CMD_DRAW_GEOSET, 1, 0 });
    EXPECT_EQ(IDxDrawBuildList(Context(), b.Done()), 2u);
}

// Operation codes and blend modes outside their tables refuse the pass,
// as a disabled operation does.
TEST_F(Dx9Draw, CodesOutsideTheTablesRefuseThePass) {
    DdiStageDef badOp = Diffuse();
    badOp.colorOp = 40;
    // The program numbers are not the codes under test: program 11 has blend mode 12, just past
    // the table, and program 13 has mode 11, which is still accepted. Program 12 has a good blend
    // mode, so its refusal comes from the operation code 40.
    SetProgram(11, { { { { Diffuse(), End(12) } }, 0 } });
    SetProgram(12, { { { { badOp, End(0) } }, 0 } });
    SetProgram(13, { { { { Diffuse(), End(11) } }, 0 } });
    // The word after the header is the number of the program to validate.
    DdiCmdWord validate{ { sizeof(DdiCmdWord), DDI_CMD_VALIDATE_MATERIAL }, 11 };
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_NOT_AVAILABLE);
    validate.value = 12;
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_NOT_AVAILABLE);
    validate.value = 13;
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_OK);
}
