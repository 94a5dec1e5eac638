/*
 * Checks the image layer end to end on files built in memory: GrWriterImageFile makes a file, Load
 * decodes it into a Loaded, and AsArgb turns the result into ARGB 8888 so that different formats
 * compare against one set of texels. Other tests allocate images with GrImageAlloc and free them
 * with GrImageFree, while a Loaded frees its own. Broken preconditions are compared with the exact
 * text of the failed expression, so rewording such an ASSERT also means changing the string here.
 * The tests share no state, and only the save test writes files.
 */
#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"
#include "engine/gr/writer/grwriter.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The outputs start at 99, so one the loader left alone stands out against the cleared values:
// GR_FORMATS for the format and 0 for dims and levels. The destructor frees bits, so copying a
// filled Loaded would free the same block twice.
struct Loaded {
    bool ok = false;
    void ** bits = nullptr;
    uint32_t * palette = nullptr;
    uint32_t format = 99;
    GrDims dims{ 99, 99 };
    unsigned levels = 99;
    ~Loaded() {
        // Refused and format-only loads leave bits null, so there is nothing to free.
        if (bits)
            GrImageFree(bits);
    }
};

// A false flag passes null for that output. Without wantBits no image is returned, and with
// wantPalette a paletted image keeps its indices instead of being expanded. The palette may not be
// asked for without the bits.
void Load (const std::vector<uint8_t> & file, Loaded * out, bool wantBits = true, bool wantPalette = false, bool wantFormat = true) {
    out->ok = GrImageLoad((unsigned)file.size(), file.data(), wantBits ? &out->bits : nullptr, wantPalette ? &out->palette : nullptr, wantFormat ? &out->format : nullptr, &out->dims, &out->levels);
}

// The values wrap at 256. A run can be picked up in the middle through first: Bytes(80) holds 1 to
// 80, so its bytes from offset 64 on equal Bytes(16, 65).
std::vector<uint8_t> Bytes (unsigned n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    for (unsigned i = 0; i < n; ++i)
        v[i] = (uint8_t)(first + i);
    return v;
}

// Opaque ARGB 8888 texels, n of them, all different.
std::vector<uint8_t> Opaque (unsigned n, uint32_t first = 0) {
    std::vector<uint8_t> v(4 * n);
    for (unsigned i = 0; i < n; ++i) {
        // For the small counts used here no channel carries into the next: index 15 gives red
        // 0x2d, green 0x4b and blue 0x69. With first a test can name a later texel: Opaque(1, 10)
        // is the eleventh texel of Opaque(11).
        uint32_t texel = 0xff000000 | ((first + i) * 0x030507);
        std::memcpy(&v[4 * i], &texel, 4);
    }
    return v;
}

// Level 0 of a loaded image as ARGB 8888.
std::vector<uint8_t> AsArgb (const Loaded & image) {
    // The image must have been loaded with its bits, as the blit reads them. The texels are copied
    // out before the block is freed.
    void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, image.dims, 1, nullptr);
    GrImageBlt(argb, nullptr, GR_FORMAT_ARGB8888, image.bits, image.palette, image.format, image.dims, 1, 0);
    const auto * p = static_cast<const uint8_t *>(argb[0]);
    std::vector<uint8_t> texels(p, p + 4 * image.dims.x * image.dims.y);
    GrImageFree(argb);
    return texels;
}

// Opaque(16) as a 4x4 level of format.
std::vector<uint8_t> OpaqueIn (uint32_t format) {
    // The blit takes arrays of level pointers, so the single source level is wrapped in an array
    // of one. The size returned depends on the format: 64 bytes for ARGB 8888, 48 for RGB 888.
    void ** image = GrImageAlloc(format, { 4, 4 }, 1, nullptr);
    std::vector<uint8_t> argb = Opaque(16);
    const void * source[] = { argb.data() };
    GrImageBlt(image, nullptr, format, source, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1, 0);
    const auto * p = static_cast<const uint8_t *>(image[0]);
    std::vector<uint8_t> texels(p, p + ImgCalcFormatLevelSize(format, { 4, 4 }, 0));
    GrImageFree(image);
    return texels;
}

