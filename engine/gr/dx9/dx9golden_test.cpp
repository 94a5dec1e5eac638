// Golden scenes: one small scene per drawing feature, drawn through draw
// batches into the 128 x 128 back buffer, read back with the capture
// command and compared per channel (within 2, a few outliers allowed)
// with the images in testdata/ (TGA, 32 bits, written by the image
// layer's writer). Pixels that can be computed are checked as well. After
// a deliberate change to the drawing, remake them with
//
//   ZQ_DX9_GOLDEN_WRITE=1 ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/dx9_test.exe --gtest_filter=Dx9Draw.Golden*'
//
// and look at them before committing.
#include "engine/gr/dx9/dx9shadercache.h"
#include "engine/gr/dx9/test/dx9drawtest.h"
#include "engine/gr/dx9/test/dx9swriter.h"

#include "engine/gr/img/img.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace dx9test;

namespace {

struct Scene {
    std::vector<uint32_t> w;
    Scene & Batch () {
        w.insert(w.end(), { 16, DDI_CMD_DRAW_BATCH, 0, 0 });
        return *this;
    }
    Scene & Shader (uint32_t id, uint32_t flags = 0) {
        w.insert(w.end(), { 16, DDI_CMD_SET_SHADER, id, flags });
        return *this;
    }
    Scene & Material (uint32_t id) {
        w.insert(w.end(), { 16, DDI_CMD_SET_COLLAGE, id, 0x3f800000 });
        return *this;
    }
    Scene & Draw (uint32_t geoset, uint32_t lights = 0, uint32_t color = 0xFFFFFFFF) {
        w.insert(w.end(), { 48, DDI_CMD_DRAW_GEOSET, 1, 0, geoset, 0, 0, color, 0, lights, 0, 0 });
        return *this;
    }
    int Run () {
        w[3] = uint32_t(w.size() * 4);
        return IDx9DdiExecute(DRAW_SLOT, uint32_t(w.size() * 4), w.data());
    }
};


int SetLight (uint32_t slot, uint32_t type, float r, float g, float b, float x, float y, float z, float range) {
    DdiCmdSetLight light{ { sizeof(DdiCmdSetLight), DDI_CMD_SET_LIGHT }, slot, type, { b, g, r }, { 0.1f, 0.1f, 0.1f }, { x, y, z }, 0, range };
    return SendTo(DRAW_SLOT, light);
}

uint32_t At (unsigned x, unsigned y) {
    return Captured().pixels[size_t(y) * DRAW_W + x] | 0xFF000000u;
}

bool Near (uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > 2 || d < -2)
            return false;
    }
    return true;
}

std::string GoldenPath (const char * name) {
    return std::string(ZQ_DX9_TESTDATA) + "/" + name + ".tga";
}

