// Damaged files of every format: cut, with wild fields and with flipped
// bytes, each read by every detector and reader into memory that ends at
// an inaccessible page. None may assert, hang or touch memory outside the
// data and the levels.
#include "engine/gr/img/test/imgfiletest.h"

#include "base/rtl/crc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Golden {
    const char * name;
    std::vector<uint8_t> file;
};

std::vector<uint8_t> Written (FImgFileWrite write, const TestImage & image, uint32_t levels) {
    ImgByteArray file;
    EXPECT_TRUE(write(image.bits, image.palette, image.format, image.dims, levels, &file));
    return TestBytes(file);
}

// Images with runs and uniform areas, so that every coding and packet kind
// appears.
void Stripes (TestImage & image) {
    for (uint32_t i = 0; i < image.levels; ++i) {
        uint32_t size = image.LevelSize(i);
        for (uint32_t k = 0; k < size; ++k) {
            if ((k / 24) % 3 == 0)
                image.Level(i)[k] = (uint8_t)(k / 24);
        }
    }
}

std::vector<Golden> Goldens () {
    std::vector<Golden> g;
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTN; ++format) {
        TestImage image(format, { 32, 16 }, 0, format);
        uint32_t wpb = format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 2 : 4;
        for (uint32_t level = 0; level < image.levels; ++level) {
            uint32_t * w = reinterpret_cast<uint32_t *>(image.Level(level));
            uint32_t blocks = image.LevelSize(level) / (4 * wpb);
            // Every other block uniform: a transparent DXT1 block, or an
            // alpha half of one value and a solid colour half.
            bool dxt1 = format == GR_FORMAT_DXT1, explicitAlpha = format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3;
            for (uint32_t b = 0; b < blocks; b += 2) {
                uint32_t * block = w + b * wpb;
                if (dxt1) {
                    block[0] = b % 4 ? 0x00200010 : 0x00100010;
                    block[1] = b % 4 ? 0xFFFFFFFF : 0;
                    continue;
                }
                uint32_t v = (b / 2) % 3;
                block[0] = explicitAlpha ? v * 0x55555555u : v * 0x5555;
                block[1] = explicitAlpha ? v * 0x55555555u : 0;
                if (wpb == 4) {
                    block[2] = 0x08410841;
                    block[3] = 0;
                }
            }
        }
        g.push_back({ "atex", Written(ImgAtexWrite, image, image.levels) });
    }
    {
        TestImage tile(GR_FORMAT_DXT3, { 256, 256 }, 0, 3);
        g.push_back({ "attx", Written(ImgAttxWrite, tile, tile.levels) });
    }
    {
        TestImage image(GR_FORMAT_DXT5, { 16, 8 }, 0, 4);
        g.push_back({ "dds", Written(ImgDdsWrite, image, image.levels) });
        TestImage argb(GR_FORMAT_ARGB4444, { 5, 3 }, 0, 4);
        g.push_back({ "dds", Written(ImgDdsWrite, argb, argb.levels) });
    }
    {
        TestImage p8(GR_FORMAT_P8, { 24, 6 }, 1, 5);
        Stripes(p8);
        g.push_back({ "bmp", Written(ImgBmpWrite, p8, 1) });
        g.push_back({ "bmp", Written(ImgBmpRleWrite, p8, 1) });
        TestImage rgb(GR_FORMAT_RGB565, { 5, 3 }, 1, 5);
        g.push_back({ "bmp", Written(ImgBmpWrite, rgb, 1) });
    }
    {
        TestImage p8(GR_FORMAT_P8, { 8, 8 }, 0, 6);
        Stripes(p8);
        g.push_back({ "dcx", Written(ImgDcxWrite, p8, p8.levels) });
        TestImage rgb(GR_FORMAT_RGB888, { 9, 4 }, 1, 6);
        Stripes(rgb);
        g.push_back({ "pcx", Written(ImgPcxWrite, rgb, 1) });
    }
    {
        TestImage argb(GR_FORMAT_ARGB8888, { 7, 3 }, 1, 7);
        g.push_back({ "psd", Written(ImgPsdWrite, argb, 1) });
        TestImage p8(GR_FORMAT_P8, { 3, 2 }, 1, 7);
        g.push_back({ "psd", Written(ImgPsdWrite, p8, 1) });
        // A PackBits file of two channels' rows.
        std::vector<uint8_t> rle = { '8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        for (uint32_t i = 0; i < 6; ++i)
            rle.insert(rle.end(), { 0, 3 });
        for (uint32_t i = 0; i < 6; ++i)
            rle.insert(rle.end(), { 0xFD, (uint8_t)i, 0x80 });
        g.push_back({ "psd", rle });
    }
    {
        TestImage argb(GR_FORMAT_ARGB8888, { 12, 5 }, 1, 8);
        Stripes(argb);
        g.push_back({ "tga", Written(ImgTgaWrite, argb, 1) });
        TestImage p8(GR_FORMAT_P8, { 5, 5 }, 1, 8);
        p8.palette[1] = 0x10203040;
        g.push_back({ "tga", Written(ImgTgaWrite, p8, 1) });
    }
    return g;
}

