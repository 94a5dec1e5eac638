// The texturing state: its life, setters and shader constants, the texture
// task's phases and the installs that turn a chunk's images into its
// texture and material.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <cmath>
#include <cstring>
#include <vector>

using ITerrain::Chunk;
using ITerrain::Task;
using ITerrain::Terrain;
using ITerrain::TexState;

namespace {

uint32_t s_sharedFlags = 0x180;

constexpr int64_t NEAR_INSTALL_COST = 500;
constexpr int64_t FAR_INSTALL_COST[4] = { 1300, 900, 90, 50 };

TexState & Tex (Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT && terrain->tex);
    return *terrain->tex;
}

void Close (void * handle) {
    HandleCloseSafe(handle);
}

// Requeues the update window: 1 rebuilds near chunks and re-textures, 2
// relights.
void Invalidate (Terrain * terrain, uint32_t kind) {
    if (terrain->update)
        TerrainRequeueRect(terrain, terrain->update->window, kind);
}

HGrTexture MakeTexture (void ** bits, uint32_t format, unsigned side, unsigned levels) {
    return GrTextureCreate({ bits, format, { side, side }, levels, GR_TEXTURE_TRANSFER_OWNERSHIP });
}

// The display mode the chunk is drawn in: 1 without an overlay is 0, 2 is
// 0 or 3 by the shine.
unsigned EffectiveMode (const TexState & tex, const Chunk & chunk) {
    const bool shiny = tex.shineStrength != 0.0f && chunk.minZ <= -tex.shineHeight;
    switch (tex.m_displayMode) {
        case 1:
            return tex.m_overlayTexture ? 1 : 0;
        case 2:
            return shiny ? 3 : 0;
        case 3:
        case 4:
            return tex.m_displayMode;
        default:
            return 0;
    }
}

// The device's capability bits.
constexpr uint32_t CAP_PROGRAMS = 0x200;
constexpr uint32_t CAP_PIXEL_A = 0x8000;
constexpr uint32_t CAP_PIXEL_B = 0x400000;

uint32_t Caps () {
    return GrDeviceExists() ? GrDeviceGetMetric(nullptr, TERRAIN_CAPS_METRIC) : 0;
}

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

// A compiled material (a material file in memory) of layers over the
// given textures: each layer's texture coordinate set and operation. The
// tile layers and the light map's tint lie over one another by their
// alpha.
HGrMaterial Compiled (unsigned count, const HGrTexture textures[], const int32_t sets[], const uint32_t ops[], uint32_t sharedFlags) {
    GrMaterialDataLayer layers[4];
    for (unsigned l = 0; l < count; ++l)
        layers[l] = { ops[l], sets[l], -1, sharedFlags, l };
    std::vector<uint8_t> file;
    GrMaterialDataWrite(count, layers, count, 0, 2, &file);
    return GrMaterialCreateFromData((unsigned)file.size(), file.data(), count, textures, 0, nullptr, 0);
}

// A program material of the family when its state allows: validated on the
// device the first time; a failure is final for the terrain.
HGrMaterial TryProgram (TexState & tex, unsigned family, const uint32_t * code, unsigned bytes, unsigned count, const HGrTexture textures[]) {
    uint8_t & state = tex.programState[family];
    if (!state)
        return nullptr;
    HGrMaterialProgram program = GrMaterialProgramCreate(0, bytes, code, 0, nullptr);
    const uint32_t s = s_sharedFlags;
    const uint32_t flags[4] = { s, s, s, s }, blend = 0;
    HGrMaterial material = GrMaterialCreateProgram(1, &program, nullptr, &count, textures, flags, nullptr, nullptr, &blend, 0, 0);
    Close(program);
    if (state == 1) {
        if (GrDeviceExists() && GrDeviceValidateMaterial(nullptr, material)) {
            state = 2;
        } else {
            LogMsg(1, "Terrain: program material %u does not validate; layer materials are used", family);
            state = 0;
            Close(material);
            return nullptr;
        }
    }
    return material;
}

