/*
 * Checks the DXT block codec from two sides: decoding is compared with a small reference decoder
 * built here, and encoding is judged by hand-worked blocks, by PSNR floors on generated images and
 * by digests of its output. RefDecode combines RefPalette and RefInterp into 16 texels, and Pack
 * turns each one into the word the codec writes. Rand's seed is shared, so the values one test
 * draws depend on which tests ran before it in the process; PinnedBlock seeds itself from the
 * block number and stays clear of that. The comparison with DDS files needs a directory named by
 * ZQ_TEST_DIR and is skipped when no file is found there.
 */
#include "engine/gr/img/imglocal.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A decoder written from the block rules alone, to check the codec by.
struct RefRgba {
    // Plain ints, so that weighted sums such as 2 * 255 + 255 + 1 are not cut to 8 bits before the
    // division.
    int r, g, b, a;
};

// Expands both 565 endpoints by repeating their top bits at the bottom, so 31 becomes 255 and 16
// becomes 132. The order of the raw 16-bit values, not of the expanded colours, picks the form: c0
// > c1 gives two blends at thirds, while c0 <= c1 gives one midpoint and a transparent entry with
// the same colour.
void RefPalette (RefRgba p[4], const uint8_t * half) {
    unsigned c0 = half[0] | (half[1] << 8), c1 = half[2] | (half[3] << 8);
    auto expand = [] (unsigned c) {
        unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        return RefRgba{ (int)((r << 3) | (r >> 2)), (int)((g << 2) | (g >> 4)), (int)((b << 3) | (b >> 2)), 255 };
    };
    p[0] = expand(c0);
    p[1] = expand(c1);
    if (c0 > c1) {
        p[2] = { (2 * p[0].r + p[1].r + 1) / 3, (2 * p[0].g + p[1].g + 1) / 3, (2 * p[0].b + p[1].b + 1) / 3, 255 };
        p[3] = { (p[0].r + 2 * p[1].r + 1) / 3, (p[0].g + 2 * p[1].g + 1) / 3, (p[0].b + 2 * p[1].b + 1) / 3, 255 };
    } else {
        p[2] = { (p[0].r + p[1].r + 1) / 2, (p[0].g + p[1].g + 1) / 2, (p[0].b + p[1].b + 1) / 2, 255 };
        p[3] = p[2];
        p[3].a = 0;
    }
}

// Value of texel t in an interpolated half: two endpoint bytes, then 48 bits holding sixteen 3-bit
// indices. With e0 > e1 there are eight values in steps of a seventh; otherwise six in steps of a
// fifth, and indices 6 and 7 stand for exactly 0 and 255. Equal endpoints fall into the second
// form.
int RefInterp (const uint8_t * half, unsigned t) {
    int e0 = half[0], e1 = half[1];
    uint64_t bits = 0;
    // Going from byte 7 down to byte 2 leaves byte 2 lowest, so texel 0 sits in bits 0 to 2 and
    // texel 15 in bits 45 to 47.
    for (int i = 7; i >= 2; --i)
        bits = (bits << 8) | half[i];
    unsigned idx = (bits >> (3 * t)) & 7;
    if (idx == 0)
        return e0;
    if (idx == 1)
        return e1;
    if (e0 > e1)
        return ((8 - idx) * e0 + (idx - 1) * e1 + 3) / 7;
    if (idx == 6)
        return 0;
    if (idx == 7)
        return 255;
    return ((6 - idx) * e0 + (idx - 1) * e1 + 2) / 5;
}

