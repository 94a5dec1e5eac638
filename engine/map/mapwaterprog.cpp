// The water's shader techniques: their generated textures (fresnel,
// perturbation, specular) and their programs (shader byte code).
#include "engine/map/mapwater.h"

#include "engine/gr/grmatcode.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace grcode;

// Shader model 1 vertex programs, shader model 2 pixel programs.
constexpr uint32_t OT (unsigned i, uint32_t mask = GR_MASK_ALL) {
    // The mask picks which of x, y, z and w an instruction writes, so one coordinate can be filled
    // by several instructions, as the reflection's xy and zw are.
    return GrCodeDst(GR_REG_TEXCRDOUT, i, mask);
}
// Swizzles (x, y, x, y) and (z, w, z, w).
constexpr uint32_t SWZ_XYXY = 0x44;
// Two bits choose each source component, lowest pair first: 0xEE is 11 10 11 10, so x and z read
// component 2 (z) while y and w read component 3 (w).
constexpr uint32_t SWZ_ZWZW = 0xEE;

// Vertex program registers: the transform's rows, the perturbation's
// scale and offset, the eye in the disc's frame, the sun stage (screen x,
// y, scale) and (0.5, -0.5, 0, 0).
constexpr unsigned VC_ROW0 = 0, VC_PERTURB = 4, VC_EYE = 5, VC_SUN = 6, VC_HALF = 7;
// Pixel program registers.
constexpr unsigned PC_ABSORPTION = 0, PC_PATTERN = 1, PC_FRESNEL = 2, PC_SPECULAR = 3, PC_AMOUNT = 4;

// Maps clip space onto the target before the divide: x * 0.5 + w * 0.5 gives 0 at x = -w and w at
// x = w, and the -0.5 flips y. z and w pass through so the pixel program can divide by w. r0 (clip
// position) and r1 (half of w) must survive this head, because the fresnel program reads both
// again for the specular coordinates. The text ends without a comma, so each user adds one.
#define MAP_WATER_VS_HEAD                                                                                                                     \
    GR_CODE_VS_1_1, Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_POSITION), GrCodeDst(GR_REG_INPUT, 0),                                             \
        Op1(GR_CODE_DP4), RD(0, 0x1), V(0), C(VC_ROW0), Op1(GR_CODE_DP4), RD(0, 0x2), V(0), C(VC_ROW0 + 1),                                   \
        Op1(GR_CODE_DP4), RD(0, 0x4), V(0), C(VC_ROW0 + 2), Op1(GR_CODE_DP4), RD(0, 0x8), V(0), C(VC_ROW0 + 3),                               \
        Op1(GR_CODE_MOV), GrCodeDst(GR_REG_RASTOUT, 0), R(0), /* The reflection: the clip position onto the target, for a projective read. */ \
        Op1(GR_CODE_MUL), RD(1), R(0, GR_SWZ_W), C(VC_HALF, GR_SWZ_X), Op1(GR_CODE_MAD), OT(0, GR_MASK_XY),                                   \
        R(0), C(VC_HALF), R(1), Op1(GR_CODE_MOV), OT(0, 0xC), R(0), /* The perturbation: the disc position scaled and scrolled. */            \
        Op1(GR_CODE_MAD), OT(1, GR_MASK_XY), V(0), C(VC_PERTURB, SWZ_XYXY), C(VC_PERTURB, SWZ_ZWZW)

// Technique 2: the reflection and the perturbation; the colour texture
// needs no coordinates.
const uint32_t s_vertexPerturb[] = {
    MAP_WATER_VS_HEAD,
    GR_CODE_END,
};

