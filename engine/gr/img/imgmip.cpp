// Mip-map generation: the filter registry, the packed pixel filters and the
// block filters (decode, average, encode one destination block at a time).
#include "engine/gr/img/imglocal.h"

namespace {

THash<ImgMipFilter> & MipFilters () {
    static THash<ImgMipFilter> s_mipFilters;
    return s_mipFilters;
}

} // namespace

ImgMipFilter::ImgMipFilter(uint32_t format_)
    : format(format_) {
    ImgRegistryAdd(MipFilters(), this, m_link, format);
}

ImgMipFilter::~ImgMipFilter() {
    MipFilters().HashRemove(this);
}

const ImgMipFilter * ImgMipFilterFind (uint32_t format) {
    return MipFilters().HashFind(format);
}

void ImgMipGenerate (void * const levels[], uint32_t format, const Coord2u * dims, const uint32_t * pitches, uint32_t levelsProvided, uint32_t levelsRequested) {
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(levelsProvided);
    ASSERT(levelsProvided <= levelsRequested);
    const ImgMipFilter * shrink = ImgMipFilterFind(format);
    if (!shrink) {
        ErrAssertFailed("shrink", __FILE__, __LINE__);
        return;
    }
    uint32_t shift = levelsProvided - 1;
    Coord2u prevDims = { shift < 32 ? dims->x >> shift : 0, shift < 32 ? dims->y >> shift : 0 };
    if (!prevDims.x)
        prevDims.x = 1;
    if (!prevDims.y)
        prevDims.y = 1;
    uint32_t prevPitch = pitches ? pitches[levelsProvided - 1] : 0;
    for (uint32_t level = levelsProvided; level < levelsRequested; ++level) {
        ASSERT((prevDims.x == 1) || !(prevDims.x & 1));
        ASSERT((prevDims.y == 1) || !(prevDims.y & 1));
        Coord2u nextDims = { prevDims.x >> 1 ? prevDims.x >> 1 : 1, prevDims.y >> 1 ? prevDims.y >> 1 : 1 };
        uint32_t pitch = pitches ? pitches[level] : 0;
        if (nextDims.x < prevDims.x) {
            if (nextDims.y < prevDims.y)
                shrink->ShrinkXY(levels[level], pitch, &nextDims, levels[level - 1], prevPitch);
            else
                shrink->ShrinkX(levels[level], pitch, &nextDims, levels[level - 1], prevPitch);
        } else {
            ASSERT(prevDims.y > nextDims.y);
            shrink->ShrinkY(levels[level], pitch, &nextDims, levels[level - 1], prevPitch);
        }
        prevDims = nextDims;
        prevPitch = pitch;
    }
}

//============================================================================
// Pixel rules
//============================================================================

namespace {

enum Rule {
    RULE_PLAIN,
    RULE_WEIGHTED,
    RULE_ONE_BIT,
};

// Up to three colour channels and an alpha per pixel.
struct Px {
    uint32_t c[3];
    uint32_t a;
};

// n pixels (2 or 4) of nc colour channels combined by the rule.
Px Combine (const Px * p, unsigned n, unsigned nc, Rule rule) {
    Px out = {};
    bool equal = true;
    for (unsigned i = 1; i < n; ++i)
        equal = equal && p[i].a == p[0].a;
    if (rule == RULE_PLAIN || equal) {
        for (unsigned k = 0; k < nc; ++k) {
            uint32_t sum = 0;
            for (unsigned i = 0; i < n; ++i)
                sum += p[i].c[k];
            out.c[k] = (sum + n / 2) / n;
        }
        if (rule == RULE_PLAIN) {
            uint32_t sum = 0;
            for (unsigned i = 0; i < n; ++i)
                sum += p[i].a;
            out.a = (sum + n / 2) / n;
        } else {
            out.a = p[0].a;
        }
        return out;
    }
    if (rule == RULE_WEIGHTED) {
        uint32_t s = 0;
        for (unsigned i = 0; i < n; ++i)
            s += p[i].a;
        ASSERT(s);
        for (unsigned k = 0; k < nc; ++k) {
            uint32_t sum = 0;
            for (unsigned i = 0; i < n; ++i)
                sum += p[i].c[k] * p[i].a;
            out.c[k] = sum / s;
        }
        out.a = s / n;
        return out;
    }
    // One-bit alpha with differing bits.
    if (n == 2)
        return p[0].a ? p[0] : p[1];
    unsigned t = 0;
    uint32_t sums[3] = {};
    for (unsigned i = 0; i < n; ++i) {
        if (!p[i].a)
            continue;
        ++t;
        for (unsigned k = 0; k < nc; ++k)
            sums[k] += p[i].c[k];
    }
    for (unsigned k = 0; k < nc; ++k)
        out.c[k] = sums[k] / t;
    out.a = t >= 2 ? p[0].a | p[1].a | p[2].a | p[3].a : 0;
    return out;
}

Px FromArgb (uint32_t v) {
    return { { ImgB(v), ImgG(v), ImgR(v) }, ImgA(v) };
}

uint32_t ToArgb (const Px & p) {
    return ImgArgb(p.a, p.c[2], p.c[1], p.c[0]);
}

} // namespace

