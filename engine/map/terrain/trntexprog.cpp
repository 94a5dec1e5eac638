// The terrain's programs (shader byte code): the plain ones lay the tile
// layers over one another and the light map's tint over them; the shiny
// ones add the cube map's reflection to the tile layers, scaled by
// the shine strength (and by the shine texture in their masked form),
// before the light map's tint; the multi-pass pair draws the tile layers,
// then lays the light map over them.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grmatcode.h"

#include "base/rtl/err.h"

namespace {

using namespace grcode;

// Pixel programs (shader model 2 byte code): the tile layers laid over one
// another by their alpha, then the light map's tint over them by its
// darkness. Near chunks read four coordinate sets, far chunks one.
constexpr uint32_t PS_DCL = GrCodeOp(GR_CODE_DCL, 2);
constexpr uint32_t PS_TEXLD = GrCodeOp(GR_CODE_TEX, 3);
constexpr uint32_t PS_LRP = GrCodeOp(GR_CODE_LRP, 4);
constexpr uint32_t DCL_TEXCOORD = 0x80000000, DCL_2D = GR_CODE_DCL_2D;
constexpr uint32_t REG_T = GrCodeDst(GR_REG_TEXTURE, 0, GR_MASK_XY), REG_S = GrCodeDst(GR_REG_SAMPLER, 0);
constexpr uint32_t SRC_T = GrCodeSrc(GR_REG_TEXTURE, 0), SRC_S = GrCodeSrc(GR_REG_SAMPLER, 0), SRC_R = GrCodeSrc(GR_REG_TEMP, 0), SRC_R_ALPHA = GrCodeSrc(GR_REG_TEMP, 0, GR_SWZ_W);
constexpr uint32_t DST_R = GrCodeDst(GR_REG_TEMP, 0), DST_R_RGB = GrCodeDst(GR_REG_TEMP, 0, GR_MASK_RGB);
constexpr uint32_t PS_MOV = GrCodeOp(GR_CODE_MOV, 2), DST_OC = GrCodeDst(GR_REG_COLOROUT, 0);

const uint32_t s_nearProgram[] = {
    GR_CODE_PS_2_0,
    PS_DCL,
    DCL_TEXCOORD,
    REG_T | 0,
    PS_DCL,
    DCL_TEXCOORD,
    REG_T | 1,
    PS_DCL,
    DCL_TEXCOORD,
    REG_T | 2,
    PS_DCL,
    DCL_TEXCOORD,
    REG_T | 3,
    PS_DCL,
    DCL_2D,
    REG_S | 0,
    PS_DCL,
    DCL_2D,
    REG_S | 1,
    PS_DCL,
    DCL_2D,
    REG_S | 2,
    PS_DCL,
    DCL_2D,
    REG_S | 3,
    PS_TEXLD,
    DST_R | 0,
    SRC_T | 0,
    SRC_S | 0,
    PS_TEXLD,
    DST_R | 1,
    SRC_T | 1,
    SRC_S | 1,
    PS_TEXLD,
    DST_R | 2,
    SRC_T | 2,
    SRC_S | 2,
    PS_TEXLD,
    DST_R | 3,
    SRC_T | 3,
    SRC_S | 3,
    PS_LRP,
    DST_R_RGB | 0,
    SRC_R_ALPHA | 1,
    SRC_R | 1,
    SRC_R | 0,
    PS_LRP,
    DST_R_RGB | 0,
    SRC_R_ALPHA | 2,
    SRC_R | 2,
    SRC_R | 0,
    PS_LRP,
    DST_R_RGB | 0,
    SRC_R_ALPHA | 3,
    SRC_R | 3,
    SRC_R | 0,
    PS_MOV,
    DST_OC,
    SRC_R | 0,
    GR_CODE_END,
};

const uint32_t s_farProgram[] = {
    GR_CODE_PS_2_0,
    PS_DCL,
    DCL_TEXCOORD,
    REG_T | 0,
    PS_DCL,
    DCL_2D,
    REG_S | 0,
    PS_DCL,
    DCL_2D,
    REG_S | 1,
    PS_TEXLD,
    DST_R | 0,
    SRC_T | 0,
    SRC_S | 0,
    PS_TEXLD,
    DST_R | 1,
    SRC_T | 0,
    SRC_S | 1,
    PS_LRP,
    DST_R_RGB | 0,
    SRC_R_ALPHA | 1,
    SRC_R | 1,
    SRC_R | 0,
    PS_MOV,
    DST_OC,
    SRC_R | 0,
    GR_CODE_END,
};

constexpr uint32_t DCL_T (unsigned i, uint32_t mask) {
    return GrCodeDst(GR_REG_TEXTURE, i, mask);
}
constexpr uint32_t DCL_COORD = 0x80000000;
// trnShinyStrength's register.
constexpr unsigned C_STRENGTH = 1;

#define TRN_DCL_COORD(i, mask) Op2(GR_CODE_DCL, 2), DCL_COORD, DCL_T(i, mask)
#define TRN_DCL_2D(i) Op2(GR_CODE_DCL, 2), GR_CODE_DCL_2D, GrCodeDst(GR_REG_SAMPLER, i)
#define TRN_DCL_CUBE(i) Op2(GR_CODE_DCL, 2), GR_CODE_DCL_CUBE, GrCodeDst(GR_REG_SAMPLER, i)
#define TRN_TEXLD(r, t, s) Op2(GR_CODE_TEX, 3), RD(r), T(t), S(s)
#define TRN_LRP_RGB(d, a, x, y) Op2(GR_CODE_LRP, 4), RD(d, GR_MASK_RGB), R(a, GR_SWZ_W), R(x), R(y)
#define TRN_MUL_RGB(d, x, y) Op2(GR_CODE_MUL, 3), RD(d, GR_MASK_RGB), R(x), y
#define TRN_ADD_RGB(d, x, y) Op2(GR_CODE_ADD, 3), RD(d, GR_MASK_RGB), R(x), R(y)
#define TRN_OUT(r) Op2(GR_CODE_MOV, 2), GrCodeDst(GR_REG_COLOROUT, 0), R(r), GR_CODE_END

// Near (samplers: atlas three times, light map, cube map[, shine]):
// coordinate sets 0 to 3 and the generated reflection vector in 4.
#define TRN_SHINY_NEAR_HEAD                                                                                       \
    GR_CODE_PS_2_0, TRN_DCL_COORD(0, GR_MASK_XY), TRN_DCL_COORD(1, GR_MASK_XY), TRN_DCL_COORD(2, GR_MASK_XY),     \
        TRN_DCL_COORD(3, GR_MASK_XY), TRN_DCL_COORD(4, GR_MASK_RGB), TRN_DCL_2D(0), TRN_DCL_2D(1), TRN_DCL_2D(2), \
        TRN_DCL_2D(3), TRN_DCL_CUBE(4)

#define TRN_SHINY_NEAR_TILES                                                                                                     \
    TRN_TEXLD(0, 0, 0), TRN_TEXLD(1, 1, 1), TRN_TEXLD(2, 2, 2), TRN_TEXLD(3, 3, 3), TRN_TEXLD(4, 4, 4), TRN_LRP_RGB(0, 1, 1, 0), \
        TRN_LRP_RGB(0, 2, 2, 0), TRN_MUL_RGB(4, 4, GrCodeSrc(GR_REG_CONST, C_STRENGTH))

const uint32_t s_shinyNear[] = {
    TRN_SHINY_NEAR_HEAD,
    TRN_SHINY_NEAR_TILES,
    TRN_ADD_RGB(0, 0, 4),
    TRN_LRP_RGB(0, 3, 3, 0),
    TRN_OUT(0),
};

const uint32_t s_shinyNearMasked[] = {
    TRN_SHINY_NEAR_HEAD,
    TRN_DCL_2D(5),
    TRN_SHINY_NEAR_TILES,
    TRN_TEXLD(5, 0, 5),
    TRN_MUL_RGB(4, 4, R(5)),
    TRN_ADD_RGB(0, 0, 4),
    TRN_LRP_RGB(0, 3, 3, 0),
    TRN_OUT(0),
};

// Far (samplers: colour, light map, cube map[, shine]): one coordinate
// set and the reflection vector in 1.
#define TRN_SHINY_FAR_HEAD \
    GR_CODE_PS_2_0, TRN_DCL_COORD(0, GR_MASK_XY), TRN_DCL_COORD(1, GR_MASK_RGB), TRN_DCL_2D(0), TRN_DCL_2D(1), TRN_DCL_CUBE(2)

#define TRN_SHINY_FAR_COLOR \
    TRN_TEXLD(0, 0, 0), TRN_TEXLD(1, 0, 1), TRN_TEXLD(2, 1, 2), TRN_MUL_RGB(2, 2, GrCodeSrc(GR_REG_CONST, C_STRENGTH))

const uint32_t s_shinyFar[] = {
    TRN_SHINY_FAR_HEAD,
    TRN_SHINY_FAR_COLOR,
    TRN_ADD_RGB(0, 0, 2),
    TRN_LRP_RGB(0, 1, 1, 0),
    TRN_OUT(0),
};

const uint32_t s_shinyFarMasked[] = {
    TRN_SHINY_FAR_HEAD,
    TRN_DCL_2D(3),
    TRN_SHINY_FAR_COLOR,
    TRN_TEXLD(3, 0, 3),
    TRN_MUL_RGB(2, 2, R(3)),
    TRN_ADD_RGB(0, 0, 2),
    TRN_LRP_RGB(0, 1, 1, 0),
    TRN_OUT(0),
};

// The multi-pass pair, shader model 1.1: the tile layers over one another
// by their alpha; then the light map alone, which the pass's frame blend
// lays over them by its darkness.
const uint32_t s_passTiles[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_TEX),
    TD(1),
    Op1(GR_CODE_TEX),
    TD(2),
    Op1(GR_CODE_MOV),
    RD(0),
    T(0),
    Op1(GR_CODE_LRP),
    RD(0, GR_MASK_RGB),
    T(1, GR_SWZ_W),
    T(1),
    R(0),
    Op1(GR_CODE_LRP),
    RD(0, GR_MASK_RGB),
    T(2, GR_SWZ_W),
    T(2),
    R(0),
    GR_CODE_END,
};

