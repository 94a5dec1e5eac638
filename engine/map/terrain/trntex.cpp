// The texturing state: its life, setters and shader constants, the texture
// task's phases and the installs that turn a chunk's images into its
// texture and material.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexcube.h"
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

// Sampler flags shared by the materials of every terrain in the process; TerrainSetTextureQuality
// rewrites them.
uint32_t s_sharedFlags = 0x180;

// Costs taken from the caller's allowance; the far ones are indexed by loResLevel, which must
// therefore be 0 to 3.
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
    // Without an update window there is nothing to requeue, and the new setting waits in the
    // state.
    if (terrain->update)
        TerrainRequeueRect(terrain, terrain->update->window, kind);
}

HGrTexture MakeTexture (void ** bits, uint32_t format, unsigned side, unsigned levels) {
    // The flag hands the image memory to the texture. Both installs null their state pointer right
    // after the call, or TerrainTexDiscard would free memory they no longer own.
    return GrTextureCreate({ bits, format, { side, side }, levels, GR_TEXTURE_TRANSFER_OWNERSHIP });
}

// The display mode the chunk is drawn in: 1 without an overlay is 0, 2 is
// 0 or 3 by the shine.
unsigned EffectiveMode (const TexState & tex, const Chunk & chunk) {
    // The chunk's lowest z must reach the shine height: with a height of 50, a minZ of -60 passes
    // and -40 does not.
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
constexpr uint32_t CAP_SHINE = 0x800000;
// The coordinate sets the plain programs read: near chunks one a tile
// layer and one for the light map, far chunks one for both textures.
constexpr int32_t NEAR_SETS[4] = { 0, 1, 2, 3 };
constexpr int32_t FAR_SETS[2] = { 0, 0 };

// Reads as 0 without a device, so every capability test fails and the material choice falls
// through to the plain layer materials.
uint32_t Caps () {
    return GrDeviceExists() ? GrDeviceGetMetric(nullptr, TERRAIN_CAPS_METRIC) : 0;
}

// A compiled material (a material file in memory) of the layers over the
// textures, those in cubeMask cube textures.
HGrMaterial FromLayers (unsigned count, const GrMaterialDataLayer layers[], unsigned textureCount, const HGrTexture textures[], uint16_t cubeMask) {
    std::vector<uint8_t> file;
    GrMaterialDataWrite(count, layers, textureCount, cubeMask, 2, &file);
    return GrMaterialCreateFromData((unsigned)file.size(), file.data(), textureCount, textures, 0, nullptr, 0);
}

// The compiled material of the tile layers (or the colour texture) and
// the light map, the last of the textures: the layers over one another by
// their alpha, then the light map's tint by its darkness. The alternative
// set lays the light map on premultiplied: the layers darkened by its
// alpha, its tint added whole.
HGrMaterial Compiled (unsigned count, const HGrTexture textures[], const int32_t sets[], bool alt, uint32_t sharedFlags) {
    // Room for three tile layers and the light map, so count must not exceed 4.
    GrMaterialDataLayer layers[4];
    for (unsigned l = 0; l < count; ++l)
        layers[l] = { l == 0 ? 0u : 7u, sets[l], -1, sharedFlags, l };
    // The light map is last in the list, so only its operation changes: two textures use 0 and 7
    // normally, 0 and 11 here.
    if (alt)
        layers[count - 1].op = 11;
    return FromLayers(count, layers, count, textures, 0);
}

// A material under a program state's protocol: none while the state is
// 0; validated on the device while it is 1, a failure final for the
// terrain.
HGrMaterial Checked (uint8_t & state, HGrMaterial material, const char what[]) {
    // Takes over the material: it is either returned to the caller or closed here. A null material
    // leaves the state as it was, so a failed creation can be tried again, unlike a failed
    // validation.
    if (!state || !material) {
        Close(material);
        return nullptr;
    }
    // State 2 means an earlier material of this kind passed, so validation is skipped from then
    // on. A missing device counts as a failure.
    if (state == 1) {
        if (GrDeviceExists() && GrDeviceValidateMaterial(nullptr, material)) {
            state = 2;
        } else {
            LogMsg(1, "Terrain: %s material does not validate; it is not tried again", what);
            state = 0;
            Close(material);
            return nullptr;
        }
    }
    return material;
}

// Binds the six named shine constants, whose values TerrainSetShine uploads in the same order.
HGrMaterialProgram MakeProgram (const uint32_t * code, unsigned bytes) {
    return GrMaterialProgramCreate(0, bytes, code, 6, TERRAIN_SHINE_CONSTANTS);
}

// A program material of one pass per program over its textures.
HGrMaterial ProgramMaterial (unsigned passes, const HGrMaterialProgram programs[], const unsigned counts[], const HGrTexture textures[], const int32_t sets[], const uint32_t blend[]) {
    uint32_t flags[8];
    unsigned total = 0;
    // The counts are per pass, while textures and sets are flat lists running pass after pass;
    // three and one make four entries. The sum must fit the flags array.
    for (unsigned p = 0; p < passes; ++p)
        total += counts[p];
    ASSERT(total <= 8);
    for (unsigned i = 0; i < total; ++i)
        flags[i] = s_sharedFlags;
    return GrMaterialCreateProgram(passes, programs, nullptr, counts, textures, flags, sets, nullptr, blend, 0, 0);
}

// A program material of the family when its state allows, each texture
// read through its coordinate set: validated on the device the first time;
// a failure is final for the terrain.
HGrMaterial TryProgram (TexState & tex, unsigned family, unsigned which, unsigned count, const HGrTexture textures[], const int32_t sets[]) {
    // Tested before anything is built, so a family that has failed costs nothing more.
    if (!tex.programState[family])
        return nullptr;
    unsigned bytes;
    const uint32_t * code = TerrainProgramCode(which, &bytes);
    HGrMaterialProgram program = GrMaterialProgramCreate(0, bytes, code, 0, nullptr);
    const uint32_t blend = 0;
    HGrMaterial material = ProgramMaterial(1, &program, &count, textures, sets, &blend);
    // The program handle is closed whether or not the material was made; only the material goes on
    // to Checked.
    Close(program);
    return Checked(tex.programState[family], material, family == ITerrain::TEX_PROGRAM_NEAR ? "near program" : "far program");
}

// The multi-pass material: the tile layers, then the light map by the
// frame blend.
HGrMaterial TryPasses (TexState & tex, const HGrTexture textures[4]) {
    if (!tex.programState[ITerrain::TEX_PROGRAM_NEAR_PASSES])
        return nullptr;
    unsigned bytes[2];
    const uint32_t * code[2] = { TerrainProgramCode(TERRAIN_PROGRAM_PASS_TILES, &bytes[0]), TerrainProgramCode(TERRAIN_PROGRAM_PASS_LIGHT, &bytes[1]) };
    HGrMaterialProgram programs[2] = { MakeProgram(code[0], bytes[0]), MakeProgram(code[1], bytes[1]) };
    // The first pass reads textures 0 to 2, the tile layers, and the second reads texture 3, the
    // light map.
    const unsigned counts[2] = { 3, 1 };
    const int32_t sets[4] = { 0, 1, 2, 3 };
    const uint32_t blend[2] = { 0, 7 };
    HGrMaterial material = ProgramMaterial(2, programs, counts, textures, sets, blend);
    Close(programs[0]);
    Close(programs[1]);
    return Checked(tex.programState[ITerrain::TEX_PROGRAM_NEAR_PASSES], material, "multi-pass");
}

// EffectiveMode makes the same test for display mode 2, so the two have to change together. A
// strength of 0 turns shine off for all chunks.
bool IsShiny (const TexState & tex, const Chunk & chunk) {
    return tex.shineStrength != 0.0f && chunk.minZ <= -tex.shineHeight;
}

// The map's cube map at the chunk's north-west corner at the shine
// height; outside a map, a grey one of the state's own.
HGrTextureCube CubeFor (Terrain * terrain, TexState & tex, const Chunk & chunk) {
    const MapRect & r = terrain->mapRect;
    // Chunk rows count downwards from the top edge y1, so chunk (2, 3) lies at x0 plus two chunk
    // widths and y1 minus three.
    const MathVec3 at = { r.x0 + (float)chunk.coord[0] * TERRAIN_CHUNK_DIMS, r.y1 - (float)chunk.coord[1] * TERRAIN_CHUNK_DIMS, -tex.shineHeight };
    const TerrainMapQuery * map = TerrainGetMapQuery();
    if (map && map->isCreated())
        return map->cubeMapAt(at);
    // Made on first need and kept in the state until TerrainTexFree. Shiny does not close the cube
    // it gets from here.
    if (!tex.cube) {
        const uint32_t grey = 0xFF808080;
        tex.cube = GrTextureCubeCreateSolid(&grey, 0);
    }
    return tex.cube;
}

// The shiny material of a near chunk (over the atlas and light map) or a
// far one (over its colour texture and light map), tried over the shine
// texture first from texture quality 3: a program where the device has
// program materials (the cube map's reflection scaled by the shine
// strength and masked by the shine texture), a compiled material
// otherwise (layers have no temporary: the shine texture modulates the
// tiles and the reflection is added whole). Null when no form is made.
HGrMaterial Shiny (Terrain * terrain, TexState & tex, const Chunk & chunk, bool nearChunk, HGrTexture base, HGrTexture light) {
    // Both bits are needed for either form; a null result sends the caller on to its unshiny
    // materials.
    const uint32_t caps = Caps();
    if (!(caps & CAP_SHINE) || !(caps & CAP_PIXEL_A))
        return nullptr;
    HGrTextureCube cube = CubeFor(terrain, tex, chunk);
    if (!cube)
        return nullptr;
    const HGrTexture reflection = GrTextureCubeAsTexture(cube);
    const uint32_t s = s_sharedFlags;
    const unsigned kind = nearChunk ? ITerrain::TEX_SHINY_NEAR : ITerrain::TEX_SHINY_FAR;
    // The masked form goes first and the plain one is the fallback. Each has its own state per
    // near or far kind, so a masked near failure rules out neither the plain near form nor the far
    // ones.
    for (unsigned form : { ITerrain::TEX_SHINY_MASKED, ITerrain::TEX_SHINY_PLAIN }) {
        const bool masked = form == ITerrain::TEX_SHINY_MASKED;
        uint8_t & state = tex.shinyState[kind][form];
        // Low quality skips the masked form without touching its state, so it can still be tried
        // after the quality is raised.
        if ((masked && terrain->textureQuality < 3) || !state)
            continue;
        // Stands in when TerrainSetShine left no texture; kept until that function or
        // TerrainTexFree closes it.
        if (masked && !tex.shineTexture) {
            const uint32_t solid = nearChunk ? 0xFF0000FF : 0xFF8080FF;
            tex.shineTexture = GrTextureCreateSolid(&solid);
        }
        HGrMaterial material = nullptr;
        if (nearChunk) {
            const HGrTexture textures[6] = { base, base, base, light, reflection, tex.shineTexture };
            // The shine texture is last in the list, so a count of 5 simply leaves it out.
            const unsigned count = masked ? 6 : 5;
            if (caps & CAP_PROGRAMS) {
                const int32_t sets[6] = { 0, 1, 2, 3, -2, 0 };
                unsigned bytes;
                const uint32_t * code = TerrainProgramCode(masked ? TERRAIN_PROGRAM_SHINY_NEAR_MASKED : TERRAIN_PROGRAM_SHINY_NEAR, &bytes);
                HGrMaterialProgram program = MakeProgram(code, bytes);
                const uint32_t blend = 0;
                material = ProgramMaterial(1, &program, &count, textures, sets, &blend);
                Close(program);
            } else {
                // The last field of a layer is its index in textures. Layers are laid in drawing
                // order, which differs from texture order: tiles 0 to 2, shine texture 5 if
                // masked, reflection 4, and the light map 3 on top, so that it also darkens the
                // reflection.
                GrMaterialDataLayer layers[6] = { { 0, 0, -1, s, 0 }, { 7, 1, -1, s, 1 }, { 7, 2, -1, s, 2 } };
                unsigned n = 3;
                if (masked)
                    layers[n++] = { 13, 0, -1, s, 5 };
                layers[n++] = { 3, -2, -1, s, 4 };
                layers[n++] = { 7, 3, -1, s, 3 };
                // Bit 4 marks texture 4, the reflection, as a cube texture. It must follow the
                // reflection's place in the list; in the far list below that place is 2.
                material = FromLayers(n, layers, count, textures, 1u << 4);
            }
        } else {
            const HGrTexture textures[4] = { base, light, reflection, tex.shineTexture };
            // The far list has one colour texture instead of three tile layers; again the shine
            // texture is last and is dropped by the smaller count.
            const unsigned count = masked ? 4 : 3;
            if (caps & CAP_PROGRAMS) {
                const int32_t sets[4] = { 0, 0, -2, 0 };
                unsigned bytes;
                const uint32_t * code = TerrainProgramCode(masked ? TERRAIN_PROGRAM_SHINY_FAR_MASKED : TERRAIN_PROGRAM_SHINY_FAR, &bytes);
                HGrMaterialProgram program = MakeProgram(code, bytes);
                const uint32_t blend = 0;
                material = ProgramMaterial(1, &program, &count, textures, sets, &blend);
                Close(program);
            } else {
                GrMaterialDataLayer layers[4] = { { 0, 0, -1, s, 0 } };
                unsigned n = 1;
                if (masked)
                    layers[n++] = { 13, 0, -1, s, 3 };
                layers[n++] = { 3, -2, -1, s, 2 };
                layers[n++] = { 7, 0, -1, s, 1 };
                material = FromLayers(n, layers, count, textures, 1u << 2);
            }
        }
        // A form that fails validation has its state set to 0 and the loop goes on to the next
        // one.
        if (HGrMaterial checked = Checked(state, material, "shiny"))
            return checked;
    }
    return nullptr;
}

// Returns a new material handle that the caller closes. The atlas is listed once per tile layer
// because each layer reads it through its own coordinate set.
HGrMaterial NearMaterial (Terrain * terrain, TexState & tex, const Chunk & chunk, HGrTexture light) {
    HGrTexture atlas = tex.tileSet.atlas;
    const uint32_t s = s_sharedFlags;
    switch (EffectiveMode(tex, chunk)) {
        // EffectiveMode returns 1 only when an overlay texture is set, so the fourth entry is
        // never null here.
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
            // This mode shows the compiled form whatever altMaterials says.
            return Compiled(4, textures, sets, false, s);
        }
        default: {
            // The mode itself is tested, not the effective one: mode 1 without an overlay and mode
            // 2 on an unshiny chunk also arrive here and must stay without shine.
            if (tex.m_displayMode == 0 && IsShiny(tex, chunk))
                if (HGrMaterial shiny = Shiny(terrain, tex, chunk, true, atlas, light))
                    return shiny;
            const uint32_t caps = Caps();
            const HGrTexture textures[4] = { atlas, atlas, atlas, light };
            // A device without programs gets the compiled layers; with no device at all the
            // capabilities are 0 too, and the choice falls to the last material below.
            if (!(caps & CAP_PROGRAMS) && GrDeviceExists()) {
                const int32_t sets[4] = { 0, 1, 2, 3 };
                return Compiled(4, textures, sets, tex.altMaterials != 0, s);
            }
            if (caps & CAP_PROGRAMS) {
                // The single-pass program needs both pixel bits. The multi-pass one asks only for
                // programs, so it serves weaker devices and also takes over when the first fails
                // validation.
                if ((caps & CAP_PIXEL_A) && (caps & CAP_PIXEL_B))
                    if (HGrMaterial program = TryProgram(tex, ITerrain::TEX_PROGRAM_NEAR, TERRAIN_PROGRAM_NEAR, 4, textures, NEAR_SETS))
                        return program;
                if (HGrMaterial passes = TryPasses(tex, textures))
                    return passes;
            }
            // Last resort: a count of 3 leaves out the light map, so the tiles are drawn without
            // it.
            const uint32_t ops[3] = { 0, 7, 7 }, flags[3] = { s | 0x62, s | 0x62, s | 0x62 };
            return GrMaterialCreate(3, textures, ops, flags, nullptr, nullptr, 0, 0);
        }
    }
}

