#include "engine/gr/dx9/test/dx9drawtest.h"

#include <bit>

using namespace dx9test;

namespace {

DdiStageDef Stage (int32_t argMask, int32_t colorOp, int32_t alphaOp, int32_t texFlags = 0, int32_t layer = 0, int32_t texArray = 0, int32_t transform = -1) {
    return { argMask, colorOp, alphaOp, texFlags, layer, texArray, transform, -1, -1 };
}
DdiStageDef Term (int32_t blend, int32_t texFlags = 0) {
    return { 0, blend, 24, texFlags, -1, 0, -1, -1, -1 };
}
// Colour and alpha of the texture, as they are.
DdiStageDef Textured (int32_t texFlags = 0, int32_t texArray = 0, int32_t transform = -1) {
    return Stage(0x3, 0, 0, texFlags, 0, texArray, transform);
}


std::vector<std::pair<uint32_t, uint32_t>> RenderStates () {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Dx9HookCall & c : Dx9HookCallsOf(Dx9HookCall::RENDER_STATE))
        out.push_back({ c.b, c.c });
    return out;
}

// The value the context says the device holds.
uint32_t HeldRender (const DxContext * c, unsigned state) {
    return (c->renderStateMask[state >> 5] & (1u << (state & 31))) ? c->renderStateValue[state] : IDxShaderRenderStateDefaultOr(state);
}
uint32_t HeldStage (const DxContext * c, unsigned stage, unsigned state) {
    return (c->stageStateMask[stage] & (1u << state)) ? c->stageStateValue[stage][state] : IDxShaderStageStateDefaultOr(stage, state);
}
uint32_t HeldSampler (const DxContext * c, unsigned sampler, unsigned state) {
    return (c->samplerStateMask[sampler] & (1u << state)) ? c->samplerStateValue[sampler][state] : IDxShaderSamplerStateDefaultOr(state);
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

} // namespace

TEST_F(Dx9Draw, RenderBlocksSendOnlyWhatChanges) {
    DxContext * c = Context();
    const uint32_t empty[] = { 0, 0 };
    IDxShaderApplyRenderStates(c, 2, empty);
    Dx9HookClear();
    const uint32_t blend[] = { (1u << 19) | (1u << 20) | (1u << 27), 0, 5, 6, 1 };
    IDxShaderApplyRenderStates(c, 5, blend);
    EXPECT_EQ(RenderStates(), (Pairs{ { 19, 5 }, { 20, 6 }, { 27, 1 } }));
    Dx9HookClear();
    EXPECT_EQ(IDxShaderApplyRenderStates(c, 5, blend), blend + 5);
    EXPECT_TRUE(RenderStates().empty());
    // A state listed with its default value is sent while the context
    // holds another value, and keeps its bit; the states left out go back
    // to their defaults first.
    const uint32_t one[] = { 1u << 19, 1u << (55 - 32), 2, 4 };
    IDxShaderApplyRenderStates(c, 4, one);
    EXPECT_EQ(RenderStates(), (Pairs{ { 20, 1 }, { 27, 0 }, { 19, 2 }, { 55, 4 } }));
    EXPECT_EQ(c->renderStateMask[0], 1u << 19);
    EXPECT_EQ(c->renderStateMask[1], 1u << 23);
    Dx9HookClear();
    IDxShaderApplyRenderStates(c, 2, empty);
    EXPECT_EQ(RenderStates(), (Pairs{ { 19, 2 }, { 55, 1 } }));
    EXPECT_EQ(c->renderStateMask[0] | c->renderStateMask[1], 0u);
}

