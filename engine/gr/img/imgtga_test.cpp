#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::vector<uint8_t> TgaHead (uint32_t type, uint32_t bits, uint32_t w, uint32_t h, uint32_t descriptor) {
    std::vector<uint8_t> f(18, 0);
    f[2] = (uint8_t)type;
    ImgWrite16(&f[12], w);
    ImgWrite16(&f[14], h);
    f[16] = (uint8_t)bits;
    f[17] = (uint8_t)descriptor;
    return f;
}

void Append (std::vector<uint8_t> & f, std::initializer_list<uint8_t> bytes) {
    f.insert(f.end(), bytes);
}

TestRead Read (const std::vector<uint8_t> & f) {
    return TestReadGuarded(TestKind("tga"), f.data(), (uint32_t)f.size());
}

} // namespace

TEST(ImgTga, OrientationFollowsTheDescriptor) {
    std::vector<uint8_t> rows = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    struct Case {
        uint32_t descriptor;
        std::vector<uint8_t> image;
    };
    const Case cases[] = {
        { 0x28, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { 0x08, { 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { 0x38, { 5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16, 9, 10, 11, 12 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.descriptor);
        std::vector<uint8_t> f = TgaHead(2, 32, 2, 2, c.descriptor);
        f.insert(f.end(), rows.begin(), rows.end());
        TestRead r = Read(f);
        ASSERT_TRUE(r.detected);
        EXPECT_EQ(r.format, GR_FORMAT_ARGB8888);
        EXPECT_EQ(r.data[0], c.image);
    }
}

TEST(ImgTga, ColourMaps) {
    // Entries 16..31 of 24 bits; 0..15 and 32..255 opaque black.
    std::vector<uint8_t> f = TgaHead(1, 8, 2, 1, 0);
    f[1] = 1;
    ImgWrite16(&f[3], 16);
    ImgWrite16(&f[5], 16);
    f[7] = 24;
    for (uint32_t i = 0; i < 16; ++i)
        Append(f, { (uint8_t)i, 0x20, 0x30 });
    Append(f, { 17, 31 });
    TestRead r = Read(f);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_P8);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 17, 31 }));
    EXPECT_EQ(r.palette[15], 0xFF000000u);
    EXPECT_EQ(r.palette[16], 0xFF302000u);
    EXPECT_EQ(r.palette[31], 0xFF30200Fu);
    EXPECT_EQ(r.palette[32], 0xFF000000u);

    // A true-colour file with a map: the image follows the map. 16-bit
    // entries take alpha from bit 15.
    f = TgaHead(2, 24, 1, 1, 0);
    f[1] = 1;
    ImgWrite16(&f[5], 2);
    f[7] = 16;
    Append(f, { 0xFF, 0x7F, 0x1F, 0x80, 7, 8, 9 });
    r = Read(f);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 7, 8, 9 }));
    uint32_t palette[256];
    ImgTgaReadColorMap(palette, &f[18], 0, 2, 16);
    EXPECT_EQ(palette[0], 0x00FFFFFFu);
    EXPECT_EQ(palette[1], 0xFF0000FFu);
}

TEST(ImgTga, WrittenPacketsAreByteExact) {
    TestImage four(GR_FORMAT_ARGB8888, { 4, 1 }, 1, 1);
    for (uint32_t i = 0; i < 4; ++i)
        ImgWrite32(four.Level(0) + 4 * i, 0x11223344);
    ImgByteArray file;
    ASSERT_TRUE(ImgTgaWrite(four.bits, nullptr, GR_FORMAT_ARGB8888, four.dims, 1, &file));
    std::vector<uint8_t> f = TestBytes(file);
    ASSERT_EQ(f.size(), 18u + 5 + 26);
    EXPECT_EQ(f[2], 10);
    EXPECT_EQ(f[17], 8);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 18, f.begin() + 23), (std::vector<uint8_t>{ 0x83, 0x44, 0x33, 0x22, 0x11 }));
    EXPECT_EQ(memcmp(&f[f.size() - 18], "TRUEVISION-XFILE.", 18), 0);

    // 200 equal texels: packets of 128 and 72; the literal packets of
    // distinct texels count up in one header.
    std::vector<uint8_t> source(200, 9);
    source.insert(source.end(), { 1, 2, 3 });
    std::vector<uint8_t> out(512);
    out.resize(ImgTgaRleEncode(out.data(), out.data() + out.size(), source.data(), 1, { 203, 1 }));
    EXPECT_EQ(out, (std::vector<uint8_t>{ 0xFF, 9, 0xC7, 9, 2, 1, 2, 3 }));

    // An opaque palette writes a 24-bit map; a translucent one 32 bits.
    TestImage p8(GR_FORMAT_P8, { 3, 1 }, 1, 2);
    ASSERT_TRUE(ImgTgaWrite(p8.bits, p8.palette, GR_FORMAT_P8, p8.dims, 1, &file));
    EXPECT_EQ(file.Ptr()[7], 24);
    EXPECT_EQ(file.Count(), 18u + 768 + 3 + 26);
    p8.palette[3] = 0x40FFFFFF;
    ASSERT_TRUE(ImgTgaWrite(p8.bits, p8.palette, GR_FORMAT_P8, p8.dims, 1, &file));
    EXPECT_EQ(file.Ptr()[7], 32);
    TestRead r = Read(TestBytes(file));
    EXPECT_EQ(r.palette, std::vector<uint32_t>(p8.palette, p8.palette + 256));
}

