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

constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr uint32_t CONST_FLOAT_OFFSET = 512;

// Register operands: type in bits 28-30, number in bits 0-10.
constexpr uint32_t REG_TEMP = 0x00000000;
constexpr uint32_t REG_INPUT = 0x10000000;
constexpr uint32_t REG_CONST = 0x20000000;
constexpr uint32_t REG_ADDR = 0x30000000;
constexpr uint32_t REG_OPOS = 0x40000000;
constexpr uint32_t REG_OFOG = 0x40000001;
constexpr uint32_t REG_COLOR_OUT = 0x50000000;
constexpr uint32_t REG_TEX_OUT = 0x60000000;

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
Src Neg (Src s) {
    s.negate = !s.negate;
    return s;
}
Src Swz (Src s, uint32_t swizzle) {
    s.swizzle = swizzle;
    return s;
}

struct Temps {
    uint32_t oPos = NONE;
    uint32_t eyeDirWorld = NONE;
    uint32_t halfAngleWorld = NONE;
    uint32_t lightAccum = NONE;
    uint32_t lightAccumDual = NONE;
    uint32_t posWorld = NONE;
    uint32_t posView = NONE;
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
    uint32_t facing = NONE;
};

class DxShaderGen {
public:
    DxShaderGen(std::vector<uint32_t> * tokens, DxConstMap * map, uint32_t flags, uint32_t fvf, unsigned boneCount)
        : m_map(map), m_boneCount(boneCount), m_tokens(tokens), m_fvf(fvf), m_flags(flags) {
        for (uint32_t & r : m_constReg)
            r = NONE;
        m_skinned = (fvf & 0x400E) == 6;
    }

    bool Emit (unsigned texGenCount, const uint32_t texGen[]);

private:
    uint32_t m_constReg[DX_CONST_BUILTIN_COUNT];
    std::vector<float> m_literals;
    uint32_t m_constRegIndex = 0;
    DxConstMap * m_map;
    uint32_t m_boneCount;
    std::vector<uint32_t> * m_tokens;
    bool m_skinned;
    bool m_refused = false;
    uint32_t m_tempRegisters = 0;
    uint32_t m_fvf;
    uint32_t m_flags;
    Temps m_temp;

    // Token output.
    void Op (uint32_t opcode) { m_tokens->push_back(opcode); }
    void Dst (uint32_t reg, uint32_t mask) { m_tokens->push_back(0x80000000 | reg | mask << 16); }
    void Source (const Src & s) {
        uint32_t word = 0x80000000 | s.reg | s.swizzle << 16;
        if (s.negate)
            word |= 1u << 24;
        if (s.relative)
            word |= 0x2000;
        m_tokens->push_back(word);
    }
    void I1 (uint32_t op, uint32_t dst, uint32_t mask, Src a) {
        Op(op);
        Dst(dst, mask);
        Source(a);
    }
    void I2 (uint32_t op, uint32_t dst, uint32_t mask, Src a, Src b) {
        I1(op, dst, mask, a);
        Source(b);
    }
    void I3 (uint32_t op, uint32_t dst, uint32_t mask, Src a, Src b, Src c) {
        I2(op, dst, mask, a, b);
        Source(c);
    }

    uint32_t AllocConstant (uint32_t id, unsigned count);
    uint32_t AllocLiteral (float value);
    uint32_t AllocTemp ();
    void FreeTemp (uint32_t reg);
    void PlaceLiterals ();

    void Declarations ();
    void Normalize (uint32_t t);
    // The rows of the world matrix: grWorld, or the bone matrix of the
    // vertex.
    Src WorldRow (unsigned row);
    void WorldToObject (Src src, uint32_t dest);
    void ToTangent (uint32_t o, uint32_t t);

    void Position (bool keep);
    uint32_t PosWorld ();
    uint32_t PosView ();
    uint32_t EyeDepth ();
    uint32_t NormalWorld ();
    uint32_t NormalView ();
    uint32_t NormalTangent ();
    uint32_t EyeDirWorld ();
    uint32_t EyeDirTangent ();
    uint32_t EyeDirView ();
    uint32_t HalfAngleWorld ();
    uint32_t HalfAngleTangent ();
    uint32_t HalfAngleView ();
    uint32_t LightDirWorld ();
    uint32_t LightDirTangent ();
    uint32_t LightDirObject ();
    void Fog ();

    void Lighting ();
    void DirLights (unsigned count);
    void PointLights (unsigned count, bool dual);
    void OutputColor ();
    void OutputDual (unsigned lightCount, bool diffuse);

    void TexCoords (unsigned count, const uint32_t words[]);
    uint32_t NormalOfSpace (unsigned space);
};

