#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

namespace {

struct RoundTripCase {
    const char * kind;
    uint32_t format;
    Coord2u dims;
    uint32_t levels; // 0: the full chain
};

const RoundTripCase s_roundTrips[] = {
    { "bmp", GR_FORMAT_XRGB8888, { 5, 3 }, 1 },
    { "bmp", GR_FORMAT_RGB888, { 5, 3 }, 1 },
    { "bmp", GR_FORMAT_RGB565, { 3, 4 }, 1 },
    { "bmp", GR_FORMAT_RGB555, { 7, 2 }, 1 },
    { "bmp", GR_FORMAT_P8, { 9, 5 }, 1 },
    { "tga", GR_FORMAT_ARGB8888, { 5, 3 }, 1 },
    { "tga", GR_FORMAT_ARGB1555, { 5, 3 }, 1 },
    { "tga", GR_FORMAT_RGB888, { 6, 2 }, 1 },
    { "tga", GR_FORMAT_RGB555, { 3, 3 }, 1 },
    { "tga", GR_FORMAT_L8, { 8, 8 }, 1 },
    { "tga", GR_FORMAT_A8, { 8, 1 }, 1 },
    { "tga", GR_FORMAT_P8, { 9, 5 }, 1 },
    { "pcx", GR_FORMAT_RGB888, { 5, 3 }, 1 },
    { "pcx", GR_FORMAT_L8, { 70, 2 }, 1 },
    { "pcx", GR_FORMAT_P8, { 9, 5 }, 1 },
    { "dcx", GR_FORMAT_RGB888, { 16, 8 }, 0 },
    { "dcx", GR_FORMAT_P8, { 8, 8 }, 0 },
    { "dcx", GR_FORMAT_L8, { 5, 3 }, 0 },
    { "psd", GR_FORMAT_ARGB8888, { 5, 3 }, 1 },
    { "psd", GR_FORMAT_RGB888, { 5, 3 }, 1 },
    { "psd", GR_FORMAT_L8, { 4, 7 }, 1 },
    { "psd", GR_FORMAT_P8, { 3, 3 }, 1 },
};

// Every format DDS tells apart by its masks or FourCC, with a chain and
// without. RGB 888 has the masks of XRGB 8888, which comes first.
const uint32_t s_ddsFormats[] = {
    GR_FORMAT_ARGB8888,
    GR_FORMAT_XRGB8888,
    GR_FORMAT_ARGB4444,
    GR_FORMAT_ARGB1555,
    GR_FORMAT_RGB565,
    GR_FORMAT_RGB555,
    GR_FORMAT_AL88,
    GR_FORMAT_AL44,
    GR_FORMAT_L8,
    GR_FORMAT_A8,
    GR_FORMAT_VU88,
    GR_FORMAT_DXT1,
    GR_FORMAT_DXT2,
    GR_FORMAT_DXT3,
    GR_FORMAT_DXT4,
    GR_FORMAT_DXT5,
    GR_FORMAT_DXTA,
    GR_FORMAT_DXTL,
    GR_FORMAT_DXTN,
};

void ExpectRoundTrip (const TestFileKind & kind, uint32_t format, Coord2u dims, uint32_t levels, uint32_t seed) {
    TestImage image(format, dims, levels, seed);
    ImgByteArray file;
    ASSERT_TRUE(kind.write(image.bits, image.palette, format, dims, image.levels, &file));
    TestRead r = TestReadGuarded(kind, file.Ptr(), file.Count());
    ASSERT_TRUE(r.detected);
    ASSERT_EQ(r.assertion, "");
    EXPECT_EQ(r.format, format);
    EXPECT_EQ(r.dims.x, dims.x);
    EXPECT_EQ(r.dims.y, dims.y);
    ASSERT_EQ(r.levels, image.levels);
    for (uint32_t i = 0; i < image.levels; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.data[i], std::vector<uint8_t>(image.Level(i), image.Level(i) + image.LevelSize(i)));
    }
    if (image.palette) {
        EXPECT_EQ(r.palette, std::vector<uint32_t>(image.palette, image.palette + 256));
    }
}

} // namespace

