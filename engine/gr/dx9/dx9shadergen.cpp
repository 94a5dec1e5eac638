// The vertex-shader generator: a key becomes vs_1_1 token code. Inputs are
// declared, derived values (positions, normals, eye, half and light
// vectors in each space) are computed on first demand into temporaries
// that stay allocated, built-in constants get registers from c0 up in the
// order of first use (the bone matrices from c53), and float literals are
// packed four to a register after the last allocated one.
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cstring>

namespace {

// Marks a value that has no register yet. It cannot collide with a real operand, whose type and
// number leave bit 31 clear.
constexpr uint32_t NONE = 0xFFFFFFFF;
// Literals carry provisional register numbers from here up until IDxShaderGenPlaceLiterals knows
// where the real constants end. Real numbers therefore have to stay below 512 while code is
// emitted.
constexpr uint32_t CONST_FLOAT_OFFSET = 512;

// Register operands: type in bits 28-30, number in bits 0-10.
constexpr uint32_t REG_TEMP = 0x00000000;
constexpr uint32_t REG_INPUT = 0x10000000;
constexpr uint32_t REG_CONST = 0x20000000;
constexpr uint32_t REG_ADDR = 0x30000000;
constexpr uint32_t REG_OPOS = 0x40000000;
// Position and fog share one register type and differ by number, so the fog operand ends in 1.
constexpr uint32_t REG_OFOG = 0x40000001;
constexpr uint32_t REG_COLOR_OUT = 0x50000000;
constexpr uint32_t REG_TEX_OUT = 0x60000000;

// Direct3D shader instruction numbers. They are written bare, because version 1.1 instruction
// tokens carry no length field.
enum : uint32_t {
    OP_MOV = 1,
    OP_ADD = 2,
    OP_MAD = 4,
    OP_MUL = 5,
    OP_RCP = 6,
    OP_RSQ = 7,
    OP_DP3 = 8,
    OP_DP4 = 9,
    OP_MIN = 10,
    OP_MAX = 11,
    OP_SLT = 12,
    OP_M4X4 = 20,
    OP_M4X3 = 21,
    OP_M3X3 = 23,
    OP_DCL = 31,
    OP_DEF = 81,
};

// Write masks.
constexpr uint32_t X = 0x1, Y = 0x2, Z = 0x4, W = 0x8, XY = 0x3, XYZ = 0x7, ZW = 0xC, XYZW = 0xF;

// Swizzles, two bits per component, x in the lowest pair.
constexpr uint32_t SW_XYZW = 0xE4, SW_X = 0x00, SW_Y = 0x55, SW_Z = 0xAA, SW_W = 0xFF, SW_WYZX = 0x27;

// A source operand: register, swizzle, negation, relative to a0.x.
struct Src {
    uint32_t reg;
    uint32_t swizzle = SW_XYZW;
    bool negate = false;
    bool relative = false;
};

Src S (uint32_t reg, uint32_t swizzle = SW_XYZW) {
    return Src{ reg, swizzle, false, false };
}
// Toggles the sign, so negating an operand twice restores it.
Src Neg (Src s) {
    s.negate = !s.negate;
    return s;
}
// Replaces the swizzle instead of combining it with the old one, and keeps the negation.
// IDxShaderGenWorldToObject relies on this when it is handed a negated vector.
Src Swz (Src s, uint32_t swizzle) {
    s.swizzle = swizzle;
    return s;
}

// The register of each derived value, or NONE until it is first asked for. These registers are
// shared by later users and must not be freed by them; the light accumulators are the exception
// and are released when lighting ends.
struct Temps {
    uint32_t oPos = NONE;
    uint32_t eyeDirWorld = NONE;
    uint32_t halfAngleWorld = NONE;
    uint32_t lightAccum = NONE;
    uint32_t lightAccumDual = NONE;
    uint32_t posWorld = NONE;
    uint32_t posView = NONE;
    // These three name input registers, or temporaries when the vertex format packs the tangent
    // frame. IDxShaderGenEmitShader sets them before other code reads them.
    uint32_t normalIn = NONE;
    uint32_t tangentIn = NONE;
    uint32_t bitangentIn = NONE;
    uint32_t normalWorld = NONE;
    uint32_t normalView = NONE;
    uint32_t normalTangent = NONE;
    uint32_t eyeDirTangent = NONE;
    uint32_t eyeDirView = NONE;
    uint32_t halfAngleTangent = NONE;
    uint32_t halfAngleView = NONE;
    uint32_t lightDirObject = NONE;
    uint32_t lightDirTangent = NONE;
    uint32_t lightDirWorld = NONE;
    // Its x component is the dot product of eye direction and normal. While it is NONE the light
    // loops clamp at zero instead of multiplying by it.
    uint32_t facing = NONE;
};

// The state of one generation; it lives only for the call.
struct DxShaderGen {
    // Holds complete operands, type bits included, or NONE. It has no initial value here, so
    // IDxShaderGenerate fills it before use.
    uint32_t m_constReg[DX_CONST_BUILTIN_COUNT];
    std::vector<float> m_literals;
    uint32_t m_constRegIndex = 0;
    DxConstMap * m_map = nullptr;
    uint32_t m_boneCount = 0;
    std::vector<uint32_t> * m_tokens = nullptr;
    bool m_skinned = false;
    // Once set it stays set. Emission carries on to the end regardless, and the result is reported
    // by IDxShaderGenerate.
    bool m_refused = false;
    // One bit per temporary, set while it is in use.
    uint32_t m_tempRegisters = 0;
    uint32_t m_fvf = 0;
    uint32_t m_flags = 0;
    Temps m_temp;
};

// Token output.
void Op (DxShaderGen * gen, uint32_t opcode) {
    gen->m_tokens->push_back(opcode);
}
// Bit 31 marks a parameter token. A full write to the position output becomes 0xC00F0000.
void Dst (DxShaderGen * gen, uint32_t reg, uint32_t mask) {
    gen->m_tokens->push_back(0x80000000 | reg | mask << 16);
}
// Register c2 read straight becomes 0xA0E40002. The sign goes to bit 24 and relative addressing to
// bit 13; version 1.1 implies a0.x as the index.
void Source (DxShaderGen * gen, const Src & s) {
    uint32_t word = 0x80000000 | s.reg | s.swizzle << 16;
    if (s.negate)
        word |= 1u << 24;
    if (s.relative)
        word |= 0x2000;
    gen->m_tokens->push_back(word);
}
// The stream order is instruction, destination, then sources from left to right. I2 and I3 depend
// on this, as they append their further sources to what the shorter form wrote.
void I1 (DxShaderGen * gen, uint32_t op, uint32_t dst, uint32_t mask, Src a) {
    Op(gen, op);
    Dst(gen, dst, mask);
    Source(gen, a);
}
void I2 (DxShaderGen * gen, uint32_t op, uint32_t dst, uint32_t mask, Src a, Src b) {
    I1(gen, op, dst, mask, a);
    Source(gen, b);
}
void I3 (DxShaderGen * gen, uint32_t op, uint32_t dst, uint32_t mask, Src a, Src b, Src c) {
    I2(gen, op, dst, mask, a, b);
    Source(gen, c);
}

void IDxShaderGenEmitShader (DxShaderGen * gen, unsigned texGenCount, const uint32_t texGen[]);
uint32_t IDxShaderGenAllocConstant (DxShaderGen * gen, uint32_t id, unsigned count);
uint32_t IDxShaderGenAllocLiteral (DxShaderGen * gen, float value);
uint32_t IDxShaderGenAllocTemp (DxShaderGen * gen);
void IDxShaderGenFreeTemp (DxShaderGen * gen, uint32_t reg);
void IDxShaderGenPlaceLiterals (DxShaderGen * gen);
void IDxShaderGenEmitDeclarations (DxShaderGen * gen);
void IDxShaderGenNormalize (DxShaderGen * gen, uint32_t t);
Src IDxShaderGenWorldRow (DxShaderGen * gen, unsigned row);
void IDxShaderGenWorldToObject (DxShaderGen * gen, Src src, uint32_t dest);
void IDxShaderGenToTangent (DxShaderGen * gen, uint32_t o, uint32_t t);
void IDxShaderGenEmitPosition (DxShaderGen * gen, bool keep);
uint32_t IDxShaderGenPosWorld (DxShaderGen * gen);
uint32_t IDxShaderGenPosView (DxShaderGen * gen);
uint32_t IDxShaderGenEyeDepth (DxShaderGen * gen);
uint32_t IDxShaderGenNormalWorld (DxShaderGen * gen);
uint32_t IDxShaderGenNormalView (DxShaderGen * gen);
uint32_t IDxShaderGenNormalTangent (DxShaderGen * gen);
uint32_t IDxShaderGenEyeDirWorld (DxShaderGen * gen);
uint32_t IDxShaderGenEyeDirTangent (DxShaderGen * gen);
uint32_t IDxShaderGenEyeDirView (DxShaderGen * gen);
uint32_t IDxShaderGenHalfAngleWorld (DxShaderGen * gen);
uint32_t IDxShaderGenHalfAngleTangent (DxShaderGen * gen);
uint32_t IDxShaderGenHalfAngleView (DxShaderGen * gen);
uint32_t IDxShaderGenLightDirWorld (DxShaderGen * gen);
uint32_t IDxShaderGenLightDirTangent (DxShaderGen * gen);
uint32_t IDxShaderGenLightDirObject (DxShaderGen * gen);
void IDxShaderGenEmitFog (DxShaderGen * gen);
void IDxShaderGenEmitLighting (DxShaderGen * gen);
void IDxShaderGenDirLights (DxShaderGen * gen, unsigned count);
void IDxShaderGenPointLights (DxShaderGen * gen, unsigned count, bool dualLighting);
void IDxShaderGenOutputColor (DxShaderGen * gen);
void IDxShaderGenOutputDual (DxShaderGen * gen, unsigned lightCount, bool diffuse);
void IDxShaderGenEmitTexCoords (DxShaderGen * gen, unsigned count, const uint32_t words[]);
uint32_t IDxShaderGenNormalOfSpace (DxShaderGen * gen, unsigned space);

// The first request for an id fixes its register and size; later ones get the same base whatever
// count they pass, so callers must agree on the count. If the first request is four rows of
// grWorldViewProj it gets c0 and the map word 0x00040000; three rows of grWorld then start at c4
// with 0x00030004.
uint32_t IDxShaderGenAllocConstant (DxShaderGen * gen, uint32_t id, unsigned count) {
    ASSERT(id < DX_CONST_BUILTIN_COUNT);
    if (gen->m_constReg[id] != NONE)
        return gen->m_constReg[id];
    uint32_t reg;
    // The bone matrices have a fixed place and do not advance the running index, so ordinary
    // constants keep filling the registers below them.
    if (id == DX_CONST_BONES) {
        reg = SHADER_MAX_VS_CONST;
    } else {
        reg = gen->m_constRegIndex;
        gen->m_constRegIndex += count;
        ASSERT(gen->m_constRegIndex <= CONST_FLOAT_OFFSET);
        // Past c52 the constants would overlap the bone matrices and leave
        // the registers the caches cover: the shader cannot be used.
        if (reg + count > SHADER_MAX_VS_CONST)
            gen->m_refused = true;
    }
    gen->m_map->push_back(id);
    gen->m_map->push_back(count << 16 | reg);
    gen->m_constReg[id] = REG_CONST | reg;
    return gen->m_constReg[id];
}

// Returns an operand for a single float, shared between equal values. The operand is rewritten
// later with a swizzle that repeats the one component and without any negation, so a negative
// number needs a literal of its own, as -1.0 has.
uint32_t IDxShaderGenAllocLiteral (DxShaderGen * gen, float value) {
    for (size_t i = 0; i < gen->m_literals.size(); ++i) {
        if (gen->m_literals[i] == value)
            return REG_CONST | (CONST_FLOAT_OFFSET + uint32_t(i));
    }
    gen->m_literals.push_back(value);
    return REG_CONST | (CONST_FLOAT_OFFSET + uint32_t(gen->m_literals.size() - 1));
}

// Takes the lowest free register: with r0, r1 and r3 in use it returns r2. The contents are
// whatever an earlier user left, so components must be written before they are read.
uint32_t IDxShaderGenAllocTemp (DxShaderGen * gen) {
    ASSERT(gen->m_tempRegisters != (unsigned)-1);
    uint32_t n = 0;
    while (gen->m_tempRegisters & (1u << n))
        ++n;
    gen->m_tempRegisters |= 1u << n;
    return REG_TEMP | n;
}

// The type bits are dropped before the bit is computed, so only temporaries may be passed: input 3
// would release r3. The assert catches a register that is already free.
void IDxShaderGenFreeTemp (DxShaderGen * gen, uint32_t reg) {
    uint32_t bit = 1u << (reg & 0x7FF);
    ASSERT(bit & gen->m_tempRegisters);
    gen->m_tempRegisters &= ~bit;
}

// Must run after all code has been emitted, because the literals go behind the last allocated
// constant and any constant allocated later would overlap them.
void IDxShaderGenPlaceLiterals (DxShaderGen * gen) {
    // Padding with zeros lets every definition take four whole components.
    while (gen->m_literals.size() % 4)
        gen->m_literals.push_back(0.0f);
    uint32_t n = uint32_t(gen->m_literals.size() / 4);
    uint32_t base = gen->m_constRegIndex;
    gen->m_constRegIndex += n;
    ASSERT(gen->m_constRegIndex <= CONST_FLOAT_OFFSET);
    // Literal registers must not cover the bone matrices.
    if (n && gen->m_constReg[DX_CONST_BONES] != NONE && base + n > SHADER_MAX_VS_CONST)
        gen->m_refused = true;
    static const uint32_t s_replicate[4] = { 0, 0x550000, 0xAA0000, 0xFF0000 };
    // Picks the constant operands with provisional numbers out of the stream; instruction tokens
    // have bit 31 clear, and the version, declaration and other register tokens have another type.
    // With base 10, number 517 is literal 5 and becomes 0xA055000B, the y component of c11.
    for (uint32_t & word : *gen->m_tokens) {
        if (!(word & 0x80000000) || ((word >> 28) & 7) != 2 || (word & 0x1800))
            continue;
        uint32_t number = word & 0x7FF;
        if (number < CONST_FLOAT_OFFSET)
            continue;
        uint32_t k = number - CONST_FLOAT_OFFSET;
        word = 0xA0000000 + (base + k / 4) + s_replicate[k % 4];
    }
    // The definitions are built apart and inserted only after the rewrite, since the bits of a
    // negative float could pass for an operand token.
    std::vector<uint32_t> defs;
    defs.reserve(n * 6);
    for (uint32_t j = 0; j < n; ++j) {
        defs.push_back(OP_DEF);
        defs.push_back(0xA00F0000 + base + j);
        for (unsigned c = 0; c < 4; ++c) {
            uint32_t bits;
            memcpy(&bits, &gen->m_literals[4 * j + c], 4);
            defs.push_back(bits);
        }
    }
    // They go directly behind the version token, ahead of the declarations and the code that reads
    // them.
    gen->m_tokens->insert(gen->m_tokens->begin() + 1, defs.begin(), defs.end());
}

// Each input has a fixed register whether or not the others are present: position 0, blend index
// 1, normal 2, tangent 3, bitangent 4, colour 5 and texture coordinates from 7. The rest of the
// generator reads inputs by these numbers.
void IDxShaderGenEmitDeclarations (DxShaderGen * gen) {
    auto dcl = [gen] (uint32_t usage, uint32_t index, uint32_t input) {
        Op(gen, OP_DCL);
        gen->m_tokens->push_back(0x80000000 | usage | index << 16);
        Dst(gen, REG_INPUT | input, XYZW);
    };
    dcl(0, 0, 0);
    if (gen->m_skinned)
        dcl(2, 0, 1);
    if (gen->m_fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT_FRAME))
        dcl(3, 0, 2);
    if (gen->m_fvf & (D3DFVF_TANGENT | D3DFVF_TANGENT_FRAME))
        dcl(6, 0, 3);
    if (gen->m_fvf & (D3DFVF_BITANGENT | D3DFVF_TANGENT_FRAME))
        dcl(7, 0, 4);
    if (gen->m_fvf & D3DFVF_DIFFUSE)
        dcl(10, 0, 5);
    // The vertex format keeps its number of texture coordinate sets in bits 8-11.
    unsigned sets = (gen->m_fvf >> 8) & 0xF;
    for (unsigned i = 0; i < sets; ++i)
        dcl(5, i, 7 + i);
}