TEST(ImgTga, DamagedRunsReadZerosBeforeTheFooter) {
    // A run-length file whose packets stop short: the footer's bytes are not
    // taken as texels.
    std::vector<uint8_t> f = TgaHead(10, 8, 4, 1, 0);
    Append(f, { 0x81, 5 });
    f.resize(f.size() + 8, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    f.insert(f.end(), signature, signature + 18);
    TestRead r = Read(f);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_L8);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 5, 5, 0, 0 }));
}

TEST(ImgTga, DetectionRefusals) {
    struct Case {
        const char * name;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> mapless = TgaHead(1, 8, 1, 1, 0);
    mapless.push_back(0);
    std::vector<uint8_t> alpha24 = TgaHead(2, 24, 1, 1, 2);
    alpha24.insert(alpha24.end(), 3, 0);
    std::vector<uint8_t> short32 = TgaHead(2, 32, 2, 2, 8);
    short32.insert(short32.end(), 15, 0);
    std::vector<uint8_t> wideMap = TgaHead(1, 8, 1, 1, 0);
    wideMap[1] = 1;
    ImgWrite16(&wideMap[3], 200);
    ImgWrite16(&wideMap[5], 57);
    wideMap[7] = 24;
    wideMap.insert(wideMap.end(), 57 * 3 + 1, 0);
    std::vector<uint8_t> zero = TgaHead(2, 24, 0, 1, 0);
    std::vector<uint8_t> type4 = TgaHead(4, 8, 1, 1, 0);
    type4.push_back(0);
    const Case cases[] = {
        { "colour-mapped without a map", mapless },
        { "24 bits with 2 alpha bits", alpha24 },
        { "data past the end", short32 },
        { "map past entry 255", wideMap },
        { "zero width", zero },
        { "image type 4", type4 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ImgTgaDetect(c.file.data(), (uint32_t)c.file.size(), nullptr, nullptr, nullptr));
    }
}

TEST(ImgTga, FontGoldenPagesReadBackAndRewrite) {
    // 32-bit top-down pages whose channels are 4-bit values widened by 17.
    for (const char * name : { "plain", "bold", "inverse", "outline", "shadow", "shadowup", "glow" }) {
        SCOPED_TRACE(name);
        std::string path = std::string(ZQ_IMG_FONT_GOLDENS) + "/" + name + ".tga";
        std::vector<uint8_t> file;
        if (FILE * f = fopen(path.c_str(), "rb")) {
            uint8_t buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
                file.insert(file.end(), buffer, buffer + n);
            fclose(f);
        }
        ASSERT_GT(file.size(), 18u) << path;
        TestRead r = Read(file);
        ASSERT_TRUE(r.detected);
        EXPECT_EQ(r.format, GR_FORMAT_ARGB8888);
        EXPECT_EQ(r.dims.x, ImgRead16(&file[12]));
        // The first stored row is the top row.
        EXPECT_EQ(std::vector<uint8_t>(r.data[0].begin(), r.data[0].begin() + 4 * r.dims.x), std::vector<uint8_t>(file.begin() + 18, file.begin() + 18 + 4 * r.dims.x));
        bool widened = true;
        for (uint8_t b : r.data[0])
            widened = widened && b % 17 == 0;
        EXPECT_TRUE(widened);
        void * bits[1] = { r.data[0].data() };
        ImgByteArray again;
        ASSERT_TRUE(ImgTgaWrite(bits, nullptr, GR_FORMAT_ARGB8888, r.dims, 1, &again));
        TestRead back = Read(TestBytes(again));
        ASSERT_TRUE(back.detected);
        EXPECT_EQ(back.data[0], r.data[0]);
        EXPECT_LT(again.Count(), file.size());
    }
}
