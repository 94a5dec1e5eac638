#include "engine/gr/grlocal.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/writer/grwriter.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring WriteCube (const std::wstring & dir, const wchar_t name[], uint32_t kind) {
    std::vector<uint8_t> pixels(64);
    for (unsigned i = 0; i < 16; ++i) {
        uint32_t v = 0xff000000 | (0x40 + i);
        std::memcpy(&pixels[i * 4], &v, 4);
    }
    std::vector<uint8_t> file = GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, kind, {}, pixels });
    std::wstring path = dir + L"\\" + name;
    EXPECT_TRUE(TestWriteFile(path, std::string(file.begin(), file.end())));
    return path;
}

uint32_t Id (HGrTextureCube texture) {
    return IGrTextureGetId(IGrTextureFromHandle(reinterpret_cast<HGrTexture>(texture)));
}

} // namespace

TEST(GrTextureCube, FilesLoadEveryFaceWithTheirChains) {
    std::wstring dir = TestMakeScratchDir(L"grtexcube");
    std::wstring path = WriteCube(dir, L"sky.dds", 2);
    unsigned live = IGrTextureCubeGetCount();
    HGrTextureCube cube = GrTextureCubeCreateFromFile(path.c_str(), 0);
    HGrTextureCube same = GrTextureCubeCreateFromFile(path.c_str(), 0);
    HGrTextureCube single = GrTextureCubeCreateFromFile(path.c_str(), GR_TEXTURE_SINGLE_LEVEL);
    EXPECT_EQ(Id(cube), Id(same));
    EXPECT_EQ(IGrTextureCubeGetCount(), live + 2);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    DdiTextureGetInfo(Id(cube), &dims, &levels, &flags);
    EXPECT_EQ(dims.x, 4u);
    EXPECT_EQ(levels, 3u);
    EXPECT_EQ(DdiTextureGetType(Id(cube)), DDI_TEXTURE_CUBE);
    DdiTextureGetInfo(Id(single), &dims, &levels, &flags);
    EXPECT_EQ(levels, 1u);
    uint32_t pixels[16] = {};
    DdiTextureCubeBlt(Id(cube), 5, pixels, GR_FORMAT_ARGB8888, 16, 0);
    EXPECT_EQ(pixels[7], 0xff000047u);
    EXPECT_EQ(AssertionOf([&] { DdiTextureCubeBlt(Id(single), 0, pixels, GR_FORMAT_ARGB8888, 16, 1); }), "level < data->m_levels");
    EXPECT_EQ(AssertionOf([&] { IGrTextureMakeUnique(IGrTextureFromHandle(reinterpret_cast<HGrTexture>(cube))); }), "0");
    for (HGrTextureCube t : { cube, same, single })
        HandleClose(t);
    EXPECT_EQ(IGrTextureCubeGetCount(), live);
    TestRemoveTree(dir);
}

TEST(GrTextureCube, MissingAndFlatFilesDrawTransparent) {
    std::wstring dir = TestMakeScratchDir(L"grtexcube");
    std::wstring flat = WriteCube(dir, L"flat.dds", 0);
    std::wstring missing = dir + L"\\missing.dds";
    struct Case {
        std::wstring path;
        std::string line;
    };
    const Case cases[] = {
        { missing, "Cube texture '" + TestNarrow(missing) + "' file not found" },
        { flat, "Cube texture '" + TestNarrow(flat) + "' format unrecognized" },
    };
    for (const Case & c : cases) {
        CLogCapture log;
        HGrTextureCube cube = GrTextureCubeCreateFromFile(c.path.c_str(), 0);
        GrDims dims{};
        unsigned levels = 0;
        uint32_t flags = 0;
        DdiTextureGetInfo(Id(cube), &dims, &levels, &flags);
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        uint32_t format = 0;
        unsigned bits = 0;
        EXPECT_TRUE(DdiTextureGetFormat(Id(cube), 0, &format, &bits));
        EXPECT_EQ(format, GR_FORMAT_DXT1);
        uint32_t pixels[4] = { 1, 1, 1, 1 };
        DdiTextureCubeBlt(Id(cube), 3, pixels, GR_FORMAT_ARGB8888, 8, 1);
        EXPECT_EQ(pixels[0] >> 24, 0u);
        HandleClose(cube);
    }
    TestRemoveTree(dir);
}