// Follows the same order of choices as NearMaterial, with the blended colour texture in place of
// the three tile layers and no multi-pass step.
HGrMaterial FarMaterial (Terrain * terrain, TexState & tex, const Chunk & chunk, HGrTexture color, HGrTexture light) {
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
            return Compiled(2, textures, sets, false, s);
        }
        default: {
            if (tex.m_displayMode == 0 && IsShiny(tex, chunk))
                if (HGrMaterial shiny = Shiny(terrain, tex, chunk, false, color, light))
                    return shiny;
            const uint32_t caps = Caps();
            const HGrTexture textures[2] = { color, light };
            if (!(caps & CAP_PROGRAMS) && GrDeviceExists()) {
                const int32_t sets[2] = { 0, 0 };
                return Compiled(2, textures, sets, tex.altMaterials != 0, s);
            }
            if ((caps & CAP_PROGRAMS) && (caps & CAP_PIXEL_A) && (caps & CAP_PIXEL_B))
                if (HGrMaterial program = TryProgram(tex, ITerrain::TEX_PROGRAM_FAR, TERRAIN_PROGRAM_FAR, 2, textures, FAR_SETS))
                    return program;
            // Last resort: the colour texture alone, without the light map.
            const uint32_t op = 0, flags = s | 0x62;
            return GrMaterialCreate(1, &color, &op, &flags, nullptr, nullptr, 0, 0);
        }
    }
}

} // namespace

