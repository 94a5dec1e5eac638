/*
 * Tests the Direct3D 9 shader cache, vertex-shader generator, constant register caches, light
 * command and pass binding through the calls a context makes. Two kinds of evidence are read: the
 * hook's recorded device calls, cleared just before the step under test, and the creation calls
 * caught by a patched device table, which can also be made to fail. Shader binaries come from the
 * chunk writer that builds whole compiled programs, so the cache sees them in their packed form.
 * Expected counts depend on order, because the caches keep what earlier calls in the same test
 * left there.
 */
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/dx9/test/dx9drawtest.h"
#include "engine/gr/dx9/test/dx9shadertest.h"
#include "engine/gr/dx9/test/dx9slot.h"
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


// A shader binary as the cache registers it: header, tokens, register
// words, name offsets and names, offsets relative to their fields.
std::vector<uint8_t> Binary (const Tokens & tokens, const std::vector<std::pair<std::string, uint32_t>> & constants) {
    // Writes a whole program holding this single shader, then cuts the shader out of the chunk.
    // The size word at byte 4 leaves out the 8-byte header, so a size of 100 gives a slice of 108
    // bytes. Offsets inside are relative to their own fields, so they stay right after the move.
    dx9s::Program p;
    p.shaders.push_back({ tokens, constants });
    dx9s::Chunk c = dx9s::Write(p);
    uint32_t start = c.fields["shader 0"];
    uint32_t size;
    memcpy(&size, &c.bytes[start + 4], 4);
    return std::vector<uint8_t>(c.bytes.begin() + start, c.bytes.begin() + start + 8 + size);
}

// The result points into the vector's own storage: keep the vector alive and unchanged while the
// pointer is in use.
const DxShaderBinary * AsBinary (const std::vector<uint8_t> & b) {
    return reinterpret_cast<const DxShaderBinary *>(b.data());
}

// Records the vertex shaders Direct3D is asked to make and refuses those
// the test names; counts and can refuse pixel shaders. Patches the hooked
// device's table for the life of the object.
class CreationHook {
public:
    // A COM object begins with the pointer to its method table, which is what the cast reads. The
    // saved functions and settings are static because the replacements are plain functions with no
    // hook object to reach. So only one hook may live at a time: a second would save Vs as the
    // next function, and Vs would then call itself without end.
    explicit CreationHook(IDirect3DDevice9 * device)
        : m_table(*reinterpret_cast<void ***>(device)) {
        s_vsSlot = Dx9Slot(&IDirect3DDevice9::CreateVertexShader);
        s_psSlot = Dx9Slot(&IDirect3DDevice9::CreatePixelShader);
        s_nextVs = m_table[s_vsSlot];
        s_nextPs = m_table[s_psSlot];
        m_table[s_vsSlot] = reinterpret_cast<void *>(&Vs);
        m_table[s_psSlot] = reinterpret_cast<void *>(&Ps);
        // Statics outlive the object, so each new hook clears what the last test left. A test must
        // therefore set its refusals after constructing the hook.
        s_shaders.clear();
        s_refuse = nullptr;
        s_refusePixel = false;
        s_pixelCalls = 0;
    }
    ~CreationHook() {
        m_table[s_vsSlot] = s_nextVs;
        m_table[s_psSlot] = s_nextPs;
    }
    // One token list for each vertex shader creation call, in call order, refused calls included.
    static inline std::vector<Tokens> s_shaders;
    // Answers true to refuse a shader with these tokens; null lets them all through to the device.
    static inline bool (*s_refuse)(const Tokens &);
    static inline bool s_refusePixel;
    static inline unsigned s_pixelCalls;

private:
    void ** m_table;
    static inline unsigned s_vsSlot, s_psSlot;
    static inline void * s_nextVs;
    static inline void * s_nextPs;
    // Takes the device as an explicit first argument, as COM methods in a method table do. The
    // token stream has no length, so it is copied up to and including the end token 0x0000FFFF;
    // the 8192-word limit stops the walk if no end token turns up.
    static HRESULT WINAPI Vs (IDirect3DDevice9 * self, const DWORD * tokens, IDirect3DVertexShader9 ** shader) {
        Tokens words;
        for (const DWORD * t = tokens; words.size() < 8192; ++t) {
            words.push_back(*t);
            if (*t == 0x0000FFFF)
                break;
        }
        // Recorded before the refusal check, so that tests can count and inspect the refused
        // attempts too.
        s_shaders.push_back(words);
        if (s_refuse && s_refuse(words)) {
            *shader = nullptr;
            return D3DERR_INVALIDCALL;
        }
        return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DDevice9 *, const DWORD *, IDirect3DVertexShader9 **)>(s_nextVs)(self, tokens, shader);
    }
    // Counts the call before it may refuse it, so retries after a refusal show up in s_pixelCalls.
    static HRESULT WINAPI Ps (IDirect3DDevice9 * self, const DWORD * tokens, IDirect3DPixelShader9 ** shader) {
        ++s_pixelCalls;
        if (s_refusePixel) {
            *shader = nullptr;
            return D3DERR_INVALIDCALL;
        }
        return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DDevice9 *, const DWORD *, IDirect3DPixelShader9 **)>(s_nextPs)(self, tokens, shader);
    }
};

