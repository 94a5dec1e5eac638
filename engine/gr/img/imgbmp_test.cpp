#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

namespace {

struct BmpHead {
    uint32_t biSize = 40;
    uint32_t width = 3;
    int32_t height = 2;
    uint32_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    uint32_t paletteBytes = 0;
};

// A file with the pixel data given as the bytes after the header.
std::vector<uint8_t> BmpFile (const BmpHead & h, const std::vector<uint8_t> & pixels) {
    uint32_t maskBytes = h.biSize == 40 && h.compression == 3 ? 12 : 0;
    uint32_t off = 14 + h.biSize + maskBytes + h.paletteBytes;
    std::vector<uint8_t> f(off, 0);
    f.insert(f.end(), pixels.begin(), pixels.end());
    f[0] = 'B';
    f[1] = 'M';
    ImgWrite32(&f[2], (uint32_t)f.size());
    ImgWrite32(&f[10], off);
    ImgWrite32(&f[14], h.biSize);
    ImgWrite32(&f[18], h.width);
    ImgWrite32(&f[22], (uint32_t)h.height);
    ImgWrite16(&f[26], 1);
    ImgWrite16(&f[28], h.bitCount);
    ImgWrite32(&f[30], h.compression);
    ImgWrite32(&f[46], h.clrUsed);
    if (h.compression == 3) {
        for (uint32_t i = 0; i < (h.biSize >= 56 ? 4u : 3u); ++i)
            ImgWrite32(&f[54 + 4 * i], h.masks[i]);
    }
    for (uint32_t i = 0; i < h.paletteBytes; ++i)
        f[14 + h.biSize + maskBytes + i] = (uint8_t)(i + 1);
    return f;
}

std::vector<uint8_t> Seq (uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i + 1);
    return v;
}

TestRead Read (const std::vector<uint8_t> & f) {
    return TestReadGuarded(TestKind("bmp"), f.data(), (uint32_t)f.size());
}

std::vector<uint8_t> Rle (const std::vector<uint8_t> & image, Coord2u dims) {
    std::vector<uint8_t> out(4096);
    out.resize(ImgBmpRle8Encode(out.data(), out.data() + out.size(), image.data(), dims));
    return out;
}

std::vector<uint8_t> UnRle (const std::vector<uint8_t> & stream, Coord2u dims) {
    std::vector<uint8_t> image(dims.x * dims.y, 0xEE);
    CGuarded source((uint32_t)stream.size());
    memcpy(source.Ptr(), stream.data(), stream.size());
    ImgBmpRle8Decode(image.data(), source.Ptr(), source.Ptr() + stream.size(), dims);
    return image;
}

} // namespace

TEST(ImgBmp, UncompressedRowsAndTexelWidths) {
    // 24 bits, 3 x 2: stride 12, the first file row is image row 1.
    TestRead r = Read(BmpFile({}, Seq(24)));
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_RGB888);
    std::vector<uint8_t> expect = { 13, 14, 15, 16, 17, 18, 19, 20, 21, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    EXPECT_EQ(r.data[0], expect);

    // 32 bits BI_RGB: RGB 888, the fourth byte dropped.
    BmpHead h32;
    h32.width = 2;
    h32.height = 1;
    h32.bitCount = 32;
    r = Read(BmpFile(h32, Seq(8)));
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_RGB888);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 1, 2, 3, 5, 6, 7 }));

    // 16-bit bit fields of 5:6:5.
    BmpHead h16;
    h16.width = 2;
    h16.height = 1;
    h16.bitCount = 16;
    h16.compression = 3;
    h16.masks[0] = 0xF800;
    h16.masks[1] = 0x07E0;
    h16.masks[2] = 0x001F;
    r = Read(BmpFile(h16, Seq(4)));
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_RGB565);
    EXPECT_EQ(r.data[0], Seq(4));

    // A 32-bit file with 5:6:5 fields is wider than its format.
    h16.bitCount = 32;
    r = Read(BmpFile(h16, Seq(8)));
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_RGB565);
    EXPECT_EQ(r.data[0], (std::vector<uint8_t>{ 1, 2, 5, 6 }));
}

TEST(ImgBmp, PaletteComesFromTheGap) {
    BmpHead h;
    h.bitCount = 8;
    h.width = 4;
    h.height = 1;
    h.clrUsed = 16;
    h.paletteBytes = 64;
    TestRead r = Read(BmpFile(h, Seq(4)));
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_P8);
    EXPECT_EQ(r.palette[0], 0xFF030201u);
    EXPECT_EQ(r.palette[15], 0xFF3F3E3Du);
    for (uint32_t i = 16; i < 256; ++i)
        EXPECT_EQ(r.palette[i], 0xFF000000u) << i;
}

