// Texture-stage programs: a material's passes as the core describes them,
// turned once into state blocks and replayed per pass. A pass the device
// cannot do is asked for again with one stage fewer. A pass of a program
// material keeps its samplers' blocks and draws with the core's pixel
// program (and vertex program, when it has one) in place of the stages.
#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/gr/grstage.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Marks an unset value throughout this code: a state left alone in a Values block, a stage with no
// layer or transform, an absent program or fog register. A stored -1 becomes the same bits when
// cast to uint32_t, so the core's "none" needs no translation.
constexpr uint32_t NONE = 0xFFFFFFFF;

// Texture operation code: Direct3D operation, arguments swapped, first
// argument complemented.
struct Operation {
    uint8_t op;
    uint8_t swap;
    uint8_t complement;
};
// Indexed by the core's operation code. D3DTOP_DISABLE marks a code with no stage form here, and
// BuildStage refuses the pass when it meets one. Entries may share a Direct3D operation and differ
// in the arguments: 13 and 15 both modulate, but 15 complements its first argument.
constexpr Operation OPERATIONS[24] = {
    { D3DTOP_SELECTARG1, 0, 0 }, // 0
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_ADD, 0, 0 }, // 3
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_MODULATEALPHA_ADDCOLOR, 0, 0 }, // 5
    { D3DTOP_ADDSMOOTH, 0, 0 }, // 6
    { D3DTOP_BLENDTEXTUREALPHA, 0, 0 }, // 7
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_BLENDTEXTUREALPHAPM, 0, 0 }, // 11
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_MODULATE, 0, 0 }, // 13
    { D3DTOP_MODULATE2X, 0, 0 }, // 14
    { D3DTOP_MODULATE, 0, 1 }, // 15
    { D3DTOP_SELECTARG2, 0, 0 }, // 16
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_MODULATEALPHA_ADDCOLOR, 1, 0 }, // 19
    { D3DTOP_DISABLE, 0, 0 },
    { D3DTOP_BLENDCURRENTALPHA, 0, 0 }, // 21
    { D3DTOP_BLENDCURRENTALPHA, 1, 0 }, // 22
    { D3DTOP_BUMPENVMAP, 0, 0 }, // 23
};

// Frame-buffer blend mode: source and destination blend, alpha test, and
// the fog colour (FOG_CONTEXT: the context's).
constexpr uint32_t FOG_CONTEXT = 1;
struct Blend {
    uint8_t source;
    uint8_t dest;
    // Says whether the mode tests alpha at all; the comparison and reference are worked out in
    // BuildRenderStates.
    uint8_t alphaTest;
    // The colour a fully fogged pixel must have for this blend. In mode 3 (ONE, ONE) it is 0,
    // since adding black leaves the frame buffer as it is.
    uint32_t fog;
};
// Modes 13 to 15 are the multiplying operations a planner may leave as a
// pass's blend (a modulating layer drawn as a pass of its own): the frame
// buffer times the pass, twice that, or times its complement; each asks
// for the fog colour that leaves the frame buffer as it is. Mode 12 has no
// frame-buffer form.
constexpr uint32_t BLEND_NONE = 12;
// Indexed by the colorOp of a pass's last entry. ApplyPass indexes it again from the stored word
// with no range check, relying on BuildRenderStates having refused 12 and everything from 16 up.
constexpr Blend BLENDS[16] = {
    { D3DBLEND_ONE, D3DBLEND_ZERO, 0, FOG_CONTEXT },
    { D3DBLEND_ONE, D3DBLEND_ZERO, 1, FOG_CONTEXT },
    { D3DBLEND_ONE, D3DBLEND_ZERO, 1, FOG_CONTEXT },
    { D3DBLEND_ONE, D3DBLEND_ONE, 0, 0 },
    { D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, 0 },
    { D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, 0 },
    { D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, 0, 0 },
    { D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, FOG_CONTEXT },
    { D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 1, FOG_CONTEXT },
    { D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0, 0 },
    { D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, 0, 0xFFFFFFFF },
    { D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, 0 },
    { D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0 },
    { D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0, 0xFFFFFFFF },
    { D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 0, 0xFF808080 },
    { D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0, 0 },
};

