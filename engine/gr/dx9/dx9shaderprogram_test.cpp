// Program materials: texture-stage passes that draw with the core's pixel
// and vertex programs.
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/dx9/test/dx9drawtest.h"
#include "engine/gr/dx9/test/dx9shadertest.h"

#include "engine/gr/grmatcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace dx9test;

namespace {

constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr uint32_t SHADER = 11;
constexpr uint32_t PIXEL = 2, VERTEX = 3;

// ps_1_1: the sum of c0 and c1.
const std::vector<uint32_t> PS_ADD = { GR_CODE_PS_1_1, GrCodeOp(GR_CODE_ADD, 0), GrCodeDst(GR_REG_TEMP, 0), GrCodeSrc(GR_REG_CONST, 0), GrCodeSrc(GR_REG_CONST, 1), GR_CODE_END };
// vs_1_1: the position through the rows c0..c3.
std::vector<uint32_t> VsRows () {
    std::vector<uint32_t> t = { GR_CODE_VS_1_1, GrCodeOp(GR_CODE_DCL, 0), 0x80000000u | GR_USAGE_POSITION, GrCodeDst(GR_REG_INPUT, 0) };
    for (unsigned i = 0; i < 4; ++i)
        t.insert(t.end(), { GrCodeOp(GR_CODE_DP4, 0), GrCodeDst(GR_REG_RASTOUT, 0, 1u << i), GrCodeSrc(GR_REG_INPUT, 0), GrCodeSrc(GR_REG_CONST, i) });
    t.push_back(GR_CODE_END);
    return t;
}

DdiStageDef ProgramEnd (int32_t pixel, int32_t vertex) {
    DdiStageDef d = End(0);
    d.pixelProgram = pixel;
    d.vertexProgram = vertex;
    return d;
}

// One pass: a clamped texture and the programs.
void SetProgramMaterial (int32_t pixel, int32_t vertex) {
    DdiStageDef texture = Texture(0);
    texture.texFlags = 0x180;
    SetProgram(SHADER, { { { { texture, ProgramEnd(pixel, vertex) } }, 0x10000000 } });
}

void SetCode (std::vector<Dx9StandinProgramCode> & list, uint32_t id, std::vector<uint32_t> code, std::vector<std::string> names, unsigned bytes = 0) {
    if (list.size() <= id)
        list.resize(id + 1);
    list[id] = { std::move(code), std::move(names), bytes };
}

class Dx9Program : public Dx9Draw {
protected:
    void SetUp () override {
        Dx9Draw::SetUp();
        Dx9Standin & core = Dx9StandinGet();
        core.pixelPrograms.clear();
        core.vertexPrograms.clear();
        core.programCalls.clear();
        core.materialConstants.clear();
        m_caps = Context()->adapter.devCaps;
    }
    void TearDown () override {
        IDxShaderDestroyAll(Context());
        Context()->adapter.devCaps = m_caps;
    }
    uint32_t m_caps = 0;
};

} // namespace

TEST_F(Dx9Program, DevicesWithPixelShadersReportPrograms) {
    // Wine's device has pixel shaders and render-target textures; metric
    // 19 reports both, and losing pixel shaders loses programs.
    DxContext * c = Context();
    ASSERT_TRUE(c->adapter.devCaps & DX_CAPS_PS_11);
    uint32_t caps = 0;
    ASSERT_TRUE(Dx9StandinGetMetric(c->devMode, 19, &caps));
    EXPECT_TRUE(caps & DX_CAPS_PROGRAMS);
    EXPECT_TRUE(caps & DX_CAPS_RENDER_TARGET);
    DdiCmdWord disable{ { sizeof(DdiCmdWord), DDI_CMD_DISABLE_CAPS }, DX_CAPS_PS_11 };
    ASSERT_EQ(SendTo(DRAW_SLOT, disable), DDI_OK);
    ASSERT_TRUE(Dx9StandinGetMetric(c->devMode, 19, &caps));
    EXPECT_FALSE(caps & DX_CAPS_PROGRAMS);
    EXPECT_FALSE(caps & DX_CAPS_PS_11);
    EXPECT_TRUE(caps & DX_CAPS_RENDER_TARGET);
    Dx9StandinSetMetric(c->devMode, 19, m_caps);
}