TEST_F(Dx9Draw, SettingADefaultClearsTheStateBit) {
    DxContext * c = Context();
    const uint32_t empty[] = { 0, 0 };
    const uint32_t alphaTest[] = { 1u << 15, 0, 1 };
    IDxShaderApplyRenderStates(c, 3, alphaTest);
    Dx9HookClear();
    IDxShaderSetRenderState(c, 15, 1);
    EXPECT_TRUE(RenderStates().empty());
    IDxShaderSetRenderState(c, 15, 0);
    EXPECT_EQ(RenderStates(), (Pairs{ { 15, 0 } }));
    EXPECT_EQ(c->renderStateMask[0], 0u);
    Dx9HookClear();
    IDxShaderApplyRenderStates(c, 2, empty);
    EXPECT_TRUE(RenderStates().empty());
}

TEST_F(Dx9Draw, StageAndSamplerBlocksResetToTheirStageDefaults) {
    DxContext * c = Context();
    const uint32_t none[] = { 0 };
    for (unsigned s = 0; s < 3; ++s) {
        IDxShaderApplyStageStates(c, s, 1, none);
        IDxShaderApplySamplerStates(c, s, 1, none);
    }
    Dx9HookClear();
    const uint32_t stage[] = { (1u << D3DTSS_COLOROP) | (1u << D3DTSS_TEXCOORDINDEX), D3DTOP_ADD, 0 };
    IDxShaderApplyStageStates(c, 2, 3, stage);
    IDxShaderApplyStageStates(c, 2, 1, none);
    const uint32_t sampler[] = { 1u << D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP };
    IDxShaderApplySamplerStates(c, 1, 2, sampler);
    IDxShaderApplySamplerStates(c, 1, 2, sampler);
    IDxShaderApplySamplerStates(c, 1, 1, none);
    auto st = Dx9HookCallsOf(Dx9HookCall::STAGE_STATE);
    ASSERT_EQ(st.size(), 4u);
    // Stage 2's own coordinate set is its default; colour goes back to off.
    EXPECT_EQ(st[2].b, unsigned(D3DTSS_COLOROP));
    EXPECT_EQ(st[2].c, unsigned(D3DTOP_DISABLE));
    EXPECT_EQ(st[3].b, unsigned(D3DTSS_TEXCOORDINDEX));
    EXPECT_EQ(st[3].c, 2u);
    auto sp = Dx9HookCallsOf(Dx9HookCall::SAMPLER_STATE);
    ASSERT_EQ(sp.size(), 2u);
    EXPECT_EQ(sp[1].c, unsigned(D3DTADDRESS_WRAP));
    EXPECT_EQ(IDxShaderStageStateDefaultOr(0, D3DTSS_COLOROP), unsigned(D3DTOP_MODULATE));
    EXPECT_EQ(IDxShaderStageStateDefaultOr(3, D3DTSS_TEXCOORDINDEX), 3u);
    EXPECT_EQ(IDxShaderRenderStateDefaultOr(D3DRS_ZENABLE), NODEF);
}