uint32_t DxShaderGen::AllocConstant(uint32_t id, unsigned count) {
    ASSERT(id < DX_CONST_BUILTIN_COUNT);
    if (m_constReg[id] != NONE)
        return m_constReg[id];
    uint32_t reg;
    if (id == DX_CONST_BONES) {
        reg = SHADER_MAX_VS_CONST;
    } else {
        reg = m_constRegIndex;
        m_constRegIndex += count;
        ASSERT(m_constRegIndex <= CONST_FLOAT_OFFSET);
        // Past c52 the constants would overlap the bone matrices and leave
        // the registers the caches cover: the shader cannot be used.
        if (reg + count > SHADER_MAX_VS_CONST)
            m_refused = true;
    }
    m_map->push_back(id);
    m_map->push_back(count << 16 | reg);
    m_constReg[id] = REG_CONST | reg;
    return m_constReg[id];
}

uint32_t DxShaderGen::AllocLiteral(float value) {
    for (size_t i = 0; i < m_literals.size(); ++i) {
        if (m_literals[i] == value)
            return REG_CONST | (CONST_FLOAT_OFFSET + uint32_t(i));
    }
    m_literals.push_back(value);
    return REG_CONST | (CONST_FLOAT_OFFSET + uint32_t(m_literals.size() - 1));
}

uint32_t DxShaderGen::AllocTemp() {
    ASSERT(m_tempRegisters != (unsigned)-1);
    uint32_t n = 0;
    while (m_tempRegisters & (1u << n))
        ++n;
    m_tempRegisters |= 1u << n;
    return REG_TEMP | n;
}

void DxShaderGen::FreeTemp(uint32_t reg) {
    uint32_t bit = 1u << (reg & 0x7FF);
    ASSERT(bit & m_tempRegisters);
    m_tempRegisters &= ~bit;
}

void DxShaderGen::PlaceLiterals() {
    while (m_literals.size() % 4)
        m_literals.push_back(0.0f);
    uint32_t n = uint32_t(m_literals.size() / 4);
    uint32_t base = m_constRegIndex;
    m_constRegIndex += n;
    ASSERT(m_constRegIndex <= CONST_FLOAT_OFFSET);
    // Literal registers must not cover the bone matrices.
    if (n && m_constReg[DX_CONST_BONES] != NONE && base + n > SHADER_MAX_VS_CONST)
        m_refused = true;
    static const uint32_t s_replicate[4] = { 0, 0x550000, 0xAA0000, 0xFF0000 };
    for (uint32_t & word : *m_tokens) {
        if (!(word & 0x80000000) || ((word >> 28) & 7) != 2 || (word & 0x1800))
            continue;
        uint32_t number = word & 0x7FF;
        if (number < CONST_FLOAT_OFFSET)
            continue;
        uint32_t k = number - CONST_FLOAT_OFFSET;
        word = 0xA0000000 + (base + k / 4) + s_replicate[k % 4];
    }
    std::vector<uint32_t> defs;
    defs.reserve(n * 6);
    for (uint32_t j = 0; j < n; ++j) {
        defs.push_back(OP_DEF);
        defs.push_back(0xA00F0000 + base + j);
        for (unsigned c = 0; c < 4; ++c) {
            uint32_t bits;
            memcpy(&bits, &m_literals[4 * j + c], 4);
            defs.push_back(bits);
        }
    }
    m_tokens->insert(m_tokens->begin() + 1, defs.begin(), defs.end());
}

void DxShaderGen::Declarations() {
    auto dcl = [this] (uint32_t usage, uint32_t index, uint32_t input) {
        Op(OP_DCL);
        m_tokens->push_back(0x80000000 | usage | index << 16);
        Dst(REG_INPUT | input, XYZW);
    };
    dcl(0, 0, 0);
    if (m_skinned)
        dcl(2, 0, 1);
    if (m_fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT_FRAME))
        dcl(3, 0, 2);
    if (m_fvf & (D3DFVF_TANGENT | D3DFVF_TANGENT_FRAME))
        dcl(6, 0, 3);
    if (m_fvf & (D3DFVF_BITANGENT | D3DFVF_TANGENT_FRAME))
        dcl(7, 0, 4);
    if (m_fvf & D3DFVF_DIFFUSE)
        dcl(10, 0, 5);
    unsigned sets = (m_fvf >> 8) & 0xF;
    for (unsigned i = 0; i < sets; ++i)
        dcl(5, i, 7 + i);
}

void DxShaderGen::Normalize(uint32_t t) {
    I2(OP_DP3, t, W, S(t), S(t));
    I1(OP_RSQ, t, W, S(t, SW_W));
    I2(OP_MUL, t, XYZ, S(t), S(t, SW_W));
}