// Overwrites four bytes in the machine's byte order; offset + 4 must not pass the end of the file.
void Patch (std::vector<uint8_t> * file, unsigned offset, uint32_t value) {
    std::memcpy(file->data() + offset, &value, 4);
}

// A 4x4 P 8 image of one level whose pixels are 0..15.
GrWriterImage Paletted (uint32_t alphaOfEntry5) {
    GrWriterImage image{ "TGA ", GR_FORMAT_P8, 4, 4, 1, 0, {}, {} };
    // The full 256 entries are filled although the pixels use only the first 16. For i = 255 the
    // product is 0x010100fd; its top byte disappears in the opaque alpha, so the entries stay
    // opaque.
    image.palette.resize(256);
    for (unsigned i = 0; i < 256; ++i)
        image.palette[i] = 0xff000000 | (i * 0x010203);
    // Pixel 5 uses this entry, so its alpha decides whether the image itself is fully opaque, not
    // just its palette.
    image.palette[5] = (alphaOfEntry5 << 24) | 0x123456;
    image.pixels = Bytes(16, 0);
    return image;
}

} // namespace

TEST(GrImageLoad, EveryWritersFileIsRecognisedAndDecoded) {
    struct Case {
        const char * tag;
        uint32_t format;
    };
    const Case cases[] = {
        { "DDS ", GR_FORMAT_ARGB8888 },
        { "BMP ", GR_FORMAT_RGB888 },
        { "DCX ", GR_FORMAT_RGB888 },
        { "PCX ", GR_FORMAT_RGB888 },
        { "PSD ", GR_FORMAT_ARGB8888 },
        { "TGA ", GR_FORMAT_ARGB8888 },
    };
    // The texels are opaque, so a format without alpha loses nothing and AsArgb must give back
    // exactly Opaque(16) whichever format the decoder chose.
    for (const Case & c : cases) {
        Loaded out;
        Load(GrWriterImageFile({ c.tag, c.format, 4, 4, 1, 0, {}, OpaqueIn(c.format) }), &out);
        ASSERT_TRUE(out.ok) << c.tag;
        EXPECT_EQ(out.dims.x, 4u) << c.tag;
        EXPECT_EQ(out.dims.y, 4u) << c.tag;
        EXPECT_EQ(out.levels, 1u) << c.tag;
        EXPECT_EQ(AsArgb(out), Opaque(16)) << c.tag;
    }
    // The compact format is the first one tried; it holds block formats.
    Loaded atex;
    Load(GrWriterImageFile({ "ATEX", GR_FORMAT_DXT1, 8, 8, 1, 0, {}, {} }), &atex);
    ASSERT_TRUE(atex.ok);
    EXPECT_EQ(atex.format, GR_FORMAT_DXT1);
    EXPECT_EQ(atex.dims.x, 8u);
    Loaded junk;
    Load(GrWriterImageFile({ "JUNK", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Bytes(64) }), &junk);
    // A refusal must also reset the outputs: format becomes GR_FORMATS instead of keeping the 99
    // it started with.
    EXPECT_FALSE(junk.ok);
    EXPECT_EQ(junk.bits, nullptr);
    EXPECT_EQ(junk.format, GR_FORMATS);
}

TEST(GrImageLoad, DecodesTheFileLevelsIntoAWholeChain) {
    Loaded out;
    // Two levels of a 4x4 image take 64 + 16 bytes. The pixel bytes count up across both, so level
    // 1 has to start with 65.
    Load(GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 2, 0, {}, Bytes(64 + 16) }), &out);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.format, GR_FORMAT_ARGB8888);
    EXPECT_EQ(out.dims.x, 4u);
    EXPECT_EQ(out.levels, 2u);
    EXPECT_EQ(std::memcmp(out.bits[0], Bytes(64).data(), 64), 0);
    EXPECT_EQ(std::memcmp(out.bits[1], Bytes(16, 65).data(), 16), 0);
    // The level count reports the two levels in the file, but the block has pointers for the full
    // chain of 4x4, 2x2 and 1x1, so a caller can build the rest in place.
    EXPECT_NE(out.bits[2], nullptr);
}