// Direct3D takes float-valued sampler states as the raw bits in a DWORD, so the value is copied
// rather than converted: 0.5f becomes 0x3F000000, where a cast would give 0.
uint32_t FloatBits (float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

// True when vertex code writes its fog output. Instruction tokens have bit
// 31 clear; comments and constant definitions carry data that is skipped.
bool WritesFog (const uint32_t * tokens, size_t count) {
    constexpr uint32_t COMMENT = 0xFFFE, DEF = 0x51;
    // Starts at 1 because token 0 is the version. Skipping a comment or definition moves i to its
    // last data token, and the loop's own increment then reaches the next instruction.
    for (size_t i = 1; i < count; ++i) {
        uint32_t t = tokens[i];
        if (!(t & 0x80000000)) {
            if ((t & 0xFFFF) == COMMENT)
                i += (t >> 16) & 0x7FFF;
            else if ((t & 0xFFFF) == DEF)
                i += 5;
            continue;
        }
        // A register's type is split over bits 28 to 30 and 11 to 12, its number is in the low 11
        // bits. Type 4 is the rasterizer output and number 1 in it is oFog: 0xC00F0001, oFog with
        // a full write mask, gives 4, 0 and 1 and matches.
        if (((t >> 28) & 7) == 4 && !((t >> 11) & 3) && (t & 0x7FF) == 1)
            return true;
    }
    return false;
}

// The constant names of a program: the register of each is its index in
// the list. A run of rows "<matrix>T0", "<matrix>T1", ... of a built-in
// matrix is that matrix's first rows (the draw sends matrices transposed);
// "grFogColor" is the context's fog colour, which the pass sets itself.
constexpr char FOG_COLOR_NAME[] = "grFogColor";

// A shader binary of the cache's format made from a program's code and
// names (noFog: vertex code that writes no fog value); empty when the code is not whole shader code of its kind (the
// version token's high word) or has too many names.
std::vector<uint32_t> ProgramBinary (const void * code, unsigned bytes, uint32_t kind, unsigned nameCount, const char * const names[], uint32_t * fogRegister, bool * noFog = nullptr) {
    *fogRegister = NONE;
    std::vector<uint32_t> out;
    // Both the version and the end token must fit, hence at least 8 bytes, and the code must be
    // whole 32-bit tokens. An empty result is how each refusal is reported.
    if (!code || bytes < 8 || (bytes & 3) || bytes > DX_PROGRAM_MAX_CODE || nameCount > DX_PROGRAM_MAX_CONSTANTS || (nameCount && !names))
        return out;
    unsigned tokenCount = bytes / 4;
    std::vector<uint32_t> tokens(tokenCount);
    // Copied into a vector so that the tokens can be read as aligned words whatever the alignment
    // of the core's buffer.
    memcpy(tokens.data(), code, bytes);
    // The high word is 0xFFFF for pixel code and 0xFFFE for vertex code; 0x0000FFFF is the end
    // token, so cut-off code is refused here.
    if (tokens[0] >> 16 != kind || tokens.back() != 0x0000FFFF)
        return out;
    std::vector<std::string> entryNames;
    std::vector<uint32_t> entryRegs;
    // i is both the index in the list and the register number. Names { "grFogColor", "MT0", "MT1",
    // "MT2", "x" }, with M a built-in matrix, give fog register 0, entry M with word 0x30001 (3
    // rows from register 1) and entry x with 0x10004.
    for (unsigned i = 0; i < nameCount;) {
        // A null name still becomes an entry, so that the names after it keep their registers.
        const char * name = names[i] ? names[i] : "";
        size_t len = strlen(name);
        if (!strcmp(name, FOG_COLOR_NAME)) {
            *fogRegister = i++;
            // The fog colour gets no entry in the binary; its register goes back to the caller and
            // ApplyPass uploads the value.
            continue;
        }
        if (len > 2 && name[len - 2] == 'T' && name[len - 1] == '0') {
            std::string matrix(name, len - 2);
            if (IDxShaderFindConstant(matrix.c_str()) != DX_CONST_BUILTIN_COUNT) {
                unsigned rows = 1;
                // The run stops at the first name that is not the next row, or at four rows. Rows
                // must start at T0 and be consecutive; a name such as "MT1" on its own falls
                // through and becomes an ordinary one-row entry.
                while (rows < 4 && i + rows < nameCount && names[i + rows] && matrix + 'T' + char('0' + rows) == names[i + rows])
                    ++rows;
                entryNames.push_back(matrix);
                // Register word: row count in the high half, first register in the low half.
                entryRegs.push_back(rows << 16 | i);
                i += rows;
                continue;
            }
        }
        entryNames.emplace_back(name);
        entryRegs.push_back(1u << 16 | i);
        ++i;
    }
    // Header, tokens, register words, name offsets, names.
    const uint32_t count = uint32_t(entryNames.size());
    // The token area starts right after the 28 header bytes. With 10 tokens and 2 entries the
    // register words are at 68, the name offsets at 76 and the names at 84.
    const uint32_t registerAt = 28 + 4 * tokenCount;
    const uint32_t offsetsAt = registerAt + 4 * count;
    uint32_t namesAt = offsetsAt + 4 * count;
    std::vector<uint8_t> bytesOut(namesAt);
    std::vector<uint32_t> nameAt(count);
    for (uint32_t i = 0; i < count; ++i) {
        nameAt[i] = uint32_t(bytesOut.size());
        bytesOut.insert(bytesOut.end(), entryNames[i].begin(), entryNames[i].end());
        bytesOut.push_back(0);
    }
    // Padded to whole words, because the result is handed back as a vector of uint32_t, which also
    // gives the later cast to DxShaderBinary its alignment.
    bytesOut.resize((bytesOut.size() + 3) & ~size_t(3));
    // The size field leaves out the first two words, hence the 8. Each offset is counted from the
    // field that holds it, not from the start of the binary.
    DxShaderBinary header = { 0, uint32_t(bytesOut.size() - 8), tokenCount, int32_t(28 - offsetof(DxShaderBinary, tokenOffset)), count, int32_t(registerAt - offsetof(DxShaderBinary, registerOffset)), int32_t(offsetsAt - offsetof(DxShaderBinary, nameOffset)) };
    memcpy(bytesOut.data(), &header, sizeof(header));
    memcpy(bytesOut.data() + 28, tokens.data(), bytes);
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(bytesOut.data() + registerAt + 4 * i, &entryRegs[i], 4);
        // Name offsets are relative to their own word too: in the layout above, the first name at
        // 84 seen from its word at 76 is stored as 8.
        int32_t rel = int32_t(nameAt[i]) - int32_t(offsetsAt + 4 * i);
        memcpy(bytesOut.data() + offsetsAt + 4 * i, &rel, 4);
    }
    // The finished binary goes through the cache's own check before anyone can register it; a
    // failure returns the empty vector like the earlier refusals.
    if (!IDxShaderBinaryCheck(bytesOut.data(), uint32_t(bytesOut.size())))
        return out;
    if (noFog)
        *noFog = kind == 0xFFFE && !WritesFog(tokens.data(), tokens.size());
    out.resize(bytesOut.size() / 4);
    memcpy(out.data(), bytesOut.data(), bytesOut.size());
    return out;
}