TEST_F(Dx9Draw, OverlayStatesBlendByAlphaWithPointSampling) {
    DxContext * c = Context();
    IDxShaderApplyOverlayStates(c);
    EXPECT_EQ(HeldRender(c, D3DRS_SRCBLEND), unsigned(D3DBLEND_SRCALPHA));
    EXPECT_EQ(HeldRender(c, D3DRS_DESTBLEND), unsigned(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(HeldRender(c, D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(HeldRender(c, D3DRS_CULLMODE), unsigned(D3DCULL_CCW));
    EXPECT_EQ(HeldSampler(c, 0, D3DSAMP_MINFILTER), unsigned(D3DTEXF_POINT));
    EXPECT_EQ(HeldStage(c, 0, D3DTSS_COLORARG2), unsigned(D3DTA_DIFFUSE));
    EXPECT_EQ(HeldStage(c, 0, D3DTSS_ALPHAOP), unsigned(D3DTOP_MODULATE));
}

// Two usable stages: the offer is three definitions. A bump-mapping
// stage on an adapter that refuses it makes the offer shrink until the
// core gives a version without it.
TEST_F(Dx9Draw, StageProgramOfferShrinksUntilAPassBuilds) {
    DxContext * c = Context();
    DxAdapter saved = c->adapter;
    c->adapter.maxStages = 2;
    c->adapter.compatFlags |= COMPAT_DISABLE_BUMP_ENV_MAP;
    SetProgram(5, { { { { Textured(), Stage(0x1, 23, 16, 0, 1, 1), Stage(0x1, 13, 16, 0, 2, 2), Term(0) }, { Textured(), Stage(0x1, 23, 16, 0, 1, 1), Term(0) }, { Textured(), Term(0) } }, 0 } });
    DdiCmdWord validate{ { sizeof(DdiCmdWord), DDI_CMD_VALIDATE_MATERIAL }, 5 };
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_OK);
    EXPECT_EQ(Dx9StandinGet().offers, (std::vector<std::string>{ "5 0 3", "5 0 2" }));
    DxPassInfo info{};
    bool last = false;
    ASSERT_EQ(IDxShaderBeginPass(c, 5, 0, &info, &last), 1);
    EXPECT_TRUE(last);
    EXPECT_EQ(info.samplerCount, 1u);

    // On a device without programs a terminator that names them is
    // refused like a stage the device cannot do; a core that runs out of
    // versions leaves no passes, and the material stays undrawable on every
    // validation.
    c->adapter.devCaps &= ~DX_CAPS_PROGRAMS;
    DdiStageDef programs = Term(0);
    programs.pixelProgram = 3;
    SetProgram(6, { { { { Textured(), Stage(0x1, 13, 16, 0, 1, 1), programs }, { Textured(), Term(0) } }, 0 } });
    SetProgram(7, { { { { Textured(), Stage(0x1, 23, 16, 0, 1, 1), Term(0) } }, 0 } });
    Dx9StandinGet().offers.clear();
    validate.value = 6;
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_OK);
    validate.value = 7;
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_NOT_AVAILABLE);
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_NOT_AVAILABLE);
    EXPECT_EQ(Dx9StandinGet().offers, (std::vector<std::string>{ "6 0 3", "6 0 2", "7 0 3", "7 0 2" }));
    EXPECT_EQ(IDxShaderBeginPass(c, 7, 0, &info, &last), 0);
    c->adapter = saved;
}

// Blend mode: source, destination, alpha test function and reference
// (0: none), the fog colour it asks for (1: the context's).
struct BlendCase {
    int32_t mode;
    bool refFlag;
    uint32_t src, dest, enable, func, ref, fog;
};
const BlendCase s_blends[] = {
    { 0, false, 2, 1, 0, 0, 0, 1 },
    { 1, false, 2, 1, 1, 7, 128, 1 },
    { 2, false, 2, 1, 1, 4, 127, 1 },
    { 2, true, 2, 1, 1, 4, 63, 1 },
    { 3, false, 2, 2, 1, 0, 0, 0 },
    { 4, false, 5, 2, 1, 7, 1, 0 },
    { 4, true, 5, 2, 1, 7, 192, 0 },
    { 5, true, 2, 5, 1, 7, 0, 0 },
    { 6, false, 2, 4, 1, 0, 0, 0 },
    { 7, false, 5, 6, 1, 7, 1, 1 },
    { 8, false, 6, 5, 1, 4, 254, 1 },
    { 9, false, 3, 4, 1, 0, 0, 0 },
    { 10, false, 4, 3, 1, 0, 0, 0xFFFFFFFF },
    { 11, false, 2, 6, 1, 0, 0, 0 },
    // The multiplying modes a modulating layer leaves as a pass's blend.
    { 13, false, 1, 3, 1, 0, 0, 0xFFFFFFFF },
    { 14, false, 9, 3, 1, 0, 0, 0xFF808080 },
    { 15, false, 1, 4, 1, 0, 0, 0 },
};