// Scales xyz to unit length and uses w as scratch, leaving the reciprocal length there. For (3, 0,
// 4) the dot product is 25, w becomes 0.2 and the result is (0.6, 0, 0.8).
void IDxShaderGenNormalize (DxShaderGen * gen, uint32_t t) {
    I2(gen, OP_DP3, t, W, S(t), S(t));
    I1(gen, OP_RSQ, t, W, S(t, SW_W));
    I2(gen, OP_MUL, t, XYZ, S(t), S(t, SW_W));
}

// The rows of the world matrix: grWorld, or the bone matrix of the vertex.
Src IDxShaderGenWorldRow (DxShaderGen * gen, unsigned row) {
    if (!gen->m_skinned)
        return S(IDxShaderGenAllocConstant(gen, DX_CONST_WORLD, 3) + row);
    // The rows are addressed relative to a0.x, so the address register has to be loaded first.
    // Matrix instructions given row 0 read the following rows with the same offset.
    Src s = S(IDxShaderGenAllocConstant(gen, DX_CONST_BONES, 3 * gen->m_boneCount) + row);
    s.relative = true;
    return s;
}

// Multiplies by the transposed upper 3x3 part, that is x * row0 + y * row1 + z * row2, which
// undoes the world matrix's rotation without needing an inverse. dest must differ from src, as it
// is written before y and z are read. Its w is not part of the direction.
void IDxShaderGenWorldToObject (DxShaderGen * gen, Src src, uint32_t dest) {
    Src r0 = IDxShaderGenWorldRow(gen, 0), r1 = IDxShaderGenWorldRow(gen, 1), r2 = IDxShaderGenWorldRow(gen, 2);
    I2(gen, OP_MUL, dest, XYZW, Swz(src, SW_X), r0);
    I3(gen, OP_MAD, dest, XYZW, Swz(src, SW_Y), r1, S(dest));
    I3(gen, OP_MAD, dest, XYZW, Swz(src, SW_Z), r2, S(dest));
}