// The texels as the conversions to other formats see them.
void RefDecode (RefRgba out[16], const uint8_t * block, uint32_t format) {
    // DXT1 has its colour half at the start, the others after eight bytes of alpha. The index
    // bytes are read below even for DXTA, whose result ignores them, so the caller's buffer must
    // have 16 readable bytes for that format too.
    const uint8_t * colorHalf = format == GR_FORMAT_DXT1 ? block : block + 8;
    RefRgba p[4];
    if (format != GR_FORMAT_DXTA)
        RefPalette(p, colorHalf);
    for (unsigned t = 0; t < 16; ++t) {
        // One byte per row with the leftmost texel in the low bits: texel 6 takes byte 5 of the
        // half, shifted right by 4.
        unsigned ci = (colorHalf[4 + t / 4] >> (2 * (t % 4))) & 3;
        RefRgba c = format == GR_FORMAT_DXTA ? RefRgba{ 255, 255, 255, 255 } : p[ci];
        switch (format) {
            case GR_FORMAT_DXT1:
                break;
            case GR_FORMAT_DXT2:
            case GR_FORMAT_DXT3:
                // Two texels share a byte, the even one in the low nibble. Times 17 maps 0..15
                // onto 0..255 exactly.
                c.a = 17 * ((block[t / 2] >> (4 * (t % 2))) & 15);
                break;
            case GR_FORMAT_DXT4:
            case GR_FORMAT_DXT5:
            case GR_FORMAT_DXTA:
                c.a = RefInterp(block, t);
                break;
            case GR_FORMAT_DXTL: {
                int l = RefInterp(block, t);
                // The interpolated value is a luminance that scales the colour, and the result is
                // opaque whatever the palette entry's alpha was.
                c = { (c.r * l + 128) / 255, (c.g * l + 128) / 255, (c.b * l + 128) / 255, 255 };
                break;
            }
            case GR_FORMAT_DXTN:
                // Red comes from the interpolated half and replaces the palette's red; green and
                // blue stay as the colour half gives them.
                c = { RefInterp(block, t), c.g, c.b, 255 };
                break;
        }
        // Undoes premultiplied colour with rounding: red 8 at alpha 17 gives (2040 + 8) / 17 =
        // 120. Alpha 0 is left out because it would divide by zero, and the cap at 255 handles a
        // stored colour brighter than its alpha allows.
        if ((format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT4) && c.a) {
            c.r = std::min(255, (c.r * 255 + c.a / 2) / c.a);
            c.g = std::min(255, (c.g * 255 + c.a / 2) / c.a);
            c.b = std::min(255, (c.b * 255 + c.a / 2) / c.a);
        }
        out[t] = c;
    }
}

uint32_t Pack (const RefRgba & c) {
    return ImgArgb(c.a, c.r, c.g, c.b);
}

uint32_t s_seed = 12345;
// Linear congruential generator with a fixed start, so a full run repeats exactly. The low bits of
// such a generator have short cycles and are shifted out, which leaves 24 usable bits.
uint32_t Rand () {
    s_seed = s_seed * 1664525 + 1013904223;
    return s_seed >> 8;
}

// Peak signal-to-noise ratio in dB over the colour bytes, plus alpha when asked; b must be at
// least as long as a. An error of 1 in every channel gives about 48.1. Identical images return 99,
// since the formula would divide by zero.
double Psnr (const std::vector<uint32_t> & a, const std::vector<uint32_t> & b, bool withAlpha) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (unsigned shift = 0; shift < (withAlpha ? 32u : 24u); shift += 8) {
            double d = (double)((a[i] >> shift) & 0xFF) - (double)((b[i] >> shift) & 0xFF);
            sum += d * d;
            ++n;
        }
    }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * n / sum);
}

// Encodes the ARGB image into a block buffer sized for the format, then decodes that buffer into a
// fresh image. ImgBlt takes the destination first and both sides as pointers to a pointer, hence
// the local variables.
std::vector<uint32_t> RoundTrip (const std::vector<uint32_t> & image, Coord2u dims, uint32_t format) {
    std::vector<uint8_t> blocks(ImgCalcFormatLevelSize(format, dims, 0));
    std::vector<uint32_t> back(image.size());
    void * b = blocks.data();
    const void * s = image.data();
    ImgBlt(&b, nullptr, format, nullptr, &s, nullptr, GR_FORMAT_ARGB8888, nullptr, dims, 1, 0, nullptr);
    void * d = back.data();
    const void * bs = blocks.data();
    ImgBlt(&d, nullptr, GR_FORMAT_ARGB8888, nullptr, &bs, nullptr, format, nullptr, dims, 1, 0, nullptr);
    return back;
}

} // namespace