TEST_F(Dx9Draw, StageProgramBlendModes) {
    DxContext * c = Context();
    c->fogEnabled = 1;
    c->fogColorArgb = 0xFF336699;
    uint32_t id = 10;
    for (const BlendCase & b : s_blends) {
        SCOPED_TRACE(testing::Message() << "mode " << b.mode << " ref " << b.refFlag);
        SetProgram(id, { { { { Textured(b.refFlag ? 0x40000 : 0), Term(b.mode) } }, 0 } });
        DxPassInfo info{};
        bool last = false;
        ASSERT_EQ(IDxShaderBeginPass(c, id, 0, &info, &last), 1);
        EXPECT_EQ(HeldRender(c, D3DRS_ALPHABLENDENABLE), b.enable);
        EXPECT_EQ(HeldRender(c, D3DRS_SRCBLEND), b.src);
        EXPECT_EQ(HeldRender(c, D3DRS_DESTBLEND), b.dest);
        EXPECT_EQ(HeldRender(c, D3DRS_ALPHATESTENABLE), b.func ? 1u : 0u);
        EXPECT_EQ(HeldRender(c, D3DRS_ALPHAFUNC), b.func ? b.func : 8u);
        EXPECT_EQ(HeldRender(c, D3DRS_ALPHAREF), b.ref);
        EXPECT_EQ(c->renderStateValue[D3DRS_FOGCOLOR], b.fog == 1 ? c->fogColorArgb : b.fog);
        EXPECT_EQ(HeldRender(c, D3DRS_CULLMODE), unsigned(D3DCULL_NONE));
        ++id;
    }
    // Modes without a frame-buffer form build no pass.
    for (int32_t mode : { 12, 16, 23 }) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        SetProgram(id, { { { { Textured(), Term(mode) } }, 0 } });
        DxPassInfo info{};
        bool last = false;
        EXPECT_EQ(IDxShaderBeginPass(c, id, 0, &info, &last), 0);
        ++id;
    }
}

TEST_F(Dx9Draw, StageProgramStagesAndPasses) {
    DxContext * c = Context();
    // Pass 0 culls and lights its second stage's alpha through; pass 1
    // culls nothing.
    SetProgram(3, { { { { Textured(), Stage(0x11, 13, 16, 0, 1, 1), Term(0) } }, 0x4 }, { { { Textured(0x400000 * 0), Term(3, 0x400000) } }, 0x40000000 } });
    DxPassInfo info{};
    bool last = true;
    ASSERT_EQ(IDxShaderBeginPass(c, 3, 0, &info, &last), 1);
    EXPECT_FALSE(last);
    EXPECT_EQ(info.samplerCount, 2u);
    EXPECT_EQ(info.layers[1], 1u);
    EXPECT_EQ(HeldRender(c, D3DRS_CULLMODE), unsigned(D3DCULL_CCW));
    EXPECT_EQ(HeldStage(c, 1, D3DTSS_COLOROP), unsigned(D3DTOP_MODULATE));
    EXPECT_EQ(HeldStage(c, 1, D3DTSS_COLORARG1), unsigned(D3DTA_TEXTURE));
    EXPECT_EQ(HeldStage(c, 1, D3DTSS_COLORARG2), unsigned(D3DTA_CURRENT));
    EXPECT_EQ(HeldStage(c, 1, D3DTSS_ALPHAOP), unsigned(D3DTOP_SELECTARG2));
    EXPECT_FALSE(c->stageStateMask[1] & ((1u << D3DTSS_ALPHAARG1) | (1u << D3DTSS_ALPHAARG2)));
    EXPECT_EQ(HeldStage(c, 2, D3DTSS_COLOROP), unsigned(D3DTOP_DISABLE));
    EXPECT_EQ(HeldSampler(c, 1, D3DSAMP_MAGFILTER), unsigned(D3DTEXF_LINEAR));
    uint32_t vsId = 0, vertexFlags = 0;
    unsigned texGenCount = 0;
    const uint32_t * texGen = nullptr;
    IDxShaderGet(c, 3)->GetPassVertexInfo(0, &vsId, &vertexFlags, &texGenCount, &texGen);
    EXPECT_EQ(vsId, 0xFFFFFFFFu);
    EXPECT_EQ(vertexFlags, 1u); // the second stage reads the diffuse colour
    EXPECT_EQ(texGenCount, 2u);
    Dx9HookClear();
    ASSERT_EQ(IDxShaderBeginPass(c, 3, 1, &info, &last), 1);
    EXPECT_TRUE(last);
    EXPECT_EQ(info.passFlags & 0x10, 0x10u);
    auto rs = RenderStates();
    EXPECT_NE(std::find(rs.begin(), rs.end(), std::make_pair(22u, 1u)), rs.end());
    EXPECT_EQ(HeldRender(c, D3DRS_FILLMODE), unsigned(D3DFILL_WIREFRAME));
    // Fog is off: no pass touches the fog colour.
    for (auto & p : rs)
        EXPECT_NE(p.first, unsigned(D3DRS_FOGCOLOR));
    // Stage 1 goes back to its defaults, which switch it off.
    EXPECT_EQ(c->stageStateMask[1], 0u);
}