// Takes over the caller's reference without duplicating it, so the caller must not close the
// texture afterwards.
void ChunkSetTexture (Chunk * chunk, HGrTexture texture) {
    Close(chunk->texture);
    chunk->texture = texture;
}

bool TerrainTexInstallNear (Terrain * terrain, Chunk * chunk, int64_t * allowance) {
    TexState & tex = Tex(terrain);
    // Refused before anything is touched, so the images stay in the state and the install can be
    // repeated with a new allowance.
    if (NEAR_INSTALL_COST > *allowance)
        return false;
    *allowance -= NEAR_INSTALL_COST;
    // Level 0 gives a side of 256, level 1 gives 128. The images in m_lightMap must have been made
    // for this same level.
    const unsigned side = 256 >> tex.lightLevel;
    HGrTexture light = MakeTexture(tex.m_lightMap, GR_FORMAT_DXT5, side, ImgCalcLevelCount({ side, side }));
    tex.m_lightMap = nullptr;
    HGrMaterial material = NearMaterial(terrain, tex, *chunk, light);
    // The chunk takes over the light map's reference, so only the material's handle is closed
    // here.
    ChunkSetTexture(chunk, light);
    ChunkSetPendingMaterial(chunk, material);
    Close(material);
    return true;
}

bool TerrainTexInstallFar (Terrain * terrain, Chunk * chunk, int64_t * allowance) {
    TexState & tex = Tex(terrain);
    const unsigned l = (unsigned)tex.loResLevel;
    const int64_t cost = FAR_INSTALL_COST[l];
    // The price of admission is capped at 1000. Level 0 costs 1300 but starts with an allowance of
    // 1000 and leaves it at -300; without the cap, an allowance that never reaches 1300 would
    // block it for good.
    if ((cost < 1000 ? cost : 1000) > *allowance)
        return false;
    *allowance -= cost;
    // The colour side halves with each level: 1024 at level 0, 256 at level 2.
    const unsigned s = 1024 >> l;
    HGrTexture color = MakeTexture(tex.m_loResBuffer, GR_FORMAT_DXT1, s, ImgCalcLevelCount({ s, s }));
    tex.m_loResBuffer = nullptr;
    const unsigned lightSide = 256 >> tex.lightLevel;
    HGrTexture light = MakeTexture(tex.m_lightMap, GR_FORMAT_DXT5, lightSide, ImgCalcLevelCount({ lightSide, lightSide }));
    tex.m_lightMap = nullptr;
    HGrMaterial material = FarMaterial(terrain, tex, *chunk, color, light);
    // Nothing but the material uses the colour texture, so its handle is closed. The light map
    // goes to the chunk instead, where TerrainGetChunkTexture and TerrainIsTextureOpaque read it.
    Close(color);
    ChunkSetTexture(chunk, light);
    ChunkSetPendingMaterial(chunk, material);
    Close(material);
    return true;
}