// A block being built: the value of each state, NONE where unset.
template <unsigned N>
struct Values {
    // Indexed directly by the Direct3D state number, so N must be greater than the highest state
    // written.
    uint32_t v[N];
    Values() {
        std::fill(std::begin(v), std::end(v), NONE);
    }
};

// The constructor asks the core for each pass and flattens it into m_words; after that the words
// do not change, and ApplyPass and GetPassVertexInfo read them by position. The writing order in
// BuildPass, BuildStage and BuildRenderStates and the reading order in ApplyPass must therefore be
// changed together. A material that cannot be built keeps a pass count of 0.
class DxStageShader final : public DxShader {
public:
    DxStageShader(DxContext * context, uint32_t shaderId);
    ~DxStageShader() override;
    int ApplyPass (unsigned pass, DxPassInfo * out) override;
    unsigned GetPassCount () const override {
        return m_passCount;
    }
    void GetPassVertexInfo (unsigned pass, uint32_t * vertexShaderId, uint32_t * vertexFlags, unsigned * texGenCount, const uint32_t ** texGen) override;

private:
    bool BuildPass (unsigned pass, const DdiStageDef defs[], unsigned n, uint32_t programFlags);
    bool BuildStage (unsigned stage, const DdiStageDef & def, bool * alphaRef);
    bool BuildRenderStates (const DdiStageDef & term, uint32_t programFlags, bool alphaRef);
    void AppendBlock (const uint32_t values[], unsigned count, unsigned stage, int kind);
    bool RegisterPrograms (unsigned pass, const DdiStageDef & term);
    void ReleasePrograms ();

    // Stays 0 until the pass flagged as last has been built, so a partly built material has no
    // drawable passes.
    unsigned m_passCount = 0;
    // Counts include the terminating entry, so a pass with two texture stages has 3 here.
    unsigned m_stageCount[SHADER_MAX_PASSES] = {};
    unsigned m_stateOffset[SHADER_MAX_PASSES] = {};
    // One record per pass, with n its stage count: blend mode, pass flags, vertex colour flag,
    // three lists of n words (texture generation, layers, transform sources, each ended by NONE),
    // stage and sampler blocks per stage, then render states. For n = 3 the lists start at words
    // 3, 6 and 9 and the blocks at 12.
    std::vector<uint32_t> m_words;
    unsigned m_maxStages;
    // Program passes: the cache's ids of their pixel and vertex binaries
    // (NONE: the stages, or a generated vertex shader) and the register of
    // the fog colour in each.
    uint32_t m_pixelShader[SHADER_MAX_PASSES];
    uint32_t m_vertexShader[SHADER_MAX_PASSES];
    uint32_t m_pixelFogRegister[SHADER_MAX_PASSES];
    uint32_t m_vertexFogRegister[SHADER_MAX_PASSES];
    // Keeps a refused pixel program from being logged again at each draw; shared by all passes of
    // the material.
    bool m_refusedLogged = false;
};

