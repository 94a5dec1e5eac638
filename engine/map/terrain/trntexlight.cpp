// Light maps: a chunk's shadow bitmap, its cells shaded from the corner
// intensities and darkened by the shadow bits, compressed level by level
// into a DXT5 image whose alpha is the darkness.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/img/img.h"
#include "engine/map/maptables.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <cstring>

using ITerrain::Chunk;
using ITerrain::Task;
using ITerrain::Terrain;
using ITerrain::TexState;

namespace {

constexpr int64_t SHADOW_COST = 300;
constexpr int64_t SHADE_COST[4] = { 1500, 1300, 210, 125 };
constexpr int64_t COMPRESS_COST[4] = { 1000, 601, 151, 38 };

unsigned BitCount (unsigned byte) {
    static constexpr uint8_t s_nibble[16] = { 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4 };
    return s_nibble[byte & 0xF] + s_nibble[byte >> 4];
}

bool FullShadow (const uint8_t * mask, unsigned cx, unsigned cy) {
    return (mask[cy * 4 + cx / 8] >> (7 - cx % 8)) & 1;
}

// lround of a texel's value as a float, clamped to 0 to 255: by the
// float's bits, without a library call for every texel.
unsigned TexelLight (float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const int exponent = (int)((bits >> 23) & 0xFF) - 127;
    if ((bits >> 31) || exponent < -1)
        return 0;
    if (exponent >= 8)
        return 255;
    // value = mantissa * 2^(exponent - 23); halves round up.
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const unsigned shift = (unsigned)(23 - exponent);
    const uint32_t rounded = (mantissa >> shift) + ((mantissa >> (shift - 1)) & 1);
    return rounded > 255 ? 255 : rounded;
}

unsigned Level (const Chunk & chunk) {
    return (unsigned)(chunk.installedTexLevel < 0 ? 0 : (chunk.installedTexLevel > 3 ? 3 : chunk.installedTexLevel));
}

} // namespace

void TerrainShadeCell (const uint8_t * shadow, unsigned level, unsigned cx, unsigned cy, const uint8_t corners[4], uint8_t * light) {
    const unsigned g = 8 >> level, pitch = 256 >> level, bits = 8 / g;
    const float nw = corners[0], ne = corners[1], sw = corners[2], se = corners[3];
    // g is a power of two: k / g is k times 1 / g exactly.
    const float step = 1.0f / (float)g;
    // Shadow bits of the cell start a cell of border in.
    const unsigned bx0 = 8 + 8 * cx, by0 = 8 + 8 * cy;
    for (unsigned r = 0; r < g; ++r) {
        // Level 0: the ten shadow bits around the cell's row of texels in
        // each of the three rows about it, x = bx0 - 1 in bit 9.
        unsigned window[3] = {};
        if (level == 0) {
            for (unsigned j = 0; j < 3; ++j) {
                const uint8_t * row = shadow + (by0 + r + j - 1) * TERRAIN_SHADOW_STRIDE + bx0 / 8;
                window[j] = (unsigned)(row[-1] & 1) << 9 | (unsigned)row[0] << 1 | (unsigned)row[1] >> 7;
            }
        }
        for (unsigned k = 0; k < g; ++k) {
            float value;
            if (g == 1) {
                value = nw;
            } else {
                const float x = (float)k * step, y = (float)r * step;
                value = k + r <= g ? nw + (ne - nw) * x + (sw - nw) * y : se + (sw - se) * (1.0f - x) + (ne - se) * (1.0f - y);
            }
            const unsigned v = TexelLight(value);
            unsigned c = 0, w = 1;
            const unsigned tx = bx0 + k * bits, ty = by0 + r * bits;
            switch (level) {
                case 3:
                case 2:
                    // The box's bits are a whole byte (8) or nibble (4) of
                    // each shadow row: tx is a multiple of bits.
                    w = bits * bits;
                    for (unsigned j = 0; j < bits; ++j) {
                        const unsigned row = shadow[(ty + j) * TERRAIN_SHADOW_STRIDE + tx / 8];
                        c += BitCount(bits == 8 ? row : (row >> (4 - tx % 8)) & 0xF);
                    }
                    break;
                case 1:
                    // 2 x 2 groups over 3 x 3 groups, weights 1 2 1.
                    // tx is even, so each group's two bits of a row lie in
                    // one byte.
                    w = 64;
                    for (int gj = -1; gj <= 1; ++gj) {
                        for (int gi = -1; gi <= 1; ++gi) {
                            const unsigned weight = (gi ? 1u : 2u) * (gj ? 1u : 2u);
                            const unsigned gx = (unsigned)((int)tx + 2 * gi), gy = (unsigned)((int)ty + 2 * gj);
                            const unsigned shift = 6 - gx % 8;
                            const unsigned pairs = ((shadow[gy * TERRAIN_SHADOW_STRIDE + gx / 8] >> shift) & 3) << 2 | ((shadow[(gy + 1) * TERRAIN_SHADOW_STRIDE + gx / 8] >> shift) & 3);
                            c += weight * BitCount(pairs);
                        }
                    }
                    break;
                default:
                    // Weights 1 2 1 over 1 2 1: bits k - 1, k and k + 1
                    // of each window.
                    w = 16;
                    for (unsigned j = 0; j < 3; ++j) {
                        const unsigned row = ((window[j] >> (9 - k)) & 1) + 2 * ((window[j] >> (8 - k)) & 1) + ((window[j] >> (7 - k)) & 1);
                        c += (j == 1 ? 2u : 1u) * row;
                    }
                    break;
            }
            light[(cy * g + r) * pitch + cx * g + k] = (uint8_t)(v * (w - c) / w);
        }
    }
}