void TerrainTexInit (Terrain * terrain) {
    auto * tex = new TexState();
    // The fixed seed starts every terrain on the same random sequence.
    RandomSeed(&tex->random, 0);
    // Without graphics the light buffer is not allocated, and TerrainTexRunStep takes its absence
    // as the sign to finish tasks at once.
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
    // Has to run while terrain->tex is still set, since it finds the pending images through it.
    TerrainTexDiscard(terrain);
    Close(tex->m_overlayTexture);
    Close(tex->black);
    Close(tex->shineTexture);
    HandleCloseSafe(tex->cube);
    MemFree(tex->light);
    TerrainTileSetFree(&tex->tileSet);
    delete tex;
    // Lets a second call, or a later TerrainTexDiscard, return at once.
    terrain->tex = nullptr;
}

void TerrainTexBegin (Terrain * terrain, Chunk * chunk) {
    // Images of an abandoned task go.
    TerrainTexDiscard(terrain);
    TerrainCornerOrder(terrain, chunk->coord[0], chunk->coord[1]);
}

// Runs one step of the phase the task is in; phase 6 means finished. Phases 1 and 2 make the light
// map, 3 and 4 the far blend, and 5 installs the result. A step may draw on the allowance, which
// is shared with the caller.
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
            // The colour buffer, not the chunk's near flag, picks the install. A refusal for lack
            // of allowance keeps phase 5 and the images, so the next call tries the install again.
            const bool ran = tex.m_loResBuffer ? TerrainTexInstallFar(terrain, chunk, allowance) : TerrainTexInstallNear(terrain, chunk, allowance);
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
    // The pointer must be cleared as well as freed: phase 5 reads a set m_loResBuffer as a
    // finished far blend.
    tex->m_loResBuffer = nullptr;
    MemFree(tex->m_lightMap);
    tex->m_lightMap = nullptr;
}