bool RefuseAll (const Tokens &) {
    return true;
}

// The register run of one recorded constant call. The comparison lets the tests match whole
// vectors of runs, and so the order of calls as well.
struct Dx9HookRun {
    uint32_t first;
    uint32_t count;
    bool operator== (const Dx9HookRun &) const = default;
};

// Keeps the first register and count of each recorded call of the kind, in order, and drops the
// values.
std::vector<Dx9HookRun> Runs (Dx9HookCall::Kind kind) {
    std::vector<Dx9HookRun> out;
    for (const Dx9HookCall & c : Dx9HookCallsOf(kind))
        out.push_back({ c.a, c.b });
    return out;
}

} // namespace

// Numbered names count up from their base id: grLightDirDiffuse7 is 7 + 7 = 14 and grTexTrans7 is
// 39 + 7 = 46. The near misses show that the whole name must match, case included; a shortened or
// lengthened name gives 54, DX_CONST_BUILTIN_COUNT.
TEST(Dx9ShaderConst, BuiltInNames) {
    static const struct {
        const char * name;
        uint32_t id;
    } s_cases[] = {
        { "grBones", 53 },
        { "grTime", 49 },
        { "grProjection", 0 },
        { "grWorldViewProj", 5 },
        { "grLightDirDiffuse7", 14 },
        { "grLightPtPos0", 31 },
        { "grTexTrans7", 46 },
        { "gr", 54 },
        { "grBone", 54 },
        { "grWorldViewProjX", 54 },
        { "grworld", 54 },
        { "myWorld", 54 },
        { "", 54 },
    };
    for (auto & c : s_cases)
        EXPECT_EQ(IDxShaderFindConstant(c.name), c.id) << c.name;
}

