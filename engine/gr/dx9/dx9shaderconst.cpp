// Built-in constant names, the constant register caches, the light table
// and the binding of a pass's vertex shader.
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cstring>

namespace {

// Pairs a built-in constant's name with its id, which also indexes arrays of
// DX_CONST_BUILTIN_COUNT entries such as the register list filled by IDxShaderBindVertexShader.
struct ConstantName {
    const char * name;
    uint32_t id;
};

// Sorted by name, byte-wise with signed characters.
const ConstantName s_constantNames[] = {
    { "grBones", 53 },
    { "grCameraPosition", 47 },
    { "grHazeColor", 50 },
    { "grHazeHeight", 51 },
    { "grHazeParams", 52 },
    { "grLightAmbient", 6 },
    { "grLightDirDiffuse0", 7 },
    { "grLightDirDiffuse1", 8 },
    { "grLightDirDiffuse2", 9 },
    { "grLightDirDiffuse3", 10 },
    { "grLightDirDiffuse4", 11 },
    { "grLightDirDiffuse5", 12 },
    { "grLightDirDiffuse6", 13 },
    { "grLightDirDiffuse7", 14 },
    { "grLightDirDir0", 15 },
    { "grLightDirDir1", 16 },
    { "grLightDirDir2", 17 },
    { "grLightDirDir3", 18 },
    { "grLightDirDir4", 19 },
    { "grLightDirDir5", 20 },
    { "grLightDirDir6", 21 },
    { "grLightDirDir7", 22 },
    { "grLightPtDiffuse0", 23 },
    { "grLightPtDiffuse1", 24 },
    { "grLightPtDiffuse2", 25 },
    { "grLightPtDiffuse3", 26 },
    { "grLightPtDiffuse4", 27 },
    { "grLightPtDiffuse5", 28 },
    { "grLightPtDiffuse6", 29 },
    { "grLightPtDiffuse7", 30 },
    { "grLightPtPos0", 31 },
    { "grLightPtPos1", 32 },
    { "grLightPtPos2", 33 },
    { "grLightPtPos3", 34 },
    { "grLightPtPos4", 35 },
    { "grLightPtPos5", 36 },
    { "grLightPtPos6", 37 },
    { "grLightPtPos7", 38 },
    { "grModelColor", 48 },
    { "grProjection", 0 },
    { "grTexTrans0", 39 },
    { "grTexTrans1", 40 },
    { "grTexTrans2", 41 },
    { "grTexTrans3", 42 },
    { "grTexTrans4", 43 },
    { "grTexTrans5", 44 },
    { "grTexTrans6", 45 },
    { "grTexTrans7", 46 },
    { "grTime", 49 },
    { "grView", 1 },
    { "grViewProj", 2 },
    { "grWorld", 3 },
    { "grWorldView", 4 },
    { "grWorldViewProj", 5 },
};
// The binary search takes DX_CONST_BUILTIN_COUNT as the table's length, so a mismatch would make
// it read past the end or miss the last names.
static_assert(sizeof(s_constantNames) / sizeof(s_constantNames[0]) == DX_CONST_BUILTIN_COUNT);

// Has to order names exactly as the table is sorted. A byte of 0x80 or above is negative here and
// sorts before the letters, and a name that is a prefix of another comes first, as grView before
// grViewProj.
int CompareSigned (const char a[], const char b[]) {
    for (;; ++a, ++b) {
        auto ca = (signed char)*a, cb = (signed char)*b;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

// Compares bit patterns over whole registers of 16 bytes: 0.0 and -0.0 differ, while a NaN with
// unchanged bits counts as the same. For more than one register it reads on into the rows after a
// and b.
bool SameWords (const float a[4], const float b[4], unsigned registers) {
    return !memcmp(a, b, registers * 16);
}

// Compares by value: 0.0 equals -0.0, and a NaN is unequal even to itself, so a vector holding one
// is sent again on each call.
bool SameFloats (const float a[4], const float b[4]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

} // namespace

// Returns the id, or DX_CONST_BUILTIN_COUNT when the name is not built in; callers must test for
// that value before indexing with it.
uint32_t IDxShaderFindConstant (const char name[]) {
    if (name[0] != 'g' || name[1] != 'r')
        return DX_CONST_BUILTIN_COUNT;
    // The range is half open. With 54 names the first probe is entry 27, grLightPtDiffuse5, and
    // six probes at most settle a name.
    unsigned lo = 0, hi = DX_CONST_BUILTIN_COUNT;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        int c = CompareSigned(name, s_constantNames[mid].name);
        if (!c)
            return s_constantNames[mid].id;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return DX_CONST_BUILTIN_COUNT;
}

// The cache must mirror the device: a register changed without updating it would make a later,
// equal-looking value be dropped. Registers beyond the cache are sent unconditionally.
void IDxShaderSetPixelConstant (DxContext * context, unsigned reg, const float value[4]) {
    if (reg >= SHADER_MAX_PS_CONST) {
        context->device->SetPixelShaderConstantF(reg, value, 1);
        return;
    }
    if (SameFloats(context->pixelConstCache[reg], value))
        return;
    memcpy(context->pixelConstCache[reg], value, 16);
    context->device->SetPixelShaderConstantF(reg, value, 1);
}

void IDxShaderSetVertexConstant (DxContext * context, unsigned reg, const float value[4]) {
    if (reg >= SHADER_MAX_VS_CONST) {
        context->device->SetVertexShaderConstantF(reg, value, 1);
        return;
    }
    if (SameWords(context->vertexConstCache[reg], value, 1))
        return;
    memcpy(context->vertexConstCache[reg], value, 16);
    context->device->SetVertexShaderConstantF(reg, value, 1);
}

// countFirst holds the count in its high half and the first register in its low half, the form
// used by the words of a constant map. With 0x00040032 the run is c50 to c53: three rows go
// through the cache and the fourth is sent directly.
void IDxShaderSetVertexConstants (DxContext * context, uint32_t countFirst, const float values[][4]) {
    unsigned first = countFirst & 0xFFFF;
    unsigned count = countFirst >> 16;
    if (!count)
        return;
    // The registers the cache covers go through it; those of a run that
    // reaches past c52 are sent as they are.
    unsigned cached = first < SHADER_MAX_VS_CONST ? std::min(count, SHADER_MAX_VS_CONST - first) : 0;
    // One changed row sends the whole cached part of the run again, in a single call.
    if (cached && !SameWords(context->vertexConstCache[first], values[0], cached)) {
        memcpy(context->vertexConstCache[first], values[0], cached * 16);
        context->device->SetVertexShaderConstantF(first, values[0], cached);
    }
    if (count > cached)
        context->device->SetVertexShaderConstantF(first + cached, values[cached], count - cached);
}

// A command that is too short or names a slot outside the table is logged and leaves the light
// table untouched.
int IDxLightSet (DxContext * context, const DdiCmdSetLight & cmd) {
    if (cmd.byteSize < sizeof(DdiCmdSetLight) || cmd.slot >= DX_LIGHT_SLOTS) {
        LogMsg(2, "Light command for slot %u of %u bytes ignored", cmd.slot, cmd.byteSize);
        return DDI_ERROR;
    }
    DxLight & light = context->lights[cmd.slot];
    light.type = cmd.lightType;
    memcpy(light.vector, cmd.vector, sizeof(light.vector));
    // The first and third colour components change places, for both colours, and the fourth is
    // cleared.
    light.color[0] = cmd.color[2];
    light.color[1] = cmd.color[1];
    light.color[2] = cmd.color[0];
    light.color[3] = 0;
    light.secondColor[0] = cmd.secondaryColor[2];
    light.secondColor[1] = cmd.secondaryColor[1];
    light.secondColor[2] = cmd.secondaryColor[0];
    light.secondColor[3] = 0;
    // A farRange of 64 gives a scale of 0.5. The range itself is capped at 1e19, whose square,
    // 1e38, still fits a float.
    light.rangeScale = 32.0f / cmd.farRange;
    light.range = std::min(cmd.farRange, 1e19f);
    return DDI_OK;
}

// Returns false before touching registers or the selected state, so the caller must not read
// registers then. On success registers holds, per built-in id, the packed count and first
// register, or 0xFFFFFFFF if the shader does not use it.
bool IDxShaderBindVertexShader (DxContext * context, uint32_t shaderId, uint32_t drawFlags, unsigned pass, uint32_t fvf, unsigned dirLightCount, unsigned pointLightCount, const void * materialConstants, unsigned materialConstantCount, uint32_t registers[DX_CONST_BUILTIN_COUNT]) {
    ASSERT(shaderId < context->shaderArray.size());
    DxShader * shader = context->shaderArray[shaderId];
    ASSERT(shader);
    uint32_t vertexShaderId, vertexFlags;
    unsigned texGenCount;
    const uint32_t * texGen;
    shader->GetPassVertexInfo(pass, &vertexShaderId, &vertexFlags, &texGenCount, &texGen);
    if (drawFlags & 0x800)
        vertexFlags |= 8;
    uint32_t hazeMode = (!context->fogEnabled || (drawFlags & 0x100)) ? DX_HAZE_NONE : context->hazeEnabled ? DX_HAZE_HEIGHT
                                                                                                            : DX_HAZE_DEPTH;
    // The key has the directional count in bits 0-2, the point count in bits 3-5, the haze mode
    // above them and the vertex flags from bit 8. Flags 1 with two directional lights, one point
    // light and no haze bits set give 0x10A.
    uint32_t flags = vertexFlags << 8 | hazeMode << DX_VSKEY_HAZE_SHIFT | (pointLightCount & 7) << 3 | (dirLightCount & 7);
    // Texture-stage programs give at most six words; a compiled pass at
    // most seven.
    ASSERT(texGenCount < 8);
    const DxConstMap * map = nullptr;
    IDirect3DVertexShader9 * vs = IDxShaderCacheGetVertexShader(IDxShaderCacheOf(context), &map, vertexShaderId, flags, fvf, texGenCount, texGen, context->maxHardwareBones);
    // Shaders and binaries come from files: a key that Direct3D refused
    // even at its simplest was logged once by the cache, and its draws are
    // skipped.
    if (!vs)
        return false;
    DxSelected & selected = context->selected;
    // Shader and vertex format are tracked apart, since two shaders may share a format and either
    // can change alone.
    if (vs != selected.vertexShader) {
        selected.vertexShader = vs;
        DX_CHECK(context->device->SetVertexShader(vs));
    }
    if (fvf != selected.fvf) {
        IDxFvfSetDevice(context, fvf);
        selected.fvf = fvf;
    }
    for (unsigned i = 0; i < DX_CONST_BUILTIN_COUNT; ++i)
        registers[i] = 0xFFFFFFFF;
    // The device's constants are asked for at the first register that may
    // take one: most draws' maps name built-in registers only.
    unsigned deviceCount = 0;
    const uint32_t(*deviceVectors)[4] = nullptr;
    bool deviceRead = false;
    const auto * material = static_cast<const DxMaterialConstant *>(materialConstants);
    // The map is a flat list of pairs: an id, then count << 16 | first register.
    for (size_t i = 0; i + 1 < map->size(); i += 2) {
        uint32_t id = (*map)[i];
        uint32_t word = (*map)[i + 1];
        // Built-in values are not uploaded here; their registers are only reported to the caller.
        if (id < DX_CONST_BUILTIN_COUNT) {
            registers[id] = word;
            continue;
        }
        uint32_t user = id - DX_CONST_BUILTIN_COUNT;
        const float * value = nullptr;
        // The search needs the material constants in ascending id order. A material's value takes
        // precedence over the device's constant of the same number.
        const DxMaterialConstant * found = std::lower_bound(material, material + materialConstantCount, user, [] (const DxMaterialConstant & m, uint32_t u) { return m.id < u; });
        if (found != material + materialConstantCount && found->id == user) {
            value = found->value;
        } else {
            if (!deviceRead) {
                IDxCore().DdiDeviceGetShaderConstants(context->deviceSlot, &deviceCount, &deviceVectors);
                deviceRead = true;
            }
            if (user < deviceCount)
                value = reinterpret_cast<const float *>(deviceVectors[user]);
        }
        // With no value from either source the register keeps what it held before.
        if (!value)
            continue;
        unsigned reg = word & 0xFFFF;
        if (reg >= SHADER_MAX_VS_CONST) {
            context->device->SetVertexShaderConstantF(reg, value, 1);
        } else if (!SameFloats(context->vertexConstCache[reg], value)) {
            memcpy(context->vertexConstCache[reg], value, 16);
            context->device->SetVertexShaderConstantF(reg, value, 1);
        }
    }
    return true;
}
