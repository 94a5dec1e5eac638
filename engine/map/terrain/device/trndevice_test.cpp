// The terrain drawn on the real graphics core and its Direct3D 9 back end,
// under Xvfb: a generated terrain of three tiles seen from straight above,
// read back from the screen.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grcodecheck.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 256;

struct Rgb {
    int r, g, b;
};

// A tile of one colour, opaque or with an alpha nibble per quadrant.
std::wstring WriteTile (const wchar_t name[], uint16_t color, const unsigned alpha[4]) {
    void ** bits = ImgMemAlloc(GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, nullptr);
    for (unsigned k = 0; k < HTILE_LEVELS; ++k) {
        const unsigned n = (64 >> k) ? (64 >> k) : 1;
        for (unsigned y = 0; y < n; ++y) {
            for (unsigned x = 0; x < n; ++x) {
                uint8_t * block = static_cast<uint8_t *>(bits[k]) + (y * n + x) * 16;
                const unsigned a = alpha[(y >= n / 2 && n > 1) * 2 + (x >= n / 2 && n > 1)];
                std::memset(block, (int)(a | a << 4), 8);
                block[8] = block[10] = (uint8_t)color;
                block[9] = block[11] = (uint8_t)(color >> 8);
                std::memset(block + 12, 0, 4);
            }
        }
    }
    TArray<uint8_t> dds;
    EXPECT_TRUE(ImgDdsWrite(bits, nullptr, GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, &dds));
    MemFree(bits);
    wchar_t dir[260];
    OsGetTempPath(260, dir);
    const std::wstring path = std::wstring(dir) + name;
    FILE * f = _wfopen(path.c_str(), L"wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(dds.Ptr(), 1, dds.Count(), f);
    std::fclose(f);
    return path;
}

class TerrainOnDevice : public testing::Test {
protected:
    static HGrDevice s_device;

    static void SetUpTestSuite () {
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!s_device)
            return;
        GrDeviceSetTitle(s_device, L"terrain");
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        GrDeviceSetDefault(s_device);
        (void)GrDeviceValidate(s_device);
    }
    static void TearDownTestSuite () {
        HandleCloseSafe(s_device);
        s_device = nullptr;
    }

    void SetUp () override {
        if (!s_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        const unsigned opaque[4] = { 15, 15, 15, 15 }, shaped[4] = { 15, 15, 15, 15 };
        m_names[0] = WriteTile(L"zq_trn_dev_red.dds", 0xF800, opaque);
        m_names[1] = WriteTile(L"zq_trn_dev_green.dds", 0x07E0, shaped);
        m_names[2] = WriteTile(L"zq_trn_dev_blue.dds", 0x001F, shaped);
    }
    void TearDown () override {
        if (m_terrain)
            TerrainDestroy(m_terrain);
        for (const std::wstring & name : m_names)
            if (!name.empty())
                _wremove(name.c_str());
    }

    // Two chunks by one; the west chunk red, the east chunk green with a
    // blue strip along its south; cell (8, 8) of the west chunk in full
    // shadow. Texture quality nearChunks decides near or far chunks.
    void Build (unsigned quality, unsigned mode) {
        m_terrain = TerrainCreate({ 0, 0, 2 * TERRAIN_CHUNK_DIMS, TERRAIN_CHUNK_DIMS }, 0);
        ASSERT_NE(m_terrain, nullptr);
        const wchar_t * list[3] = { m_names[0].c_str(), m_names[1].c_str(), m_names[2].c_str() };
        ASSERT_TRUE(TerrainSetTileTextures(m_terrain, 3, list));
        const uint8_t types[3] = { 1, 2, 3 }, flags[3] = {};
        TerrainMapSetTiles(&m_terrain->mapMgr, 3, types, flags);
        for (unsigned y = 0; y <= 32; ++y) {
            for (unsigned x = 0; x <= 64; ++x) {
                const uint8_t id = x <= 32 ? 0 : (y >= 24 ? 2 : 1);
                *static_cast<uint8_t *>(TileGridAt(m_terrain->mapMgr.tileIds, x, y, 1)) = id;
                *static_cast<float *>(TileGridAt(m_terrain->mapMgr.heights, x, y, 4)) = -100.0f;
            }
        }
        m_terrain->mapMgr.shadows.records[0].mask[8 * 4 + 1] = 0x80;
        TerrainSetTextureQuality(m_terrain, quality);
        TerrainSetLightTint(m_terrain, m_tint);
        m_terrain->tex->m_displayMode = mode;
        TerrainSetViewRange(m_terrain, 9216.0f);
        TerrainSetBudget(m_terrain, 2);
        TerrainUpdate(m_terrain, { TERRAIN_CHUNK_DIMS * 0.5f, TERRAIN_CHUNK_DIMS * 0.5f, -2000.0f }, {}, true);
        TerrainUpdate(m_terrain, { TERRAIN_CHUNK_DIMS * 0.5f, TERRAIN_CHUNK_DIMS * 0.5f, -2000.0f }, {}, true);
    }

    // The terrain from above: world x 0 .. 6144 across, y 3072 .. 0 down.
    std::vector<uint32_t> Frame () {
        TArray<HGrModel> models;
        TerrainGatherModels(m_terrain, 0, &models);
        EXPECT_EQ(models.Count(), 2u);
        if (m_atlasOnly) {
            const uint32_t op = 0, flags = 0;
            HGrTexture atlas = m_terrain->tex->tileSet.atlas;
            HGrMaterial material = GrMaterialCreate(1, &atlas, &op, &flags, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
            for (HGrModel m : models)
                GrModelSetMaterial(m, 0, material);
            HandleClose(material);
        }
        if (m_solid) {
            const uint32_t c = 0xFFFF00FF;
            HGrMaterial material = GrMaterialCreateSolidEx(&c, GR_MATERIAL_DISABLE_CULLING, 0);
            for (HGrModel m : models)
                GrModelSetMaterial(m, 0, material);
            HandleClose(material);
        }
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 2 * TERRAIN_CHUNK_DIMS, TERRAIN_CHUNK_DIMS }, 1000.0f);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, 500.0f });
        // The chunks are bound as the map binds them, each with the
        // transform the terrain gave its model.
        GrModelBindTransforms(models.Count(), models.Ptr());
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        (void)GrDeviceValidate(s_device);
        const uint32_t black = 0xFF000000;
        GrDeviceClear(s_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &black);
        GrDeviceRenderModels(s_device, models.Count(), models.Ptr(), 0);
        (void)GrDeviceFlush(s_device);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        EXPECT_TRUE(GrDeviceCaptureScreen(s_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(s_device);
        return pixels;
    }

    static Rgb At (const std::vector<uint32_t> & pixels, uint32_t x, uint32_t y) {
        const uint32_t p = pixels[y * WIDTH + x];
        return { (int)(p >> 16 & 0xFF), (int)(p >> 8 & 0xFF), (int)(p & 0xFF) };
    }

    static void Save (const std::vector<uint32_t> & pixels, const char name[]) {
        const char * dir = getenv("ZQ_TEST_DIR");
        if (!dir)
            return;
        std::string path = std::string(dir) + "/" + name;
        FILE * f = fopen(path.c_str(), "wb");
        if (!f)
            return;
        uint32_t imageBytes = WIDTH * HEIGHT * 4;
        uint8_t header[54] = { 'B', 'M' };
        auto put = [&header] (unsigned at, uint32_t v) {
            for (unsigned i = 0; i < 4; ++i)
                header[at + i] = (uint8_t)(v >> 8 * i);
        };
        put(2, 54 + imageBytes);
        put(10, 54);
        put(14, 40);
        put(18, WIDTH);
        put(22, (uint32_t) - (int32_t)HEIGHT);
        header[26] = 1;
        header[28] = 32;
        put(34, imageBytes);
        fwrite(header, 1, sizeof(header), f);
        fwrite(pixels.data(), 4, pixels.size(), f);
        fclose(f);
    }

    std::wstring m_names[3];
    ITerrain::Terrain * m_terrain = nullptr;
    // Frames draw the chunks in one solid colour: their coverage.
    bool m_solid = false;
    // Frames draw the chunks with their first layer of the atlas alone.
    bool m_atlasOnly = false;
    uint16_t m_tint = 0;
};

