// The ground cover's materials: vertex programs that sway each prop's
// blades about its base (a cosine of the prop's place and the sway phase,
// worked out by a series the constants carry), pixel programs over the
// atlas and the terrain's light map, and the fixed-function materials for
// devices without programs.
#include "engine/map/zones/znlocal.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grstage.h"
#include "engine/map/terrain/terrain.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cstring>

namespace {

using namespace grcode;

constexpr uint32_t MIN = 10, MAX = 11, FRC = 19;

// Shader model 1 tokens carry no parameter count.
constexpr uint32_t MASK_Y = 0x2, MASK_ZW = 0xC;

// Vertex program registers, in the order of the constant names: the
// world-view-projection rows, the model's colour, the three series
// constants, the sway, and the light map's texture-transform rows.
constexpr unsigned VC_ROW0 = 0, VC_COLOR = 4, VC_K1 = 5, VC_K2 = 6, VC_K3 = 7, VC_AFS = 8, VC_LIGHT = 9;
// Vertex inputs: the position (in the world: the cluster's model has no
// transform of its own), the atlas coordinates, the prop's (x, y) and its
// base height.
constexpr unsigned IN_POSITION = 0, IN_ATLAS = 1, IN_PLACE = 2, IN_BASE = 3;

// The displaced position into r0: a blade point h above its prop's base
// moves min(h x znAfs.y, znAfs.x) x cos(a) along x and y, with a the
// angle 0.001 (x + y) + phase of the prop's place brought into [-pi, pi).
#define ZONE_VS_SWAY                                                                                                                          \
    GR_CODE_VS_1_1, Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_POSITION), GrCodeDst(GR_REG_INPUT, IN_POSITION), Op1(GR_CODE_DCL),                 \
        GrCodeUsage(GR_USAGE_TEXCOORD, 0), GrCodeDst(GR_REG_INPUT, IN_ATLAS), Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_TEXCOORD, 1),            \
        GrCodeDst(GR_REG_INPUT, IN_PLACE), Op1(GR_CODE_DCL), GrCodeUsage(GR_USAGE_TEXCOORD, 2), GrCodeDst(GR_REG_INPUT, IN_BASE),             \
        Op1(GR_CODE_ADD), RD(1, GR_MASK_X), V(IN_PLACE, GR_SWZ_X), V(IN_PLACE, GR_SWZ_Y), Op1(GR_CODE_MAD), RD(1, GR_MASK_X), R(1, GR_SWZ_X), \
        C(VC_K3, GR_SWZ_Z), C(VC_AFS, GR_SWZ_W), Op1(GR_CODE_MAD), RD(1, GR_MASK_X), R(1, GR_SWZ_X), C(VC_K3, GR_SWZ_X), C(VC_K3, GR_SWZ_Y),  \
        Op1(FRC), RD(1, MASK_Y), R(1, GR_SWZ_X), Op1(GR_CODE_MAD), RD(1, GR_MASK_X), R(1, GR_SWZ_Y), C(VC_K1, GR_SWZ_X), C(VC_K1, GR_SWZ_Y),  \
        Op1(GR_CODE_MUL), RD(2, GR_MASK_X), R(1, GR_SWZ_X), R(1, GR_SWZ_X), Op1(GR_CODE_MAD), RD(2, MASK_Y), R(2, GR_SWZ_X),                  \
        C(VC_K2, GR_SWZ_X), C(VC_K2, GR_SWZ_Y), Op1(GR_CODE_MAD), RD(2, MASK_Y), R(2, GR_SWZ_X), R(2, GR_SWZ_Y), C(VC_K2, GR_SWZ_Z),          \
        Op1(GR_CODE_MAD), RD(2, MASK_Y), R(2, GR_SWZ_X), R(2, GR_SWZ_Y), C(VC_K2, GR_SWZ_W), Op1(GR_CODE_MAD), RD(2, MASK_Y), R(2, GR_SWZ_X), \
        R(2, GR_SWZ_Y), C(VC_K1, GR_SWZ_W), Op1(GR_CODE_MAD), RD(2, MASK_Y), R(2, GR_SWZ_X), R(2, GR_SWZ_Y), C(VC_K1, GR_SWZ_Z),              \
        Op1(GR_CODE_SUB), RD(3, GR_MASK_X), V(IN_POSITION, GR_SWZ_Z), V(IN_BASE, GR_SWZ_X), Op1(GR_CODE_MUL), RD(3, GR_MASK_X),               \
        R(3, GR_SWZ_X), C(VC_AFS, GR_SWZ_Y), Op1(MIN), RD(3, GR_MASK_X), R(3, GR_SWZ_X), C(VC_AFS, GR_SWZ_X), Op1(MAX), RD(3, GR_MASK_X),     \
        R(3, GR_SWZ_X), C(VC_K3, GR_SWZ_W), Op1(GR_CODE_MUL), RD(3, GR_MASK_X), R(3, GR_SWZ_X), R(2, GR_SWZ_Y), Op1(GR_CODE_MOV), RD(0),      \
        V(IN_POSITION), Op1(GR_CODE_ADD), RD(0, GR_MASK_XY), R(0), R(3, GR_SWZ_X), Op1(GR_CODE_DP4), GrCodeDst(GR_REG_RASTOUT, 0, GR_MASK_X), \
        R(0), C(VC_ROW0), Op1(GR_CODE_DP4), GrCodeDst(GR_REG_RASTOUT, 0, MASK_Y), R(0), C(VC_ROW0 + 1), Op1(GR_CODE_DP4),                     \
        GrCodeDst(GR_REG_RASTOUT, 0, 0x4), R(0), C(VC_ROW0 + 2), Op1(GR_CODE_DP4), GrCodeDst(GR_REG_RASTOUT, 0, 0x8), R(0), C(VC_ROW0 + 3),   \
        Op1(GR_CODE_MOV), GrCodeDst(GR_REG_TEXCRDOUT, 0, GR_MASK_XY), V(IN_ATLAS), Op1(GR_CODE_MOV), GrCodeDst(GR_REG_ATTROUT, 0), C(VC_COLOR)