Src DxShaderGen::WorldRow(unsigned row) {
    if (!m_skinned)
        return S(AllocConstant(DX_CONST_WORLD, 3) + row);
    Src s = S(AllocConstant(DX_CONST_BONES, 3 * m_boneCount) + row);
    s.relative = true;
    return s;
}

void DxShaderGen::WorldToObject(Src src, uint32_t dest) {
    Src r0 = WorldRow(0), r1 = WorldRow(1), r2 = WorldRow(2);
    I2(OP_MUL, dest, XYZW, Swz(src, SW_X), r0);
    I3(OP_MAD, dest, XYZW, Swz(src, SW_Y), r1, S(dest));
    I3(OP_MAD, dest, XYZW, Swz(src, SW_Z), r2, S(dest));
}

void DxShaderGen::ToTangent(uint32_t o, uint32_t t) {
    I2(OP_DP3, t, X, S(m_temp.tangentIn), S(o));
    I2(OP_DP3, t, Y, S(m_temp.bitangentIn), S(o));
    I2(OP_DP3, t, Z, S(m_temp.normalIn), S(o));
}

void DxShaderGen::Position(bool keep) {
    uint32_t dest = keep ? AllocTemp() : REG_OPOS;
    if (!m_skinned) {
        uint32_t c = AllocConstant(DX_CONST_WORLD_VIEW_PROJ, 4);
        I2(OP_M4X4, dest, XYZW, S(REG_INPUT | 0), S(c));
    } else {
        uint32_t pos = PosWorld();
        uint32_t c = AllocConstant(DX_CONST_VIEW_PROJ, 4);
        I2(OP_M4X4, dest, XYZW, S(pos), S(c));
    }
    if (keep) {
        I1(OP_MOV, REG_OPOS, XYZW, S(dest));
        m_temp.oPos = dest;
    }
}

uint32_t DxShaderGen::PosWorld() {
    if (m_temp.posWorld != NONE)
        return m_temp.posWorld;
    uint32_t one = AllocLiteral(1.0f);
    uint32_t t = AllocTemp();
    I2(OP_M4X3, t, XYZ, S(REG_INPUT | 0), WorldRow(0));
    I1(OP_MOV, t, W, S(one));
    return m_temp.posWorld = t;
}

uint32_t DxShaderGen::PosView() {
    if (m_temp.posView != NONE)
        return m_temp.posView;
    uint32_t t = AllocTemp();
    uint32_t one = AllocLiteral(1.0f);
    if (!m_skinned) {
        uint32_t c = AllocConstant(DX_CONST_WORLD_VIEW, 3);
        I2(OP_M4X3, t, XYZ, S(REG_INPUT | 0), S(c));
    } else {
        uint32_t pos = PosWorld();
        uint32_t c = AllocConstant(DX_CONST_VIEW, 3);
        I2(OP_M4X3, t, XYZ, S(pos), S(c));
    }
    I1(OP_MOV, t, W, S(one));
    return m_temp.posView = t;
}

uint32_t DxShaderGen::EyeDepth() {
    uint32_t t = AllocTemp();
    if (m_temp.posWorld == NONE) {
        uint32_t c = AllocConstant(DX_CONST_WORLD_VIEW, 3);
        I2(OP_DP4, t, Z, S(REG_INPUT | 0), S(c + 2));
    } else {
        uint32_t c = AllocConstant(DX_CONST_VIEW, 3);
        I2(OP_DP4, t, Z, S(m_temp.posWorld), S(c + 2));
    }
    return t;
}

uint32_t DxShaderGen::NormalWorld() {
    if (m_temp.normalWorld != NONE)
        return m_temp.normalWorld;
    uint32_t t = AllocTemp();
    I2(OP_M3X3, t, XYZ, S(m_temp.normalIn), WorldRow(0));
    Normalize(t);
    return m_temp.normalWorld = t;
}

uint32_t DxShaderGen::NormalView() {
    if (m_temp.normalView != NONE)
        return m_temp.normalView;
    uint32_t t = AllocTemp();
    if (!m_skinned) {
        uint32_t c = AllocConstant(DX_CONST_WORLD_VIEW, 3);
        I2(OP_M3X3, t, XYZ, S(m_temp.normalIn), S(c));
    } else {
        uint32_t n = NormalWorld();
        uint32_t c = AllocConstant(DX_CONST_VIEW, 3);
        I2(OP_M3X3, t, XYZ, S(n), S(c));
    }
    Normalize(t);
    return m_temp.normalView = t;
}