uint32_t TerrainTexSharedFlags () {
    return s_sharedFlags;
}

// Affects materials made from now on; nothing is requeued here. Quality 3 is also where Shiny
// begins to try its masked form.
void TerrainSetTextureQuality (Terrain * terrain, unsigned quality) {
    terrain->textureQuality = quality;
    s_sharedFlags = quality >= 3 ? 0x2180 : 0x180;
}

void TerrainSetDisplayMode (Terrain * terrain, unsigned mode) {
    TexState & tex = Tex(terrain);
    // An unknown mode is logged and dropped, leaving the current one in force.
    if (mode >= TERRAIN_DISPLAY_MODES) {
        LogMsg(2, "Terrain: display mode %u is not one of the %u", mode, TERRAIN_DISPLAY_MODES);
        return;
    }
    if (mode == tex.m_displayMode)
        return;
    // Queued tasks are flushed while the old mode still holds. After the change the window is
    // requeued and flushed again, so the new materials are not left to later frames.
    TerrainFlushTasks(terrain);
    tex.m_displayMode = mode;
    Invalidate(terrain, 1);
    TerrainFlushTasks(terrain);
}

void TerrainSetAltMaterials (Terrain * terrain, bool on) {
    TexState & tex = Tex(terrain);
    // Setting the current value again returns early and spares a full re-texturing.
    if ((tex.altMaterials != 0) == on)
        return;
    TerrainFlushTasks(terrain);
    tex.altMaterials = on;
    Invalidate(terrain, 1);
    TerrainFlushTasks(terrain);
}

