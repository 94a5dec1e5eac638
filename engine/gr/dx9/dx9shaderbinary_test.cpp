/*
 * Takes a program description through its whole life as a shader of the DX9 back end: it is
 * written to a chunk of bytes, installed as program 7 of the test core, and opened either directly
 * or through the context's shader array. The tests then check which technique is chosen, what
 * state a pass applies, how sampler blocks change for anisotropy, and the colour of a real draw.
 * Damaged chunks are laid out directly before an inaccessible page, so an overlong read faults
 * instead of passing unseen. Quality, shader version, fog and metrics are changed in place, and
 * the tests that change them reset them before they end.
 */
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/dx9/test/dx9drawtest.h"
#include "engine/gr/dx9/test/dx9shadertest.h"
#include "engine/gr/dx9/test/dx9swriter.h"

#include "base/rtl/log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace dx9test;

namespace {

using Tokens = std::vector<uint32_t>;

// SetCompiled and Made grow the tables until this index exists. The expected log texts spell the
// same number, so a change here has to be made there too.
constexpr uint32_t PROGRAM = 7;

// A cached value counts only while its mask bit is set; otherwise the device is taken to hold the
// default. The mask has 32 states to a word: state 34 is bit 2 of word 1.
uint32_t HeldRender (const DxContext * c, unsigned state) {
    return (c->renderStateMask[state >> 5] & (1u << (state & 31))) ? c->renderStateValue[state] : IDxShaderRenderStateDefaultOr(state);
}
// Each stage has a single mask word, so the state number must stay below 32.
uint32_t HeldStage (const DxContext * c, unsigned stage, unsigned state) {
    return (c->stageStateMask[stage] & (1u << state)) ? c->stageStateValue[stage][state] : IDxShaderStageStateDefaultOr(stage, state);
}

// One technique of one pass: two samplers (the first sets its address
// modes), a pixel shader reading grModelColor, a vertex binary, two
// coordinates (the second projected) and alpha blending.
dx9s::Pass BasePass () {
    // The render block is two mask words followed by one value for each set bit, here alpha
    // blending set to 1. Binding 0x101 selects texture entry 1 and keeps its 0x100 part;
    // 0xFFFFFFFF binds nothing.
    return { { 1u << D3DRS_ALPHABLENDENABLE, 0, 1 }, { 0, 1 }, 0, 1, { 0, 0x100 }, { 0x101, 0xFFFFFFFF }, 0x1, 0 };
}
dx9s::Program BaseProgram () {
    dx9s::Program p;
    // Mask 0x6 has bits 1 and 2 set, the U and V address modes, so two values follow it. The
    // second sampler is empty and relies on defaults alone.
    p.samplers = { { 0, { 0x6, 3, 3 } }, { 1, {} } };
    // Passes name shaders by position: 0 is the pixel shader and 1 the vertex shader. The high
    // half of a register word is its number of registers, so 0x40000 asks for four starting at
    // register 0.
    p.shaders = { { PS_TOKENS, { { "grModelColor", 0x10000 } } }, { VS_TOKENS, { { "grWorldViewProj", 0x40000 } } } };
    p.techniques = { { "high", { BasePass() }, 0x0101, 0x0101 } };
    return p;
}

// Memory whose end is followed by an inaccessible page: a read past the
// end faults.
class Guarded {
public:
    explicit Guarded(const std::vector<uint8_t> & bytes) {
        // Rounds the size up to whole pages and adds one for the guard. For 100 bytes this gives
        // two pages, and the data starts at offset 3996 so that its last byte touches the guard
        // page.
        size_t pages = (bytes.size() + 4095) / 4096 + 1;
        m_base = static_cast<uint8_t *>(VirtualAlloc(nullptr, pages * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        // VirtualProtect fails without a place to store the old protection, even though the value
        // is not used here.
        DWORD old;
        VirtualProtect(m_base + (pages - 1) * 4096, 4096, PAGE_NOACCESS, &old);
        m_data = m_base + (pages - 1) * 4096 - bytes.size();
        memcpy(m_data, bytes.data(), bytes.size());
    }
    // MEM_RELEASE needs the address VirtualAlloc returned and a size of zero, which is why the
    // base is kept apart from the data pointer.
    ~Guarded() { VirtualFree(m_base, 0, MEM_RELEASE); }
    // A copy would release the same pages a second time.
    Guarded(const Guarded &) = delete;
    Guarded & operator= (const Guarded &) = delete;
    const uint8_t * Data () const { return m_data; }

private:
    uint8_t * m_base;
    uint8_t * m_data;
};

// Installs the chunk as compiled program PROGRAM of the stand-in.
void SetCompiled (const std::vector<uint8_t> & chunk, uint32_t flags = 0, std::vector<uint32_t> textures = { 40, 41, 42 }, const uint8_t * at = nullptr) {
    // When an address is passed in "at", the shader reads the chunk there instead of from the
    // core's own copy, so that memory must outlive every shader made from it. The texture list is
    // what the low part of a pass binding indexes.
    Dx9Standin & core = Dx9StandinGet();
    if (core.programs.size() <= PROGRAM)
        core.programs.resize(PROGRAM + 1);
    // Resetting the whole entry keeps settings of an earlier test out of this one.
    core.programs[PROGRAM] = {};
    core.programs[PROGRAM].type = 1;
    if (core.compiled.size() <= PROGRAM)
        core.compiled.resize(PROGRAM + 1);
    core.compiled[PROGRAM] = { chunk, flags, std::move(textures), at };
}

// A program shader made directly (no fall-back), and deleted with the
// object.
class Made {
public:
    explicit Made(DxContext * c) {
        if (c->shaderArray.size() <= PROGRAM)
            c->shaderArray.resize(PROGRAM + 1, nullptr);
        // A shader already held for this program is freed first. The new one is not put into the
        // array, so this object is its only owner and the destructor can delete it.
        IDxShaderFree(c, PROGRAM);
        m_shader = IDxProgramShaderCreate(c, PROGRAM);
    }
    ~Made() { delete m_shader; }
    Made(const Made &) = delete;
    Made & operator= (const Made &) = delete;
    DxShader * operator->() const { return m_shader; }
    DxShader * Get () const { return m_shader; }

private:
    DxShader * m_shader;
};

void Put (dx9s::Chunk & c, const std::string & field, uint32_t value) {
    // The lookup comes first because operator[] would add an unknown name with offset 0, and the
    // write would then land on the first word of the chunk. A failed ASSERT only leaves this
    // helper, not the calling test.
    ASSERT_TRUE(c.fields.count(field)) << field;
    memcpy(&c.bytes[c.fields[field]], &value, 4);
}
uint32_t Get (const dx9s::Chunk & c, uint32_t at) {
    uint32_t v;
    memcpy(&v, &c.bytes[at], 4);
    return v;
}
// The position a relative offset field points to.
uint32_t Target (const dx9s::Chunk & c, const std::string & field) {
    // Offsets are relative to the field that holds them: a field at 40 holding 100 points to 140.
    // Unsigned addition wraps, so negative offsets work as well.
    uint32_t at = c.fields.at(field);
    return at + Get(c, at);
}

} // namespace

TEST_F(Dx9Draw, TechniquesByVersionAndQuality) {
    DxContext * c = Context();
    int32_t quality = c->shaderQuality;
    uint32_t ps = c->adapter.pixelShaderVersion;
    // The expected choice is the first technique in list order that quality and shader version
    // admit, not the best one: "lh" at quality 3 takes index 0. A lone "h" is still taken at
    // quality 1, while quality 0 leaves no technique at all.
    static const struct {
        const char * names;
        std::vector<uint16_t> minPs;
        int32_t quality;
        uint32_t psVersion;
        uint32_t chosen;
        bool logged;
    } s_cases[] = {
        { "hml", {}, 3, 0xFFFF0300, 0, false },
        { "hml", {}, 2, 0xFFFF0300, 1, false },
        { "hml", {}, 1, 0xFFFF0300, 2, false },
        { "lh", {}, 3, 0xFFFF0300, 0, false },
        { "h", {}, 1, 0xFFFF0300, 0, false },
        { "hl", { 0x0200, 0x0101 }, 3, 0xFFFF0104, 1, false },
        { "h", { 0x0200 }, 3, 0xFFFF0104, (unsigned)-1, false },
        { "xh", {}, 3, 0xFFFF0300, 0, true },
        { "hml", {}, 0, 0xFFFF0300, (unsigned)-1, false },
    };
    for (auto & k : s_cases) {
        SCOPED_TRACE(testing::Message() << k.names << " quality " << k.quality);
        dx9s::Program p = BaseProgram();
        p.techniques.clear();
        // Only the first letter of the names differs. Techniques without an entry in minPs ask for
        // 0x0101, which version 0xFFFF0104 meets and 0x0200 does not.
        for (size_t i = 0; k.names[i]; ++i)
            p.techniques.push_back({ std::string(1, k.names[i]) + "tech", { BasePass() }, i < k.minPs.size() ? k.minPs[i] : uint16_t(0x0101), 0x0101 });
        SetCompiled(dx9s::Write(p).bytes);
        c->shaderQuality = k.quality;
        c->adapter.pixelShaderVersion = k.psVersion;
        // The shader is made inside the capture, so a message written while it is being built is
        // counted too.
        std::vector<std::wstring> lines = LogOf([&] {
            Made shader(c);
            EXPECT_EQ(IDxProgramShaderGetTechnique(shader.Get()), k.chosen);
            // Without a technique the shader still exists but has no passes.
            EXPECT_EQ(shader->GetPassCount(), k.chosen == (unsigned)-1 ? 0u : 1u);
        });
        EXPECT_EQ(lines.size(), k.logged ? 1u : 0u);
        if (k.logged && !lines.empty()) {
            EXPECT_EQ(lines[0], L"Invalid shader technique name for 7.");
        }
    }
    c->shaderQuality = quality;
    c->adapter.pixelShaderVersion = ps;
}

TEST_F(Dx9Draw, ProgramPassesApplyTheirState) {
    DxContext * c = Context();
    dx9s::Program p = BaseProgram();
    dx9s::Pass generated = BasePass();
    generated.vertexShader = 2; // the shader count: generated
    generated.bindings = { 0x105, 0x100 };
    generated.passFlags = 0x180 | 0x2;
    p.techniques[0].passes.push_back(generated);
    SetCompiled(dx9s::Write(p).bytes, 0x1000);
    // Emptied first, so that the comparison below shows exactly one request, made by this Get.
    Dx9StandinGet().residentShaders.clear();
    // Goes through the shader array rather than Made, because the validate and begin calls below
    // find the shader by its program number.
    DxShader * shader = IDxShaderGet(c, PROGRAM);
    ASSERT_EQ(shader->GetPassCount(), 2u);
    EXPECT_EQ(Dx9StandinGet().residentShaders, std::vector<uint32_t>{ PROGRAM });
    ASSERT_TRUE(shader->IsValid());
    EXPECT_EQ(IDxShaderValidate(c, DdiCmdWord{ { sizeof(DdiCmdWord), DDI_CMD_VALIDATE_MATERIAL }, PROGRAM }), DDI_OK);

    uint32_t vsId, flags;
    unsigned count;
    const uint32_t * texGen;
    shader->GetPassVertexInfo(0, &vsId, &flags, &count, &texGen);
    EXPECT_NE(vsId, (unsigned)-1);
    EXPECT_EQ(flags, 0x11u);
    EXPECT_EQ(count, 2u);
    shader->GetPassVertexInfo(1, &vsId, &flags, &count, &texGen);
    // A generated vertex shader has no registered binary, so its id is all ones.
    EXPECT_EQ(vsId, (unsigned)-1);

    c->fogEnabled = 1;
    c->fogColorArgb = 0xFF204060;
    // Neither pass would produce this colour, so finding another value later proves that beginning
    // the pass wrote it.
    c->renderStateValue[D3DRS_FOGCOLOR] = 0x12345678;
    DxPassInfo info{};
    bool last = false;
    ASSERT_EQ(IDxShaderBeginPass(c, PROGRAM, 0, &info, &last), 1);
    EXPECT_FALSE(last);
    EXPECT_EQ(info.samplerCount, 2u);
    EXPECT_EQ(info.layers[0], 0u);
    EXPECT_EQ(info.layers[1], 1u);
    EXPECT_EQ(info.texCoordCount, 2u);
    // Binding 0x101 picks entry 1 of the textures 40, 41, 42 and carries its 0x100 over, which
    // makes 297.
    EXPECT_EQ(info.texSources[0], 41u + 0x100);
    EXPECT_EQ(info.texSources[1], 0xFFFFFFFFu);
    ASSERT_EQ(info.constantCount, 1u);
    EXPECT_EQ(info.constants[0], DX_CONST_MODEL_COLOR);
    EXPECT_TRUE(c->pixelShaderSet);
    EXPECT_EQ(HeldRender(c, D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(HeldRender(c, D3DRS_CULLMODE), 1u);
    EXPECT_EQ(HeldStage(c, 0, D3DTSS_TEXTURETRANSFORMFLAGS), 0u);
    // Coordinate word 0x100 marks the second coordinate as projected; the first has no such bit
    // and its stage stays at 0.
    EXPECT_EQ(HeldStage(c, 1, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_PROJECTED));
    EXPECT_EQ(c->renderStateValue[D3DRS_FOGCOLOR], 0xFF204060u);
    // Pass flags 0x180: black fog wins; clockwise culling; a binding past
    // the program's textures binds none.
    ASSERT_EQ(IDxShaderBeginPass(c, PROGRAM, 1, &info, &last), 1);
    EXPECT_TRUE(last);
    EXPECT_EQ(c->renderStateValue[D3DRS_FOGCOLOR], 0u);
    EXPECT_EQ(HeldRender(c, D3DRS_CULLMODE), 2u);
    EXPECT_EQ(info.texSources[0], 0xFFFFFFFFu);
    EXPECT_EQ(info.texSources[1], 40u + 0x100);
    // Pass 2 is one past the last, and the call reports that with 0.
    EXPECT_EQ(IDxShaderBeginPass(c, PROGRAM, 2, &info, &last), 0);
    c->fogEnabled = 0;

    // Cull modes from the program flags before the pass flags.
    static const struct {
        uint32_t programFlags, passFlags, cull;
    } s_culls[] = { { 0x4, 0x2, 3 }, { 0x8, 0x1, 2 }, { 0x10, 0x1, 1 }, { 0, 0x1, 3 }, { 0, 0x2, 2 }, { 0, 0, 1 } };
    // Each row makes a new shader because the flags come with the installed program. In the first
    // row program flag 0x4 gives mode 3 although pass flag 0x2 alone would give 2.
    for (auto & k : s_culls) {
        dx9s::Program q = BaseProgram();
        q.techniques[0].passes[0].passFlags = k.passFlags;
        SetCompiled(dx9s::Write(q).bytes, k.programFlags);
        Made made(c);
        ASSERT_EQ(made->ApplyPass(0, &info), 1);
        EXPECT_EQ(HeldRender(c, D3DRS_CULLMODE), k.cull) << k.programFlags << " " << k.passFlags;
    }
}

TEST_F(Dx9Draw, AnisotropyUpgradesEachSamplerOnItsOwn) {
    DxContext * c = Context();
    unsigned mode = Dx9StandinGet().mode;
    dx9s::Program p = BaseProgram();
    // These are mask bits of a sampler block. Values follow the mask in ascending bit order:
    // address modes, minification filter, mip filter, then maximum anisotropy.
    constexpr uint32_t MIN = 1u << D3DSAMP_MINFILTER, MIP = 1u << D3DSAMP_MIPFILTER, ANISO = 1u << D3DSAMP_MAXANISOTROPY, ADDR = 0x6;
    p.samplers = {
        { 0, { ADDR, 3, 3 } },
        { 0, { MIN, D3DTEXF_POINT } },
        { 0, { ANISO, 16 } },
        { 0, { MIP, D3DTEXF_NONE } },
        { 0, { ADDR | MIN | ANISO, 3, 1, D3DTEXF_LINEAR, 4 } },
        { 0, {} },
    };
    p.techniques[0].passes[0].samplers = { 0, 1, 2, 3, 4, 5 };
    p.techniques[0].passes[0].texGen = {};
    p.techniques[0].passes[0].bindings = {};
    SetCompiled(dx9s::Write(p).bytes);
    Dx9StandinSetMetric(mode, 12, 1);
    Dx9StandinSetMetric(mode, 19, 0x4 | 0x2);
    {
        Made made(c);
        const std::vector<uint32_t> & prog = *IDxProgramShaderGetSamplerProgram(made.Get(), 0);
        // Word 0 is the number of samplers, followed by one offset per sampler counted from the
        // start of the program, then the blocks. The first block therefore begins at word 7.
        ASSERT_EQ(prog[0], 6u);
        auto block = [&] (unsigned i) {
            const uint32_t * b = &prog[prog[1 + i]];
            // A block is its mask plus one value per set bit, so the bit count gives its length.
            return std::vector<uint32_t>(b, b + 1 + std::popcount(b[0]));
        };
        // Address modes survive the upgrade. Samplers that set a point filter, their own
        // anisotropy without a filter, or no mip filter keep their blocks, as the next three
        // checks show.
        EXPECT_EQ(block(0), (std::vector<uint32_t>{ ADDR | MIN | MIP | ANISO, 3, 3, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 8 }));
        EXPECT_EQ(block(1), (std::vector<uint32_t>{ MIN, D3DTEXF_POINT }));
        EXPECT_EQ(block(2), (std::vector<uint32_t>{ ANISO, 16 }));
        EXPECT_EQ(block(3), (std::vector<uint32_t>{ MIP, D3DTEXF_NONE }));
        // A linear minification filter does not prevent the upgrade, and the block's own
        // anisotropy of 4 is replaced by 8.
        EXPECT_EQ(block(4), (std::vector<uint32_t>{ ADDR | MIN | MIP | ANISO, 3, 1, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 8 }));
        EXPECT_EQ(block(5), (std::vector<uint32_t>{ MIN | MIP | ANISO, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 8 }));
        // Exactly sized: the header and every block.
        EXPECT_EQ(prog.size(), 7u + 6 + 2 + 2 + 2 + 6 + 4);
    }
    // Without metric 12 the blocks stay as they are.
    Dx9StandinClearMetric(mode, 12);
    {
        Made made(c);
        const std::vector<uint32_t> & prog = *IDxProgramShaderGetSamplerProgram(made.Get(), 0);
        // Words 1 and 6 hold the offsets of the first and sixth block, so these lines read their
        // masks: the original address bits, and none for the empty sampler.
        EXPECT_EQ(prog[prog[1]], ADDR);
        EXPECT_EQ(prog[prog[6]], 0u);
    }
    Dx9StandinClearMetric(mode, 19);
}

TEST_F(Dx9Draw, CorruptChunksAreRefusedWhole) {
    const std::string P = "technique 0 pass 0 ";
    // Each row breaks one bound of an otherwise valid chunk.
    struct Break {
        const char * what;
        std::function<void(dx9s::Chunk &)> apply;
    };
    // Overwrites the field itself. A value such as uint32_t(-0x100) acts as a negative relative
    // offset. The captures are by value because the returned function outlives the arguments.
    auto set = [] (std::string field, uint32_t value) { return [=] (dx9s::Chunk & c) { Put(c, field, value); }; };
    // Follows the field's relative offset and changes the data it points to, while the offset
    // itself stays valid.
    auto at = [] (std::string field, uint32_t delta, uint32_t value) {
        return [=] (dx9s::Chunk & c) {
            uint32_t pos = Target(c, field) + delta;
            memcpy(&c.bytes[pos], &value, 4);
        };
    };
    // Rows that change a mask keep its number of set bits, so the block length still fits and only
    // the named rule is broken. Mask 0x6 becomes the U and W address bits, for example, and one
    // render state is swapped for another.
    const Break s_breaks[] = {
        { "descriptor table past the end", set("descriptor table", 0x7FFFFFF0) },
        { "descriptor table before the start", set("descriptor table", uint32_t(-0x100)) },
        { "too many descriptors", set("descriptor count", 1000) },
        { "descriptor block longer than its mask", set("descriptor 0 words", 4) },
        { "descriptor block past the end", set("descriptor 0 words", 0x40000000) },
        { "descriptor block offset out", set("descriptor 0 block", 0x100000) },
        { "sampler state without default", at("descriptor 0 block", 0, 1u << D3DSAMP_ADDRESSW | 1u << D3DSAMP_ADDRESSU) },
        { "too many shaders", set("shader count", 1000) },
        { "shader table out", set("shader table", 0x100000) },
        { "binary size past the chunk", set("shader 0 size", 0xFFFFFFF0) },
        { "binary size below its header", set("shader 0 size", 4) },
        { "no tokens", set("shader 0 tokens", 0) },
        { "tokens past the binary", set("shader 0 tokens", 100000) },
        { "token offset before the binary", set("shader 0 token offset", uint32_t(-0x1000)) },
        { "tokens without their end token", set("shader 0 tokens", 4) },
        { "too many constants", set("shader 0 constants", 1000) },
        { "register words out", set("shader 0 register offset", 0x100000) },
        { "name offsets out", set("shader 0 name offset", 0x100000) },
        { "register word of no registers", at("shader 0 register offset", 0, 0x5) },
        { "name out of the binary", at("shader 0 name offset", 0, 0x100000) },
        { "too many techniques", set("technique count", 50) },
        { "technique table out", set("technique table", 0x100000) },
        { "technique id", set("technique 0", 0x12345678) },
        { "technique name out", set("technique 0 name", 0x100000) },
        { "too many passes", set("technique 0 pass count", 1000) },
        { "pass table out", set("technique 0 pass table", 0x100000) },
        { "pass id", set("technique 0 pass 0", 0x12345678) },
        { "render block longer than its masks", set(P + "render words", 5) },
        { "render block past the end", set(P + "render words", 0x40000000) },
        { "render block out", set(P + "render block", 0x100000) },
        { "render state without default", at(P + "render block", 0, 1u << D3DRS_ZENABLE) },
        { "samplers past the cached stages", set(P + "samplers", 8) },
        { "sampler indices out", set(P + "sampler indices", 0x100000) },
        { "sampler index past the descriptors", at(P + "sampler indices", 4, 2) },
        { "pixel shader index past the shaders", set(P + "pixel shader", 2) },
        { "pixel shader of the vertex kind", set(P + "pixel shader", 1) },
        { "vertex shader of the pixel kind", set(P + "vertex shader", 0) },
        { "coordinates past seven", set(P + "coords", 8) },
        { "texGen words out", set(P + "texgen", 0x100000) },
        { "binding words out", set(P + "bindings", 0x100000) },
    };
    DxContext * c = Context();
    dx9s::Chunk good = dx9s::Write(BaseProgram());
    {
        // The intact chunk has to pass first; otherwise the refusals below would prove nothing.
        Guarded g(good.bytes);
        EXPECT_TRUE(IDxProgramShaderValidate(g.Data()));
    }
    for (const Break & b : s_breaks) {
        SCOPED_TRACE(b.what);
        dx9s::Chunk bad = good;
        b.apply(bad);
        Guarded g(bad.bytes);
        EXPECT_FALSE(IDxProgramShaderValidate(g.Data()));
        // Through the shader array: logged, then the texture-stage program.
        SetCompiled(bad.bytes, 0, { 40, 41, 42 }, g.Data());
        // Drops any shader kept from the row before, so that the next Get has to read the damaged
        // chunk.
        IDxShaderFree(c, PROGRAM);
        std::vector<std::wstring> lines = LogOf([&] { IDxShaderGet(c, PROGRAM); });
        ASSERT_FALSE(lines.empty());
        // Only the first line is compared, since the fallback may log more after it.
        EXPECT_EQ(lines[0], L"Invalid shader data for 7.");
        EXPECT_EQ(IDxShaderValidate(c, DdiCmdWord{ { sizeof(DdiCmdWord), DDI_CMD_VALIDATE_MATERIAL }, PROGRAM }), DDI_NOT_AVAILABLE);
        // The slot is emptied while the guarded memory still exists; it is unmapped at the end of
        // the row.
        IDxShaderFree(c, PROGRAM);
        // The stand-in keeps no pointer into the copy once it is freed.
        SetCompiled(good.bytes);
    }
}

TEST_F(Dx9Draw, FlippedBytesNeverReadPastTheChunk) {
    // The chunk's own size is the core's (checked against its file); every
    // other byte may be anything.
    DxContext * c = Context();
    dx9s::Program p = BaseProgram();
    p.techniques.push_back({ "low", { BasePass(), BasePass() }, 0x0101, 0x0101 });
    // With two shaders in the program, index 2 asks for a generated vertex shader, which brings
    // the coordinate words below into play.
    p.techniques[1].passes[1].vertexShader = 2;
    p.techniques[1].passes[1].texGen = { 0x2B, 0x8000 };
    dx9s::Chunk good = dx9s::Write(p);
    // The fixed seed and the plain remainder arithmetic give the same flips on every run, so a
    // failing round can be repeated.
    std::mt19937 random(27);
    unsigned valid = 0;
    for (unsigned round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good.bytes;
        unsigned flips = 1 + random() % 4;
        for (unsigned f = 0; f < flips; ++f) {
            // Starts after the first eight bytes, which stay intact. Each flip changes one bit,
            // and two flips of the same bit cancel out.
            size_t at = 8 + random() % (bytes.size() - 8);
            bytes[at] ^= uint8_t(1u << (random() % 8));
        }
        Guarded g(bytes);
        // A refused copy needs no more work. An accepted one is used in full below, because
        // validation promises that later reads stay inside the chunk.
        if (!IDxProgramShaderValidate(g.Data()))
            continue;
        ++valid;
        // The shader reads the guarded copy in place.
        SetCompiled(bytes, 0, { 40, 41, 42 }, g.Data());
        // Declared after the guarded copy and so destroyed before it, while the memory the shader
        // reads is still mapped.
        Made made(c);
        for (unsigned pass = 0; pass < made->GetPassCount(); ++pass) {
            DxPassInfo info{};
            made->ApplyPass(pass, &info);
            uint32_t vsId, flags;
            unsigned count;
            const uint32_t * texGen;
            made->GetPassVertexInfo(pass, &vsId, &flags, &count, &texGen);
            const DxConstMap * map;
            // Makes or generates the vertex shader as a draw would. Vertex format 0x112 is
            // position, normal and one texture coordinate set. The result is not checked, because
            // Direct3D may refuse damaged tokens; only the reads matter.
            IDxShaderCacheGetVertexShader(IDxShaderCacheOf(c), &map, vsId, flags << 8 | 0x80, 0x112, count, texGen, 20);
        }
        // The stand-in keeps no pointer into the copy once it is freed.
        SetCompiled(good.bytes);
    }
    // Guards against an empty test, in which every copy was refused and no pass was ever applied.
    EXPECT_GT(valid, 0u);
}

TEST_F(Dx9Draw, CompiledProgramDrawsWithItsPixelShader) {
    // A full-target quad through a batch: a generated vertex shader and a
    // pixel shader that outputs its constant "tint", which the draw sets.
    DxContext * c = Context();
    Dx9Standin & core = Dx9StandinGet();
    // An empty registry gives "tint" the first index, which is the id 0 used in the constant
    // below.
    core.materialConstants.clear();
    const float quad[4][3] = { { -1, -1, 0.5f }, { 1, -1, 0.5f }, { -1, 1, 0.5f }, { 1, 1, 0.5f } };
    // Four corners in clip space and two triangles, 0 1 2 and 2 1 3, that share an edge and cover
    // the whole target.
    core.geosets = { { 0x1, 4, std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(quad), reinterpret_cast<const uint8_t *>(quad) + sizeof(quad)), { 0, 1, 2, 2, 1, 3 }, 4, {} } };
    dx9s::Program p;
    p.shaders = { { { 0xFFFF0101, 0x00000001, 0x800F0000, 0xA0E40000, 0x0000FFFF }, { { "tint", 0x10000 } } } };
    // The only shader is the pixel shader, so vertex shader index 1 equals the shader count and
    // asks for a generated one.
    p.techniques = { { "h", { { {}, {}, 0, 1, {}, {}, 0, 0 } }, 0x0101, 0x0101 } };
    SetCompiled(dx9s::Write(p).bytes);
    ASSERT_EQ(IDxShaderGet(c, PROGRAM)->GetPassCount(), 1u);
    ASSERT_EQ(core.materialConstants.size(), 0u); // the map is built at the first pass
    // The user id of "tint" is the first the registry gives.
    DxMaterialConstant tint{ 0, { 0.25f, 0.5f, 0.75f, 1.0f } };
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, 0, nullptr), DDI_OK);
    // Cleared to black, so the colour read back later can only come from the draw.
    ASSERT_EQ(Clear(0xFF000000), DDI_OK);
    // Each command starts with its size in bytes and its code. The words add up to 4 + 4 + 12 =
    // 20, or 80 bytes. The batch carries the address of the constant, not its value, so "tint"
    // must live until the batch has run.
    std::vector<uint32_t> batch = { 16, DDI_CMD_DRAW_BATCH, 0, 0, 16, DDI_CMD_SET_SHADER, PROGRAM, 0, 48, DDI_CMD_DRAW_GEOSET, 1, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, uint32_t(uintptr_t(&tint)), 1 };
    batch[3] = uint32_t(batch.size() * 4);
    ASSERT_EQ(SendBytes(batch), DDI_OK);
    ASSERT_EQ(core.materialConstants.size(), 1u);
    EXPECT_EQ(core.materialConstants[0].first, "tint");
    ASSERT_EQ(Capture(), DDI_OK);
    ASSERT_EQ(Captured().pixels.size(), size_t(DRAW_W) * DRAW_H);
    // Pixels are stored row by row, so the row number is multiplied by the width.
    uint32_t centre = Captured().pixels[size_t(DRAW_H / 2) * DRAW_W + DRAW_W / 2];
    auto channel = [] (uint32_t v, unsigned shift) { return int((v >> shift) & 0xFF); };
    // Scaled to 255, the constants 0.25, 0.5 and 0.75 give about 64, 128 and 191; the tolerance of
    // 2 allows for rounding.
    EXPECT_NEAR(channel(centre, 16), 64, 2);
    EXPECT_NEAR(channel(centre, 8), 128, 2);
    EXPECT_NEAR(channel(centre, 0), 191, 2);
    ASSERT_EQ(Present(), DDI_OK);
}
