#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

namespace {

void Be16 (std::vector<uint8_t> & f, uint32_t v) {
    f.push_back((uint8_t)(v >> 8));
    f.push_back((uint8_t)v);
}
void Be32 (std::vector<uint8_t> & f, uint32_t v) {
    Be16(f, v >> 16);
    Be16(f, v & 0xFFFF);
}

std::vector<uint8_t> PsdHead (uint32_t channels, uint32_t w, uint32_t h, uint32_t mode, uint32_t colorModeBytes) {
    std::vector<uint8_t> f = { '8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0 };
    Be16(f, channels);
    Be32(f, h);
    Be32(f, w);
    Be16(f, 8);
    Be16(f, mode);
    Be32(f, colorModeBytes);
    f.insert(f.end(), colorModeBytes, 0x11);
    Be32(f, 0);
    Be32(f, 0);
    return f;
}

TestRead Read (const std::vector<uint8_t> & f) {
    return TestReadGuarded(TestKind("psd"), f.data(), (uint32_t)f.size());
}

} // namespace

TEST(ImgPsd, FiveChannelsReadAsArgbFromTheFirstFour) {
    std::vector<uint8_t> f = PsdHead(5, 2, 1, 3, 0);
    Be16(f, 1);
    // Row counts of all five channels, then PackBits rows.
    for (uint32_t c = 0; c < 5; ++c)
        Be16(f, c == 0 ? 2 : 3);
    f.insert(f.end(), { 0xFF, 0x10 });
    f.insert(f.end(), { 0x01, 0x20, 0x21 });
    f.insert(f.end(), { 0x80, 0xFF, 0x30 });
    f.insert(f.end(), { 0x01, 0x40, 0x41 });
    f.insert(f.end(), { 0x01, 0x50, 0x51 });
    TestRead r = Read(f);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_ARGB8888);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 0x30, 0x20, 0x10, 0x40, 0x30, 0x21, 0x10, 0x41 }));
}

TEST(ImgPsd, PackBitsRows) {
    struct Case {
        std::vector<uint8_t> row;
        uint32_t width;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { { 0xFE, 7 }, 3, true, { 7, 7, 7 } },
        { { 0x02, 1, 2, 3 }, 3, true, { 1, 2, 3 } },
        { { 0x80, 0x02, 1, 2, 3 }, 3, true, { 1, 2, 3 } },
        { { 0xFE, 7 }, 2, false, {} },
        { { 0x02, 1, 2 }, 3, false, {} },
        { { 0xFE }, 3, false, {} },
    };
    for (const Case & c : cases) {
        std::vector<uint8_t> f = PsdHead(1, c.width, 1, 1, 0);
        Be16(f, 1);
        Be16(f, (uint32_t)c.row.size());
        f.insert(f.end(), c.row.begin(), c.row.end());
        TestRead r = Read(f);
        EXPECT_EQ(r.detected, c.ok);
        if (r.detected) {
            EXPECT_EQ(r.data[0], c.bytes);
        }
    }
}

TEST(ImgPsd, WrittenPlanesFollowTheirPrologue) {
    TestImage image(GR_FORMAT_ARGB8888, { 2, 1 }, 1, 1);
    ImgWrite32(image.Level(0), 0xA1B1C1D1);
    ImgWrite32(image.Level(0) + 4, 0xA2B2C2D2);
    ImgByteArray file;
    ASSERT_TRUE(ImgPsdWrite(image.bits, nullptr, GR_FORMAT_ARGB8888, image.dims, 1, &file));
    std::vector<uint8_t> f = TestBytes(file);
    ASSERT_EQ(f.size(), 40u + 8);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 40, f.end()), (std::vector<uint8_t>{ 0xB1, 0xB2, 0xC1, 0xC2, 0xD1, 0xD2, 0xA1, 0xA2 }));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 26, f.begin() + 40), std::vector<uint8_t>(14, 0));
}

TEST(ImgPsd, DamagedFilesAreRefused) {
    struct Case {
        const char * name;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> indexed = PsdHead(1, 1, 1, 2, 767);
    Be16(indexed, 0);
    indexed.push_back(1);
    std::vector<uint8_t> comp2 = PsdHead(1, 1, 1, 1, 0);
    Be16(comp2, 2);
    comp2.push_back(1);
    std::vector<uint8_t> section = PsdHead(1, 1, 1, 1, 0);
    section.resize(section.size() - 4);
    Be32(section, 0x7FFFFFF0);
    std::vector<uint8_t> shortRaw = PsdHead(3, 2, 2, 3, 0);
    Be16(shortRaw, 0);
    shortRaw.insert(shortRaw.end(), 11, 1);
    std::vector<uint8_t> greyTwo = PsdHead(2, 1, 1, 1, 0);
    Be16(greyTwo, 0);
    greyTwo.insert(greyTwo.end(), 2, 1);
    std::vector<uint8_t> table = PsdHead(1, 1, 2, 1, 0);
    Be16(table, 1);
    Be16(table, 2);
    const Case cases[] = {
        { "indexed palette of 767 bytes", indexed },
        { "compression 2", comp2 },
        { "a section past the end", section },
        { "raw planes past the end", shortRaw },
        { "grey with two channels", greyTwo },
        { "row table past the end", table },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ImgPsdDetect(c.file.data(), (uint32_t)c.file.size(), nullptr, nullptr, nullptr));
    }
}

TEST(ImgRaw, LevelZeroAsItIs) {
    TestImage image(GR_FORMAT_RGB565, { 3, 3 }, 0, 4);
    ImgByteArray file;
    ASSERT_TRUE(ImgRawWrite(image.bits, nullptr, GR_FORMAT_RGB565, image.dims, 1, &file));
    EXPECT_EQ(TestBytes(file), std::vector<uint8_t>(image.Level(0), image.Level(0) + 18));
}