TEST_F(Dx9Program, ProgramPassBindsTheCoresCode) {
    DxContext * c = Context();
    Dx9Standin & core = Dx9StandinGet();
    SetCode(core.pixelPrograms, PIXEL, PS_ADD, { "tstTint", "grFogColor" });
    SetCode(core.vertexPrograms, VERTEX, VsRows(), { "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "tstScroll" });
    SetProgramMaterial(PIXEL, VERTEX);
    DxShader * shader = IDxShaderGet(c, SHADER);
    ASSERT_TRUE(shader);
    ASSERT_EQ(shader->GetPassCount(), 1u);
    EXPECT_EQ(core.programCalls, (std::vector<std::string>{ "pixel 2", "vertex 3" }));

    uint32_t vs = 0, flags = 0;
    unsigned texGenCount = 0;
    const uint32_t * texGen = nullptr;
    shader->GetPassVertexInfo(0, &vs, &flags, &texGenCount, &texGen);
    DxShaderCache * cache = IDxShaderCacheOf(c);
    ASSERT_NE(vs, NONE);
    EXPECT_FALSE(IDxShaderCacheIsPixelShader(cache, vs));
    EXPECT_EQ(IDxShaderCacheGetRefCount(cache, vs), 1);
    EXPECT_EQ(texGenCount, 1u);

    c->fogColorArgb = 0x80402010;
    Dx9HookClear();
    DxPassInfo info{};
    bool last = false;
    ASSERT_EQ(IDxShaderBeginPass(c, SHADER, 0, &info, &last), 1);
    EXPECT_TRUE(last);
    ASSERT_TRUE(c->pixelShaderSet);
    // The pixel map holds the material constant at its register; the fog
    // colour went into its register as floats.
    ASSERT_EQ(info.constantCount, 1u);
    ASSERT_EQ(core.materialConstants.size(), 1u);
    EXPECT_EQ(core.materialConstants[0].first, "tstTint");
    EXPECT_EQ(info.constants[0], DX_CONST_BUILTIN_COUNT + 0);
    EXPECT_EQ(info.constants[1], 0x10000u);
    EXPECT_FLOAT_EQ(c->pixelConstCache[1][0], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(c->pixelConstCache[1][2], 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(c->pixelConstCache[1][3], 0x80 / 255.0f);
    // The samplers keep their blocks: the texture is clamped.
    EXPECT_EQ(c->samplerStateValue[0][D3DSAMP_ADDRESSU], unsigned(D3DTADDRESS_CLAMP));
    EXPECT_EQ(info.samplerCount, 1u);
    // The vertex program writes no fog value: the pass draws unfogged.
    EXPECT_TRUE(info.passFlags & DX_PASS_NO_FOG);

    // The rows of the matrix are the built-in matrix's four registers; the
    // user constant keeps its own register.
    const DxConstMap * map = nullptr;
    ASSERT_TRUE(IDxShaderCacheGetVertexShader(cache, &map, vs, 0, 0x1, texGenCount, texGen, 0));
    ASSERT_TRUE(map);
    std::vector<uint32_t> pairs(map->begin(), map->end());
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), DX_CONST_WORLD_VIEW_PROJ), pairs.end());
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == DX_CONST_WORLD_VIEW_PROJ)
            EXPECT_EQ(pairs[i + 1], 4u << 16 | 0u);
        else
            EXPECT_EQ(pairs[i + 1], 1u << 16 | 4u);
    }

    // A vertex program that writes its fog value keeps the fog, also past
    // a constant definition whose floats look like parameter tokens.
    std::vector<uint32_t> fogged = VsRows();
    const float literal[4] = { -1.0f, 1.0f, 0.5f, -0.25f };
    uint32_t def[6] = { 0x51, GrCodeDst(GR_REG_CONST, 90) };
    memcpy(def + 2, literal, sizeof(literal));
    fogged.insert(fogged.begin() + 1, def, def + 6);
    fogged.insert(fogged.end() - 1, { GrCodeOp(GR_CODE_MOV, 0), GrCodeDst(GR_REG_RASTOUT, 1, GR_MASK_X), GrCodeSrc(GR_REG_INPUT, 0) });
    SetCode(core.vertexPrograms, VERTEX + 1, fogged, {});
    SetProgram(SHADER + 2, { { { { Texture(0), ProgramEnd(int32_t(PIXEL), int32_t(VERTEX + 1)) } }, 0x10000000 } });
    ASSERT_EQ(IDxShaderBeginPass(c, SHADER + 2, 0, &info, &last), 1);
    EXPECT_FALSE(info.passFlags & DX_PASS_NO_FOG);

    // A stage pass after it unbinds the pixel shader; freeing the material
    // gives the binaries back.
    SetProgram(SHADER + 1, { { { { Texture(0), End(0) } }, 0 } });
    ASSERT_EQ(IDxShaderBeginPass(c, SHADER + 1, 0, &info, &last), 1);
    EXPECT_FALSE(c->pixelShaderSet);
    IDxShaderFree(c, SHADER);
    EXPECT_EQ(IDxShaderCacheGetRefCount(cache, vs), 0);
}