HGrMaterial NearMaterial (TexState & tex, const Chunk & chunk, HGrTexture light) {
    HGrTexture atlas = tex.tileSet.atlas;
    const uint32_t s = s_sharedFlags;
    switch (EffectiveMode(tex, chunk)) {
        case 1: {
            const HGrTexture textures[4] = { atlas, atlas, atlas, tex.m_overlayTexture };
            const uint32_t ops[4] = { 0, 7, 7, 3 }, flags[4] = { s, s, s, 0x980 };
            return GrMaterialCreate(4, textures, ops, flags, nullptr, nullptr, 0, 0);
        }
        case 3: {
            const HGrTexture textures[4] = { atlas, atlas, atlas, tex.black };
            const uint32_t ops[4] = { 0, 7, 7, 13 }, flags[4] = { s, s, s, 0x400180 };
            return GrMaterialCreate(4, textures, ops, flags, nullptr, nullptr, 0, 0);
        }
        case 4: {
            const HGrTexture textures[4] = { atlas, atlas, atlas, light };
            const int32_t sets[4] = { 0, 1, 2, 3 };
            const uint32_t ops[4] = { 0, 7, 7, 7 };
            return Compiled(4, textures, sets, ops, s);
        }
        default: {
            const uint32_t caps = Caps();
            if (!(caps & CAP_PROGRAMS) && GrDeviceExists()) {
                const HGrTexture textures[4] = { atlas, atlas, atlas, light };
                const int32_t sets[4] = { 0, 1, 2, 3 };
                const uint32_t ops[4] = { 0, 7, 7, 7 };
                return Compiled(4, textures, sets, ops, s);
            }
            if ((caps & CAP_PROGRAMS) && (caps & CAP_PIXEL_A) && (caps & CAP_PIXEL_B)) {
                const HGrTexture textures[4] = { atlas, atlas, atlas, light };
                if (HGrMaterial program = TryProgram(tex, ITerrain::TEX_PROGRAM_NEAR, s_nearProgram, sizeof s_nearProgram, 4, textures))
                    return program;
            }
            const HGrTexture textures[3] = { atlas, atlas, atlas };
            const uint32_t ops[3] = { 0, 7, 7 }, flags[3] = { s | 0x62, s | 0x62, s | 0x62 };
            return GrMaterialCreate(3, textures, ops, flags, nullptr, nullptr, 0, 0);
        }
    }
}

HGrMaterial FarMaterial (TexState & tex, const Chunk & chunk, HGrTexture color, HGrTexture light) {
    const uint32_t s = s_sharedFlags;
    switch (EffectiveMode(tex, chunk)) {
        case 1: {
            const HGrTexture textures[2] = { color, tex.m_overlayTexture };
            const uint32_t ops[2] = { 0, 3 }, flags[2] = { s, 0x980 };
            return GrMaterialCreate(2, textures, ops, flags, nullptr, nullptr, 0, 0);
        }
        case 3: {
            const HGrTexture textures[2] = { color, tex.black };
            const uint32_t ops[2] = { 0, 13 }, flags[2] = { s, 0x400180 };
            return GrMaterialCreate(2, textures, ops, flags, nullptr, nullptr, 0, 0);
        }
        case 4: {
            const HGrTexture textures[2] = { color, light };
            const int32_t sets[2] = { 0, 0 };
            const uint32_t ops[2] = { 0, 7 };
            return Compiled(2, textures, sets, ops, s);
        }
        default: {
            const uint32_t caps = Caps();
            if (!(caps & CAP_PROGRAMS) && GrDeviceExists()) {
                const HGrTexture textures[2] = { color, light };
                const int32_t sets[2] = { 0, 0 };
                const uint32_t ops[2] = { 0, 7 };
                return Compiled(2, textures, sets, ops, s);
            }
            if ((caps & CAP_PROGRAMS) && (caps & CAP_PIXEL_A) && (caps & CAP_PIXEL_B)) {
                const HGrTexture textures[2] = { color, light };
                if (HGrMaterial program = TryProgram(tex, ITerrain::TEX_PROGRAM_FAR, s_farProgram, sizeof s_farProgram, 2, textures))
                    return program;
            }
            const uint32_t op = 0, flags = s | 0x62;
            return GrMaterialCreate(1, &color, &op, &flags, nullptr, nullptr, 0, 0);
        }
    }
}

void SetChunkTexture (Chunk * chunk, HGrTexture texture) {
    Close(chunk->texture);
    chunk->texture = texture;
}