// Techniques 3 and 4: also the view's slope into the fresnel table, and
// the screen position about the sun's mirror image for the specular.
const uint32_t s_vertexFresnel[] = {
    MAP_WATER_VS_HEAD,
    Op1(GR_CODE_SUB),
    RD(2),
    C(VC_EYE),
    V(0),
    Op1(GR_CODE_DP3),
    RD(3, GR_MASK_X),
    R(2),
    R(2),
    Op1(GR_CODE_RSQ),
    RD(3, GR_MASK_X),
    R(3, GR_SWZ_X),
    Op1(GR_CODE_MUL),
    OT(2, GR_MASK_X),
    GrCodeSrc(GR_REG_TEMP, 2, GR_SWZ_Z, GR_SRCMOD_NEGATE),
    R(3, GR_SWZ_X),
    Op1(GR_CODE_MOV),
    OT(2, 0x2),
    C(VC_HALF, GR_SWZ_X),
    Op1(GR_CODE_MAD),
    RD(4, GR_MASK_XY),
    R(0, GR_SWZ_W),
    GrCodeSrc(GR_REG_CONST, VC_SUN, GR_SWZ_XYZW, GR_SRCMOD_NEGATE),
    R(0),
    Op1(GR_CODE_MUL),
    RD(4, GR_MASK_XY),
    R(4),
    C(VC_SUN, GR_SWZ_Z),
    Op1(GR_CODE_MAD),
    OT(3, GR_MASK_XY),
    R(4),
    C(VC_HALF),
    R(1),
    Op1(GR_CODE_MOV),
    OT(3, 0xC),
    R(0),
    GR_CODE_END,
};

#undef MAP_WATER_VS_HEAD

// Declarations stand apart from the reflection code because pixel shader 2.0 wants every dcl
// before the first arithmetic or texture instruction, and the fresnel program adds more of them in
// between. Coordinate 0 is declared with all components since its w is the divisor. The second
// argument of Op2 is the number of operand words that follow, so it must change along with an
// instruction's operands.
#define MAP_WATER_PS_DCL                                                           \
    GR_CODE_PS_2_0, Op2(GR_CODE_DCL, 2), 0x80000000, GrCodeDst(GR_REG_TEXTURE, 0), \
        Op2(GR_CODE_DCL, 2), 0x80000000, GrCodeDst(GR_REG_TEXTURE, 1, GR_MASK_XY), \
        Op2(GR_CODE_DCL, 2), GR_CODE_DCL_2D, GrCodeDst(GR_REG_SAMPLER, 0),         \
        Op2(GR_CODE_DCL, 2), GR_CODE_DCL_2D, GrCodeDst(GR_REG_SAMPLER, 1),         \
        Op2(GR_CODE_DCL, 2), GR_CODE_DCL_2D, GrCodeDst(GR_REG_SAMPLER, 2)

// The perturbation shifts the projected reflection coordinates.
#define MAP_WATER_PS_REFLECT                                                                                  \
    Op2(GR_CODE_TEX, 3), RD(1), T(1), S(1), Op2(GR_CODE_RCP, 2), RD(2, GR_MASK_A), T(0, GR_SWZ_W),            \
        Op2(GR_CODE_MUL, 3), RD(2, GR_MASK_XY), T(0), R(2, GR_SWZ_W), Op2(GR_CODE_MAD, 4), RD(2, GR_MASK_XY), \
        R(1), C(PC_AMOUNT, GR_SWZ_X), R(2), Op2(GR_CODE_TEX, 3), RD(0), R(2), S(0)

// Technique 2 (samplers: reflection, perturbation, colour): the
// reflection tinted by the colour texture by its alpha.
const uint32_t s_pixelPerturb[] = {
    MAP_WATER_PS_DCL,
    MAP_WATER_PS_REFLECT,
    Op2(GR_CODE_TEX, 3),
    RD(3),
    T(1),
    S(2),
    Op2(GR_CODE_LRP, 4),
    RD(0, GR_MASK_RGB),
    R(3, GR_SWZ_W),
    R(3),
    R(0),
    Op2(GR_CODE_MOV, 2),
    GrCodeDst(GR_REG_COLOROUT, 0),
    R(0),
    GR_CODE_END,
};

