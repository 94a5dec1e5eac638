/*
 * Checks the blitter registry, the choice between one and two passes, the pixel and block
 * conversions, the inverse palette and the rectangle blits. Small helpers wrap ImgBlt for a single
 * level or a single pixel, and expected values are either literals or come from a second route,
 * such as two separate passes or a direct call of the encoder. The rectangle tests fill a source
 * image from a formula and compare destination blocks with ones encoded or filtered separately.
 * Random data comes from one generator shared by the tests, so which tests run, and in what order,
 * decides the bytes each one sees.
 */
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace {

// The fixed seed makes a full run repeatable. A test run alone starts from a different point in
// the sequence than it does in a full run.
uint32_t s_seed = 777;
uint32_t Rand () {
    s_seed = s_seed * 1664525 + 1013904223;
    // The low bits of such a generator repeat after short periods, so they are dropped. The result
    // has 24 bits, and a pixel taken straight from it has alpha 0.
    return s_seed >> 8;
}

// Takes the lowest byte of each Rand result, so n bytes advance the shared state n times.
std::vector<uint8_t> RandomBytes (size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t & b : v)
        b = (uint8_t)Rand();
    return v;
}

using Triple = std::tuple<uint32_t, uint32_t, uint32_t>;

// The catalogue: destination, source, flags.
std::set<Triple> Catalogue () {
    // Written out by hand as the reference for the registry. As the tests below use the flags, 1
    // blends, 3 blends but keeps the destination's alpha, and 4 keeps its colour. A triple added
    // twice, such as ARGB 8888 to itself with flags 0, counts once in the set.
    std::set<Triple> t;
    auto add = [&] (uint32_t d, uint32_t s, std::initializer_list<uint32_t> flags) {
        for (uint32_t f : flags)
            t.insert({ d, s, f });
    };
    // Same format on both sides.
    for (uint32_t f : { GR_FORMAT_ARGB8888, GR_FORMAT_XRGB8888, GR_FORMAT_ARGB4444, GR_FORMAT_ARGB1555, GR_FORMAT_RGB888, GR_FORMAT_RGB565, GR_FORMAT_RGB555, GR_FORMAT_AL88, GR_FORMAT_AL44, GR_FORMAT_AL8, GR_FORMAT_L8, GR_FORMAT_A8, GR_FORMAT_P8, GR_FORMAT_VU88, GR_FORMAT_DXTA, GR_FORMAT_DXTL })
        add(f, f, { 0, 1 });
    // No blend entry here: R 32 F is registered for a plain copy and as a source for ARGB 8888, so
    // a blend onto it has no blitter.
    add(GR_FORMAT_R32F, GR_FORMAT_R32F, { 0 });
    add(GR_FORMAT_DXTN, GR_FORMAT_DXTN, { 0 });
    add(GR_FORMAT_DXT1, GR_FORMAT_DXT1, { 0, 1, 3, 4 });
    add(GR_FORMAT_DXT2, GR_FORMAT_DXT2, { 0, 1, 3 });
    add(GR_FORMAT_DXT3, GR_FORMAT_DXT3, { 0, 1, 3, 4 });
    add(GR_FORMAT_DXT4, GR_FORMAT_DXT4, { 0, 1, 3 });
    add(GR_FORMAT_DXT5, GR_FORMAT_DXT5, { 0, 1, 3, 4, 5 });
    // To ARGB 8888 from every other format.
    for (uint32_t f = 1; f < GR_FORMATS; ++f)
        add(GR_FORMAT_ARGB8888, f, { 0 });
    // From ARGB 8888.
    for (uint32_t f : { GR_FORMAT_XRGB8888, GR_FORMAT_ARGB4444, GR_FORMAT_ARGB1555, GR_FORMAT_RGB888, GR_FORMAT_RGB565, GR_FORMAT_RGB555, GR_FORMAT_AL88, GR_FORMAT_AL44, GR_FORMAT_AL8, GR_FORMAT_L8, GR_FORMAT_A8, GR_FORMAT_P8 })
        add(f, GR_FORMAT_ARGB8888, { 0, 1 });
    // Without a blend entry, unlike the formats in the loop above, a blend from ARGB 8888 onto VU
    // 88 finds no second pass.
    add(GR_FORMAT_VU88, GR_FORMAT_ARGB8888, { 0 });
    add(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, { 0, 1, 2, 3, 4 });
    for (uint32_t f : { GR_FORMAT_DXT2, GR_FORMAT_DXT4, GR_FORMAT_DXTA, GR_FORMAT_DXTL })
        add(f, GR_FORMAT_ARGB8888, { 0, 1, 3 });
    for (uint32_t f : { GR_FORMAT_DXT3, GR_FORMAT_DXT5 })
        add(f, GR_FORMAT_ARGB8888, { 0, 1, 3, 4 });
    add(GR_FORMAT_DXTN, GR_FORMAT_ARGB8888, { 0 });
    // Other direct pairs.
    add(GR_FORMAT_RGB888, GR_FORMAT_P8, { 0 });
    add(GR_FORMAT_ARGB4444, GR_FORMAT_A8, { 0 });
    add(GR_FORMAT_RGB565, GR_FORMAT_L8, { 0 });
    for (uint32_t d : { GR_FORMAT_RGB565, GR_FORMAT_ARGB1555, GR_FORMAT_A8, GR_FORMAT_L8 })
        add(d, GR_FORMAT_DXT1, { 0 });
    for (uint32_t s : { GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5, GR_FORMAT_DXTA })
        add(GR_FORMAT_ARGB4444, s, { 0 });
    add(GR_FORMAT_RGB565, GR_FORMAT_DXTL, { 0 });
    // Flags 4 pair DXTA with both DXT5 and DXT3, so an alpha-only source can replace the alpha and
    // leave the colour alone.
    add(GR_FORMAT_DXT5, GR_FORMAT_DXTA, { 0, 4 });
    add(GR_FORMAT_DXT3, GR_FORMAT_DXTA, { 4 });
    add(GR_FORMAT_DXT3, GR_FORMAT_DXT1, { 0 });
    add(GR_FORMAT_DXT5, GR_FORMAT_DXT1, { 0 });
    add(GR_FORMAT_DXT1, GR_FORMAT_DXT3, { 0, 1 });
    add(GR_FORMAT_DXT3, GR_FORMAT_DXT5, { 0 });
    add(GR_FORMAT_DXT1, GR_FORMAT_DXTL, { 0 });
    add(GR_FORMAT_DXT5, GR_FORMAT_ARGB4444, { 0, 1 });
    add(GR_FORMAT_DXT3, GR_FORMAT_DXT2, { 1, 3 });
    add(GR_FORMAT_DXT1, GR_FORMAT_DXT2, { 1 });
    add(GR_FORMAT_DXT1, GR_FORMAT_DXT5, { 3 });
    return t;
}

// Blits one level. The addresses of the two parameters serve as one-element level arrays, and the
// null pitches make ImgBlt take both sides as tightly packed.
void Blt1 (void * dest, const uint32_t * destPalette, uint32_t destFormat, const void * source, const uint32_t * sourcePalette, uint32_t sourceFormat, Coord2u dims, uint32_t flags, uint32_t * passes = nullptr) {
    ImgBlt(&dest, destPalette, destFormat, nullptr, &source, sourcePalette, sourceFormat, nullptr, dims, 1, flags, passes);
}