TEST(ImgFile, EachWriterThroughItsReader) {
    uint32_t seed = 1;
    for (const RoundTripCase & c : s_roundTrips) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << ImgFmtGetBitCount(c.format) << " format " << c.format);
        ExpectRoundTrip(TestKind(c.kind), c.format, c.dims, c.levels, ++seed);
    }
    for (uint32_t format : s_ddsFormats) {
        SCOPED_TRACE(testing::Message() << "dds format " << format);
        ExpectRoundTrip(TestKind("dds"), format, { 8, 4 }, 0, ++seed);
        ExpectRoundTrip(TestKind("dds"), format, { 5, 3 }, 1, ++seed);
    }
}

TEST(ImgFile, RleBmpOfRunsReadsBack) {
    TestImage image(GR_FORMAT_P8, { 40, 6 }, 1, 7);
    for (uint32_t i = 0; i < 240; ++i)
        image.Level(0)[i] = (uint8_t)(i / 9);
    ImgByteArray file;
    ASSERT_TRUE(ImgBmpRleWrite(image.bits, image.palette, GR_FORMAT_P8, image.dims, 1, &file));
    EXPECT_EQ(ImgRead32(file.Ptr() + 30), 1u);
    TestRead r = TestReadGuarded(TestKind("bmp"), file.Ptr(), file.Count());
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.data[0], std::vector<uint8_t>(image.Level(0), image.Level(0) + 240));
}

TEST(ImgFile, WritersRefuseWhatTheyCannotStore) {
    TestImage argb(GR_FORMAT_ARGB8888, { 4, 4 }, 1, 3);
    TestImage dxt(GR_FORMAT_DXT1, { 4, 4 }, 0, 3);
    TestImage p8(GR_FORMAT_P8, { 4, 4 }, 1, 3);
    ImgByteArray file;
    EXPECT_FALSE(ImgAtexWrite(argb.bits, nullptr, GR_FORMAT_ARGB8888, argb.dims, 1, &file));
    EXPECT_FALSE(ImgAtexWrite(dxt.bits, nullptr, GR_FORMAT_DXT1, { 65536, 4 }, 1, &file));
    EXPECT_FALSE(ImgAtexWrite(dxt.bits, nullptr, GR_FORMAT_DXT1, dxt.dims, 0, &file));
    EXPECT_FALSE(ImgDdsWrite(p8.bits, p8.palette, GR_FORMAT_P8, p8.dims, 1, &file));
    EXPECT_FALSE(ImgBmpWrite(argb.bits, nullptr, GR_FORMAT_ARGB8888, argb.dims, 1, &file));
    EXPECT_FALSE(ImgBmpWrite(dxt.bits, nullptr, GR_FORMAT_DXT1, dxt.dims, 1, &file));
    EXPECT_FALSE(ImgBmpWrite(p8.bits, p8.palette, GR_FORMAT_P8, p8.dims, 2, &file));
    EXPECT_FALSE(ImgTgaWrite(dxt.bits, nullptr, GR_FORMAT_DXT1, dxt.dims, 1, &file));
    EXPECT_FALSE(ImgTgaWrite(argb.bits, nullptr, GR_FORMAT_ARGB8888, argb.dims, 2, &file));
    EXPECT_FALSE(ImgPcxWrite(argb.bits, nullptr, GR_FORMAT_ARGB8888, argb.dims, 1, &file));
    EXPECT_FALSE(ImgDcxWrite(p8.bits, p8.palette, GR_FORMAT_P8, p8.dims, 0, &file));
    EXPECT_FALSE(ImgPsdWrite(dxt.bits, nullptr, GR_FORMAT_DXT1, dxt.dims, 1, &file));
    EXPECT_FALSE(ImgRawWrite(p8.bits, p8.palette, GR_FORMAT_P8, p8.dims, 1, &file));
    EXPECT_FALSE(ImgRawWrite(argb.bits, nullptr, GR_FORMAT_ARGB8888, argb.dims, 2, &file));
    EXPECT_EQ(file.Count(), 0u);
}