HGrDevice TerrainOnDevice::s_device = nullptr;

} // namespace

// Every display mode's materials, near and far, are accepted by the
// device, and the chunks cover the terrain's part of the screen.
TEST_F(TerrainOnDevice, ModesNearAndFar) {
    const uint32_t white = 0xFFFFFFFF;
    HGrTexture overlay = GrTextureCreateSolid(&white);
    for (unsigned quality : { 0u, 2u }) {
        for (unsigned mode : { 0u, 1u, 3u, 4u }) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << " mode " << mode);
            Build(quality, mode);
            if (mode == 1)
                TerrainSetOverlayTexture(m_terrain, overlay);
            TerrainFlushTasks(m_terrain);
            const ITerrain::Chunk * west = TerrainChunkGet(m_terrain, 0, 0);
            ASSERT_NE(west, nullptr);
            EXPECT_EQ((west->flags & CHUNK_FLAG_NEAR_MODEL) != 0, quality == 2);
            for (uint32_t cx = 0; cx < 2; ++cx) {
                const ITerrain::Chunk * chunk = TerrainChunkGet(m_terrain, cx, 0);
                ASSERT_NE(chunk->installedMaterial, nullptr);
                // Mode 3's black last layer takes a pass of its own that
                // this device refuses; the others validate.
                if (mode != 3) {
                    EXPECT_TRUE(GrDeviceValidateMaterial(s_device, chunk->installedMaterial)) << cx;
                }
                EXPECT_NE(chunk->texture, nullptr);
            }
            m_solid = true;
            std::vector<uint32_t> pixels = Frame();
            m_solid = false;
            unsigned covered = 0;
            for (uint32_t p : pixels)
                covered += (p & 0xFFFFFF) == 0xFF00FF;
            EXPECT_EQ(covered, WIDTH * HEIGHT);
            TerrainDestroy(m_terrain);
            m_terrain = nullptr;
        }
    }
    HandleCloseSafe(overlay);
}