// dest is a copy, so the blend changes it in place and the caller's value is untouched.
uint32_t BlendPixel (uint32_t source, uint32_t dest) {
    Blt1(&dest, nullptr, GR_FORMAT_ARGB8888, &source, nullptr, GR_FORMAT_ARGB8888, { 1, 1 }, GR_BLT_ALPHA_BLEND);
    return dest;
}

// Formats narrower than 32 bits use the low bytes of value and out, which relies on little-endian
// order. out starts at 0 so that the bytes the blitter leaves alone compare as zero.
uint32_t Convert (uint32_t destFormat, uint32_t sourceFormat, uint32_t value) {
    uint32_t out = 0;
    Blt1(&out, nullptr, destFormat, &value, nullptr, sourceFormat, { 1, 1 }, 0);
    return out;
}

} // namespace

TEST(ImgBlt, EveryRegisteredTripleAndNoOther) {
    std::set<Triple> want = Catalogue();
    // Guards the list itself against a slip. Adding or removing a blitter means changing both the
    // catalogue and this number.
    ASSERT_EQ(want.size(), 154u);
    std::set<Triple> have;
    // insert reports false for a triple already present, so a blitter registered twice shows up
    // here; the set comparison below would hide it.
    for (const ImgBlitter * b = ImgBlitterFirst(); b; b = ImgBlitterNext(b))
        EXPECT_TRUE(have.insert({ b->destFormat, b->sourceFormat, b->bltFlags }).second) << "twice";
    EXPECT_EQ(have, want);
    for (uint32_t d = 0; d < GR_FORMATS; ++d) {
        for (uint32_t s = 0; s < GR_FORMATS; ++s) {
            // Looks up every format pair with flags 0 to 5, 5 being the highest registered. Since
            // different triples can share a key, this also proves that a look-up does not return a
            // neighbour from the same slot.
            for (uint32_t f = 0; f < 6; ++f) {
                const ImgBlitter * b = ImgBlitterFind(d, s, f);
                ASSERT_EQ(b != nullptr, want.count({ d, s, f }) == 1) << d << " " << s << " " << f;
            }
        }
    }
}

