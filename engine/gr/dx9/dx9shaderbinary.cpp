// Compiled material programs: the DX9S chunk of a program's data holds
// shader binaries, sampler descriptors and techniques of passes. The chunk
// comes from a file, so every item is checked whole once, before the
// shader reads it; the shader then chooses a technique by device version
// and quality, and turns each pass into a record of cached device state.
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/services/recread.h"

#include <bit>
#include <cstring>

namespace {

// A record of the chunk over its size. The chunk is checked whole
// (IDxProgramShaderValidate) before the shader reads any record of it;
// the check itself reads only what its bounds hold.
RecordReader Record (const uint8_t * at, uint64_t bytes) {
    // The size comes from the caller and is not compared with the chunk here, so a record may only
    // be wrapped once its bytes are known to lie inside.
    return { at, at + bytes };
}

// The position a relative offset at pos points to.
const uint8_t * Rel (const uint8_t * pos) {
    // Offsets count from the field that holds them, not from the chunk's start, and are signed: a
    // field at byte 100 holding 24 leads to byte 124, one holding -60 to byte 40. Nothing is
    // bounded here; Bounds::At is the checked counterpart.
    return pos + Record(pos, 4).At<int32_t>(0);
}

// The bounds of a chunk: every read lies within [begin, end).
struct Bounds {
    const uint8_t * begin;
    const uint8_t * end;

    // The bytes at the relative offset held at field, when they lie inside.
    const uint8_t * At (const uint8_t * field, uint64_t bytes) const {
        // The field itself must lie inside before its offset is read.
        if (field < begin || field + 4 > end)
            return nullptr;
        int32_t rel;
        memcpy(&rel, field, 4);
        // The sum is kept in 64 bits so that neither a negative offset nor a huge length can wrap.
        // In a 200-byte chunk, a field at 28 holding 160 gives 188: 12 bytes end exactly at 200
        // and pass, 28 bytes would end at 216 and give null.
        int64_t at = int64_t(field - begin) + rel;
        if (at < 0 || uint64_t(at) + bytes > uint64_t(end - begin))
            return nullptr;
        return begin + at;
    }
    // An item of a table: the table entry's offset points to size bytes.
    const uint8_t * Item (const uint8_t * table, unsigned index, uint64_t size) const { return At(table + 4 * index, size); }
};

// Each size reaches just past the last field read from its record: a header's at 28, a
// descriptor's at 8 and a pass's at 48 are four bytes wide, a technique's at 26 is two. Reading a
// further field means raising the size, which also raises what the validator demands.
constexpr unsigned CHUNK_HEADER = 32;
constexpr unsigned DESCRIPTOR_BYTES = 12;
constexpr unsigned TECHNIQUE_BYTES = 28;
constexpr unsigned PASS_BYTES = 52;
constexpr unsigned SHADER_MAX_TEXCOORDS = 7;

// A state block of one mask (sampler) or two (render): its length matches
// its masks, and every state it names has a default to go back to.
bool BlockUsable (const uint8_t * block, uint32_t words, unsigned masks) {
    // The masks are read below, so a block too short to hold them has to be turned away first.
    if (words < masks)
        return false;
    unsigned bits = 0;
    const RecordReader r = Record(block, 4 * uint64_t(words));
    for (unsigned m = 0; m < masks; ++m) {
        uint32_t mask = r.At<uint32_t>(4 * m);
        bits += unsigned(std::popcount(mask));
        for (uint32_t rest = mask; rest; rest &= rest - 1) {
            // The second mask continues the numbering of the first, so its bit 0 is state 32.
            unsigned state = 32 * m + unsigned(std::countr_zero(rest));
            uint32_t def = masks == 2 ? IDxShaderRenderStateDefaultOr(state) : IDxShaderSamplerStateDefaultOr(state);
            if (def == NODEF)
                return false;
        }
    }
    // One value follows for each set bit. A render block with masks 0x80 and 0 names one state and
    // must be 3 words long; any other length would make code that walks the masks run past the
    // values or ignore some.
    return words == masks + bits;
}

bool ShaderIsPixel (const uint8_t * binary) {
    // A Direct3D 9 token stream opens with a version token whose high half is 0xFFFF for pixel
    // shaders and 0xFFFE for vertex shaders. The token offset is followed unchecked, so the binary
    // must have passed IDxShaderBinaryCheck before.
    return Record(Rel(binary + offsetof(DxShaderBinary, tokenOffset)), 4).At<uint32_t>(0) >> 16 == 0xFFFF;
}

// What a pass needs at draw time, worked out once when the technique loads. ApplyPass and
// GetPassVertexInfo hand out pointers into these vectors, so they must not be resized afterwards.
struct DxPassRecord {
    uint32_t cullMode;
    uint32_t pixelShaderId;
    // All ones when the pass names no vertex shader; such an id was never registered and must not
    // be released.
    uint32_t vertexShaderId;
    uint32_t vertexFlags;
    // One word per sampler, the first word of the descriptor that the sampler refers to.
    std::vector<uint32_t> layers;
    // One word per texture coordinate, parallel to texGen; all ones where no texture is bound.
    std::vector<uint32_t> textures;
    // Word 0 is the sampler count n, the next n words are the index at which each sampler's block
    // starts, and the blocks follow. With two samplers whose first block has 2 words, the starts
    // are 3 and 5. Empty when the pass has no samplers.
    std::vector<uint32_t> samplerProgram;
    std::vector<uint32_t> texGen;
    // The pass's render state block, copied out of the chunk (whose words
    // need not be aligned) once, when the technique loads.
    std::vector<uint32_t> renderStates;
    // Keeps the refusal message to one per pass, though ApplyPass may fail on every draw. It
    // starts false because resizing m_passes value-initializes the records.
    bool pixelRefusedLogged;
};

// A shader is either fully loaded or invalid: m_data, m_technique and m_passes are set together by
// the constructor, or end up null, all ones and empty. The other methods rely on that agreement.
class DxProgramShader : public DxShader {
public:
    DxProgramShader(DxContext * context, uint32_t programId);
    ~DxProgramShader() override;
    int ApplyPass (unsigned pass, DxPassInfo * out) override;
    unsigned GetPassCount () const override { return unsigned(m_passes.size()); }
    void GetPassVertexInfo (unsigned pass, uint32_t * vertexShaderId, uint32_t * vertexFlags, unsigned * texGenCount, const uint32_t ** texGen) override;
    bool IsValid () const override { return m_technique != (unsigned)-1; }