// Every detector and reader on one file.
void ExpectSafe (const std::vector<uint8_t> & file, const char * what) {
    for (const TestFileKind & kind : s_testFileKinds) {
        TestRead r = TestReadGuarded(kind, file.data(), (uint32_t)file.size());
        if (!r.assertion.empty()) {
            ADD_FAILURE() << what << " read as " << kind.name << ": " << r.assertion;
            return;
        }
    }
}

} // namespace

TEST(ImgCorrupt, GoldenFilesOfTheWritersAreStable) {
    // The writers' output for fixed images; a change here is a change of
    // the files the program writes. The files are left in the test folder.
    std::vector<Golden> goldens = Goldens();
    uint32_t crc = 0;
    const char * dir = getenv("ZQ_TEST_DIR");
    for (size_t i = 0; i < goldens.size(); ++i) {
        const Golden & g = goldens[i];
        TestRead r = TestReadGuarded(TestKind(!strcmp(g.name, "attx") ? "atex" : g.name), g.file.data(), (uint32_t)g.file.size());
        EXPECT_TRUE(r.detected) << g.name << " " << i;
        crc = Crc32(crc, g.file.data(), (unsigned)g.file.size());
        if (dir) {
            char path[512];
            snprintf(path, sizeof(path), "%s/golden%02u.%s", dir, (unsigned)i, g.name);
            if (FILE * f = fopen(path, "wb")) {
                fwrite(g.file.data(), 1, g.file.size(), f);
                fclose(f);
            }
        }
    }
    EXPECT_EQ(crc, 777808955u);
}

TEST(ImgCorrupt, GuardedMemoryEndsAtAnInaccessiblePage) {
    CGuarded g(10);
    MEMORY_BASIC_INFORMATION inside, past;
    ASSERT_TRUE(VirtualQuery(g.Ptr() + 9, &inside, sizeof(inside)));
    ASSERT_TRUE(VirtualQuery(g.Ptr() + 10, &past, sizeof(past)));
    EXPECT_EQ(inside.Protect, (DWORD)PAGE_READWRITE);
    EXPECT_EQ(past.Protect, (DWORD)PAGE_NOACCESS);
}

TEST(ImgCorrupt, CutFilesAreRefusedOrReadWithinBounds) {
    for (const Golden & g : Goldens()) {
        SCOPED_TRACE(g.name);
        size_t step = g.file.size() > 4096 ? 97 : 1;
        for (size_t cut = 0; cut < g.file.size(); cut += step) {
            std::vector<uint8_t> f(g.file.begin(), g.file.begin() + cut);
            ExpectSafe(f, "cut");
        }
    }
}

TEST(ImgCorrupt, WildFieldsAreRefusedOrReadWithinBounds) {
    const uint32_t wild[] = { 0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0xFFFFFFF8, 0x00010000 };
    for (const Golden & g : Goldens()) {
        SCOPED_TRACE(g.name);
        size_t head = g.file.size() < 160 ? g.file.size() : 160;
        for (size_t at = 0; at + 4 <= head; ++at) {
            for (uint32_t v : wild) {
                std::vector<uint8_t> f = g.file;
                ImgWrite32(&f[at], v);
                ExpectSafe(f, "wild");
            }
        }
    }
}

TEST(ImgCorrupt, FlippedBytesAreRefusedOrReadWithinBounds) {
    uint32_t seed = 12345;
    for (const Golden & g : Goldens()) {
        SCOPED_TRACE(g.name);
        for (uint32_t n = 0; n < 150; ++n) {
            std::vector<uint8_t> f = g.file;
            uint32_t flips = 1 + TestRand(&seed) % 4;
            for (uint32_t k = 0; k < flips; ++k) {
                // Most flips land in the first bytes, where the fields are.
                uint32_t span = TestRand(&seed) % 2 ? (uint32_t)f.size() : (f.size() < 64 ? (uint32_t)f.size() : 64u);
                f[TestRand(&seed) % span] ^= (uint8_t)(1 + TestRand(&seed) % 255);
            }
            ExpectSafe(f, "flipped");
        }
    }
}
