// The terrain texture benchmark (not a test): over 4 x 4 chunks of three
// generated tiles, the texture task of a far chunk at texture levels 0 to 3
// and of a nearChunk chunk (ms per chunk); the far blend's DXT1 encoder and the
// light map's DXT5 alpha encoder on blocks of blended texels and shaded
// light values (blocks a second, PSNR). Writes those texels and values to
// the file named on the command line for the comparison with a general
// DXT encoder.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both encoder measurements use this count, so the blocks per second and PSNR lines rest on
// equally many blocks.
constexpr unsigned BLOCKS = 65536;

// Milliseconds from the performance counter. The starting point is arbitrary, so callers use the
// difference of two readings.
double Now () {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)f.QuadPart;
}

// A tile of noisy colour whose alpha falls off across each quadrant, as
// tile artists shape the blends.
void ** MakeTile (uint32_t seed, uint32_t base) {
    TRandom random;
    RandomSeed(&random, seed);
    std::vector<uint32_t> argb(256 * 256);
    for (unsigned y = 0; y < 256; ++y) {
        for (unsigned x = 0; x < 256; ++x) {
            const unsigned qx = x % 128, qy = y % 128;
            // Full opacity holds up to qx + qy = 64 and reaches zero at 192. At qx + qy = 128 the
            // fall is 0.5 and the alpha 127.
            const float fall = std::fmin(1.0f, std::fmax(0.0f, 1.5f - (float)(qx + qy) / 128.0f));
            const unsigned alpha = (unsigned)(255 * fall);
            uint32_t texel = alpha << 24;
            for (unsigned c = 0; c < 24; c += 8) {
                // The channel shift c also moves the phase of the sine, so the three channels do
                // not vary together. The clamp keeps a value from spilling into the neighbouring
                // channel. With the bases main passes, the sums stay between 64 - 50 = 14 and 176
                // + 50 = 226, so it matters once a darker or brighter base is used.
                const int v = (int)((base >> c) & 0xFF) + (int)RandomNextRange(&random, 0, 60) - 30 + (int)(20 * std::sin((float)(x + c) * 0.05f) * std::cos((float)y * 0.07f));
                texel |= (uint32_t)(v < 0 ? 0 : (v > 255 ? 255 : v)) << c;
            }
            argb[y * 256 + x] = texel;
        }
    }
    // The caller owns the returned levels and releases them with a single MemFree.
    void ** bits = ImgMemAlloc(GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, nullptr);
    const void * source[1] = { argb.data() };
    // The source has one level, so this fills the full-size image. ImgMipGenerate builds the
    // smaller levels from it and has to run afterwards.
    GrImageBlt(bits, nullptr, GR_FORMAT_DXT3, source, nullptr, GR_FORMAT_ARGB8888, { 256, 256 }, 1, 0);
    const Coord2u dims = { 256, 256 };
    ImgMipGenerate(bits, GR_FORMAT_DXT3, &dims, nullptr, 1, HTILE_LEVELS);
    return bits;
}

// The peak is 255, so a mean squared error of 65.025 gives 30 dB. An exact match would divide by
// zero and is reported as 99 instead.
double Psnr (double squaredError, double samples) {
    const double mse = squaredError / samples;
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Widens a 5 or 6 bit component to 8 bits by repeating its top bits at the bottom, so that full
// scale stays full scale: 31 becomes 248 | 7 = 255 and 63 becomes 252 | 3 = 255. Any width other
// than 5 is treated as 6.
unsigned Expand (unsigned v, unsigned bits) {
    return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4);
}

} // namespace