    // Points into the program's data rather than to a copy. ApplyPass reads pass records through
    // it, so that data must stay in place as long as the shader is used.
    const uint8_t * m_data = nullptr;
    uint32_t m_programId;
    std::vector<DxPassRecord> m_passes;
    uint32_t m_technique = (unsigned)-1;

    // Two hops: the header field at 28 leads to a table, and the table entry, relative to itself,
    // leads to the technique. The index is not checked, so it must be below the header's technique
    // count.
    const uint8_t * Technique (uint32_t index) const { return Rel(Rel(m_data + 28) + 4 * index); }
    const uint8_t * Pass (const uint8_t * technique, unsigned index) const { return Rel(Rel(technique + 20) + 4 * index); }
};

void IDxProgramShaderLoadTechnique (DxProgramShader * shader, const uint8_t * technique, uint32_t programFlags, uint32_t textureCount, const uint32_t * textures);
void IDxProgramShaderBuildSamplerProgram (DxProgramShader * shader, DxPassRecord * record, const uint8_t * pass);

DxProgramShader::DxProgramShader(DxContext * context, uint32_t programId)
    : DxShader(context, programId), m_programId(programId) {
    uint32_t programFlags = 0, textureCount = 0, textureWord = 0;
    const auto * chunk = static_cast<const uint8_t *>(IDxCore().DdiProgramGetBinary(programId, AMAT_DATA_CHUNK_DX9S, &programFlags, &textureCount, &textureWord));
    // A rejected chunk is treated like an absent one, and the shader ends up invalid. Every
    // unchecked read made later through Record and Rel depends on this test having passed.
    if (chunk && !IDxProgramShaderValidate(chunk)) {
        LogMsg(2, "Invalid shader data for %u.", programId);
        chunk = nullptr;
    }
    if (chunk) {
        m_data = chunk;
        const auto * textures = reinterpret_cast<const uint32_t *>(uintptr_t(textureWord));
        int32_t quality = context->shaderQuality;
        uint32_t candidate = (unsigned)-1;
        bool chosen = false;
        uint32_t count = Record(chunk, CHUNK_HEADER).At<uint32_t>(24);
        // With quality 0 the loop never runs, so the shader stays invalid.
        for (uint32_t t = 0; t < count && quality && !chosen; ++t) {
            const uint8_t * tech = Technique(t);
            const RecordReader record = Record(tech, TECHNIQUE_BYTES);
            const uint16_t minPs = record.At<uint16_t>(24), minVs = record.At<uint16_t>(26);
            // Only the low 16 bits of the device's version words are compared, which hold major
            // and minor: 0x0300 is 3.0. The high half marks the shader type and would spoil the
            // comparison.
            if (minPs > (context->adapter.pixelShaderVersion & 0xFFFF) || minVs > (context->adapter.vertexShaderVersion & 0xFFFF))
                continue;
            // Recorded before the quality test, so the last technique the device supports is the
            // fallback when none suits. At quality 1, techniques h, m, l end on l; a program with
            // only h still gets h. At quality 3 the first supported of the three is taken, so
            // table order matters.
            candidate = t;
            switch (*Rel(tech + 8)) {
                case 'h':
                    chosen = quality >= 3;
                    break;
                case 'm':
                    chosen = quality >= 2;
                    break;
                case 'l':
                    chosen = quality >= 1;
                    break;
                default:
                    LogMsg(2, "Invalid shader technique name for %u.", programId);
                    // An unknown first letter ends the search with this technique as the choice.
                    chosen = true;
                    break;
            }
        }
        if (candidate != (unsigned)-1) {
            m_technique = candidate;
            IDxProgramShaderLoadTechnique(this, Technique(candidate), programFlags, textureCount, textures);
        }
    }
    // A technique without passes counts as no technique, so the members are reset and IsValid
    // reports false.
    if (!m_passes.empty()) {
        IDxCore().DdiIdSetResident(context->deviceSlot, DDI_ID_SHADER, programId);
    } else {
        m_data = nullptr;
        m_technique = (unsigned)-1;
    }
}

DxProgramShader::~DxProgramShader() {
    // Gives back what IDxProgramShaderLoadTechnique registered: one pixel shader per pass and,
    // where there is one, a vertex shader. Two passes sharing a binary registered it twice and
    // release it twice.
    if (!m_passes.empty()) {
        DxShaderCache * cache = IDxShaderCacheOf(m_context);
        for (const DxPassRecord & r : m_passes) {
            IDxShaderCacheRelease(cache, r.pixelShaderId);
            if (r.vertexShaderId != (unsigned)-1)
                IDxShaderCacheRelease(cache, r.vertexShaderId);
        }
    }
}

// Fills m_passes from a technique of a validated chunk; m_data must be set already, since the
// shader and descriptor tables are found through it.
void IDxProgramShaderLoadTechnique (DxProgramShader * shader, const uint8_t * technique, uint32_t programFlags, uint32_t textureCount, const uint32_t * textures) {
    const RecordReader tech = Record(technique, TECHNIQUE_BYTES);
    ASSERT(tech.At<uint32_t>(0) == AMAT_DATA_CHUNK_TECHNIQUE);
    uint32_t passCount = tech.At<uint32_t>(16);
    uint32_t shaderCount = Record(shader->m_data, CHUNK_HEADER).At<uint32_t>(16);
    // With no shaders the validator leaves the table's offset unchecked, so it is not followed
    // here either.
    const uint8_t * shaders = shaderCount ? Rel(shader->m_data + 20) : nullptr;
    const uint8_t * descriptors = Rel(shader->m_data + 12);
    DxShaderCache * cache = IDxShaderCacheOf(shader->m_context);
    shader->m_passes.resize(passCount);
    for (uint32_t p = 0; p < passCount; ++p) {
        const uint8_t * pass = shader->Pass(technique, p);
        const RecordReader record = Record(pass, PASS_BYTES);
        ASSERT(record.At<uint32_t>(0) == AMAT_DATA_CHUNK_PASS);
        DxPassRecord & r = shader->m_passes[p];
        uint32_t passFlags = record.At<uint32_t>(48);
        // Program flags win over pass flags, and lower bits over higher ones: program flag 0x8
        // with pass flag 1 gives 2. The results are D3DCULL values: 1 none, 2 clockwise, 3
        // counterclockwise.
        r.cullMode = (programFlags & 0x4) ? 3 : (programFlags & 0x8) ? 2
            : (programFlags & 0x10)                                  ? 1
            : (passFlags & 1)                                        ? 3
            : (passFlags & 2)                                        ? 2
                                                                     : 1;
        uint32_t samplers = record.At<uint32_t>(16);
        const RecordReader indices = samplers ? Record(Rel(pass + 20), 4 * uint64_t(samplers)) : RecordReader{};
        for (uint32_t k = 0; k < samplers; ++k)
            r.layers.push_back(Record(Rel(descriptors + 4 * indices.At<uint32_t>(4 * k)), DESCRIPTOR_BYTES).At<uint32_t>(0));
        uint32_t coords = record.At<uint32_t>(32);
        const RecordReader texGen = coords ? Record(Rel(pass + 36), 4 * uint64_t(coords)) : RecordReader{};
        const RecordReader bindings = coords ? Record(Rel(pass + 40), 4 * uint64_t(coords)) : RecordReader{};
        for (uint32_t k = 0; k < coords; ++k) {
            r.texGen.push_back(texGen.At<uint32_t>(4 * k));
            uint32_t b = bindings.At<uint32_t>(4 * k);
            uint32_t word = (unsigned)-1;
            // The low byte picks the texture and bit 0x100 is carried over to the word. With 3
            // textures, binding 0x102 gives textures[2] + 0x100, while 0x103 is out of range and
            // stays all ones. The validator does not look at bindings, so this range test is the
            // only guard on the array.
            if (b != (unsigned)-1 && (b & 0xFF) < textureCount)
                word = textures[b & 0xFF] + ((b & 0x100) ? 0x100 : 0);
            r.textures.push_back(word);
        }
        uint32_t pixel = record.At<uint32_t>(24);
        ASSERT(pixel < shaderCount);
        r.pixelShaderId = IDxShaderCacheRegister(cache, reinterpret_cast<const DxShaderBinary *>(Rel(shaders + 4 * pixel)));
        uint32_t vertex = record.At<uint32_t>(28);
        // An index outside the shader table is the accepted way to say that the pass has no vertex
        // shader.
        r.vertexShaderId = vertex < shaderCount ? IDxShaderCacheRegister(cache, reinterpret_cast<const DxShaderBinary *>(Rel(shaders + 4 * vertex))) : (unsigned)-1;
        r.vertexFlags = record.At<uint32_t>(44) | ((programFlags & 0x1000) ? 0x10 : 0);
        uint32_t words = record.At<uint32_t>(8);
        if (words) {
            r.renderStates.resize(words);
            memcpy(r.renderStates.data(), Rel(pass + 12), 4 * size_t(words));
        }
        IDxProgramShaderBuildSamplerProgram(shader, &r, pass);
    }
}

// Copies each sampler's state block into one array and, where the device metrics allow it,
// rewrites the filters for anisotropic sampling. The outcome is fixed at load time; ApplyPass only
// replays it.
void IDxProgramShaderBuildSamplerProgram (DxProgramShader * shader, DxPassRecord * record, const uint8_t * pass) {
    uint32_t n = Record(pass, PASS_BYTES).At<uint32_t>(16);
    if (!n)
        return;
    uint32_t level = 0, value = 0;
    if (IDxCore().DdiDeviceGetMetric(shader->m_context->deviceSlot, 12, &value) && value == 1) {
        uint32_t caps = 0;
        if (!IDxCore().DdiDeviceGetMetric(shader->m_context->deviceSlot, 19, &caps))
            caps = 0;
        // The highest bit present decides: caps 0x6 gives 8. A level of 0 leaves all blocks as
        // they are in the chunk.
        level = (caps & 0x8) ? 16 : (caps & 0x4) ? 8
            : (caps & 0x2)                       ? 4
                                                 : 0;
    }
    const uint8_t * descriptors = Rel(shader->m_data + 12);
    const RecordReader indices = Record(Rel(pass + 20), 4 * uint64_t(n));
    constexpr uint32_t UPGRADE = (1u << D3DSAMP_MINFILTER) | (1u << D3DSAMP_MIPFILTER) | (1u << D3DSAMP_MAXANISOTROPY);
    std::vector<uint32_t> & prog = record->samplerProgram;
    // The slots for the starts are laid out before any block is appended. Starts are kept as
    // indices because the array may move as it grows.
    prog.assign(1 + n, 0);
    prog[0] = n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t * desc = Rel(descriptors + 4 * indices.At<uint32_t>(4 * i));
        uint32_t words = Record(desc, DESCRIPTOR_BYTES).At<uint32_t>(4);
        // A descriptor without a block becomes a single zero mask, so block[0] can be read below
        // and in ApplyPass.
        std::vector<uint32_t> block(words ? words : 1, 0);
        if (words) {
            const RecordReader src = Record(Rel(desc + 8), 4 * uint64_t(words));
            for (uint32_t w = 0; w < words; ++w)
                block[w] = src.At<uint32_t>(4 * w);
        }
        // The value a block gives a state, or -1 when it leaves it out.
        auto valueOf = [&block] (unsigned state) -> uint32_t {
            if (!(block[0] & (1u << state)))
                return (unsigned)-1;
            // Values are stored in ascending state order, so a state's place is the number of set
            // bits below its own. With mask 0x60, state 6 has one bit below it and its value is
            // block[2].
            return block[1 + std::popcount(block[0] & ((1u << state) - 1))];
        };
        bool upgrade = level != 0;
        if (upgrade) {
            uint32_t minFilter = valueOf(D3DSAMP_MINFILTER), mipFilter = valueOf(D3DSAMP_MIPFILTER), maxAniso = valueOf(D3DSAMP_MAXANISOTROPY);
            // Samplers that ask for point filtering or no mipmaps keep their look, and so does one
            // that already asks for more anisotropy than the level. A state the block leaves out
            // reads as all ones and does not prevent the upgrade.
            if (minFilter == D3DTEXF_POINT || mipFilter == D3DTEXF_NONE || mipFilter == D3DTEXF_POINT || (maxAniso != (unsigned)-1 && maxAniso > level))
                upgrade = false;
        }
        prog[1 + i] = uint32_t(prog.size());
        if (!upgrade) {
            prog.insert(prog.end(), block.begin(), block.end());
            continue;
        }
        // The three filter states are added even where the block lacks them. An empty block at
        // level 8 becomes 0x4C0, 3, 2, 8: the mask, then anisotropic minification, linear mipmaps
        // and the maximum anisotropy.
        uint32_t mask = block[0] | UPGRADE;
        prog.push_back(mask);
        // Bits are taken from lowest to highest because the values must follow in the order the
        // mask implies. valueOf is reached only for states that the original block names, so it
        // cannot return all ones for a missing one.
        for (uint32_t rest = mask; rest; rest &= rest - 1) {
            unsigned state = unsigned(std::countr_zero(rest));
            uint32_t v = state == D3DSAMP_MINFILTER ? uint32_t(D3DTEXF_ANISOTROPIC) : state == D3DSAMP_MIPFILTER ? uint32_t(D3DTEXF_LINEAR)
                : state == D3DSAMP_MAXANISOTROPY                                                                 ? level
                                                                                                                 : valueOf(state);
            prog.push_back(v);
        }
    }
}

