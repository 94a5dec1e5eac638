// Render, sampler and texture-stage state blocks through the context's
// cache of what the device holds, and the context's array of material
// shaders.
#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Render states whose defaults the blocks may reset; every other is NODEF.
struct StateDefault {
    unsigned index;
    uint32_t value;
};
// An index missing from this list reads as NODEF, and resetting such a state ends in FATAL. A
// state that blocks set and later leave out therefore needs a row here.
constexpr StateDefault RENDER_DEFAULTS[] = {
    { D3DRS_FILLMODE, D3DFILL_SOLID },
    { D3DRS_ALPHATESTENABLE, 0 },
    { D3DRS_SRCBLEND, D3DBLEND_ONE },
    { D3DRS_DESTBLEND, D3DBLEND_ZERO },
    { D3DRS_CULLMODE, D3DCULL_CCW },
    { D3DRS_ALPHAREF, 0 },
    { D3DRS_ALPHAFUNC, D3DCMP_ALWAYS },
    { D3DRS_ALPHABLENDENABLE, 0 },
    { D3DRS_FOGCOLOR, 0 },
    { D3DRS_STENCILPASS, D3DSTENCILOP_KEEP },
    { D3DRS_STENCILFUNC, D3DCMP_ALWAYS },
};
// These defaults hold for every sampler alike, so unlike the stage defaults they need no second
// column.
constexpr StateDefault SAMPLER_DEFAULTS[] = {
    { D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP },
    { D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP },
    { D3DSAMP_MAGFILTER, D3DTEXF_POINT },
    { D3DSAMP_MINFILTER, D3DTEXF_POINT },
    { D3DSAMP_MIPFILTER, D3DTEXF_NONE },
    { D3DSAMP_MIPMAPLODBIAS, 0 },
    { D3DSAMP_MAXANISOTROPY, 1 },
};
// Stage 0, then every other stage.
struct StageDefault {
    unsigned index;
    uint32_t stage0;
    // NODEF for the coordinate index, since that default differs from stage to stage;
    // StageDefaultRaw works it out.
    uint32_t other;
};
// Stage 0 modulates by default and the later stages are disabled, so resetting a later stage's
// colour operation switches that stage off.
constexpr StageDefault STAGE_DEFAULTS[] = {
    { D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_DISABLE },
    { D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE },
    { D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_CURRENT },
    { D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_DISABLE },
    { D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE },
    { D3DTSS_ALPHAARG2, D3DTA_CURRENT, D3DTA_CURRENT },
    { D3DTSS_BUMPENVMAT00, 0, 0 },
    { D3DTSS_BUMPENVMAT01, 0, 0 },
    { D3DTSS_BUMPENVMAT10, 0, 0 },
    { D3DTSS_BUMPENVMAT11, 0, 0 },
    { D3DTSS_TEXCOORDINDEX, 0, NODEF },
    { D3DTSS_TEXTURETRANSFORMFLAGS, 0, 0 },
};

// The default of every state, NODEF where a state has none.
constexpr std::array<uint32_t, SHADER_RS_COUNT> s_renderStateDefault = [] {
    std::array<uint32_t, SHADER_RS_COUNT> table{};
    // The fill has to come before the rows are copied in. Zero is a real default, as for
    // D3DRS_ALPHAREF, so a zeroed entry could not stand for "no default".
    table.fill(NODEF);
    for (const StateDefault & d : RENDER_DEFAULTS)
        table[d.index] = d.value;
    return table;
}();
// Built at compile time like the render table, so a row with an index past the array stops the
// build.
constexpr std::array<uint32_t, SHADER_SAMPLER_STATE_COUNT> s_samplerStateDefault = [] {
    std::array<uint32_t, SHADER_SAMPLER_STATE_COUNT> table{};
    table.fill(NODEF);
    for (const StateDefault & d : SAMPLER_DEFAULTS)
        table[d.index] = d.value;
    return table;
}();
// Stage 0, then every other stage.
constexpr std::array<std::array<uint32_t, 2>, SHADER_TSS_COUNT> s_stageStateDefault = [] {
    std::array<std::array<uint32_t, 2>, SHADER_TSS_COUNT> table{};
    for (auto & t : table)
        t = { NODEF, NODEF };
    for (const StageDefault & d : STAGE_DEFAULTS)
        table[d.index] = { d.stage0, d.other };
    return table;
}();