uint32_t DxShaderGen::NormalTangent() {
    if (m_temp.normalTangent != NONE)
        return m_temp.normalTangent;
    uint32_t zero = AllocLiteral(0.0f);
    uint32_t one = AllocLiteral(1.0f);
    uint32_t t = AllocTemp();
    I1(OP_MOV, t, XY, S(zero));
    I1(OP_MOV, t, ZW, S(one));
    return m_temp.normalTangent = t;
}

uint32_t DxShaderGen::EyeDirWorld() {
    if (m_temp.eyeDirWorld != NONE)
        return m_temp.eyeDirWorld;
    uint32_t pos = PosWorld();
    uint32_t t = AllocTemp();
    uint32_t c = AllocConstant(DX_CONST_CAMERA_POSITION, 1);
    I2(OP_ADD, t, XYZ, S(c), Neg(S(pos)));
    Normalize(t);
    return m_temp.eyeDirWorld = t;
}

uint32_t DxShaderGen::EyeDirTangent() {
    if (m_temp.eyeDirTangent != NONE)
        return m_temp.eyeDirTangent;
    uint32_t eye = EyeDirWorld();
    ASSERT(m_temp.eyeDirWorld != (unsigned)-1);
    uint32_t o = AllocTemp();
    WorldToObject(S(eye), o);
    uint32_t t = AllocTemp();
    ToTangent(o, t);
    FreeTemp(o);
    Normalize(t);
    return m_temp.eyeDirTangent = t;
}

uint32_t DxShaderGen::EyeDirView() {
    if (m_temp.eyeDirView != NONE)
        return m_temp.eyeDirView;
    uint32_t pos = PosView();
    uint32_t t = AllocTemp();
    I2(OP_DP3, t, W, S(pos), S(pos));
    I1(OP_RSQ, t, W, S(t, SW_W));
    I2(OP_MUL, t, XYZ, Neg(S(pos)), S(t, SW_W));
    return m_temp.eyeDirView = t;
}