// A pass draws with the vertex colour whenever one of its stages reads the
// diffuse colour, as the first or the second argument of its colour or
// alpha, or combines its layer with it; otherwise the generated vertex
// code leaves the colour out.
TEST_F(Dx9Draw, StageProgramAsksForTheVertexColourItReads) {
    DxContext * c = Context();
    const struct {
        int32_t argMask, texFlags;
        uint32_t usesColor;
    } cases[] = {
        { 0x3, 0, 0 }, // the texture alone
        { 0xC, 0, 0 }, // the texture factor
        { 0x103, 0, 0 }, // the texture with the factor
        { 0x12, 0, 1 }, // diffuse first colour argument
        { 0x21, 0, 1 }, // diffuse first alpha argument
        { 0x403, 0, 1 }, // the texture colour with the diffuse
        { 0x803, 0, 1 }, // the texture alpha with the diffuse
        { 0xC03, 0x2900, 1 }, // both, with a transform and clamping
        { 0x3, 0x20, 1 }, // a layer combined with the secondary colour
        { 0x3, 0x40, 1 }, // ... or alpha
    };
    uint32_t id = 40;
    for (const auto & t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "argMask 0x" << t.argMask << " texFlags 0x" << t.texFlags);
        SetProgram(id, { { { { Stage(t.argMask, 13, 13, t.texFlags), Term(7) } }, 0 } });
        DxPassInfo info{};
        bool last = false;
        ASSERT_EQ(IDxShaderBeginPass(c, id, 0, &info, &last), 1);
        uint32_t vsId = 0, vertexFlags = 0;
        unsigned texGenCount = 0;
        const uint32_t * texGen = nullptr;
        IDxShaderGet(c, id)->GetPassVertexInfo(0, &vsId, &vertexFlags, &texGenCount, &texGen);
        EXPECT_EQ(vertexFlags, t.usesColor);
        ++id;
    }
}

// Texture-coordinate generation words and the coordinate sources.
struct TexGenCase {
    int32_t texFlags, texArray, transform;
    uint32_t texGen, source, passFlags;
};
const TexGenCase s_texGens[] = {
    { 0, 1, -1, 1, 0xFFFFFFFF, 0 },
    { 0, -1, -1, 0x22c, 0xFFFFFFFF, 0 },
    { 0, -2, -1, 0x22b, 0xFFFFFFFF, 0 },
    { 0, -3, -1, 0x2228, 0xFFFFFFFF, 0 },
    { 0, 0, 2, 0x8000, 2, 0x800 },
    { 0x1000000, -1, 3, 0x1002c, 3, 0x800 },
    { 0x1001000, -1, -1, 0x32c, 0xFFFFFFFF, 0 },
    { 0x800000, 0, 1, 0x8000, 0x101, 0xC00 },
};