TEST_F(Dx9Draw, VertexAndPixelConstantsGoThroughTheirCaches) {
    DxContext * c = Context();
    float m[4][4] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 }, { 13, 14, 15, 16 } };
    // Four registers from c49 are c49 to c52, the last four the cache covers. This first send only
    // fills the cache, and the hook is cleared after it.
    IDxShaderSetVertexConstants(c, 4u << 16 | 49, m);
    Dx9HookClear();
    // Equal to the cache: nothing; one changed component: all four.
    IDxShaderSetVertexConstants(c, 4u << 16 | 49, m);
    EXPECT_TRUE(Runs(Dx9HookCall::VS_CONST).empty());
    // Changes one component of c51. The run is compared and sent as a whole, so c49 to c52 all go
    // out again.
    m[2][1] = -1;
    IDxShaderSetVertexConstants(c, 4u << 16 | 49, m);
    EXPECT_EQ(Runs(Dx9HookCall::VS_CONST), (std::vector<Dx9HookRun>{ { 49, 4 } }));
    // From c53 on nothing is cached: sent every time.
    Dx9HookClear();
    IDxShaderSetVertexConstants(c, 2u << 16 | 53, m);
    IDxShaderSetVertexConstants(c, 2u << 16 | 53, m);
    EXPECT_EQ(Runs(Dx9HookCall::VS_CONST), (std::vector<Dx9HookRun>{ { 53, 2 }, { 53, 2 } }));
    // A run across c52: its cached part only when it changed, the rest
    // always, and the cache stays within its 53 registers.
    Dx9HookClear();
    // c51 and c52 are cached, c53 and c54 are not. The cached pair differs from what the earlier
    // run left there, so the first call sends both parts; the second sends only {53, 2}.
    IDxShaderSetVertexConstants(c, 4u << 16 | 51, m);
    IDxShaderSetVertexConstants(c, 4u << 16 | 51, m);
    EXPECT_EQ(Runs(Dx9HookCall::VS_CONST), (std::vector<Dx9HookRun>{ { 51, 2 }, { 53, 2 }, { 53, 2 } }));
    // c52 is the second register of the run and so holds m[1], which starts with 5.
    EXPECT_EQ(c->vertexConstCache[52][0], 5.0f);
    // Single registers.
    Dx9HookClear();
    const float v[4] = { 0.5f, 0, 0, 1 };
    // c10 and pixel register 3 are within the caches, so their repeats send nothing. c60 lies past
    // the 53 vertex registers and pixel register 9 past the 8 pixel registers, so both calls for
    // register 9 reach the device.
    IDxShaderSetVertexConstant(c, 10, v);
    IDxShaderSetVertexConstant(c, 10, v);
    IDxShaderSetVertexConstant(c, 60, v);
    IDxShaderSetPixelConstant(c, 3, v);
    IDxShaderSetPixelConstant(c, 3, v);
    IDxShaderSetPixelConstant(c, 9, v);
    IDxShaderSetPixelConstant(c, 9, v);
    EXPECT_EQ(Runs(Dx9HookCall::VS_CONST), (std::vector<Dx9HookRun>{ { 10, 1 }, { 60, 1 } }));
    EXPECT_EQ(Runs(Dx9HookCall::PS_CONST), (std::vector<Dx9HookRun>{ { 3, 1 }, { 9, 1 }, { 9, 1 } }));
}

TEST_F(Dx9Draw, LightCommandFillsTheSlot) {
    DdiCmdSetLight cmd{};
    cmd.byteSize = sizeof(cmd);
    cmd.type = DDI_CMD_SET_LIGHT;
    cmd.lightType = 1;
    cmd.color[0] = 0.25f; // blue
    cmd.color[1] = 0.5f;
    cmd.color[2] = 0.75f; // red
    cmd.secondaryColor[2] = 1.0f;
    cmd.vector[0] = 3;
    cmd.vector[1] = 4;
    cmd.vector[2] = 5;
    // Far above the 1e19 expected in the stored range. The square of 1e19, 1e38, still fits in a
    // float, while the square of 1e30 would overflow.
    cmd.farRange = 1e30f;
    // The last of the DX_LIGHT_SLOTS slots, 0 to 31.
    cmd.slot = 31;
    EXPECT_EQ(SendTo(DRAW_SLOT, cmd), DDI_OK);
    const DxLight & l = Context()->lights[31];
    EXPECT_EQ(l.type, 1u);
    // The command carries blue first and the slot stores red first, so components 0 and 2 change
    // places; the secondary colour is turned round the same way.
    EXPECT_EQ(l.color[0], 0.75f);
    EXPECT_EQ(l.color[2], 0.25f);
    EXPECT_EQ(l.color[3], 0.0f);
    EXPECT_EQ(l.secondColor[0], 1.0f);
    EXPECT_EQ(l.vector[2], 5.0f);
    EXPECT_EQ(l.range, 1e19f);
    EXPECT_FLOAT_EQ(l.rangeScale, 3.2e-29f);
    // A slot past the table is refused without touching any.
    cmd.slot = 32;
    EXPECT_EQ(SendTo(DRAW_SLOT, cmd), DDI_ERROR);
}