TEST(ImgBlt, PassChoice) {
    const ImgBlitter *one, *two;
    // samePalette is false, yet the direct blitter is chosen because the blend flag is set.
    ImgBltChoosePasses(GR_FORMAT_RGB565, GR_FORMAT_RGB565, GR_BLT_ALPHA_BLEND, false, &one, &two);
    EXPECT_EQ(one, ImgBlitterFind(GR_FORMAT_RGB565, GR_FORMAT_RGB565, 1));
    EXPECT_EQ(two, nullptr);
    // Flags 3 include the blend bit, so the direct look-up is made here too.
    ImgBltChoosePasses(GR_FORMAT_DXT1, GR_FORMAT_DXT1, 3, false, &one, &two);
    EXPECT_EQ(two, nullptr);
    // There is no direct RGB 565 from DXT5, so the pair splits into a decode to ARGB 8888 and a
    // reduction from it.
    ImgBltChoosePasses(GR_FORMAT_RGB565, GR_FORMAT_DXT5, 0, false, &one, &two);
    EXPECT_EQ(one, ImgBlitterFind(GR_FORMAT_ARGB8888, GR_FORMAT_DXT5, 0));
    EXPECT_EQ(two, ImgBlitterFind(GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, 0));
    // The blend flag belongs to the second pass, the one that sees the destination.
    ImgBltChoosePasses(GR_FORMAT_DXT1, GR_FORMAT_RGB565, 1, false, &one, &two);
    EXPECT_EQ(two, ImgBlitterFind(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, 1));
    // Flags are never relaxed to a neighbouring combination.
    EXPECT_EQ(AssertionOf([&] { ImgBltChoosePasses(GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, GR_BLT_PRESERVE_DEST_ALPHA, false, &one, &two); }), "*passTwo");
    // DXT2 onto itself has no entry for flags 5. The first pass is found, since the expansion
    // takes no flags, and the check fails on the second.
    EXPECT_EQ(AssertionOf([&] { ImgBltChoosePasses(GR_FORMAT_DXT2, GR_FORMAT_DXT2, 5, false, &one, &two); }), "*passTwo");
    EXPECT_EQ(AssertionOf([&] { ImgBltChoosePasses(GR_FORMAT_R32F, GR_FORMAT_ARGB8888, 0, false, &one, &two); }), "*passTwo");

    // P 8 onto P 8: one copy with the same palette, two passes by colour
    // with another.
    uint32_t pal1[256], pal2[256];
    // pal2 holds the greys of pal1 in reverse, so a correct colour match turns index i into 255 -
    // i. The source uses just black and white, which the inverse table, addressed by 565 colours,
    // can match exactly.
    for (unsigned i = 0; i < 256; ++i) {
        pal1[i] = 0xFF000000 | (i * 0x010101);
        pal2[255 - i] = pal1[i];
    }
    uint8_t src[4] = { 0, 255, 255, 0 }, dst[4] = {};
    uint32_t passes = 0;
    Blt1(dst, pal1, GR_FORMAT_P8, src, pal1, GR_FORMAT_P8, { 4, 1 }, 0, &passes);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(memcmp(dst, src, 4), 0);
    Blt1(dst, pal2, GR_FORMAT_P8, src, pal1, GR_FORMAT_P8, { 4, 1 }, 0, &passes);
    EXPECT_EQ(passes, 2u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(dst[i], 255 - src[i]);
    // ImgBlt checks the palettes before it builds its plan, so a missing one is reported by its
    // parameter's name.
    EXPECT_EQ(AssertionOf([&] { Blt1(dst, nullptr, GR_FORMAT_P8, src, pal1, GR_FORMAT_P8, { 4, 1 }, 0); }), "destPalette");
}

TEST(ImgBlt, DirectConversionsEqualTheTwoPassRoute) {
    // Three by two whole blocks, so block sources have no partly covered edge here.
    const Coord2u dims = { 12, 8 };
    uint32_t palette[256];
    // Rand leaves the top byte 0, and the extra bit makes alpha either 0 or 0x80. The entries thus
    // fall on both sides of the threshold at 128.
    for (uint32_t & p : palette)
        p = Rand() | ((Rand() & 1) << 31);
    // The filter below keeps flag-free conversions into uncompressed formats that neither start
    // nor end at ARGB 8888, such as RGB 888 from P 8 or ARGB 4444 from DXT3. For those, the direct
    // blitter is a shortcut and must not change the result.
    for (const ImgBlitter * b = ImgBlitterFirst(); b; b = ImgBlitterNext(b)) {
        // The direct pixel conversions and the direct decoders; block
        // transcoders are specified by their own rules.
        if (b->bltFlags || b->destFormat == b->sourceFormat || b->destFormat == GR_FORMAT_ARGB8888 || b->sourceFormat == GR_FORMAT_ARGB8888 || (ImgFmtClassify(b->destFormat) & IMG_FMT_COMPRESSED))
            continue;
        const ImgBlitter * expand = ImgBlitterFind(GR_FORMAT_ARGB8888, b->sourceFormat, 0);
        const ImgBlitter * reduce = ImgBlitterFind(b->destFormat, GR_FORMAT_ARGB8888, 0);
        ASSERT_TRUE(expand && reduce);
        SCOPED_TRACE(testing::Message() << b->destFormat << " <- " << b->sourceFormat);
        uint32_t sp[1], dp[1];
        ImgBltCalcPitches(b->sourceFormat, dims.x, 1, sp);
        ImgBltCalcPitches(b->destFormat, dims.x, 1, dp);
        for (unsigned round = 0; round < 20; ++round) {
            // Eight pitches cover eight pixel rows. A block source has a pitch per block row and
            // reads just the first two.
            std::vector<uint8_t> source = RandomBytes(sp[0] * 8);
            // Block sources: some blocks made by the encoder, some random.
            std::vector<uint8_t> direct(dp[0] * 8, 0xCD), twoPass(dp[0] * 8, 0xCD);
            std::vector<uint8_t> temp(dims.x * dims.y * 4);
            const uint32_t * sourcePalette = b->sourceFormat == GR_FORMAT_P8 ? palette : nullptr;
            b->Blt(direct.data(), nullptr, nullptr, dp[0], source.data(), sourcePalette, sp[0], &dims);
            expand->Blt(temp.data(), nullptr, nullptr, dims.x * 4, source.data(), sourcePalette, sp[0], &dims);
            reduce->Blt(twoPass.data(), nullptr, nullptr, dp[0], temp.data(), nullptr, dims.x * 4, &dims);
            // Both outputs start with the same fill, so a byte that one route writes and the other
            // leaves alone is likely to show up as a difference.
            ASSERT_EQ(direct, twoPass) << "round " << round;
        }
    }
}

TEST(ImgBlt, ExpansionsAndReductions) {
    // The expected values fit a scale by 255 with the fraction dropped: 0.5 gives 127, or 0x7F.
    // 2.0 gives 510, or 0x1FE, of which the low byte 0xFE is left, so values above 1 wrap and are
    // not clamped.
    float ones[3] = { 1.0f, 0.5f, 2.0f };
    uint32_t out[3];
    Blt1(out, nullptr, GR_FORMAT_ARGB8888, ones, nullptr, GR_FORMAT_R32F, { 3, 1 }, 0);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0xFF7F7F7Fu);
    EXPECT_EQ(out[2], 0xFFFEFEFEu);

    struct Case {
        uint32_t dest, source, value, result;
    };
    // The one-bit alpha switches between 0x7F and 0x80. XRGB 8888 stores the source's top byte as
    // it is but reads back as 0xFF. VU 88 holds signed values, so 0x80 becomes channel value 0x00
    // and 0x7F becomes 0xFF. Formats without colour, like A 8, expand to white.
    static const Case s_cases[] = {
        { GR_FORMAT_ARGB8888, GR_FORMAT_ARGB1555, 0x7C00, 0x00FF0000 },
        { GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, 0x7F000000, 0x0000 },
        { GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, 0x80000000, 0x8000 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_RGB555, 0x8000, 0xFF000000 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_RGB555, 0x0000, 0xFF000000 },
        { GR_FORMAT_RGB555, GR_FORMAT_ARGB8888, 0xFFFFFFFF, 0x7FFF },
        { GR_FORMAT_ARGB8888, GR_FORMAT_XRGB8888, 0x12345678, 0xFF345678 },
        { GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888, 0x12345678, 0x12345678 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_VU88, 0x7F80, 0xFF00FFFF },
        { GR_FORMAT_VU88, GR_FORMAT_ARGB8888, 0xFF00FFFF, 0x7F80 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_A8, 0x40, 0x40FFFFFF },
        { GR_FORMAT_ARGB8888, GR_FORMAT_AL88, 0x8040, 0x80404040 },
        { GR_FORMAT_AL88, GR_FORMAT_ARGB8888, 0x80FFFFFF, 0x80FF },
        { GR_FORMAT_AL8, GR_FORMAT_ARGB8888, 0x00808080, 0x80 },
        { GR_FORMAT_ARGB4444, GR_FORMAT_A8, 0x80, 0x8FFF },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.dest << " <- " << c.source << " " << std::hex << c.value);
        EXPECT_EQ(Convert(c.dest, c.source, c.value), c.result);
    }
    // Every 4-, 5- and 6-bit channel survives expansion and reduction.
    for (uint32_t v = 0; v < 0x10000; v += 7) {
        // The value must come back bit for bit, including the alpha bits of ARGB 4444 and ARGB
        // 1555. The step of 7 tries 9363 of the 65536 values, and being odd it varies the low bits
        // as well.
        ASSERT_EQ(Convert(GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, Convert(GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, v)), v);
        ASSERT_EQ(Convert(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, Convert(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB4444, v)), v);
        ASSERT_EQ(Convert(GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, Convert(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB1555, v)), v);
    }
    // Any alpha goes to 0xFF through XRGB 8888.
    EXPECT_EQ(Convert(GR_FORMAT_ARGB8888, GR_FORMAT_XRGB8888, Convert(GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888, 0x12345678)), 0xFF345678u);
}