std::vector<uint8_t> ReadFile (const std::string & path) {
    std::vector<uint8_t> bytes;
    if (FILE * f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// Writes the capture as the scene's golden image, or compares it with it.
void CheckGolden (const char * name) {
    std::vector<uint32_t> pixels = Captured().pixels;
    for (uint32_t & p : pixels)
        p |= 0xFF000000u;
    std::string path = GoldenPath(name);
    Coord2u dims = { DRAW_W, DRAW_H };
    if (std::getenv("ZQ_DX9_GOLDEN_WRITE")) {
        const void * bits[1] = { pixels.data() };
        ImgByteArray out;
        ASSERT_TRUE(ImgTgaWrite(bits, nullptr, GR_FORMAT_ARGB8888, dims, 1, &out));
        FILE * f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(out.Ptr(), 1, out.Count(), f);
        std::fclose(f);
        return;
    }
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_FALSE(file.empty()) << "missing " << path;
    uint32_t format = 0, levels = 0;
    Coord2u fileDims{};
    ASSERT_TRUE(ImgTgaDetect(file.data(), uint32_t(file.size()), &format, &fileDims, &levels)) << path;
    ASSERT_EQ(fileDims.x, DRAW_W);
    ASSERT_EQ(fileDims.y, DRAW_H);
    std::vector<uint32_t> golden(DRAW_W * DRAW_H);
    void * bits[1] = { golden.data() };
    ASSERT_EQ(format, uint32_t(GR_FORMAT_ARGB8888)) << path;
    ImgTgaRead(file.data(), uint32_t(file.size()), format, fileDims, 1, bits, nullptr);
    for (uint32_t & p : golden)
        p |= 0xFF000000u;
    unsigned differing = 0;
    for (size_t i = 0; i < golden.size(); ++i)
        differing += !Near(golden[i], pixels[i]);
    // Rasterisers may differ along edges.
    EXPECT_LE(differing, DRAW_W * DRAW_H / 200) << path;
}

struct GoldenCase {
    const char * name;
    std::function<void()> draw;
    std::function<void()> check;
};

void Golden (const GoldenCase & c) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(IDx9DdiExecute(DRAW_SLOT, 0, nullptr), DDI_OK);
    DdiCmdClear clear{ { sizeof(DdiCmdClear), DDI_CMD_CLEAR }, 3, 0xFF000000 };
    ASSERT_EQ(SendTo(DRAW_SLOT, clear), DDI_OK);
    c.draw();
    Captured() = {};
    DdiCmdCapture capture{ { sizeof(DdiCmdCapture), DDI_CMD_CAPTURE }, CaptureInto, GR_FORMAT_ARGB8888, 0, 0, nullptr };
    ASSERT_EQ(SendTo(DRAW_SLOT, capture), DDI_OK);
    ASSERT_TRUE(Captured().called);
    ASSERT_EQ(Captured().pixels.size(), size_t(DRAW_W) * DRAW_H);
    c.check();
    CheckGolden(c.name);
    DdiCmdWord present{ { sizeof(DdiCmdWord), DDI_CMD_PRESENT }, 0 };
    ASSERT_EQ(SendTo(DRAW_SLOT, present), DDI_OK);
}

constexpr uint32_t POS_DIFFUSE = 0x9, POS_TEX = 0x101, POS_NORMAL = 0x5;

} // namespace

TEST_F(Dx9Draw, GoldenBlendModes) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -1, -1, 1, 1, 0xFFFF0000), Quad(POS_DIFFUSE, -1, -1, 0, 1, 0x8000FF00, 0.4f), Quad(POS_DIFFUSE, -1, -1, 1, 0, 0xFF0000FF, 0.3f), Quad(POS_DIFFUSE, 0, 0, 1, 1, 0xFF808080, 0.2f) };
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 } });
    SetProgram(2, { { { { Diffuse(), End(7) } }, 0 } });
    SetProgram(3, { { { { Diffuse(), End(3) } }, 0 } });
    SetProgram(4, { { { { Diffuse(), End(9) } }, 0 } });
    Golden({ "blend",
        [] {
            Scene s;
            s.Batch().Shader(1).Draw(0).Shader(2).Draw(1).Shader(3).Draw(2).Shader(4).Draw(3);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            // Red, then green at half alpha over the left, blue added over
            // the bottom, then grey times itself plus the rest: the top
            // right quarter.
            EXPECT_PRED2(Near, At(32, 32), 0xFF7F8000u);
            EXPECT_PRED2(Near, At(96, 96), 0xFFFF00FFu);
            EXPECT_PRED2(Near, At(32, 96), 0xFF7F80FFu);
            EXPECT_PRED2(Near, At(96, 32), 0xFFBF3F3Fu);
        } });
}

TEST_F(Dx9Draw, GoldenAlphaTest) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -1, -1, 0, 1, 0x40FFFFFF), Quad(POS_DIFFUSE, 0, -1, 1, 1, 0xC0FFFFFF) };
    SetProgram(1, { { { { Diffuse(), End(1) } }, 0 } });
    Golden({ "alphatest",
        [] {
            Scene s;
            s.Batch().Shader(1).Draw(0).Draw(1);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            EXPECT_PRED2(Near, At(32, 64), 0xFF000000u);
            EXPECT_PRED2(Near, At(96, 64), 0xFFFFFFFFu);
        } });
}