TEST(GrImageLoad, PalettedImagesExpandUnlessThePaletteIsWanted) {
    for (uint32_t alpha : { 255u, 128u }) {
        GrWriterImage image = Paletted(alpha);
        // One translucent entry is enough to need an alpha channel: alpha 255 expands to RGB 888,
        // alpha 128 to ARGB 8888.
        uint32_t expected = alpha == 255 ? GR_FORMAT_RGB888 : GR_FORMAT_ARGB8888;
        Loaded out;
        Load(GrWriterImageFile(image), &out);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.format, expected);
        EXPECT_EQ(out.palette, nullptr);
        if (expected == GR_FORMAT_ARGB8888) {
            EXPECT_EQ(static_cast<uint32_t *>(out.bits[0])[5], image.palette[5]);
            EXPECT_EQ(static_cast<uint32_t *>(out.bits[0])[7], image.palette[7]);
        } else {
            // RGB 888 has three bytes to a pixel, blue first, so pixel 5 starts at byte 15 and
            // holds 0x56, 0x34, 0x12.
            const auto * p = static_cast<uint8_t *>(out.bits[0]) + 3 * 5;
            EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, 0x123456);
        }

        // Only the format wanted: decoded to learn it, nothing returned.
        Loaded formatOnly;
        Load(GrWriterImageFile(image), &formatOnly, false);
        EXPECT_TRUE(formatOnly.ok);
        EXPECT_EQ(formatOnly.format, expected);
        EXPECT_EQ(formatOnly.levels, 1u);
    }
    Loaded kept;
    // Asking for the palette turns the expansion off: the format stays P8, the palette keeps alpha
    // 0x80 and the pixels remain indices.
    Load(GrWriterImageFile(Paletted(128)), &kept, true, true);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.format, GR_FORMAT_P8);
    ASSERT_NE(kept.palette, nullptr);
    EXPECT_EQ(kept.palette[5], 0x80123456u);
    EXPECT_EQ(static_cast<uint8_t *>(kept.bits[0])[9], 9);
}

TEST(GrImageLoad, FormatOnlyLoadsAnswerFromTheHeader) {
    Loaded out;
    // The seven levels are the full chain of a 64x32 image: the longer side goes 64, 32, 16, 8, 4,
    // 2, 1.
    Load(GrWriterImageFile({ "DDS ", GR_FORMAT_DXT1, 64, 32, 7, 0, {}, {} }), &out, false);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.format, GR_FORMAT_DXT1);
    EXPECT_EQ(out.dims.x, 64u);
    EXPECT_EQ(out.dims.y, 32u);
    EXPECT_EQ(out.levels, 7u);
    std::vector<uint8_t> file = GrWriterImageFile({ "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Opaque(16) });
    // A palette without the bits is a caller's error and asserts, unlike bad file data, which
    // makes the load return false.
    EXPECT_EQ(AssertionOf([&] { uint32_t * palette; GrImageLoad((unsigned)file.size(), file.data(), nullptr, &palette, nullptr, nullptr, nullptr); }), "bits || !palette");
}

TEST(GrImageLoad, HeadersOutsideTheBoundsAreRefusedBeforeAllocating) {
    struct Case {
        uint32_t x, y;
    };
    // Each entry breaks a different bound: a zero side, a product of 2^32 that would wrap to 0 in
    // 32 bits, one more than the limit, and a side with its top bit set.
    const Case refused[] = {
        { 0, 4 },
        { 4, 0 },
        { 65536, 65536 },
        { GR_IMAGE_MAX_DIM + 1, 4 },
        { 4, 0x80000000u },
    };
    // Only the two sizes in a valid file are changed, so the refusal can come from nothing else.
    const std::vector<uint8_t> good = GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Opaque(16) });
    for (const Case & c : refused) {
        std::vector<uint8_t> file = good;
        Patch(&file, GR_WRITER_DDS_WIDTH, c.x);
        Patch(&file, GR_WRITER_DDS_HEIGHT, c.y);
        Loaded out;
        Load(file, &out);
        EXPECT_FALSE(out.ok) << c.x << "x" << c.y;
        EXPECT_EQ(out.bits, nullptr);
        EXPECT_EQ(out.format, GR_FORMATS);
        EXPECT_EQ(out.dims.x, 0u);
        EXPECT_EQ(out.levels, 0u);
    }
    // More levels than the chain: the chain is read, no more.
    std::vector<uint8_t> file = GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 2, 3, 0, {}, Opaque(8 + 2 + 1) });
    // The header now claims 40 levels while 4x2 has three: 8 + 2 + 1 texels. The 200 bytes of
    // filler give a loader that trusted the header something to read, so the test does not depend
    // on the data running out.
    Patch(&file, GR_WRITER_DDS_MIPS, 40);
    file.resize(file.size() + 200, 0xab);
    Loaded out;
    Load(file, &out);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.levels, 3u);
    // The 1x1 level follows 8 + 2 texels, which makes it the texel with index 10.
    EXPECT_EQ(std::memcmp(out.bits[2], Opaque(1, 10).data(), 4), 0);
    Loaded empty;
    Load({}, &empty);
    EXPECT_FALSE(empty.ok);
}