TEST_F(Dx9Program, UnusableProgramsLeaveTheMaterialUndrawable) {
    struct Case {
        const char * name;
        std::vector<uint32_t> pixel;
        unsigned pixelBytes;
        int32_t vertexId;
        std::vector<uint32_t> vertex;
        uint32_t capsOff;
        uint32_t deviceVersion; // 0: the device's own
    };
    std::vector<uint32_t> noEnd(PS_ADD.begin(), PS_ADD.end() - 1);
    noEnd.push_back(0);
    std::vector<uint32_t> ps14 = PS_ADD;
    ps14[0] = 0xFFFF0104;
    const std::vector<Case> cases = {
        { "no code", {}, 0, -1, {}, 0, 0 },
        { "bytes not whole tokens", PS_ADD, 4 * unsigned(PS_ADD.size()) - 2, -1, {}, 0, 0 },
        { "vertex code as pixel code", VsRows(), 0, -1, {}, 0, 0 },
        { "no end token", noEnd, 0, -1, {}, 0, 0 },
        { "pixel code as vertex code", PS_ADD, 0, int32_t(VERTEX), PS_ADD, 0, 0 },
        { "device without programs", PS_ADD, 0, -1, {}, DX_CAPS_PROGRAMS, 0 },
        { "pixel code past the device's version", ps14, 0, -1, {}, 0, 0xFFFF0101 },
    };
    DxContext * c = Context();
    Dx9Standin & core = Dx9StandinGet();
    const uint32_t version = c->adapter.pixelShaderVersion;
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        IDxShaderDestroyAll(c);
        c->adapter.devCaps = m_caps & ~k.capsOff;
        c->adapter.pixelShaderVersion = k.deviceVersion ? k.deviceVersion : version;
        SetCode(core.pixelPrograms, PIXEL, k.pixel, { "tstTint" }, k.pixelBytes);
        SetCode(core.vertexPrograms, VERTEX, k.vertex, {});
        SetProgramMaterial(int32_t(PIXEL), k.vertexId);
        DdiCmdWord validate{ { sizeof(DdiCmdWord), DDI_CMD_VALIDATE_MATERIAL }, SHADER };
        EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_NOT_AVAILABLE);
        DxPassInfo info{};
        bool last = false;
        EXPECT_EQ(IDxShaderBeginPass(c, SHADER, 0, &info, &last), 0);
    }
    c->adapter.pixelShaderVersion = version;
    // A vertex program without a pixel program is refused too.
    IDxShaderDestroyAll(c);
    c->adapter.devCaps = m_caps;
    SetCode(core.vertexPrograms, VERTEX, VsRows(), {});
    SetProgramMaterial(-1, int32_t(VERTEX));
    DdiCmdWord validate{ { sizeof(DdiCmdWord), DDI_CMD_VALIDATE_MATERIAL }, SHADER };
    EXPECT_EQ(SendTo(DRAW_SLOT, validate), DDI_NOT_AVAILABLE);
}

TEST_F(Dx9Program, ProgramMaterialDrawsOnTheDevice) {
    // A half-size quad through the vertex program (the built-in matrix is
    // the identity) coloured by the pixel program: the tint plus the fog
    // colour. Fog is on, and the vertex program writes no fog value: the
    // quad is not fogged over.
    DxContext * c = Context();
    c->fogEnabled = 1;
    Dx9Standin & core = Dx9StandinGet();
    SetCode(core.pixelPrograms, PIXEL, PS_ADD, { "tstTint", "grFogColor" });
    SetCode(core.vertexPrograms, VERTEX, VsRows(), { "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3" });
    SetProgram(SHADER, { { { { Diffuse(), ProgramEnd(int32_t(PIXEL), int32_t(VERTEX)) } }, 0x10000000 } });
    core.geosets = { Quad(0x1, -0.5f, -0.5f, 0.5f, 0.5f) };
    c->fogColorArgb = 0xFF000040;
    DxMaterialConstant tint{ 0, { 0.25f, 0.5f, 0.5f, 1.0f } };
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, 0, nullptr), DDI_OK);
    ASSERT_EQ(Clear(0xFF000000), DDI_OK);
    std::vector<uint32_t> batch = { 16, DDI_CMD_DRAW_BATCH, 0, 0, 16, DDI_CMD_SET_SHADER, SHADER, 0, 48, DDI_CMD_DRAW_GEOSET, 1, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, uint32_t(uintptr_t(&tint)), 1 };
    batch[3] = uint32_t(batch.size() * 4);
    ASSERT_EQ(SendBytes(batch), DDI_OK);
    ASSERT_EQ(Capture(), DDI_OK);
    ASSERT_EQ(Captured().pixels.size(), size_t(DRAW_W) * DRAW_H);
    auto at = [] (unsigned x, unsigned y) { return Captured().pixels[size_t(y) * DRAW_W + x]; };
    auto channel = [] (uint32_t v, unsigned shift) { return int((v >> shift) & 0xFF); };
    uint32_t centre = at(DRAW_W / 2, DRAW_H / 2);
    EXPECT_NEAR(channel(centre, 16), 64, 2);
    EXPECT_NEAR(channel(centre, 8), 128, 2);
    EXPECT_NEAR(channel(centre, 0), 191, 2);
    EXPECT_EQ(at(4, 4) & 0xFFFFFF, 0u);
    c->fogEnabled = 0;
    ASSERT_EQ(Present(), DDI_OK);
}