// The caller checks index against SHADER_TSS_COUNT; nothing is checked here. Any stage above 0
// shares the second column, except that its coordinate index defaults to its own number: stage 2
// answers 2.
uint32_t StageDefaultRaw (unsigned stage, unsigned index) {
    if (index == D3DTSS_TEXCOORDINDEX && stage)
        return stage;
    return s_stageStateDefault[index][stage ? 1 : 0];
}

unsigned Bits (uint32_t mask) {
    return unsigned(std::popcount(mask));
}

// Resets what the context holds but the block omits, then sends the
// block's values that differ from the cache; answers the word after it.
template <class FDefault, class FSet>
const uint32_t * ApplyOneMask (uint32_t * contextMask, uint32_t * values, const uint32_t * block, FDefault defaultOf, FSet set) {
    // The first word of a block is a mask of states, followed by one value per set bit, lowest bit
    // first. A mask with bits 1 and 11 set is thus followed by the value of state 1 and then that
    // of state 11.
    uint32_t mask = block[0];
    // With bits 1 and 11 held and a block naming just bit 1, the reset word has only bit 11 left.
    // Each turn handles the lowest set bit, and reset &= reset - 1 then drops it.
    for (uint32_t reset = *contextMask & ~mask; reset; reset &= reset - 1) {
        unsigned state = unsigned(std::countr_zero(reset));
        set(state, defaultOf(state));
    }
    const uint32_t * value = block + 1;
    for (uint32_t m = mask; m; m &= m - 1) {
        unsigned state = unsigned(std::countr_zero(m));
        uint32_t v = *value++;
        // The mask bit is tested first because a reset leaves the old number in values; without
        // its bit that number means nothing. A state not held is sent even when the block gives it
        // its default value.
        if (!(*contextMask & (1u << state)) || values[state] != v) {
            set(state, v);
            values[state] = v;
        }
    }
    *contextMask = mask;
    return value;
}

} // namespace

// The three Or lookups answer NODEF for an unknown index or a state without a default, so callers
// can probe with them. The Get lookups further down treat both cases as errors.
uint32_t IDxShaderRenderStateDefaultOr (unsigned index) {
    return index < SHADER_RS_COUNT ? s_renderStateDefault[index] : NODEF;
}

uint32_t IDxShaderSamplerStateDefaultOr (unsigned index) {
    return index < SHADER_SAMPLER_STATE_COUNT ? s_samplerStateDefault[index] : NODEF;
}

uint32_t IDxShaderStageStateDefaultOr (unsigned stage, unsigned index) {
    return index < SHADER_TSS_COUNT ? StageDefaultRaw(stage, index) : NODEF;
}

uint32_t IDxShaderGetRenderStateDefault (unsigned index) {
    ASSERT(index < SHADER_RS_COUNT);
    uint32_t result = s_renderStateDefault[index];
    // A reset needs a real value to send. NODEF means that the state was held by the context and
    // then left out of a block, though nothing says what to put back.
    if (result == NODEF) {
        LogMsg(2, "index %u", index);
        FATAL("result != NODEF");
    }
    return result;
}

uint32_t IDxShaderGetSamplerStateDefault (unsigned index) {
    ASSERT(index < SHADER_SAMPLER_STATE_COUNT);
    uint32_t result = s_samplerStateDefault[index];
    if (result == NODEF)
        FATAL("result != NODEF");
    return result;
}

uint32_t IDxShaderGetStageStateDefault (unsigned stage, unsigned index) {
    ASSERT(index < SHADER_TSS_COUNT);
    uint32_t result = StageDefaultRaw(stage, index);
    if (result == NODEF)
        FATAL("result != NODEF");
    return result;
}