TEST(ImgBmp, DetectionRefusals) {
    struct Case {
        const char * name;
        void (*edit)(BmpHead &, std::vector<uint8_t> &);
    };
    const Case cases[] = {
        { "top-down rows", [] (BmpHead & h, std::vector<uint8_t> &) { h.height = -2; } },
        { "zero width", [] (BmpHead & h, std::vector<uint8_t> &) { h.width = 0; } },
        { "4 bits", [] (BmpHead & h, std::vector<uint8_t> &) { h.bitCount = 4; } },
        { "RLE of 24 bits", [] (BmpHead & h, std::vector<uint8_t> &) { h.compression = 1; } },
        { "rows past the end", [] (BmpHead &, std::vector<uint8_t> & p) { p.resize(20); } },
        { "more colours than the gap", [] (BmpHead & h, std::vector<uint8_t> &) {
             h.bitCount = 8;
             h.clrUsed = 17;
             h.paletteBytes = 64;
         } },
        // Bit fields of an 8-bit P 8 file: the 12 mask bytes make the gap
        // negative.
        { "negative palette gap", [] (BmpHead & h, std::vector<uint8_t> &) {
             h.bitCount = 8;
             h.compression = 3;
             h.clrUsed = 1;
             h.biSize = 40;
         } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        BmpHead h;
        std::vector<uint8_t> pixels = Seq(24);
        c.edit(h, pixels);
        std::vector<uint8_t> f = BmpFile(h, pixels);
        if (!strcmp(c.name, "negative palette gap"))
            ImgWrite32(&f[10], 14 + 40 + 4);
        EXPECT_FALSE(ImgBmpDetect(f.data(), (uint32_t)f.size(), nullptr, nullptr, nullptr));
    }
}

TEST(ImgBmp, Rle8EncodingIsByteExact) {
    EXPECT_EQ(Rle({ 7, 7, 7, 7, 7, 1, 2 }, { 7, 1 }), (std::vector<uint8_t>{ 5, 7, 1, 1, 1, 2, 0, 1 }));
    EXPECT_EQ(Rle({ 1, 2, 3 }, { 3, 1 }), (std::vector<uint8_t>{ 0, 3, 1, 2, 3, 0, 0, 1 }));
    // Rows bottom-up, each ended; the last ends the bitmap.
    EXPECT_EQ(Rle({ 1, 1, 1, 1, 2, 2, 2, 2 }, { 4, 2 }), (std::vector<uint8_t>{ 4, 2, 0, 0, 4, 1, 0, 1 }));
    // A long literal breaks at 254 texels.
    std::vector<uint8_t> distinct(300);
    for (uint32_t i = 0; i < 300; ++i)
        distinct[i] = (uint8_t)(i * 7);
    std::vector<uint8_t> s = Rle(distinct, { 300, 1 });
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 254);
    EXPECT_EQ(s[2 + 254], 0);
    EXPECT_EQ(s[3 + 254], 46);
    EXPECT_EQ(UnRle(s, { 300, 1 }), distinct);
}

TEST(ImgBmp, Rle8DecodingRules) {
    struct Case {
        const char * name;
        Coord2u dims;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> image; // top row first
    };
    const Case cases[] = {
        { "end of line after a full row does nothing", { 2, 2 }, { 2, 5, 0, 0, 2, 6, 0, 1 }, { 6, 6, 5, 5 } },
        { "a second end of line fills a row", { 2, 2 }, { 2, 5, 0, 0, 0, 0, 0, 1 }, { 0xFF, 0xFF, 5, 5 } },
        { "a partial row is filled", { 3, 2 }, { 1, 4, 0, 0, 3, 1 }, { 1, 1, 1, 4, 0xFF, 0xFF } },
        { "texels past a wrapped row are dropped", { 2, 2 }, { 3, 5, 1, 9, 0, 0, 2, 6 }, { 6, 6, 5, 5 } },
        { "absolute mode with its pad byte", { 3, 1 }, { 0, 3, 1, 2, 3, 0, 0, 1 }, { 1, 2, 3 } },
        { "end of bitmap fills the rest", { 2, 2 }, { 1, 3, 0, 1 }, { 0xFF, 0xFF, 3, 0xFF } },
        { "delta writes zeros", { 10, 2 }, { 2, 8, 0, 2, 3, 1, 0, 1 }, { 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "delta stops at the last texel", { 2, 2 }, { 1, 4, 0, 2, 255, 255 }, { 0, 0, 4, 0 } },
        { "a cut stream ends in filled rows", { 2, 2 }, { 1, 4 }, { 0xFF, 0xFF, 4, 0xFF } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnRle(c.stream, c.dims), c.image);
    }
}

TEST(ImgBmp, RleWriterFallsBackWhenItDoesNotShrink) {
    TestImage image(GR_FORMAT_P8, { 16, 4 }, 1, 3);
    for (uint32_t i = 0; i < 64; ++i)
        image.Level(0)[i] = (uint8_t)(i * 5);
    ImgByteArray rle, plain;
    ASSERT_TRUE(ImgBmpRleWrite(image.bits, image.palette, GR_FORMAT_P8, image.dims, 1, &rle));
    ASSERT_TRUE(ImgBmpWrite(image.bits, image.palette, GR_FORMAT_P8, image.dims, 1, &plain));
    EXPECT_EQ(TestBytes(rle), TestBytes(plain));
    EXPECT_EQ(ImgRead32(rle.Ptr() + 10), 1080u);
    EXPECT_EQ(ImgRead32(rle.Ptr() + 30), 0u);
}