// Projects the object-space vector o on the tangent, bitangent and normal. t must be another
// register than o, since its x is overwritten before the next two products read o.
void IDxShaderGenToTangent (DxShaderGen * gen, uint32_t o, uint32_t t) {
    I2(gen, OP_DP3, t, X, S(gen->m_temp.tangentIn), S(o));
    I2(gen, OP_DP3, t, Y, S(gen->m_temp.bitangentIn), S(o));
    I2(gen, OP_DP3, t, Z, S(gen->m_temp.normalIn), S(o));
}

// Shader outputs cannot be read back, so when a later step needs the projected position it is
// computed in a temporary and copied. Without skinning a single combined matrix does; a skinned
// vertex goes through world space, which also leaves posWorld ready for reuse.
void IDxShaderGenEmitPosition (DxShaderGen * gen, bool keep) {
    uint32_t dest = keep ? IDxShaderGenAllocTemp(gen) : REG_OPOS;
    if (!gen->m_skinned) {
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_WORLD_VIEW_PROJ, 4);
        I2(gen, OP_M4X4, dest, XYZW, S(REG_INPUT | 0), S(c));
    } else {
        uint32_t pos = IDxShaderGenPosWorld(gen);
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_VIEW_PROJ, 4);
        I2(gen, OP_M4X4, dest, XYZW, S(pos), S(c));
    }
    if (keep) {
        I1(gen, OP_MOV, REG_OPOS, XYZW, S(dest));
        gen->m_temp.oPos = dest;
    }
}

// Caches the world position with w set to 1, because m4x3 writes only xyz and later products with
// view or projection rows need w for the translation.
uint32_t IDxShaderGenPosWorld (DxShaderGen * gen) {
    if (gen->m_temp.posWorld != NONE)
        return gen->m_temp.posWorld;
    uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I2(gen, OP_M4X3, t, XYZ, S(REG_INPUT | 0), IDxShaderGenWorldRow(gen, 0));
    I1(gen, OP_MOV, t, W, S(one));
    return gen->m_temp.posWorld = t;
}

// Without skinning the combined matrix avoids computing a world position; a skinned vertex has no
// such matrix and passes through posWorld.
uint32_t IDxShaderGenPosView (DxShaderGen * gen) {
    if (gen->m_temp.posView != NONE)
        return gen->m_temp.posView;
    uint32_t t = IDxShaderGenAllocTemp(gen);
    uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
    if (!gen->m_skinned) {
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_WORLD_VIEW, 3);
        I2(gen, OP_M4X3, t, XYZ, S(REG_INPUT | 0), S(c));
    } else {
        uint32_t pos = IDxShaderGenPosWorld(gen);
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_VIEW, 3);
        I2(gen, OP_M4X3, t, XYZ, S(pos), S(c));
    }
    I1(gen, OP_MOV, t, W, S(one));
    return gen->m_temp.posView = t;
}