void TerrainEncodeLightBlock (const uint8_t values[16], uint32_t tint, uint8_t out[16]) {
    unsigned lo = 255, hi = 0;
    for (unsigned i = 0; i < 16; ++i) {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
    static const unsigned s_codes[8] = { 0, 2, 3, 4, 5, 6, 7, 1 };
    const uint32_t t = s_trnRecip70000[hi - lo];
    uint64_t codes = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const uint32_t p = ((values[i] - lo) * t + 32768) >> 16;
        codes |= (uint64_t)s_codes[p > 7 ? 7 : p] << (3 * i);
    }
    out[0] = (uint8_t)(255 - lo);
    out[1] = (uint8_t)(255 - hi);
    for (unsigned i = 0; i < 6; ++i)
        out[2 + i] = (uint8_t)(codes >> (8 * i));
    const unsigned color = tint & 0xFFFF;
    out[8] = out[10] = (uint8_t)color;
    out[9] = out[11] = (uint8_t)(color >> 8);
    std::memset(out + 12, 0, 4);
}

bool TerrainLightShadows (Terrain * terrain, Chunk * chunk, Task * task, int64_t * allowance) {
    TexState * tex = terrain->tex;
    if (SHADOW_COST > *allowance)
        return false;
    *allowance -= SHADOW_COST;
    if (!ShadowStoreDecompress(terrain, chunk->coord[0], chunk->coord[1], tex->shadow)) {
        std::memset(tex->shadow, 0, sizeof tex->shadow);
        LogMsg(2, "Shadow decompression failure");
    }
    task->phase = 2;
    task->texture = 0;
    return true;
}

bool TerrainLightStep (Terrain * terrain, Chunk * chunk, Task * task, int64_t * allowance) {
    TexState * tex = terrain->tex;
    const unsigned level = Level(*chunk);
    const unsigned side = 256 >> level;
    if (task->texture < TERRAIN_LIGHT_COMPRESS_STEP) {
        const int64_t cost = SHADE_COST[level] < 1000 ? SHADE_COST[level] : 1000;
        if (cost > *allowance)
            return false;
        *allowance -= cost;
        const unsigned steps = level ? 1 : 2;
        const unsigned rows = TERRAIN_CHUNK_SIZE / steps;
        const unsigned step = task->texture;
        const ITerrain::ShadowStore & store = terrain->mapMgr.shadows;
        const uint8_t * mask = store.records[chunk->coord[1] * store.grid[0] + chunk->coord[0]].mask;
        const unsigned gx = chunk->coord[0] * TERRAIN_CHUNK_SIZE, gy = chunk->coord[1] * TERRAIN_CHUNK_SIZE;
        ITerrain::MapMgr & map = terrain->mapMgr;
        const unsigned g = 8 >> level;
        for (unsigned cy = step * rows; cy < (step + 1) * rows; ++cy) {
            for (unsigned cx = 0; cx < TERRAIN_CHUNK_SIZE; ++cx) {
                if (FullShadow(mask, cx, cy)) {
                    for (unsigned r = 0; r < g; ++r)
                        std::memset(tex->light + (cy * g + r) * side + cx * g, 0, g);
                    continue;
                }
                const uint8_t corners[4] = {
                    *static_cast<const uint8_t *>(TileGridAt(map.intensity, gx + cx, gy + cy, 1)),
                    *static_cast<const uint8_t *>(TileGridAt(map.intensity, gx + cx + 1, gy + cy, 1)),
                    *static_cast<const uint8_t *>(TileGridAt(map.intensity, gx + cx, gy + cy + 1, 1)),
                    *static_cast<const uint8_t *>(TileGridAt(map.intensity, gx + cx + 1, gy + cy + 1, 1)),
                };
                TerrainShadeCell(tex->shadow, level, cx, cy, corners, tex->light);
            }
        }
        task->texture = step + 1 < steps ? step + 1 : TERRAIN_LIGHT_COMPRESS_STEP;
        return true;
    }
    if (COMPRESS_COST[level] > *allowance)
        return false;
    *allowance -= COMPRESS_COST[level];
    MemFree(tex->m_lightMap); // one left by an abandoned task
    const unsigned levels = ImgCalcLevelCount({ side, side });
    tex->m_lightMap = ImgMemAlloc(GR_FORMAT_DXT5, { side, side }, levels, nullptr);
    tex->lightLevel = (int32_t)level;
    // Each level down-samples in place: the 2 x 2 means of a level go to
    // the buffer's first (w / 2)^2 bytes, read before they are written.
    for (unsigned k = 0; k < levels; ++k) {
        const unsigned w = side >> k, blocks = (w + 3) / 4;
        auto * out = static_cast<uint8_t *>(tex->m_lightMap[k]);
        for (unsigned by = 0; by < blocks; ++by) {
            for (unsigned bx = 0; bx < blocks; ++bx) {
                uint8_t values[16];
                for (unsigned i = 0; i < 16; ++i) {
                    const unsigned x = std::min(bx * 4 + i % 4, w - 1), y = std::min(by * 4 + i / 4, w - 1);
                    values[i] = tex->light[y * w + x];
                }
                TerrainEncodeLightBlock(values, tex->tint, out + (by * blocks + bx) * 16);
            }
        }
        const unsigned h = w / 2;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < h; ++x) {
                const uint8_t * p = tex->light + 2 * y * w + 2 * x;
                tex->light[y * h + x] = (uint8_t)((p[0] + p[1] + p[w] + p[w + 1]) >> 2);
            }
        }
    }
    task->phase = (chunk->flags & CHUNK_FLAG_NEAR) ? 5 : 3;
    task->texture = 0;
    return true;
}