TEST_F(Dx9Draw, RegisteredBinariesShareIdsByContent) {
    DxShaderCache * cache = IDxShaderCacheOf(Context());
    auto a = Binary(PS_TOKENS, { { "grWorld", 0x30000 }, { "tint", 0x10004 } });
    // Equal bytes at another address: getting the same id back shows that the lookup compares
    // content, not pointers.
    auto aCopy = a;
    // Differs from the first binary in the case of one letter of a name, which is enough for an id
    // of its own.
    auto b = Binary(PS_TOKENS, { { "grWorld", 0x30000 }, { "tinT", 0x10004 } });
    auto v = Binary(VS_TOKENS, {});
    uint32_t ida = IDxShaderCacheRegister(cache, AsBinary(a));
    EXPECT_EQ(IDxShaderCacheRegister(cache, AsBinary(aCopy)), ida);
    EXPECT_EQ(IDxShaderCacheGetRefCount(cache, ida), 2);
    uint32_t idb = IDxShaderCacheRegister(cache, AsBinary(b));
    EXPECT_NE(idb, ida);
    uint32_t idv = IDxShaderCacheRegister(cache, AsBinary(v));
    EXPECT_TRUE(IDxShaderCacheIsPixelShader(cache, ida));
    EXPECT_FALSE(IDxShaderCacheIsPixelShader(cache, idv));
    IDxShaderCacheRelease(cache, ida);
    EXPECT_EQ(IDxShaderCacheGetRefCount(cache, ida), 1);
    IDxShaderCacheRelease(cache, ida);
    EXPECT_EQ(IDxShaderCacheGetRefCount(cache, ida), 0);
    // The freed id goes to the next new binary; the old content is gone.
    auto c = Binary(PS_TOKENS, { { "other", 0x10000 } });
    EXPECT_EQ(IDxShaderCacheRegister(cache, AsBinary(c)), ida);
    // The first binary's content is new again after its last release, and its old id now belongs
    // to another binary, so it must get a different one.
    EXPECT_NE(IDxShaderCacheRegister(cache, AsBinary(a)), ida);

    // The pixel map: names made ids, sorted by id, built once although
    // Direct3D refuses the shader and it is asked for again.
    CreationHook hook(Context()->device);
    CreationHook::s_refusePixel = true;
    // Material constant ids are given out in order of first use. Emptying the table makes tinT
    // number 0 and, further down, zeta number 1, which the expected 54 + 0 and 54 + 1 rely on.
    Dx9StandinGet().materialConstants.clear();
    const DxConstMap * map = nullptr;
    EXPECT_FALSE(IDxShaderCacheGetPixelShader(cache, idb, &map));
    EXPECT_FALSE(IDxShaderCacheGetPixelShader(cache, idb, &map));
    // A refused pixel shader is asked for again on the next call, unlike a refused vertex-shader
    // key.
    EXPECT_EQ(CreationHook::s_pixelCalls, 2u);
    EXPECT_EQ(*map, (DxConstMap{ DX_CONST_WORLD, 0x30000, DX_CONST_BUILTIN_COUNT + 0, 0x10004 }));
    CreationHook::s_refusePixel = false;
    EXPECT_TRUE(IDxShaderCacheGetPixelShader(cache, idb, &map));
    // Still two pairs of two words: the retries did not append to the map a second time.
    EXPECT_EQ(map->size(), 4u);
    // The binary lists zeta before grTime, but the map comes out sorted by id: 49, then 55.
    auto names = Binary(PS_TOKENS, { { "zeta", 0x10001 }, { "grTime", 0x10000 } });
    uint32_t idn = IDxShaderCacheRegister(cache, AsBinary(names));
    EXPECT_TRUE(IDxShaderCacheGetPixelShader(cache, idn, &map));
    EXPECT_EQ(*map, (DxConstMap{ DX_CONST_TIME, 0x10000, DX_CONST_BUILTIN_COUNT + 1, 0x10001 }));
}