void IDxShaderSetRenderState (DxContext * context, unsigned state, uint32_t value) {
    ASSERT(state < SHADER_RS_COUNT);
    // The mask has 32 states to a word: state 55 is word 1, bit 23.
    uint32_t & word = context->renderStateMask[state >> 5];
    uint32_t bit = 1u << (state & 31);
    uint32_t defaultValue = s_renderStateDefault[state];
    // A clear bit means that the device holds the default. For a state without one, current is
    // NODEF, so the first ordinary value is sent.
    uint32_t current = (word & bit) ? context->renderStateValue[state] : defaultValue;
    if (value == current)
        return;
    context->device->SetRenderState(D3DRENDERSTATETYPE(state), value);
    // Going back to the default drops the bit, so a later block that omits the state sends nothing
    // for it. With alpha test held at 1, setting 0 makes one device call and clears bit 15.
    if (value == defaultValue) {
        word &= ~bit;
    } else {
        word |= bit;
        context->renderStateValue[state] = value;
    }
}

// The block is two mask words, then the values of the first word's states, then those of the
// second's. { 1 << 19, 1 << 23, 2, 4 } has count 4 and sets state 19 to 2 and state 55 to 4. The
// result points just past the block, so blocks can be read one after another.
const uint32_t * IDxShaderApplyRenderStates (DxContext * context, unsigned count, const uint32_t * block) {
    ASSERT(count >= 2);
    ASSERT(count == 2 + Bits(block[0]) + Bits(block[1]));
    IDirect3DDevice9 * device = context->device;
    // Every reset of both words comes before the values, as the block
    // names the whole render state.
    for (unsigned w = 0; w < 2; ++w) {
        // A state without a default ends in FATAL here, so once it is held each following block
        // has to name it.
        for (uint32_t reset = context->renderStateMask[w] & ~block[w]; reset; reset &= reset - 1) {
            unsigned state = 32 * w + unsigned(std::countr_zero(reset));
            DX_CHECK(device->SetRenderState(D3DRENDERSTATETYPE(state), IDxShaderGetRenderStateDefault(state)));
        }
    }
    // This pointer runs on across both mask words and must not be restarted for the second.
    const uint32_t * value = block + 2;
    for (unsigned w = 0; w < 2; ++w) {
        for (uint32_t m = block[w]; m; m &= m - 1) {
            unsigned state = 32 * w + unsigned(std::countr_zero(m));
            uint32_t v = *value++;
            if (!(context->renderStateMask[w] & (1u << (state & 31))) || context->renderStateValue[state] != v) {
                DX_CHECK(device->SetRenderState(D3DRENDERSTATETYPE(state), v));
                context->renderStateValue[state] = v;
            }
        }
        // The mask is replaced only after the loop, because the comparisons above still need to
        // know what was held before this block.
        context->renderStateMask[w] = block[w];
    }
    ASSERT(value == block + count);
    return value;
}

const uint32_t * IDxShaderApplySamplerStates (DxContext * context, unsigned sampler, unsigned count, const uint32_t * block) {
    ASSERT(sampler < SHADER_MAX_STAGES);
    ASSERT(count >= 1);
    ASSERT(count == 1 + Bits(block[0]));
    IDirect3DDevice9 * device = context->device;
    // The sampler's own mask and value row are handed over, so each sampler is compared and reset
    // apart from the others.
    const uint32_t * end = ApplyOneMask(
        &context->samplerStateMask[sampler], context->samplerStateValue[sampler], block, [] (unsigned state) { return IDxShaderGetSamplerStateDefault(state); },
        [&] (unsigned state, uint32_t v) { DX_CHECK(device->SetSamplerState(sampler, D3DSAMPLERSTATETYPE(state), v)); });
    ASSERT(end == block + count);
    return end;
}