TEST_F(Dx9Draw, GoldenTwoPasses) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -0.5f, -0.5f, 0.5f, 0.5f, 0xFF402010) };
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 }, { { { Diffuse(), End(3) } }, 0 } });
    Golden({ "twopass",
        [] {
            Scene s;
            s.Batch().Shader(1).Draw(0);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            EXPECT_PRED2(Near, At(64, 64), 0xFF804020u);
            EXPECT_PRED2(Near, At(8, 8), 0xFF000000u);
        } });
}

TEST_F(Dx9Draw, GoldenTexture) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_TEX, -1, -1, 1, 1) };
    core.textures.assign(3, Dx9StandinTexture{ 0, 8, 8, 1, 0, { { GR_FORMAT_ARGB8888, 32 } }, 0xFF3080C0, {} });
    core.materials = { { 2 } };
    SetProgram(1, { { { { Texture(), End(0) } }, 0 } });
    Golden({ "texture",
        [] {
            Scene s;
            s.Batch().Shader(1).Material(0).Draw(0);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] { EXPECT_PRED2(Near, At(64, 64), 0xFF3080C0u); } });
}

// Lit quads facing the viewer: a directional light on the left, a point
// light on the right.
TEST_F(Dx9Draw, GoldenLights) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_NORMAL, -1, -1, 0, 1), Quad(POS_NORMAL, 0, -1, 1, 1) };
    ASSERT_EQ(SetLight(0, 0, 1.0f, 0.5f, 0.25f, 0, 0, 1, 100), DDI_OK);
    ASSERT_EQ(SetLight(1, 1, 0.25f, 0.5f, 1.0f, 0.5f, 0, -0.5f, 4), DDI_OK);
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 } });
    Golden({ "lights",
        [] {
            Scene s;
            s.Batch().Shader(1, 0x80000).Draw(0, 0x1).Draw(1, 0x2);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            // Lit at all, and each by its own light's colour.
            uint32_t left = At(32, 64), right = At(96, 64);
            EXPECT_NE(left & 0xFFFFFF, 0u);
            EXPECT_NE(right & 0xFFFFFF, 0u);
            EXPECT_GT((left >> 16) & 0xff, left & 0xff);
            EXPECT_GT(right & 0xff, (right >> 16) & 0xff);
        } });
}

// Depth haze on the left quad, then height haze on the right one.
TEST_F(Dx9Draw, GoldenHazes) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -1, -1, 0, 1, 0xFFFFFF00), Quad(POS_DIFFUSE, 0, -1, 1, 1, 0xFFFFFF00) };
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 } });
    Golden({ "hazes",
        [] {
            DdiCmdSetFog fog{ { sizeof(DdiCmdSetFog), DDI_CMD_SET_FOG }, 0xFF0000FF, 0, 1, 1 };
            ASSERT_EQ(SendTo(DRAW_SLOT, fog), DDI_OK);
            Scene s;
            s.Batch().Shader(1).Draw(0);
            ASSERT_EQ(s.Run(), DDI_OK);
            DdiCmdSetHaze haze{ { sizeof(DdiCmdSetHaze), DDI_CMD_SET_HAZE }, -1, 1, 1 };
            ASSERT_EQ(SendTo(DRAW_SLOT, haze), DDI_OK);
            Scene h;
            h.Batch().Shader(1).Draw(1);
            ASSERT_EQ(h.Run(), DDI_OK);
            fog.end = 0;
            haze.end = haze.start;
            ASSERT_EQ(SendTo(DRAW_SLOT, fog), DDI_OK);
            ASSERT_EQ(SendTo(DRAW_SLOT, haze), DDI_OK);
        },
        [] {
            // Between the yellow quads and the blue fog.
            for (uint32_t p : { At(32, 64), At(96, 32) }) {
                EXPECT_NE(p, 0xFFFFFF00u);
                EXPECT_NE(p & 0xFFFFFF, 0u);
            }
        } });
}