TEST(ImgBlt, BlendVectors) {
    // A source of alpha 0 leaves the destination pixel as it was, whatever its colour.
    EXPECT_EQ(BlendPixel(0x00FF00FF, 0x80102030), 0x80102030u);
    // An opaque source replaces colour and alpha.
    EXPECT_EQ(BlendPixel(0xFF405060, 0x10102030), 0xFF405060u);
    // The numbers fit a weight taken from the upper four bits of alpha, out of 15. Alpha 0x80
    // weighs 8/15, so red is 255 * 8 / 15 = 0x88 and the blue underneath 255 * 7 / 15 = 0x77. The
    // resulting alpha is the larger of the two, 0xFF.
    EXPECT_EQ(BlendPixel(0x80FF0000, 0xFF0000FF), 0xFF880077u);
    // Weight 4/15 of 255 gives 0x44, while alpha keeps its full 0x40 and is not rounded to the
    // weight.
    EXPECT_EQ(BlendPixel(0x40FFFFFF, 0x00000000), 0x40444444u);

    struct Case {
        uint32_t format;
        uint32_t source, dest, result;
    };
    // Blends within one format. A 8 keeps the larger alpha, ARGB 1555 takes the source where its
    // alpha bit is set, and RGB 565, having no alpha, is simply copied. The other rows test the
    // two ends, alpha 0 and full alpha.
    static const Case s_same[] = {
        { GR_FORMAT_AL8, 0x00, 0x77, 0x77 },
        { GR_FORMAT_AL8, 0xFF, 0x77, 0xFF },
        { GR_FORMAT_A8, 0x30, 0x80, 0x80 },
        { GR_FORMAT_A8, 0x90, 0x80, 0x90 },
        { GR_FORMAT_ARGB1555, 0x7C00, 0x801F, 0x801F },
        { GR_FORMAT_ARGB1555, 0xFC00, 0x001F, 0xFC00 },
        { GR_FORMAT_RGB565, 0x1234, 0xFFFF, 0x1234 },
        { GR_FORMAT_AL88, 0xFF40, 0x0010, 0xFF40 },
        { GR_FORMAT_AL88, 0x0040, 0x8010, 0x8010 },
        { GR_FORMAT_AL44, 0xF4, 0x0A, 0xF4 },
        { GR_FORMAT_ARGB4444, 0x0FFF, 0x8123, 0x8123 },
    };
    // The pixel passes through a 32-bit variable, so a write past a narrow format's own bytes
    // would also spoil the comparison.
    for (const Case & c : s_same) {
        SCOPED_TRACE(testing::Message() << c.format << " " << std::hex << c.source);
        uint32_t d = c.dest;
        Blt1(&d, nullptr, c.format, &c.source, nullptr, c.format, { 1, 1 }, GR_BLT_ALPHA_BLEND);
        EXPECT_EQ(d, c.result);
    }
    // ARGB 8888 onto the packed formats.
    static const Case s_onto[] = {
        { GR_FORMAT_A8, 0x08FFFFFF, 0x05, 0x08 },
        { GR_FORMAT_ARGB4444, 0xFFFFFFFF, 0x0000, 0xFFFF },
        { GR_FORMAT_ARGB4444, 0x08FFFFFF, 0x1234, 0x1234 },
        { GR_FORMAT_ARGB1555, 0x7F000000, 0x0000, 0x0000 },
        { GR_FORMAT_ARGB1555, 0x80000000, 0x0000, 0x8000 },
        { GR_FORMAT_XRGB8888, 0x80FF0000, 0xFF0000FF, 0xFF880077 },
        { GR_FORMAT_RGB565, 0xFF00FF00, 0xF800, 0x07E0 },
        { GR_FORMAT_RGB555, 0x00FFFFFF, 0x7FFF, 0x7FFF },
        { GR_FORMAT_L8, 0xFFFFFFFF, 0x00, 0xFF },
        { GR_FORMAT_AL88, 0x40FFFFFF, 0x8000, 0x8044 },
        { GR_FORMAT_AL44, 0xFFFFFFFF, 0x00, 0xFF },
    };
    // Alpha 0x08 has weight 0 in the upper four bits, so ARGB 4444 keeps 0x1234, yet A 8 still
    // takes 0x08 over 0x05 as the larger alpha. In the AL 88 row white at weight 4/15 over black
    // gives 0x44, and the destination's alpha 0x80 wins over 0x40.
    for (const Case & c : s_onto) {
        SCOPED_TRACE(testing::Message() << c.format << " " << std::hex << c.source);
        uint32_t d = c.dest;
        Blt1(&d, nullptr, c.format, &c.source, nullptr, GR_FORMAT_ARGB8888, { 1, 1 }, GR_BLT_ALPHA_BLEND);
        EXPECT_EQ(d, c.result);
    }
    // P 8: below alpha 128 the palette's most transparent entry.
    uint32_t palette[256];
    // A red ramp, so pure red has its exact match at 255. Entry 77 is then made the one
    // transparent entry.
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | (i << 16);
    palette[77] = 0x00000000;
    uint8_t idx[2] = { 3, 3 };
    // Alpha 0x7F is just below the threshold, so its green is ignored and the pixel becomes entry
    // 77; the opaque red becomes 255.
    uint32_t src[2] = { 0x7F00FF00, 0xFFFF0000 };
    Blt1(idx, palette, GR_FORMAT_P8, src, nullptr, GR_FORMAT_ARGB8888, { 2, 1 }, 0);
    EXPECT_EQ(idx[0], 77);
    EXPECT_EQ(idx[1], 255);
    idx[0] = idx[1] = 8;
    // When blending, a transparent pixel keeps the index already there, 8, where the plain
    // conversion above wrote the transparent entry.
    src[0] = 0x00FFFFFF;
    Blt1(idx, palette, GR_FORMAT_P8, src, nullptr, GR_FORMAT_ARGB8888, { 2, 1 }, GR_BLT_ALPHA_BLEND);
    EXPECT_EQ(idx[0], 8);
    EXPECT_EQ(idx[1], 255);
}

TEST(ImgBlt, RowGapsStayUntouched) {
    // Copies, conversions and block walks write only inside dims.
    struct Case {
        uint32_t dest, source, flags;
    };
    // Mixes a same-format copy, conversions in both directions, and block encoding and decoding,
    // with and without blending, since each of these walks rows in its own way.
    static const Case s_cases[] = {
        { GR_FORMAT_RGB565, GR_FORMAT_RGB565, 0 },
        { GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, 0 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_DXT1, 0 },
        { GR_FORMAT_ARGB8888, GR_FORMAT_L8, 0 },
        { GR_FORMAT_A8, GR_FORMAT_ARGB8888, 1 },
        { GR_FORMAT_DXT5, GR_FORMAT_DXT5, 0 },
        { GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, 0 },
        { GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, 1 },
    };
    const Coord2u dims = { 8, 8 };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.dest << " <- " << c.source);
        uint32_t sp, dp;
        ImgBltCalcPitches(c.source, dims.x, 1, &sp);
        ImgBltCalcPitches(c.dest, dims.x, 1, &dp);
        // The odd extra bytes make both pitches differ from the tight ones, so code that computes
        // its own row step instead of using the given pitch writes into the gaps.
        uint32_t destPitch = dp + 5, sourcePitch = sp + 3;
        std::vector<uint8_t> source = RandomBytes(sourcePitch * 8), dest(destPitch * 8, 0xA5);
        void * d = dest.data();
        const void * s = source.data();
        ImgBlt(&d, nullptr, c.dest, &destPitch, &s, nullptr, c.source, &sourcePitch, dims, 1, c.flags, nullptr);
        // A compressed destination has 8 / 4 = 2 rows of blocks. The buffer is sized for eight
        // rows regardless, and the last loop checks that the unused part keeps its fill.
        uint32_t rows = (ImgFmtClassify(c.dest) & IMG_FMT_COMPRESSED) ? 2 : 8;
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t i = dp; i < destPitch; ++i)
                ASSERT_EQ(dest[r * destPitch + i], 0xA5) << "row " << r;
        }
        for (uint32_t i = rows * destPitch; i < dest.size(); ++i)
            ASSERT_EQ(dest[i], 0xA5);
    }
}