// The atlas alone.
const uint32_t s_vertexSway[] = { ZONE_VS_SWAY, GR_CODE_END };

// Also the light map at the prop's place: (x, y, 1, 1) through the
// light stage's transform rows, whichever row the transform keeps its
// translation in.
const uint32_t s_vertexSwayLit[] = {
    ZONE_VS_SWAY,
    Op1(GR_CODE_MOV),
    RD(4, GR_MASK_XY),
    V(IN_PLACE),
    Op1(GR_CODE_MOV),
    RD(4, MASK_ZW),
    C(VC_K1, GR_SWZ_Z),
    Op1(GR_CODE_DP4),
    GrCodeDst(GR_REG_TEXCRDOUT, 1, GR_MASK_X),
    R(4),
    C(VC_LIGHT),
    Op1(GR_CODE_DP4),
    GrCodeDst(GR_REG_TEXCRDOUT, 1, MASK_Y),
    R(4),
    C(VC_LIGHT + 1),
    GR_CODE_END,
};

#undef ZONE_VS_SWAY

// The atlas under the model's colour (its opacity in alpha).
const uint32_t s_pixelAtlas[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_MUL),
    RD(0),
    T(0),
    V(0),
    GR_CODE_END,
};

// Then darkened by the light map.
const uint32_t s_pixelAtlasLit[] = {
    GR_CODE_PS_1_1,
    Op1(GR_CODE_TEX),
    TD(0),
    Op1(GR_CODE_TEX),
    TD(1),
    Op1(GR_CODE_MUL),
    RD(0),
    T(0),
    V(0),
    Op1(GR_CODE_MUL),
    RD(0, GR_MASK_RGB),
    R(0),
    T(1),
    GR_CODE_END,
};

const char * const s_vertexConstants[] = { "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grModelColor", "znConst1", "znConst2", "znConst3", "znAfs", "grTexTrans1T0", "grTexTrans1T1" };
constexpr unsigned VERTEX_CONSTANTS_PLAIN = 9;
constexpr unsigned VERTEX_CONSTANTS_LIT = 11;

struct Code {
    const uint32_t * words;
    unsigned bytes;
};

const Code s_code[ZONE_PROGRAMS] = {
    { s_vertexSway, sizeof(s_vertexSway) },
    { s_vertexSwayLit, sizeof(s_vertexSwayLit) },
    { s_pixelAtlas, sizeof(s_pixelAtlas) },
    { s_pixelAtlasLit, sizeof(s_pixelAtlasLit) },
};

// Shader capability bits of the device (metric 19): programs at all, the
// first pixel programs, vertex programs.
constexpr unsigned CAPS_METRIC = 19;
constexpr uint32_t CAPS_PROGRAMS = 0x200;
constexpr uint32_t CAPS_SHADERS = 0x808000;
constexpr uint32_t CAPS_VERTEX = 0x800000;
// The light map modulates; its coordinates are the prop's place (set 1)
// through texture transform 0.
constexpr uint32_t LIGHT_TEXOP = 13;
constexpr uint32_t ATLAS_TEXOP = 7;
constexpr uint32_t BLEND = 7;
constexpr uint32_t MATERIAL_FLAGS = GR_MATERIAL_DISABLE_CULLING;

void SetConstant (const char name[], float x, float y, float z, float w) {
    const float v[4] = { x, y, z, w };
    uint32_t words[4];
    std::memcpy(words, v, sizeof words);
    GrDeviceSetShaderConstant(nullptr, GrMaterialConstantGetId(name), words);
}