uint32_t DxShaderGen::HalfAngleWorld() {
    if (m_temp.halfAngleWorld != NONE)
        return m_temp.halfAngleWorld;
    uint32_t eye = EyeDirWorld();
    ASSERT(m_temp.eyeDirWorld != (unsigned)-1);
    uint32_t c = AllocConstant(DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = AllocTemp();
    I2(OP_ADD, t, XYZ, S(eye), Neg(S(c)));
    Normalize(t);
    return m_temp.halfAngleWorld = t;
}

uint32_t DxShaderGen::HalfAngleTangent() {
    if (m_temp.halfAngleTangent != NONE)
        return m_temp.halfAngleTangent;
    uint32_t half = HalfAngleWorld();
    ASSERT(m_temp.halfAngleWorld != (unsigned)-1);
    uint32_t o = AllocTemp();
    WorldToObject(S(half), o);
    uint32_t t = AllocTemp();
    ToTangent(o, t);
    FreeTemp(o);
    Normalize(t);
    return m_temp.halfAngleTangent = t;
}

uint32_t DxShaderGen::HalfAngleView() {
    if (m_temp.halfAngleView != NONE)
        return m_temp.halfAngleView;
    uint32_t half = HalfAngleWorld();
    ASSERT(m_temp.halfAngleWorld != (unsigned)-1);
    uint32_t c = AllocConstant(DX_CONST_VIEW, 3);
    uint32_t t = AllocTemp();
    I2(OP_DP3, t, X, S(half), S(c));
    I2(OP_DP3, t, Y, S(half), S(c + 1));
    I2(OP_DP3, t, Z, S(half), S(c + 2));
    return m_temp.halfAngleView = t;
}

uint32_t DxShaderGen::LightDirWorld() {
    if (m_temp.lightDirWorld != NONE)
        return m_temp.lightDirWorld;
    uint32_t c = AllocConstant(DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = AllocTemp();
    I1(OP_MOV, t, XYZW, S(c));
    I1(OP_MOV, t, XYZW, Neg(S(t)));
    return m_temp.lightDirWorld = t;
}

uint32_t DxShaderGen::LightDirTangent() {
    if (m_temp.lightDirTangent != NONE)
        return m_temp.lightDirTangent;
    uint32_t c = AllocConstant(DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = AllocTemp();
    I1(OP_MOV, t, XYZW, S(c));
    uint32_t o = AllocTemp();
    WorldToObject(Neg(S(t)), o);
    ToTangent(o, t);
    FreeTemp(o);
    Normalize(t);
    return m_temp.lightDirTangent = t;
}

uint32_t DxShaderGen::LightDirObject() {
    if (m_temp.lightDirObject != NONE)
        return m_temp.lightDirObject;
    uint32_t c = AllocConstant(DX_CONST_LIGHT_DIR_DIR0, 1);
    uint32_t t = AllocTemp();
    uint32_t o = AllocTemp();
    I1(OP_MOV, o, XYZW, S(c));
    WorldToObject(Neg(S(o)), t);
    FreeTemp(o);
    return m_temp.lightDirObject = t;
}

void DxShaderGen::Fog() {
    switch ((m_flags & DX_VSKEY_HAZE_MASK) >> DX_VSKEY_HAZE_SHIFT) {
        case DX_HAZE_DEPTH: {
            uint32_t hp = AllocConstant(DX_CONST_HAZE_PARAMS, 1);
            uint32_t z = EyeDepth();
            I3(OP_MAD, REG_OFOG, XYZW, Neg(S(z, SW_Z)), S(hp, SW_Z), S(hp, SW_W));
            FreeTemp(z);
            break;
        }
        case DX_HAZE_HEIGHT: {
            uint32_t pos = PosWorld();
            uint32_t hp = AllocConstant(DX_CONST_HAZE_PARAMS, 1);
            uint32_t hh = AllocConstant(DX_CONST_HAZE_HEIGHT, 1);
            uint32_t one = AllocLiteral(1.0f);
            uint32_t t = AllocTemp();
            uint32_t z = EyeDepth();
            I3(OP_MAD, t, X, Neg(S(z, SW_Z)), S(hp, SW_Z), S(hp, SW_W));
            I3(OP_MAD, t, Y, Neg(S(pos, SW_Z)), S(hh, SW_Z), S(hh, SW_W));
            I1(OP_MOV, t, W, S(one));
            I3(OP_MAD, t, Z, Neg(S(z, SW_Z)), S(hh, SW_Y), S(t, SW_W));
            I2(OP_MIN, t, X, S(t, SW_X), S(t, SW_Y));
            I2(OP_MAX, REG_OFOG, XYZW, S(t, SW_X), S(t, SW_Z));
            FreeTemp(t);
            FreeTemp(z);
            break;
        }
        case DX_HAZE_NONE:
            break;
        default:
            FATAL("No valid case for switch variable 'hazeMode'");
    }
}

void DxShaderGen::Lighting() {
    uint32_t lf = m_flags >> 8;
    bool diffuse = lf & 1;
    bool dual = lf & 2;
    if (!diffuse && !dual)
        return;
    if ((lf & 4) && m_temp.facing == NONE) {
        uint32_t n = NormalWorld();
        uint32_t eye = EyeDirWorld();
        uint32_t t = AllocTemp();
        I2(OP_DP3, t, X, S(eye), S(n));
        m_temp.facing = t;
    }
    if (m_fvf & D3DFVF_DIFFUSE) {
        if (diffuse)
            I1(OP_MOV, REG_COLOR_OUT | 0, XYZW, S(REG_INPUT | 5));
        if (dual)
            I1(OP_MOV, REG_COLOR_OUT | 1, XYZW, S(REG_INPUT | 5));
        return;
    }
    if (!(m_fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT_FRAME))) {
        uint32_t one = AllocLiteral(1.0f);
        if (diffuse)
            I1(OP_MOV, REG_COLOR_OUT | 0, XYZW, S(one));
        if (dual)
            I1(OP_MOV, REG_COLOR_OUT | 1, XYZW, S(one));
        return;
    }
    uint32_t ambient = AllocConstant(DX_CONST_LIGHT_AMBIENT, 1);
    uint32_t zero = AllocLiteral(0.0f);
    if (diffuse)
        m_temp.lightAccum = AllocTemp();
    ASSERT(diffuse || dual);
    if (dual) {
        m_temp.lightAccumDual = AllocTemp();
        if (diffuse)
            I1(OP_MOV, m_temp.lightAccum, XYZW, S(zero));
        I1(OP_MOV, m_temp.lightAccumDual, XYZW, S(ambient));
    } else {
        I1(OP_MOV, m_temp.lightAccum, XYZW, S(ambient));
    }
    unsigned dirCount = m_flags & DX_VSKEY_DIR_LIGHTS;
    unsigned pointCount = (m_flags & DX_VSKEY_POINT_LIGHTS) >> 3;
    if (dirCount)
        DirLights(dirCount);
    if (pointCount)
        PointLights(pointCount, dual);
    if (!dual)
        OutputColor();
    else
        OutputDual(dirCount + pointCount, diffuse);
    if (m_temp.lightAccum != NONE)
        FreeTemp(m_temp.lightAccum);
    if (m_temp.lightAccumDual != NONE)
        FreeTemp(m_temp.lightAccumDual);
    m_temp.lightAccum = m_temp.lightAccumDual = NONE;
}

void DxShaderGen::DirLights(unsigned count) {
    uint32_t lf = m_flags >> 8;
    if (lf & 1)
        ASSERT(m_temp.lightAccum != (unsigned)-1);
    if (lf & 2)
        ASSERT(m_temp.lightAccumDual != (unsigned)-1);
    uint32_t n = NormalWorld();
    uint32_t t = AllocTemp();
    uint32_t zero = AllocLiteral(0.0f);
    for (unsigned i = (lf & 1) ? 0 : 1; i < count; ++i) {
        uint32_t dir = AllocConstant(DX_CONST_LIGHT_DIR_DIR0 + i, 1);
        uint32_t color = AllocConstant(DX_CONST_LIGHT_DIR_DIFFUSE0 + i, 1);
        I2(OP_DP3, t, X, S(n), Neg(S(dir)));
        if (lf & 8) {
            uint32_t half = AllocLiteral(0.5f);
            I3(OP_MAD, t, X, S(t, SW_X), S(half), S(half));
            I2(OP_MUL, t, X, S(t, SW_X), S(t, SW_X));
        }
        if (m_temp.facing == NONE)
            I2(OP_MAX, t, X, S(t, SW_X), S(zero));
        else
            I2(OP_MUL, t, X, S(t, SW_X), S(m_temp.facing, SW_X));
        uint32_t acc = (lf & 2) && i > 0 ? m_temp.lightAccumDual : m_temp.lightAccum;
        I3(OP_MAD, acc, XYZW, S(t, SW_X), S(color), S(acc));
    }
    FreeTemp(t);
}

void DxShaderGen::PointLights(unsigned count, bool dual) {
    uint32_t pos = PosWorld();
    uint32_t n = NormalWorld();
    uint32_t ta = AllocTemp(), tb = AllocTemp(), tc = AllocTemp();
    uint32_t zero = AllocLiteral(0.0f);
    uint32_t out = dual ? m_temp.lightAccumDual : m_temp.lightAccum;
    ASSERT(out != (unsigned)-1);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t lpos = AllocConstant(DX_CONST_LIGHT_PT_POS0 + i, 1);
        uint32_t color = AllocConstant(DX_CONST_LIGHT_PT_DIFFUSE0 + i, 1);
        I2(OP_ADD, tc, XYZW, S(lpos), Neg(S(pos)));
        I2(OP_DP3, tc, W, S(tc), S(tc));
        I1(OP_RSQ, tc, W, S(tc, SW_W));
        I2(OP_MUL, tc, XYZ, S(tc), S(tc, SW_W));
        I2(OP_DP3, tb, XYZW, S(n), S(tc));
        if (m_temp.facing == NONE)
            I2(OP_MAX, tb, XYZW, S(tb), S(zero));
        else
            I2(OP_MUL, tb, XYZW, S(tb), S(m_temp.facing, SW_X));
        I2(OP_MUL, tb, XYZW, S(tb), S(tc, SW_W));
        I1(OP_RCP, tc, W, S(tc, SW_W));
        I2(OP_MUL, tb, XYZW, S(tb), S(lpos, SW_W));
        I2(OP_SLT, ta, X, S(tc, SW_W), S(color, SW_W));
        I2(OP_MUL, tb, XYZW, S(tb), S(ta, SW_X));
        I3(OP_MAD, out, XYZW, S(tb), S(color), S(out));
    }
    FreeTemp(ta);
    FreeTemp(tb);
    FreeTemp(tc);
}

void DxShaderGen::OutputColor() {
    ASSERT(m_temp.lightAccum != (unsigned)-1);
    uint32_t one = AllocLiteral(1.0f);
    if (!(m_flags & 0x1000)) {
        I1(OP_MOV, REG_COLOR_OUT | 0, XYZ, S(m_temp.lightAccum));
    } else {
        uint32_t half = AllocLiteral(0.5f);
        I2(OP_MUL, REG_COLOR_OUT | 0, XYZ, S(m_temp.lightAccum), S(half));
    }
    I1(OP_MOV, REG_COLOR_OUT | 0, W, S(one));
}

void DxShaderGen::OutputDual(unsigned lightCount, bool diffuse) {
    bool halve = m_flags & 0x1000;
    uint32_t half = halve ? AllocLiteral(0.5f) : NONE;
    if (diffuse)
        ASSERT(m_temp.lightAccum != (unsigned)-1);
    ASSERT(m_temp.lightAccumDual != (unsigned)-1);
    if (diffuse) {
        if (lightCount == 1) {
            if (!halve)
                I1(OP_MOV, REG_COLOR_OUT | 0, XYZW, S(m_temp.lightAccum));
            else
                I2(OP_MUL, REG_COLOR_OUT | 0, XYZW, S(m_temp.lightAccum), S(half));
        } else {
            uint32_t t = AllocTemp();
            uint32_t zero = AllocLiteral(0.0f);
            I2(OP_MIN, t, XYZW, S(m_temp.lightAccumDual), S(zero));
            if (!halve) {
                I2(OP_ADD, REG_COLOR_OUT | 0, XYZW, S(m_temp.lightAccum), S(t));
            } else {
                I2(OP_ADD, t, XYZW, S(m_temp.lightAccum), S(t));
                I2(OP_MUL, REG_COLOR_OUT | 0, XYZW, S(t), S(half));
            }
            FreeTemp(t);
        }
    }
    if (!halve)
        I1(OP_MOV, REG_COLOR_OUT | 1, XYZ, S(m_temp.lightAccumDual));
    else
        I2(OP_MUL, REG_COLOR_OUT | 1, XYZ, S(m_temp.lightAccumDual), S(half));
    uint32_t one = AllocLiteral(1.0f);
    I1(OP_MOV, REG_COLOR_OUT | 1, W, S(one));
}

uint32_t DxShaderGen::NormalOfSpace(unsigned space) {
    switch (space) {
        case 0:
            return m_temp.normalIn;
        case 1:
            return NormalTangent();
        case 2:
            return NormalView();
        default:
            return NormalWorld();
    }
}

void DxShaderGen::TexCoords(unsigned count, const uint32_t words[]) {
    uint32_t tOut = 0, cOut = 0;
    unsigned sets = (m_fvf >> 8) & 0xF;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t w = words[i];
        bool owned = false;
        if (w == 0xFFFFFFFF) {
            uint32_t zero = AllocLiteral(0.0f);
            I1(OP_MOV, REG_TEX_OUT | tOut, XY, S(zero));
            ++tOut;
            continue;
        }
        unsigned kind = w & 0xF;
        unsigned space = (w >> 4) & 0xF;
        bool vec3 = w & 0x200;
        uint32_t value = NONE;
        if (kind < 8) {
            if (kind >= sets) {
                uint32_t zero = AllocLiteral(0.0f);
                if (w & 0x20000) {
                    I1(OP_MOV, REG_COLOR_OUT | cOut, XYZW, S(zero));
                    ++cOut;
                } else {
                    I1(OP_MOV, REG_TEX_OUT | tOut, XY, S(zero));
                    ++tOut;
                }
                continue;
            }
            value = REG_INPUT | (7 + kind);
        } else if (kind == 13) {
            uint32_t t = AllocTemp();
            owned = true;
            ASSERT(m_temp.oPos != (unsigned)-1);
            I1(OP_RCP, t, Y, S(m_temp.oPos, SW_W));
            I2(OP_MUL, t, X, S(m_temp.oPos, SW_Z), S(t, SW_Y));
            value = t;
        } else {
            // Kinds 14 and 15 name nothing, like the invalid pairs below:
            // the words come from material files.
            bool three = false;
            if (space <= 3 && kind <= 12) {
                switch (kind) {
                    case 8:
                        value = space == 0 ? NONE : space == 1 ? EyeDirTangent()
                            : space == 2                       ? EyeDirView()
                                                               : EyeDirWorld();
                        three = space == 1;
                        break;
                    case 9:
                        value = space == 0 ? NONE : space == 1 ? HalfAngleTangent()
                            : space == 2                       ? HalfAngleView()
                                                               : HalfAngleWorld();
                        three = true;
                        break;
                    case 10:
                        value = space == 0 ? LightDirObject() : space == 1 ? LightDirTangent()
                            : space == 2                                   ? NONE
                                                                           : LightDirWorld();
                        three = true;
                        break;
                    case 11:
                        value = space == 0 ? m_temp.normalIn : space == 1 ? NormalTangent()
                            : space == 2                                  ? NormalView()
                                                                          : NormalWorld();
                        break;
                    default:
                        value = space <= 1 ? REG_INPUT | 0 : space == 2 ? PosView()
                                                                        : PosWorld();
                        break;
                }
            }
            if (value != NONE)
                vec3 |= three;
            if (value == NONE) {
                LogMsg(2, "Unhandled vector / space combination %u, %u.", kind, space);
                value = AllocLiteral(0.0f);
            }
        }
        if (w & 0x2000) {
            if (space > 3) {
                LogMsg(2, "Unhandled vector / space combination %u, %u.", kind, space);
            } else {
                uint32_t t = AllocTemp();
                uint32_t normal = NormalOfSpace(space);
                I2(OP_DP3, t, XYZW, Neg(S(value)), S(normal));
                I2(OP_ADD, t, XYZW, S(t), S(t));
                I3(OP_MAD, t, XYZ, Neg(S(t)), S(normal), Neg(S(value)));
                if (owned)
                    FreeTemp(value);
                value = t;
                owned = true;
            }
        }
        if (w & 0x400) {
            uint32_t half = AllocLiteral(0.5f);
            uint32_t t2 = AllocTemp();
            I3(OP_MAD, t2, X, S(value, SW_X), S(half), S(half));
            I3(OP_MAD, t2, Y, Neg(S(value, SW_Y)), S(half), S(half));
            if (owned)
                FreeTemp(value);
            value = t2;
            owned = true;
            vec3 = false;
        }
        if (w & 0x18000) {
            uint32_t c = AllocConstant(DX_CONST_TEX_TRANS0 + i, 3);
            uint32_t one = AllocLiteral(1.0f);
            uint32_t t1 = AllocTemp(), t2 = AllocTemp();
            if (w & 0x8000) {
                I1(OP_MOV, t1, XY, S(value));
                I1(OP_MOV, t1, ZW, S(one));
                vec3 = false;
            } else {
                I1(OP_MOV, t1, XYZ, S(value));
                I1(OP_MOV, t1, W, S(one));
            }
            I2(OP_DP4, t2, X, S(t1), S(c));
            I2(OP_DP4, t2, Y, S(t1), S(c + 1));
            if (vec3 || (w & 0x100))
                I2(OP_DP4, t2, ZW, S(t1), S(c + 2));
            if (owned)
                FreeTemp(value);
            FreeTemp(t1);
            value = t2;
            owned = true;
        }
        if (w & 0x20000) {
            uint32_t half = AllocLiteral(0.5f);
            I3(OP_MAD, REG_COLOR_OUT | cOut, XYZW, S(value, (w & 0x40000) ? SW_WYZX : SW_XYZW), S(half), S(half));
            ++cOut;
        } else {
            uint32_t mask = (w & 0x100) ? XYZW : vec3 ? XYZ
                                                      : XY;
            I1(OP_MOV, REG_TEX_OUT | tOut, mask, S(value));
            ++tOut;
        }
        if (owned)
            FreeTemp(value);
    }
}