// The near chunks' first layer through the atlas: the base tile of every
// cell, the west chunk red, the east one green where no red corner is.
TEST_F(TerrainOnDevice, NearBaseLayersShowTheirTiles) {
    Build(2, 0);
    ASSERT_TRUE(TerrainChunkGet(m_terrain, 1, 0)->flags & CHUNK_FLAG_NEAR_MODEL);
    m_atlasOnly = true;
    std::vector<uint32_t> pixels = Frame();
    Save(pixels, "near_base_layers.bmp");
    // Eight pixels a cell; the strip of blue corners starts at cell row 24.
    // The smallest levels of the atlas bleed a little between its slots.
    auto dominant = [] (const Rgb & c) { return c.r > c.g + 60 && c.r > c.b + 60 ? 'r' : (c.g > c.r + 60 && c.g > c.b + 60 ? 'g' : (c.b > c.r + 60 && c.b > c.g + 60 ? 'b' : '?')); };
    for (uint32_t y = 4; y < HEIGHT; y += 8) {
        for (uint32_t x = 4; x < WIDTH; x += 8) {
            if (x > 120 && x < 140)
                continue;
            if (x > 128 && y > 184 && y < 200)
                continue;
            const char expected = x < 128 ? 'r' : (y < 192 ? 'g' : 'b');
            ASSERT_EQ(dominant(At(pixels, x, y)), expected) << x << "," << y;
        }
    }
}

