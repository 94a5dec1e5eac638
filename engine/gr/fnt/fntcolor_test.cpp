#include "engine/gr/fnt/fnt.h"
#include "engine/gr/fnt/fnttest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FORMAT_ARGB8888 = FNT_TEST_ARGB8888;
constexpr uint32_t FORMAT_ARGB4444 = FNT_TEST_ARGB4444;

uint16_t Levels (uint8_t a, uint8_t b) {
    return (uint16_t)(a | b << 8);
}

struct RampFixture : testing::Test {
    void SetUp () override {
        FntRampSetConvertProc(FntTestConvert);
        FntRampEndFrame(true);
    }
    void TearDown () override { FntRampEndFrame(true); }
};

// A ramp whose every entry is its own index: a converter's output shows
// which entry it chose.
struct IndexRamp {
    uint32_t entries[FONT_RAMP_ENTRIES];
    IndexRamp() {
        for (uint32_t i = 0; i < FONT_RAMP_ENTRIES; ++i)
            entries[i] = i;
    }
};

uint32_t Row (uint32_t row, uint32_t coverage) {
    return FONT_RAMP_BLENDED_BLACK + 256 * row + coverage;
}

} // namespace

using FntRampTest = RampFixture;

TEST_F(FntRampTest, WhiteRampShapes) {
    const uint32_t * ramp = FntRampGet(FORMAT_ARGB8888, 0xFFFFFFFF, Levels(0, 128), Levels(200, 250));
    // Coverage 0 is transparent, in the dark shade 128 x 255 / 200.
    EXPECT_EQ(ramp[0], 0x00A3A3A3u);
    EXPECT_EQ(ramp[64] >> 24, 127u);
    EXPECT_EQ(ramp[128] >> 24, 255u);
    // The highlight of white is white.
    EXPECT_EQ(ramp[255], 0xFFFFFFFFu);
    EXPECT_EQ(ramp[250], 0xFFFFFFFFu);
    // Half way from the base colour (200) to the highlight: still white.
    EXPECT_EQ(ramp[225], 0xFFFFFFFFu);
    // Between dark and base: 163 + (255 - 163) x 36 / 72.
    EXPECT_EQ(ramp[164] & 0xFF, 163u + 92 * 36 / 72);
    // Row 0 is the plain ramp; row 15 lays transparent texels on opaque
    // black.
    for (uint32_t c = 0; c < 256; ++c)
        EXPECT_EQ(ramp[Row(0, c)], ramp[c]) << c;
    EXPECT_EQ(ramp[Row(15, 0)], 0xFF000000u);
    EXPECT_EQ(ramp[Row(15, 255)], 0xFFFFFFFFu);
    // Row 4 (shadow alpha alpha[64] = 127) under coverage 64 (alpha 127):
    // a = 255 - 128 x 128 / 255 = 191, colour 163 x 127 / 191.
    EXPECT_EQ(ramp[Row(4, 64)], 191u << 24 | 0x6C6C6Cu);
}

TEST_F(FntRampTest, HighlightOfAColour) {
    // Blue 100, green 50, red 20.
    const uint32_t * ramp = FntRampGet(FORMAT_ARGB8888, 0xFF143264, Levels(0, 10), Levels(20, 30));
    EXPECT_EQ(ramp[255], 0xFF4274B7u);
    EXPECT_EQ(ramp[20], 0xFF143264u);
    // The dark shade is the base colour x 10 / 20.
    EXPECT_EQ(ramp[5] & 0xFFFFFF, 0x0A1932u);
}

TEST_F(FntRampTest, EqualNeighbouringLevelsBuild) {
    // The default levels of a font.
    const uint32_t * ramp = FntRampGet(FORMAT_ARGB8888, 0xFF804020, Levels(0, 255), Levels(255, 255));
    EXPECT_EQ(ramp[255], 0xFF804020u);
    EXPECT_EQ(ramp[128], 128u << 24 | 0x804020u);
    EXPECT_EQ(ramp[0] >> 24, 0u);
    // Alpha jumps where l0 = l1; colour jumps where l2 = l3.
    ramp = FntRampGet(FORMAT_ARGB8888, 0xFF808080, Levels(10, 10), Levels(200, 200));
    EXPECT_EQ(ramp[10] >> 24, 0u);
    EXPECT_EQ(ramp[11] >> 24, 255u);
    EXPECT_EQ(ramp[200] & 0xFF, 0x80u);
    // The highlight (5 x 128 + 128) / 3 = 256 is capped.
    EXPECT_EQ(ramp[201] & 0xFF, 255u);
}

