#include "engine/gr/img/imglocal.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint32_t s_seed = 99;
uint32_t Rand () {
    s_seed = s_seed * 1664525 + 1013904223;
    return s_seed >> 8;
}

uint32_t Low (uint32_t a) {
    return a >= 128 ? 255 : 2 * a;
}
uint32_t High (uint32_t a) {
    return a >= 128 ? 2 * (a - 128) : 0;
}

} // namespace

TEST(ImgUnpack, Argb8888StretchesEitherHalf) {
    struct Case {
        uint32_t lowHalf, alpha, want;
    };
    const Case cases[] = {
        { 1, 127, 254 },
        { 1, 128, 255 },
        { 1, 0, 0 },
        { 1, 255, 255 },
        { 1, 1, 2 },
        { 0, 127, 0 },
        { 0, 128, 0 },
        { 0, 255, 254 },
        { 0, 0, 0 },
        { 0, 129, 2 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "half " << c.lowHalf << " alpha " << c.alpha);
        uint32_t pixel = (c.alpha << 24) | 0x123456;
        void * bits[1] = { &pixel };
        const Coord2u dims = { 1, 1 };
        ImgUnpack(bits, GR_FORMAT_ARGB8888, &dims, 1, c.lowHalf);
        EXPECT_EQ(pixel, (c.want << 24) | 0x123456);
    }
}

TEST(ImgUnpack, Dxt5BlocksAreEncodedAgainAndZeroFirstEndsStay) {
    for (uint32_t lowHalf : { 0u, 1u }) {
        SCOPED_TRACE(testing::Message() << "half " << lowHalf);
        std::vector<uint8_t> blocks(16 * 8);
        for (uint8_t & b : blocks)
            b = (uint8_t)Rand();
        blocks[16 * 3] = 0;
        blocks[16 * 5] = 0;
        std::vector<uint8_t> before = blocks;
        void * bits[1] = { blocks.data() };
        const Coord2u dims = { 16, 8 };
        ImgUnpack(bits, GR_FORMAT_DXT5, &dims, 1, lowHalf);
        for (uint32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(testing::Message() << "block " << i);
            const uint8_t * was = &before[16 * i];
            const uint8_t * now = &blocks[16 * i];
            EXPECT_EQ(0, std::memcmp(was + 8, now + 8, 8)) << "colour half";
            if (!was[0]) {
                EXPECT_EQ(0, std::memcmp(was, now, 8));
                continue;
            }
            // The alpha encoder's approximation of the stretched alphas.
            uint32_t want[16] = {}, got[16] = {};
            ImgDxtDecodeAlphaBlock(want, was);
            for (uint32_t & t : want)
                t = (lowHalf ? Low(ImgA(t)) : High(ImgA(t))) << 24;
            uint32_t half[2];
            ImgDxtEncodeAlphaBlock(half, want);
            EXPECT_EQ(ImgRead32(now), half[0]);
            EXPECT_EQ(ImgRead32(now + 4), half[1]);
            ImgDxtDecodeAlphaBlock(got, now);
            for (unsigned t = 0; t < 16; ++t)
                EXPECT_NEAR((int)ImgA(got[t]), (int)ImgA(want[t]), 18) << t;
        }
    }
}

TEST(ImgUnpack, FindsEachUnpackerByFormatAndHalf) {
    const ImgUnpacker * low = ImgUnpackerFind(GR_FORMAT_ARGB8888, 1);
    const ImgUnpacker * high = ImgUnpackerFind(GR_FORMAT_ARGB8888, 0);
    ASSERT_TRUE(low && high);
    EXPECT_NE(low, high);
    EXPECT_EQ(low->GetKey(), 0u);
    EXPECT_EQ(high->GetKey(), 0u);
    EXPECT_EQ(low->lowHalf, 1u);
    EXPECT_EQ(high->lowHalf, 0u);
    const ImgUnpacker * dxtLow = ImgUnpackerFind(GR_FORMAT_DXT5, 1);
    ASSERT_TRUE(dxtLow);
    EXPECT_EQ(dxtLow->GetKey(), GR_FORMAT_DXT5 << 1);
    EXPECT_EQ(ImgUnpackerFind(GR_FORMAT_DXT5, 0)->GetKey(), GR_FORMAT_DXT5);

    // No unpacker, or a half other than 0 and 1: nothing changes.
    uint32_t pixel = 0x40FFFFFF;
    void * bits[1] = { &pixel };
    const Coord2u dims = { 1, 1 };
    EXPECT_EQ(AssertionOf([&] { ImgUnpack(bits, GR_FORMAT_DXT3, &dims, 1, 1); }), "unpack");
    EXPECT_EQ(AssertionOf([&] { ImgUnpack(bits, GR_FORMAT_ARGB8888, &dims, 1, 2); }), "unpack");
    EXPECT_EQ(pixel, 0x40FFFFFFu);
}

TEST(ImgUnpack, WalksTheLevelsHalvingToOne) {
    // 16 x 4 with three levels: 16 x 4, 8 x 2 and 4 x 1, each followed by
    // one pixel that must stay.
    const Coord2u dims = { 16, 4 };
    const uint32_t sizes[3] = { 64, 16, 4 };
    std::vector<std::vector<uint32_t>> store;
    void * bits[3];
    for (uint32_t i = 0; i < 3; ++i) {
        store.push_back(std::vector<uint32_t>(sizes[i] + 1, 0x40000000));
        bits[i] = store[i].data();
    }
    ImgUnpack(bits, GR_FORMAT_ARGB8888, &dims, 3, 1);
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t k = 0; k < sizes[i]; ++k)
            EXPECT_EQ(store[i][k], 0x80000000u) << i << " " << k;
        EXPECT_EQ(store[i][sizes[i]], 0x40000000u) << i;
    }
}