bool InstallNear (Terrain * terrain, Chunk * chunk, int64_t * allowance) {
    TexState & tex = Tex(terrain);
    if (NEAR_INSTALL_COST > *allowance)
        return false;
    *allowance -= NEAR_INSTALL_COST;
    const unsigned side = 256 >> tex.lightLevel;
    HGrTexture light = MakeTexture(tex.m_lightMap, GR_FORMAT_DXT5, side, ImgCalcLevelCount({ side, side }));
    tex.m_lightMap = nullptr;
    HGrMaterial material = NearMaterial(tex, *chunk, light);
    SetChunkTexture(chunk, light);
    TerrainChunkSetPendingMaterial(chunk, material);
    Close(material);
    return true;
}

bool InstallFar (Terrain * terrain, Chunk * chunk, int64_t * allowance) {
    TexState & tex = Tex(terrain);
    const unsigned l = (unsigned)tex.loResLevel;
    const int64_t cost = FAR_INSTALL_COST[l];
    if ((cost < 1000 ? cost : 1000) > *allowance)
        return false;
    *allowance -= cost;
    const unsigned s = 1024 >> l;
    HGrTexture color = MakeTexture(tex.m_loResBuffer, GR_FORMAT_DXT1, s, ImgCalcLevelCount({ s, s }));
    tex.m_loResBuffer = nullptr;
    const unsigned lightSide = 256 >> tex.lightLevel;
    HGrTexture light = MakeTexture(tex.m_lightMap, GR_FORMAT_DXT5, lightSide, ImgCalcLevelCount({ lightSide, lightSide }));
    tex.m_lightMap = nullptr;
    HGrMaterial material = FarMaterial(tex, *chunk, color, light);
    Close(color);
    SetChunkTexture(chunk, light);
    TerrainChunkSetPendingMaterial(chunk, material);
    Close(material);
    return true;
}

} // namespace

void TerrainTexInit (Terrain * terrain) {
    auto * tex = new TexState();
    RandomSeed(&tex->random, 0);
    if (PropIsInteractive()) {
        const uint32_t black = 0x00000000;
        tex->black = GrTextureCreateSolid(&black);
        tex->light = static_cast<uint8_t *>(ALLOCZERO(TERRAIN_LIGHT_BUFFER));
    }
    terrain->tex = tex;
}

void TerrainTexFree (Terrain * terrain) {
    TexState * tex = terrain->tex;
    if (!tex)
        return;
    TerrainTexDiscard(terrain);
    Close(tex->m_overlayTexture);
    Close(tex->black);
    Close(tex->shineTexture);
    MemFree(tex->light);
    TerrainTileSetFree(&tex->tileSet);
    delete tex;
    terrain->tex = nullptr;
}

void TerrainTexBegin (Terrain * terrain, Chunk * chunk) {
    // Images of an abandoned task go.
    TerrainTexDiscard(terrain);
    TerrainCornerOrder(terrain, chunk->coord[0], chunk->coord[1]);
}

bool TerrainTexRunStep (Terrain * terrain, Chunk * chunk, Task * task, int64_t * allowance) {
    TexState & tex = Tex(terrain);
    if (!tex.light) {
        // Without graphics the task runs through and leaves nothing.
        task->phase = 6;
        return true;
    }
    switch (task->phase) {
        case 1:
            return TerrainLightShadows(terrain, chunk, task, allowance);
        case 2:
            return TerrainLightStep(terrain, chunk, task, allowance);
        case 3:
            return TerrainBlendLowStep(terrain, chunk, task, allowance);
        case 4:
            return TerrainBlendLowMips(terrain, task, allowance);
        case 5: {
            // A chunk that turned far after its light map wants its blend
            // first; one that turned near after its blend installs far.
            if (!tex.m_loResBuffer && !(chunk->flags & CHUNK_FLAG_NEAR)) {
                task->phase = 3;
                task->texture = 0;
                return true;
            }
            const bool ran = tex.m_loResBuffer ? InstallFar(terrain, chunk, allowance) : InstallNear(terrain, chunk, allowance);
            if (ran)
                task->phase = 6;
            return ran;
        }
        default:
            ASSERT(!"No valid case for switch variable 'task->phase'");
            task->phase = 6;
            return true;
    }
}

void TerrainTexDiscard (Terrain * terrain) {
    TexState * tex = terrain->tex;
    if (!tex)
        return;
    MemFree(tex->m_loResBuffer);
    tex->m_loResBuffer = nullptr;
    MemFree(tex->m_lightMap);
    tex->m_lightMap = nullptr;
}