TEST_F(Dx9Draw, VertexShaderKeys) {
    DxShaderCache * cache = IDxShaderCacheOf(Context());
    CreationHook hook(Context()->device);
    const DxConstMap * map;
    // Only the first three words are passed as count; the two arrays agree in those and differ
    // from the fourth on.
    uint32_t words[8] = { 0, 1, 0x2B, 7, 7, 7, 7, 7 };
    uint32_t other[8] = { 0, 1, 0x2B, 9, 9, 9, 9, 9 };
    // Words past the count are not part of the key.
    IDirect3DVertexShader9 * a = IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, 0x180, 0x212, 3, words, 20);
    IDirect3DVertexShader9 * b = IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, 0x180, 0x212, 3, other, 20);
    EXPECT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CreationHook::s_shaders.size(), 1u);
    // A registered binary's key ignores the caller's flags, layout and
    // words.
    auto v = Binary(VS_TOKENS, { { "grWorldViewProj", 0x40000 } });
    uint32_t id = IDxShaderCacheRegister(cache, AsBinary(v));
    IDirect3DVertexShader9 * c = IDxShaderCacheGetVertexShader(cache, &map, id, 0x180, 0x212, 3, words, 20);
    // Flags, layout, word count and words all differ from the call before, yet the same shader
    // comes back, because the registered id decides the key.
    IDirect3DVertexShader9 * d = IDxShaderCacheGetVertexShader(cache, &map, id, 0x105, 0x2, 1, other, 20);
    EXPECT_TRUE(c);
    EXPECT_EQ(c, d);
    EXPECT_EQ(*map, (DxConstMap{ DX_CONST_WORLD_VIEW_PROJ, 0x40000 }));
    EXPECT_EQ(CreationHook::s_shaders.size(), 2u);
    EXPECT_EQ(CreationHook::s_shaders[1], VS_TOKENS);
    // Releasing the binary takes its entries with it: a new registration
    // makes the shader again.
    IDxShaderCacheRelease(cache, id);
    // The freed id may be handed out again, so an entry left behind under it would return the old
    // shader and the count below would stay at 2.
    id = IDxShaderCacheRegister(cache, AsBinary(v));
    EXPECT_TRUE(IDxShaderCacheGetVertexShader(cache, &map, id, 0, 0, 0, nullptr, 20));
    EXPECT_EQ(CreationHook::s_shaders.size(), 3u);
    IDxShaderCacheRelease(cache, id);
}