// Returns the view-space depth in z of a fresh temporary that the caller must free. It starts from
// the world position if one exists by now, which is so for skinned vertices because the position
// step made it; otherwise it uses the input position and grWorldView.
uint32_t IDxShaderGenEyeDepth (DxShaderGen * gen) {
    uint32_t t = IDxShaderGenAllocTemp(gen);
    if (gen->m_temp.posWorld == NONE) {
        // All three rows are allocated although one is read, because other users of the same
        // constant need the full block and the first request fixes its size.
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_WORLD_VIEW, 3);
        I2(gen, OP_DP4, t, Z, S(REG_INPUT | 0), S(c + 2));
    } else {
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_VIEW, 3);
        I2(gen, OP_DP4, t, Z, S(gen->m_temp.posWorld), S(c + 2));
    }
    return t;
}

// Transforms with the world matrix itself and then normalizes, so uniform scaling in the matrix
// does not change the result.
uint32_t IDxShaderGenNormalWorld (DxShaderGen * gen) {
    if (gen->m_temp.normalWorld != NONE)
        return gen->m_temp.normalWorld;
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I2(gen, OP_M3X3, t, XYZ, S(gen->m_temp.normalIn), IDxShaderGenWorldRow(gen, 0));
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.normalWorld = t;
}

uint32_t IDxShaderGenNormalView (DxShaderGen * gen) {
    if (gen->m_temp.normalView != NONE)
        return gen->m_temp.normalView;
    uint32_t t = IDxShaderGenAllocTemp(gen);
    if (!gen->m_skinned) {
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_WORLD_VIEW, 3);
        I2(gen, OP_M3X3, t, XYZ, S(gen->m_temp.normalIn), S(c));
    } else {
        // The bone matrix is already applied in the world normal, which leaves only the view
        // rotation to do.
        uint32_t n = IDxShaderGenNormalWorld(gen);
        uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_VIEW, 3);
        I2(gen, OP_M3X3, t, XYZ, S(n), S(c));
    }
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.normalView = t;
}

// In tangent space the normal is the z axis by definition, so the constant (0, 0, 1, 1) serves
// without reading any input.
uint32_t IDxShaderGenNormalTangent (DxShaderGen * gen) {
    if (gen->m_temp.normalTangent != NONE)
        return gen->m_temp.normalTangent;
    uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
    uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I1(gen, OP_MOV, t, XY, S(zero));
    I1(gen, OP_MOV, t, ZW, S(one));
    return gen->m_temp.normalTangent = t;
}

// Points from the vertex towards the camera.
uint32_t IDxShaderGenEyeDirWorld (DxShaderGen * gen) {
    if (gen->m_temp.eyeDirWorld != NONE)
        return gen->m_temp.eyeDirWorld;
    uint32_t pos = IDxShaderGenPosWorld(gen);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_CAMERA_POSITION, 1);
    I2(gen, OP_ADD, t, XYZ, S(c), Neg(S(pos)));
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.eyeDirWorld = t;
}

// Goes from world to object space and from there into the tangent frame, since tangent, bitangent
// and normal are given in object space. The object-space step is freed at once; the final
// normalize removes scale picked up on the way.
uint32_t IDxShaderGenEyeDirTangent (DxShaderGen * gen) {
    if (gen->m_temp.eyeDirTangent != NONE)
        return gen->m_temp.eyeDirTangent;
    uint32_t eye = IDxShaderGenEyeDirWorld(gen);
    ASSERT(gen->m_temp.eyeDirWorld != (unsigned)-1);
    uint32_t o = IDxShaderGenAllocTemp(gen);
    IDxShaderGenWorldToObject(gen, S(eye), o);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    IDxShaderGenToTangent(gen, o, t);
    IDxShaderGenFreeTemp(gen, o);
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.eyeDirTangent = t;
}

// The camera is the origin of view space, so the direction is the negated position divided by its
// length. The dot product goes to the new register's w, leaving posView intact for other users.
uint32_t IDxShaderGenEyeDirView (DxShaderGen * gen) {
    if (gen->m_temp.eyeDirView != NONE)
        return gen->m_temp.eyeDirView;
    uint32_t pos = IDxShaderGenPosView(gen);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I2(gen, OP_DP3, t, W, S(pos), S(pos));
    I1(gen, OP_RSQ, t, W, S(t, SW_W));
    I2(gen, OP_MUL, t, XYZ, Neg(S(pos)), S(t, SW_W));
    return gen->m_temp.eyeDirView = t;
}

// Covers the first directional light only. Its direction constant points the way the light
// travels, so subtracting it adds the vector towards the light to the eye vector.
uint32_t IDxShaderGenHalfAngleWorld (DxShaderGen * gen) {
    if (gen->m_temp.halfAngleWorld != NONE)
        return gen->m_temp.halfAngleWorld;
    uint32_t eye = IDxShaderGenEyeDirWorld(gen);
    ASSERT(gen->m_temp.eyeDirWorld != (unsigned)-1);
    uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I2(gen, OP_ADD, t, XYZ, S(eye), Neg(S(c)));
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.halfAngleWorld = t;
}

uint32_t IDxShaderGenHalfAngleTangent (DxShaderGen * gen) {
    if (gen->m_temp.halfAngleTangent != NONE)
        return gen->m_temp.halfAngleTangent;
    uint32_t half = IDxShaderGenHalfAngleWorld(gen);
    ASSERT(gen->m_temp.halfAngleWorld != (unsigned)-1);
    uint32_t o = IDxShaderGenAllocTemp(gen);
    IDxShaderGenWorldToObject(gen, S(half), o);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    IDxShaderGenToTangent(gen, o, t);
    IDxShaderGenFreeTemp(gen, o);
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.halfAngleTangent = t;
}

// Rotates the normalized world-space vector by the view rows. No normalize follows, so the result
// has unit length only if those rows do.
uint32_t IDxShaderGenHalfAngleView (DxShaderGen * gen) {
    if (gen->m_temp.halfAngleView != NONE)
        return gen->m_temp.halfAngleView;
    uint32_t half = IDxShaderGenHalfAngleWorld(gen);
    ASSERT(gen->m_temp.halfAngleWorld != (unsigned)-1);
    uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_VIEW, 3);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I2(gen, OP_DP3, t, X, S(half), S(c));
    I2(gen, OP_DP3, t, Y, S(half), S(c + 1));
    I2(gen, OP_DP3, t, Z, S(half), S(c + 2));
    return gen->m_temp.halfAngleView = t;
}

// Turns the travel direction into one pointing towards the first directional light; no normalize
// is applied, so the length is that of the constant.
uint32_t IDxShaderGenLightDirWorld (DxShaderGen * gen) {
    if (gen->m_temp.lightDirWorld != NONE)
        return gen->m_temp.lightDirWorld;
    uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I1(gen, OP_MOV, t, XYZW, S(c));
    I1(gen, OP_MOV, t, XYZW, Neg(S(t)));
    return gen->m_temp.lightDirWorld = t;
}