uint32_t TerrainTexSharedFlags () {
    return s_sharedFlags;
}

void TerrainSetTextureQuality (Terrain * terrain, unsigned quality) {
    terrain->textureQuality = quality;
    s_sharedFlags = quality >= 3 ? 0x2180 : 0x180;
}

void TerrainSetDisplayMode (Terrain * terrain, unsigned mode) {
    TexState & tex = Tex(terrain);
    if (mode >= TERRAIN_DISPLAY_MODES) {
        LogMsg(2, "Terrain: display mode %u is not one of the %u", mode, TERRAIN_DISPLAY_MODES);
        return;
    }
    if (mode == tex.m_displayMode)
        return;
    TerrainFlushTasks(terrain);
    tex.m_displayMode = mode;
    Invalidate(terrain, 1);
    TerrainFlushTasks(terrain);
}

void TerrainSetAltMaterials (Terrain * terrain, bool on) {
    TexState & tex = Tex(terrain);
    if ((tex.altMaterials != 0) == on)
        return;
    TerrainFlushTasks(terrain);
    tex.altMaterials = on;
    Invalidate(terrain, 1);
    TerrainFlushTasks(terrain);
}

void TerrainSetOverlayTexture (Terrain * terrain, HGrTexture texture) {
    TexState & tex = Tex(terrain);
    HGrTexture kept = texture ? HandleDuplicateAs(texture) : nullptr;
    Close(tex.m_overlayTexture);
    tex.m_overlayTexture = kept;
    Invalidate(terrain, 1);
}

void TerrainToggleChunkBorders (Terrain * terrain) {
    TexState & tex = Tex(terrain);
    tex.chunkBorders = !tex.chunkBorders;
}

void TerrainSetAmbientWeight (Terrain * terrain, float weight) {
    Tex(terrain).ambient = weight;
    Invalidate(terrain, 2);
}

void TerrainSetDiffuseWeight (Terrain * terrain, float weight) {
    Tex(terrain).diffuse = weight;
    Invalidate(terrain, 2);
}

void TerrainSetLightTint (Terrain * terrain, uint16_t rgb565) {
    Tex(terrain).tint = (uint32_t)rgb565 << 16 | rgb565;
    Invalidate(terrain, 2);
}

void TerrainSetLightElevation (Terrain * terrain, float elevation) {
    TexState & tex = Tex(terrain);
    tex.elevation = elevation;
    tex.lightDir = { std::cos(elevation), 0.0f, std::sin(elevation) };
    Invalidate(terrain, 2);
}

uint32_t TerrainTintFromRgb (const uint8_t bgr[3]) {
    unsigned b = bgr[0], g = bgr[1], r = bgr[2];
    const unsigned top = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float m = (float)top / 255.0f;
    if (m > 0.15f) {
        const float k = 0.15f / m;
        r = (unsigned)std::lround((float)r * k);
        g = (unsigned)std::lround((float)g * k);
        b = (unsigned)std::lround((float)b * k);
    }
    const uint32_t tint = ((r * 31 + 128) / 255) << 11 | ((g * 63 + 128) / 255) << 5 | ((b * 31 + 128) / 255);
    return tint << 16 | tint;
}

void TerrainSetLightTintRgb (Terrain * terrain, const uint8_t bgr[3]) {
    Tex(terrain).tint = TerrainTintFromRgb(bgr);
    Invalidate(terrain, 2);
}

void TerrainShineConstants (const TexState & tex, float values[6][4]) {
    const float scale = tex.shineScale != 0.0f && std::isfinite(tex.shineScale) ? 1.0f / tex.shineScale : 0.0f;
    const float height = tex.shineHeight != 0.0f && std::isfinite(tex.shineHeight) ? -1.0f / (2.0f * tex.shineHeight) : 0.0f;
    const float table[6][4] = {
        { scale, scale, scale, scale },
        { tex.shineStrength, tex.shineStrength, tex.shineStrength, tex.shineStrength },
        { height, 0, 0, 0 },
        { tex.normalScale, 0, 0, 0 },
        { 1, 0, 0, 0 },
        { -0.472f, 17.857141f, -2.0f, 3.0f },
    };
    std::memcpy(values, table, sizeof table);
}

