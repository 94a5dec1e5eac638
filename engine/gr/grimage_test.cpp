#include "engine/gr/grimage.h"
#include "engine/gr/grtest/grcodecs.h"
#include "engine/gr/img/img.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Loaded {
    bool ok = false;
    void ** bits = nullptr;
    void * palette = nullptr;
    uint32_t format = 99;
    GrDims dims{ 99, 99 };
    unsigned levels = 99;
    ~Loaded() {
        if (bits)
            GrImageFree(bits);
    }
};

void Load (const std::vector<uint8_t> & file, Loaded * out, bool wantBits = true, bool wantPalette = false, bool wantFormat = true) {
    out->ok = GrImageLoad((unsigned)file.size(), file.data(), wantBits ? &out->bits : nullptr, wantPalette ? &out->palette : nullptr, wantFormat ? &out->format : nullptr, &out->dims, &out->levels);
}

std::vector<uint8_t> Bytes (unsigned n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    for (unsigned i = 0; i < n; ++i)
        v[i] = (uint8_t)(first + i);
    return v;
}

// A 4x4 P 8 image of one level whose pixels are 0..15.
GrTestImage Paletted (uint32_t alphaOfEntry5) {
    GrTestImage image{ "BMP ", GR_FORMAT_P8, 4, 4, 1, 0, {}, {} };
    image.palette.resize(256);
    for (unsigned i = 0; i < 256; ++i)
        image.palette[i] = 0xff000000 | (i * 0x010203);
    image.palette[5] = (alphaOfEntry5 << 24) | 0x123456;
    image.pixels = Bytes(16, 0);
    return image;
}

} // namespace

TEST(GrImageLoad, DetectorsAreTriedInOrderAndTheFirstWins) {
    const std::vector<std::string> all{ "ATEX", "DDS ", "BMP ", "DCX ", "PCX ", "PSD ", "TGA " };
    struct Case {
        const char * tag;
        size_t calls;
    };
    const Case cases[] = { { "ANY!", 1 }, { "ATEX", 1 }, { "DDS ", 2 }, { "PCX ", 5 }, { "TGA ", 7 }, { "JUNK", 7 } };
    for (const Case & c : cases) {
        GrTestCodecCalls().clear();
        Loaded out;
        Load(GrTestImageFile({ c.tag, GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Bytes(64) }), &out);
        EXPECT_EQ(GrTestCodecCalls(), std::vector<std::string>(all.begin(), all.begin() + c.calls)) << c.tag;
        EXPECT_EQ(out.ok, std::string(c.tag) != "JUNK") << c.tag;
    }
}

TEST(GrImageLoad, DecodesTheFileLevelsIntoAWholeChain) {
    Loaded out;
    Load(GrTestImageFile({ "TGA ", GR_FORMAT_ARGB8888, 4, 4, 2, 0, {}, Bytes(64 + 16) }), &out);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.format, GR_FORMAT_ARGB8888);
    EXPECT_EQ(out.dims.x, 4u);
    EXPECT_EQ(out.levels, 2u);
    EXPECT_EQ(std::memcmp(out.bits[0], Bytes(64).data(), 64), 0);
    EXPECT_EQ(std::memcmp(out.bits[1], Bytes(16, 65).data(), 16), 0);
    EXPECT_NE(out.bits[2], nullptr);
}

TEST(GrImageLoad, PalettedImagesExpandUnlessThePaletteIsWanted) {
    for (uint32_t alpha : { 255u, 128u }) {
        GrTestImage image = Paletted(alpha);
        uint32_t expected = alpha == 255 ? GR_FORMAT_RGB888 : GR_FORMAT_ARGB8888;
        Loaded out;
        Load(GrTestImageFile(image), &out);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.format, expected);
        EXPECT_EQ(out.palette, nullptr);
        if (expected == GR_FORMAT_ARGB8888) {
            EXPECT_EQ(static_cast<uint32_t *>(out.bits[0])[5], image.palette[5]);
            EXPECT_EQ(static_cast<uint32_t *>(out.bits[0])[7], image.palette[7]);
        } else {
            const auto * p = static_cast<uint8_t *>(out.bits[0]) + 3 * 5;
            EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, 0x123456);
        }

        // Only the format wanted: decoded to learn it, nothing returned.
        Loaded formatOnly;
        Load(GrTestImageFile(image), &formatOnly, false);
        EXPECT_TRUE(formatOnly.ok);
        EXPECT_EQ(formatOnly.format, expected);
        EXPECT_EQ(formatOnly.levels, 1u);
    }
    Loaded kept;
    Load(GrTestImageFile(Paletted(128)), &kept, true, true);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.format, GR_FORMAT_P8);
    ASSERT_NE(kept.palette, nullptr);
    EXPECT_EQ(static_cast<uint32_t *>(kept.palette)[5], 0x80123456u);
    EXPECT_EQ(static_cast<uint8_t *>(kept.bits[0])[9], 9);
}

