#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

namespace {

struct DdsHead {
    uint32_t size = 124;
    uint32_t flags = 0x1007;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t mips = 0;
    uint32_t pfFlags = 0x4;
    uint32_t fourCC = 0x31545844; // "DXT1"
    uint32_t bitCount = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    uint32_t caps2 = 0;
};

std::vector<uint8_t> DdsFile (const DdsHead & h, uint32_t dataBytes) {
    std::vector<uint8_t> f(4 + h.size + dataBytes, 0);
    if (f.size() < 128)
        f.resize(128);
    memcpy(f.data(), "DDS ", 4);
    ImgWrite32(&f[4], h.size);
    ImgWrite32(&f[8], h.flags);
    ImgWrite32(&f[12], h.height);
    ImgWrite32(&f[16], h.width);
    ImgWrite32(&f[28], h.mips);
    ImgWrite32(&f[76], 32);
    ImgWrite32(&f[80], h.pfFlags);
    ImgWrite32(&f[84], h.fourCC);
    ImgWrite32(&f[88], h.bitCount);
    for (uint32_t i = 0; i < 4; ++i)
        ImgWrite32(&f[92 + 4 * i], h.masks[i]);
    ImgWrite32(&f[112], h.caps2);
    for (size_t i = 4 + h.size; i < f.size(); ++i)
        f[i] = (uint8_t)i;
    return f;
}

struct DdsAnswer {
    bool yes;
    uint32_t format;
    uint32_t levels;
    uint32_t kind;
};

DdsAnswer Detect (const std::vector<uint8_t> & f) {
    DdsAnswer a = { false, GR_FORMATS, 0, 9 };
    Coord2u dims;
    a.yes = ImgDdsDetect(f.data(), (uint32_t)f.size(), &a.format, &dims, &a.levels, &a.kind);
    return a;
}

} // namespace

TEST(ImgDds, LevelsAreFittedToTheData) {
    DdsHead h;
    h.flags |= 0x20000;
    h.mips = 10;
    // 8 x 8 DXT1: levels of 32, 8, 8, 8 bytes.
    DdsAnswer a = Detect(DdsFile(h, 32 + 8 + 8));
    EXPECT_TRUE(a.yes);
    EXPECT_EQ(a.format, GR_FORMAT_DXT1);
    EXPECT_EQ(a.levels, 3u);
    EXPECT_EQ(Detect(DdsFile(h, 1000)).levels, 4u);
    h.mips = 0xFFFFFFFF;
    EXPECT_EQ(Detect(DdsFile(h, 1000)).levels, 4u);
    EXPECT_FALSE(Detect(DdsFile(h, 31)).yes);
}

TEST(ImgDds, HeaderOf120BytesPutsTheDataAt124) {
    DdsHead h;
    h.size = 120;
    std::vector<uint8_t> f = DdsFile(h, 32);
    TestRead r = TestReadGuarded(TestKind("dds"), f.data(), (uint32_t)f.size());
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.data[0], std::vector<uint8_t>(f.begin() + 124, f.begin() + 156));
}