// Register t serves twice: first it holds the constant as the source for the object-space step,
// then it receives the result. The separate register o between the two keeps both transforms from
// reading what they have just overwritten.
uint32_t IDxShaderGenLightDirTangent (DxShaderGen * gen) {
    if (gen->m_temp.lightDirTangent != NONE)
        return gen->m_temp.lightDirTangent;
    uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    I1(gen, OP_MOV, t, XYZW, S(c));
    uint32_t o = IDxShaderGenAllocTemp(gen);
    IDxShaderGenWorldToObject(gen, Neg(S(t)), o);
    IDxShaderGenToTangent(gen, o, t);
    IDxShaderGenFreeTemp(gen, o);
    IDxShaderGenNormalize(gen, t);
    return gen->m_temp.lightDirTangent = t;
}

// The direction is first copied to o so that the transform reads a temporary and writes a
// different one. The result is not normalized.
uint32_t IDxShaderGenLightDirObject (DxShaderGen * gen) {
    if (gen->m_temp.lightDirObject != NONE)
        return gen->m_temp.lightDirObject;
    uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    uint32_t o = IDxShaderGenAllocTemp(gen);
    I1(gen, OP_MOV, o, XYZW, S(c));
    IDxShaderGenWorldToObject(gen, Neg(S(o)), t);
    IDxShaderGenFreeTemp(gen, o);
    return gen->m_temp.lightDirObject = t;
}

// Takes the smaller of a distance term and a height term, then limits it from below by a second
// distance term. With terms of 0.5 and 0.2 and a limit of 0.9 the fog factor is 0.9; a factor of 1
// means no haze.
void IDxShaderGenEmitHeightHaze (DxShaderGen * gen) {
    uint32_t pos = IDxShaderGenPosWorld(gen);
    uint32_t hp = IDxShaderGenAllocConstant(gen, DX_CONST_HAZE_PARAMS, 1);
    uint32_t hh = IDxShaderGenAllocConstant(gen, DX_CONST_HAZE_HEIGHT, 1);
    uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    // The world position was requested above, so the depth is taken from it and not from
    // grWorldView.
    uint32_t z = IDxShaderGenEyeDepth(gen);
    I3(gen, OP_MAD, t, X, Neg(S(z, SW_Z)), S(hp, SW_Z), S(hp, SW_W));
    // World z is the height here: with hh.z = 0.1 and hh.w = 1.2, a vertex at z = 10 gets 0.2.
    I3(gen, OP_MAD, t, Y, Neg(S(pos, SW_Z)), S(hh, SW_Z), S(hh, SW_W));
    // The 1 is copied to a temporary because a version 1.1 instruction may read only one constant
    // register, and the next one already reads the haze height constant.
    I1(gen, OP_MOV, t, W, S(one));
    I3(gen, OP_MAD, t, Z, Neg(S(z, SW_Z)), S(hh, SW_Y), S(t, SW_W));
    I2(gen, OP_MIN, t, X, S(t, SW_X), S(t, SW_Y));
    I2(gen, OP_MAX, REG_OFOG, XYZW, S(t, SW_X), S(t, SW_Z));
    IDxShaderGenFreeTemp(gen, t);
    IDxShaderGenFreeTemp(gen, z);
}

// Depth haze is linear, hp.w - depth * hp.z: with hp.z = 0.01 and hp.w = 1.1 a depth of 60 gives
// 0.5. Without haze the fog output is not written at all.
void IDxShaderGenEmitFog (DxShaderGen * gen) {
    switch ((gen->m_flags & DX_VSKEY_HAZE_MASK) >> DX_VSKEY_HAZE_SHIFT) {
        case DX_HAZE_DEPTH: {
            uint32_t hp = IDxShaderGenAllocConstant(gen, DX_CONST_HAZE_PARAMS, 1);
            uint32_t z = IDxShaderGenEyeDepth(gen);
            I3(gen, OP_MAD, REG_OFOG, XYZW, Neg(S(z, SW_Z)), S(hp, SW_Z), S(hp, SW_W));
            IDxShaderGenFreeTemp(gen, z);
            break;
        }
        case DX_HAZE_HEIGHT:
            IDxShaderGenEmitHeightHaze(gen);
            break;
        case DX_HAZE_NONE:
            break;
        default:
            FATAL("No valid case for switch variable 'hazeMode'");
    }
}

// Bit 0 of the vertex flags asks for the first colour output and bit 1 for the second. With both,
// the first directional light goes to the first colour, and ambient and the remaining lights go to
// the second; without bit 1 everything is summed in the first.
void IDxShaderGenEmitLighting (DxShaderGen * gen) {
    uint32_t lf = gen->m_flags >> 8;
    bool diffuse = lf & 1;
    bool dualLighting = lf & 2;
    if (!diffuse && !dualLighting)
        return;
    // This has to come before the light loops, which choose between clamping and facing by whether
    // the register exists.
    if ((lf & 4) && gen->m_temp.facing == NONE) {
        uint32_t n = IDxShaderGenNormalWorld(gen);
        uint32_t eye = IDxShaderGenEyeDirWorld(gen);
        uint32_t t = IDxShaderGenAllocTemp(gen);
        I2(gen, OP_DP3, t, X, S(eye), S(n));
        gen->m_temp.facing = t;
    }
    // A vertex colour replaces lighting altogether, and the light constants are not allocated.
    if (gen->m_fvf & D3DFVF_DIFFUSE) {
        if (diffuse)
            I1(gen, OP_MOV, REG_COLOR_OUT | 0, XYZW, S(REG_INPUT | 5));
        if (dualLighting)
            I1(gen, OP_MOV, REG_COLOR_OUT | 1, XYZW, S(REG_INPUT | 5));
        return;
    }
    // Without a normal no light can be evaluated, so the outputs are plain white.
    if (!(gen->m_fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT_FRAME))) {
        uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
        if (diffuse)
            I1(gen, OP_MOV, REG_COLOR_OUT | 0, XYZW, S(one));
        if (dualLighting)
            I1(gen, OP_MOV, REG_COLOR_OUT | 1, XYZW, S(one));
        return;
    }
    uint32_t ambient = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_AMBIENT, 1);
    uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
    if (diffuse)
        gen->m_temp.lightAccum = IDxShaderGenAllocTemp(gen);
    ASSERT(diffuse || dualLighting);
    // Ambient must enter one accumulator only, or it would count twice when the two colours are
    // added together.
    if (dualLighting) {
        gen->m_temp.lightAccumDual = IDxShaderGenAllocTemp(gen);
        if (diffuse)
            I1(gen, OP_MOV, gen->m_temp.lightAccum, XYZW, S(zero));
        I1(gen, OP_MOV, gen->m_temp.lightAccumDual, XYZW, S(ambient));
    } else {
        I1(gen, OP_MOV, gen->m_temp.lightAccum, XYZW, S(ambient));
    }
    unsigned dirCount = gen->m_flags & DX_VSKEY_DIR_LIGHTS;
    unsigned pointCount = (gen->m_flags & DX_VSKEY_POINT_LIGHTS) >> 3;
    if (dirCount)
        IDxShaderGenDirLights(gen, dirCount);
    if (pointCount)
        IDxShaderGenPointLights(gen, pointCount, dualLighting);
    if (!dualLighting)
        IDxShaderGenOutputColor(gen);
    else
        IDxShaderGenOutputDual(gen, dirCount + pointCount, diffuse);
    // The accumulators are done once the outputs are written; resetting them to NONE keeps a stale
    // number from passing the asserts.
    if (gen->m_temp.lightAccum != NONE)
        IDxShaderGenFreeTemp(gen, gen->m_temp.lightAccum);
    if (gen->m_temp.lightAccumDual != NONE)
        IDxShaderGenFreeTemp(gen, gen->m_temp.lightAccumDual);
    gen->m_temp.lightAccum = gen->m_temp.lightAccumDual = NONE;
}