bool DxShaderGen::Emit(unsigned texGenCount, const uint32_t texGen[]) {
    m_tokens->clear();
    m_tokens->reserve(m_tokens->size() + 512);
    m_tokens->push_back(0xFFFE0101);
    Declarations();
    if (m_skinned) {
        uint32_t t = AllocTemp();
        uint32_t k = AllocLiteral(768.0f);
        I2(OP_MUL, t, X, S(REG_INPUT | 1, SW_Z), S(k));
        I1(OP_MOV, REG_ADDR, X, S(t, SW_X));
        FreeTemp(t);
    }
    if (!(m_fvf & D3DFVF_TANGENT_FRAME)) {
        m_temp.tangentIn = REG_INPUT | 3;
        m_temp.bitangentIn = REG_INPUT | 4;
        m_temp.normalIn = REG_INPUT | 2;
    } else {
        uint32_t two = AllocLiteral(2.0f);
        uint32_t minusOne = AllocLiteral(-1.0f);
        m_temp.tangentIn = AllocTemp();
        m_temp.bitangentIn = AllocTemp();
        m_temp.normalIn = AllocTemp();
        I3(OP_MAD, m_temp.tangentIn, XYZ, S(REG_INPUT | 3), S(two), S(minusOne));
        I3(OP_MAD, m_temp.bitangentIn, XYZ, S(REG_INPUT | 4), S(two), S(minusOne));
        I3(OP_MAD, m_temp.normalIn, XYZ, S(REG_INPUT | 2), S(two), S(minusOne));
    }
    bool keep = false;
    for (unsigned i = 0; i < texGenCount; ++i)
        keep |= (texGen[i] & 0xF) == 13;
    Position(keep);
    Lighting();
    if (texGenCount)
        TexCoords(texGenCount, texGen);
    Fog();
    m_tokens->push_back(0x0000FFFF);
    PlaceLiterals();
    return !m_refused;
}

} // namespace

bool IDxShaderGenerate (std::vector<uint32_t> * tokens, DxConstMap * map, uint32_t flags, uint32_t fvf, unsigned texGenCount, const uint32_t texGen[], unsigned boneCount) {
    DxShaderGen gen(tokens, map, flags, fvf, boneCount);
    return gen.Emit(texGenCount, texGen);
}