int main (int argc, char ** argv) {
    const char * out = argc > 1 ? argv[1] : "terrain-tex-bench.bin";
    wchar_t dir[260];
    OsGetTempPath(260, dir);
    const uint32_t bases[3] = { 0x806040, 0x50A040, 0xB0B0A0 };
    std::wstring names[3];
    const wchar_t * list[3];
    for (unsigned i = 0; i < 3; ++i) {
        void ** tile = MakeTile(i + 1, bases[i]);
        TArray<uint8_t> dds;
        ImgDdsWrite(tile, nullptr, GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, &dds);
        MemFree(tile);
        names[i] = std::wstring(dir) + L"zq_trn_bench_" + std::to_wstring(i) + L".dds";
        FILE * f = _wfopen(names[i].c_str(), L"wb");
        std::fwrite(dds.Ptr(), 1, dds.Count(), f);
        std::fclose(f);
        // The list points into names, so those strings must stay unchanged while the list is in
        // use.
        list[i] = names[i].c_str();
    }
    const unsigned chunks = 4;
    const float extent = chunks * TERRAIN_CHUNK_DIMS;
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, extent, extent }, 0);
    if (!terrain || !TerrainSetTileTextures(terrain, 3, list))
        return 1;
    const uint8_t types[3] = { 1, 2, 3 }, flags[3] = {};
    TerrainMapSetTiles(&terrain->mapMgr, 3, types, flags);
    // One generator with a fixed seed feeds the shadow masks, the blended texels and the light
    // values in turn. An extra draw anywhere changes all the data after it, and the PSNR figures
    // with it.
    TRandom random;
    RandomSeed(&random, 56);
    // At 32 cells a chunk this is 128 cells a side. Ids and intensities belong to cell corners,
    // 129 a side, hence the <= in both loops.
    const unsigned w = chunks * 32;
    for (unsigned y = 0; y <= w; ++y) {
        for (unsigned x = 0; x <= w; ++x) {
            // The waves give coherent patches of tiles with borders between them; corner (0, 0)
            // has n = 1 and takes tile 2. The intensity below swings from 50 to 250 and so fits
            // its byte.
            const float n = std::sin((float)x * 0.21f) + std::cos((float)y * 0.17f) + 0.3f * std::sin((float)(x * y) * 0.01f);
            *static_cast<uint8_t *>(TileGridAt(terrain->mapMgr.tileIds, x, y, 1)) = (uint8_t)(n < -0.5f ? 0 : (n < 0.6f ? 1 : 2));
            *static_cast<uint8_t *>(TileGridAt(terrain->mapMgr.intensity, x, y, 1)) = (uint8_t)(150 + 100 * std::sin((float)x * 0.1f) * std::cos((float)y * 0.13f));
        }
    }
    // Three random values ANDed together leave about one mask bit in eight set.
    for (ITerrain::ShadowRecord & record : terrain->mapMgr.shadows.records)
        for (unsigned i = 0; i < TERRAIN_SHADOW_MASK_BYTES; ++i)
            record.mask[i] = (uint8_t)(RandomNext(&random) & RandomNext(&random) & RandomNext(&random));

    std::printf("Texture task per chunk (ms), 16 chunks each, budget unlimited\n");
    for (int nearChunk = 0; nearChunk < 2; ++nearChunk) {
        for (int32_t level = 0; level < (nearChunk ? 1 : 4); ++level) {
            // The time also covers getting the chunk and TerrainTexBegin, so the first row may
            // include the cost of creating the chunks.
            const double start = Now();
            for (uint32_t cy = 0; cy < chunks; ++cy) {
                for (uint32_t cx = 0; cx < chunks; ++cx) {
                    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, cx, cy);
                    // The flags are assigned, not added, so that nothing from an earlier round
                    // remains. They and the level are set before TerrainTexBegin starts the work.
                    chunk->flags = CHUNK_FLAG_BUILT | (nearChunk ? CHUNK_FLAG_NEAR : 0);
                    chunk->installedTexLevel = level;
                    TerrainTexBegin(terrain, chunk);
                    ITerrain::Task task = {};
                    task.phase = 1;
                    // TerrainTexRunStep has to move the phase past 5 to end this loop. Each call
                    // gets a fresh allowance, so the use of earlier steps does not add up.
                    while (task.phase <= 5) {
                        int64_t allowance = 1000000;
                        if (!TerrainTexRunStep(terrain, chunk, &task, &allowance))
                            return 2;
                    }
                }
            }
            std::printf("  %s level %d: %.3f\n", nearChunk ? "near" : "far ", level, (Now() - start) / (chunks * chunks));
        }
    }

    // Blended texels: one to three layers of tile variations.
    const std::vector<ITerrain::TileTexture *> & tiles = terrain->tex->tileSet.tiles;
    // A block is 16 texels of three bytes.
    std::vector<uint8_t> texels(BLOCKS * 48);
    for (unsigned b = 0; b < BLOCKS; ++b) {
        const uint8_t * layers[3];
        const unsigned count = 1 + RandomNext(&random) % 3;
        for (unsigned k = 0; k < count; ++k) {
            const ITerrain::TileTexture * tile = tiles[RandomNext(&random) % 3];
            // The bottom layer takes one of the four base variations, the layers above it one of 1
            // to 14.
            const unsigned variation = k ? 1 + RandomNext(&random) % 14 : TERRAIN_BASE_VARIATION[RandomNext(&random) % 4];
            // A variation spans 64 blocks of 16 bytes: block 10 of variation 5 starts at (320 +
            // 10) * 16 = 5280.
            layers[k] = static_cast<const uint8_t *>(tile->low[0]) + (variation * 64 + RandomNext(&random) % 64) * 16;
        }
        TerrainBlendTexels(layers, count, reinterpret_cast<uint8_t(*)[3]>(&texels[b * 48]));
    }
    std::vector<uint8_t> dxt1(BLOCKS * 8);
    // The input is ready before the clock starts and decoding comes after it stops, so the encoder
    // alone is timed.
    double start = Now();
    for (unsigned b = 0; b < BLOCKS; ++b)
        TerrainEncodeDxt1(reinterpret_cast<const uint8_t(*)[3]>(&texels[b * 48]), &dxt1[b * 8]);
    double ms = Now() - start;
    double error = 0;
    for (unsigned b = 0; b < BLOCKS; ++b) {
        uint32_t decoded[16];
        ImgDxtDecodeBlock(decoded, &dxt1[b * 8], IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        for (unsigned i = 0; i < 16; ++i) {
            const uint8_t * t = &texels[b * 48 + i * 3];
            // The blended texels hold 5, 6 and 5 bit components in the opposite byte order to the
            // decoded colour. Expanding them first means the error measures the encoder and not
            // the earlier loss of precision.
            const int ref[3] = { (int)Expand(t[2], 5), (int)Expand(t[1], 6), (int)Expand(t[0], 5) };
            for (unsigned c = 0; c < 3; ++c) {
                const double d = (double)((decoded[i] >> (8 * c)) & 0xFF) - ref[c];
                error += d * d;
            }
        }
    }
    std::printf("Far blend DXT1 encoder: %.0f blocks/s, PSNR %.2f dB over %u blocks\n", BLOCKS / ms * 1000.0, Psnr(error, BLOCKS * 48.0), BLOCKS);

    // Shaded light values of 16 cells of chunks at level 0.
    std::vector<uint8_t> light(BLOCKS * 16);
    std::vector<uint8_t> shadow(TERRAIN_SHADOW_BYTES);
    std::vector<uint8_t> buffer(TERRAIN_LIGHT_BUFFER);
    // Each pass fills 64 x 64 = 4096 blocks. The passes cover light exactly if
    // TERRAIN_LIGHT_BUFFER is 256 * 256: then there are 16 of them, and 16 * 4096 = BLOCKS.
    for (unsigned part = 0; part < BLOCKS * 16 / TERRAIN_LIGHT_BUFFER; ++part) {
        for (uint8_t & s : shadow)
            s = (uint8_t)(RandomNext(&random) & RandomNext(&random));
        // The 32 x 32 cells share a buffer 256 values wide, which gives each cell 8 x 8 values.
        for (unsigned cy = 0; cy < 32; ++cy) {
            for (unsigned cx = 0; cx < 32; ++cx) {
                uint8_t corners[4];
                // Corners range from 120 to 255, the largest value a byte holds.
                for (uint8_t & c : corners)
                    c = (uint8_t)(120 + RandomNext(&random) % 136);
                TerrainShadeCell(shadow.data(), 0, cx, cy, corners, buffer.data());
            }
        }
        // Block order: 4 x 4 texels each.
        for (unsigned by = 0; by < 64; ++by)
            for (unsigned bx = 0; bx < 64; ++bx)
                for (unsigned i = 0; i < 16; ++i)
                    light[((part * 4096) + by * 64 + bx) * 16 + i] = buffer[(by * 4 + i / 4) * 256 + bx * 4 + i % 4];
    }
    std::vector<uint8_t> dxt5(BLOCKS * 16);
    start = Now();
    for (unsigned b = 0; b < BLOCKS; ++b)
        TerrainEncodeLightBlock(&light[b * 16], 0x84108410, &dxt5[b * 16]);
    ms = Now() - start;
    error = 0;
    for (unsigned b = 0; b < BLOCKS; ++b) {
        uint32_t decoded[16];
        ImgDxtDecodeBlock(decoded, &dxt5[b * 16], IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
        for (unsigned i = 0; i < 16; ++i) {
            // The encoder stores light inverted in alpha, so a light value of 200 should decode to
            // 55. The colour half of the block is not scored.
            const double d = (double)(decoded[i] >> 24) - (255.0 - light[b * 16 + i]);
            error += d * d;
        }
    }
    std::printf("Light map DXT5 alpha encoder: %.0f blocks/s, PSNR %.2f dB over %u blocks\n", BLOCKS / ms * 1000.0, Psnr(error, BLOCKS * 16.0), BLOCKS);

    // The file has no header: BLOCKS * 48 bytes of texels, still in 5, 6 and 5 bit components,
    // then BLOCKS * 16 light values in block order. A reader has to know this split.
    FILE * f = std::fopen(out, "wb");
    if (f) {
        std::fwrite(texels.data(), 1, texels.size(), f);
        std::fwrite(light.data(), 1, light.size(), f);
        std::fclose(f);
    }
    TerrainDestroy(terrain);
    for (const std::wstring & name : names)
        _wremove(name.c_str());
    return 0;
}