TEST(GrImageLoad, CubeMapsOnly) {
    std::vector<uint8_t> pixels = Bytes(64);
    Loaded plain;
    std::vector<uint8_t> flat = GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, pixels });
    // A flat image is valid for GrImageLoad but must be refused here, with the format cleared.
    EXPECT_FALSE(GrImageLoadCube((unsigned)flat.size(), flat.data(), &plain.bits, &plain.format, &plain.dims, &plain.levels));
    EXPECT_EQ(plain.format, GR_FORMATS);
    std::vector<uint8_t> cube = GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, 4, 4, 1, 2, {}, pixels });
    void ** faces = nullptr;
    uint32_t format = 0;
    // The last two outputs are null, as a caller may leave out what it does not need.
    EXPECT_TRUE(GrImageLoadCube((unsigned)cube.size(), cube.data(), &faces, &format, nullptr, nullptr));
    ASSERT_NE(faces, nullptr);
    // Each entry of faces is itself an array of level pointers, hence the cast. The last face is
    // checked because it is reached only if all the faces before it were laid out with the right
    // size.
    EXPECT_EQ(std::memcmp(static_cast<void **>(faces[5])[0], pixels.data(), 64), 0);
    GrImageFree(faces);
}

TEST(GrImageEncode, TheExtensionPicksTheWriter) {
    struct Case {
        const wchar_t * name;
        uint32_t format;
        const char * magic; // null: refused; "": no magic, read back
    };
    // The names cover the rules for the extension: case does not matter, a bare name counts as an
    // extension, a dot in a directory name does not count, and an unknown or empty extension is
    // refused.
    const Case cases[] = {
        { L"a.atex", GR_FORMAT_DXT1, "ATEX" },
        { L"a.attx", GR_FORMAT_DXT3, "ATTX" },
        { L"a.bmp", GR_FORMAT_RGB888, "BM" },
        { L"a.dcx", GR_FORMAT_RGB888, "\xb1\x68\xde\x3a" },
        { L"a.dds", GR_FORMAT_ARGB8888, "DDS " },
        { L"a.pcx", GR_FORMAT_RGB888, "\x0a" },
        { L"a.psd", GR_FORMAT_ARGB8888, "8BPS" },
        { L"a.raw", GR_FORMAT_ARGB8888, "" },
        { L"a.rle", GR_FORMAT_RGB888, "BM" },
        { L"shot.TGA", GR_FORMAT_ARGB8888, "" },
        { L"tga", GR_FORMAT_ARGB8888, "" },
        { L".bmp", GR_FORMAT_RGB888, "BM" },
        { L"dir.tga\\noext", GR_FORMAT_ARGB8888, nullptr },
        { L"a.xyz", GR_FORMAT_ARGB8888, nullptr },
        { L"a.tga.", GR_FORMAT_ARGB8888, nullptr },
    };
    for (const Case & c : cases) {
        void ** image = GrImageAlloc(c.format, { 4, 4 }, 1, nullptr);
        // Block formats are left as allocated, since for them only the format class and the dims
        // are checked further down. The temporaries in the call below live until the blit returns,
        // so their pointers stay valid.
        if (!(ImgFmtClassify(c.format) & IMG_FMT_COMPRESSED))
            GrImageBlt(image, nullptr, c.format, std::vector<const void *>{ Opaque(16).data() }.data(), nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1, 0);
        TArray<uint8_t> out;
        // One stale byte goes in first. An encoder that appended would leave each magic at offset
        // 1 and fail the comparison.
        out.ArrayAdd(7);
        bool ok = GrImageEncode(&out, c.name, image, nullptr, c.format, { 4, 4 }, 1);
        EXPECT_EQ(ok, c.magic != nullptr) << (c.magic ? c.magic : "refused");
        if (c.magic) {
            // The array was reset first: the file starts at its beginning.
            std::vector<uint8_t> file(out.Ptr(), out.Ptr() + out.Count());
            ASSERT_GE(file.size(), std::strlen(c.magic));
            EXPECT_EQ(std::memcmp(file.data(), c.magic, std::strlen(c.magic)), 0) << c.magic;
            // Raw output has no header for a detector to recognise, so it is compared with the
            // texels directly instead of being loaded back.
            if (!std::wcscmp(c.name, L"a.raw")) {
                EXPECT_EQ(file, Opaque(16));
            } else {
                Loaded back;
                Load(file, &back);
                ASSERT_TRUE(back.ok) << c.magic;
                EXPECT_EQ(back.format == GR_FORMAT_DXT1 || back.format == GR_FORMAT_DXT3, (ImgFmtClassify(c.format) & IMG_FMT_COMPRESSED) != 0);
                EXPECT_EQ(back.dims.x, 4u);
                if (!(ImgFmtClassify(c.format) & IMG_FMT_COMPRESSED)) {
                    EXPECT_EQ(AsArgb(back), Opaque(16)) << c.magic;
                }
            }
        }
        GrImageFree(image);
    }
    // The JPEG writer takes only XRGB 8888.
    void ** image = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 1, nullptr);
    TArray<uint8_t> out;
    EXPECT_FALSE(GrImageEncode(&out, L"a.jpg", image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    // A paletted format needs a palette; leaving it out asserts rather than returning false.
    EXPECT_EQ(AssertionOf([&] { GrImageEncode(&out, L"a.bmp", image, nullptr, GR_FORMAT_P8, { 4, 4 }, 1); }), "palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    GrImageFree(image);
}

TEST(GrImageSaveFile, WritesTheFileAndReportsWhenItCannot) {
    std::wstring dir = TestMakeScratchDir(L"grimage");
    // The image has room for the whole chain, but only one level is saved, so the file must report
    // one.
    void ** image = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 0, nullptr);
    std::memcpy(image[0], Bytes(64).data(), 64);
    std::wstring path = dir + L"\\shot.tga";
    EXPECT_TRUE(GrImageSaveFile(path.c_str(), image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    Loaded back;
    back.ok = GrImageLoadFile(path.c_str(), &back.bits, nullptr, &back.format, &back.dims, &back.levels);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.levels, 1u);
    EXPECT_EQ(std::memcmp(back.bits[0], image[0], 64), 0);

    // The first path names a directory that does not exist, the second a name that picks no
    // writer. Both return false without an assertion.
    EXPECT_FALSE(GrImageSaveFile((dir + L"\\missing\\shot.tga").c_str(), image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    EXPECT_FALSE(GrImageSaveFile((dir + L"\\shot").c_str(), image, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1));
    Loaded none;
    // A file that cannot be read clears the outputs just as unknown data does.
    EXPECT_FALSE(GrImageLoadFile((dir + L"\\absent.tga").c_str(), &none.bits, nullptr, &none.format, nullptr, nullptr));
    EXPECT_EQ(none.format, GR_FORMATS);
    GrImageFree(image);
    TestRemoveTree(dir);
}

TEST(GrImageBlt, RectanglesKeepToBlocksAndMipsFillTheChain) {
    void ** dxt = GrImageAlloc(GR_FORMAT_DXT1, { 8, 8 }, 0, nullptr);
    void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 0, nullptr);
    const uint32_t rect[4] = { 0, 0, 4, 4 };
    // DXT1 has 4x4 blocks, so the check computes (2 | 8) & 3 = 2, and the column is refused for
    // not starting on a block.
    EXPECT_EQ(AssertionOf([&] { GrImageBltRect(dxt, nullptr, GR_FORMAT_DXT1, { 2, 0 }, { 8, 8 }, argb, nullptr, GR_FORMAT_ARGB8888, rect, { 8, 8 }, 1, 0); }), "!((destPos.x | destDims.x) & (destBlock.x - 1))");
    // A height of 6 is no power of two, and this is checked even for formats without blocks.
    EXPECT_EQ(AssertionOf([&] { GrImageBltRect(argb, nullptr, GR_FORMAT_ARGB8888, { 0, 0 }, { 8, 6 }, argb, nullptr, GR_FORMAT_ARGB8888, rect, { 8, 8 }, 1, 0); }), "MathIsPow2(destDims.y)");

    // One colour on level 0: every level made from it has that colour.
    auto * top = static_cast<uint32_t *>(argb[0]);
    for (unsigned i = 0; i < 64; ++i)
        top[i] = 0xff336699;
    // Marks the 1x1 level. An 8x8 chain has four levels, so with four provided nothing is left to
    // build and the mark must survive; with one provided, levels 1 to 3 are rebuilt over it.
    static_cast<uint32_t *>(argb[3])[0] = 0xdeadbeef;
    GrImageBuildMips(argb, nullptr, GR_FORMAT_ARGB8888, { 8, 8 }, 4, 0, 0.5f);
    EXPECT_EQ(static_cast<uint32_t *>(argb[3])[0], 0xdeadbeefu);
    GrImageBuildMips(argb, nullptr, GR_FORMAT_ARGB8888, { 8, 8 }, 1, 0, 0.5f);
    for (unsigned level = 1; level < 4; ++level) {
        // Each level has a quarter of the texels of the one above: 16, 4 and 1.
        for (unsigned i = 0; i < (64u >> (2 * level)); ++i)
            EXPECT_EQ(static_cast<uint32_t *>(argb[level])[i], 0xff336699u) << level << " " << i;
    }
    // A non-ARGB image goes through ARGB and back.
    void ** rgb = GrImageAlloc(GR_FORMAT_RGB888, { 8, 8 }, 0, nullptr);
    // Only level 0 is converted, so the colour found in level 3 must have come from
    // GrImageBuildMips.
    GrImageBlt(rgb, nullptr, GR_FORMAT_RGB888, argb, nullptr, GR_FORMAT_ARGB8888, { 8, 8 }, 1, 0);
    GrImageBuildMips(rgb, nullptr, GR_FORMAT_RGB888, { 8, 8 }, 1, 0, 0.5f);
    const auto * last = static_cast<const uint8_t *>(rgb[3]);
    EXPECT_EQ(last[0] | last[1] << 8 | last[2] << 16, 0x336699);
    GrImageFree(rgb);
    GrImageFree(dxt);
    GrImageFree(argb);
}

TEST(GrImageBloatAtex, CompactFilesGrowTheirWholeChainThroughTheCore) {
    std::vector<uint8_t> compact = GrWriterImageFile({ "ATEX", GR_FORMAT_DXT1, 16, 16, 1, 0, {}, {} });
    Loaded before;
    Load(compact, &before, false);
    ASSERT_TRUE(before.ok);
    EXPECT_EQ(before.levels, 1u);
    ImgByteArray out(65536);
    // Returns 1 when the expansion is finished. With a null state it has to finish within this one
    // call.
    EXPECT_EQ(GrImageBloatAtex((uint32_t)compact.size(), compact.data(), &out, nullptr), 1);
    Loaded full;
    Load(std::vector<uint8_t>(out.Ptr(), out.Ptr() + out.Count()), &full);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.format, GR_FORMAT_DXT1);
    // The full chain of 16x16 is 16, 8, 4, 2, 1.
    EXPECT_EQ(full.levels, 5u);

    // Other data is left alone.
    std::vector<uint8_t> tga = GrWriterImageFile({ "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Opaque(16) });
    ImgByteArray none(65536);
    EXPECT_EQ(GrImageBloatAtex((uint32_t)tga.size(), tga.data(), &none, nullptr), 0);
    EXPECT_EQ(none.Count(), 0u);
    // Three bytes are too short for the four-character tag, so even a matching start must give 0.
    EXPECT_EQ(GrImageBloatAtex(3, "ATE", &none, nullptr), 0);
}

TEST(GrImageScale, ScalesLevelZeroThroughArgbWhateverTheFormats) {
    // A 4x4 source of two colour bands, scaled to 2x2.
    void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 1, nullptr);
    auto * px = static_cast<uint32_t *>(argb[0]);
    for (unsigned i = 0; i < 16; ++i)
        px[i] = i < 8 ? 0xffff0000 : 0xff0000ff;
    uint32_t expected[4];
    // The expected texels come from ImgScale itself, so the test pins how GrImageScale converts
    // and passes on its arguments, not the filter's own numbers.
    ImgScale(expected, { 2, 2 }, px, { 4, 4 }, 0.5f);

    void ** direct = GrImageAlloc(GR_FORMAT_ARGB8888, { 2, 2 }, 1, nullptr);
    GrImageScale(direct, nullptr, GR_FORMAT_ARGB8888, { 2, 2 }, argb, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 0.5f);
    EXPECT_EQ(std::memcmp(direct[0], expected, sizeof(expected)), 0);

    // An XRGB source and an RGB 565 target are converted on the way in and
    // out; pure red and blue survive both.
    void ** xrgb = GrImageAlloc(GR_FORMAT_XRGB8888, { 4, 4 }, 1, nullptr);
    std::memcpy(xrgb[0], px, 64);
    void ** packed = GrImageAlloc(GR_FORMAT_RGB565, { 2, 2 }, 1, nullptr);
    GrImageScale(packed, nullptr, GR_FORMAT_RGB565, { 2, 2 }, xrgb, nullptr, GR_FORMAT_XRGB8888, { 4, 4 }, 0.5f);
    const auto * out = static_cast<const uint16_t *>(packed[0]);
    for (unsigned i = 0; i < 4; ++i) {
        uint32_t e = expected[i];
        // Packs by dropping low bits: 5 of red, 6 of green, 5 of blue. Pure red gives 0xf800 and
        // pure blue 0x001f.
        uint16_t want = (uint16_t)((((e >> 16) & 0xff) >> 3) << 11 | (((e >> 8) & 0xff) >> 2) << 5 | ((e & 0xff) >> 3));
        EXPECT_EQ(out[i], want) << i;
    }
    for (void ** image : { argb, direct, xrgb, packed })
        GrImageFree(image);
    // The size is checked before the images are touched, which is why null pointers will do here.
    EXPECT_EQ(AssertionOf([] { GrImageScale(nullptr, nullptr, GR_FORMAT_ARGB8888, { 0, 2 }, nullptr, nullptr, GR_FORMAT_ARGB8888, { 2, 2 }, 0); }), "destDims.x");
}

TEST(GrImageBloatAtex, OnlyCompactTexturesReachTheCodec) {
    void ** image = GrImageAlloc(GR_FORMAT_DXT1, { 16, 16 }, 1, nullptr);
    // A 16x16 DXT1 level has 4 x 4 blocks of 8 bytes, 128 in all.
    std::memset(image[0], 0x5a, 128);
    ImgByteArray compact, viaCore, viaCodec;
    ASSERT_TRUE(ImgAtexWrite(image, nullptr, GR_FORMAT_DXT1, { 16, 16 }, 1, &compact));
    EXPECT_EQ(GrImageBloatAtex(compact.Count(), compact.Ptr(), &viaCore, nullptr), 1);
    EXPECT_EQ(ImgAtexBloat(compact.Count(), compact.Ptr(), &viaCodec, nullptr), 1);
    // The counts must agree before the comparison, which reads the same number of bytes from both
    // arrays.
    ASSERT_EQ(viaCore.Count(), viaCodec.Count());
    EXPECT_EQ(std::memcmp(viaCore.Ptr(), viaCodec.Ptr(), viaCore.Count()), 0);
    // Anything else answers 0 without touching the output.
    const char other[] = "DDS 0000";
    ImgByteArray untouched;
    EXPECT_EQ(GrImageBloatAtex(8, other, &untouched, nullptr), 0);
    EXPECT_EQ(GrImageBloatAtex(3, "ATE", &untouched, nullptr), 0);
    EXPECT_EQ(untouched.Count(), 0u);
    GrImageFree(image);
}