const uint32_t * IDxShaderApplyStageStates (DxContext * context, unsigned stage, unsigned count, const uint32_t * block) {
    ASSERT(stage < SHADER_MAX_STAGES);
    ASSERT(count >= 1);
    ASSERT(count == 1 + Bits(block[0]));
    IDirect3DDevice9 * device = context->device;
    // The default lookup captures the stage, because the colour and alpha operations and the
    // coordinate index fall back to different values on different stages.
    const uint32_t * end = ApplyOneMask(
        &context->stageStateMask[stage], context->stageStateValue[stage], block, [&] (unsigned state) { return IDxShaderGetStageStateDefault(stage, state); },
        [&] (unsigned state, uint32_t v) { DX_CHECK(device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), v)); });
    ASSERT(end == block + count);
    return end;
}

void IDxShaderResetStates (DxContext * context) {
    // Clearing the masks declares that the device holds the defaults; the calls below make that
    // so. Sampler and stage values can stay as they are, since they are read only where a mask bit
    // is set.
    context->renderStateMask[0] = context->renderStateMask[1] = 0;
    std::fill(std::begin(context->samplerStateMask), std::end(context->samplerStateMask), 0u);
    std::fill(std::begin(context->stageStateMask), std::end(context->stageStateMask), 0u);
    std::fill(std::begin(context->renderStateValue), std::end(context->renderStateValue), 0u);
    IDirect3DDevice9 * device = context->device;
    // Without a device just the cached state is cleared.
    if (!device)
        return;
    // The shader cache is made once, on the first reset with a device, and later resets keep it
    // until IDxShaderDestroyAll.
    if (!context->shaderCache)
        context->shaderCache = IDxShaderCacheCreate(device);
    // States without a default are skipped, so the device keeps whatever it has for them.
    for (unsigned state = 0; state < SHADER_RS_COUNT; ++state)
        if (s_renderStateDefault[state] != NODEF)
            device->SetRenderState(D3DRENDERSTATETYPE(state), s_renderStateDefault[state]);
    for (unsigned stage = 0; stage < 8; ++stage) {
        for (unsigned state = 0; state < SHADER_SAMPLER_STATE_COUNT; ++state)
            if (s_samplerStateDefault[state] != NODEF)
                device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(state), s_samplerStateDefault[state]);
        for (unsigned state = 0; state < SHADER_TSS_COUNT; ++state) {
            // Past stage 0 the coordinate index is not sent. The cleared mask stands for the
            // stage's own number, which is also what Direct3D 9 starts with.
            uint32_t value = state == D3DTSS_TEXCOORDINDEX && stage ? NODEF : StageDefaultRaw(stage, state);
            if (value != NODEF)
                device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), value);
        }
    }
    // The constants are sent from the context's copies, from register 0 up, so that device and
    // copies agree again.
    device->SetPixelShaderConstantF(0, context->pixelConstCache[0], SHADER_MAX_PS_CONST);
    device->SetVertexShaderConstantF(0, context->vertexConstCache[0], SHADER_MAX_VS_CONST);
}

void IDxShaderApplyOverlayStates (DxContext * context) {
    // Texture-stage states take effect only with no pixel shader bound. The cached pointer is
    // cleared too, or the context would go on naming a shader the device has let go.
    if (context->pixelShaderSet) {
        context->pixelShaderSet = nullptr;
        context->device->SetPixelShader(nullptr);
    }
    // Values stand in rising order of state number, as the apply functions read them. Every held
    // render state not named here, such as the cull mode, goes back to its default.
    static const uint32_t s_render[] = { (1u << D3DRS_SRCBLEND) | (1u << D3DRS_DESTBLEND) | (1u << D3DRS_ALPHABLENDENABLE), 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1 };
    // Bits 5 and 6, the magnification and minification filters.
    static const uint32_t s_sampler[] = { 0x60, D3DTEXF_POINT, D3DTEXF_POINT };
    // Bits 1 to 5, from the colour operation to the first alpha argument. The second alpha
    // argument is left to its default, D3DTA_CURRENT, which on stage 0 means the diffuse colour,
    // so alpha is modulated by diffuse as colour is.
    static const uint32_t s_stage[] = { 0x3e, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE };
    IDxShaderApplyRenderStates(context, std::size(s_render), s_render);
    IDxShaderApplySamplerStates(context, 0, std::size(s_sampler), s_sampler);
    IDxShaderApplyStageStates(context, 0, std::size(s_stage), s_stage);
}