uint32_t ImgMipAverage2 (uint32_t p, uint32_t q) {
    Px px[2] = { FromArgb(p), FromArgb(q) };
    return ToArgb(Combine(px, 2, 3, RULE_WEIGHTED));
}

uint32_t ImgMipAverage4 (uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    Px px[4] = { FromArgb(p), FromArgb(q), FromArgb(r), FromArgb(s) };
    return ToArgb(Combine(px, 4, 3, RULE_WEIGHTED));
}

uint32_t ImgUnpremultiply (uint32_t texel) {
    uint32_t a = ImgA(texel);
    if (!a)
        return texel;
    uint32_t ch[3] = { ImgR(texel), ImgG(texel), ImgB(texel) };
    for (uint32_t & c : ch) {
        c = c * 255 / a;
        if (c > 255)
            c = 255;
    }
    return ImgArgb(a, ch[0], ch[1], ch[2]);
}

//============================================================================
// Packed pixel filters
//============================================================================

namespace {

// A packed layout: bytes per pixel, colour channels as (shift, width), the
// alpha field (width 0: none) and the rule.
struct Layout {
    unsigned bytes;
    unsigned nc;
    unsigned shift[3];
    unsigned width[3];
    unsigned alphaShift;
    unsigned alphaWidth;
    Rule rule;
};

uint32_t ReadPacked (const uint8_t * p, unsigned bytes) {
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void WritePacked (uint8_t * p, unsigned bytes, uint32_t v) {
    for (unsigned i = 0; i < bytes; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

Px Unpack (uint32_t v, const Layout & l) {
    Px p = {};
    for (unsigned k = 0; k < l.nc; ++k)
        p.c[k] = (v >> l.shift[k]) & ((1u << l.width[k]) - 1);
    p.a = l.alphaWidth ? (v >> l.alphaShift) & ((1u << l.alphaWidth) - 1) : 0;
    return p;
}

uint32_t Pack (const Px & p, const Layout & l) {
    uint32_t v = 0;
    for (unsigned k = 0; k < l.nc; ++k)
        v |= p.c[k] << l.shift[k];
    if (l.alphaWidth)
        v |= p.a << l.alphaShift;
    return v;
}

class PackedFilter : public ImgMipFilter {
public:
    PackedFilter(uint32_t format, const Layout & layout)
        : ImgMipFilter(format), m_layout(layout) {}

    void ShrinkXY (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const override { Shrink(dest, destPitch, destDims, source, sourcePitch, 2, 2); }
    void ShrinkX (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const override { Shrink(dest, destPitch, destDims, source, sourcePitch, 2, 1); }
    void ShrinkY (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const override { Shrink(dest, destPitch, destDims, source, sourcePitch, 1, 2); }

private:
    // Each destination pixel from a box of sx by sy source pixels.
    void Shrink (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch, unsigned sx, unsigned sy) const {
        const Layout & l = m_layout;
        unsigned b = l.bytes;
        if (!destPitch)
            destPitch = destDims->x * b;
        if (!sourcePitch)
            sourcePitch = sx * destDims->x * b;
        for (uint32_t y = 0; y < destDims->y; ++y) {
            uint8_t * d = (uint8_t *)dest + y * destPitch;
            const uint8_t * s0 = (const uint8_t *)source + sy * y * sourcePitch;
            const uint8_t * s1 = s0 + (sy == 2 ? sourcePitch : 0);
            for (uint32_t x = 0; x < destDims->x; ++x) {
                Px px[4];
                unsigned n;
                if (sx == 2 && sy == 2) {
                    px[0] = Unpack(ReadPacked(s0 + 2 * x * b, b), l);
                    px[1] = Unpack(ReadPacked(s0 + (2 * x + 1) * b, b), l);
                    px[2] = Unpack(ReadPacked(s1 + 2 * x * b, b), l);
                    px[3] = Unpack(ReadPacked(s1 + (2 * x + 1) * b, b), l);
                    n = 4;
                } else if (sx == 2) {
                    px[0] = Unpack(ReadPacked(s0 + 2 * x * b, b), l);
                    px[1] = Unpack(ReadPacked(s0 + (2 * x + 1) * b, b), l);
                    n = 2;
                } else {
                    px[0] = Unpack(ReadPacked(s0 + x * b, b), l);
                    px[1] = Unpack(ReadPacked(s1 + x * b, b), l);
                    n = 2;
                }
                WritePacked(d + x * b, b, Pack(Combine(px, n, l.nc, l.rule), l));
            }
        }
    }

    Layout m_layout;
};

constexpr Layout LAYOUT_8888 = { 4, 3, { 0, 8, 16 }, { 8, 8, 8 }, 24, 8, RULE_WEIGHTED };
constexpr Layout LAYOUT_4444 = { 2, 3, { 0, 4, 8 }, { 4, 4, 4 }, 12, 4, RULE_WEIGHTED };
constexpr Layout LAYOUT_1555 = { 2, 3, { 0, 5, 10 }, { 5, 5, 5 }, 15, 1, RULE_ONE_BIT };
constexpr Layout LAYOUT_888 = { 3, 3, { 0, 8, 16 }, { 8, 8, 8 }, 0, 0, RULE_PLAIN };
constexpr Layout LAYOUT_565 = { 2, 3, { 0, 5, 11 }, { 5, 6, 5 }, 0, 0, RULE_PLAIN };
constexpr Layout LAYOUT_555 = { 2, 3, { 0, 5, 10 }, { 5, 5, 5 }, 0, 0, RULE_PLAIN };
constexpr Layout LAYOUT_AL88 = { 2, 1, { 0 }, { 8 }, 8, 8, RULE_WEIGHTED };
constexpr Layout LAYOUT_AL44 = { 1, 1, { 0 }, { 4 }, 4, 4, RULE_WEIGHTED };
constexpr Layout LAYOUT_8 = { 1, 1, { 0 }, { 8 }, 0, 0, RULE_PLAIN };

// One class per layout; a class serves every format of that layout.
class ImgMipFilterArgb8888 : public PackedFilter {
public:
    explicit ImgMipFilterArgb8888(uint32_t format)
        : PackedFilter(format, LAYOUT_8888) {}
};
class ImgMipFilterArgb4444 : public PackedFilter {
public:
    explicit ImgMipFilterArgb4444(uint32_t format)
        : PackedFilter(format, LAYOUT_4444) {}
};
class ImgMipFilterArgb1555 : public PackedFilter {
public:
    explicit ImgMipFilterArgb1555(uint32_t format)
        : PackedFilter(format, LAYOUT_1555) {}
};
class ImgMipFilterRgb888 : public PackedFilter {
public:
    explicit ImgMipFilterRgb888(uint32_t format)
        : PackedFilter(format, LAYOUT_888) {}
};
class ImgMipFilterRgb565 : public PackedFilter {
public:
    explicit ImgMipFilterRgb565(uint32_t format)
        : PackedFilter(format, LAYOUT_565) {}
};
class ImgMipFilterRgb555 : public PackedFilter {
public:
    explicit ImgMipFilterRgb555(uint32_t format)
        : PackedFilter(format, LAYOUT_555) {}
};
class ImgMipFilterAl88 : public PackedFilter {
public:
    explicit ImgMipFilterAl88(uint32_t format)
        : PackedFilter(format, LAYOUT_AL88) {}
};
class ImgMipFilterAl44 : public PackedFilter {
public:
    explicit ImgMipFilterAl44(uint32_t format)
        : PackedFilter(format, LAYOUT_AL44) {}
};
class ImgMipFilter8 : public PackedFilter {
public:
    explicit ImgMipFilter8(uint32_t format)
        : PackedFilter(format, LAYOUT_8) {}
};

const ImgMipFilterArgb8888 s_mipArgb8888(GR_FORMAT_ARGB8888);
const ImgMipFilterArgb8888 s_mipXrgb8888(GR_FORMAT_XRGB8888);
const ImgMipFilterArgb4444 s_mipArgb4444(GR_FORMAT_ARGB4444);
const ImgMipFilterArgb1555 s_mipArgb1555(GR_FORMAT_ARGB1555);
const ImgMipFilterRgb888 s_mipRgb888(GR_FORMAT_RGB888);
const ImgMipFilterRgb565 s_mipRgb565(GR_FORMAT_RGB565);
const ImgMipFilterRgb555 s_mipRgb555(GR_FORMAT_RGB555);
const ImgMipFilterAl88 s_mipAl88(GR_FORMAT_AL88);
const ImgMipFilterAl44 s_mipAl44(GR_FORMAT_AL44);
const ImgMipFilter8 s_mipAl8(GR_FORMAT_AL8);
const ImgMipFilter8 s_mipL8(GR_FORMAT_L8);
const ImgMipFilter8 s_mipA8(GR_FORMAT_A8);

//============================================================================
// Block filters
//============================================================================

enum TexelRule {
    TEXEL_ONE_BIT,
    TEXEL_WEIGHTED,
    TEXEL_ALPHA,
    TEXEL_FOUR,
};

uint32_t CombineTexels (const uint32_t * t, unsigned n, TexelRule rule) {
    Px px[4];
    for (unsigned i = 0; i < n; ++i)
        px[i] = FromArgb(t[i]);
    switch (rule) {
        case TEXEL_ONE_BIT:
            return ToArgb(Combine(px, n, 3, RULE_ONE_BIT));
        case TEXEL_WEIGHTED:
            return ToArgb(Combine(px, n, 3, RULE_WEIGHTED));
        case TEXEL_ALPHA: {
            uint32_t sum = 0;
            for (unsigned i = 0; i < n; ++i)
                sum += px[i].a;
            return ((sum + n / 2) / n) << 24;
        }
        case TEXEL_FOUR:
            return ToArgb(Combine(px, n, 3, RULE_PLAIN));
    }
    return 0;
}

class BlockFilter : public ImgMipFilter {
public:
    BlockFilter(uint32_t format, uint32_t decodeColor, bool unpremultiply, TexelRule rule)
        : ImgMipFilter(format), m_kind(ImgDxtKindOf(format)), m_decodeColor(decodeColor), m_unpremultiply(unpremultiply), m_rule(rule) {
        if (format == GR_FORMAT_DXTL)
            m_kind.colorMode = IMG_DXT_COLOR_PLAIN;
    }

    void ShrinkXY (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const override {
        uint32_t bb = m_kind.blockBytes;
        destPitch = PitchOr(destPitch, destDims->x, bb);
        sourcePitch = PitchOr(sourcePitch, 2 * destDims->x, bb);
        for (uint32_t by = 0; by < destDims->y; by += 4) {
            for (uint32_t bx = 0; bx < destDims->x; bx += 4) {
                uint32_t out[16], dec[16];
                for (unsigned q = 0; q < 4; ++q) {
                    unsigned j = q / 2, k = q % 2;
                    if (q == 0 || (by + 2 * j < destDims->y && bx + 2 * k < destDims->x))
                        DecodeAt(dec, source, sourcePitch, 2 * (bx / 4) + k, 2 * (by / 4) + j);
                    for (unsigned r = 0; r < 2; ++r) {
                        for (unsigned c = 0; c < 2; ++c) {
                            uint32_t box[4] = { dec[4 * (2 * r) + 2 * c], dec[4 * (2 * r) + 2 * c + 1], dec[4 * (2 * r + 1) + 2 * c], dec[4 * (2 * r + 1) + 2 * c + 1] };
                            out[4 * (2 * j + r) + 2 * k + c] = CombineTexels(box, 4, m_rule);
                        }
                    }
                }
                EncodeAt(dest, destPitch, bx / 4, by / 4, out);
            }
        }
    }

    void ShrinkX (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const override {
        uint32_t bb = m_kind.blockBytes;
        destPitch = PitchOr(destPitch, destDims->x, bb);
        sourcePitch = PitchOr(sourcePitch, 2 * destDims->x, bb);
        for (uint32_t by = 0; by < destDims->y; by += 4) {
            for (uint32_t bx = 0; bx < destDims->x; bx += 4) {
                uint32_t out[16], dec[16];
                for (unsigned k = 0; k < 2; ++k) {
                    if (k == 0 || bx + 2 < destDims->x)
                        DecodeAt(dec, source, sourcePitch, 2 * (bx / 4) + k, by / 4);
                    for (unsigned r = 0; r < 4; ++r) {
                        for (unsigned c = 0; c < 2; ++c) {
                            uint32_t pair[2] = { dec[4 * r + 2 * c], dec[4 * r + 2 * c + 1] };
                            out[4 * r + 2 * k + c] = CombineTexels(pair, 2, m_rule);
                        }
                    }
                }
                EncodeAt(dest, destPitch, bx / 4, by / 4, out);
            }
        }
    }

    void ShrinkY (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const override {
        uint32_t bb = m_kind.blockBytes;
        destPitch = PitchOr(destPitch, destDims->x, bb);
        sourcePitch = PitchOr(sourcePitch, destDims->x, bb);
        for (uint32_t by = 0; by < destDims->y; by += 4) {
            for (uint32_t bx = 0; bx < destDims->x; bx += 4) {
                uint32_t out[16], dec[16];
                for (unsigned j = 0; j < 2; ++j) {
                    if (j == 0 || by + 2 < destDims->y)
                        DecodeAt(dec, source, sourcePitch, bx / 4, 2 * (by / 4) + j);
                    for (unsigned r = 0; r < 2; ++r) {
                        for (unsigned c = 0; c < 4; ++c) {
                            uint32_t pair[2] = { dec[4 * (2 * r) + c], dec[4 * (2 * r + 1) + c] };
                            out[4 * (2 * j + r) + c] = CombineTexels(pair, 2, m_rule);
                        }
                    }
                }
                EncodeAt(dest, destPitch, bx / 4, by / 4, out);
            }
        }
    }

private:
    static uint32_t PitchOr (uint32_t pitch, uint32_t width, uint32_t bb) {
        if (pitch)
            return pitch;
        uint32_t blocks = (width + 3) / 4;
        return (blocks ? blocks : 1) * bb;
    }

    void DecodeAt (uint32_t texels[16], const void * source, uint32_t pitch, uint32_t col, uint32_t row) const {
        const uint8_t * block = (const uint8_t *)source + row * pitch + col * m_kind.blockBytes;
        ImgDxtDecodeBlock(texels, block, m_kind.alphaEnc, m_decodeColor);
        if (m_unpremultiply) {
            for (unsigned t = 0; t < 16; ++t)
                texels[t] = ImgUnpremultiply(texels[t]);
        }
    }

    void EncodeAt (void * dest, uint32_t pitch, uint32_t col, uint32_t row, uint32_t texels[16]) const {
        uint8_t * block = (uint8_t *)dest + row * pitch + col * m_kind.blockBytes;
        uint32_t words[4], count;
        ImgDxtEncodeBlock(words, &count, texels, m_kind.alphaEnc, m_kind.colorMode);
        for (uint32_t i = 0; i < count; ++i)
            ImgWrite32(block + 4 * i, words[i]);
    }

    ImgDxtKind m_kind;
    uint32_t m_decodeColor;
    bool m_unpremultiply;
    TexelRule m_rule;
};

class ImgMipFilterDxt1 : public BlockFilter {
public:
    ImgMipFilterDxt1()
        : BlockFilter(GR_FORMAT_DXT1, IMG_DXT_COLOR_PLAIN, false, TEXEL_ONE_BIT) {}
};
class ImgMipFilterDxt2 : public BlockFilter {
public:
    ImgMipFilterDxt2()
        : BlockFilter(GR_FORMAT_DXT2, IMG_DXT_COLOR_PLAIN, true, TEXEL_WEIGHTED) {}
};
class ImgMipFilterDxt3 : public BlockFilter {
public:
    ImgMipFilterDxt3()
        : BlockFilter(GR_FORMAT_DXT3, IMG_DXT_COLOR_PLAIN, false, TEXEL_WEIGHTED) {}
};
class ImgMipFilterDxt4 : public BlockFilter {
public:
    ImgMipFilterDxt4()
        : BlockFilter(GR_FORMAT_DXT4, IMG_DXT_COLOR_PLAIN, true, TEXEL_WEIGHTED) {}
};
class ImgMipFilterDxt5 : public BlockFilter {
public:
    ImgMipFilterDxt5()
        : BlockFilter(GR_FORMAT_DXT5, IMG_DXT_COLOR_PLAIN, false, TEXEL_WEIGHTED) {}
};
class ImgMipFilterDxta : public BlockFilter {
public:
    ImgMipFilterDxta()
        : BlockFilter(GR_FORMAT_DXTA, IMG_DXT_COLOR_NONE, false, TEXEL_ALPHA) {}
};
class ImgMipFilterDxtl : public BlockFilter {
public:
    ImgMipFilterDxtl()
        : BlockFilter(GR_FORMAT_DXTL, IMG_DXT_COLOR_PLAIN, false, TEXEL_FOUR) {}
};

const ImgMipFilterDxt1 s_mipDxt1;
const ImgMipFilterDxt2 s_mipDxt2;
const ImgMipFilterDxt3 s_mipDxt3;
const ImgMipFilterDxt4 s_mipDxt4;
const ImgMipFilterDxt5 s_mipDxt5;
const ImgMipFilterDxta s_mipDxta;
const ImgMipFilterDxtl s_mipDxtl;

} // namespace