TEST_F(Dx9Draw, StageProgramTextureCoordinates) {
    DxContext * c = Context();
    uint32_t id = 30;
    for (const TexGenCase & t : s_texGens) {
        SCOPED_TRACE(testing::Message() << "texArray " << t.texArray << " flags " << std::hex << t.texFlags);
        SetProgram(id, { { { { Textured(t.texFlags, t.texArray, t.transform), Term(0) } }, 0 } });
        DxPassInfo info{};
        bool last = false;
        ASSERT_EQ(IDxShaderBeginPass(c, id, 0, &info, &last), 1);
        EXPECT_EQ(info.texGen[0], t.texGen);
        EXPECT_EQ(info.texSources[0], t.source);
        EXPECT_EQ(info.passFlags, t.passFlags);
        EXPECT_EQ(HeldStage(c, 0, D3DTSS_TEXTURETRANSFORMFLAGS), (t.texFlags & 0x1000) ? unsigned(D3DTTFF_PROJECTED) : 0u);
        ++id;
    }
}

// Filtering by the texture flags, the device metric and the adapter's
// anisotropy.
TEST_F(Dx9Draw, StageProgramFiltering) {
    DxContext * c = Context();
    DxAdapter saved = c->adapter;
    uint32_t savedTrilinear = c->trilinearFiltering;
    c->trilinearFiltering = 0;
    const struct {
        uint32_t caps;
        int32_t texFlags;
        uint32_t minFilter, maxAniso, mip, lodBias, addressU;
    } cases[] = {
        { 0, 0, 2, 1, 1, 0, 1 },
        { DX_CAPS_ANISOTROPY_4 | DX_CAPS_ANISOTROPY_8, 0x2000, 3, 8, 1, 0, 1 },
        { DX_CAPS_ANISOTROPY_4 | DX_CAPS_ANISOTROPY_16, 0x2000 | 0x20000, 3, 16, 2, 0, 1 },
        { 0, 0x2000 | 0x20000 | 0x10000, 2, 1, 1, 0, 1 },
        { 0, 0x4000 | 0x80, 2, 1, 1, 0x3f000000, 3 },
        { 0, 0xC000, 2, 1, 1, 0xbf000000, 1 },
    };
    uint32_t id = 50;
    for (const auto & f : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << f.texFlags);
        c->adapter.devCaps = f.caps;
        SetProgram(id, { { { { Textured(f.texFlags), Term(0) } }, 0 } });
        DxPassInfo info{};
        bool last = false;
        ASSERT_EQ(IDxShaderBeginPass(c, id++, 0, &info, &last), 1);
        EXPECT_EQ(HeldSampler(c, 0, D3DSAMP_MINFILTER), f.minFilter);
        EXPECT_EQ(HeldSampler(c, 0, D3DSAMP_MAXANISOTROPY), f.maxAniso);
        EXPECT_EQ(HeldSampler(c, 0, D3DSAMP_MIPFILTER), f.mip);
        EXPECT_EQ(HeldSampler(c, 0, D3DSAMP_MIPMAPLODBIAS), f.lodBias);
        EXPECT_EQ(HeldSampler(c, 0, D3DSAMP_ADDRESSU), f.addressU);
    }
    c->adapter = saved;
    c->trilinearFiltering = savedTrilinear;
}

TEST_F(Dx9Draw, FreedShaderIdsAreBuiltAgain) {
    DxContext * c = Context();
    SetProgram(2, { { { { Textured(), Term(0) } }, 0 } });
    DxShader * first = IDxShaderGet(c, 2);
    EXPECT_EQ(IDxShaderGet(c, 2), first);
    DdiCmdFreeId free{ { sizeof(DdiCmdFreeId), DDI_CMD_FREE_ID }, DDI_ID_SHADER, 2 };
    EXPECT_EQ(SendTo(DRAW_SLOT, free), DDI_OK);
    EXPECT_EQ(c->shaderArray[2], nullptr);
    EXPECT_TRUE(c->shaderList.empty());
    free.id = 900; // never made
    EXPECT_EQ(SendTo(DRAW_SLOT, free), DDI_OK);
    Dx9StandinGet().offers.clear();
    IDxShaderGet(c, 2);
    EXPECT_EQ(Dx9StandinGet().offers.size(), 1u);
}