TEST_F(Dx9Draw, RefusedGeneratedShadersAreSimplifiedInOrder) {
    DxShaderCache * cache = IDxShaderCacheOf(Context());
    CreationHook hook(Context()->device);
    CreationHook::s_refuse = RefuseAll;
    const DxConstMap * map;
    // Three point lights, two directional lights, depth haze.
    uint32_t flags = 0x100 | 3 << 3 | 2;
    std::vector<std::wstring> lines = LogOf([&] { EXPECT_FALSE(IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, flags, 0x12, 0, nullptr, 20)); });
    struct Attempt {
        unsigned points, dirs;
        bool fog;
        bool operator== (const Attempt &) const = default;
    };
    std::vector<Attempt> attempts;
    for (const Tokens & t : CreationHook::s_shaders) {
        // Light counts are read back from the opcodes slt (12) and max (11), which stand bare in
        // vs_1_1 tokens. A point light uses one of each and a directional light one max, so max
        // less slt gives the directional lights: the first attempt has 3 slt and 5 max, hence 2.
        unsigned slt = 0, max = 0;
        bool fog = false;
        for (uint32_t w : t) {
            slt += w == 12;
            max += w == 11;
            // Matches a destination token that writes the fog output; the mask drops the
            // write-mask bits, so any component selection counts.
            fog |= (w & 0xFFF0FFFF) == 0xC0000001;
        }
        attempts.push_back({ slt, max - slt, fog });
    }
    // Point lights go one at a time, then directional lights one at a time, and haze last.
    EXPECT_EQ(attempts, (std::vector<Attempt>{ { 3, 2, true }, { 2, 2, true }, { 1, 2, true }, { 0, 2, true }, { 0, 1, true }, { 0, 0, true }, { 0, 0, false } }));
    // Seven attempts: the log keeps three copies of the line and counts the rest.
    EXPECT_EQ(CountLines(lines, L"Failed to create vertex shader, reducing complexity."), 3u);
    EXPECT_EQ(CountLines(lines, L"(the line above repeated 4 more times)"), 1u);
    EXPECT_EQ(CountLines(lines, L"Vertex shader refused"), 1u);
    // The key is never tried again.
    lines = LogOf([&] { EXPECT_FALSE(IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, flags, 0x12, 0, nullptr, 20)); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(CreationHook::s_shaders.size(), 7u);
    // A simplified shader stays with the requested key.
    CreationHook::s_shaders.clear();
    // Refuses shaders with more than one point light, so three lights need two reductions:
    // attempts with 3, 2 and 1, the third accepted.
    CreationHook::s_refuse = [] (const Tokens & t) {
        unsigned slt = 0;
        for (uint32_t w : t)
            slt += w == 12;
        return slt > 1;
    };
    // One directional light instead of two makes this a new key; the earlier one would return null
    // without asking the device.
    flags = 0x100 | 3 << 3 | 1;
    EXPECT_TRUE(IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, flags, 0x12, 0, nullptr, 20));
    EXPECT_EQ(CreationHook::s_shaders.size(), 3u);
    // Asked with the original three-light flags, the cache returns the reduced shader without
    // another creation call.
    EXPECT_TRUE(IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, flags, 0x12, 0, nullptr, 20));
    EXPECT_EQ(CreationHook::s_shaders.size(), 3u);
    // A registered binary that Direct3D refuses: null, logged once.
    CreationHook::s_refuse = RefuseAll;
    auto v = Binary(VS_TOKENS, {});
    uint32_t id = IDxShaderCacheRegister(cache, AsBinary(v));
    // A registered binary cannot be simplified, so one refusal settles it: one log line from the
    // first call and silence from the second.
    lines = LogOf([&] {
        EXPECT_FALSE(IDxShaderCacheGetVertexShader(cache, &map, id, 0, 0, 0, nullptr, 20));
        EXPECT_FALSE(IDxShaderCacheGetVertexShader(cache, &map, id, 0, 0, 0, nullptr, 20));
    });
    EXPECT_EQ(lines.size(), 1u);
    IDxShaderCacheRelease(cache, id);
}