// Returns 1 with the pass's state applied and out filled, or 0 when the index is out of range or
// the pixel shader cannot be had; in both failures out is left untouched.
int DxProgramShader::ApplyPass(unsigned index, DxPassInfo * out) {
    if (index >= m_passes.size())
        return 0;
    ASSERT(m_data);
    ASSERT(m_technique != (unsigned)-1);
    const uint8_t * technique = Technique(m_technique);
    ASSERT(index < Record(technique, TECHNIQUE_BYTES).At<uint32_t>(16));
    const uint8_t * pass = Pass(technique, index);
    DxPassRecord & r = m_passes[index];

    const DxConstMap * map = nullptr;
    IDirect3DPixelShader9 * ps = IDxShaderCacheGetPixelShader(IDxShaderCacheOf(m_context), r.pixelShaderId, &map);
    if (!ps) {
        // Without its pixel shader the pass would draw something else: its
        // draws are skipped.
        if (!r.pixelRefusedLogged)
            LogMsg(2, "Pixel shader of program %u pass %u refused; its draws are skipped.", m_programId, index);
        r.pixelRefusedLogged = true;
        return 0;
    }

    const RecordReader record = Record(pass, PASS_BYTES);
    uint32_t samplers = record.At<uint32_t>(16);
    uint32_t coords = record.At<uint32_t>(32);
    uint32_t passFlags = record.At<uint32_t>(48);
    // The pointers given out refer to the cached shader's map and to this shader's record, so they
    // are not the caller's to free and must not outlive them. The constant count is half the map's
    // size, two entries to a constant.
    out->constants = map->data();
    out->constantCount = unsigned(map->size() / 2);
    out->samplerCount = samplers;
    out->layers = r.layers.data();
    out->texCoordCount = coords;
    out->texGen = r.texGen.data();
    out->texSources = r.textures.data();
    out->passFlags = passFlags;

    // Two zero masks name no state. A pass without a render block still makes the call with them
    // instead of skipping it.
    static const uint32_t s_emptyRender[2] = { 0, 0 };
    if (!r.renderStates.empty()) {
        IDxShaderApplyRenderStates(m_context, unsigned(r.renderStates.size()), r.renderStates.data());
    } else {
        IDxShaderApplyRenderStates(m_context, 2, s_emptyRender);
    }
    // Set after the block, so the cull mode worked out at load time is the last one given for the
    // pass.
    IDxShaderSetRenderState(m_context, D3DRS_CULLMODE, r.cullMode);

    static const uint32_t s_projected[2] = { 1u << D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED };
    static const uint32_t s_emptyStage[1] = { 0 };
    for (uint32_t i = 0; i < samplers; ++i) {
        // All ones also has bit 0x100 set, so it is excluded before the bit is tested. A pass may
        // have fewer coordinates than samplers, hence the test of i against coords first.
        bool projected = i < coords && r.texGen[i] != (unsigned)-1 && (r.texGen[i] & 0x100);
        if (projected)
            IDxShaderApplyStageStates(m_context, i, 2, s_projected);
        else
            IDxShaderApplyStageStates(m_context, i, 1, s_emptyStage);
    }
    for (uint32_t i = 0; i < samplers; ++i) {
        // The block's length is not stored; it is one mask word plus a value per set bit.
        const uint32_t * block = &r.samplerProgram[r.samplerProgram[1 + i]];
        IDxShaderApplySamplerStates(m_context, i, 1 + unsigned(std::popcount(block[0])), block);
    }

    // The context remembers the shader last set, and the device call is skipped when it is the
    // same. Code that sets a pixel shader elsewhere has to keep pixelShaderSet in step.
    if (ps != m_context->pixelShaderSet) {
        m_context->pixelShaderSet = ps;
        DX_CHECK(m_context->device->SetPixelShader(ps));
    }
    if (m_context->fogEnabled) {
        // The first matching flag wins, 0x80 before 0x100 before 0x200, replacing the context's
        // fog colour with black, grey or white for this pass. The value is compared with the
        // cached render state, so passes sharing a colour cost no device call.
        uint32_t fog = (passFlags & 0x80) ? 0 : (passFlags & 0x100) ? 0xFF7F7F7F
            : (passFlags & 0x200)                                   ? 0xFFFFFFFF
                                                                    : m_context->fogColorArgb;
        if (fog != m_context->renderStateValue[D3DRS_FOGCOLOR]) {
            m_context->renderStateValue[D3DRS_FOGCOLOR] = fog;
            m_context->device->SetRenderState(D3DRS_FOGCOLOR, fog);
        }
    }
    return 1;
}