// A quad of group 1, whose matrix moves it half a unit to the right.
TEST_F(Dx9Draw, GoldenSkinning) {
    auto & core = Dx9StandinGet();
    const uint32_t POS_GROUP_DIFFUSE = 0xB;
    Dx9StandinGeoset g = { POS_GROUP_DIFFUSE, 5, std::vector<uint8_t>(5 * 20, 0), { 0, 1, 2, 2, 1, 3 }, 4, {} };
    const float pos[4][2] = { { -0.5f, 0.5f }, { 0, 0.5f }, { -0.5f, -0.5f }, { 0, -0.5f } };
    for (unsigned v = 0; v < 5; ++v) {
        uint8_t * p = &g.vertices[v * 20];
        const float xyz[3] = { pos[v % 4][0], pos[v % 4][1], 0.5f };
        memcpy(p, xyz, 12);
        uint32_t group = v < 4 ? 0x01010101u : 2u;
        uint32_t color = 0xFF00FFFF;
        memcpy(p + 12, &group, 4);
        memcpy(p + 16, &color, 4);
    }
    core.geosets = { g };
    core.groupMatrices = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0 };
    SetProgram(1, { { { { Diffuse(), End(0) } }, 0 } });
    Golden({ "skinning",
        [] {
            Scene s;
            s.Batch().Shader(1).Draw(0);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            EXPECT_PRED2(Near, At(80, 64), 0xFF00FFFFu);
            EXPECT_PRED2(Near, At(48, 64), 0xFF000000u);
        } });
    core.groupMatrices.clear();
}

// Generated texture coordinates: camera-space position and normal as
// sources of the texture on a quad.
TEST_F(Dx9Draw, GoldenTexGen) {
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_NORMAL, -1, -1, 0, 1), Quad(POS_NORMAL, 0, -1, 1, 1) };
    // A texture id of its own: device textures stay made per id.
    core.textures.assign(5, Dx9StandinTexture{ 0, 8, 8, 1, 0, { { GR_FORMAT_ARGB8888, 32 } }, 0xFFC08030, {} });
    core.materials = { { 4 } };
    DdiStageDef positions = Texture(), normals = Texture();
    positions.texArray = -2;
    normals.texArray = -1;
    SetProgram(1, { { { { positions, End(0) } }, 0 } });
    SetProgram(2, { { { { normals, End(0) } }, 0 } });
    Golden({ "texgen",
        [] {
            Scene s;
            s.Batch().Shader(1).Material(0).Draw(0).Shader(2).Draw(1);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            EXPECT_PRED2(Near, At(32, 64), 0xFFC08030u);
            EXPECT_PRED2(Near, At(96, 64), 0xFFC08030u);
        } });
}

// A compiled program: its pixel shader writes the draw's colour
// (grModelColor in c0), over a quad of another vertex colour.
TEST_F(Dx9Draw, GoldenCompiledProgram) {
    DxContext * c = Context();
    int32_t quality = c->shaderQuality;
    c->shaderQuality = 3;
    auto & core = Dx9StandinGet();
    core.geosets = { Quad(POS_DIFFUSE, -0.75f, -0.75f, 0.75f, 0.25f, 0xFF0000FF) };
    dx9s::Program program;
    program.shaders = { { { 0xFFFF0101, 0x00000001, 0x800F0000, 0xA0E40000, 0x0000FFFF }, { { "grModelColor", 0x10000 } } } };
    program.techniques = { { "high", { { { 0, 0 }, {}, 0, 1, {}, {}, 0, 0 } }, 0x0101, 0x0101 } };
    dx9s::Writer writer;
    dx9s::Chunk chunk = writer.Write(program);
    const uint32_t ID = 9;
    if (core.programs.size() <= ID)
        core.programs.resize(ID + 1);
    core.programs[ID] = {};
    core.programs[ID].type = 1;
    if (core.compiled.size() <= ID)
        core.compiled.resize(ID + 1);
    core.compiled[ID] = {};
    core.compiled[ID].chunk = chunk.bytes;
    Golden({ "compiled",
        [] {
            Scene s;
            s.Batch().Shader(ID).Draw(0, 0, 0xFF20C040);
            ASSERT_EQ(s.Run(), DDI_OK);
        },
        [] {
            EXPECT_PRED2(Near, At(64, 64), 0xFF20C040u);
            EXPECT_PRED2(Near, At(64, 8), 0xFF000000u);
        } });
    c->shaderQuality = quality;
}