const uint32_t s_passLight[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_MOV),
    RD(0),
    T(0),
    GR_CODE_END,
};

#undef TRN_DCL_COORD
#undef TRN_DCL_2D
#undef TRN_DCL_CUBE
#undef TRN_TEXLD
#undef TRN_LRP_RGB
#undef TRN_MUL_RGB
#undef TRN_ADD_RGB
#undef TRN_OUT
#undef TRN_SHINY_NEAR_HEAD
#undef TRN_SHINY_NEAR_TILES
#undef TRN_SHINY_FAR_HEAD
#undef TRN_SHINY_FAR_COLOR

struct Code {
    const uint32_t * words;
    unsigned bytes;
};
const Code s_code[TERRAIN_PROGRAMS] = {
    { s_nearProgram, sizeof s_nearProgram },
    { s_farProgram, sizeof s_farProgram },
    { s_shinyNear, sizeof s_shinyNear },
    { s_shinyNearMasked, sizeof s_shinyNearMasked },
    { s_shinyFar, sizeof s_shinyFar },
    { s_shinyFarMasked, sizeof s_shinyFarMasked },
    { s_passTiles, sizeof s_passTiles },
    { s_passLight, sizeof s_passLight },
};

} // namespace

const char * const TERRAIN_SHINE_CONSTANTS[6] = { "trnShinyScale", "trnShinyStrength", "trnShinyHeight", "trnNScale", "trnConst0", "trnShinyStep" };

const uint32_t * TerrainProgramCode (unsigned program, unsigned * bytes) {
    ASSERT(program < TERRAIN_PROGRAMS);
    *bytes = s_code[program].bytes;
    return s_code[program].words;
}