void TerrainSetOverlayTexture (Terrain * terrain, HGrTexture texture) {
    TexState & tex = Tex(terrain);
    // Duplicated before the old handle is closed, so passing the texture already held works. The
    // caller keeps its own handle, and null removes the overlay.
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
    // The weights, tint and elevation feed the light map alone, so their setters ask for a relight
    // and not a rebuild.
    Tex(terrain).ambient = weight;
    Invalidate(terrain, 2);
}

void TerrainSetDiffuseWeight (Terrain * terrain, float weight) {
    Tex(terrain).diffuse = weight;
    Invalidate(terrain, 2);
}

void TerrainSetLightTint (Terrain * terrain, uint16_t rgb565) {
    // The 16-bit colour is stored in both halves of the word: 0x1234 becomes 0x12341234.
    Tex(terrain).tint = (uint32_t)rgb565 << 16 | rgb565;
    Invalidate(terrain, 2);
}

void TerrainSetLightElevation (Terrain * terrain, float elevation) {
    TexState & tex = Tex(terrain);
    tex.elevation = elevation;
    // A unit vector in the x-z plane, with the angle in radians: 0 gives (1, 0, 0), and a quarter
    // turn points straight along z.
    tex.lightDir = { std::cos(elevation), 0.0f, std::sin(elevation) };
    Invalidate(terrain, 2);
}