TEST(GrImageLoad, FormatOnlyLoadsReadNothingOfAnUnpalettedFile) {
    // The header alone: a decode would find no pixels, but none is made.
    Loaded out;
    Load(GrTestImageFile({ "DDS ", GR_FORMAT_DXT1, 64, 32, 7, 0, {}, {} }), &out, false);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.format, GR_FORMAT_DXT1);
    EXPECT_EQ(out.dims.x, 64u);
    EXPECT_EQ(out.dims.y, 32u);
    EXPECT_EQ(out.levels, 7u);
    EXPECT_EQ(AssertionOf([] { void * palette; GrImageLoad(4, "ANY!", nullptr, &palette, nullptr, nullptr, nullptr); }), "bits || !palette");
}

TEST(GrImageLoad, HeadersOutsideTheBoundsAreRefusedBeforeAllocating) {
    struct Case {
        uint32_t format, x, y;
    };
    const Case refused[] = {
        { GR_FORMAT_ARGB8888, 0, 4 },
        { GR_FORMAT_ARGB8888, 4, 0 },
        { GR_FORMAT_ARGB8888, 65536, 65536 },
        { GR_FORMAT_ARGB8888, GR_IMAGE_MAX_DIM + 1, 4 },
        { GR_FORMAT_ARGB8888, 4, 0x80000000u },
        { GR_FORMATS, 4, 4 },
        { 1000, 4, 4 },
    };
    for (const Case & c : refused) {
        Loaded out;
        Load(GrTestImageFile({ "ANY!", c.format, c.x, c.y, 1, 0, {}, {} }), &out);
        EXPECT_FALSE(out.ok) << c.x << "x" << c.y;
        EXPECT_EQ(out.bits, nullptr);
        EXPECT_EQ(out.format, GR_FORMATS);
        EXPECT_EQ(out.dims.x, 0u);
        EXPECT_EQ(out.levels, 0u);
    }
    // More levels than the chain: the chain is read, no more.
    Loaded out;
    Load(GrTestImageFile({ "ANY!", GR_FORMAT_ARGB8888, 4, 2, 40, 0, {}, Bytes(200) }), &out);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.levels, 3u);
    EXPECT_EQ(GrTestCodecBytesRead(), 32u + 8 + 4);
    Loaded empty;
    Load({}, &empty);
    EXPECT_FALSE(empty.ok);
}

TEST(GrImageLoad, CubeMapsOnly) {
    std::vector<uint8_t> pixels = Bytes(64);
    Loaded plain;
    std::vector<uint8_t> flat = GrTestImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, pixels });
    EXPECT_FALSE(GrImageLoadCube((unsigned)flat.size(), flat.data(), &plain.bits, &plain.format, &plain.dims, &plain.levels));
    EXPECT_EQ(plain.format, GR_FORMATS);
    std::vector<uint8_t> cube = GrTestImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 2, {}, pixels });
    void ** faces = nullptr;
    uint32_t format = 0;
    EXPECT_TRUE(GrImageLoadCube((unsigned)cube.size(), cube.data(), &faces, &format, nullptr, nullptr));
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(std::memcmp(static_cast<void **>(faces[5])[0], pixels.data(), 64), 0);
    GrImageFree(faces);
}