DxStageShader::DxStageShader(DxContext * context, uint32_t shaderId)
    : DxShader(context, shaderId), m_maxStages(IDxStageShaderMaxStages(context)) {
    std::fill(std::begin(m_pixelShader), std::end(m_pixelShader), NONE);
    std::fill(std::begin(m_vertexShader), std::end(m_vertexShader), NONE);
    std::fill(std::begin(m_pixelFogRegister), std::end(m_pixelFogRegister), NONE);
    std::fill(std::begin(m_vertexFogRegister), std::end(m_vertexFogRegister), NONE);
    m_words.reserve(64);
    for (unsigned pass = 0;; ++pass) {
        // A core that never ends its passes leaves the material undrawable
        // rather than running past the pass records.
        if (pass >= SHADER_MAX_PASSES) {
            LogMsg(2, "Material shader %u has more than %u passes", shaderId, SHADER_MAX_PASSES);
            break;
        }
        // One slot more than the device has stages, for the entry that ends the pass and carries
        // its blend mode and programs; capped by the size of defs.
        m_stageCount[pass] = std::min(m_maxStages + 1, SHADER_MAX_STAGES);
        m_stateOffset[pass] = unsigned(m_words.size());
        bool isLast = false;
        bool built = false;
        // Each round offers the core a stage limit and tries to build its answer. With 5 offered
        // and a 4-entry answer that BuildPass refuses, the next round offers 3. Below 2 there is
        // no room for a stage and its terminator, and the pass fails.
        while (m_stageCount[pass] >= 2) {
            DdiStageDef defs[SHADER_MAX_STAGES] = {};
            uint32_t programFlags = 0;
            unsigned offered = m_stageCount[pass];
            if (!IDxCore().DdiProgramGetPassData(shaderId, pass, m_stageCount, defs, &programFlags, &isLast))
                break;
            unsigned n = m_stageCount[pass];
            // An answer larger than what was offered breaks the contract with the core, so the
            // material is given up instead of retried.
            if (n > offered)
                break;
            if (n >= 2 && BuildPass(pass, defs, n, programFlags) && n - 1 <= m_maxStages) {
                // Program code the device cannot take leaves the material
                // undrawable whatever its stage count.
                built = defs[n - 1].pixelProgram == -1 || RegisterPrograms(pass, defs[n - 1]);
                break;
            }
            m_stageCount[pass] = n - 1;
            ASSERT(m_stateOffset[pass] <= m_words.size());
            // BuildPass leaves its partial record behind when it refuses; cutting back to the
            // pass's start lets the next try begin at the offset already stored.
            m_words.resize(m_stateOffset[pass]);
        }
        // One failed pass drops the whole material, including the programs registered for earlier
        // passes.
        if (!built) {
            m_words.clear();
            ReleasePrograms();
            break;
        }
        if (isLast) {
            m_passCount = pass + 1;
            m_words.shrink_to_fit();
            break;
        }
    }
    // Reached after a failed build as well as a good one.
    IDxCore().DdiIdSetResident(context->deviceSlot, DDI_ID_SHADER, shaderId);
}

// Writes the pass's record at the end of m_words. On false the words are left half written, and
// the constructor cuts them off.
bool DxStageShader::BuildPass(unsigned pass, const DdiStageDef defs[], unsigned n, uint32_t programFlags) {
    const DdiStageDef & term = defs[n - 1];
    m_words.push_back(uint32_t(term.colorOp));
    // A vertex program draws only beside a pixel program; programs need
    // the device's pixel shaders.
    if (term.pixelProgram == -1 ? term.vertexProgram != -1 : !(m_context->adapter.devCaps & DX_CAPS_PROGRAMS))
        return false;
    // An index, not a pointer, because later push_backs may move the storage. The two words are
    // filled in once all stages have been seen.
    size_t flagsAt = m_words.size();
    m_words.push_back(0);
    m_words.push_back(0);

    // Set before the stage loop, since a layered stage with texture flag 0x80000 takes 0x10 away
    // again.
    uint32_t passFlags = 0;
    if (pass && (programFlags & 0x44000000))
        passFlags |= 0x10;
    if (programFlags & 0x1800020)
        passFlags |= 0x4;
    else if (programFlags & 0x40)
        passFlags |= 0x8;
    uint32_t usesColor = 0;
    for (unsigned i = 0; i + 1 < n; ++i) {
        const DdiStageDef & d = defs[i];
        // The diffuse colour as either argument, or a layer combined with
        // it, needs the vertex colour.
        if ((d.argMask & 0xC30) || (d.texFlags & 0x60))
            usesColor = 1;
        // Checked after the colour test above, so a stage without a texture can still ask for the
        // vertex colour.
        if (d.texLayer == -1) {
            m_words.push_back(NONE);
            continue;
        }
        if (d.texFlags & 0x80000)
            passFlags &= ~0x10u;
        // Non-negative arrays are used as they are, negative ones pick a generated source, and the
        // options are added on top. Array -2 without a transform gives 0x2b + 0x200 = 0x22b; array
        // 1 with a plain transform gives 0x8001.
        uint32_t texGen;
        if (d.texArray >= 0) {
            texGen = uint32_t(d.texArray);
        } else {
            switch (d.texArray) {
                case -1:
                    texGen = 0x2c;
                    break;
                case -2:
                    texGen = 0x2b;
                    break;
                case -3:
                    texGen = 0x2028;
                    break;
                default:
                    FATAL("No valid case for switch variable 'texArray'");
            }
        }
        if (d.texFlags & 0x1000) {
            ASSERT(d.texFlags & DDI_TEXFLAG_PROCEDURAL_3D);
            ASSERT(d.texArray < 0);
            texGen += 0x100;
        }
        if (d.texTransform == -1) {
            if (d.texArray < 0)
                texGen += 0x200;
        } else {
            texGen += (d.texFlags & DDI_TEXFLAG_PROCEDURAL_3D) ? 0x10000 : 0x8000;
        }
        m_words.push_back(texGen);
    }
    m_words.push_back(NONE);
    for (unsigned i = 0; i + 1 < n; ++i)
        m_words.push_back(uint32_t(defs[i].texLayer));
    m_words.push_back(NONE);
    for (unsigned i = 0; i + 1 < n; ++i) {
        const DdiStageDef & d = defs[i];
        if (d.texTransform == -1) {
            m_words.push_back(NONE);
            continue;
        }
        uint32_t source = uint32_t(d.texTransform);
        if (d.texFlags & DDI_TEXFLAG_SPECIAL)
            source += 0x100;
        m_words.push_back(source);
        // The source is stored even for a stage without a layer, but only a layered stage raises
        // the pass flags.
        if (d.texLayer != -1) {
            passFlags |= 0x800;
            if (d.texFlags & DDI_TEXFLAG_SPECIAL)
                passFlags |= 0x400;
        }
    }
    m_words.push_back(NONE);

    // Carried through the stages in order: the last one with its own alpha operation decides, and
    // a stage with alpha operation 16 leaves the value alone.
    bool alphaRef = false;
    for (unsigned s = 0; s + 1 < n; ++s)
        if (!BuildStage(s, defs[s], &alphaRef))
            return false;
    if (!BuildRenderStates(term, programFlags, alphaRef))
        return false;
    m_words[flagsAt] = passFlags;
    m_words[flagsAt + 1] = usesColor;
    return true;
}