// Techniques 3 and 4 (samplers: reflection, perturbation, fresnel,
// specular): the water's own colour through its absorption, the
// reflection over it by the fresnel term, the sun's highlight added.
const uint32_t s_pixelFresnel[] = {
    MAP_WATER_PS_DCL,
    Op2(GR_CODE_DCL, 2),
    0x80000000,
    GrCodeDst(GR_REG_TEXTURE, 2, GR_MASK_XY),
    Op2(GR_CODE_DCL, 2),
    0x80000000,
    GrCodeDst(GR_REG_TEXTURE, 3),
    Op2(GR_CODE_DCL, 2),
    GR_CODE_DCL_2D,
    GrCodeDst(GR_REG_SAMPLER, 3),
    MAP_WATER_PS_REFLECT,
    Op2(GR_CODE_TEX, 3),
    RD(3),
    T(2),
    S(2),
    Op2(GR_CODE_MUL, 3),
    RD(3, GR_MASK_A),
    R(3, GR_SWZ_W),
    C(PC_FRESNEL),
    Op2(GR_CODE_MUL, 3),
    RD(4),
    C(PC_PATTERN),
    C(PC_ABSORPTION),
    Op2(GR_CODE_LRP, 4),
    RD(0, GR_MASK_RGB),
    R(3, GR_SWZ_W),
    R(0),
    R(4),
    Op2(GR_CODE_RCP, 2),
    RD(5, GR_MASK_A),
    T(3, GR_SWZ_W),
    Op2(GR_CODE_MUL, 3),
    RD(5, GR_MASK_XY),
    T(3),
    R(5, GR_SWZ_W),
    Op2(GR_CODE_TEX, 3),
    RD(6),
    R(5),
    S(3),
    Op2(GR_CODE_MAD, 4),
    RD(0, GR_MASK_RGB),
    R(6, GR_SWZ_X),
    C(PC_SPECULAR),
    R(0),
    Op2(GR_CODE_MOV, 2),
    RD(0, GR_MASK_A),
    C(PC_ABSORPTION, GR_SWZ_W),
    Op2(GR_CODE_MOV, 2),
    GrCodeDst(GR_REG_COLOROUT, 0),
    R(0),
    GR_CODE_END,
};

#undef MAP_WATER_PS_DCL
#undef MAP_WATER_PS_REFLECT

// Pairs a program with its length, since the array's size is lost once it is held as a pointer.
struct Code {
    const uint32_t * words;
    unsigned bytes;
};
// Indexed by program number, so the rows must keep the order of the MAP_WATER_PROGRAM values, with
// the vertex programs before the pixel ones. The sizes are in bytes, not words, and include the
// version and end words.
const Code s_code[MAP_WATER_PROGRAMS] = {
    { s_vertexPerturb, sizeof s_vertexPerturb },
    { s_vertexFresnel, sizeof s_vertexFresnel },
    { s_pixelPerturb, sizeof s_pixelPerturb },
    { s_pixelFresnel, sizeof s_pixelFresnel },
};

// A name's position is its register number and must agree with the VC_ constants: entry 4 is
// VC_PERTURB, entry 7 is VC_HALF.
const char * const s_vertexConstants[] = { "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "waterPerturbTransform", "waterEye", "waterSun", "waterHalf" };
// Same rule with the PC_ constants. Both pixel programs share this list, although the perturbation
// one reads only PC_AMOUNT.
const char * const s_pixelConstants[] = { "waterAbsorption", "waterPattern", "waterFresnel", "waterSpecularColor", "waterPerturbAmount" };

// Halves a side once per mip level but stops at 1, as a narrow image runs out of height first: a
// side of 4 gives 4, 2, 1, then 1 for each further level.
unsigned LevelSide (unsigned side, unsigned level) {
    return std::max(side >> level, 1u);
}

} // namespace

// Hands out pointers to static arrays, so the caller must not free them. The three outputs are
// written without a check and must not be null.
const uint32_t * IMapWaterProgramCode (unsigned program, unsigned * bytes, unsigned * constantCount, const char * const ** constants) {
    ASSERT(program < MAP_WATER_PROGRAMS);
    *bytes = s_code[program].bytes;
    // Relies on the vertex programs being numbered below the first pixel program.
    const bool vertex = program < MAP_WATER_PROGRAM_PIXEL_PERTURB;
    *constantCount = vertex ? (unsigned)std::size(s_vertexConstants) : (unsigned)std::size(s_pixelConstants);
    *constants = vertex ? s_vertexConstants : s_pixelConstants;
    return s_code[program].words;
}

// Falls from 255 at j = 0 by the eighth power. With a width of 256, j = 128 gives 255 / 1.5^8 =
// 9.95, stored as 9, and j = 255 still gives 1. The vertex program feeds the view's slope in as
// the coordinate, so a grazing view reads the strong end and reflects most.
uint8_t IMapWaterFresnelTexel (unsigned j, unsigned width) {
    return (uint8_t)std::floor(255.0 / std::pow(1.0 + (double)j / width, 8.0));
}