TEST_F(Dx9Draw, GeneratedShadersAreAcceptedByDirect3D) {
    // One key per feature; each is made on the first attempt.
    constexpr uint32_t XYZ = 0x2, SKIN = 0x6, N = 0x10, COL = 0x40, T1 = 0x100, T2 = 0x200, FRAME = 0x40000, TAN = 0x10000, BITAN = 0x20000;
    static const struct {
        const char * what;
        uint32_t flags, fvf;
        std::vector<uint32_t> words;
    } s_keys[] = {
        { "plain", 0x80, XYZ, {} },
        { "vertex colour both outputs", 0x380, XYZ | COL, {} },
        { "white without normal", 0x180, XYZ, {} },
        { "directional lights", 0x182, XYZ | N, {} },
        { "point lights", 0x1A0, XYZ | N, {} },
        { "dual lighting", 0x38A, XYZ | N, {} },
        { "oD1 only", 0x282, XYZ | N, {} },
        { "facing factor", 0x589, XYZ | N, {} },
        { "half-Lambert and halved", 0x1983, XYZ | N, {} },
        { "dual halved", 0x139A, XYZ | N, {} },
        { "skinned lit with depth haze", 0x109, SKIN | N | T1, { 0 } },
        { "height haze", 0x140, XYZ | T1, { 0 } },
        { "tangent frame vectors", 0x181, XYZ | FRAME | T1, { 0x18, 0x19, 0x1A, 0x1B, 0x1C } },
        { "tangent and bitangent", 0x81, XYZ | N | TAN | BITAN, { 0x218, 0x219, 0x21A } },
        { "view vectors", 0x81, XYZ | N, { 0x28, 0x29, 0x2B, 0x2C, 0x2028, 0x22B } },
        { "world vectors", 0x81, XYZ | N, { 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x203B } },
        { "object vectors", 0x81, XYZ | N, { 0x0A, 0x0B, 0x0C, 0x200B } },
        { "scale, bias and transforms", 0x80, XYZ | N | T2, { 0x400, 0x8001, 0x10100, 0x1022C, 0x8428 } },
        { "projected depth", 0x80, XYZ | T1, { 0x0D, 0 } },
        { "colour outputs", 0x80, XYZ | N | T1, { 0x2003B, 0x6003B, 0 } },
        { "skinned vectors", 0x89, SKIN | N | T1, { 0x38, 0x2B, 0x0D } },
    };
    DxShaderCache * cache = IDxShaderCacheOf(Context());
    CreationHook hook(Context()->device);
    for (auto & k : s_keys) {
        SCOPED_TRACE(k.what);
        size_t before = CreationHook::s_shaders.size();
        const DxConstMap * map;
        EXPECT_TRUE(IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, k.flags, k.fvf, unsigned(k.words.size()), k.words.data(), 20));
        // Success alone would not be enough, since a shader simplified after a refusal also comes
        // back non-null; more than one new creation call gives that away.
        EXPECT_EQ(CreationHook::s_shaders.size(), before + 1);
    }
}