TEST(GrImageEncode, TheExtensionPicksTheWriter) {
    struct Case {
        const wchar_t * name;
        const char * writer; // null: refused
    };
    const Case cases[] = {
        { L"a.atex", "atex" },
        { L"a.attx", "attx" },
        { L"a.bmp", "bmp" },
        { L"a.dcx", "dcx" },
        { L"a.dds", "dds" },
        { L"a.pcx", "pcx" },
        { L"a.psd", "psd" },
        { L"a.raw", "raw" },
        { L"a.rle", "rle" },
        { L"shot.TGA", "tga" },
        { L"tga", "tga" },
        { L".bmp", "bmp" },
        { L"dir.tga\\noext", nullptr },
        { L"a.xyz", nullptr },
        { L"a.tga.", nullptr },
    };
    void ** image = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 1, nullptr);
    for (const Case & c : cases) {
        TArray<uint8_t> out;
        out.ArrayAdd(7);
        bool ok = GrImageEncode(&out, c.name, image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1);
        EXPECT_EQ(ok, c.writer != nullptr);
        if (!c.writer)
            continue;
        std::string tail(reinterpret_cast<const char *>(out.Ptr()) + out.Count() - std::strlen(c.writer) - 1);
        EXPECT_EQ(tail, c.writer);
        // The array was reset first: an "ANY!" file of one level follows.
        EXPECT_EQ(out.Count(), 28 + 64 + std::strlen(c.writer) + 1);
    }
    // The JPEG writer takes only XRGB 8888.
    TArray<uint8_t> out;
    EXPECT_FALSE(GrImageEncode(&out, L"a.jpg", image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    EXPECT_EQ(AssertionOf([&] { GrImageEncode(&out, L"a.bmp", image, nullptr, GR_FORMAT_P8, { 4, 4 }, 1); }), "palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    GrImageFree(image);
}

TEST(GrImageSaveFile, WritesTheFileAndReportsWhenItCannot) {
    std::wstring dir = TestMakeScratchDir(L"grimage");
    void ** image = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 0, nullptr);
    std::memcpy(image[0], Bytes(64).data(), 64);
    std::wstring path = dir + L"\\shot.tga";
    EXPECT_TRUE(GrImageSaveFile(path.c_str(), image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    Loaded back;
    back.ok = GrImageLoadFile(path.c_str(), &back.bits, nullptr, &back.format, &back.dims, &back.levels);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.levels, 1u);
    EXPECT_EQ(std::memcmp(back.bits[0], image[0], 64), 0);

    EXPECT_FALSE(GrImageSaveFile((dir + L"\\missing\\shot.tga").c_str(), image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    EXPECT_FALSE(GrImageSaveFile((dir + L"\\shot").c_str(), image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    Loaded none;
    EXPECT_FALSE(GrImageLoadFile((dir + L"\\absent.tga").c_str(), &none.bits, nullptr, &none.format, nullptr, nullptr));
    EXPECT_EQ(none.format, GR_FORMATS);
    GrImageFree(image);
    TestRemoveTree(dir);
}

TEST(GrImageBlt, RectanglesKeepToBlocksAndMipsFillTheChain) {
    void ** dxt = GrImageAlloc(GR_FORMAT_DXT1, { 8, 8 }, 0, nullptr);
    void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 0, nullptr);
    const uint32_t rect[4] = { 0, 0, 4, 4 };
    EXPECT_EQ(AssertionOf([&] { GrImageBltRect(dxt, nullptr, GR_FORMAT_DXT1, { 2, 0 }, { 8, 8 }, argb, nullptr, GR_FORMAT_ARGB8888, rect, { 8, 8 }, 1, 0); }), "!((destPos.x | destDims.x) & (destBlock.x - 1))");
    EXPECT_EQ(AssertionOf([&] { GrImageBltRect(argb, nullptr, GR_FORMAT_ARGB8888, { 0, 0 }, { 8, 6 }, argb, nullptr, GR_FORMAT_ARGB8888, rect, { 8, 8 }, 1, 0); }), "MathIsPow2(destDims.y)");

    auto * top = static_cast<uint32_t *>(argb[0]);
    for (unsigned i = 0; i < 64; ++i)
        top[i] = 0xff000000 | i;
    static_cast<uint32_t *>(argb[3])[0] = 0xdeadbeef;
    GrImageBuildMips(argb, nullptr, GR_FORMAT_ARGB8888, { 8, 8 }, 4, 0, 0);
    EXPECT_EQ(static_cast<uint32_t *>(argb[3])[0], 0xdeadbeefu);
    GrImageBuildMips(argb, nullptr, GR_FORMAT_ARGB8888, { 8, 8 }, 1, 0, 0);
    EXPECT_EQ(static_cast<uint32_t *>(argb[1])[1], top[2]);
    EXPECT_EQ(static_cast<uint32_t *>(argb[3])[0], top[0]);
    GrImageFree(dxt);
    GrImageFree(argb);
}