// Adds N . -direction times the colour for each light. When the first colour is not wanted the
// loop starts at light 1, as light 0 would have no accumulator.
void IDxShaderGenDirLights (DxShaderGen * gen, unsigned count) {
    uint32_t lf = gen->m_flags >> 8;
    if (lf & 1)
        ASSERT(gen->m_temp.lightAccum != (unsigned)-1);
    if (lf & 2)
        ASSERT(gen->m_temp.lightAccumDual != (unsigned)-1);
    uint32_t n = IDxShaderGenNormalWorld(gen);
    uint32_t t = IDxShaderGenAllocTemp(gen);
    uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
    for (unsigned i = (lf & 1) ? 0 : 1; i < count; ++i) {
        uint32_t dir = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_DIR_DIR0 + i, 1);
        uint32_t color = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_DIR_DIFFUSE0 + i, 1);
        I2(gen, OP_DP3, t, X, S(n), Neg(S(dir)));
        // Wraps the light around the surface with (0.5 * d + 0.5) squared: a light at right angles
        // to the normal, d = 0, still gives 0.25, and one straight behind gives 0.
        if (lf & 8) {
            uint32_t half = IDxShaderGenAllocLiteral(gen, 0.5f);
            I3(gen, OP_MAD, t, X, S(t, SW_X), S(half), S(half));
            I2(gen, OP_MUL, t, X, S(t, SW_X), S(t, SW_X));
        }
        // Multiplying by facing gives a positive term when light and eye are on the same side of
        // the surface and a negative one otherwise, which then takes light away from the sum.
        if (gen->m_temp.facing == NONE)
            I2(gen, OP_MAX, t, X, S(t, SW_X), S(zero));
        else
            I2(gen, OP_MUL, t, X, S(t, SW_X), S(gen->m_temp.facing, SW_X));
        uint32_t acc = (lf & 2) && i > 0 ? gen->m_temp.lightAccumDual : gen->m_temp.lightAccum;
        I3(gen, OP_MAD, acc, XYZW, S(t, SW_X), S(color), S(acc));
    }
    IDxShaderGenFreeTemp(gen, t);
}

// The intensity is N . L * lpos.w / distance, cut to zero from the distance in color.w on. With
// lpos.w = 8 a light facing the surface gives 0.5 at distance 16; with color.w = 20 it gives
// nothing at 20.
void IDxShaderGenPointLights (DxShaderGen * gen, unsigned count, bool dualLighting) {
    uint32_t pos = IDxShaderGenPosWorld(gen);
    uint32_t n = IDxShaderGenNormalWorld(gen);
    uint32_t ta = IDxShaderGenAllocTemp(gen), tb = IDxShaderGenAllocTemp(gen), tc = IDxShaderGenAllocTemp(gen);
    uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
    uint32_t outReg = dualLighting ? gen->m_temp.lightAccumDual : gen->m_temp.lightAccum;
    ASSERT(outReg != (unsigned)-1);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t lpos = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_PT_POS0 + i, 1);
        uint32_t color = IDxShaderGenAllocConstant(gen, DX_CONST_LIGHT_PT_DIFFUSE0 + i, 1);
        I2(gen, OP_ADD, tc, XYZW, S(lpos), Neg(S(pos)));
        I2(gen, OP_DP3, tc, W, S(tc), S(tc));
        // From here tc.w holds 1 / distance, which both normalizes the vector and serves as the
        // falloff.
        I1(gen, OP_RSQ, tc, W, S(tc, SW_W));
        I2(gen, OP_MUL, tc, XYZ, S(tc), S(tc, SW_W));
        I2(gen, OP_DP3, tb, XYZW, S(n), S(tc));
        if (gen->m_temp.facing == NONE)
            I2(gen, OP_MAX, tb, XYZW, S(tb), S(zero));
        else
            I2(gen, OP_MUL, tb, XYZW, S(tb), S(gen->m_temp.facing, SW_X));
        I2(gen, OP_MUL, tb, XYZW, S(tb), S(tc, SW_W));
        // Turns tc.w back into the distance for the range test, so the falloff multiplication has
        // to be done before this.
        I1(gen, OP_RCP, tc, W, S(tc, SW_W));
        I2(gen, OP_MUL, tb, XYZW, S(tb), S(lpos, SW_W));
        // Gives 1 while the distance is less than the range and 0 otherwise, replacing a branch,
        // which version 1.1 does not have.
        I2(gen, OP_SLT, ta, X, S(tc, SW_W), S(color, SW_W));
        I2(gen, OP_MUL, tb, XYZW, S(tb), S(ta, SW_X));
        I3(gen, OP_MAD, outReg, XYZW, S(tb), S(color), S(outReg));
    }
    IDxShaderGenFreeTemp(gen, ta);
    IDxShaderGenFreeTemp(gen, tb);
    IDxShaderGenFreeTemp(gen, tc);
}

// Only xyz comes from the accumulator: its w also gathers the colours' w, which for point lights
// is the range, so w is written separately as 1.
void IDxShaderGenOutputColor (DxShaderGen * gen) {
    ASSERT(gen->m_temp.lightAccum != (unsigned)-1);
    uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
    // Bit 12 of the key is bit 4 of the vertex flags and halves the colour: a sum of 1.6 leaves as
    // 0.8 and is not clipped at 1.
    if (!(gen->m_flags & 0x1000)) {
        I1(gen, OP_MOV, REG_COLOR_OUT | 0, XYZ, S(gen->m_temp.lightAccum));
    } else {
        uint32_t half = IDxShaderGenAllocLiteral(gen, 0.5f);
        I2(gen, OP_MUL, REG_COLOR_OUT | 0, XYZ, S(gen->m_temp.lightAccum), S(half));
    }
    I1(gen, OP_MOV, REG_COLOR_OUT | 0, W, S(one));
}