DxStageShader::~DxStageShader() {
    // Goes through the context to its shader cache, so both must still exist when a material is
    // destroyed.
    ReleasePrograms();
}

// Must run after BuildPass, because it adds a flag to the record's flag word, which BuildPass
// overwrites at its end. On false a pixel id may already be registered; the constructor's
// ReleasePrograms gives it back.
bool DxStageShader::RegisterPrograms(unsigned pass, const DdiStageDef & term) {
    DxShaderCache * cache = IDxShaderCacheOf(m_context);
    unsigned bytes = 0, count = 0;
    const void * code = nullptr;
    const char * const * names = nullptr;
    IDxCore().DdiPixelProgramGetCode(uint32_t(term.pixelProgram), &bytes, &code, &count, &names);
    std::vector<uint32_t> binary = ProgramBinary(code, bytes, 0xFFFF, count, names, &m_pixelFogRegister[pass]);
    if (binary.empty()) {
        LogMsg(2, "Invalid pixel program %d of material shader %u.", term.pixelProgram, m_shaderId);
        return false;
    }
    // A pixel program past the device's version would validate and then
    // never draw: the material is refused, so that the caller falls back.
    uint32_t version;
    // Code is known to be non-null and long enough here, since ProgramBinary returned a binary.
    // The low word holds major and minor version, so 0x0300 code is refused on a 0x0200 device.
    memcpy(&version, code, 4);
    if ((version & 0xFFFF) > (m_context->adapter.pixelShaderVersion & 0xFFFF))
        return false;
    m_pixelShader[pass] = IDxShaderCacheRegister(cache, reinterpret_cast<const DxShaderBinary *>(binary.data()));
    // m_vertexShader stays NONE, which tells the caller of GetPassVertexInfo that the pass has no
    // vertex program of its own.
    if (term.vertexProgram == -1)
        return true;
    // Cleared so that a query that fills nothing in reaches ProgramBinary as null code, not as the
    // pixel program's values.
    bytes = count = 0;
    code = nullptr;
    names = nullptr;
    IDxCore().DdiVertexProgramGetCode(uint32_t(term.vertexProgram), &bytes, &code, &count, &names);
    bool noFog = false;
    binary = ProgramBinary(code, bytes, 0xFFFE, count, names, &m_vertexFogRegister[pass], &noFog);
    if (binary.empty()) {
        LogMsg(2, "Invalid vertex program %d of material shader %u.", term.vertexProgram, m_shaderId);
        return false;
    }
    m_vertexShader[pass] = IDxShaderCacheRegister(cache, reinterpret_cast<const DxShaderBinary *>(binary.data()));
    if (noFog)
        m_words[m_stateOffset[pass] + 1] |= DX_PASS_NO_FOG;
    return true;
}

void DxStageShader::ReleasePrograms() {
    // Setting each id back to NONE makes a second call harmless: after a failed build the
    // constructor has called this, and the destructor does so again.
    for (unsigned pass = 0; pass < SHADER_MAX_PASSES; ++pass) {
        for (uint32_t * id : { &m_pixelShader[pass], &m_vertexShader[pass] }) {
            if (*id != NONE)
                IDxShaderCacheRelease(IDxShaderCacheOf(m_context), *id);
            *id = NONE;
        }
    }
}