TEST_F(FntRampTest, CachesByFormatColourAndLevels) {
    const uint32_t * a = FntRampGet(FORMAT_ARGB4444, 0xFFFFFFFF, Levels(0, 128), Levels(200, 250));
    EXPECT_EQ(a, FntRampGet(FORMAT_ARGB4444, 0xFFFFFFFF, Levels(0, 128), Levels(200, 250)));
    EXPECT_EQ(a[255], 0xFFFFu);
    // The same key sum with other fields is another ramp.
    const uint32_t * b = FntRampGet(FORMAT_ARGB4444, 0xFFFFFFFF, Levels(1, 127), Levels(200, 250));
    EXPECT_NE(a, b);
    EXPECT_NE(a, FntRampGet(FORMAT_ARGB8888, 0xFFFFFFFF, Levels(0, 128), Levels(200, 250)));
    EXPECT_NE(a, FntRampGet(FORMAT_ARGB4444, 0xFFFFFFFE, Levels(0, 128), Levels(200, 250)));
    EXPECT_EQ(FntRampCount(), 4u);
    FntRampEndFrame(true);
    EXPECT_EQ(FntRampCount(), 0u);
}

TEST_F(FntRampTest, UnusedRampsAgeOutAtTheLimit) {
    (void)FntRampGet(FORMAT_ARGB4444, 0xFFFFFFFF, Levels(0, 255), Levels(255, 255));
    (void)FntRampGet(FORMAT_ARGB4444, 0xFF000000, Levels(0, 255), Levels(255, 255));
    for (unsigned frame = 1; frame < FONT_RAMP_MAX_AGE; ++frame) {
        FntRampEndFrame(false);
        // A use resets the age.
        if (frame == 100)
            (void)FntRampGet(FORMAT_ARGB4444, 0xFF000000, Levels(0, 255), Levels(255, 255));
    }
    EXPECT_EQ(FntRampCount(), 2u);
    FntRampEndFrame(false);
    EXPECT_EQ(FntRampCount(), 1u);
    for (unsigned frame = 0; frame < 99; ++frame)
        FntRampEndFrame(false);
    EXPECT_EQ(FntRampCount(), 1u);
    FntRampEndFrame(false);
    EXPECT_EQ(FntRampCount(), 0u);
}

TEST(FntConv, ConvertersPickTheirRampEntries) {
    static const IndexRamp s_ramp;
    const uint8_t grid[] = { 255, 255, 0, 0, 1, 0 };
    const FntDims dims = { 3, 2 };
    const struct {
        const char * what;
        uint32_t bytes;
        uint32_t effects;
        std::vector<uint32_t> expected;
    } cases[] = {
        { "plain", 4, 0, { 255, 255, 0, 0, 1, 0 } },
        { "plain 2", 2, 0, { 255, 255, 0, 0, 1, 0 } },
        { "bold", 2, FONT_EFFECT_BOLD, { 255, 255, 255, 0, 1, 1 } },
        { "inverse", 4, FONT_EFFECT_INVERSE, { 0, 0, 255, 255, 254, 255 } },
        { "inverse 1", 1, FONT_EFFECT_INVERSE, { 0, 0, 255, 255, 254, 255 } },
        // 3 x 3 sums 511, 511, 256 / 511, 511, 256.
        { "outline", 2, FONT_EFFECT_OUTLINE, { Row(15, 255), Row(15, 255), Row(8, 0), Row(15, 0), Row(15, 1), Row(8, 0) } },
        // From the upper-left neighbour.
        { "shadow", 4, FONT_EFFECT_SHADOW, { 255, 255, 0, 0, Row(15, 1), Row(15, 0) } },
        // From the lower-right neighbour (1 >> 4 is row 0).
        { "shadow up", 2, FONT_EFFECT_SHADOW_UP, { Row(0, 255), 255, 0, 0, 1, 0 } },
        // Every 5 x 5 square holds the whole bitmap: 511 / 12 = 42, row 2.
        { "glow", 2, FONT_EFFECT_GLOW, { Row(2, 255), Row(2, 255), Row(2, 0), Row(2, 0), Row(2, 1), Row(2, 0) } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        FntConverter * conv = FntConverterFind(c.bytes, c.effects);
        ASSERT_NE(conv, nullptr);
        // Rows of 4 pixels: the fourth stays as it was.
        std::vector<uint8_t> dest(4 * 2 * c.bytes, 0xEE);
        conv->Convert(dest.data(), 4, grid, dims, s_ramp.entries);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                uint32_t value = 0;
                memcpy(&value, dest.data() + (y * 4 + x) * c.bytes, c.bytes);
                uint32_t mask = c.bytes == 4 ? 0xFFFFFFFF : (1u << (8 * c.bytes)) - 1;
                uint32_t want = x < 3 ? c.expected[y * 3 + x] & mask : 0xEEEEEEEE & mask;
                EXPECT_EQ(value, want) << x << ", " << y;
            }
        }
    }
    // Outline past 512 and below 2; glow of an empty neighbourhood.
    uint16_t out[6];
    const uint8_t full[] = { 255, 255, 255, 255 };
    FntConverterFind(2, FONT_EFFECT_OUTLINE)->Convert(out, 2, full, { 2, 2 }, s_ramp.entries);
    EXPECT_EQ(out[0], Row(15, 255));
    const uint8_t faint[] = { 1 };
    FntConverterFind(2, FONT_EFFECT_OUTLINE)->Convert(out, 1, faint, { 1, 1 }, s_ramp.entries);
    EXPECT_EQ(out[0], 1);
    const uint8_t line[] = { 255, 0, 0, 0, 0, 0 };
    FntConverterFind(2, FONT_EFFECT_GLOW)->Convert(out, 6, line, { 6, 1 }, s_ramp.entries);
    EXPECT_EQ(out[2], Row(1, 0));
    EXPECT_EQ(out[5], 0);

    EXPECT_EQ(FntConverterFind(4, FONT_EFFECT_BOLD), nullptr);
    EXPECT_EQ(FntConverterFind(3, 0), nullptr);
}