TEST(ImgDds, DetectionTable) {
    struct Case {
        const char * name;
        void (*edit)(DdsHead &);
        bool yes;
        uint32_t format;
        uint32_t kind;
    };
    const Case cases[] = {
        { "plain", [] (DdsHead &) {}, true, GR_FORMAT_DXT1, 0 },
        { "fourCC flag without code", [] (DdsHead & h) { h.fourCC = 0; }, false, 0, 0 },
        { "code without fourCC flag", [] (DdsHead & h) { h.pfFlags = 0x40; }, false, 0, 0 },
        { "unknown fourCC", [] (DdsHead & h) { h.fourCC = 0x36545844; }, false, 0, 0 },
        { "DXTN", [] (DdsHead & h) { h.fourCC = 0x4E545844; }, true, GR_FORMAT_DXTN, 0 },
        { "no width flag", [] (DdsHead & h) { h.flags = 0x1003; }, false, 0, 0 },
        { "mip flag with count 0", [] (DdsHead & h) { h.flags |= 0x20000; }, false, 0, 0 },
        { "size 119", [] (DdsHead & h) { h.size = 119; }, false, 0, 0 },
        { "zero width", [] (DdsHead & h) { h.width = 0; }, false, 0, 0 },
        { "width 2^31", [] (DdsHead & h) { h.width = 0x80000000u; }, false, 0, 0 },
        { "height 4096", [] (DdsHead & h) { h.height = 4096; }, false, 0, 0 },
        { "volume", [] (DdsHead & h) { h.caps2 = 0x200000; }, true, GR_FORMAT_DXT1, 1 },
        { "cube missing a face", [] (DdsHead & h) { h.caps2 = 0x200 | 0x7C00; }, false, 0, 0 },
        { "24-bit masks read as XRGB 8888", [] (DdsHead & h) {
             h.pfFlags = 0x40;
             h.fourCC = 0;
             h.bitCount = 24;
             h.masks[0] = 0xFF0000;
             h.masks[1] = 0xFF00;
             h.masks[2] = 0xFF;
         },
            true, GR_FORMAT_XRGB8888, 0 },
        { "alpha only", [] (DdsHead & h) {
             h.pfFlags = 0x2;
             h.fourCC = 0;
             h.bitCount = 8;
             h.masks[3] = 0xFF;
         },
            true, GR_FORMAT_A8, 0 },
        { "luminance", [] (DdsHead & h) {
             h.pfFlags = 0x20000;
             h.fourCC = 0;
             h.bitCount = 8;
             h.masks[0] = 0xFF;
         },
            true, GR_FORMAT_L8, 0 },
        { "bump", [] (DdsHead & h) {
             h.pfFlags = 0x80000;
             h.fourCC = 0;
             h.bitCount = 16;
             h.masks[0] = 0xFF;
             h.masks[1] = 0xFF00;
         },
            true, GR_FORMAT_VU88, 0 },
        { "unknown masks", [] (DdsHead & h) {
             h.pfFlags = 0x40;
             h.fourCC = 0;
             h.masks[0] = 0x7;
         },
            false, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        DdsHead h;
        c.edit(h);
        DdsAnswer a = Detect(DdsFile(h, 256));
        EXPECT_EQ(a.yes, c.yes);
        if (a.yes) {
            EXPECT_EQ(a.format, c.format);
            EXPECT_EQ(a.kind, c.kind);
        }
    }
}

TEST(ImgDds, CubeNeedsAllSixFacesInTheFile) {
    DdsHead h;
    h.caps2 = 0x200 | 0xFC00;
    EXPECT_FALSE(Detect(DdsFile(h, 5 * 32 + 31)).yes);
    std::vector<uint8_t> f = DdsFile(h, 6 * 32);
    DdsAnswer a = Detect(f);
    ASSERT_TRUE(a.yes);
    EXPECT_EQ(a.kind, (uint32_t)IMG_DDS_KIND_CUBE);
    EXPECT_EQ(a.levels, 1u);
    std::vector<std::vector<uint8_t>> faces(6, std::vector<uint8_t>(32));
    void * levels[6][1];
    void * const * faceBits[6];
    for (uint32_t i = 0; i < 6; ++i) {
        levels[i][0] = faces[i].data();
        faceBits[i] = levels[i];
    }
    ImgDdsReadCube(f.data(), (uint32_t)f.size(), GR_FORMAT_DXT1, { 8, 8 }, 1, faceBits);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(faces[i], std::vector<uint8_t>(f.begin() + 128 + 32 * i, f.begin() + 160 + 32 * i)) << i;
}

TEST(ImgDds, WrittenHeaderOfXrgb) {
    TestImage image(GR_FORMAT_XRGB8888, { 3, 2 }, 1, 1);
    ImgByteArray file;
    ASSERT_TRUE(ImgDdsWrite(image.bits, nullptr, GR_FORMAT_XRGB8888, image.dims, 1, &file));
    std::vector<uint8_t> f = TestBytes(file);
    ASSERT_EQ(f.size(), 128u + 24);
    EXPECT_EQ(ImgRead32(&f[8]), 0x100Fu);
    EXPECT_EQ(ImgRead32(&f[20]), 12u);
    EXPECT_EQ(ImgRead32(&f[80]), 0x40u);
    EXPECT_EQ(ImgRead32(&f[88]), 32u);
    ImgChannelMasks m = ImgFmtGetMasks(GR_FORMAT_XRGB8888);
    EXPECT_EQ(ImgRead32(&f[92]), m.red);
    EXPECT_EQ(ImgRead32(&f[96]), m.green);
    EXPECT_EQ(ImgRead32(&f[100]), m.blue);
    EXPECT_EQ(ImgRead32(&f[104]), m.alpha);
    EXPECT_EQ(ImgRead32(&f[108]), 0x1000u);

    TestImage dxt(GR_FORMAT_DXT5, { 8, 8 }, 0, 2);
    ASSERT_TRUE(ImgDdsWrite(dxt.bits, nullptr, GR_FORMAT_DXT5, dxt.dims, 4, &file));
    f = TestBytes(file);
    EXPECT_EQ(ImgRead32(&f[8]), 0x81007u | 0x20000u);
    EXPECT_EQ(ImgRead32(&f[20]), 64u);
    EXPECT_EQ(ImgRead32(&f[28]), 4u);
    EXPECT_EQ(ImgRead32(&f[108]), 0x401008u);
}