void TerrainSetShine (Terrain * terrain, const wchar_t name[], float strength, float scale, float normalScale, float height) {
    TexState & tex = Tex(terrain);
    Close(tex.shineTexture);
    tex.shineTexture = nullptr;
    tex.shineStrength = strength;
    tex.shineScale = scale;
    tex.normalScale = normalScale;
    tex.shineHeight = height;
    if (name && *name && PropIsInteractive())
        tex.shineTexture = GrTextureCreateFromFile(name, 0);
    if (!GrDeviceExists())
        return;
    static const char * const s_names[6] = { "trnShinyScale", "trnShinyStrength", "trnShinyHeight", "trnNScale", "trnConst0", "trnShinyStep" };
    float values[6][4];
    TerrainShineConstants(tex, values);
    for (unsigned i = 0; i < 6; ++i) {
        uint32_t words[4];
        std::memcpy(words, values[i], sizeof words);
        GrDeviceSetShaderConstant(nullptr, GrMaterialConstantGetId(s_names[i]), words);
    }
}

void TerrainSetLightColors (Terrain *, const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3], float ambientScale, const MathVec3 & sun) {
    if (!GrDeviceExists())
        return;
    static const uint32_t s_ambientId = GrMaterialConstantGetId("lightAmbient");
    static const uint32_t s_sumId = GrMaterialConstantGetId("lightDiffusePlusAmbient");
    float a[4] = { 0, 0, 0, 1 }, sum[4] = { 0, 0, 0, 1 };
    for (unsigned c = 0; c < 3; ++c) {
        // Bytes blue, green, red; the constants run red, green, blue.
        a[c] = (float)ambient[2 - c] / 255.0f * ambientScale;
        const float v = a[c] + sun.z * diffuseScale * (float)diffuse[2 - c] / 255.0f;
        sum[c] = v < 1.0f ? v : 1.0f;
    }
    uint32_t words[4];
    std::memcpy(words, a, sizeof words);
    GrDeviceSetShaderConstant(nullptr, s_ambientId, words);
    std::memcpy(words, sum, sizeof words);
    GrDeviceSetShaderConstant(nullptr, s_sumId, words);
}

const uint16_t * TerrainGetTileColors (Terrain * terrain, unsigned * count) {
    TexState & tex = Tex(terrain);
    *count = (unsigned)tex.tileColors.size();
    return tex.tileColors.data();
}

uint8_t TerrainTexFlatIntensity (const TexState & tex) {
    const float v = std::sin(tex.elevation) * tex.diffuse + tex.ambient;
    const float light = v < 1.0f ? (v > 0.0f ? v : 0.0f) : 1.0f;
    return (uint8_t)std::lround(255.0f * light);
}

HGrTexture TerrainGetChunkTexture (Terrain * terrain, uint32_t x, uint32_t y, int32_t * level) {
    ASSERT(terrain && level);
    *level = 0;
    if (x >= terrain->dims[0] || y >= terrain->dims[1])
        return nullptr;
    const Chunk * chunk = TerrainChunkGet(terrain, x / TERRAIN_CHUNK_SIZE, y / TERRAIN_CHUNK_SIZE);
    if (!chunk)
        return nullptr;
    *level = chunk->installedTexLevel < 0 ? 0 : chunk->installedTexLevel;
    return chunk->texture ? HandleDuplicateAs(chunk->texture) : nullptr;
}

bool TerrainIsTextureOpaque (Terrain * terrain, const MathVec2 & point) {
    const MapRect & r = terrain->mapRect;
    if (!(point.x >= r.x0 && point.x < r.x1 && point.y >= r.y0 && point.y < r.y1))
        return false;
    const float fx = (point.x - r.x0) / TERRAIN_CHUNK_DIMS, fy = (r.y1 - point.y) / TERRAIN_CHUNK_DIMS;
    const uint32_t cx = (uint32_t)fx, cy = (uint32_t)fy;
    const Chunk * chunk = cx < terrain->chunkDims[0] && cy < terrain->chunkDims[1] ? TerrainChunkGet(terrain, cx, cy) : nullptr;
    if (!chunk || !chunk->texture)
        return false;
    const int32_t level = chunk->installedTexLevel;
    const float uv[2] = { fx - (float)cx, fy - (float)cy };
    const unsigned mip = level == 0 || level == 1 ? (unsigned)(2 - level) : 0;
    return GrTextureSampleAlpha(chunk->texture, uv, mip) == 255;
}