void IDxShaderGenOutputDual (DxShaderGen * gen, unsigned lightCount, bool diffuse) {
    bool halve = gen->m_flags & 0x1000;
    uint32_t half = halve ? IDxShaderGenAllocLiteral(gen, 0.5f) : NONE;
    if (diffuse)
        ASSERT(gen->m_temp.lightAccum != (unsigned)-1);
    ASSERT(gen->m_temp.lightAccumDual != (unsigned)-1);
    if (diffuse) {
        if (lightCount == 1) {
            if (!halve)
                I1(gen, OP_MOV, REG_COLOR_OUT | 0, XYZW, S(gen->m_temp.lightAccum));
            else
                I2(gen, OP_MUL, REG_COLOR_OUT | 0, XYZW, S(gen->m_temp.lightAccum), S(half));
        } else {
            uint32_t t = IDxShaderGenAllocTemp(gen);
            uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
            // Keeps just the negative part of the second sum, which the second output could not
            // carry, and applies it to the first. A first sum of 0.5 and a second of -0.2 give
            // 0.3.
            I2(gen, OP_MIN, t, XYZW, S(gen->m_temp.lightAccumDual), S(zero));
            if (!halve) {
                I2(gen, OP_ADD, REG_COLOR_OUT | 0, XYZW, S(gen->m_temp.lightAccum), S(t));
            } else {
                // The sum goes through t because an output register cannot be read for the halving
                // that follows.
                I2(gen, OP_ADD, t, XYZW, S(gen->m_temp.lightAccum), S(t));
                I2(gen, OP_MUL, REG_COLOR_OUT | 0, XYZW, S(t), S(half));
            }
            IDxShaderGenFreeTemp(gen, t);
        }
    }
    if (!halve)
        I1(gen, OP_MOV, REG_COLOR_OUT | 1, XYZ, S(gen->m_temp.lightAccumDual));
    else
        I2(gen, OP_MUL, REG_COLOR_OUT | 1, XYZ, S(gen->m_temp.lightAccumDual), S(half));
    uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
    I1(gen, OP_MOV, REG_COLOR_OUT | 1, W, S(one));
}

// Spaces are numbered 0 object, 1 tangent and 2 view; the remaining one the caller lets through,
// 3, is world.
uint32_t IDxShaderGenNormalOfSpace (DxShaderGen * gen, unsigned space) {
    switch (space) {
        case 0:
            return gen->m_temp.normalIn;
        case 1:
            return IDxShaderGenNormalTangent(gen);
        case 2:
            return IDxShaderGenNormalView(gen);
        default:
            return IDxShaderGenNormalWorld(gen);
    }
}

// t = incident - 2 (incident . normal) normal.
void IDxShaderGenReflect (DxShaderGen * gen, uint32_t t, Src incident, uint32_t normal) {
    I2(gen, OP_DP3, t, XYZW, incident, S(normal));
    I2(gen, OP_ADD, t, XYZW, S(t), S(t));
    I3(gen, OP_MAD, t, XYZ, Neg(S(t)), S(normal), incident);
}

// Each word describes one output: source kind in bits 0-3, space in bits 4-7, then flags for
// component count, reflection, remapping, transform and target. Value passes through those steps
// in turn, and owned tells whether its register belongs to this word alone and may be freed.
void IDxShaderGenEmitTexCoords (DxShaderGen * gen, unsigned count, const uint32_t words[]) {
    // Texture and colour outputs are counted apart: a coordinate, a colour and a coordinate land
    // in texture output 0, colour output 0 and texture output 1.
    uint32_t tOut = 0, cOut = 0;
    unsigned sets = (gen->m_fvf >> 8) & 0xF;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t w = words[i];
        bool owned = false;
        // An unused word still writes zeros and takes a texture output, so the outputs after it
        // keep their numbers.
        if (w == 0xFFFFFFFF) {
            uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
            I1(gen, OP_MOV, REG_TEX_OUT | tOut, XY, S(zero));
            ++tOut;
            continue;
        }
        unsigned coordIndex = w & 0xF;
        unsigned space = (w >> 4) & 0xF;
        bool vec3 = w & 0x200;
        uint32_t value = NONE;
        if (coordIndex < 8) {
            // A set the vertex does not have was never declared as an input, so zeros are written
            // in its place.
            if (coordIndex >= sets) {
                uint32_t zero = IDxShaderGenAllocLiteral(gen, 0.0f);
                if (w & 0x20000) {
                    I1(gen, OP_MOV, REG_COLOR_OUT | cOut, XYZW, S(zero));
                    ++cOut;
                } else {
                    I1(gen, OP_MOV, REG_TEX_OUT | tOut, XY, S(zero));
                    ++tOut;
                }
                continue;
            }
            value = REG_INPUT | (7 + coordIndex);
        } else if (coordIndex == 13) {
            // Leaves projected depth z / w in x and 1 / w in y: z = 5 and w = 10 give (0.5, 0.1).
            // It reads the kept position, which exists because IDxShaderGenEmitShader looks for
            // kind 13 beforehand.
            uint32_t t = IDxShaderGenAllocTemp(gen);
            owned = true;
            ASSERT(gen->m_temp.oPos != (unsigned)-1);
            I1(gen, OP_RCP, t, Y, S(gen->m_temp.oPos, SW_W));
            I2(gen, OP_MUL, t, X, S(gen->m_temp.oPos, SW_Z), S(t, SW_Y));
            value = t;
        } else {
            // Kinds 14 and 15 name nothing, like the invalid pairs below:
            // the words come from material files.
            bool three = false;
            // The values found here are cached and shared, so owned stays false and they survive
            // this word.
            if (space <= 3 && coordIndex <= 12) {
                switch (coordIndex) {
                    case 8:
                        value = space == 0 ? NONE : space == 1 ? IDxShaderGenEyeDirTangent(gen)
                            : space == 2                       ? IDxShaderGenEyeDirView(gen)
                                                               : IDxShaderGenEyeDirWorld(gen);
                        three = space == 1;
                        break;
                    case 9:
                        value = space == 0 ? NONE : space == 1 ? IDxShaderGenHalfAngleTangent(gen)
                            : space == 2                       ? IDxShaderGenHalfAngleView(gen)
                                                               : IDxShaderGenHalfAngleWorld(gen);
                        three = true;
                        break;
                    case 10:
                        value = space == 0 ? IDxShaderGenLightDirObject(gen) : space == 1 ? IDxShaderGenLightDirTangent(gen)
                            : space == 2                                                  ? NONE
                                                                                          : IDxShaderGenLightDirWorld(gen);
                        three = true;
                        break;
                    case 11:
                        value = space == 0 ? gen->m_temp.normalIn : space == 1 ? IDxShaderGenNormalTangent(gen)
                            : space == 2                                       ? IDxShaderGenNormalView(gen)
                                                                               : IDxShaderGenNormalWorld(gen);
                        break;
                    default:
                        value = space <= 1 ? REG_INPUT | 0 : space == 2 ? IDxShaderGenPosView(gen)
                                                                        : IDxShaderGenPosWorld(gen);
                        break;
                }
            }
            if (value != NONE)
                vec3 |= three;
            // An undefined pair becomes a zero and the shader is still generated, with a log entry
            // to find the material by its numbers.
            if (value == NONE) {
                LogMsg(2, "Unhandled vector / space combination %u, %u.", coordIndex, space);
                value = IDxShaderGenAllocLiteral(gen, 0.0f);
            }
        }
        if (w & 0x2000) {
            if (space > 3) {
                LogMsg(2, "Unhandled vector / space combination %u, %u.", coordIndex, space);
            } else {
                uint32_t t = IDxShaderGenAllocTemp(gen);
                uint32_t normal = IDxShaderGenNormalOfSpace(gen, space);
                // Each step writes a new temporary and only then frees its predecessor, and only
                // if owned; freeing a shared vector would let a later value overwrite it.
                IDxShaderGenReflect(gen, t, Neg(S(value)), normal);
                if (owned)
                    IDxShaderGenFreeTemp(gen, value);
                value = t;
                owned = true;
            }
        }
        // Maps -1..1 to 0..1 with y flipped: (1, 1) becomes (1, 0). Only x and y are written,
        // hence the return to two components.
        if (w & 0x400) {
            uint32_t half = IDxShaderGenAllocLiteral(gen, 0.5f);
            uint32_t t2 = IDxShaderGenAllocTemp(gen);
            I3(gen, OP_MAD, t2, X, S(value, SW_X), S(half), S(half));
            I3(gen, OP_MAD, t2, Y, Neg(S(value, SW_Y)), S(half), S(half));
            if (owned)
                IDxShaderGenFreeTemp(gen, value);
            value = t2;
            owned = true;
            vec3 = false;
        }
        if (w & 0x18000) {
            // The matrix is chosen by the word's position i, not by the output number, so the two
            // differ after a word that went to a colour output.
            uint32_t c = IDxShaderGenAllocConstant(gen, DX_CONST_TEX_TRANS0 + i, 3);
            uint32_t one = IDxShaderGenAllocLiteral(gen, 1.0f);
            uint32_t t1 = IDxShaderGenAllocTemp(gen), t2 = IDxShaderGenAllocTemp(gen);
            // A two-component source is extended to (x, y, 1, 1), so a translation in either the
            // third or the fourth column takes effect: the row (2, 0, 0, 0.5) turns 0.25 into 1.
            // Otherwise the third component is kept and just w is 1.
            if (w & 0x8000) {
                I1(gen, OP_MOV, t1, XY, S(value));
                I1(gen, OP_MOV, t1, ZW, S(one));
                vec3 = false;
            } else {
                I1(gen, OP_MOV, t1, XYZ, S(value));
                I1(gen, OP_MOV, t1, W, S(one));
            }
            I2(gen, OP_DP4, t2, X, S(t1), S(c));
            I2(gen, OP_DP4, t2, Y, S(t1), S(c + 1));
            // The third row fills both z and w, so it is available as the divisor of a projected
            // lookup.
            if (vec3 || (w & 0x100))
                I2(gen, OP_DP4, t2, ZW, S(t1), S(c + 2));
            if (owned)
                IDxShaderGenFreeTemp(gen, value);
            IDxShaderGenFreeTemp(gen, t1);
            value = t2;
            owned = true;
        }
        // Colour outputs hold 0 to 1, so a signed vector is packed as 0.5 * v + 0.5: -1 becomes 0
        // and 1 becomes 1.
        if (w & 0x20000) {
            uint32_t half = IDxShaderGenAllocLiteral(gen, 0.5f);
            I3(gen, OP_MAD, REG_COLOR_OUT | cOut, XYZW, S(value, (w & 0x40000) ? SW_WYZX : SW_XYZW), S(half), S(half));
            ++cOut;
        } else {
            // The four-component flag wins over three; with neither, just xy is written.
            uint32_t mask = (w & 0x100) ? XYZW : vec3 ? XYZ
                                                      : XY;
            I1(gen, OP_MOV, REG_TEX_OUT | tOut, mask, S(value));
            ++tOut;
        }
        if (owned)
            IDxShaderGenFreeTemp(gen, value);
    }
}