TEST(FntConv, FontConvertPlacesEveryLevel) {
    static const IndexRamp s_ramp;
    // A page of 8 x 4 pixels and its level 1 of 4 x 2; a band of 4 x 2
    // with a 2 x 1 level 1, placed at (4, 2).
    uint16_t page0[8 * 4] = {};
    uint16_t page1[4 * 2] = {};
    void * pageLevels[2] = { page0, page1 };
    uint8_t band0[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    uint8_t band1[2] = { 9, 10 };
    uint8_t * bandLevels[2] = { band0, band1 };
    FontConvert(pageLevels, { 4, 2 }, 8, bandLevels, { 4, 2 }, 2, 0, s_ramp.entries, 2);
    EXPECT_EQ(page0[2 * 8 + 4], 1);
    EXPECT_EQ(page0[2 * 8 + 7], 4);
    EXPECT_EQ(page0[3 * 8 + 4], 5);
    EXPECT_EQ(page0[3 * 8 + 7], 8);
    EXPECT_EQ(page0[2 * 8 + 3], 0);
    EXPECT_EQ(page1[1 * 4 + 2], 9);
    EXPECT_EQ(page1[1 * 4 + 3], 10);
    EXPECT_EQ(page1[1 * 4 + 1], 0);

    // Masked-off bits use the plain converter without a word; an effect
    // without a converter of that size falls back with a log line.
    const struct {
        uint32_t effects;
        uint32_t bytes;
        uint8_t expected;
        const wchar_t * log;
    } cases[] = {
        { 0x02, 2, 200, nullptr },
        { 0x80, 2, 200, nullptr },
        { FONT_EFFECT_SHADOW, 1, 200, nullptr },
        { FONT_EFFECT_OUTLINE, 1, 200, L"FontConvert(): No converter available for effects 0x8" },
        { FONT_EFFECT_INVERSE | 0x80, 4, 55, nullptr },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.effects);
        // A 1 x 1 level writes exactly one texel.
        uint8_t dest[3 * 4] = {};
        void * levels[1] = { dest + c.bytes };
        uint8_t texel = 200;
        uint8_t * source[1] = { &texel };
        std::vector<std::wstring> lines = FntTestLogLines([&] { FontConvert(levels, { 0, 0 }, 1, source, { 1, 1 }, 1, c.effects, s_ramp.entries, c.bytes); });
        EXPECT_EQ(dest[c.bytes], c.expected);
        for (unsigned i = 0; i < sizeof(dest); ++i) {
            if (i != c.bytes) {
                EXPECT_EQ(dest[i], 0) << i;
            }
        }
        if (c.log) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.log), std::wstring::npos);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}