uint32_t TerrainTintFromRgb (const uint8_t bgr[3]) {
    unsigned b = bgr[0], g = bgr[1], r = bgr[2];
    // The largest channel measures the brightness; scaling all three by one factor keeps the hue.
    const unsigned top = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float m = (float)top / 255.0f;
    // Brightness is capped at 0.15. Pure red, 255, becomes 38, then 5 of 31, and the result is
    // 0x28002800. Black skips the branch, which also avoids dividing by zero.
    if (m > 0.15f) {
        const float k = 0.15f / m;
        r = (unsigned)std::lround((float)r * k);
        g = (unsigned)std::lround((float)g * k);
        b = (unsigned)std::lround((float)b * k);
    }
    // Adding 128 before the division by 255 rounds to the nearest step of the 5, 6 and 5 bit
    // fields.
    const uint32_t tint = ((r * 31 + 128) / 255) << 11 | ((g * 63 + 128) / 255) << 5 | ((b * 31 + 128) / 255);
    return tint << 16 | tint;
}

void TerrainSetLightTintRgb (Terrain * terrain, const uint8_t bgr[3]) {
    Tex(terrain).tint = TerrainTintFromRgb(bgr);
    Invalidate(terrain, 2);
}

void TerrainShineConstants (const TexState & tex, float values[6][4]) {
    // A zero, infinite or NaN setting gives a constant of 0 instead of a bad quotient.
    const float scale = tex.shineScale != 0.0f && std::isfinite(tex.shineScale) ? 1.0f / tex.shineScale : 0.0f;
    // A height of 50 gives -0.01.
    const float height = tex.shineHeight != 0.0f && std::isfinite(tex.shineHeight) ? -1.0f / (2.0f * tex.shineHeight) : 0.0f;
    // The rows must stay in the order of TERRAIN_SHINE_CONSTANTS, since TerrainSetShine pairs
    // names and rows by index.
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
    // With no name the texture stays null, and Shiny makes a solid one if it comes to the masked
    // form.
    if (name && *name && PropIsInteractive())
        tex.shineTexture = GrTextureCreateFromFile(name, 0);
    // The settings are already stored by now, so without a device only the upload is skipped.
    if (!GrDeviceExists())
        return;
    float values[6][4];
    TerrainShineConstants(tex, values);
    for (unsigned i = 0; i < 6; ++i) {
        uint32_t words[4];
        // The device takes raw 32-bit words, so the floats are copied bit for bit and not
        // converted.
        std::memcpy(words, values[i], sizeof words);
        GrDeviceSetShaderConstant(nullptr, GrMaterialConstantGetId(TERRAIN_SHINE_CONSTANTS[i]), words);
    }
}