TEST(ImgBlt, PartialBlocks) {
    // The encoder of a 2 x 2 level sees texel (1, 0) repeated along row 0
    // and texel (1, 1) for the rest: equal to encoding that 4 x 4 block.
    uint32_t small[4] = { 0xFF102030, 0xFFF0E0D0, 0x80405060, 0xFF0080FF };
    uint32_t full[16];
    for (unsigned t = 0; t < 16; ++t) {
        unsigned x = t & 3, y = t / 4;
        // The filling runs on in scan order and not down the columns: texel (0, 2) takes small[3],
        // the last texel inside, and not small[2] from its own column.
        full[t] = y == 0 ? small[x < 1 ? 0 : 1] : (y == 1 && x == 0 ? small[2] : small[3]);
    }
    for (uint32_t format : { GR_FORMAT_DXT1, GR_FORMAT_DXT5, GR_FORMAT_DXTL }) {
        SCOPED_TRACE(format);
        // Both buffers are cleared because DXT1 writes 8 of the 16 bytes compared below.
        uint8_t a[16] = {}, b[16] = {};
        Blt1(a, nullptr, format, small, nullptr, GR_FORMAT_ARGB8888, { 2, 2 }, 0);
        Blt1(b, nullptr, format, full, nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 0);
        EXPECT_EQ(memcmp(a, b, 16), 0);
        // Decoders write the four texels only.
        uint32_t out[4] = { 1, 2, 3, 4 };
        // The output holds exactly two rows of two pixels, so a decoder that wrote a full row of
        // four would overrun the next row.
        uint32_t pitch = 8;
        void * d = out;
        const void * s = a;
        ImgBlt(&d, nullptr, GR_FORMAT_ARGB8888, &pitch, &s, nullptr, format, nullptr, { 2, 2 }, 1, 0, nullptr);
        uint32_t texels[16];
        // Decodes the whole block for reference. Its rows are four texels wide, so the 2 x 2
        // corner is at 0, 1, 4 and 5.
        ImgDxtDecodeFormat(texels, a, format);
        EXPECT_EQ(out[0], texels[0]);
        EXPECT_EQ(out[1], texels[1]);
        EXPECT_EQ(out[2], texels[4]);
        EXPECT_EQ(out[3], texels[5]);
    }
    // ARGB 4444 to DXT5 repeats the previous texel as well.
    uint16_t s4[4] = { 0xF123, 0xF456, 0x8789, 0xFABC };
    uint16_t f4[16];
    for (unsigned t = 0; t < 16; ++t) {
        unsigned x = t & 3, y = t / 4;
        f4[t] = y == 0 ? s4[x < 1 ? 0 : 1] : (y == 1 && x == 0 ? s4[2] : s4[3]);
    }
    uint8_t a[16], b[16];
    // This pair has a blitter of its own that does not pass through ARGB 8888, so its filling of
    // partial blocks needs a separate check.
    Blt1(a, nullptr, GR_FORMAT_DXT5, s4, nullptr, GR_FORMAT_ARGB4444, { 2, 2 }, 0);
    Blt1(b, nullptr, GR_FORMAT_DXT5, f4, nullptr, GR_FORMAT_ARGB4444, { 4, 4 }, 0);
    EXPECT_EQ(memcmp(a, b, 16), 0);
}

