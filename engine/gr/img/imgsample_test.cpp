#include "engine/gr/img/imglocal.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A DXT5 block with the two end alphas and one 3-bit index per texel.
void AlphaBlock (uint8_t * block, uint32_t value0, uint32_t value1, const uint32_t indices[16]) {
    block[0] = (uint8_t)value0;
    block[1] = (uint8_t)value1;
    uint64_t field = 0;
    for (unsigned t = 0; t < 16; ++t)
        field |= (uint64_t)indices[t] << (3 * t);
    ImgDxtSetInterpIndices(block, field);
    for (unsigned i = 8; i < 16; ++i)
        block[i] = 0xA5;
}

uint32_t Sample (const void * bits, Coord2u dims, float u, float v, uint32_t format = GR_FORMAT_DXT5) {
    const float uv[2] = { u, v };
    return ImgSampleAlpha(bits, format, &dims, uv);
}

} // namespace

TEST(ImgSampleAlpha, PicksTheTexelOfTheCoordinate) {
    // Index t + 0 in texel t; the ends 0 and 1 give index 0 and 1 directly.
    uint8_t block[16];
    uint32_t indices[16] = {};
    indices[15] = 1;
    AlphaBlock(block, 30, 40, indices);
    EXPECT_EQ(Sample(block, { 4, 4 }, 1, 1), 40u) << "texel 15, bits 45 to 47";
    EXPECT_EQ(Sample(block, { 4, 4 }, 0, 0), 30u);
    EXPECT_EQ(Sample(block, { 4, 4 }, 0.999f, 0.999f), 30u) << "0.999 x 3 rounds down to texel 10";

    // Column 254 of a level 256 wide: block 63, texel column 2.
    std::vector<uint8_t> row(64 * 16);
    for (uint32_t b = 0; b < 64; ++b) {
        uint32_t ind[16] = {};
        AlphaBlock(&row[16 * b], b, 255, ind);
    }
    uint32_t ind[16] = {};
    ind[2] = 1;
    AlphaBlock(&row[16 * 63], 63, 77, ind);
    EXPECT_EQ(Sample(row.data(), { 256, 1 }, 0.999f, 0), 77u);
    EXPECT_EQ(Sample(row.data(), { 256, 1 }, 1, 0), 63u) << "u = 1 picks column 255";
    EXPECT_EQ(Sample(row.data(), { 256, 1 }, 0.5f, 0), 31u) << "0.5 x 255 = 127.5: block 31";

    // A level 2 wide and 8 tall: one block per row of blocks; texel row 5
    // lies in the second block, row 1 of it.
    uint8_t tall[32];
    uint32_t first[16] = {}, second[16] = {};
    second[4 * 1 + 1] = 1;
    AlphaBlock(tall, 10, 0, first);
    AlphaBlock(tall + 16, 20, 99, second);
    EXPECT_EQ(Sample(tall, { 2, 8 }, 1, 5 / 7.0f), 99u);
    EXPECT_EQ(Sample(tall, { 2, 8 }, 0, 5 / 7.0f), 20u);
    EXPECT_EQ(Sample(tall, { 2, 8 }, 1, 3 / 7.0f), 10u);
}

TEST(ImgSampleAlpha, InterpolatesInBothFormsWithItsOwnRounding) {
    struct Case {
        uint32_t value0, value1, index, want;
    };
    const Case cases[] = {
        { 200, 100, 2, (6 * 200 + 100 + 3) / 7 },
        { 200, 100, 7, (1 * 200 + 6 * 100 + 3) / 7 },
        { 255, 0, 4, (4 * 255 + 3) / 7 },
        { 10, 12, 2, (4 * 10 + 12 + 3) / 5 },
        // Six-value form: 3 added, not 2: (3 x 1 + 2 x 2 + 3) / 5 = 2, where
        // the block decoding gives 1.
        { 1, 2, 3, 2 },
        { 10, 12, 5, (1 * 10 + 4 * 12 + 3) / 5 },
        { 10, 12, 6, 0 },
        { 10, 12, 7, 255 },
        { 50, 50, 4, 50 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.value0 << " " << c.value1 << " index " << c.index);
        uint8_t block[16];
        uint32_t indices[16];
        for (uint32_t & i : indices)
            i = c.index;
        AlphaBlock(block, c.value0, c.value1, indices);
        EXPECT_EQ(Sample(block, { 4, 4 }, 0.5f, 0.5f), c.want);
    }
    EXPECT_EQ((4 * 10 + 12 + 3) / 5, 11);
    EXPECT_EQ((6 * 200 + 100 + 3) / 7, 186);
}

TEST(ImgSampleAlpha, RefusesWhatItCannotSample) {
    uint8_t block[16] = {};
    struct Case {
        const void * bits;
        uint32_t format;
        Coord2u dims;
        float u, v;
        const char * assertion;
    };
    const Case cases[] = {
        { nullptr, GR_FORMAT_DXT5, { 4, 4 }, 0, 0, "bits" },
        { block, GR_FORMAT_DXT3, { 4, 4 }, 0, 0, "format == GR_FORMAT_DXT5" },
        { block, GR_FORMAT_DXT5, { 0, 4 }, 0, 0, "dims.x && dims.y" },
        { block, GR_FORMAT_DXT5, { 4, 4 }, 1.5f, 0, "uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1" },
        { block, GR_FORMAT_DXT5, { 4, 4 }, 0, -0.001f, "uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1" },
        { block, GR_FORMAT_DXT5, { 4, 4 }, std::nanf(""), 0, "uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1" },
    };
    for (const Case & c : cases)
        EXPECT_EQ(AssertionOf([&] { Sample(c.bits, c.dims, c.u, c.v, c.format); }), c.assertion);
}