TEST_F(Dx9Draw, BindingAPassSendsItsUserConstants) {
    DxContext * c = Context();
    constexpr uint32_t ID = 9;
    dx9s::Program p;
    p.shaders = { { PS_TOKENS, {} }, { VS_TOKENS, { { "grWorld", 0x30000 }, { "userA", 0x10004 }, { "userB", 0x10005 }, { "userC", 0x10040 }, { "userD", 0x10006 } } } };
    dx9s::Pass binary{ {}, {}, 0, 1, {}, {}, 0, 0 };
    dx9s::Pass generated{ {}, {}, 0, 2, { 0x2B }, { 0xFFFFFFFF }, 1, 0 };
    p.techniques = { { "h", { binary, generated }, 0x0101, 0x0101 } };
    Dx9Standin & core = Dx9StandinGet();
    core.programs.resize(ID + 1);
    core.programs[ID].type = 1;
    core.compiled.resize(ID + 1);
    core.compiled[ID] = { dx9s::Write(p).bytes, 0, {}, nullptr };
    // Emptied so that the user names get ids in the order the binary lists them: userA 0, userB 1,
    // userC 2, userD 3. The material and device values below are matched by these ids.
    core.materialConstants.clear();
    // The device constants are held as raw 32-bit words, so the floats are copied bit for bit, not
    // converted.
    auto bits = [] (float f) {
        uint32_t u;
        memcpy(&u, &f, 4);
        return u;
    };
    // Indexed by material constant id. Three entries cover userA to userC; userD, id 3, is past
    // the end and has no value.
    core.deviceConstants = { { bits(9), bits(9), bits(9), bits(9) }, { bits(5), bits(6), bits(7), bits(8) }, { bits(7), bits(7), bits(7), bits(7) } };
    ASSERT_EQ(IDxShaderGet(c, ID)->GetPassCount(), 2u);
    // userA is in the material and on the device: the material's wins;
    // userB only on the device; userC past the cache; userD nowhere.
    const DxMaterialConstant material[] = { { 0, { 1, 2, 3, 4 } } };
    uint32_t regs[DX_CONST_BUILTIN_COUNT];
    Dx9HookClear();
    ASSERT_TRUE(IDxShaderBindVertexShader(c, ID, 0, 0, 0x2, 0, 0, material, 1, regs));
    EXPECT_EQ(regs[DX_CONST_WORLD], 0x30000u);
    // All bits set marks a built-in constant that this shader does not read.
    EXPECT_EQ(regs[DX_CONST_WORLD_VIEW_PROJ], 0xFFFFFFFFu);
    std::vector<std::pair<uint32_t, std::vector<float>>> sent;
    for (const Dx9HookCall & call : Dx9HookCallsOf(Dx9HookCall::VS_CONST))
        sent.push_back({ call.a, call.values });
    // c4 gets the material's 1 to 4, not the device's nines; c5 and c64 come from the device;
    // nothing goes to c6 for userD. grWorld is absent too: binding only reports its register word
    // in regs.
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, std::vector<float>>>{ { 4, { 1, 2, 3, 4 } }, { 5, { 5, 6, 7, 8 } }, { 64, { 7, 7, 7, 7 } } }));
    EXPECT_EQ(Dx9HookCallsOf(Dx9HookCall::SET_VERTEX_SHADER).size(), 1u);
    // Again: only the register past the cache, and no new vertex shader.
    Dx9HookClear();
    ASSERT_TRUE(IDxShaderBindVertexShader(c, ID, 0, 0, 0x2, 0, 0, material, 1, regs));
    // c4 and c5 already hold these values in the cache; only c64, past the 53 cached registers,
    // goes out again.
    EXPECT_EQ(Dx9HookCallsOf(Dx9HookCall::VS_CONST).size(), 1u);
    EXPECT_TRUE(Dx9HookCallsOf(Dx9HookCall::SET_VERTEX_SHADER).empty());

    // A generated key Direct3D refuses even at its simplest: the pass's
    // draws are skipped, logged once.
    CreationHook hook(c->device);
    CreationHook::s_refuse = RefuseAll;
    std::vector<std::wstring> lines = LogOf([&] {
        // Pass 1 has a generated shader. Both calls must fail, but the key is remembered as
        // refused, so the second adds no log line.
        EXPECT_FALSE(IDxShaderBindVertexShader(c, ID, 0, 1, 0x12, 0, 0, nullptr, 0, regs));
        EXPECT_FALSE(IDxShaderBindVertexShader(c, ID, 0, 1, 0x12, 0, 0, nullptr, 0, regs));
    });
    EXPECT_EQ(CountLines(lines, L"Vertex shader refused"), 1u);
    IDxShaderFree(c, ID);
}

TEST_F(Dx9Draw, KeysPastTheRegistersAreSimplifiedBeforeDirect3D) {
    // Seven lights of each kind with seven transformed coordinates need
    // more than c0..c52: point lights go first, without asking Direct3D,
    // until the shader fits.
    DxShaderCache * cache = IDxShaderCacheOf(Context());
    CreationHook hook(Context()->device);
    std::vector<uint32_t> words(7, 0x8000);
    const DxConstMap * map;
    // Seven is the most that each three-bit light field can hold.
    std::vector<std::wstring> lines = LogOf([&] { EXPECT_TRUE(IDxShaderCacheGetVertexShader(cache, &map, (unsigned)-1, 0x180 | 7 | 7 << 3, 0x112, 7, words.data(), 20)); });
    // The single creation call shows that the earlier, larger versions were turned down by the
    // generator itself.
    EXPECT_EQ(CreationHook::s_shaders.size(), 1u);
    unsigned simplified = CountLines(lines, L"Failed to create vertex shader, reducing complexity.");
    // Only a lower bound is checked, because the log folds repeated lines and this count may be
    // less than the number of reductions.
    EXPECT_GT(simplified, 0u);
    // Each pair's second word holds the first register low and the count high, so their sum is one
    // past the last register used: 0x40031 gives 49 + 4 = 53, which just fits.
    for (size_t i = 0; i < map->size(); i += 2)
        EXPECT_LE(((*map)[i + 1] & 0xFFFF) + ((*map)[i + 1] >> 16), SHADER_MAX_VS_CONST);
}