// The blend index arrives as a colour component in 0..1: three registers
// per bone, 256 bones.
void IDxShaderGenEmitBoneIndex (DxShaderGen * gen) {
    uint32_t t = IDxShaderGenAllocTemp(gen);
    uint32_t k = IDxShaderGenAllocLiteral(gen, 768.0f);
    I2(gen, OP_MUL, t, X, S(REG_INPUT | 1, SW_Z), S(k));
    I1(gen, OP_MOV, REG_ADDR, X, S(t, SW_X));
    IDxShaderGenFreeTemp(gen, t);
}

// Everything after the version token, in the order of the stream.
void IDxShaderGenEmitShader (DxShaderGen * gen, unsigned texGenCount, const uint32_t texGen[]) {
    IDxShaderGenEmitDeclarations(gen);
    // Loads a0 before anything can ask for a world matrix row.
    if (gen->m_skinned)
        IDxShaderGenEmitBoneIndex(gen);
    if (!(gen->m_fvf & D3DFVF_TANGENT_FRAME)) {
        gen->m_temp.tangentIn = REG_INPUT | 3;
        gen->m_temp.bitangentIn = REG_INPUT | 4;
        gen->m_temp.normalIn = REG_INPUT | 2;
    } else {
        // Both numbers are read by the same instructions, which may use one constant register
        // only. Allocated this early they share the first one: at most the bone scale precedes
        // them, and four literals fit.
        uint32_t two = IDxShaderGenAllocLiteral(gen, 2.0f);
        uint32_t minusOne = IDxShaderGenAllocLiteral(gen, -1.0f);
        gen->m_temp.tangentIn = IDxShaderGenAllocTemp(gen);
        gen->m_temp.bitangentIn = IDxShaderGenAllocTemp(gen);
        gen->m_temp.normalIn = IDxShaderGenAllocTemp(gen);
        // Unpacks 0..1 to -1..1 with 2 * v - 1, so 0.5 becomes 0.
        I3(gen, OP_MAD, gen->m_temp.tangentIn, XYZ, S(REG_INPUT | 3), S(two), S(minusOne));
        I3(gen, OP_MAD, gen->m_temp.bitangentIn, XYZ, S(REG_INPUT | 4), S(two), S(minusOne));
        I3(gen, OP_MAD, gen->m_temp.normalIn, XYZ, S(REG_INPUT | 2), S(two), S(minusOne));
    }
    // Whether the position must stay readable has to be known before it is emitted, so the words
    // are scanned ahead.
    bool keep = false;
    for (unsigned i = 0; i < texGenCount; ++i)
        keep |= (texGen[i] & 0xF) == 13;
    IDxShaderGenEmitPosition(gen, keep);
    IDxShaderGenEmitLighting(gen);
    if (texGenCount)
        IDxShaderGenEmitTexCoords(gen, texGenCount, texGen);
    // Coming last, the fog can reuse a world position computed by any earlier step.
    IDxShaderGenEmitFog(gen);
    gen->m_tokens->push_back(0x0000FFFF);
    // The end token is already in place; the rewrite only alters operands and inserts definitions
    // near the front.
    IDxShaderGenPlaceLiterals(gen);
}

} // namespace

// Replaces the contents of tokens but appends to map, so the map should arrive empty. On false
// both have been filled all the same and must not be used.
bool IDxShaderGenerate (std::vector<uint32_t> * tokens, DxConstMap * map, uint32_t flags, uint32_t fvf, unsigned texGenCount, const uint32_t texGen[], unsigned boneCount) {
    DxShaderGen gen;
    for (uint32_t & r : gen.m_constReg)
        r = NONE;
    gen.m_map = map;
    gen.m_boneCount = boneCount;
    gen.m_tokens = tokens;
    // The mask selects the position type of the vertex format, and 6 is a position with a single
    // blend value, which here carries the bone index.
    gen.m_skinned = (fvf & 0x400E) == 6;
    gen.m_fvf = fvf;
    gen.m_flags = flags;
    tokens->clear();
    tokens->reserve(tokens->size() + 512);
    // The version token for vs_1_1. It has to stay first, as the literal definitions are inserted
    // right behind it.
    tokens->push_back(0xFFFE0101);
    IDxShaderGenEmitShader(&gen, texGenCount, texGen);
    return !gen.m_refused;
}
