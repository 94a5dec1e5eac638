#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

namespace {

// The encoded scan lines of a written file.
std::vector<uint8_t> Lines (const TestImage & image) {
    ImgByteArray file;
    EXPECT_TRUE(ImgPcxWrite(image.bits, image.palette, image.format, image.dims, 1, &file));
    std::vector<uint8_t> f = TestBytes(file);
    size_t end = image.format == GR_FORMAT_RGB888 ? f.size() : f.size() - 769;
    return std::vector<uint8_t>(f.begin() + 128, f.begin() + end);
}

std::vector<uint8_t> Dcx (std::initializer_list<std::vector<uint8_t>> pages) {
    std::vector<uint8_t> f(4 + 4 * pages.size() + 4, 0);
    ImgWrite32(&f[0], 0x3ADE68B1);
    uint32_t n = 0;
    for (const std::vector<uint8_t> & p : pages) {
        ImgWrite32(&f[4 + 4 * n++], (uint32_t)f.size());
        f.insert(f.end(), p.begin(), p.end());
    }
    return f;
}

std::vector<uint8_t> Page (uint32_t format, Coord2u dims, uint32_t seed) {
    TestImage image(format, dims, 1, seed);
    ImgByteArray file;
    EXPECT_TRUE(ImgPcxWrite(image.bits, image.palette, format, dims, 1, &file));
    return TestBytes(file);
}

bool DcxDetect (const std::vector<uint8_t> & f, uint32_t * levels) {
    return ImgDcxDetect(f.data(), (uint32_t)f.size(), nullptr, nullptr, levels);
}

} // namespace

TEST(ImgPcx, RunsAreByteExact) {
    TestImage line(GR_FORMAT_L8, { 70, 1 }, 1, 1);
    memset(line.Level(0), 0x21, 70);
    EXPECT_EQ(Lines(line), (std::vector<uint8_t>{ 0xFF, 0x21, 0xC7, 0x21 }));
    TestImage high(GR_FORMAT_L8, { 3, 1 }, 1, 1);
    memcpy(high.Level(0), "\xC5\x01\x02", 3);
    EXPECT_EQ(Lines(high), (std::vector<uint8_t>{ 0xC1, 0xC5, 0x01, 0x02 }));
    // An RGB line of width 2: red, red, green, green, blue, blue.
    TestImage rgb(GR_FORMAT_RGB888, { 2, 1 }, 1, 1);
    memcpy(rgb.Level(0), "\x01\x02\x03\x04\x05\x06", 6);
    EXPECT_EQ(Lines(rgb), (std::vector<uint8_t>{ 3, 6, 2, 5, 1, 4 }));
}

TEST(ImgPcx, GreyFilesCarryARampAndTheHeaderMapItsTop) {
    TestImage grey(GR_FORMAT_L8, { 2, 2 }, 1, 2);
    ImgByteArray file;
    ASSERT_TRUE(ImgPcxWrite(grey.bits, nullptr, GR_FORMAT_L8, grey.dims, 1, &file));
    std::vector<uint8_t> f = TestBytes(file);
    EXPECT_EQ(ImgRead16(&f[68]), 2u);
    EXPECT_EQ(f[f.size() - 769], 0x0C);
    EXPECT_EQ(f[f.size() - 3], 255);
    EXPECT_EQ(f[16], 240);
    EXPECT_EQ(f[16 + 47], 255);
}

TEST(ImgPcx, RunsStopAtTheirPlaneLine) {
    // One run of 9 in a 2-texel RGB line: each plane gets its own bytes.
    std::vector<uint8_t> f = Page(GR_FORMAT_RGB888, { 2, 1 }, 1);
    f.resize(128);
    f.insert(f.end(), { 0xC9, 7, 0xC2, 8, 0xC2, 9 });
    TestRead r = TestReadGuarded(TestKind("pcx"), f.data(), (uint32_t)f.size());
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 9, 8, 7, 9, 8, 7 }));
    // A zero count is skipped; missing bytes read 0.
    f.resize(128);
    f.insert(f.end(), { 0xC0, 5, 6, 0xC3 });
    r = TestReadGuarded(TestKind("pcx"), f.data(), (uint32_t)f.size());
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 0, 0, 6, 0, 0, 0 }));
}

TEST(ImgDcx, PagesAreMipLevels) {
    uint32_t levels = 0;
    EXPECT_TRUE(DcxDetect(Dcx({ Page(GR_FORMAT_L8, { 8, 8 }, 1), Page(GR_FORMAT_L8, { 4, 4 }, 2), Page(GR_FORMAT_L8, { 2, 2 }, 3) }), &levels));
    EXPECT_EQ(levels, 3u);
    EXPECT_FALSE(DcxDetect(Dcx({ Page(GR_FORMAT_L8, { 8, 8 }, 1), Page(GR_FORMAT_L8, { 4, 2 }, 2) }), &levels));
    EXPECT_FALSE(DcxDetect(Dcx({ Page(GR_FORMAT_L8, { 8, 8 }, 1), Page(GR_FORMAT_RGB888, { 4, 4 }, 2) }), &levels));
    // 1 x 1 pages after a full chain have no level to go to.
    EXPECT_TRUE(DcxDetect(Dcx({ Page(GR_FORMAT_L8, { 2, 2 }, 1), Page(GR_FORMAT_L8, { 1, 1 }, 2), Page(GR_FORMAT_L8, { 1, 1 }, 3), Page(GR_FORMAT_L8, { 1, 1 }, 4) }), &levels));
    EXPECT_EQ(levels, 2u);
    // Offsets must rise and stay past the table.
    std::vector<uint8_t> f = Dcx({ Page(GR_FORMAT_L8, { 2, 2 }, 1), Page(GR_FORMAT_L8, { 1, 1 }, 2) });
    std::vector<uint8_t> swapped = f;
    ImgWrite32(&swapped[8], ImgRead32(&f[4]));
    EXPECT_FALSE(DcxDetect(swapped, &levels));
    std::vector<uint8_t> inside = f;
    ImgWrite32(&inside[4], 4);
    EXPECT_FALSE(DcxDetect(inside, &levels));
    // A table without its terminator is read as far as the file goes.
    std::vector<uint8_t> open(8);
    ImgWrite32(&open[0], 0x3ADE68B1);
    ImgWrite32(&open[4], 8);
    std::vector<uint8_t> page = Page(GR_FORMAT_L8, { 1, 1 }, 1);
    open.insert(open.end(), page.begin(), page.end());
    EXPECT_FALSE(DcxDetect(open, &levels));
}

TEST(ImgDcx, WriterLevelCounts) {
    TestImage image(GR_FORMAT_L8, { 1, 1 }, 1, 1);
    std::vector<const void *> bits(1025, image.bits[0]);
    ImgByteArray file;
    ASSERT_TRUE(ImgDcxWrite(bits.data(), nullptr, GR_FORMAT_L8, { 1, 1 }, 1024, &file));
    std::vector<uint8_t> f = TestBytes(file);
    EXPECT_EQ(ImgRead32(&f[4]), 4u + 4096);
    EXPECT_EQ(ImgRead32(&f[4 + 4 * 1023]), 4u + 4096 + 1023 * (128 + 1 + 769));
    EXPECT_FALSE(ImgDcxWrite(bits.data(), nullptr, GR_FORMAT_L8, { 1, 1 }, 1025, &file));
}