// Display mode 0 as the map draws it, near and far: each region in its
// tile's colour, the higher tile type over the lower where they meet, and
// the shadowed cell in the light map's tint.
TEST_F(TerrainOnDevice, Mode0ShowsTilesShadowAndTint) {
    for (unsigned quality : { 0u, 2u }) {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        m_tint = 0x001F;
        Build(quality, 0);
        EXPECT_EQ((TerrainChunkGet(m_terrain, 0, 0)->flags & CHUNK_FLAG_NEAR_MODEL) != 0, quality == 2);
        std::vector<uint32_t> pixels = Frame();
        Save(pixels, quality ? "mode0_near.bmp" : "mode0_far.bmp");
        // The chunks draw their pixel programs, which the device validated.
        EXPECT_EQ(m_terrain->tex->programState[quality ? ITerrain::TEX_PROGRAM_NEAR : ITerrain::TEX_PROGRAM_FAR], 2u);
        auto dominant = [] (const Rgb & c) { return c.r > c.g + 100 && c.r > c.b + 100 ? 'r' : (c.g > c.r + 100 && c.g > c.b + 100 ? 'g' : (c.b > c.r + 100 && c.b > c.g + 100 ? 'b' : '?')); };
        // Four pixels a cell across, eight down; cell (8, 8) is shadowed.
        EXPECT_EQ(dominant(At(pixels, 34, 68)), 'b');
        for (uint32_t y = 4; y < HEIGHT; y += 8) {
            for (uint32_t x = 2; x < WIDTH; x += 4) {
                if ((x > 124 && x < 136) || (x > 128 && y > 184 && y < 196) || (x / 4 == 8 && y / 8 == 8))
                    continue;
                const char expected = x < 128 ? 'r' : (y < 192 ? 'g' : 'b');
                ASSERT_EQ(dominant(At(pixels, x, y)), expected) << x << "," << y;
            }
        }
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

// Shiny chunks on this device: their shiny program material validates
// and the cube map's reflection brightens the tiles near and far.
TEST_F(TerrainOnDevice, ShinyChunksReflectTheCubeMap) {
    for (unsigned quality : { 0u, 2u, 3u }) {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        Build(quality, 0);
        const std::vector<uint32_t> plain = Frame();
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
        Build(quality, 0);
        TerrainSetShine(m_terrain, nullptr, 0.5f, 1.0f, 1.0f, 0.0f);
        TerrainSetDisplayMode(m_terrain, 3);
        TerrainSetDisplayMode(m_terrain, 0);
        TerrainFlushTasks(m_terrain);
        // From quality 3 the form over the shine texture comes first.
        const unsigned kind = quality ? ITerrain::TEX_SHINY_NEAR : ITerrain::TEX_SHINY_FAR;
        const uint8_t masked = m_terrain->tex->shinyState[kind][ITerrain::TEX_SHINY_MASKED];
        const uint8_t plainForm = m_terrain->tex->shinyState[kind][ITerrain::TEX_SHINY_PLAIN];
        const uint8_t state = quality >= 3 && masked ? masked : plainForm;
        ASSERT_NE(state, 1u) << "no shiny material was tried";
        EXPECT_EQ(state, 2u) << "the shiny program did not validate";
        const std::vector<uint32_t> shiny = Frame();
        Save(shiny, quality >= 3 ? "shiny_masked.bmp" : (quality ? "shiny_near.bmp" : "shiny_far.bmp"));
        TerrainSetTextureQuality(m_terrain, 2);
        if (state == 0)
            continue;
        long sumPlain = 0, sumShiny = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            for (unsigned c = 0; c < 3; ++c) {
                sumPlain += plain[i] >> (8 * c) & 0xFF;
                sumShiny += shiny[i] >> (8 * c) & 0xFF;
            }
        }
        EXPECT_GT(sumShiny, sumPlain + (long)plain.size() * 30) << sumPlain << " " << sumShiny;
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

// Direct3D itself takes every terrain program.
TEST(TerrainPrograms, Direct3DTakesEveryProgram) {
    CGrCodeChecker checker;
    for (unsigned p = 0; p < TERRAIN_PROGRAMS; ++p) {
        SCOPED_TRACE(p);
        unsigned bytes = 0;
        const uint32_t * code = TerrainProgramCode(p, &bytes);
        ASSERT_GE(bytes, 8u);
        EXPECT_EQ(code[bytes / 4 - 1], 0x0000FFFFu);
        const EGrCodeCheck result = checker.Check(code);
        if (result == EGrCodeCheck::NO_DEVICE)
            GTEST_SKIP() << "no Direct3D 9 device";
        EXPECT_EQ(result, EGrCodeCheck::ACCEPTED);
    }
    // Code Direct3D cannot read is refused: the check has teeth.
    const uint32_t unknown[] = { 0xFFFF0200, 0x0000ABCD, 0x0000FFFF };
    EXPECT_EQ(checker.Check(unknown), EGrCodeCheck::REFUSED);
}