// ---------------------------------------------------------------------------
// The shader array

DxShader::DxShader(DxContext * context, uint32_t shaderId)
    : m_context(context), m_shaderId(shaderId) {
    // The array must already reach this id; IDxShaderGet grows it before anything is built. The
    // slot is overwritten unseen, so it has to be empty, or the earlier shader would fail the
    // check in its destructor.
    ASSERT(shaderId < context->shaderArray.size());
    context->shaderArray[shaderId] = this;
    context->shaderList.push_back(this);
}

DxShader::~DxShader() {
    ASSERT(m_context->shaderArray[m_shaderId] == this);
    // Emptying the slot here lets a plain delete suffice everywhere: IDxShaderGet sees a null slot
    // and builds the id anew.
    m_context->shaderArray[m_shaderId] = nullptr;
    auto & list = m_context->shaderList;
    list.erase(std::find(list.begin(), list.end(), this));
}

// Finds the shader of an id or builds it on first use. Constructors enter the shader into the
// array, so the result is read from the slot.
DxShader * IDxShaderGet (DxContext * context, uint32_t shaderId) {
    if (context->shaderArray.size() < size_t(shaderId) + 1)
        context->shaderArray.resize(size_t(shaderId) + 1, nullptr);
    if (DxShader * shader = context->shaderArray[shaderId])
        return shader;
    if (IDxCore().DdiProgramGetType(shaderId)) {
        DxShader * program = IDxProgramShaderCreate(context, shaderId);
        // A program shader without passes is dropped, and its destructor empties the slot. The
        // test below then falls through to a stage shader for the same id.
        if (!program->GetPassCount())
            delete program;
        ASSERT(!context->shaderArray[shaderId] || context->shaderArray[shaderId]->GetPassCount());
    }
    if (!context->shaderArray[shaderId])
        IDxStageShaderCreate(context, shaderId);
    DxShader * shader = context->shaderArray[shaderId];
    ASSERT(shader);
    return shader;
}

int IDxShaderBeginPass (DxContext * context, uint32_t shaderId, unsigned pass, DxPassInfo * out, bool * isLastPass) {
    DxShader * shader = IDxShaderGet(context, shaderId);
    unsigned count = shader->GetPassCount();
    // This also covers a shader that has no passes at all. isLastPass is left unwritten in that
    // case, so callers must look at the result first.
    if (pass >= count)
        return 0;
    *isLastPass = pass + 1 == count;
    return shader->ApplyPass(pass, out);
}

void IDxShaderFree (DxContext * context, uint32_t shaderId) {
    // An id never built, or past the end of the array, is accepted and does nothing. The array
    // keeps its size.
    if (shaderId < context->shaderArray.size() && context->shaderArray[shaderId])
        delete context->shaderArray[shaderId];
    ASSERT(shaderId >= context->shaderArray.size() || context->shaderArray[shaderId] == nullptr);
}

int IDxShaderValidate (DxContext * context, const DdiCmdWord & cmd) {
    // Validating builds the shader if need be, so a later draw finds it ready.
    return IDxShaderGet(context, cmd.value)->IsValid() ? DDI_OK : DDI_NOT_AVAILABLE;
}

void IDxShaderDestroyAll (DxContext * context) {
    // Each delete takes the shader off the list in its destructor, which is what ends this loop.
    while (!context->shaderList.empty())
        delete context->shaderList.back();
    IDxShaderCacheDestroy(context->shaderCache);
    // With the pointer null, a later IDxShaderResetStates makes a new cache.
    context->shaderCache = nullptr;
}