// kind 0 a stage block, 1 a sampler block: the states that differ from
// their defaults, as mask and values.
void DxStageShader::AppendBlock(const uint32_t values[], unsigned count, unsigned stage, int kind) {
    // Bit i stands for state i and the values follow in ascending order. If states 0 and 2 differ,
    // the block is 0x5 and two values; ApplyPass finds its length, 3, as one plus the number of
    // set bits. The mask is one word, so count may not exceed 32.
    uint32_t mask = 0;
    size_t maskAt = m_words.size();
    m_words.push_back(0);
    for (unsigned i = 0; i < count; ++i) {
        if (values[i] == NONE)
            continue;
        uint32_t def = kind == 0 ? IDxShaderStageStateDefaultOr(stage, i) : IDxShaderSamplerStateDefaultOr(i);
        if (values[i] == def)
            continue;
        mask |= 1u << i;
        m_words.push_back(values[i]);
    }
    m_words[maskAt] = mask;
}

bool DxStageShader::BuildStage(unsigned stage, const DdiStageDef & d, bool * alphaRef) {
    uint32_t colorOp = uint32_t(d.colorOp), alphaOp = uint32_t(d.alphaOp);
    // The range check must come first, as both codes index OPERATIONS below.
    if (colorOp >= 24 || alphaOp >= 24)
        return false;
    if ((colorOp == 23 || alphaOp == 23) && (m_context->adapter.compatFlags & COMPAT_DISABLE_BUMP_ENV_MAP))
        return false;
    const Operation & color = OPERATIONS[colorOp];
    if (color.op == D3DTOP_DISABLE)
        return false;
    if (alphaOp != 16 && OPERATIONS[alphaOp].op == D3DTOP_DISABLE)
        return false;

    uint32_t flags = uint32_t(d.argMask);
    // The first flag found wins, in the order texture, diffuse, factor. With none set the argument
    // is the previous stage's result, which stage 0 does not have, hence the assertion.
    auto firstArg = [&] (uint32_t texture, uint32_t diffuse, uint32_t factor) -> uint32_t {
        if (flags & texture)
            return D3DTA_TEXTURE;
        if (flags & diffuse)
            return D3DTA_DIFFUSE;
        if (flags & factor)
            return D3DTA_TFACTOR;
        ASSERT(stage);
        return D3DTA_CURRENT;
    };
    // The second argument has no texture choice, and its complement comes from a flag alone; the
    // operation's own complement applies to the first.
    auto secondArg = [&] (uint32_t diffuse, uint32_t factor, uint32_t complement) -> uint32_t {
        uint32_t arg = (flags & diffuse) ? D3DTA_DIFFUSE : (flags & factor) ? D3DTA_TFACTOR
                                                                            : D3DTA_CURRENT;
        return arg | ((flags & complement) ? D3DTA_COMPLEMENT : 0);
    };

    Values<SHADER_TSS_COUNT> st;
    uint32_t arg1 = firstArg(0x1, 0x10, 0x4);
    // Two complements cancel: operation 15 with flag 0x40 reads the plain argument, without the
    // flag the complemented one. The alpha side does the same with 0x80.
    if (((flags & 0x40) != 0) != (color.complement != 0))
        arg1 |= D3DTA_COMPLEMENT;
    uint32_t arg2 = secondArg(0x400, 0x100, 0x1000);
    st.v[D3DTSS_COLOROP] = color.op;
    // The swap changes which slot each argument goes to. It matters for operations that are not
    // symmetric, such as 19, which is operation 5 with the roles exchanged.
    st.v[color.swap ? D3DTSS_COLORARG2 : D3DTSS_COLORARG1] = arg1;
    st.v[color.swap ? D3DTSS_COLORARG1 : D3DTSS_COLORARG2] = arg2;
    // Operation 16 hands the alpha on: no alpha argument is set, so those states keep their
    // defaults.
    if (alphaOp == 16) {
        st.v[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    } else {
        const Operation & alpha = OPERATIONS[alphaOp];
        uint32_t a1 = firstArg(0x2, 0x20, 0x8);
        if (((flags & 0x80) != 0) != (alpha.complement != 0))
            a1 |= D3DTA_COMPLEMENT;
        uint32_t a2 = secondArg(0x800, 0x200, 0x2000);
        st.v[D3DTSS_ALPHAOP] = alpha.op;
        st.v[alpha.swap ? D3DTSS_ALPHAARG2 : D3DTSS_ALPHAARG1] = a1;
        st.v[alpha.swap ? D3DTSS_ALPHAARG1 : D3DTSS_ALPHAARG2] = a2;
        *alphaRef = (d.texFlags & 0x40000) != 0;
    }

    Values<SHADER_SAMPLER_STATE_COUNT> sp;
    uint32_t texFlags = uint32_t(d.texFlags);
    uint32_t metric12 = 0;
    // When this metric reads 1, it acts on each stage as if texture flags 0x2000 and 0x20000 were
    // set. A failed query counts as not wanted.
    bool wantedByDevice = IDxCore().DdiDeviceGetMetric(m_context->deviceSlot, 12, &metric12) && metric12 == 1;
    sp.v[D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
    sp.v[D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
    uint32_t caps = m_context->adapter.devCaps;
    // Anisotropy needs at least the device's 4x capability, is left off for the bump operation,
    // and then takes the highest of 16, 8 and 4 that the device reports.
    if (((texFlags & 0x2000) || wantedByDevice) && (caps & DX_CAPS_ANISOTROPY_4) && colorOp != 23 && alphaOp != 23) {
        sp.v[D3DSAMP_MINFILTER] = D3DTEXF_ANISOTROPIC;
        sp.v[D3DSAMP_MAXANISOTROPY] = (caps & DX_CAPS_ANISOTROPY_16) ? 16 : (caps & DX_CAPS_ANISOTROPY_8) ? 8
                                                                                                          : 4;
    }
    // Flag 0x10000 overrules each reason for linear mip filtering. The context's setting is read
    // while building, so changing it later does not alter words already made.
    bool linearMip = (m_context->trilinearFiltering || (texFlags & 0x20000) || wantedByDevice) && !(texFlags & 0x10000);
    sp.v[D3DSAMP_MIPFILTER] = linearMip ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    if (texFlags & 0x8000)
        sp.v[D3DSAMP_MIPMAPLODBIAS] = FloatBits(-0.5f);
    else if (texFlags & 0x4000)
        sp.v[D3DSAMP_MIPMAPLODBIAS] = FloatBits(0.5f);
    // Projection and clamping mean nothing without a texture, so a stage without a layer keeps
    // those defaults.
    if (d.texLayer != -1) {
        if (texFlags & 0x1000) {
            ASSERT(texFlags & DDI_TEXFLAG_PROCEDURAL_3D);
            ASSERT(d.texArray < 0);
            st.v[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_PROJECTED;
        }
        if (texFlags & 0x80)
            sp.v[D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
        if (texFlags & 0x100)
            sp.v[D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    }
    // Stage block first, then sampler block: ApplyPass reads them in this order.
    AppendBlock(st.v, SHADER_TSS_COUNT, stage, 0);
    AppendBlock(sp.v, SHADER_SAMPLER_STATE_COUNT, stage, 1);
    return true;
}

bool DxStageShader::BuildRenderStates(const DdiStageDef & term, uint32_t programFlags, bool alphaRef) {
    uint32_t mode = uint32_t(term.colorOp);
    if (mode >= std::size(BLENDS) || mode == BLEND_NONE)
        return false;
    Values<SHADER_RS_COUNT> rs;
    const Blend & blend = BLENDS[mode];
    // Mode 0 sets no blend or alpha test states and relies on the defaults.
    if (mode) {
        rs.v[D3DRS_ALPHABLENDENABLE] = 1;
        rs.v[D3DRS_SRCBLEND] = blend.source;
        rs.v[D3DRS_DESTBLEND] = blend.dest;
        if (blend.alphaTest) {
            rs.v[D3DRS_ALPHATESTENABLE] = 1;
            if (mode == 5) {
                rs.v[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
                rs.v[D3DRS_ALPHAREF] = 0;
            } else {
                // The inverted modes test the opposite side: mode 1 passes alpha from 128 up and
                // mode 2 up to 127, so together they cover each pixel once. With alphaRef the
                // limits are 192 and 63.
                uint32_t r = alphaRef ? 192 : (mode == 1 || mode == 2) ? 128
                                                                       : 1;
                bool inverted = mode == 2 || mode == 8;
                rs.v[D3DRS_ALPHAFUNC] = inverted ? D3DCMP_LESSEQUAL : D3DCMP_GREATEREQUAL;
                rs.v[D3DRS_ALPHAREF] = inverted ? 255 - r : r;
            }
        }
    }
    rs.v[D3DRS_CULLMODE] = (programFlags & 0x4) ? D3DCULL_CCW : (programFlags & 0x8) ? D3DCULL_CW
                                                                                     : D3DCULL_NONE;
    if (term.texFlags & 0x400000)
        rs.v[D3DRS_FILLMODE] = D3DFILL_WIREFRAME;
    // The first matching flag wins. The last branch changes the stencil comparison and leaves the
    // pass operation at its default.
    if (programFlags & 0x800000)
        rs.v[D3DRS_STENCILPASS] = D3DSTENCILOP_INCRSAT;
    else if (programFlags & 0x1000000)
        rs.v[D3DRS_STENCILPASS] = D3DSTENCILOP_DECRSAT;
    else if (!(programFlags & 0x2000000))
        rs.v[D3DRS_STENCILPASS] = D3DSTENCILOP_REPLACE;
    else
        rs.v[D3DRS_STENCILFUNC] = D3DCMP_LESS;
    // Empty stage and sampler blocks for the stage after the last one. ApplyPass loops over n
    // stages, though n - 1 were built, and would read the render state mask as a stage block
    // without these two words.
    m_words.push_back(0);
    m_words.push_back(0);
    size_t maskAt = m_words.size();
    m_words.push_back(0);
    m_words.push_back(0);
    uint32_t mask[2] = {};
    for (unsigned i = 0; i < SHADER_RS_COUNT; ++i) {
        if (rs.v[i] == NONE || rs.v[i] == IDxShaderRenderStateDefaultOr(i))
            continue;
        // Render state numbers go past 31, so the mask takes two words: D3DRS_STENCILPASS, 55, is
        // bit 23 of the second. SHADER_RS_COUNT may be at most 64.
        mask[i >> 5] |= 1u << (i & 31);
        m_words.push_back(rs.v[i]);
    }
    m_words[maskAt] = mask[0];
    m_words[maskAt + 1] = mask[1];
    return true;
}

int DxStageShader::ApplyPass(unsigned pass, DxPassInfo * out) {
    ASSERT(pass < m_passCount);
    // The pointers put in out point into m_words, so they hold for as long as the material does.
    const uint32_t * p = &m_words[m_stateOffset[pass]];
    unsigned n = m_stageCount[pass];
    uint32_t blend = p[0];
    out->constants = nullptr;
    out->constantCount = 0;
    out->samplerCount = n - 1;
    out->texCoordCount = n - 1;
    out->texGen = p + 3;
    out->layers = p + 3 + n;
    out->texSources = p + 3 + 2 * n;
    out->passFlags = p[1];
    // Fog colour is chosen at each apply, not stored in the record, because it may be the
    // context's current one. The shadow copy saves the device call when nothing changed.
    if (m_context->fogEnabled) {
        uint32_t fog = BLENDS[blend].fog == FOG_CONTEXT ? m_context->fogColorArgb : BLENDS[blend].fog;
        if (fog != m_context->renderStateValue[D3DRS_FOGCOLOR]) {
            m_context->renderStateValue[D3DRS_FOGCOLOR] = fog;
            m_context->device->SetRenderState(D3DRS_FOGCOLOR, fog);
        }
    }
    // Past the three fixed words and the three lists of n words. Each apply call returns the
    // position after its block, which is where the next one starts.
    const uint32_t * q = p + 3 + 3 * n;
    for (unsigned s = 0; s < n; ++s) {
        q = IDxShaderApplyStageStates(m_context, s, 1 + unsigned(std::popcount(q[0])), q);
        q = IDxShaderApplySamplerStates(m_context, s, 1 + unsigned(std::popcount(q[0])), q);
    }
    IDxShaderApplyRenderStates(m_context, 2 + unsigned(std::popcount(q[0]) + std::popcount(q[1])), q);
    if (m_pixelShader[pass] == NONE) {
        // A shader left by an earlier pass would override the texture stages, so it has to be
        // unset.
        if (m_context->pixelShaderSet) {
            m_context->pixelShaderSet = nullptr;
            m_context->device->SetPixelShader(nullptr);
        }
        return 1;
    }
    const DxConstMap * map = nullptr;
    IDirect3DPixelShader9 * ps = IDxShaderCacheGetPixelShader(IDxShaderCacheOf(m_context), m_pixelShader[pass], &map);
    if (!ps) {
        // Without its pixel program the pass would draw something else.
        if (!m_refusedLogged)
            LogMsg(2, "Pixel program of material shader %u pass %u refused; its draws are skipped.", m_shaderId, pass);
        m_refusedLogged = true;
        // Tells the caller to skip the draw. The states above have been applied by then, and the
        // pixel shader set before stays in place.
        return 0;
    }
    if (ps != m_context->pixelShaderSet) {
        m_context->pixelShaderSet = ps;
        DX_CHECK(m_context->device->SetPixelShader(ps));
    }
    out->constants = map->data();
    // Two map elements describe one constant.
    out->constantCount = unsigned(map->size() / 2);
    if (m_pixelFogRegister[pass] != NONE || m_vertexFogRegister[pass] != NONE) {
        // Unpacked from ARGB into red, green, blue, alpha: 0xFF804000 becomes about 0.502, 0.251,
        // 0 and 1. It is sent at each apply since the context's colour can change between draws.
        uint32_t c = m_context->fogColorArgb;
        const float fog[4] = { float(c >> 16 & 0xff) / 255.0f, float(c >> 8 & 0xff) / 255.0f, float(c & 0xff) / 255.0f, float(c >> 24) / 255.0f };
        if (m_pixelFogRegister[pass] != NONE)
            IDxShaderSetPixelConstant(m_context, m_pixelFogRegister[pass], fog);
        if (m_vertexFogRegister[pass] != NONE)
            IDxShaderSetVertexConstant(m_context, m_vertexFogRegister[pass], fog);
    }
    return 1;
}

void DxStageShader::GetPassVertexInfo(unsigned pass, uint32_t * vertexShaderId, uint32_t * vertexFlags, unsigned * texGenCount, const uint32_t ** texGen) {
    ASSERT(pass < m_passCount);
    // Reads the same record as ApplyPass but changes no device state. The vertex flags are the
    // record's third word, the vertex colour flag from BuildPass.
    const uint32_t * p = &m_words[m_stateOffset[pass]];
    *vertexShaderId = m_vertexShader[pass];
    *vertexFlags = p[2];
    *texGenCount = m_stageCount[pass] - 1;
    *texGen = p + 3;
}

} // namespace

unsigned IDxStageShaderMaxStages (const DxContext * context) {
    return context->adapter.maxStages;
}

// Returns an object even when the material could not be built; the caller sees that from a pass
// count of 0.
DxShader * IDxStageShaderCreate (DxContext * context, uint32_t shaderId) {
    return new DxStageShader(context, shaderId);
}