// Sums four waves, cosines into the first component and sines of the same angles into the second.
// The amplitudes add up to 32 + 32 + 24 + 24 = 112, so for level 0 and up the result fits a signed
// byte; raising them past 127 in total would break the casts below.
void IMapWaterPerturbTexel (unsigned k, unsigned j, unsigned width, unsigned height, unsigned level, int8_t out[2]) {
    // Each level keeps three quarters of the previous strength, so the ripples flatten as the
    // water is minified: at most 112 at level 0, 84 at level 1, 63 at level 2.
    const double e = std::pow(0.75, (double)level);
    const double u = (double)k / width - 0.5, v = (double)j / height - 0.5;
    const double a1 = (0.85 * v - u) * 80.0, a2 = (v + u) * 55.0, a3 = (v + u) * 140.0, a4 = (0.85 * u - v) * 150.0;
    const double c = std::cos(a2) * 32.0 * e + std::cos(a1) * 32.0 * e + std::cos(a3) * 24.0 * e + std::cos(a4) * 24.0 * e;
    const double s = std::sin(a2) * 32.0 * e + std::sin(a1) * 32.0 * e + std::sin(a3) * 24.0 * e + std::sin(a4) * 24.0 * e;
    out[0] = (int8_t)std::lround(c);
    out[1] = (int8_t)std::lround(s);
}

// A round highlight, brightest in the middle. In a 256 by 256 level, texel (128, 128) has r = 0
// and gives 255; texel (160, 128) has r = 0.125, so 255 * 0.7917^8 = 39.3 is stored as 39.
uint8_t IMapWaterSpecularTexel (unsigned k, unsigned j, unsigned width, unsigned height) {
    const double du = (double)k / width - 0.5, dv = (double)j / height - 0.5;
    const double r = std::sqrt(du * du + dv * dv);
    // Past r = 0.6 the base turns negative, but the even power makes it a tiny positive number: a
    // corner at r = 0.707 comes to far less than 1 and floors to 0.
    return (uint8_t)std::floor(std::min(255.0, std::max(0.0, 255.0 * std::pow(1.0 - r / 0.6, 8.0))));
}

// Kind 0 is the fresnel table, 1 the perturbation, 2 the specular highlight. The result is an
// array with one pointer per mip level. On a failed allocation it returns null, with the dims,
// format and level count already set.
void ** IMapWaterMakeImage (unsigned kind, GrDims * dims, uint32_t * format, unsigned * levels) {
    ASSERT(kind < 3);
    // The formats suit what the pixel programs read: the fresnel term from alpha, the highlight
    // from x, and the perturbation as signed values added with no bias.
    static const uint32_t s_formats[3] = { GR_FORMAT_A8, GR_FORMAT_VU88, GR_FORMAT_L8 };
    *format = s_formats[kind];
    *dims = { 256, kind == 0 ? 4u : 256u };
    *levels = ImgCalcLevelCount({ dims->x, dims->y });
    void ** bits = ImgMemAlloc(*format, { dims->x, dims->y }, *levels, nullptr);
    if (!bits)
        return nullptr;
    // Every level is computed from the formulas at its own size, not filtered down from the level
    // above, which lets the perturbation fade by level.
    for (unsigned l = 0; l < *levels; ++l) {
        const unsigned w = LevelSide(dims->x, l), h = LevelSide(dims->y, l);
        auto * p = static_cast<uint8_t *>(bits[l]);
        for (unsigned j = 0; j < h; ++j) {
            for (unsigned k = 0; k < w; ++k) {
                if (kind == 0) {
                    // The column is the table position; all rows are alike, so the vertical
                    // coordinate does not matter.
                    p[j * w + k] = IMapWaterFresnelTexel(k, w);
                } else if (kind == 1) {
                    int8_t vu[2];
                    IMapWaterPerturbTexel(k, j, w, h, l, vu);
                    // Two bytes per texel. The cast keeps the bit pattern, so -1 is stored as 255
                    // and reads back as -1 in a signed format.
                    p[2 * (j * w + k)] = (uint8_t)vu[0];
                    p[2 * (j * w + k) + 1] = (uint8_t)vu[1];
                } else {
                    p[j * w + k] = IMapWaterSpecularTexel(k, j, w, h);
                }
            }
        }
    }
    return bits;
}
