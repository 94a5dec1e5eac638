// Page converters: coverage rows to page pixels through a ramp, with the
// text effects, and the conversion of a band's levels into a page.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cstddef>

namespace {

THash<FntConverter> & Registry () {
    static THash<FntConverter> s_registry(LinkOffsetOf(&FntConverter::m_link), 8);
    return s_registry;
}

template <uint32_t BPP>
struct TPixel;
template <>
struct TPixel<1> {
    using Type = uint8_t;
};
template <>
struct TPixel<2> {
    using Type = uint16_t;
};
template <>
struct TPixel<4> {
    using Type = uint32_t;
};

// The ramp entry of a shadow row.
inline uint32_t Shadow (const uint32_t * ramp, uint32_t row, uint32_t coverage) {
    return ramp[FONT_RAMP_BLENDED_BLACK + 256 * row + coverage];
}

// Walks every texel; Pick (coverage rows, dims, x, y, ramp) gives its
// ramp entry.
template <uint32_t BPP, uint32_t EFFECTS, class F>
class TConverter : public FntConverter {
public:
    TConverter()
        : FntConverter(BPP, EFFECTS) {}

    void Convert (void * dest, uint32_t destPitch, const uint8_t * coverage, const FntDims & dims, const uint32_t * ramp) const override {
        using P = typename TPixel<BPP>::Type;
        P * row = static_cast<P *>(dest);
        for (uint32_t y = 0; y < dims.y; ++y, row += destPitch) {
            for (uint32_t x = 0; x < dims.x; ++x)
                row[x] = (P)F::Pick(coverage, dims, x, y, ramp);
        }
    }
};

inline uint32_t At (const uint8_t * coverage, const FntDims & dims, uint32_t x, uint32_t y) {
    return coverage[y * dims.x + x];
}

// The coverage of the square of half-edge r around (x, y), clipped to the
// bitmap.
uint32_t SquareSum (const uint8_t * coverage, const FntDims & dims, uint32_t x, uint32_t y, uint32_t r) {
    uint32_t x0 = x >= r ? x - r : 0;
    uint32_t y0 = y >= r ? y - r : 0;
    uint32_t x1 = x + r < dims.x ? x + r : dims.x - 1;
    uint32_t y1 = y + r < dims.y ? y + r : dims.y - 1;
    uint32_t sum = 0;
    for (uint32_t j = y0; j <= y1; ++j)
        for (uint32_t i = x0; i <= x1; ++i)
            sum += At(coverage, dims, i, j);
    return sum;
}

struct Plain {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) { return ramp[At(c, d, x, y)]; }
};

struct Bold {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) {
        uint32_t v = At(c, d, x, y);
        if (x) {
            uint32_t left = At(c, d, x - 1, y);
            v = left > v ? left : v;
        }
        return ramp[v];
    }
};

struct Inverse {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) { return ramp[255 - At(c, d, x, y)]; }
};

struct Outline {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) {
        uint32_t v = At(c, d, x, y);
        uint32_t sum = SquareSum(c, d, x, y, 1);
        if (sum >= 512)
            return Shadow(ramp, 15, v);
        if (sum >= 2)
            return Shadow(ramp, sum / 32, v);
        return ramp[v];
    }
};

struct ShadowDown {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) {
        uint32_t v = At(c, d, x, y);
        uint32_t n = x && y ? At(c, d, x - 1, y - 1) : 0;
        return n ? Shadow(ramp, n >> 4, v) : ramp[v];
    }
};

struct ShadowUp {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) {
        uint32_t v = At(c, d, x, y);
        uint32_t n = x + 1 < d.x && y + 1 < d.y ? At(c, d, x + 1, y + 1) : 0;
        return n ? Shadow(ramp, n >> 4, v) : ramp[v];
    }
};

struct Glow {
    static uint32_t Pick (const uint8_t * c, const FntDims & d, uint32_t x, uint32_t y, const uint32_t * ramp) {
        uint32_t v = At(c, d, x, y);
        uint32_t g = SquareSum(c, d, x, y, 2) / 12;
        if (g > 255)
            g = 255;
        return g ? Shadow(ramp, g >> 4, v) : ramp[v];
    }
};

const TConverter<1, 0, Plain> s_plain1;
const TConverter<2, 0, Plain> s_plain2;
const TConverter<4, 0, Plain> s_plain4;
const TConverter<2, FONT_EFFECT_BOLD, Bold> s_bold2;
const TConverter<1, FONT_EFFECT_INVERSE, Inverse> s_inverse1;
const TConverter<2, FONT_EFFECT_INVERSE, Inverse> s_inverse2;
const TConverter<4, FONT_EFFECT_INVERSE, Inverse> s_inverse4;
const TConverter<2, FONT_EFFECT_OUTLINE, Outline> s_outline2;
const TConverter<1, FONT_EFFECT_SHADOW, ShadowDown> s_shadow1;
const TConverter<2, FONT_EFFECT_SHADOW, ShadowDown> s_shadow2;
const TConverter<4, FONT_EFFECT_SHADOW, ShadowDown> s_shadow4;
const TConverter<2, FONT_EFFECT_SHADOW_UP, ShadowUp> s_shadowUp2;
const TConverter<2, FONT_EFFECT_GLOW, Glow> s_glow2;

} // namespace

FntConverter::FntConverter(uint32_t bytesPerPixel, uint32_t effects)
    : m_bytesPerPixel(bytesPerPixel), m_effects(effects) {
    Registry().HashAdd(this, HashKeyDword(GetKey()));
}

FntConverter::~FntConverter() {
    Registry().HashRemove(this);
}

FntConverter * FntConverterFind (uint32_t bytesPerPixel, uint32_t effects) {
    uint32_t key = (effects << 2) ^ bytesPerPixel;
    FntConverter * conv = Registry().HashFind(key);
    if (conv && conv->m_bytesPerPixel == bytesPerPixel && conv->m_effects == effects)
        return conv;
    return nullptr;
}

void FontConvert (void * const * destLevels, const FntDims & pos, uint32_t destWidth, uint8_t * const * bandLevels, const FntDims & bandDims, uint32_t levelCount,
    uint32_t effects, const uint32_t * ramp, uint32_t bytesPerPixel) {
    ASSERT(destWidth >= bandDims.x);
    uint32_t masked = effects & FONT_EFFECT_MASK;
    FntConverter * conv = FntConverterFind(bytesPerPixel, masked);
    if (!conv) {
        LogMsg(2, "FontConvert(): No converter available for effects 0x%x", masked);
        conv = FntConverterFind(bytesPerPixel, 0);
        ASSERT(conv);
    }
    for (uint32_t i = 0; i < levelCount; ++i) {
        uint32_t w = destWidth >> i;
        if (!w)
            w = 1;
        FntDims p = { pos.x >> i, pos.y >> i };
        FntDims dims = { bandDims.x >> i, bandDims.y >> i };
        if (!dims.x)
            dims.x = 1;
        if (!dims.y)
            dims.y = 1;
        uint8_t * dest = static_cast<uint8_t *>(destLevels[i]) + bytesPerPixel * (p.y * w + p.x);
        conv->Convert(dest, w, bandLevels[i], dims, ramp);
    }
}