// The index must be in range, which is only asserted. The texGen pointer refers to the pass record
// and lasts as long as the shader does.
void DxProgramShader::GetPassVertexInfo(unsigned passIndex, uint32_t * vertexShaderId, uint32_t * vertexFlags, unsigned * texGenCount, const uint32_t ** texGen) {
    ASSERT(passIndex < m_passes.size());
    ASSERT(m_technique != (unsigned)-1);
    ASSERT(passIndex < Record(Technique(m_technique), TECHNIQUE_BYTES).At<uint32_t>(16));
    const DxPassRecord & r = m_passes[passIndex];
    *vertexShaderId = r.vertexShaderId;
    *vertexFlags = r.vertexFlags;
    *texGenCount = unsigned(r.texGen.size());
    *texGen = r.texGen.data();
}

} // namespace

// Follows the same offsets as the loader, but through Bounds. The tables are checked in order of
// dependence: descriptors and shaders first, because passes refer to them by index.
bool IDxProgramShaderValidate (const void * chunkPtr) {
    const auto * chunk = static_cast<const uint8_t *>(chunkPtr);
    const RecordReader header = Record(chunk, CHUNK_HEADER);
    // The stored size leaves out the first 8 bytes, so 24 is the smallest accepted value. The sum
    // is taken in 64 bits, as 0xFFFFFFFF would otherwise wrap to 7.
    uint64_t size = uint64_t(header.At<uint32_t>(4)) + 8;
    // The upper limit keeps each table below 2^29 entries, so the 32-bit products 4 * index used
    // to step through tables cannot wrap.
    if (size < CHUNK_HEADER || size > 0x7FFFFFFF)
        return false;
    Bounds b{ chunk, chunk + size };
    uint32_t descriptorCount = header.At<uint32_t>(8);
    uint32_t shaderCount = header.At<uint32_t>(16);
    uint32_t techniqueCount = header.At<uint32_t>(24);
    const uint8_t * descriptors = b.At(chunk + 12, 4 * uint64_t(descriptorCount));
    // With no shaders the offset is ignored and the chunk's start serves merely as a non-null
    // value. It is never used as a table, since every pass then fails the pixel index test.
    const uint8_t * shaders = shaderCount ? b.At(chunk + 20, 4 * uint64_t(shaderCount)) : chunk;
    const uint8_t * techniques = b.At(chunk + 28, 4 * uint64_t(techniqueCount));
    if (!descriptors || !shaders || !techniques)
        return false;
    for (uint32_t i = 0; i < descriptorCount; ++i) {
        const uint8_t * desc = b.Item(descriptors, i, DESCRIPTOR_BYTES);
        if (!desc)
            return false;
        uint32_t words = Record(desc, DESCRIPTOR_BYTES).At<uint32_t>(4);
        if (words) {
            const uint8_t * block = b.At(desc + 8, 4 * uint64_t(words));
            if (!block || !BlockUsable(block, words, 1))
                return false;
        }
    }
    for (uint32_t i = 0; i < shaderCount; ++i) {
        const uint8_t * binary = b.Item(shaders, i, sizeof(DxShaderBinary));
        // The check is told how many bytes remain up to the chunk's end. It has to pass for all
        // binaries before the pass loop calls ShaderIsPixel on them.
        if (!binary || !IDxShaderBinaryCheck(binary, uint32_t(b.end - binary)))
            return false;
    }
    for (uint32_t t = 0; t < techniqueCount; ++t) {
        const uint8_t * tech = b.Item(techniques, t, TECHNIQUE_BYTES);
        if (!tech)
            return false;
        const RecordReader technique = Record(tech, TECHNIQUE_BYTES);
        if (technique.At<uint32_t>(0) != AMAT_DATA_CHUNK_TECHNIQUE)
            return false;
        const uint8_t * name = b.At(tech + 8, 1);
        // The terminator must be found before the chunk ends. An empty name passes here and lands
        // in the constructor's default case.
        if (!name || !memchr(name, 0, size_t(b.end - name)))
            return false;
        uint32_t passCount = technique.At<uint32_t>(16);
        const uint8_t * passes = b.At(tech + 20, 4 * uint64_t(passCount));
        if (!passes)
            return false;
        for (uint32_t p = 0; p < passCount; ++p) {
            const uint8_t * pass = b.Item(passes, p, PASS_BYTES);
            if (!pass)
                return false;
            const RecordReader record = Record(pass, PASS_BYTES);
            if (record.At<uint32_t>(0) != AMAT_DATA_CHUNK_PASS)
                return false;
            uint32_t words = record.At<uint32_t>(8);
            if (words) {
                const uint8_t * block = b.At(pass + 12, 4 * uint64_t(words));
                if (!block || !BlockUsable(block, words, 2))
                    return false;
            }
            uint32_t samplers = record.At<uint32_t>(16);
            // Samplers are used directly as stage numbers in ApplyPass, so the count is limited
            // here.
            if (samplers > SHADER_MAX_STAGES)
                return false;
            if (samplers) {
                const uint8_t * indices = b.At(pass + 20, 4 * uint64_t(samplers));
                if (!indices)
                    return false;
                for (uint32_t k = 0; k < samplers; ++k) {
                    if (Record(indices, 4 * uint64_t(samplers)).At<uint32_t>(4 * k) >= descriptorCount)
                        return false;
                }
            }
            uint32_t pixel = record.At<uint32_t>(24);
            // The range test comes first because the table has no entry to look at beyond
            // shaderCount. Item cannot return null here, as the loop over the shaders has already
            // accepted each entry.
            if (pixel >= shaderCount || !ShaderIsPixel(b.Item(shaders, pixel, sizeof(DxShaderBinary))))
                return false;
            uint32_t vertex = record.At<uint32_t>(28);
            // An index past the table means no vertex shader and is accepted; one inside the table
            // must not name a pixel shader.
            if (vertex < shaderCount && ShaderIsPixel(b.Item(shaders, vertex, sizeof(DxShaderBinary))))
                return false;
            uint32_t coords = record.At<uint32_t>(32);
            if (coords > SHADER_MAX_TEXCOORDS)
                return false;
            if (coords && (!b.At(pass + 36, 4 * uint64_t(coords)) || !b.At(pass + 40, 4 * uint64_t(coords))))
                return false;
        }
    }
    return true;
}

DxShader * IDxProgramShaderCreate (DxContext * context, uint32_t programId) {
    ASSERT(programId < context->shaderArray.size());
    // An object is returned even when no technique could be loaded, so callers need IsValid to
    // tell.
    return new DxProgramShader(context, programId);
}

uint32_t IDxProgramShaderGetTechnique (const DxShader * shader) {
    // The cast is unchecked: the shader must come from IDxProgramShaderCreate. An invalid shader
    // gives all ones.
    return static_cast<const DxProgramShader *>(shader)->m_technique;
}

const std::vector<uint32_t> * IDxProgramShaderGetSamplerProgram (const DxShader * shader, unsigned pass) {
    const auto * program = static_cast<const DxProgramShader *>(shader);
    // Null for a pass out of range, but an empty vector for a pass without samplers. The pointer
    // refers to the shader's own record.
    return pass < program->m_passes.size() ? &program->m_passes[pass].samplerProgram : nullptr;
}