// The terrain is not used: these constants belong to the device and apply to whatever reads them.
void TerrainSetLightColors (Terrain *, const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3], float ambientScale, const MathVec3 & sun) {
    if (!GrDeviceExists())
        return;
    // Looked up once, on the first call that finds a device.
    static const uint32_t s_ambientId = GrMaterialConstantGetId("lightAmbient");
    static const uint32_t s_sumId = GrMaterialConstantGetId("lightDiffusePlusAmbient");
    float a[4] = { 0, 0, 0, 1 }, sum[4] = { 0, 0, 0, 1 };
    for (unsigned c = 0; c < 3; ++c) {
        // Bytes blue, green, red; the constants run red, green, blue.
        a[c] = (float)ambient[2 - c] / 255.0f * ambientScale;
        // An ambient byte of 51 at scale 1 gives 0.2; a diffuse byte of 255 at scale 1 under a sun
        // z of 0.5 adds 0.5, so the sum is 0.7. The sum is capped at 1, the ambient constant is
        // not.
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
    // Points into the state's own vector, so it holds only until tileColors is resized or the
    // terrain's texturing state is freed.
    return tex.tileColors.data();
}

uint8_t TerrainTexFlatIntensity (const TexState & tex) {
    // On level ground the light direction's share along the normal is its z, the sine of the
    // elevation. A sine of 0.5 with diffuse 1 and ambient 0.25 gives 0.75, returned as 191.
    const float v = std::sin(tex.elevation) * tex.diffuse + tex.ambient;
    const float light = v < 1.0f ? (v > 0.0f ? v : 0.0f) : 1.0f;
    return (uint8_t)std::lround(255.0f * light);
}

HGrTexture TerrainGetChunkTexture (Terrain * terrain, uint32_t x, uint32_t y, int32_t * level) {
    ASSERT(terrain && level);
    *level = 0;
    // The position is in terrain cells and is divided down to a chunk below. The level is already
    // 0, so every null return leaves it defined.
    if (x >= terrain->dims[0] || y >= terrain->dims[1])
        return nullptr;
    const Chunk * chunk = TerrainChunkGet(terrain, x / TERRAIN_CHUNK_SIZE, y / TERRAIN_CHUNK_SIZE);
    if (!chunk)
        return nullptr;
    *level = chunk->installedTexLevel < 0 ? 0 : chunk->installedTexLevel;
    // The caller gets its own handle and must close it.
    return chunk->texture ? HandleDuplicateAs(chunk->texture) : nullptr;
}

bool TerrainIsTextureOpaque (Terrain * terrain, const MathVec2 & point) {
    const MapRect & r = terrain->mapRect;
    // Written as a negated test so that a NaN coordinate is turned away too.
    if (!(point.x >= r.x0 && point.x < r.x1 && point.y >= r.y0 && point.y < r.y1))
        return false;
    const float fx = (point.x - r.x0) / TERRAIN_CHUNK_DIMS, fy = (r.y1 - point.y) / TERRAIN_CHUNK_DIMS;
    const uint32_t cx = (uint32_t)fx, cy = (uint32_t)fy;
    // Rows run down from y1, so a point exactly on y0 passes the rectangle test yet can land one
    // row past the last chunk; the range test catches it.
    const Chunk * chunk = cx < terrain->chunkDims[0] && cy < terrain->chunkDims[1] ? TerrainChunkGet(terrain, cx, cy) : nullptr;
    if (!chunk || !chunk->texture)
        return false;
    const int32_t level = chunk->installedTexLevel;
    // The fraction within the chunk serves as the texture coordinate, v running downwards like the
    // rows.
    const float uv[2] = { fx - (float)cx, fy - (float)cy };
    // Level 0 samples mip 2, level 1 samples mip 1, and any other level the full image.
    const unsigned mip = level == 0 || level == 1 ? (unsigned)(2 - level) : 0;
    // Opaque means an alpha of exactly 255; 254 already fails.
    return GrTextureSampleAlpha(chunk->texture, uv, mip) == 255;
}
