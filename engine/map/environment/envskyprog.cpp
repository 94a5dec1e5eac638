// The sky's programs (shader model 1.1 byte code) and the compiled
// materials that stand for them on devices that take material files only.
#include "engine/map/environment/envsky.h"

#include "engine/gr/grmatcode.h"

#include "base/rtl/err.h"

#include <vector>

namespace {

using namespace grcode;

constexpr uint32_t POS = GR_REG_RASTOUT, FOG_INDEX = 1;

// Registers of the constants every sky program is handed.
constexpr unsigned C_ROW0 = 0, C_SCROLL1 = 3, C_HAZE = 4, C_SCROLL2 = 5, C_FOG = 6, C_BLEND = 7;

#define ENV_SKY_VS_HEAD                                                                           \
    GR_CODE_VS_1_1, Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_POSITION), GrCodeDst(GR_REG_INPUT, 0), \
        Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_COLOR), GrCodeDst(GR_REG_INPUT, 1),                \
        Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_TEXCOORD), GrCodeDst(GR_REG_INPUT, 2),             \
        Op1(GR_CODE_DP4), GrCodeDst(POS, 0, 0x1), V(0), C(C_ROW0),                                \
        Op1(GR_CODE_DP4), GrCodeDst(POS, 0, 0x2), V(0), C(C_ROW0 + 1),                            \
        Op1(GR_CODE_DP4), GrCodeDst(POS, 0, 0x4), V(0), C(C_ROW0 + 2),                            \
        Op1(GR_CODE_DP4), GrCodeDst(POS, 0, 0x8), V(0), C(C_ROW0 + 2)

// The dome: the vertex's coordinates for the ramps, scrolled ones for the
// clouds; the haze from the vertex's red.
const uint32_t s_domeVertex[] = {
    ENV_SKY_VS_HEAD,
    Op1(GR_CODE_MOV),
    GrCodeDst(GR_REG_TEXCRDOUT, 0),
    V(2),
    Op1(GR_CODE_MOV),
    GrCodeDst(GR_REG_TEXCRDOUT, 2),
    V(2),
    Op1(GR_CODE_ADD),
    GrCodeDst(GR_REG_TEXCRDOUT, 1),
    V(2),
    C(C_SCROLL1),
    Op1(GR_CODE_ADD),
    GrCodeDst(GR_REG_TEXCRDOUT, 3),
    V(2),
    C(C_SCROLL1),
    Op1(GR_CODE_MAD),
    GrCodeDst(POS, FOG_INDEX, GR_MASK_X),
    V(1, GR_SWZ_X),
    C(C_HAZE, GR_SWZ_X),
    C(C_HAZE, GR_SWZ_Y),
    GR_CODE_END,
};

// The second dome: both coordinate sets scrolled; the fog colour with the
// haze as its alpha.
const uint32_t s_secondVertex[] = {
    ENV_SKY_VS_HEAD,
    Op1(GR_CODE_ADD),
    GrCodeDst(GR_REG_TEXCRDOUT, 0),
    V(2),
    C(C_SCROLL2),
    Op1(GR_CODE_ADD),
    GrCodeDst(GR_REG_TEXCRDOUT, 1),
    V(2),
    C(C_SCROLL2),
    Op1(GR_CODE_MOV),
    GrCodeDst(GR_REG_ATTROUT, 0, GR_MASK_RGB),
    C(C_FOG),
    Op1(GR_CODE_MAD),
    GrCodeDst(GR_REG_ATTROUT, 0, GR_MASK_A),
    V(1, GR_SWZ_X),
    C(C_HAZE, GR_SWZ_X),
    C(C_HAZE, GR_SWZ_Y),
    GR_CODE_END,
};

#undef ENV_SKY_VS_HEAD

// The ramp by its alpha under the cloud by the cloud's alpha.
const uint32_t s_domeOne[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_TEX),
    TD(1),
    Op1(GR_CODE_MUL),
    RD(0),
    T(0),
    T(0, GR_SWZ_W),
    Op1(GR_CODE_LRP),
    RD(0),
    T(1, GR_SWZ_W),
    T(1),
    R(0),
    GR_CODE_END,
};