TEST(ImgBlt, BlockBlitsKeepAndTranscode) {
    const Coord2u one = { 4, 4 };
    // DXT1 three-colour, all indices 3, to DXT3: both alpha words 0.
    uint8_t dxt1[8] = { 0x00, 0x10, 0x00, 0x20, 0xFF, 0xFF, 0xFF, 0xFF };
    uint8_t dxt3[16];
    // The endpoints are 0x1000 and 0x2000. A first endpoint that is not the larger selects DXT1's
    // three-colour mode, in which index 3 is transparent.
    Blt1(dxt3, nullptr, GR_FORMAT_DXT3, dxt1, nullptr, GR_FORMAT_DXT1, one, 0);
    EXPECT_EQ(ImgRead32(dxt3), 0u);
    EXPECT_EQ(ImgRead32(dxt3 + 4), 0u);
    EXPECT_EQ(memcmp(dxt3 + 8, dxt1, 8), 0);

    // DXT3 nibbles of 8 stay opaque in DXT1; of 7 turn transparent.
    uint8_t src3[16] = { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0 };
    uint8_t out1[8];
    // Nibble 8 stands for 0x88 = 136, at or above 128, and nibble 7 for 0x77 = 119, below it. The
    // threshold of the one-bit alpha lies between them.
    Blt1(out1, nullptr, GR_FORMAT_DXT1, src3, nullptr, GR_FORMAT_DXT3, one, 0);
    uint32_t t[16];
    ImgDxtDecodeBlock(t, out1, IMG_DXT_ALPHA_1BIT, 0);
    EXPECT_EQ(ImgA(t[0]), 255u);
    memset(src3, 0x77, 8);
    Blt1(out1, nullptr, GR_FORMAT_DXT1, src3, nullptr, GR_FORMAT_DXT3, one, 0);
    ImgDxtDecodeBlock(t, out1, IMG_DXT_ALPHA_1BIT, 0);
    EXPECT_EQ(ImgA(t[0]), 0u);
    // An opaque DXT3 block whose colour half is three-colour is encoded
    // anew: copied, its index-3 texels would turn transparent in DXT1.
    uint8_t three[16] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x00, 0x20, 0xFF, 0xFF, 0xFF, 0xFF };
    // DXT3 reads its colour half as four colours whatever the endpoint order, while DXT1 takes the
    // mode from that order. The same eight bytes can therefore mean different things in the two
    // formats.
    Blt1(out1, nullptr, GR_FORMAT_DXT1, three, nullptr, GR_FORMAT_DXT3, one, 0);
    ImgDxtDecodeBlock(t, out1, IMG_DXT_ALPHA_1BIT, 0);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(ImgA(t[i]), 255u);

    // The same block blended onto DXT1 takes the mixed path for the same
    // reason: every texel stays opaque.
    uint8_t under[8] = { 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0 };
    Blt1(under, nullptr, GR_FORMAT_DXT1, three, nullptr, GR_FORMAT_DXT3, one, GR_BLT_ALPHA_BLEND);
    ImgDxtDecodeBlock(t, under, IMG_DXT_ALPHA_1BIT, 0);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(ImgA(t[i]), 255u);
    // A four-colour opaque source half is copied as it is.
    uint8_t fourHalf[16] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0x12, 0x34, 0x56, 0x78 };
    // Here 0xF800 is greater than 0x001F, so both formats read the colour half alike and copying
    // it loses nothing.
    Blt1(under, nullptr, GR_FORMAT_DXT1, fourHalf, nullptr, GR_FORMAT_DXT3, one, GR_BLT_ALPHA_BLEND);
    EXPECT_EQ(memcmp(under, fourHalf + 8, 8), 0);

    // DXT5 alpha 8 becomes nibble 0 and 9 nibble 1 in DXT3.
    uint8_t src5[16] = { 8, 9, 0, 0, 0, 0, 0, 0 };
    // Each 3-bit index in the constant is 1, and the mask clears the low 24 bits. Texels 0 to 7
    // thus use index 0, alpha 8, and texels 8 to 15 use index 1, alpha 9.
    ImgDxtSetInterpIndices(src5, 0x249249249249ull & 0xFFFFFF000000ull);
    Blt1(dxt3, nullptr, GR_FORMAT_DXT3, src5, nullptr, GR_FORMAT_DXT5, one, 0);
    // Conversion to four bits rounds to the nearest step of 17: 8 / 17 is below a half and gives
    // 0, while 9 / 17 is above it and gives 1. The two checks look at the first and the last
    // texel.
    EXPECT_EQ(dxt3[0] & 0xF, 0);
    EXPECT_EQ(dxt3[7] >> 4, 1);

    // DXTL with value0 0, value1 255, all indices 0: opaque black.
    uint8_t dxtl[16] = { 0, 255, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78 };
    // The expected endpoints are 1 and 0, in the order that keeps the block in four-colour mode.
    // The index word 0x55555555 picks the second endpoint, black, for all sixteen texels.
    Blt1(out1, nullptr, GR_FORMAT_DXT1, dxtl, nullptr, GR_FORMAT_DXTL, one, 0);
    EXPECT_EQ(ImgRead32(out1), 0x00000001u);
    EXPECT_EQ(ImgRead32(out1 + 4), 0x55555555u);

    // DXT1 onto DXT1 keeping the colour: a four-colour source over a
    // three-colour destination orders the endpoints and clears the indices.
    uint8_t four[8] = { 0x00, 0xF8, 0x1F, 0x00, 0x12, 0x34, 0x56, 0x78 };
    uint8_t dst[8] = { 0x00, 0x10, 0x00, 0x20, 0xFF, 0x00, 0xFF, 0x00 };
    Blt1(dst, nullptr, GR_FORMAT_DXT1, four, nullptr, GR_FORMAT_DXT1, one, GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(ImgRead32(dst), 0x20001000u);
    EXPECT_EQ(ImgRead32(dst + 4), 0u);

    // DXT1 over DXT1: a four-colour source is copied byte for byte; a fully
    // transparent one leaves the destination.
    uint8_t d1[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // dxt1 has index 3 in three-colour mode everywhere, so it is fully transparent and the eight
    // counting bytes must survive.
    Blt1(d1, nullptr, GR_FORMAT_DXT1, dxt1, nullptr, GR_FORMAT_DXT1, one, GR_BLT_ALPHA_BLEND);
    EXPECT_EQ(ImgRead32(d1), 0x04030201u);
    Blt1(d1, nullptr, GR_FORMAT_DXT1, four, nullptr, GR_FORMAT_DXT1, one, GR_BLT_ALPHA_BLEND);
    EXPECT_EQ(memcmp(d1, four, 8), 0);

    // DXTA to DXT5 decodes to white with the DXTA alphas.
    uint8_t dxta[8] = { 200, 10, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC };
    uint8_t d5[16];
    Blt1(d5, nullptr, GR_FORMAT_DXT5, dxta, nullptr, GR_FORMAT_DXTA, one, 0);
    uint32_t white[16], alpha[16];
    // The comparison goes through ARGB 8888, so it covers colour and alpha together and does not
    // depend on how the DXT5 block encodes white.
    Blt1(white, nullptr, GR_FORMAT_ARGB8888, d5, nullptr, GR_FORMAT_DXT5, one, 0);
    Blt1(alpha, nullptr, GR_FORMAT_ARGB8888, dxta, nullptr, GR_FORMAT_DXTA, one, 0);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(white[i], alpha[i]);

    // ARGB 8888 into DXT3 keeping the colour leaves bytes 8-15.
    uint32_t argb[16];
    // Random colours with alpha 0, as Rand returns 24 bits. The colour bytes of the destination
    // must stay unchanged whatever these are.
    for (uint32_t & p : argb)
        p = Rand();
    uint8_t keep[16];
    for (uint8_t & b : keep)
        b = (uint8_t)Rand();
    uint8_t before[16];
    memcpy(before, keep, 16);
    Blt1(keep, nullptr, GR_FORMAT_DXT3, argb, nullptr, GR_FORMAT_ARGB8888, one, GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(memcmp(keep + 8, before + 8, 8), 0);

    // An opaque DXT5 source over DXT5: flags 1 replace the block, flags 3
    // only its colour half; a transparent DXT3 source changes nothing.
    uint8_t opaque5[16] = { 255, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88 };
    uint8_t dest5[16];
    memcpy(dest5, before, 16);
    // The alpha endpoint is 255 and all indices are 0, so the source is opaque throughout and
    // blending can replace the block byte for byte.
    Blt1(dest5, nullptr, GR_FORMAT_DXT5, opaque5, nullptr, GR_FORMAT_DXT5, one, 1);
    EXPECT_EQ(memcmp(dest5, opaque5, 16), 0);
    memcpy(dest5, before, 16);
    Blt1(dest5, nullptr, GR_FORMAT_DXT5, opaque5, nullptr, GR_FORMAT_DXT5, one, 3);
    EXPECT_EQ(memcmp(dest5, before, 8), 0);
    EXPECT_EQ(memcmp(dest5 + 8, opaque5 + 8, 8), 0);
    uint8_t clear3[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    memcpy(dest5, before, 16);
    Blt1(dest5, nullptr, GR_FORMAT_DXT3, clear3, nullptr, GR_FORMAT_DXT3, one, 1);
    EXPECT_EQ(memcmp(dest5, before, 16), 0);
}

TEST(ImgBlt, BlendIntoBlocksTouchesOnlyTexelsInside) {
    // ARGB 8888 over a 2 x 2 level of DXTA: the texels inside take the
    // larger alpha, the others keep their decoded alpha.
    uint8_t dxta[8];
    // Starts from one alpha everywhere, so any texel outside the 2 x 2 level that changed would
    // stand out.
    ImgDxtSolidAlphaBlock(dxta, 100);
    // Source alphas are 255, 16, 200 and 0 against 100, so the larger ones are 255, 100, 200 and
    // 100. These land in texels 0, 1, 4 and 5.
    uint32_t src[4] = { 0xFF000000, 0x10000000, 0xC8000000, 0x00000000 };
    Blt1(dxta, nullptr, GR_FORMAT_DXTA, src, nullptr, GR_FORMAT_ARGB8888, { 2, 2 }, GR_BLT_ALPHA_BLEND);
    uint32_t t[16] = {};
    ImgDxtDecodeInterpAlpha(t, dxta);
    // The block is encoded again with interpolated alphas, so a small error is allowed.
    EXPECT_NEAR((int)ImgA(t[0]), 255, 2);
    EXPECT_NEAR((int)ImgA(t[1]), 100, 2);
    EXPECT_NEAR((int)ImgA(t[4]), 200, 2);
    EXPECT_NEAR((int)ImgA(t[5]), 100, 2);
    for (unsigned i : { 2u, 3u, 6u, 7u, 8u, 15u })
        EXPECT_NEAR((int)ImgA(t[i]), 100, 2) << i;
}

TEST(ImgPal, InversePalette) {
    uint32_t palette[256];
    // Spreads the entries over a colour cube: three bits of blue, three of green and two of red,
    // each placed at the top of its channel. The entries replaced below add a pure red, a
    // duplicated green and one transparent entry.
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | ((i & 7) << 5) | (((i >> 3) & 7) << 13) | ((i >> 6) << 22);
    palette[5] = 0xFFFF0000;
    palette[6] = 0xFF00FF00;
    palette[9] = 0xFF00FF00;
    palette[255] = 0x00000000;
    uint8_t * inv = ImgPalBuildInverse(palette);
    EXPECT_EQ(inv[0xF800], 5);
    // Entries 6 and 9 are the same green, and the lower index wins.
    EXPECT_EQ(inv[0x07E0], 6);
    // The table has one slot after the 65536 colours, for transparent pixels. It holds the most
    // transparent entry.
    EXPECT_EQ(inv[0x10000], 255);
    // A colour that is an entry's own colour is always among its cell's
    // candidates: it maps to that entry, or to a lower one of that colour.
    for (unsigned i = 0; i < 255; ++i) {
        uint32_t k = ImgTo565(palette[i]);
        // Entries that 565 cannot hold exactly are skipped, because their cell stands for a
        // slightly different colour and may belong to another entry.
        if (ImgFrom565(k) != palette[i])
            continue;
        EXPECT_EQ(palette[inv[k]], palette[i]) << i;
        EXPECT_LE(inv[k], i);
    }
    ImgPalFreeInverse(inv);

    // With all entries opaque none is more transparent than another, and the extra slot falls back
    // to the first entry, 0.
    for (uint32_t & p : palette)
        p |= 0xFF000000;
    EXPECT_FALSE(ImgPalHasAlpha(palette));
    inv = ImgPalBuildInverse(palette);
    EXPECT_EQ(inv[0x10000], 0);
    ImgPalFreeInverse(inv);
    // A single alpha just below 255 is enough for the palette to count as having alpha.
    palette[17] = 0xFE000000;
    EXPECT_TRUE(ImgPalHasAlpha(palette));

    // No entry of alpha 128 or more: each colour maps to its nearest entry.
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = 0x10000000 | (i * 0x010101);
    // Entry 40 becomes a second black, next to entry 0, and the one with the lowest alpha. It must
    // fill the transparent slot without replacing entry 0 as the match for black.
    palette[40] = 0x00000000;
    inv = ImgPalBuildInverse(palette);
    for (uint32_t k = 0; k < 0x10000; k += 13) {
        uint32_t c = ImgFrom565(k);
        // Searches the whole palette as the reference. The strict comparison keeps the lowest
        // index on a tie, which decides between entries 0 and 40.
        int best = -1, bestDist = 0;
        for (unsigned i = 0; i < 256; ++i) {
            int dr = (int)ImgR(palette[i]) - (int)ImgR(c), dg = (int)ImgG(palette[i]) - (int)ImgG(c), db = (int)ImgB(palette[i]) - (int)ImgB(c);
            int d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < bestDist) {
                best = (int)i;
                bestDist = d;
            }
        }
        ASSERT_EQ(inv[k], best) << k;
    }
    EXPECT_EQ(inv[0x10000], 40);
    ImgPalFreeInverse(inv);
    EXPECT_EQ(AssertionOf([] { ImgPalFreeInverse(nullptr); }), "inverse");
}

namespace {

// The colour depends on x, y and the level, so a blit from a shifted position or the wrong level
// produces different blocks. Alpha stays 255, so the DXT1 blocks made from it are opaque.
uint32_t SourcePixel (uint32_t level, uint32_t x, uint32_t y) {
    return ImgArgb(255, (x * 37 + level * 50) & 0xFF, (y * 23 + x * 5) & 0xFF, (level * 90 + y * 11) & 0xFF);
}

// The DXT1 block the encoder makes of source level pixels (x..x+3, y..y+3).
std::vector<uint8_t> EncodedFrom (uint32_t level, uint32_t x, uint32_t y) {
    // Texels come from the formula and not from the image in memory, so the expected block does
    // not depend on the blit's addressing. words has room for a 16-byte block, of which DXT1 uses
    // the first 8 bytes.
    uint32_t texels[16], words[4], count;
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = SourcePixel(level, x + t % 4, y + t / 4);
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, 0);
    std::vector<uint8_t> out(8);
    memcpy(out.data(), words, 8);
    return out;
}

// The block the DXT1 mip filter makes of the 2 x 2 blocks at (bx, by) of a
// level with the given pitch.
std::vector<uint8_t> MipFrom (const uint8_t * level, uint32_t pitch, uint32_t bx, uint32_t by) {
    std::vector<uint8_t> out(8);
    // The output is a one-block level directly below the four source blocks. The cast drops const
    // to fit the parameter type; it is the second entry that receives the result.
    void * levels[2] = { (void *)(level + by * pitch + bx * 8), out.data() };
    uint32_t pitches[2] = { pitch, 8 };
    Coord2u dims = { 8, 8 };
    // ImgBltRegenerateRect uses the same call, so comparisons with this helper test which blocks
    // are rebuilt and from where, not the filter itself.
    ImgMipGenerate(levels, GR_FORMAT_DXT1, &dims, pitches, 1, 2);
    return out;
}

std::vector<uint8_t> BlockAt (void ** bits, uint32_t level, uint32_t pitch, uint32_t bx, uint32_t by) {
    // A DXT1 block has 8 bytes and the pitch counts rows of blocks, so bx and by are block
    // positions.
    const uint8_t * p = (const uint8_t *)bits[level] + by * pitch + bx * 8;
    return std::vector<uint8_t>(p, p + 8);
}

} // namespace

TEST(ImgBltRect, ArgbIntoDxt1AtAnOffset) {
    void ** source = ImgMemAlloc(GR_FORMAT_ARGB8888, { 64, 64 }, 7, nullptr);
    for (uint32_t level = 0; level < 7; ++level) {
        uint32_t w = 64 >> level;
        for (uint32_t y = 0; y < w; ++y) {
            for (uint32_t x = 0; x < w; ++x)
                ImgWrite32((uint8_t *)source[level] + (y * w + x) * 4, SourcePixel(level, x, y));
        }
    }
    // The destination has eight levels but seven are blitted, so level 7 must keep its fill.
    void ** dest = ImgMemAlloc(GR_FORMAT_DXT1, { 128, 128 }, 8, nullptr);
    for (uint32_t level = 0; level < 8; ++level)
        MemSet(dest[level], 0x5A, ImgCalcFormatLevelSize(GR_FORMAT_DXT1, { 128, 128 }, level));
    uint32_t pitch[8];
    ImgBltCalcPitches(GR_FORMAT_DXT1, 128, 8, pitch);

    uint32_t passes = 0;
    // The rectangle starts one block in, at pixel 4. From level 1 on this is no longer a block
    // border: it lies at 1/2, 1/4 and then 1/8 of a block.
    ImgBltRect(dest, nullptr, GR_FORMAT_DXT1, { 4, 4 }, { 128, 128 }, nullptr, source, nullptr, GR_FORMAT_ARGB8888, { 0, 0, 64, 64 }, { 64, 64 }, nullptr, 7, 0, &passes);
    // DXT1 from ARGB 8888 has a direct blitter. Rebuilding margins does not add to the count.
    EXPECT_EQ(passes, 1u);
    const std::vector<uint8_t> untouched(8, 0x5A);

    // Level 0: blocks 1 to 16 from the source; block 0 and 17 untouched.
    EXPECT_EQ(BlockAt(dest, 0, pitch[0], 1, 1), EncodedFrom(0, 0, 0));
    // Block 16 is the sixteenth block of the rectangle, so it starts at source pixel 15 * 4 = 60.
    EXPECT_EQ(BlockAt(dest, 0, pitch[0], 16, 16), EncodedFrom(0, 60, 60));
    EXPECT_EQ(BlockAt(dest, 0, pitch[0], 0, 0), untouched);
    EXPECT_EQ(BlockAt(dest, 0, pitch[0], 17, 1), untouched);
    // Level 1 starts half a block in: blocks 1 to 7 from source pixel 2,
    // the margin blocks 0 and 8 rebuilt from level 0, block 9 untouched.
    EXPECT_EQ(BlockAt(dest, 1, pitch[1], 1, 1), EncodedFrom(1, 2, 2));
    // Six blocks after block 1, so the source position is 2 + 6 * 4 = 26.
    EXPECT_EQ(BlockAt(dest, 1, pitch[1], 7, 7), EncodedFrom(1, 26, 26));
    // Block (0, 3) comes from the 2 x 2 blocks starting at (0, 6) on level 0. Some of them lie
    // outside the rectangle and still hold the fill, which belongs in the result.
    EXPECT_EQ(BlockAt(dest, 1, pitch[1], 0, 3), MipFrom((uint8_t *)dest[0], pitch[0], 0, 6));
    EXPECT_EQ(BlockAt(dest, 1, pitch[1], 8, 3), MipFrom((uint8_t *)dest[0], pitch[0], 16, 6));
    EXPECT_EQ(BlockAt(dest, 1, pitch[1], 3, 0), MipFrom((uint8_t *)dest[0], pitch[0], 6, 0));
    EXPECT_EQ(BlockAt(dest, 1, pitch[1], 9, 3), untouched);
    // Level 2: blocks 1 to 3 from source pixel 3.
    EXPECT_EQ(BlockAt(dest, 2, pitch[2], 1, 1), EncodedFrom(2, 3, 3));
    // Two blocks after block 1, so the source position is 3 + 2 * 4 = 11.
    EXPECT_EQ(BlockAt(dest, 2, pitch[2], 3, 3), EncodedFrom(2, 11, 11));
    // Level 3 on: the tail rebuilds the whole rectangle from the level
    // above.
    EXPECT_EQ(BlockAt(dest, 3, pitch[3], 0, 0), MipFrom((uint8_t *)dest[2], pitch[2], 0, 0));
    // The far edge, rounded up at each level, goes 17, 9, 5, 3, so blocks 0 to 2 are rebuilt and
    // block 3 is not.
    EXPECT_EQ(BlockAt(dest, 3, pitch[3], 2, 2), MipFrom((uint8_t *)dest[2], pitch[2], 4, 4));
    EXPECT_EQ(BlockAt(dest, 3, pitch[3], 3, 3), untouched);
    EXPECT_NE(BlockAt(dest, 6, pitch[6], 0, 0), untouched);
    EXPECT_EQ(BlockAt(dest, 7, pitch[7], 0, 0), untouched);

    // A rectangle clipped to nothing is refused.
    EXPECT_EQ(AssertionOf([&] { ImgBltRect(dest, nullptr, GR_FORMAT_DXT1, { 128, 0 }, { 128, 128 }, nullptr, source, nullptr, GR_FORMAT_ARGB8888, { 0, 0, 64, 64 }, { 64, 64 }, nullptr, 7, 0, nullptr); }), "level");
    // The checks name the caller's rectangle and each format's block masks.
    EXPECT_EQ(AssertionOf([&] { ImgBltRect(dest, nullptr, GR_FORMAT_DXT1, { 0, 0 }, { 128, 128 }, nullptr, source, nullptr, GR_FORMAT_ARGB8888, { 65, 0, 66, 64 }, { 64, 64 }, nullptr, 1, 0, nullptr); }), "sourceRect.x0 <= sourceDims.x");
    // Position 2 is inside a 4 x 4 block, and a rectangle must start on a block border on level 0.
    // The expected texts are the conditions as written in ImgBltRect, so renaming its locals
    // breaks these checks.
    EXPECT_EQ(AssertionOf([&] { ImgBltRect(dest, nullptr, GR_FORMAT_DXT1, { 2, 0 }, { 128, 128 }, nullptr, source, nullptr, GR_FORMAT_ARGB8888, { 0, 0, 64, 64 }, { 64, 64 }, nullptr, 1, 0, nullptr); }), "!(destRect.x0 & destBlockMaskX)");
    // The roles are swapped so that the source is the block format; the destination, with 1 x 1
    // blocks, could start anywhere.
    EXPECT_EQ(AssertionOf([&] { ImgBltRect(source, nullptr, GR_FORMAT_ARGB8888, { 0, 0 }, { 64, 64 }, nullptr, dest, nullptr, GR_FORMAT_DXT1, { 0, 2, 64, 64 }, { 128, 128 }, nullptr, 1, 0, nullptr); }), "!(sourceRect.y0 & sourceBlockMaskY)");
    MemFree(dest);
    MemFree(source);
}

TEST(ImgBltRect, AlignedRectanglesBlitEveryLevelAndClipTheSource) {
    // A 64 x 64 rectangle at (64, 0) of a 256 x 256 image: every level is a
    // plain blit of the halved rectangle.
    void ** source = ImgMemAlloc(GR_FORMAT_A8, { 64, 64 }, 7, nullptr);
    void ** dest = ImgMemAlloc(GR_FORMAT_A8, { 256, 256 }, 7, nullptr);
    for (uint32_t level = 0; level < 7; ++level) {
        // Each level gets its own byte, so a value read back shows which source level it came
        // from.
        MemSet(source[level], 0x10 + level, ImgCalcFormatLevelSize(GR_FORMAT_A8, { 64, 64 }, level));
        MemSet(dest[level], 0, ImgCalcFormatLevelSize(GR_FORMAT_A8, { 256, 256 }, level));
    }
    // Position and size are both 64, and 64 halves evenly down to 1 over seven levels. No level
    // has a margin, so none has to be rebuilt.
    ImgBltRect(dest, nullptr, GR_FORMAT_A8, { 64, 0 }, { 256, 256 }, nullptr, source, nullptr, GR_FORMAT_A8, { 0, 0, 64, 64 }, { 64, 64 }, nullptr, 7, 0, nullptr);
    for (uint32_t level = 0; level < 7; ++level) {
        uint32_t w = 256 >> level, side = 64 >> level, x0 = 64 >> level;
        const uint8_t * p = (const uint8_t *)dest[level];
        EXPECT_EQ(p[x0], 0x10 + level) << level;
        // The last pixel of the rectangle. On level 6 the image is 4 wide, the rectangle is 1 x 1
        // at x = 1, and this is the same pixel as the first.
        EXPECT_EQ(p[(side - 1) * w + x0 + side - 1], 0x10 + level) << level;
        // The first pixel past the right edge, which must still hold the cleared 0.
        EXPECT_EQ(p[x0 + side], 0) << level;
        if (x0) {
            EXPECT_EQ(p[x0 - 1], 0) << level;
        }
    }
    // A source rectangle past the source is clipped to it: nothing beyond
    // the source image is read.
    MemSet(dest[0], 0, 256 * 256);
    // The rectangle asks for 168 x 168 pixels, but the source ends at 64, so 32 x 32 are left.
    // Pixel (31, 31) is the last one written.
    ImgBltRect(dest, nullptr, GR_FORMAT_A8, { 0, 0 }, { 256, 256 }, nullptr, source, nullptr, GR_FORMAT_A8, { 32, 32, 200, 200 }, { 64, 64 }, nullptr, 1, 0, nullptr);
    const uint8_t * p = (const uint8_t *)dest[0];
    EXPECT_EQ(p[31 * 256 + 31], 0x10);
    // One step past the clipped corner, diagonally and then to the right, the destination keeps
    // its 0.
    EXPECT_EQ(p[32 * 256 + 32], 0);
    EXPECT_EQ(p[31 * 256 + 32], 0);
    MemFree(dest);
    MemFree(source);
}