HGrMaterial FixedMaterial (HGrTexture atlas, HGrTexture light) {
    const HGrTexture textures[2] = { atlas, light };
    const uint32_t ops[2] = { ATLAS_TEXOP, LIGHT_TEXOP };
    const uint32_t flags[2] = { 0, GR_TEXFLAG_TRANSFORM };
    const int32_t sets[2] = { 0, 1 };
    const int32_t transforms[2] = { -1, 0 };
    return GrMaterialCreate(light ? 2 : 1, textures, ops, flags, sets, transforms, MATERIAL_FLAGS, GR_SORT_DEFAULT);
}

} // namespace

const uint32_t * ZoneGroundCoverProgramCode (unsigned program, unsigned * bytes, unsigned * constantCount, const char * const ** constants) {
    ASSERT(program < ZONE_PROGRAMS);
    *bytes = s_code[program].bytes;
    const bool vertex = program <= ZONE_PROGRAM_VERTEX_LIT;
    *constantCount = !vertex ? 0 : program == ZONE_PROGRAM_VERTEX_LIT ? VERTEX_CONSTANTS_LIT
                                                                      : VERTEX_CONSTANTS_PLAIN;
    *constants = vertex ? s_vertexConstants : nullptr;
    return s_code[program].words;
}

void ZoneFreePrograms (ZoneMap * map) {
    for (HGrMaterialProgram & p : map->programs) {
        HandleCloseSafe(p);
        p = nullptr;
    }
}

HGrMaterial ZoneGroundCoverMaterial (ZoneMap * map, HGrTexture light, bool secondPass, uint8_t * clusterFlags, uint32_t * texCoordGenerators) {
    *clusterFlags = 0;
    *texCoordGenerators = 0;
    if (!map->atlas)
        return nullptr;
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetMetric(nullptr, CAPS_METRIC) : 0;
    const bool shaders = (caps & CAPS_SHADERS) == CAPS_SHADERS && light;
    // The light map takes the second texture pass the props ask for.
    HGrTexture second = secondPass ? light : nullptr;
    if (shaders && !(caps & CAPS_PROGRAMS)) {
        // No programs: the atlas and the light map as fixed stages; the
        // blades do not sway.
        if (second) {
            *clusterFlags = CLUSTER_FLAG_MULTITEXTURED | ZONE_CLUSTER_SECOND_PASS;
            *texCoordGenerators = 0x10;
        }
        return FixedMaterial(map->atlas, second);
    }
    if (shaders && (map->programFlags & ZONE_PROGRAM_FLAG_UNTRIED)) {
        const bool lit = second && (caps & CAPS_VERTEX);
        for (unsigned p = 0; p < ZONE_PROGRAMS; ++p) {
            if (map->programs[p])
                continue;
            unsigned bytes, count;
            const char * const * names;
            const uint32_t * code = ZoneGroundCoverProgramCode(p, &bytes, &count, &names);
            map->programs[p] = GrMaterialProgramCreate(p <= ZONE_PROGRAM_VERTEX_LIT ? 1 : 0, bytes, code, count, names);
        }
        const unsigned vertex = lit ? ZONE_PROGRAM_VERTEX_LIT : ZONE_PROGRAM_VERTEX;
        const unsigned pixel = lit ? ZONE_PROGRAM_PIXEL_LIT : ZONE_PROGRAM_PIXEL;
        HGrMaterial material = nullptr;
        if (map->programs[vertex] && map->programs[pixel]) {
            const HGrTexture textures[2] = { map->atlas, light };
            const unsigned count = lit ? 2 : 1;
            const uint32_t flags[2] = { 0, GR_TEXFLAG_TRANSFORM };
            const int32_t transforms[2] = { -1, 0 };
            material = GrMaterialCreateProgram(1, &map->programs[pixel], &map->programs[vertex], &count, textures, flags, nullptr, transforms, &BLEND, MATERIAL_FLAGS, GR_SORT_DEFAULT);
        }
        if (material && !(map->programFlags & ZONE_PROGRAM_FLAG_VALIDATED)) {
            if (GrDeviceValidateMaterial(nullptr, material)) {
                map->programFlags |= ZONE_PROGRAM_FLAG_VALIDATED;
                SetConstant("znConst1", 6.2831855f, -3.1415927f, 1.0f, -0.5f);
                SetConstant("znConst2", -2.524e-7f, 2.47609e-5f, -0.00138884f, 0.0416666f);
                SetConstant("znConst3", 0.15915494f, 0.25f, 0.001f, 0.0f);
                SetConstant("znAfs", 0, 0, 0, 0);
            } else {
                LogMsg(1, "Zones: the device refuses the ground cover's programs; it draws without them");
                HandleClose(material);
                material = nullptr;
                map->programFlags = 0;
                ZoneFreePrograms(map);
            }
        }
        if (material) {
            // Set 1 the prop's place, set 2 its base height.
            *texCoordGenerators = 0x310;
            if (lit)
                *clusterFlags = CLUSTER_FLAG_MULTITEXTURED | ZONE_CLUSTER_SECOND_PASS;
            return material;
        }
    }
    return FixedMaterial(map->atlas, nullptr);
}
