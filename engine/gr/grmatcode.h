// Material data written by hand: Direct3D 9 shader byte code for material
// programs (version tokens, instructions and the parameter tokens of
// registers), and material files in memory whose layers the core plans
// into passes itself.
#pragma once

#include <cstdint>
#include <vector>

// Version and end tokens.
constexpr uint32_t GR_CODE_PS_1_1 = 0xFFFF0101;
constexpr uint32_t GR_CODE_PS_2_0 = 0xFFFF0200;
constexpr uint32_t GR_CODE_VS_1_1 = 0xFFFE0101;
constexpr uint32_t GR_CODE_END = 0x0000FFFF;

// Instruction codes.
constexpr uint32_t GR_CODE_MOV = 1;
constexpr uint32_t GR_CODE_ADD = 2;
constexpr uint32_t GR_CODE_SUB = 3;
constexpr uint32_t GR_CODE_MAD = 4;
constexpr uint32_t GR_CODE_MUL = 5;
constexpr uint32_t GR_CODE_RCP = 6;
constexpr uint32_t GR_CODE_RSQ = 7;
constexpr uint32_t GR_CODE_DP3 = 8;
constexpr uint32_t GR_CODE_DP4 = 9;
constexpr uint32_t GR_CODE_LRP = 18;
constexpr uint32_t GR_CODE_DCL = 31;
constexpr uint32_t GR_CODE_TEX = 66;

// Register types.
constexpr uint32_t GR_REG_TEMP = 0;
constexpr uint32_t GR_REG_INPUT = 1;
constexpr uint32_t GR_REG_CONST = 2;
constexpr uint32_t GR_REG_TEXTURE = 3;
constexpr uint32_t GR_REG_RASTOUT = 4;
constexpr uint32_t GR_REG_ATTROUT = 5;
constexpr uint32_t GR_REG_TEXCRDOUT = 6;
constexpr uint32_t GR_REG_COLOROUT = 8;
constexpr uint32_t GR_REG_SAMPLER = 10;

// Swizzles: each component in order, or one replicated.
constexpr uint32_t GR_SWZ_XYZW = 0xE4;
constexpr uint32_t GR_SWZ_X = 0x00;
constexpr uint32_t GR_SWZ_Y = 0x55;
constexpr uint32_t GR_SWZ_Z = 0xAA;
constexpr uint32_t GR_SWZ_W = 0xFF;
// Write masks.
constexpr uint32_t GR_MASK_ALL = 0xF;
constexpr uint32_t GR_MASK_X = 0x1;
constexpr uint32_t GR_MASK_XY = 0x3;
constexpr uint32_t GR_MASK_RGB = 0x7;
constexpr uint32_t GR_MASK_A = 0x8;
// Source modifiers.
constexpr uint32_t GR_SRCMOD_NONE = 0;
constexpr uint32_t GR_SRCMOD_NEGATE = 1;
constexpr uint32_t GR_SRCMOD_COMPLEMENT = 6;

// Declaration usages of shader model 1 vertex inputs; GR_CODE_DCL_2D
// and GR_CODE_DCL_CUBE declare samplers of two-dimensional and cube
// textures.
constexpr uint32_t GR_USAGE_POSITION = 0;
constexpr uint32_t GR_USAGE_TEXCOORD = 5;
constexpr uint32_t GR_USAGE_COLOR = 10;
constexpr uint32_t GR_CODE_DCL_2D = 0x90000000;
constexpr uint32_t GR_CODE_DCL_CUBE = 0x98000000;

// An instruction token. Shader model 2 tokens carry their parameter count;
// shader model 1 tokens carry 0.
constexpr uint32_t GrCodeOp (uint32_t op, unsigned params) {
    return op | params << 24;
}
// A destination parameter.
constexpr uint32_t GrCodeDst (uint32_t type, unsigned index, uint32_t mask = GR_MASK_ALL) {
    return 0x80000000u | (type & 7) << 28 | (type >> 3 & 3) << 11 | mask << 16 | index;
}
// A source parameter.
constexpr uint32_t GrCodeSrc (uint32_t type, unsigned index, uint32_t swizzle = GR_SWZ_XYZW, uint32_t modifier = GR_SRCMOD_NONE) {
    return 0x80000000u | (type & 7) << 28 | (type >> 3 & 3) << 11 | modifier << 24 | swizzle << 16 | index;
}
// The usage token of a declaration.
constexpr uint32_t GrCodeUsage (uint32_t usage, unsigned index = 0) {
    return 0x80000000u | index << 16 | usage;
}

// Short names of the tokens, for programs written out by hand: an
// instruction of shader model 1 (Op1, no parameter count) or 2 (Op2), and
// the registers as sources (inputs V, constants C, temporaries R,
// textures T, samplers S) and destinations (RD, TD).
namespace grcode {
constexpr uint32_t Op1 (uint32_t op) {
    return GrCodeOp(op, 0);
}
constexpr uint32_t Op2 (uint32_t op, unsigned params) {
    return GrCodeOp(op, params);
}
constexpr uint32_t V (unsigned i, uint32_t swizzle = GR_SWZ_XYZW) {
    return GrCodeSrc(GR_REG_INPUT, i, swizzle);
}
constexpr uint32_t C (unsigned i, uint32_t swizzle = GR_SWZ_XYZW) {
    return GrCodeSrc(GR_REG_CONST, i, swizzle);
}
constexpr uint32_t R (unsigned i, uint32_t swizzle = GR_SWZ_XYZW, uint32_t modifier = GR_SRCMOD_NONE) {
    return GrCodeSrc(GR_REG_TEMP, i, swizzle, modifier);
}
constexpr uint32_t T (unsigned i, uint32_t swizzle = GR_SWZ_XYZW) {
    return GrCodeSrc(GR_REG_TEXTURE, i, swizzle);
}
constexpr uint32_t S (unsigned i) {
    return GrCodeSrc(GR_REG_SAMPLER, i);
}
constexpr uint32_t RD (unsigned i, uint32_t mask = GR_MASK_ALL) {
    return GrCodeDst(GR_REG_TEMP, i, mask);
}
constexpr uint32_t TD (unsigned i, uint32_t mask = GR_MASK_ALL) {
    return GrCodeDst(GR_REG_TEXTURE, i, mask);
}
} // namespace grcode

// One layer of a material file: a texture operation (GR_TEXOP codes), the
// texture coordinate set (-1 none), the index into the texture-transform
// indices the material is made with (-1 none), layer flags (GR_TEXFLAG
// form) and the texture it samples.
struct GrMaterialDataLayer {
    uint32_t op;
    int32_t texArray;
    int32_t texTransform;
    uint32_t flags;
    uint32_t texture;
};

// Appends to out the bytes of a material file (for
// GrMaterialCreateFromData) of the layers over textureCount textures, of
// which those in cubeMask (bit i: texture i) are cube textures, drawn at
// the sort order. Layer flags the file form has no bit for (a new
// pass among them) are dropped; operations the file cannot code and sort
// orders it has no code for are caller errors.
void GrMaterialDataWrite (unsigned layerCount, const GrMaterialDataLayer layers[], unsigned textureCount, uint16_t cubeMask, unsigned sortOrder, std::vector<uint8_t> * out);