// Ramps by their alpha and clouds by theirs, each pair faded by the
// weight; the sky under the clouds.
const uint32_t s_domeTwo[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_TEX),
    TD(1),
    Op1(GR_CODE_TEX),
    TD(2),
    Op1(GR_CODE_TEX),
    TD(3),
    Op1(GR_CODE_MUL),
    TD(0),
    T(0),
    T(0, GR_SWZ_W),
    Op1(GR_CODE_MUL),
    TD(2),
    T(2),
    T(2, GR_SWZ_W),
    Op1(GR_CODE_MUL),
    TD(1, GR_MASK_RGB),
    T(1),
    T(1, GR_SWZ_W),
    Op1(GR_CODE_MUL),
    TD(3, GR_MASK_RGB),
    T(3),
    T(3, GR_SWZ_W),
    Op1(GR_CODE_LRP),
    RD(0),
    C(C_BLEND, GR_SWZ_W),
    T(0),
    T(2),
    Op1(GR_CODE_LRP),
    RD(1),
    C(C_BLEND, GR_SWZ_W),
    T(1),
    T(3),
    Op1(GR_CODE_MAD),
    RD(0),
    R(0),
    R(1, GR_SWZ_W, GR_SRCMOD_COMPLEMENT),
    R(1),
    GR_CODE_END,
};

// The second cloud towards the fog colour by the vertex alpha, by its
// own alpha.
const uint32_t s_secondOne[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_LRP),
    RD(0),
    GrCodeSrc(GR_REG_INPUT, 0, GR_SWZ_W),
    T(0),
    GrCodeSrc(GR_REG_INPUT, 0),
    Op1(GR_CODE_MUL),
    RD(0, GR_MASK_RGB),
    R(0),
    T(0, GR_SWZ_W),
    Op1(GR_CODE_MOV),
    RD(0, GR_MASK_A),
    T(0, GR_SWZ_W),
    GR_CODE_END,
};

// Both second clouds by their alpha, faded by the weight; towards the fog
// colour by the vertex alpha.
const uint32_t s_secondTwo[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_TEX),
    TD(1),
    Op1(GR_CODE_MUL),
    TD(0, GR_MASK_RGB),
    T(0),
    T(0, GR_SWZ_W),
    Op1(GR_CODE_MUL),
    TD(1, GR_MASK_RGB),
    T(1),
    T(1, GR_SWZ_W),
    Op1(GR_CODE_LRP),
    RD(0),
    C(C_BLEND, GR_SWZ_W),
    T(0),
    T(1),
    Op1(GR_CODE_MUL),
    RD(1),
    GrCodeSrc(GR_REG_INPUT, 0),
    R(0, GR_SWZ_W),
    Op1(GR_CODE_LRP),
    RD(0, GR_MASK_RGB),
    GrCodeSrc(GR_REG_INPUT, 0, GR_SWZ_W),
    R(0),
    R(1),
    GR_CODE_END,
};

struct Code {
    const uint32_t * words;
    unsigned bytes;
};
const Code s_code[ENV_SKY_PROGRAMS] = {
    { s_domeOne, sizeof s_domeOne },
    { s_domeTwo, sizeof s_domeTwo },
    { s_secondOne, sizeof s_secondOne },
    { s_secondTwo, sizeof s_secondTwo },
    { s_secondVertex, sizeof s_secondVertex },
    { s_domeVertex, sizeof s_domeVertex },
};

// The compiled materials' layers: the layer materials' forms, which the
// dome's colour fades and its texture transform scrolls.
std::vector<uint8_t> MakeData (bool second, unsigned n) {
    std::vector<uint8_t> data;
    if (!second) {
        const GrMaterialDataLayer one[2] = { { 0, 0, -1, 0x300, 0 }, { 7, 0, 0, 0xB00, 1 } };
        const GrMaterialDataLayer two[4] = { { 0, 0, -1, 0x300, 0 }, { 7, 0, 0, 0xB00, 1 }, { 7, 0, -1, 0x312, 2 }, { 7, 0, 0, 0xB12, 3 } };
        GrMaterialDataWrite(2 * n, n == 1 ? one : two, 2 * n, 0, 3, &data);
    } else {
        // Laid over the dome by the clouds' alpha.
        const GrMaterialDataLayer one[1] = { { 7, 0, 0, 0xB00, 0 } };
        const GrMaterialDataLayer two[2] = { { 7, 0, 0, 0xB00, 0 }, { 7, 0, 0, 0xB12, 1 } };
        GrMaterialDataWrite(n, n == 1 ? one : two, n, 0, 7, &data);
    }
    return data;
}

} // namespace

const uint32_t * IEnvSkyProgramCode (unsigned program, unsigned * bytes) {
    ASSERT(program < ENV_SKY_PROGRAMS);
    *bytes = s_code[program].bytes;
    return s_code[program].words;
}

const std::vector<uint8_t> & IEnvSkyCompiledData (bool second, unsigned n) {
    ASSERT(n == 1 || n == 2);
    static const std::vector<uint8_t> s_data[2][2] = { { MakeData(false, 1), MakeData(false, 2) }, { MakeData(true, 1), MakeData(true, 2) } };
    return s_data[second][n - 1];
}