TEST(ImgDxt, DecoderMatchesTheBlockRules) {
    static const uint32_t s_formats[] = { GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL, GR_FORMAT_DXTN };
    for (uint32_t format : s_formats) {
        SCOPED_TRACE(format);
        uint32_t bytes = ImgDxtKindOf(format).blockBytes;
        for (unsigned n = 0; n < 3000; ++n) {
            uint8_t block[16];
            for (uint8_t & b : block)
                b = (uint8_t)Rand();
            // Every fourth block with equal or swapped endpoints, to reach
            // the three-colour and six-value forms often.
            if (n % 4 == 1) {
                // In a block with a colour half, bytes - 8 is where that half starts, so this
                // copies colour0 over colour1. Random endpoints would almost never be equal, and
                // equality is the boundary that must fall into the three-colour form.
                block[bytes - 6] = block[bytes - 8];
                block[bytes - 5] = block[bytes - 7];
            }
            uint32_t texels[16];
            ImgDxtDecodeFormat(texels, block, format);
            RefRgba ref[16];
            RefDecode(ref, block, format);
            for (unsigned t = 0; t < 16; ++t)
                ASSERT_EQ(texels[t], Pack(ref[t])) << "block " << n << " texel " << t;
        }
    }
}

TEST(ImgDxt, DecodeVectors) {
    // colour0 == colour1: three colours; index 3 is the midpoint with alpha 0.
    const uint8_t same[8] = { 0x1F, 0xF8, 0x1F, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF };
    uint32_t t[16];
    ImgDxtDecodeBlock(t, same, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
    EXPECT_EQ(t[0], 0x00FF00FFu);
    // Interpolated 255, 0 with all indices 7: 36; 0, 255: 255.
    uint8_t interp[8] = { 255, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    ImgDxtDecodeInterpAlpha(t, interp);
    EXPECT_EQ(ImgA(t[5]), 36u);
    interp[0] = 0;
    interp[1] = 255;
    ImgDxtDecodeInterpAlpha(t, interp);
    EXPECT_EQ(ImgA(t[5]), 255u);
    // DXT2: alpha 17 and red 8 un-premultiply to 120.
    uint8_t dxt2[16] = { 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00, 0x08, 0x00, 0x08, 0, 0, 0, 0 };
    ImgDxtDecodeBlock(t, dxt2, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PREMULTIPLIED);
    // 2040 / 17 is 120 with no remainder, so the rounding term is 0 and both expectations agree.
    EXPECT_EQ(ImgR(t[0]), 8u * 255 / 17 + (8u * 255 % 17 >= 9 ? 1 : 0));
    EXPECT_EQ(ImgR(t[0]), 120u);
    // DXTL: L 128 and a channel of 255 give 128.
    uint8_t dxtl[16] = { 128, 128, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };
    ImgDxtDecodeBlock(t, dxtl, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
    EXPECT_EQ(t[0], 0xFF800000u);
    // The message is compared word for word and includes the name of the codec's switch variable,
    // so renaming that variable means updating this line.
    EXPECT_EQ(AssertionOf([&] { ImgDxtDecodeBlock(t, dxtl, 0, 0); }), "No valid case for switch variable 'alphaEnc'");
}

TEST(ImgDxt, EncoderEdgeCases) {
    uint32_t texels[16], words[4], count;
    // 16 identical opaque texels: the endpoints are pulled apart, in
    // four-colour order.
    for (uint32_t colour : { 0xFF808080u, 0xFFFFFFFFu, 0xFF000000u, 0xFF123456u }) {
        SCOPED_TRACE(colour);
        for (uint32_t & x : texels)
            x = colour;
        ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        ASSERT_EQ(count, 2u);
        // The first word holds colour0 in its low half and colour1 in its high half; the second
        // holds the sixteen 2-bit indices, texel 0 lowest.
        uint16_t c0 = (uint16_t)words[0], c1 = (uint16_t)(words[0] >> 16);
        EXPECT_GT(c0, c1);
        uint32_t palette[4];
        ImgDxtColorPalette(palette, c0, c1);
        for (unsigned t = 0; t < 16; ++t)
            EXPECT_EQ((words[1] >> (2 * t)) & 3, (words[1] & 3));
    }
    // Some texels below alpha 128: three-colour form with those at index 3.
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = t < 3 ? 0x7F00FF00 : 0xFF000000 | (t * 0x101010);
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
    EXPECT_LE((uint16_t)words[0], (uint16_t)(words[0] >> 16));
    // Checked in both directions: a transparent texel needs index 3, and an opaque one must avoid
    // it, as it would decode with alpha 0.
    for (unsigned t = 0; t < 16; ++t)
        EXPECT_EQ(((words[1] >> (2 * t)) & 3) == 3, t < 3) << t;
    // All below 128: endpoints d - 1 and d from texel 0, indices all 3.
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = t ? 0x10FFFFFF : 0x00FF0000;
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
    // Texel 0 is pure red, d = 0xF800, although its alpha is 0. Storing d - 1 first keeps colour0
    // below colour1, which index 3 needs to mean transparent.
    EXPECT_EQ(words[0], 0xF7FFu | (0xF800u << 16));
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    for (uint32_t & x : texels)
        x = 0;
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
    // With d = 0 there is no d - 1, so the pair becomes 0 and 1, still in ascending order.
    EXPECT_EQ(words[0], 0x00010000u);

    // Interpolated alpha {0, 255, 100..110}: six values from 100 to 110.
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = (t == 0 ? 0u : t == 1 ? 255u
                                          : 100 + (t - 2) % 11)
            << 24;
    uint32_t half[2];
    ImgDxtEncodeInterpAlpha(half, texels);
    // The first endpoint is the smaller one, which selects the six-value form. 0 and 255 then cost
    // no range, and the palette 100, 102, 104, 106, 108, 110 puts each remaining texel within 1.
    EXPECT_EQ(half[0] & 0xFFFF, 100u | (110u << 8));
    uint32_t back[16] = {};
    ImgDxtDecodeInterpAlpha(back, half);
    EXPECT_EQ(ImgA(back[0]), 0u);
    EXPECT_EQ(ImgA(back[1]), 255u);
    for (unsigned t = 2; t < 16; ++t)
        EXPECT_LE(std::abs((int)ImgA(back[t]) - (int)ImgA(texels[t])), 1) << t;
    // Spread evenly: eight values from 255 to 0.
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = (t * 17) << 24;
    ImgDxtEncodeInterpAlpha(half, texels);
    // Low byte 255 and next byte 0: the larger endpoint comes first, which selects the eight-value
    // form.
    EXPECT_EQ(half[0] & 0xFFFF, 255u);

    // DXTL (100, 50, 0): alpha 100, colour (255, 128, 0) before quantising.
    for (uint32_t & x : texels)
        x = 0xFF643200;
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
    EXPECT_EQ(count, 4u);
    // The encoder rewrites the caller's texels in this mode: the largest channel moves to alpha
    // and the colour is scaled up by it, 50 * 255 / 100 rounding to 128. Code that needs the
    // source afterwards has to keep a copy.
    EXPECT_EQ(ImgA(texels[0]), 100u);
    EXPECT_EQ(texels[0] & 0xFFFFFF, 0xFF8000u);
    uint32_t dec[16];
    ImgDxtDecodeBlock(dec, words, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
    EXPECT_LE(std::abs((int)ImgR(dec[0]) - 100), 2);
    // The slack covers 565 rounding: green 128 stored as 32 of 63 expands to 130, and 130 scaled
    // by 100 / 255 comes back as 51.
    EXPECT_LE(std::abs((int)ImgG(dec[0]) - 50), 2);

    // DXTA writes the alpha half alone.
    ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NONE);
    EXPECT_EQ(count, 2u);
}

TEST(ImgDxt, SolidBlocks) {
    uint8_t half[8];
    // In the four-colour form white is colour0 itself with all indices 0, and colour1 is one lower
    // just to keep the order. The three-colour form below uses index 2 throughout (0xAAAAAAAA),
    // the midpoint of two equal endpoints.
    ImgDxtSolidColorBlock(half, 0xFFFFFF, false);
    EXPECT_EQ(ImgRead16(half), 0xFFFFu);
    EXPECT_EQ(ImgRead16(half + 2), 0xFFFEu);
    EXPECT_EQ(ImgRead32(half + 4), 0u);
    ImgDxtSolidColorBlock(half, 0xFFFFFF, true);
    EXPECT_EQ(ImgRead16(half), 0xFFFFu);
    EXPECT_EQ(ImgRead16(half + 2), 0xFFFFu);
    EXPECT_EQ(ImgRead32(half + 4), 0xAAAAAAAAu);
    // Any colour decodes close to itself, in the form asked for.
    for (unsigned n = 0; n < 2000; ++n) {
        uint32_t c = Rand() & 0xFFFFFF;
        bool three = n & 1;
        ImgDxtSolidColorBlock(half, c, three);
        uint32_t t[16];
        ImgDxtDecodeBlock(t, half, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        // Also shows that the three-colour form avoids index 3, which would decode with alpha 0.
        ASSERT_EQ(ImgA(t[0]), 255u);
        if (!three) {
            ASSERT_GT(ImgRead16(half), ImgRead16(half + 2)) << std::hex << c;
        }
        // Neighbouring 5-bit levels expand to values 8 or 9 apart, so the nearest level alone can
        // be 4 away.
        for (unsigned shift = 0; shift < 24; shift += 8)
            ASSERT_LE(std::abs((int)((t[0] >> shift) & 0xFF) - (int)((c >> shift) & 0xFF)), 5) << std::hex << c;
    }
    ImgDxtSolidAlphaBlock(half, 0x80);
    EXPECT_EQ(half[0], 0x80);
    EXPECT_EQ(half[1], 0x80);
    // Equal endpoints select the six-value form, where index 0 still means the first endpoint.
    EXPECT_EQ(ImgDxtInterpIndices(half), 0u);
    EXPECT_EQ(AssertionOf([&] { ImgDxtSolidAlphaBlock(half, 0x100); }), "alpha <= 0xff");
}

TEST(ImgDxt, RefinementNeverLeavesTheEndpointsEqual) {
    // On this opaque block a refinement move makes the two endpoints equal,
    // which no order can match to the four-colour form; the move is skipped
    // instead of reaching the order check.
    uint32_t texels[16] = {
        0xFFEBDBE4,
        0xFF29F90C,
        0xFF051FF9,
        0xFFE7017E,
        0xFF61C0EA,
        0xFF89D45F,
        0xFF1A8763,
        0xFFE90F55,
        0xFFC11361,
        0xFFD4571E,
        0xFF973E7E,
        0xFF4D4CB9,
        0xFF9A503C,
        0xFFA25B65,
        0xFFF43C63,
        0xFF8F1FB1,
    };
    uint32_t words[4], count;
    // An empty string means that no assertion fired during the call.
    EXPECT_EQ(AssertionOf([&] { ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN); }), "");
    EXPECT_GT((uint16_t)words[0], (uint16_t)(words[0] >> 16));

    // Noise blocks, some with transparent texels: the form always matches.
    for (unsigned n = 0; n < 5000; ++n) {
        bool transparent = false;
        for (unsigned t = 0; t < 16; ++t) {
            // Only every third block may get transparent texels, each with a chance of one in
            // five. The second draw is skipped for the other blocks, so changing this condition
            // shifts the random sequence that follows.
            uint32_t a = (n % 3 == 0 && Rand() % 5 == 0) ? 0 : 255;
            transparent = transparent || a < 128;
            texels[t] = (Rand() & 0xFFFFFF) | (a << 24);
        }
        ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        // One transparent texel is enough to require colour0 <= colour1; a fully opaque block must
        // have colour0 strictly greater.
        ASSERT_EQ((uint16_t)words[0] > (uint16_t)(words[0] >> 16), !transparent) << n;
    }
}

TEST(ImgDxt, QualityOnGeneratedImages) {
    const Coord2u dims = { 64, 64 };
    std::vector<uint32_t> gradient(64 * 64), noise(64 * 64), alpha(64 * 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            gradient[y * 64 + x] = ImgArgb(255, x * 4, y * 4, 255 - (x + y) * 2);
            noise[y * 64 + x] = 0xFF000000 | (Rand() & 0xFFFFFF);
            // Alpha passes 255 near the right edge and wraps to 0, so some blocks hold a sharp
            // step besides the smooth ramp.
            alpha[y * 64 + x] = ImgArgb((x * 4 + y) & 0xFF, 200 - y, 40 + x, 90);
        }
    }
    struct Case {
        const char * name;
        const std::vector<uint32_t> * image;
        uint32_t format;
        // Counting an opaque alpha channel that is reproduced exactly adds a quarter of error-free
        // samples and lifts the result by about 1.25 dB, so floors with and without alpha are not
        // comparable.
        bool withAlpha;
        // Lowest accepted PSNR in dB. Noise has a low floor because sixteen unrelated colours must
        // share four palette entries on one line.
        double floor;
    };
    const Case cases[] = {
        { "gradient dxt1", &gradient, GR_FORMAT_DXT1, false, 35 },
        { "gradient dxt5", &gradient, GR_FORMAT_DXT5, true, 36 },
        { "noise dxt1", &noise, GR_FORMAT_DXT1, false, 12 },
        { "noise dxt5", &noise, GR_FORMAT_DXT5, false, 12 },
        { "alpha dxt5", &alpha, GR_FORMAT_DXT5, true, 39 },
        { "alpha dxt3", &alpha, GR_FORMAT_DXT3, true, 36 },
    };
    for (const Case & c : cases) {
        double psnr = Psnr(*c.image, RoundTrip(*c.image, dims, c.format), c.withAlpha);
        EXPECT_GE(psnr, c.floor) << c.name;
        printf("%s: %.2f dB\n", c.name, psnr);
    }
}

namespace {

// Directory of the DDS samples, or an empty string if the variable is unset. An absolute Unix path
// gets the Z: prefix, the drive under which Wine normally shows the root of the host's file
// system.
std::string TestDir () {
    const char * dir = getenv("ZQ_TEST_DIR");
    if (!dir)
        return "";
    std::string path = dir;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    return path;
}

// A file that can't be opened gives an empty vector, the same as an empty file, and the caller
// passes over both.
std::vector<uint8_t> ReadAll (const std::string & path) {
    std::vector<uint8_t> data;
    FILE * f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

} // namespace

TEST(ImgDxt, DecodesBlocksOfAnotherWriterAsItsDecoderDoes) {
    std::string dir = TestDir();
    static const char * const s_names[] = { "gradient", "noise", "alpha", "cutout", "plasma" };
    static const char * const s_kinds[] = { "dxt1", "dxt3", "dxt5" };
    unsigned files = 0;
    for (const char * name : s_names) {
        for (const char * kind : s_kinds) {
            std::string base = dir + "/" + name + "-" + kind;
            std::vector<uint8_t> dds = ReadAll(base + ".dds"), rgba = ReadAll(base + ".rgba");
            // A DDS file starts with 128 bytes of magic and header, so this check also covers the
            // fixed offsets read below.
            if (dds.size() < 128 || rgba.empty())
                continue;
            SCOPED_TRACE(base);
            ++files;
            uint32_t h = ImgRead32(&dds[12]), w = ImgRead32(&dds[16]);
            uint32_t fourcc = ImgRead32(&dds[84]);
            // The codes are the letters DXT1 and DXT3 read as little-endian words; any other code
            // is taken as DXT5.
            uint32_t format = fourcc == 0x31545844 ? GR_FORMAT_DXT1 : fourcc == 0x33545844 ? GR_FORMAT_DXT3
                                                                                           : GR_FORMAT_DXT5;
            uint32_t bb = ImgDxtKindOf(format).blockBytes;
            ASSERT_EQ(rgba.size(), (size_t)w * h * 4);
            // Blocks are addressed with a stride of w / 4 per row, which matches the file's layout
            // when the width is a multiple of 4.
            ASSERT_GE(dds.size(), 128 + (size_t)(w / 4) * (h / 4) * bb);
            unsigned compared = 0;
            for (uint32_t by = 0; by < h / 4; ++by) {
                for (uint32_t bx = 0; bx < w / 4; ++bx) {
                    const uint8_t * block = &dds[128 + (by * (w / 4) + bx) * bb];
                    uint32_t texels[16];
                    ImgDxtDecodeFormat(texels, block, format);
                    // Three-colour colour halves under an alpha half decode
                    // by the system's rule, which the other decoder may not
                    // share: those blocks are checked against the rules.
                    bool ownRule = format != GR_FORMAT_DXT1 && ImgRead16(block + 8) <= ImgRead16(block + 10);
                    RefRgba ref[16];
                    RefDecode(ref, block, format);
                    for (unsigned t = 0; t < 16; ++t) {
                        // Finds the texel in the row-ordered RGBA image. With w = 64, bx = 2, by =
                        // 1 and t = 6 it is row 5, column 10, byte (5 * 64 + 10) * 4 = 1320.
                        const uint8_t * p = &rgba[((by * 4 + t / 4) * w + bx * 4 + t % 4) * 4];
                        if (ownRule) {
                            ASSERT_EQ(texels[t], Pack(ref[t]));
                            continue;
                        }
                        int a = (int)ImgA(texels[t]);
                        // Decoders may round the blended values differently, so a difference of 1
                        // is accepted.
                        ASSERT_LE(std::abs(a - p[3]), 1) << bx << "," << by << " texel " << t;
                        // Colour under alpha 0 is invisible and two decoders may fill it
                        // differently, so it is neither compared nor counted.
                        if (a == 0)
                            continue;
                        ASSERT_LE(std::abs((int)ImgR(texels[t]) - p[0]), 1) << bx << "," << by << " texel " << t;
                        ASSERT_LE(std::abs((int)ImgG(texels[t]) - p[1]), 1) << bx << "," << by << " texel " << t;
                        ASSERT_LE(std::abs((int)ImgB(texels[t]) - p[2]), 1) << bx << "," << by << " texel " << t;
                        ++compared;
                    }
                }
            }
            // Without this, a file whose texels were all transparent or under the separate rule
            // would pass with no colour compared.
            EXPECT_GT(compared, 0u);
        }
    }
    if (!files)
        GTEST_SKIP() << "no DDS files of ImageMagick in ZQ_TEST_DIR";
}

namespace {

// Blocks of many kinds from a fixed generator: noise, smooth ramps with a
// little noise, two-colour blocks, flat blocks, and alpha that is opaque,
// binary, ramped or noisy.
void PinnedBlock (uint32_t texels[16], unsigned n) {
    // The seed depends on n alone, so a block comes out the same in any order and on each pass.
    // The number and order of the draws below are part of the pinned data: one draw more or less
    // changes the blocks and with them the digests.
    uint32_t seed = 0x9E3779B9u * (n + 1);
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    const uint32_t base = next() & 0xFFFFFF, other = next() & 0xFFFFFF;
    for (unsigned t = 0; t < 16; ++t) {
        uint32_t rgb;
        switch (n % 5) {
            case 0:
                rgb = next() & 0xFFFFFF;
                break;
            case 1: {
                // k runs from 0 to 6 along the diagonal. The channels wrap at 256, so a ramp may
                // contain a jump.
                const uint32_t k = (t & 3) + (t >> 2), j = next() & 7;
                rgb = ImgArgb(0, (ImgR(base) + 9 * k + j) & 0xFF, (ImgG(base) + 5 * k) & 0xFF, (ImgB(base) + 255 - 7 * k + j) & 0xFF) & 0xFFFFFF;
                break;
            }
            case 2:
                rgb = next() & 1 ? base : other;
                break;
            case 3:
                rgb = base;
                break;
            default:
                rgb = (base & 0xF0F0F0) | (next() & 0x0F0F0F);
                break;
        }
        uint32_t a;
        // n / 5 moves on after a full round of colour kinds, so each of the 20 pairs of colour and
        // alpha kind comes up once in 20 blocks, 200 times in 4000.
        switch ((n / 5) % 4) {
            case 0:
                a = 255;
                break;
            case 1:
                // Either opaque or below 128, so the texels fall clearly on both sides of the
                // 1-bit alpha threshold.
                a = next() & 1 ? 255 : next() & 0x7F;
                break;
            case 2:
                a = (t * 17) & 0xFF;
                break;
            default:
                a = next() & 0xFF;
                break;
        }
        texels[t] = (a << 24) | rgb;
    }
}

} // namespace

TEST(ImgDxt, EncoderOutputIsPinned) {
    // The encoder's choices are part of the format's contract with stored
    // textures: a digest of the blocks it makes for 4000 generated blocks of
    // every kind, recorded from the reference build.
    struct Case {
        const char * name;
        uint32_t alphaEnc, colorMode;
        uint32_t digest;
    };
    const Case cases[] = {
        { "DXT1", IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN, 0x23A2A70Eu },
        { "DXT2", IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PREMULTIPLIED, 0x059DA5E3u },
        { "DXT3", IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN, 0x07F13284u },
        { "DXT4", IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PREMULTIPLIED, 0x0012C485u },
        { "DXT5", IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN, 0xF35A9BC6u },
        { "DXTL", IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE, 0xD6A1A477u },
        { "DXTA", IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NONE, 0x46AD4D69u },
        { "colour only", IMG_DXT_ALPHA_NONE, IMG_DXT_COLOR_PLAIN, 0x76DABED2u },
    };
    // The vector evaluation, where the processor has it, and the plain one.
    const bool vector = ImgDxtSetVectorEvaluation(false);
    // Both evaluations are held to the same digests, so they must agree bit for bit, not just in
    // quality.
    for (const bool on : { true, false })
        for (const Case & c : cases) {
            ImgDxtSetVectorEvaluation(on);
            // 32-bit FNV-1a over the words the encoder reports in count, low byte first, so the
            // digest doesn't depend on the machine's byte order.
            uint32_t digest = 2166136261u;
            for (unsigned n = 0; n < 4000; ++n) {
                uint32_t texels[16], words[4] = {}, count = 0;
                // Built afresh for each call, since the encoder may rewrite the texels it is
                // given.
                PinnedBlock(texels, n);
                if (c.alphaEnc == IMG_DXT_ALPHA_NONE)
                    for (uint32_t & x : texels)
                        x |= 0xFF000000;
                ImgDxtEncodeBlock(words, &count, texels, c.alphaEnc, c.colorMode);
                for (unsigned i = 0; i < count; ++i)
                    for (unsigned b = 0; b < 32; b += 8)
                        digest = (digest ^ ((words[i] >> b) & 0xFF)) * 16777619u;
            }
            // Prints the digest actually found in hex, in the form the table above uses.
            EXPECT_EQ(digest, c.digest) << c.name << (on ? " (vector)" : " (plain)") << ": 0x" << std::hex << digest;
        }
    ImgDxtSetVectorEvaluation(vector);
}
